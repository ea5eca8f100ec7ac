// LGRGRP.EXE, run by the ledger menu of the accounts program in the data
// directory: prints every statement and letter file of LEDGER.
#include <cstdio>

#include "accounts/ledger_files.h"
#include "runtime/runtime.h"
#include "runtime/terminal_backend.h"

int main() {
  zano::TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "lgrgrp: needs a terminal\n");
    return 2;
  }
  zano::Runtime rt(backend);
  return zano::tots::LGRGRP();
}
