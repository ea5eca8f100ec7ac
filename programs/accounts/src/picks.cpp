// The pick lists and display lists of ZANOTOTS (the code-table lists it shares
// with the claims program are common/pick_lists.h).
#include <algorithm>

#include "accounts/zanotots.h"
#include "common/help_topics.h"
#include "common/code_table.h"
#include "common/encounter_lists.h"
#include "common/patient.h"
#include "common/pick_lists.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::tots {

namespace {

// Sets up the small windows from which codes and patients are looked up. The code tables go
// through code_list, which describes a single column and hands it to run_code_table; the inactive
// and special lists share display_list, built on list_on; ALPHA_TAB fills the options of the
// common patient table and reaches those two lists by key. The callers pass matching file, key and
// field labels, and nothing here checks that they belong together.
ListSpec list_on(ProgramDataFile& file, KeyLabel key) {
  ListSpec l;
  l.file = &file.file();
  l.decl = &file.decl();
  l.key = key;
  return l;
}

// A pick list of one code table: one column in a small framed window.
void code_list(ProgramDataFile& file, KeyLabel key, FieldLabel field, int height, int width, int rows,
               const char* title, std::string_view help) {
  // A window of height 8 gives 6 rows once the frame is taken off, and height 12 gives 10. The
  // account list has a title, so it asks for 11 of the 13 rows inside its height of 15. Keep rows
  // and height in step when changing either.
  CodeTableSpec t;
  t.file = &file.file();
  t.decl = &file.decl();
  t.key = key;
  t.window = {0, 0, height, width, Frame::kSingle, {}, 15, 3};
  t.title = title;
  t.rows = rows;
  t.help = help;
  t.columns = {code_column(field)};
  run_code_table(runtime(), t);
}

// The inactive and special lists: read-only, with a locator.
void display_list(ProgramDataFile& file, KeyLabel key, const char* title, std::string_view help,
                  bool special) {
  // The flag and the file must agree: the columns and the locator read fields by label, SPE: when
  // special is true and INA: when it is false.
  ListSpec l = list_on(file, key);
  l.window = {0, 0, 25, 54, Frame::kDouble, {}, 15, 5};
  l.help = help;
  l.texts = {{2, 2, centre(title, 52)},
             {1, 22, "Locate Name:"},
             {22, 9, "For Display Only:"},
             {23, 9, "Use Utility Module"},
             {24, 9, "to Enter or Change"},
             {22, 33, "Press Esc"},
             {23, 33, "to return to"},
             {24, 33, "previous screen"}};
  // Records fill rows 4 to 20, between the headings on row 3 and the notes from row 22; width 50
  // from column 3 ends at column 52, inside the frame.
  l.row = 4;
  l.col = 3;
  l.rows = 17;
  l.width = 50;
  if (special) {
    l.texts.insert(l.texts.end(), {{3, 3, "ID_No"}, {3, 10, "Name"}, {3, 39, "DOB"}});
    l.locator = ListLocator{1, 35, "SPE:PT_LNAME"};
    l.columns = {text_column(3, 5, [](const RecordView& r) { return r.get_raw("SPE:ID_NO"); }),
                 text_column(10, 27, [](const RecordView& r) {
                   // Last name, comma and first name share 27 places, columns 10 to 36, which
                   // leaves a gap before the date at column 39.
                   return fit(r.get_string("SPE:PT_LNAME") + ", " + r.get_string("SPE:PT_FNAME"), 27);
                 }),
                 text_column(39, 8, [](const RecordView& r) { return date_text(r.get_long("SPE:DOB")); })};
  } else {
    l.texts.insert(l.texts.end(), {{3, 3, "Name"}, {3, 32, "DOB"}, {3, 42, "Reason"}});
    l.locator = ListLocator{1, 35, "INA:PT_LNAME"};
    l.columns = {text_column(3, 27, [](const RecordView& r) {
                   return fit(r.get_string("INA:PT_LNAME") + ", " + r.get_string("INA:PT_FNAME"), 27);
                 }),
                 text_column(32, 8, [](const RecordView& r) { return date_text(r.get_long("INA:DOB")); }),
                 text_column(42, 5, [](const RecordView& r) { return r.get_raw("INA:REASON"); })};
  }
  ListScreen(runtime(), std::move(l)).run();
}

}  // namespace

void DOC_LIST() { code_list(DOCTOR, "DOC:DOC_KEY", "DOC:DOCTOR", 8, 11, 6, "", main_help("DOCLIST")); }
void ACCT_LIST() {
  code_list(CLMTYPE, "CLM:CLM_TYPE_KEY", "CLM:CLM_TYPE", 15, 17, 11, "Account Type", main_help("ACCTLIST"));
}
void CIT_LIST() { code_list(CITY, "CIT:CITY_KEY", "CIT:CITY", 12, 19, 10, "", main_help("CITLIST")); }
void ZIP_TABL() { code_list(ZIPCODE, "ZIP:ZIP_KEY", "ZIP:ZIPCODE", 12, 14, 10, "", main_help("ZIPLIST")); }

// Despite its name this opens the INACTIVE file; the SPECIAL file is opened by VS_LST below. The
// last argument has to change along with the file.
void SPECIAL_LST() { display_list(INACTIVE, "INA:PT_LNAME_KEY", "INACTIVE LIST", main_help("INACTHLP"), false); }
void VS_LST() { display_list(SPECIAL, "SPE:NAME_KEY", "SPECIAL LIST", main_help("SPECHLP"), true); }

// Shows the patient table with a locator on the last name and two extra keys of its own.
void ALPHA_TAB() {
  PatientTableOptions o;
  o.help = main_help("TABLHLP");
  o.texts = {{2, 20, "Last Name:"}, {3, 6, "ZANOTOTS"}, {4, 4, "Version 3.1"},
             {3, 50, "DOB"},        {3, 59, "ID_No"},   {3, 65, "Type"},
             {3, 71, "Dr."},        {3, 77, "C"},       {24, 31, "<F1> HELP"},
             {24, 42, "<F7> Inactive List"}};
  o.locator = ListLocator{2, 31, "MAS:PT_LNAME"};
  o.status_col = 77;
  o.date_row = 8;
  o.date_col = 4;
  o.time_row = 10;
  o.time_col = 6;
  // The on-screen hints mention F7 but not Alt-V.
  o.keys = {key::fn(7), key::alt('V')};
  o.on_key = [](int k) {
    // The second branch takes whatever is not F7, which is right while the list of keys holds
    // exactly two. A third key would open the special list unless it gets its own test here.
    if (k == key::fn(7))
      SPECIAL_LST();
    else
      VS_LST();
  };
  patient_table(o);
}

}  // namespace zano::tots
