// ZANOCSTM, the customization program: code tables, HCFA claim types,
// printers and the practice's configuration. Runs in the current directory,
// the data directory.
#include <cstdio>

#include "codes/zanocstm.h"
#include "runtime/run.h"
#include "runtime/terminal_backend.h"

int main() {
  zano::TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "zanocstm: needs a terminal\n");
    return 2;
  }
  zano::Runtime rt(backend);
  zano::cstm::ZANOCSTM();
  zano::run_exit_procedures();
  return 0;
}
