// The pick and display lists and the number list on the test backend.
#include "accounts_util.h"

namespace zano::tots::testing {
namespace {

using ListsTest = ProgramTest;

TEST_F(ListsTest, AlphaTabPicksFromTheNearestNameAndComesBackFromTheInactiveList) {
  add_patient(1, "ADAMS", "ANN");
  add_patient(2, "CARTER", "CAL");
  add_patient(3, "DAVIS", "DAN");
  INACTIVE.file().clear();
  INACTIVE.rec().set_string("INA:PT_LNAME", "EVANS");
  ASSERT_EQ(INACTIVE.file().add(), 0);
  // A value that is in no record opens on the next name in order.
  MASTER.file().clear();
  MASTER.rec().set_string("MAS:PT_LNAME", "BROWN");
  FORM_ACTION = form_action::kPick;
  // F7 shows the inactive list; Esc there comes back to the same page.
  run("{F7}{Esc}{Enter}", ALPHA_TAB);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(MASTER.rec().get_string("MAS:PT_LNAME"), "CARTER");
}

TEST_F(ListsTest, EscFromAPickListLeavesTheCallerUnchosen) {
  add_patient(1, "ADAMS", "ANN");
  MASTER.file().clear();
  FORM_ACTION = form_action::kPick;
  run("{Down}{Esc}", ALPHA_TAB);
  EXPECT_EQ(FORM_ACTION, form_action::kPick);
}

TEST_F(ListsTest, IdListOpensAtTheNumberTypedOrTheNextHigher) {
  add_patient(2, "ADAMS", "ANN");
  add_patient(5, "BAKER", "BEN");
  add_patient(9, "CLARK", "CAL");
  // 4 is nobody's: the page starts at 5; Enter there opens BAKER's form.
  static std::string screen;
  screen.clear();
  run("4{Enter}{Enter}", [] {
    try {
      SHO_ID();
    } catch (const ScriptExhausted& e) {
      screen = e.what();
    }
  });
  EXPECT_NE(screen.find("MASTER FILE RECORD"), std::string::npos) << screen;
  EXPECT_NE(screen.find("BAKER"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("ADAMS"), std::string::npos) << screen;
}

TEST_F(ListsTest, InsuranceWindowOfAMissingPatientShowsBlanks) {
  add_patient(1, "ADAMS", "ANN");
  MASTER.rec().set_string("MAS:INSUR_CO", "ACME HEALTH");
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", 42);
  run("{Enter}", SHO_INUM);
  EXPECT_EQ(MASTER.rec().get_string("MAS:INSUR_CO"), "");
  EXPECT_EQ(MASTER.rec().get_string("MAS:PT_LNAME"), "");
}

}  // namespace
}  // namespace zano::tots::testing
