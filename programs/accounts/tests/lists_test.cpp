// The pick and display lists and the number list on the test backend.
#include "accounts/encounters.h"
#include "accounts_util.h"

namespace zano::tots::testing {
namespace {

using ListsTest = ProgramTest;

// Key scripts drive the pick and display lists, and the tests check either what is left in
// FORM_ACTION and the record buffers or what stands on the screen. Test and list share those
// buffers: a test clears one and sets a field to say where the list opens, and after a pick reads
// the chosen record from the same place. Tests of the picture take the screen at the moment the
// script runs out, since the procedure is then still waiting for a key.
TEST_F(ListsTest, AlphaTabPicksFromTheNearestNameAndComesBackFromTheInactiveList) {
  add_patient(1, "ADAMS", "ANN");
  add_patient(2, "CARTER", "CAL");
  add_patient(3, "DAVIS", "DAN");
  INACTIVE.file().clear();
  INACTIVE.rec().set_string("INA:PT_LNAME", "EVANS");
  ASSERT_EQ(INACTIVE.file().add(), 0);
  // A value that is in no record opens on the next name in order.
  MASTER.file().clear();
  // BROWN falls between ADAMS and CARTER, so a single Enter must take CARTER. A list that opened
  // on its first or last record would give ADAMS or DAVIS.
  MASTER.rec().set_string("MAS:PT_LNAME", "BROWN");
  FORM_ACTION = form_action::kPick;
  // F7 shows the inactive list; Esc there comes back to the same page.
  run("{F7}{Esc}{Enter}", ALPHA_TAB);
  // A completed pick resets the action to 0; the caller tells it by this from a list left with
  // Esc, where kPick stays.
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(MASTER.rec().get_string("MAS:PT_LNAME"), "CARTER");
}

TEST_F(ListsTest, EscFromAPickListLeavesTheCallerUnchosen) {
  add_patient(1, "ADAMS", "ANN");
  MASTER.file().clear();
  FORM_ACTION = form_action::kPick;
  // Moving the bar before Esc shows that highlighting a row doesn't count as choosing it.
  run("{Down}{Esc}", ALPHA_TAB);
  EXPECT_EQ(FORM_ACTION, form_action::kPick);
}

TEST_F(ListsTest, IdListOpensAtTheNumberTypedOrTheNextHigher) {
  add_patient(2, "ADAMS", "ANN");
  add_patient(5, "BAKER", "BEN");
  add_patient(9, "CLARK", "CAL");
  // 4 is nobody's: the page starts at 5; Enter there opens BAKER's form.
  static std::string screen;
  // run takes a plain function pointer, so the lambda can't capture; it reaches this string
  // because it is static. A static keeps its text if the test is repeated in one process, hence
  // the clear.
  screen.clear();
  run("4{Enter}{Enter}", [] {
    // Running out of keys is the expected end here. Caught inside the lambda, it doesn't reach
    // run, which would fail the test, and its text is the screen dump.
    try {
      SHO_ID();
    } catch (const ScriptExhausted& e) {
      screen = e.what();
    }
  });
  EXPECT_NE(screen.find("MASTER FILE RECORD"), std::string::npos) << screen;
  EXPECT_NE(screen.find("BAKER"), std::string::npos) << screen;
  // ADAMS has number 2, below the 4 typed, so he belongs neither on the page nor in the form.
  EXPECT_EQ(screen.find("ADAMS"), std::string::npos) << screen;
}

TEST_F(ListsTest, InsuranceWindowOfAMissingPatientShowsBlanks) {
  add_patient(1, "ADAMS", "ANN");
  // Set in the buffer only and not stored: these are leftovers of patient 1, which the window must
  // blank when it finds no patient 42.
  MASTER.rec().set_string("MAS:INSUR_CO", "ACME HEALTH");
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", 42);
  run("{Enter}", SHO_INUM);
  EXPECT_EQ(MASTER.rec().get_string("MAS:INSUR_CO"), "");
  EXPECT_EQ(MASTER.rec().get_string("MAS:PT_LNAME"), "");
}

// Each heading is the first text of its column: the value below starts at
// the heading's column, after a blank.
void expect_heading_over(const std::vector<std::string>& screen, int heading_row, int data_row,
                         const std::string& heading, const std::string& value) {
  // A fatal failure in this helper returns from the helper only; the calling test goes on to its
  // next heading.
  ASSERT_GT(screen.size(), size_t(data_row));
  size_t at = screen[size_t(heading_row)].find(heading);
  ASSERT_NE(at, std::string::npos) << heading << "\n" << screen[size_t(heading_row)];
  EXPECT_EQ(screen[size_t(data_row)].substr(at, value.size()), value)
      << heading << "\n" << screen[size_t(heading_row)] << "\n" << screen[size_t(data_row)];
  EXPECT_EQ(screen[size_t(heading_row)][at + heading.size()], ' ') << heading << " runs into the next heading";
}

TEST_F(ListsTest, DiagnosisAndCodeListHeadingsStandOverTheirData) {
  DXCODE.file().clear();
  DXCODE.rec().set_string("DXC:CATEGORY", "RESP");
  DXCODE.rec().set_string("DXC:DIAGNOSIS", "OTITIS MEDIA");
  DXCODE.rec().set_string("DXC:DXCODE", "382.9");
  ASSERT_EQ(DXCODE.file().add(), 0);
  // With an empty script the screen is kept at the first wait for a key, before anything has moved
  // the list.
  std::vector<std::string> dx = screen_after("", SHO_DX);
  expect_heading_over(dx, 2, 3, "Category", "RESP");
  expect_heading_over(dx, 2, 3, "Diagnosis", "OTITIS MEDIA");
  expect_heading_over(dx, 2, 3, "Code", "382.9");

  CODEFILE.file().clear();
  CODEFILE.rec().set_string("COD:CLASS", "OFFICE");
  CODEFILE.rec().set_string("COD:PROCODE", "99213");
  CODEFILE.rec().set_string("COD:MODIFIER", "25");
  CODEFILE.rec().set_string("COD:DESCRIBE", "EST PT LIMITED");
  CODEFILE.rec().set_money("COD:CHARGE", 5500);
  ASSERT_EQ(CODEFILE.file().add(), 0);
  std::vector<std::string> codes = screen_after("", SHO_CODES);
  expect_heading_over(codes, 2, 3, "Class", "OFFICE");
  expect_heading_over(codes, 2, 3, "CPTcode", "99213");
  expect_heading_over(codes, 2, 3, "Mod", "25");
  expect_heading_over(codes, 2, 3, "Service", "EST PT LIMITED");
}

TEST_F(ListsTest, NumberListAndEncounterNumberListHeadingsStandOverTheirData) {
  add_patient(7, "ADAMS", "ANN");
  MASTER.rec().set_string("MAS:HOME_PHONE", "2175550101");
  // put rewrites the current record, so this relies on add_patient leaving MASTER on the patient
  // just added.
  ASSERT_EQ(MASTER.file().put(), 0);
  std::vector<std::string> ids = screen_after("", SHO_ID);
  expect_heading_over(ids, 5, 7, "ID_No", "    7");  // right-aligned in the heading's width
  expect_heading_over(ids, 5, 7, "Name", "ADAMS, ANN");
  expect_heading_over(ids, 5, 7, "AcctType", "PVT");
  expect_heading_over(ids, 5, 7, "Home Phone", "(217)555-0101");

  add_encounter(7, 12, 0, 1000, 0, 0, 0);
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ENC_NO", 12);
  // Reading the encounter by its key makes it the current record and fills the buffer, so put
  // changes the doctor and date and keeps the other fields.
  ASSERT_EQ(SERVICE.file().get_by_key(key_number("SER:ENC_KEY")), 0);
  SERVICE.rec().set_string("SER:DOCTOR", "DRA");
  SERVICE.rec().set_long("SER:REPORT_DATE", 80000);
  ASSERT_EQ(SERVICE.file().put(), 0);
  std::vector<std::string> encs = screen_after("", SHO_ENCNTRS);
  expect_heading_over(encs, 3, 4, "ID_No", "    7");
  expect_heading_over(encs, 3, 4, "Name: Last", "ADAMS");
  expect_heading_over(encs, 3, 4, "First", "ANN");
  expect_heading_over(encs, 3, 4, "Dr.", "DRA");
  size_t date = encs[3].find("Rpt_Date");
  ASSERT_NE(date, std::string::npos);
  // Only the position of the slash is checked: a two-column month starting under the heading puts
  // it at offset 2.
  EXPECT_EQ(encs[4][date + 2], '/') << encs[4];
}

}  // namespace
}  // namespace zano::tots::testing
