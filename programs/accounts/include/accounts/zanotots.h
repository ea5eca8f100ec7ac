// The accounts program ZANOTOTS: its data files, program-wide values and
// procedures. Every procedure runs on the current run time (runtime()).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "accounts/shapes.h"
#include "common/pick_lists.h"

namespace zano::tots {

// The program's data files, by the names the frame declares them under.
extern ProgramDataFile CODEFILE, MASTER, SERVICE, CLMTYPE, DXCODE, CITY, ZIPCODE, DOCTOR, INACTIVE,
    SPECIAL;

// Balances left by the encounter list (PRIOR_BALANCE) and by CUR_BAL or the
// ledger windows (LEDGER_BALANCE), in cents.
extern int64_t PRIOR_BALANCE;
extern int64_t LEDGER_BALANCE;
// The patient number for which CUR_BAL last computed LEDGER_BALANCE; -1 when
// nothing has been computed since the form opened.
extern int32_t LEDGER_BALANCE_FOR;

// The main procedure (on the frame of common/frame.h): screen, help file,
// files, START_UP. The caller ends the program afterwards (end_program).
void ZANOTOTS();
// The banner of the start screen.
void draw_banner(int row, int col);

// Menus.
void START_UP();
void MAIN_MENU();
void MASTER_MENU();
void ENCNTR_MENU();
void LEDGER_MENU();
void BLNK_SCR();

// Master file.
void SHO_NAME();
void SHO_ID();
void UPD_MASTER();
void CUR_BAL();
// One more than the highest patient number in MASTER.DAT and SERVICE.DAT.
int32_t next_patient_number();

// Pick and display lists (and those of common/pick_lists.h).
void DOC_LIST();
void ACCT_LIST();
void CIT_LIST();
void ZIP_TABL();
void ALPHA_TAB();
void SPECIAL_LST();
void VS_LST();

// The row texts shared by the patient lists (the name: common/patient.h).
std::string phone_text(std::string_view digits);         // (###)###-####
std::string date_text(int32_t standard_date);            // mm/dd/yy

}  // namespace zano::tots
