// The utility program ZANOUTIL: its data files, program-wide values and
// procedures. Every procedure runs on the current run time (runtime()).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/frame.h"
#include "common/help_topics.h"
#include "utilities/zanoutil_topics.h"

namespace zano::utilities {

// The program's data files, by the names the frame declares them under.
extern ProgramDataFile MASTER, SERVICE, CLMTYPE, INACTIVE, SPECIAL;

// Left by the encounter deletion table for the balance-forward form, in
// cents: the balance before the deletions and the sum actually deleted.
extern int64_t ORIG_BAL;
extern int64_t DEL_AMT;
// 1 when no record of the patient remains after a deletion, else 0.
extern uint8_t ALL_DELETED;
// The patient chosen to be made inactive, 0 when none.
extern int32_t INACT_ID;

// A topic of ZANOUTIL.HLP, checked while the program builds.
namespace help_error {
void no_such_topic_in_zanoutil();  // never defined
}  // namespace help_error
consteval std::string_view util_help(const char* topic) {
  std::string_view t(topic);
  for (std::string_view known : kZanoUtilTopics)
    if (known == t) return t;
  help_error::no_such_topic_in_zanoutil();
  return t;
}

// The main procedure: screen, help file, files, START_UP. The caller ends the
// program afterwards (run_exit_procedures).
void ZANOUTIL();

// Menus.
void START_UP();
void PRNTMENU();
void INAMENU();

// Pick lists: FORM_ACTION 4 on entry, 0 on return when a record was chosen.
void ALPHA_TBL();
void ACCT_TYPE();
void SEL_MASTR();

// Encounter deletion and balance forward.
void PCKRECORD();
void DELPCK();
void DELREC();
void USER_ADV();
void USER_ADV4();
void ENTER_BAL();
void UPD_UOB3();
void USER_ADV6();

// The ledger printout.
void OUTPUT2();
void PRNT_ORG();
void PRNT_ORG1();

// Patient lists.
void PATLIST();
void GET_ACTTYPE();
void PTACT_LST();

// The inactive database.
void FIND_PAT();
void INACTIVE_LIST();  // the list INACTIVE (the name is the file's here)
void UPD_INACTIVE();
void UPD23();
void USER_ADV3();
void SELECT_DEL();
void DELCHILD();
void DELPARENT();
void USER_ADV5();
void ASKPRNT2();
void PRNT_INACT();

// The special list.
void VS_LST();
void UPD_VS();

// Row texts.
std::string date_text(int32_t standard_date);  // mm/dd/yy, blank for 0
std::string money_text(int64_t cents, int width = 10);  // negative in parentheses

}  // namespace zano::utilities
