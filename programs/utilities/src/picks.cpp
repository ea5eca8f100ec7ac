// The utility program's pick lists: ALPHA_TBL (patients by name), ACCT_TYPE
// (account types) and SEL_MASTR (the one patient of a number, to confirm).
// None has a form: Enter picks when called to pick; Ins and Del do nothing.
#include "common/code_table.h"
#include "common/list_screen.h"
#include "common/patient.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "utilities/zanoutil.h"

namespace zano::utilities {

namespace {

// Fills in what the MASTER lists share. The spec holds pointers into the given file object, which
// must therefore outlive the list.
ListSpec list_on(ProgramDataFile& file, KeyLabel key) {
  ListSpec l;
  l.file = &file.file();
  l.decl = &file.decl();
  l.key = key;
  return l;
}

std::string id_text(const RecordView& m) { return picture_text("@N_5", m.get_long("MAS:ID_NO")); }

}  // namespace

// Browses all patients by last name; no range is set. The key and the locator field belong
// together, as typing a name can only find its place in a list sorted by it.
void ALPHA_TBL() {
  ListSpec l = list_on(MASTER, "MAS:LNAME_KEY");
  l.window = {1, 11, 25, 61, Frame::kDouble, {}, 15, 1};
  l.help = util_help("ALPHAHLP");
  l.texts = {{1, 14, "Patient Last Name:"}, {2, 3, "Name"}, {2, 33, "DOB"}, {2, 43, "ID_No Type   Dr."}};
  l.row = 4;
  l.col = 2;
  // Rows 4 to 24 fill the window down to its bottom border on row 25; the width of 59 leaves one
  // column for each side border.
  l.rows = 21;
  l.width = 59;
  l.locator = ListLocator{1, 33, "MAS:PT_LNAME"};
  l.columns = {text_column(3, 29, [](const RecordView& m) { return patient_name(m, 29); }),
               text_column(33, 8, [](const RecordView& m) { return date_text(m.get_long("MAS:DOB")); }),
               text_column(43, 5, id_text),
               text_column(49, 5, [](const RecordView& m) { return m.get_raw("MAS:ACCT_TYPE"); }),
               text_column(55, 5, [](const RecordView& m) { return m.get_raw("MAS:DOCTOR"); })};
  ListScreen(runtime(), std::move(l)).run();
}

// GET_ACTTYPE passes this procedure to pick_record, which is how a typed account type gets
// confirmed or replaced.
void ACCT_TYPE() {
  CodeTableSpec t;
  t.file = &CLMTYPE.file();
  t.decl = &CLMTYPE.decl();
  t.key = "CLM:CLM_TYPE_KEY";
  t.window = {0, 0, 14, 13, Frame::kSingle, {}, 15, 3};
  t.rows = 10;
  t.help = util_help("EBFHLP");
  t.columns = {code_column("CLM:CLM_TYPE", "Acct Type")};
  run_code_table(runtime(), t);
}

void SEL_MASTR() {
  // Copied first, because the list reads its records through the same MASTER buffer. The window
  // text and both range functions then work with this fixed number.
  const int32_t id = MASTER.rec().get_long("MAS:ID_NO");
  ListSpec l = list_on(MASTER, "MAS:ID_KEY");
  l.window = {11, 14, 7, 54, Frame::kDouble, {}, 15, 1};
  l.help = util_help("UINHLP");
  l.texts = {{2, 4, "ID_No:"},
             {2, 11, picture_text("@N_5", id)},
             {2, 21, "Press <Enter> to accept . . ."},
             {4, 5, "Patient Name                  DOB    Acct   Dr."}};
  l.row = 5;
  l.col = 2;
  l.rows = 2;
  l.width = 52;
  // The two functions work as a pair: range puts the number in the key field to start from, and
  // in_range ends the list at the first record with another number. For patient 123 only records
  // numbered 123 are shown.
  l.range = [id](RecordView& m) { m.set_long("MAS:ID_NO", id); };
  l.in_range = [id](const RecordView& m) { return m.get_long("MAS:ID_NO") == id; };
  l.columns = {text_column(3, 29, [](const RecordView& m) { return patient_name(m, 29); }),
               text_column(33, 8, [](const RecordView& m) { return date_text(m.get_long("MAS:DOB")); }),
               text_column(42, 5, [](const RecordView& m) { return m.get_raw("MAS:ACCT_TYPE"); }),
               text_column(48, 5, [](const RecordView& m) { return m.get_raw("MAS:DOCTOR"); })};
  ListScreen(runtime(), std::move(l)).run();
}

}  // namespace zano::utilities
