// MOVINS.EXE, run by the insurance menu of the claims program in the data
// directory: stores the claim files of INSFRM back into today's folder.
#include <cstdio>

#include "claims/claim_files.h"
#include "runtime/runtime.h"
#include "runtime/terminal_backend.h"

int main() {
  zano::TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "movins: needs a terminal\n");
    return 2;
  }
  zano::Runtime rt(backend);
  return zano::claims::MOVINS();
}
