// The patient lists, the patient form and the balance recalculation on the
// test backend.
#include "accounts_util.h"
#include "common/patient.h"
#include "datafile/dates.h"
#include "runtime/paths.h"

namespace zano::tots::testing {
namespace {

using MasterTest = ProgramTest;

// From the form's opening to the Male field: Dr, Last, First, Middle, ID.
constexpr const char* kNewPatientToMale = "DRA{Enter}SMITH{Enter}JOHN{Enter}{Enter}{Enter}";

TEST_F(MasterTest, PatientAddedChangedAndDeletedThroughTheNameList) {
  // An empty file: the point bar opens the form at once; the first number is 1.
  run(std::string("{Enter}") + kNewPatientToMale + "X{Enter}{Enter}01/05/20{Enter}PVT{Enter}{Ctrl-Enter}{Ctrl-Esc}",
      SHO_NAME);
  ASSERT_EQ(master_count(), 1);
  ASSERT_TRUE(read_patient(1));
  RecordView m = MASTER.rec();
  EXPECT_EQ(m.get_string("MAS:PT_LNAME"), "SMITH");
  EXPECT_EQ(m.get_string("MAS:PT_FNAME"), "JOHN");
  EXPECT_EQ(m.get_string("MAS:DOCTOR"), "DRA");
  EXPECT_EQ(m.get_string("MAS:MALE"), "X");
  EXPECT_EQ(m.get_string("MAS:FEMALE"), "");
  EXPECT_EQ(m.get_long("MAS:DOB"), date_from_parts(1, 5, 2020));
  EXPECT_EQ(m.get_string("MAS:ACCT_TYPE"), "PVT");

  // Enter changes the highlighted patient: the first name becomes JACK.
  run("{Enter}{Enter}{Enter}{Del}{Del}{Del}{Del}JACK{Ctrl-Enter}{Ctrl-Esc}", SHO_NAME);
  ASSERT_EQ(master_count(), 1);
  ASSERT_TRUE(read_patient(1));
  EXPECT_EQ(MASTER.rec().get_string("MAS:PT_FNAME"), "JACK");
  EXPECT_EQ(MASTER.rec().get_string("MAS:PT_LNAME"), "SMITH");

  // Del, then Esc from the confirmation deletes nothing; Del, Enter deletes.
  run("{Del}{Esc}{Ctrl-Esc}", SHO_NAME);
  EXPECT_EQ(master_count(), 1);
  run("{Del}{Enter}{Ctrl-Esc}", SHO_NAME);
  EXPECT_EQ(master_count(), 0);
  prog->close_files();
  auto report = verify_data_file(*dos_path("MASTER.DAT"));
  EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems[0]);
}

TEST_F(MasterTest, CancelledAddRemovesThePlaceholder) {
  add_patient(4, "ADAMS", "ANN");
  // Ins takes number 5 at once; Ctrl-Esc from the form takes it away again.
  run("{Ins}{Ctrl-Esc}{Ctrl-Esc}", SHO_NAME);
  EXPECT_EQ(master_count(), 1);
  EXPECT_FALSE(read_patient(5));
}

TEST_F(MasterTest, NewNumberFollowsBothFiles) {
  add_patient(2, "ADAMS", "ANN");
  add_encounter(9, 1, 0, 100, 0, 0, 0);  // left behind by a deleted patient
  EXPECT_EQ(next_patient_number(), 10);
  run(std::string("{Ins}") + kNewPatientToMale + "{Enter}X{Enter}01/05/20{Enter}PVT{Enter}{Ctrl-Enter}{Ctrl-Esc}",
      SHO_NAME);
  EXPECT_TRUE(read_patient(10));
  EXPECT_EQ(MASTER.rec().get_string("MAS:FEMALE"), "X");
}

struct MarkCase {
  const char* keys;  // typed from the Male field on
  int bells;
  const char* male;
  const char* female;
};

class MarkRuleTest : public ProgramTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkRuleTest, ExactlyOneOfMaleAndFemale) {
  const MarkCase& c = GetParam();
  add_patient(7, "");  // the placeholder a list adds before the form
  FORM_ACTION = 5;
  run(std::string(kNewPatientToMale) + c.keys + "{Ctrl-Esc}", UPD_MASTER);
  EXPECT_EQ(backend.bells(), c.bells) << rt->screen().dump();
  EXPECT_EQ(MASTER.rec().get_string("MAS:MALE"), c.male);
  EXPECT_EQ(MASTER.rec().get_string("MAS:FEMALE"), c.female);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkRuleTest,
    ::testing::Values(MarkCase{"X{Enter}{Enter}", 0, "X", ""},
                      MarkCase{"{Enter}X{Enter}", 0, "", "X"},
                      MarkCase{"x{Enter}{Enter}", 1, "", ""},  // only a capital X
                      // Both marked, or neither: refused at Female, which is cleared.
                      MarkCase{"X{Enter}X{Enter}", 1, "X", ""},
                      MarkCase{"{Enter}{Enter}", 1, "", ""},
                      // Anything but X or blank: refused where typed, cleared.
                      MarkCase{"M{Enter}", 1, "", ""},
                      MarkCase{"{Enter}F{Enter}", 1, "", ""}));

struct RefusalCase {
  const char* keys;  // typed from the form's opening on
  const char* why;
};

class RefusalSaysWhyTest : public ProgramTest, public ::testing::WithParamInterface<RefusalCase> {};

// A field refused on the patient form names the reason on the message line.
TEST_P(RefusalSaysWhyTest, MessageLineNamesTheReason) {
  const RefusalCase& c = GetParam();
  add_patient(7, "");  // the placeholder a list adds before the form
  FORM_ACTION = 5;
  static std::string screen;
  screen.clear();
  run(c.keys, [] {
    try {
      UPD_MASTER();
    } catch (const ScriptExhausted& e) {
      screen = e.what();
    }
  });
  EXPECT_NE(screen.find(c.why), std::string::npos) << screen;
  EXPECT_EQ(backend.bells(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalSaysWhyTest,
    ::testing::Values(RefusalCase{"{Enter}", "Doctor may not be blank"},
                      RefusalCase{"DRA{Enter}SMITH{Enter}JOHN{Enter}{Enter}{Enter}M{Enter}", "Mark with X or leave blank"},
                      RefusalCase{"DRA{Enter}SMITH{Enter}JOHN{Enter}{Enter}{Enter}{Enter}{Enter}",
                                  "Mark one of Male and Female"},
                      RefusalCase{"DRA{Enter}SMITH{Enter}JOHN{Enter}{Enter}{Enter}X{Enter}{Enter}01/05/20{Enter}{Enter}",
                                  "Account type may not be blank"}));

TEST_F(MasterTest, DuplicatePatientNumberIsRefusedAtTheField) {
  add_patient(1, "ADAMS", "ANN");
  uint32_t rec = add_patient(2, "BROWN", "BOB");
  ASSERT_EQ(MASTER.file().get(rec), 0);
  FORM_ACTION = 2;
  // Dr, Last, First, Middle; then the number of the other patient.
  // The form waits at the number again: the screen is read when it does.
  static std::string screen;
  screen.clear();
  run("{Enter}{Enter}{Enter}{Enter}1{Enter}", [] {
    try {
      UPD_MASTER();
    } catch (const ScriptExhausted& e) {
      screen = e.what();
    }
  });
  EXPECT_NE(screen.find("CREATES DUPLICATE ENTRY"), std::string::npos) << screen;
  EXPECT_EQ(backend.bells(), 1);
  // Nothing was written: both patients keep their numbers.
  EXPECT_TRUE(read_patient(2));
  EXPECT_EQ(MASTER.rec().get_string("MAS:PT_LNAME"), "BROWN");
}

TEST_F(MasterTest, DiscountBeyondAHundredSaysWhyAndIsEditedAsShown) {
  uint32_t rec = add_patient(2, "BROWN", "BOB");
  ASSERT_EQ(MASTER.file().get(rec), 0);
  MASTER.rec().set_long("MAS:PROF_DISC", 101);
  ASSERT_EQ(MASTER.file().put(), 0);
  // Ctrl-Enter takes every field and stops at the discount, saying why.
  static std::string screen;
  screen.clear();
  ASSERT_EQ(MASTER.file().get(rec), 0);
  FORM_ACTION = 2;
  run("{Ctrl-Enter}", [] {
    try {
      UPD_MASTER();
    } catch (const ScriptExhausted& e) {
      screen = e.what();
    }
  });
  EXPECT_NE(screen.find("Discount beyond 100 refused"), std::string::npos) << screen;
  // Backspace three times and 10: what is shown is edited, and taken.
  ASSERT_EQ(MASTER.file().get(rec), 0);
  FORM_ACTION = 2;
  run("{Ctrl-Enter}{Backspace}{Backspace}{Backspace}10{Ctrl-Enter}", UPD_MASTER);
  ASSERT_TRUE(read_patient(2));
  EXPECT_EQ(MASTER.rec().get_long("MAS:PROF_DISC"), 10);
}

TEST_F(MasterTest, NumberChangeRefusedWhileEncountersUseTheOldNumber) {
  uint32_t rec = add_patient(3, "CLARK", "CAL");
  add_encounter(3, 1, 0, 1000, 0, 0, 0);
  ASSERT_EQ(MASTER.file().get(rec), 0);
  FORM_ACTION = 2;
  run("{Enter}{Enter}{Enter}{Enter}50{Enter}{Ctrl-Enter}", UPD_MASTER);
  EXPECT_GE(backend.bells(), 1);
  EXPECT_TRUE(read_patient(3));
  EXPECT_FALSE(read_patient(50));
}

TEST_F(MasterTest, CurBalSaysWhyAnotherNumberIsReplaced) {
  uint32_t rec = add_patient(3, "CLARK", "CAL");
  add_encounter(3, 1, 0, 1000, 0, 0, 0);  // 10.00
  add_encounter(4, 2, 0, 9900, 0, 0, 0);  // another patient's
  ASSERT_EQ(MASTER.file().get(rec), 0);
  FORM_ACTION = 2;
  static std::string screen;
  screen.clear();
  run("{F10}4{Enter}", [] {
    try {
      UPD_MASTER();
    } catch (const ScriptExhausted& e) {
      screen = e.what();
    }
  });
  EXPECT_NE(screen.find("The balance is for patient 3 only"), std::string::npos) << screen;
  // The key that closes the message; the form's own patient is summed.
  ASSERT_EQ(MASTER.file().get(rec), 0);
  FORM_ACTION = 2;
  run("{F10}4{Enter}{Enter}{Esc}{Esc}{Ctrl-Enter}", UPD_MASTER);
  EXPECT_EQ(LEDGER_BALANCE, 1000);
  ASSERT_TRUE(read_patient(3));
  EXPECT_EQ(MASTER.rec().get_money("MAS:UNOFF_BAL"), 1000);
}

TEST_F(MasterTest, CurBalSumsThePatientsEncountersIntoTheForm) {
  uint32_t rec = add_patient(3, "CLARK", "CAL");
  add_encounter(3, 1, 0, 1000, 0, 0, 0);   // 10.00
  add_encounter(3, 2, 0, 0, 0, 500, 0);    // -5.00
  add_encounter(3, 3, 250, 0, 0, 0, 0);    // 2.50
  add_encounter(4, 4, 0, 9900, 0, 0, 0);   // another patient's
  ASSERT_EQ(MASTER.file().get(rec), 0);
  FORM_ACTION = 2;
  // F10, Enter on the number computes, Esc twice leaves; then accept.
  run("{F10}{Enter}{Esc}{Esc}{Ctrl-Enter}", UPD_MASTER);
  EXPECT_EQ(LEDGER_BALANCE, 750);
  EXPECT_EQ(FORM_ACTION, 0);
  ASSERT_TRUE(read_patient(3));
  EXPECT_EQ(MASTER.rec().get_money("MAS:UNOFF_BAL"), 750);
  int64_t sum = 0;
  ASSERT_EQ(sum_patient_balance(SERVICE.file(), 3, &sum), 0);
  EXPECT_EQ(sum, 750);
}

TEST_F(MasterTest, EscFromCurBalWithoutComputingKeepsTheBalance) {
  uint32_t rec = add_patient(3, "CLARK", "CAL");
  add_encounter(3, 1, 0, 1000, 0, 0, 0);
  LEDGER_BALANCE = 99999;  // left by another patient's window
  ASSERT_EQ(MASTER.file().get(rec), 0);
  FORM_ACTION = 2;
  run("{F10}{Esc}{Ctrl-Enter}", UPD_MASTER);
  ASSERT_TRUE(read_patient(3));
  EXPECT_EQ(MASTER.rec().get_money("MAS:UNOFF_BAL"), 0);
}

// The balance window has double lines at its top and bottom only.
TEST_F(MasterTest, CurBalFrameHasDoubleLinesAtTopAndBottomOnly) {
  uint32_t rec = add_patient(3, "CLARK", "CAL");
  ASSERT_EQ(MASTER.file().get(rec), 0);
  FORM_ACTION = form_action::kChange;
  std::vector<uint8_t> corners;
  backend.when_out = [&] {
    // The window of 9 x 17 centred: rows 9 to 17, columns 32 to 48.
    for (auto [r, c] : {std::pair{9, 32}, {9, 40}, {9, 48}, {13, 32}, {13, 48}, {17, 32}, {17, 40}, {17, 48}})
      corners.push_back(rt->screen().cell(r, c).ch);
    backend.type("{Esc}{CtrlEsc}");
  };
  run("{F10}", UPD_MASTER);
  EXPECT_EQ(corners, (std::vector<uint8_t>{0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE}));
}

// After an F5 pick the same field stays selected, showing the value picked:
// the form's rules name no next field.
TEST_F(MasterTest, AfterAPickTheSameFieldStaysSelected) {
  auto add = [](ProgramDataFile& f, FieldLabel order, TextLabel label, std::vector<const char*> values) {
    int n = 0;
    for (const char* v : values) {
      f.file().clear();
      f.rec().set_long(IntegerLabel::of(order).value(), ++n);
      f.rec().set_string(label, v);
      ASSERT_EQ(f.file().add(), 0);
    }
  };
  add(DOCTOR, "DOC:ORDER", "DOC:DOCTOR", {"DRA", "DRB"});
  add(CLMTYPE, "CLM:ORDER", "CLM:CLM_TYPE", {"PVT", "INS"});
  add(CITY, "CIT:ORDER", "CIT:CITY", {"OAKDALE", "RIVERTON"});
  add(ZIPCODE, "ZIP:ORDER", "ZIP:ZIPCODE", {"62701", "62702"});
  struct Case {
    const char* to_field;  // keys from the form's opening to the field
    int row, col;
    TextLabel label;
    const char* picked;
  };
  const Case cases[] = {
      {"", 2, 64, "MAS:DOCTOR", "DRB"},
      {"{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}", 7, 47, "MAS:ACCT_TYPE", "INS"},
      {"{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}", 9, 38, "MAS:CITY",
       "RIVERTON"},
      {"{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}", 9, 69,
       "MAS:ZIP", "62702"},
  };
  uint32_t rec = add_patient(3, "CLARK", "CAL");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label.text()));
    ASSERT_EQ(MASTER.file().get(rec), 0);
    FORM_ACTION = form_action::kChange;
    int row = 0, col = 0;
    std::string shown;
    backend.when_out = [&] {
      row = rt->screen().cursor_row();
      col = rt->screen().cursor_col();
      shown = rt->screen().text_at(c.row, c.col, int(std::string(c.picked).size()));
      backend.type("{CtrlEsc}");
    };
    run(std::string(c.to_field) + "{F5}{Down}{Enter}", UPD_MASTER);
    EXPECT_EQ(row, c.row);
    EXPECT_GE(col, c.col);
    EXPECT_LT(col, c.col + int(c.label.field().length) + 1);
    EXPECT_EQ(shown, c.picked);
  }
}

}  // namespace
}  // namespace zano::tots::testing
