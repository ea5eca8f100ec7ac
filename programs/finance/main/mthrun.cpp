// MTHRUN.EXE, run by the finance program's menus in the data directory
// (docs/finance.md).
#include "finance/report_programs.h"

int main() { return zano::finance::run_report_program("zano-mthrun", zano::finance::MTHRUN); }
