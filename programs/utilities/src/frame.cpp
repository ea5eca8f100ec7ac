// ZANOUTIL on the program frame: its data files by name, the program-wide
// values its procedures share and the main procedure.
#include "common/texts.h"
#include "utilities/zanoutil.h"

namespace zano::utilities {

ProgramDataFile MASTER{"MASTER"}, SERVICE{"SERVICE"}, CLMTYPE{"CLMTYPE"}, INACTIVE{"INACTIVE"},
    SPECIAL{"SPECIAL"};

int64_t ORIG_BAL = 0;
int64_t DEL_AMT = 0;
uint8_t ALL_DELETED = 0;
int32_t INACT_ID = 0;

void ZANOUTIL() {
  Program prog(kZanoUtil);
  prog.main_procedure(START_UP);
}

std::string date_text(int32_t d) { return d == 0 ? std::string(8, ' ') : picture_text("@D1", d); }

std::string money_text(int64_t cents, int width) {
  std::string pic = "@N(" + std::to_string(width) + ".2)";
  return picture_text(pic, zano::money_text(cents));
}

}  // namespace zano::utilities
