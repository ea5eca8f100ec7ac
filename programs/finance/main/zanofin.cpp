// ZANOFIN, the finance program: the practice's daily accounts-receivable and
// cash control and other income. Runs in the current directory, the data
// directory.
#include <cstdio>

#include "finance/zanofin.h"
#include "runtime/run.h"
#include "runtime/terminal_backend.h"

int main() {
  zano::TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "zanofin: needs a terminal\n");
    return 2;
  }
  zano::Runtime rt(backend);
  zano::finance::ZANOFIN();
  // The closing screen and the other exit procedures, with the screen still up.
  zano::run_exit_procedures();
  return 0;
}
