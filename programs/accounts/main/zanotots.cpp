// ZANOTOTS, the accounts program: patients, encounters, ledgers and
// statements of the practice. Runs in the current directory, the data
// directory.
#include <cstdio>

#include "accounts/zanotots.h"
#include "runtime/run.h"
#include "runtime/terminal_backend.h"

int main() {
  zano::TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "zanotots: needs a terminal\n");
    return 2;
  }
  zano::Runtime rt(backend);
  zano::tots::ZANOTOTS();
  // The closing screen and the other exit procedures, with the screen still up.
  zano::run_exit_procedures();
  return 0;
}
