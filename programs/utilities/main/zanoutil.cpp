// ZANOUTIL, the utility program: balance forwards and deleting encounters,
// patient lists, the inactive database, the special list, compaction, search
// and the file manager. Runs in the current directory, the data directory.
#include <cstdio>

#include "runtime/run.h"
#include "runtime/runtime.h"
#include "runtime/terminal_backend.h"
#include "utilities/zanoutil.h"

int main() {
  zano::TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "zanoutil: needs a terminal\n");
    return 2;
  }
  zano::Runtime rt(backend);
  zano::utilities::ZANOUTIL();
  zano::run_exit_procedures();
  return 0;
}
