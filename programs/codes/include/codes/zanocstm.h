// The customization program ZANOCSTM: the code tables, the HCFA claim types,
// the printer table, the practice's configuration and the printer menu. It
// alone writes the code tables, the printer table and the memory files; the
// other programs read them. Every procedure runs on the current run time
// (runtime()) and the current program (common/frame.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "codes/zanocstm_topics.h"
#include "common/code_table.h"
#include "common/frame.h"
#include "common/menu_screen.h"

namespace zano::cstm {

// A topic of ZANOCSTM.HLP, checked while the program builds.
namespace help_error {
void no_such_topic_in_zanocstm();  // never defined
}  // namespace help_error
consteval std::string_view cstm_help(const char* topic) {
  std::string_view t(topic);
  for (std::string_view known : kZanoCstmTopics)
    if (known == t) return t;
  help_error::no_such_topic_in_zanocstm();
  return t;
}

// The program's data files, in the order G_OPENFILES opens them.
extern ProgramDataFile CODEFILE, CLMTYPE, DXCODE, CITY, ZIPCODE, DOCTOR, HTYPE, PROVIDER, DXCAT, CPTCAT,
    PRTCODE;

// The access password typed into PW_FORM (10 characters); wiped after each
// check, never kept.
extern std::string PASSWORD_ENTRY;

// The main procedure: help file, files, START_UP. The caller ends the
// program afterwards.
void ZANOCSTM();

// The customization menu and the practice configuration.
void START_UP();
void PW_FORM();
void USER_CFG();

// Code-table lists, their forms and the category pick lists.
void CLM_LIST();
void UPD_CLMTYPE();
void LIST_DX();
void UPD_DX();
void CAT_LIST();
void UPD_CAT();
void LIST_CODES();
void UPD_CODE();
void CPT_CATLIST();
void UPD_CPTCAT();
void CITY_LIST();
void UPD_CLIST();
void Z_LIST();
void UPD_ZLIST();
void DR_LIST();
void UPD_DRLST();
void PRONO_LIST();
void UPD_PRONO();
void LIST_CATS();
void CPTCAT_TBL();

// HCFA claim types.
void HCFA_LIST();
void UPD_HCFA();
// The warning before an HCFA claim type is deleted: true when the user
// confirmed (Enter or Ctrl-Enter).
bool DEL_WARNING();
// Whether a claim type is one the claim printing knows (exact comparison).
bool valid_hcfa_type(std::string_view type);

// Printers.
void SHO_PRNTRS();
void MAKECODES();
void GET_PRNTR();
void PMENU();
void UMEN_NAME();
void LSR_FLAG();
void PRSET();
void DRAFT();
void LQUAL();
void BOLDON();
void UD1();
void UD2();
void UD3();
void FF();

// A control code typed into MAKECODES: blank is 0, whole numbers 0 to 255
// are taken; anything else is refused (false).
bool parse_control_code(std::string_view text, uint8_t* code);
inline constexpr std::string_view kControlCodeRefusal = "Codes are 0 to 255";

// Whether every field of the record's first key is blank or zero: such a
// record is left out of its key and could never be found again, so the
// forms refuse to write it with this message.
bool key_is_null(const RecordView& rec);
inline constexpr std::string_view kBlankEntryRefusal = "A blank entry cannot be kept";
inline constexpr std::string_view kHcfaTypeRefusal = "Not an HCFA claim type";

}  // namespace zano::cstm
