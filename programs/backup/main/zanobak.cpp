// ZANOBAK, a back-up menu of the practice. Runs in the data directory.
#include <cstdio>

#include "backup/menus.h"
#include "runtime/run.h"
#include "runtime/runtime.h"
#include "runtime/terminal_backend.h"

int main() {
  zano::TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "zanobak: needs a terminal\n");
    return 2;
  }
  zano::Runtime rt(backend);
  zano::backup::ZANOBAK();
  zano::run_exit_procedures();
  return 0;
}
