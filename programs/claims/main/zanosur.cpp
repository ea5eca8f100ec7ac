// ZANOSUR, the claims program: encounter forms and HCFA 1500 insurance
// claims of the practice. Runs in the current directory, the data directory.
#include <cstdio>

#include "claims/zanosur.h"
#include "runtime/run.h"
#include "runtime/runtime.h"
#include "runtime/terminal_backend.h"

int main() {
  zano::TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "zanosur: needs a terminal\n");
    return 2;
  }
  zano::Runtime rt(backend);
  zano::claims::ZANOSUR();
  // The closing screen and the other exit procedures, with the screen still up.
  zano::run_exit_procedures();
  return 0;
}
