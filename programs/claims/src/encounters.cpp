// The encounter forms of ZANOSUR: the accounts program's encounter list,
// patient table and encounter form, with this program's help, key prompts
// and banner; no printing from the list, no inactive or special lists.
#include "claims/zanosur.h"
#include "common/help_topics.h"
#include "common/encounter_lists.h"

namespace zano::claims {

namespace {
// The encounter form's prior balance: what the list leaves for it.
int64_t PRIOR_BALANCE = 0;
}  // namespace

void FB_TBL() {
  EncounterListOptions o;
  o.help = main_help("IFBHLP");
  o.prompts = {{21, 17, "<Ins> New Form"},   {21, 39, "<F1> Help"},
               {22, 15, "<Enter> Edit Form"}, {22, 39, "<Esc> Pt List"},
               {23, 17, "<Del> Delete"},      {23, 39, "<Ctrl-Esc> Exit"}};
  o.patient_table = ALPHA_TAB;
  o.prior_balance = &PRIOR_BALANCE;
  encounter_list(o);
}

void ALPHA_TAB() {
  PatientTableOptions o;
  o.help = main_help("TBLSUR");
  o.texts = {{2, 22, "Last Name:"}, {3, 6, "ZANOTOTS"}, {4, 4, "Version 3.1"}, {7, 6, "INSURANCE"},
             {8, 7, "MODULE"},      {16, 2, "Version"}, {20, 7, "F1 HELP"},    {2, 54, "DOB"},
             {2, 62, "ID_No Type   Dr."}};
  o.locator = ListLocator{2, 33, "MAS:PT_LNAME"};
  o.name_col = 22;
  o.dob_col = 52;
  o.id_col = 62;
  o.type_col = 68;
  o.doctor_col = 74;
  o.date_row = 10;
  o.date_col = 5;
  o.time_row = 12;
  o.time_col = 7;
  patient_table(o);
}

}  // namespace zano::claims
