// The claims program ZANOSUR: its data files, the program-wide claim
// settings and its procedures. Every procedure runs on the current run time
// (runtime()) and the current program's files.
#pragma once
#include <cstdint>
#include <string>

#include "common/frame.h"
#include "common/pick_lists.h"
#include "common/record.h"

namespace zano::claims {

// The program's data files, by the names the frame declares them under.
extern ProgramDataFile MASTER, SERVICE, CODEFILE, CLMTYPE, DXCODE, CITY, ZIPCODE, DOCTOR, HTYPE,
    PROVIDER;

// The claim settings of this run, in memory only; blank (0) at start.
extern std::string FIELD31_NAME;   // 20: box 31's typed name (CFG31)
extern int32_t FIELD31_DATE;       // StandardDate, 0 none: box 31's date
extern std::string PROV_PLAN;      // 10 (SEL_PROV)
extern std::string PROV_NUMBER;    // 12: box 33's provider number
extern std::string PROV_INDVSGRP;  // 3: "Ind" or "Grp"
void reset_claim_settings();

// The main procedure (on the frame of common/frame.h): help file, files,
// BASE_MENU. The caller ends the program afterwards.
void ZANOSUR();

// Menus and settings windows.
void BASE_MENU();
void INS_MENU();
void CFG31();
void SEL_PROV();

// The claim list and the claim forms.
void EFRM_HCFA();
void INSFRM_ID();
// One row of the claim list (columns 8 to 73): number, date of service or
// "........", diagnosis or "   payment", claim type, doctor, "yes" for a
// record with HCFA data.
std::string claim_row(const RecordView& ser);
void H1NOTE();
void HCFA_FRM();
void H2NOTE();
void ENTR_RD();
void TEMP_FRM();

// The supplement windows (F2 to F8 on the claim forms).
void INSD_INF();
void PT_STATUS();
void CONDITION();
void HCFA_MID();
void MISCL_HCFA();
void OINS_FRM();
void FAC_NAME();

// Printing the claim of the SERVICE buffer.
void DEVICE();
void PRNT_INSFRM();

// The encounter forms of this program (the accounts program's, with this
// program's options).
void FB_TBL();
void ALPHA_TAB();

}  // namespace zano::claims
