// SEARCH.EXE, run by the utility program in the data directory: finds
// patients in the patient file, the inactive database and the special list.
#include <cstdio>

#include "runtime/runtime.h"
#include "runtime/terminal_backend.h"
#include "utilities/search.h"

int main() {
  zano::TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "zano-search: needs a terminal\n");
    return 2;
  }
  zano::Runtime rt(backend);
  return zano::utilities::SEARCH();
}
