// helpc SOURCE OUTPUT: compiles a plain-text help source (docs/help-files.md)
// into a help file that the help viewer reads.
#include <cstdio>
#include <string>

#include "datafile/help_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: helpc SOURCE OUTPUT\n");
    return 2;
  }
  std::string error;
  if (!zano::help_compile_file(argv[1], argv[2], &error)) {
    std::fprintf(stderr, "helpc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
