// codelist: writes one code-table list of the current directory to standard
// output (batchtool11 sends it to the printer): codelist cpt | dx | types |
// doctors | cities | zips | providers.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "batch/code_lists.h"

int main(int argc, char** argv) {
  const zano::batch::CodeList* list = argc == 2 ? zano::batch::find_code_list(argv[1]) : nullptr;
  if (!list) {
    std::fputs("usage: codelist cpt | dx | types | doctors | cities | zips | providers\n", stderr);
    return 4;
  }
  char buf[4096];
  std::string dir = getcwd(buf, sizeof buf) ? buf : ".";
  std::string out, problem;
  int rc = zano::batch::write_code_list(*list, dir, &out, &problem);
  if (rc != 0) {
    // On the terminal, and in the printout, so a missing list is noticed.
    std::fprintf(stderr, "codelist: %s\n", problem.c_str());
    out = std::string(list->title) + "\r\n\r\n" + problem + "\r\n\f";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return rc;
}
