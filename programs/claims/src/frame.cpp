// ZANOSUR on the program frame: its data files by name and the claim
// settings of the run.
#include "claims/zanosur.h"

namespace zano::claims {

ProgramDataFile MASTER{"MASTER"}, SERVICE{"SERVICE"}, CODEFILE{"CODEFILE"}, CLMTYPE{"CLMTYPE"},
    DXCODE{"DXCODE"}, CITY{"CITY"}, ZIPCODE{"ZIPCODE"}, DOCTOR{"DOCTOR"}, HTYPE{"HTYPE"},
    PROVIDER{"PROVIDER"};

std::string FIELD31_NAME;
int32_t FIELD31_DATE = 0;
std::string PROV_PLAN;
std::string PROV_NUMBER;
std::string PROV_INDVSGRP;

void reset_claim_settings() {
  FIELD31_NAME.clear();
  FIELD31_DATE = 0;
  PROV_PLAN.clear();
  PROV_NUMBER.clear();
  PROV_INDVSGRP.clear();
}

void ZANOSUR() {
  Program prog(kZanoSur);
  prog.main_procedure(BASE_MENU);
}

}  // namespace zano::claims
