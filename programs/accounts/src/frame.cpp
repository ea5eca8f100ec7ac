// ZANOTOTS on the program frame: its data files by name, the main procedure
// and the banner of its start screen.
#include "accounts/zanotots.h"
#include "common/frame.h"

namespace zano::tots {

ProgramDataFile CODEFILE{"CODEFILE"}, MASTER{"MASTER"}, SERVICE{"SERVICE"}, CLMTYPE{"CLMTYPE"},
    DXCODE{"DXCODE"}, CITY{"CITY"}, ZIPCODE{"ZIPCODE"}, DOCTOR{"DOCTOR"}, INACTIVE{"INACTIVE"},
    SPECIAL{"SPECIAL"};

int64_t PRIOR_BALANCE = 0;
int64_t LEDGER_BALANCE = 0;
int32_t LEDGER_BALANCE_FOR = -1;

namespace {
// "ZANOTOTS" in block letters of line characters, 3 rows high.
const char* const kBanner[3] = {
    "\xC9\xCD\xCD\xBB \xC9\xCD\xCD\xBB \xC9\xBB \xBA \xC9\xCD\xCD\xBB \xCD\xCB\xCD \xC9\xCD\xCD\xBB \xCD\xCB\xCD \xC9\xCD\xCD\xCD",
    " \xC9\xCD\xBC \xCC\xCD\xCD\xB9 \xBA\xC8\xBB\xBA \xBA  \xBA  \xBA  \xBA  \xBA  \xBA  \xC8\xCD\xCD\xBB",
    "\xC8\xCD\xCD\xBC \xBA  \xBA \xBA \xC8\xBC \xC8\xCD\xCD\xBC  \xBA  \xC8\xCD\xCD\xBC  \xBA  \xCD\xCD\xCD\xBC",
};
}  // namespace

void draw_banner(int row, int col) {
  for (int i = 0; i < 3; ++i) runtime().screen().text(row + i, col, kBanner[i]);
}

void ZANOTOTS() {
  Program prog(kZanoTots);
  prog.main_procedure(START_UP);
}

}  // namespace zano::tots
