// GRPRNT.EXE, run by the insurance menu of the claims program in the data
// directory: prints every claim file of INSFRM.
#include <cstdio>

#include "claims/claim_files.h"
#include "runtime/runtime.h"
#include "runtime/terminal_backend.h"

int main() {
  zano::TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "grprnt: needs a terminal\n");
    return 2;
  }
  zano::Runtime rt(backend);
  return zano::claims::GRPRNT();
}
