// DELSTAT.EXE, run by the ledger menu of the accounts program in the data
// directory: deletes the statement and letter files of LEDGER.
#include <cstdio>

#include "accounts/ledger_files.h"
#include "runtime/runtime.h"
#include "runtime/terminal_backend.h"

int main() {
  zano::TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "delstat: needs a terminal\n");
    return 2;
  }
  zano::Runtime rt(backend);
  return zano::tots::DELSTAT();
}
