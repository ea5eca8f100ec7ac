// The patient lists, the special list and the inactive database.
#include "common/declarations.h"
#include "common/form_action.h"
#include "datafile/fileio.h"
#include "runtime/printer.h"
#include "runtime/values.h"
#include "utilities_util.h"

namespace zano::utilities::testing {
namespace {

class ListsTest : public UtilityTest {
 protected:
  std::string printed() {
    printer_finish();
    return file_bytes("printer.out");
  }
  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(ListsTest, ThePatientListGroupsByAccountTypeWithTheirTotalsAndTheGrandTotal) {
  add_patient(1, "ADAMS", "ANN", "PVT");
  add_patient(2, "BROWN", "BOB", "INS");
  add_patient(3, "CLARK", "CAL", "PVT");
  add_patient(4, "DAVIS", "DAN", "");
  MASTER.file().clear();
  MASTER.rec().set_string("MAS:HOME_PHONE", "2175550101");
  run("", PATLIST);
  const std::string text = printed();
  // The blank type first, then INS, then PVT.
  const size_t blank = text.find("Acct Type:"), ins = text.find("Acct Type: INS"), pvt = text.find("Acct Type: PVT");
  ASSERT_NE(pvt, std::string::npos) << text;
  EXPECT_LT(blank, ins);
  EXPECT_LT(ins, pvt);
  EXPECT_NE(text.find("Total INS  :     1"), std::string::npos) << text;
  EXPECT_NE(text.find("Total PVT  :     2"), std::string::npos) << text;
  EXPECT_NE(text.find("Total      :     1"), std::string::npos) << text;
  EXPECT_NE(text.find("Grand Total:      4"), std::string::npos) << text;
  EXPECT_LT(text.find("ADAMS, ANN"), text.find("CLARK, CAL"));
  EXPECT_NE(text.find("Page   1"), std::string::npos) << text;
}

TEST_F(ListsTest, OneAccountTypeListsItsPatientsAndATypeWithoutAnyTotalsZero) {
  add_type("PVT");
  add_type("HMO");
  add_patient(1, "ADAMS", "ANN", "PVT");
  add_patient(2, "BROWN", "BOB", "INS");
  // PVT typed and confirmed in the list, printed; Esc leaves. Then HMO.
  // (Keys typed while it prints are dropped: the Esc comes after.)
  run("PVT{Enter}{Enter}{wait 10}{Esc}", GET_ACTTYPE);
  MASTER.rec().set_string("MAS:ACCT_TYPE", "HMO");
  run("", PTACT_LST);
  const std::string text = printed();
  EXPECT_NE(text.find("ADAMS, ANN"), std::string::npos) << text;
  EXPECT_EQ(text.find("BROWN"), std::string::npos) << text;
  EXPECT_NE(text.find("Total PVT  :     1"), std::string::npos) << text;
  EXPECT_NE(text.find("Total HMO  :     0"), std::string::npos) << text;
}

TEST_F(ListsTest, TheSpecialFormShowsTheMasterFileHintsAndTakesTheNamesFromIt) {
  add_patient(7, "SMITH", "ANNA", "PVT", 80000);
  // Ins on the empty list: F3 on the last name picks SMITH; the number and
  // a date of birth other than the master file's (a bell, but it stays).
  const int bells = backend.bells();
  auto rows = screen_after("SM{F3}{Enter}00007{Enter}01/02/20{Enter}Watch{Tab}", VS_LST, "{Enter}{Enter}{Esc}{Esc}");
  bool hint = false;
  for (const std::string& r : rows) hint = hint || r.find("(Master ID No is     7)") != std::string::npos;
  EXPECT_TRUE(hint);
  EXPECT_GT(backend.bells(), bells);
  SPECIAL.file().clear();
  ASSERT_EQ(SPECIAL.file().position_first(key_number("SPE:NAME_KEY")), 0);
  ASSERT_EQ(SPECIAL.file().next(), 0);
  EXPECT_EQ(SPECIAL.rec().get_string("SPE:PT_LNAME"), "SMITH");
  EXPECT_EQ(SPECIAL.rec().get_string("SPE:PT_FNAME"), "ANNA");
  EXPECT_EQ(SPECIAL.rec().get_raw("SPE:ID_NO"), "00007");
  EXPECT_NE(SPECIAL.rec().get_long("SPE:DOB"), 80000);
  EXPECT_EQ(std::string(SPECIAL.file().memo().begin(), SPECIAL.file().memo().begin() + 5), "Watch");
}

TEST_F(ListsTest, TheInactiveFormRefusesAnotherNumberAndAnotherBirthDate) {
  add_patient(7, "SMITH", "ANNA", "PVT", 80000);
  add_patient(8, "JONES", "BEN", "PVT", 81000);
  INACT_ID = 7;
  // Ins on the empty list: 8 refused, 7 taken; SMITH confirmed; a wrong
  // birth date refused, the right one taken; the reason; the write.
  std::string dob = date_text(80000);
  run("8{Enter}7{Enter}SMITH{Enter}{Enter}01/01/01{Enter}" + dob + "{Enter}{Right}{Enter}{Tab}{Enter}{Esc}",
      INACTIVE_LIST);
  INACTIVE.file().clear();
  ASSERT_EQ(INACTIVE.file().position_first(key_number("INA:PT_LNAME_KEY")), 0);
  ASSERT_EQ(INACTIVE.file().next(), 0);
  RecordView r = INACTIVE.rec();
  EXPECT_EQ(r.get_long("INA:ID_NO"), 7);
  EXPECT_EQ(r.get_string("INA:PT_LNAME"), "SMITH");
  EXPECT_EQ(r.get_string("INA:PT_FNAME"), "ANNA");
  EXPECT_EQ(r.get_long("INA:DOB"), 80000);
  EXPECT_EQ(r.get_raw("INA:REASON"), "TRANS");
  EXPECT_EQ(r.get_long("INA:INACT_DT"), int32_t(today()));
}

TEST_F(ListsTest, TheRefusedBirthDateSaysWhyInFull) {
  add_patient(7, "SMITH", "ANNA", "PVT", 80000);
  INACT_ID = 7;
  auto rows = screen_after("7{Enter}SMITH{Enter}{Enter}01/01/01{Enter}", INACTIVE_LIST, "{CtrlEsc}");
  bool told = false;
  for (const std::string& r : rows) told = told || r.find("Not the patient's birth date ") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(ListsTest, DelchildDeletesTheMasterRecordThenEveryEncounter) {
  add_patient(7, "SMITH", "ANNA");
  add_patient(8, "JONES", "BEN");
  add_encounter(7, 1, 100);
  add_encounter(8, 2, 200);
  add_encounter(7, 3, 300);
  INACT_ID = 7;
  // The emptied list is left at once.
  run("{Del}{Enter}", SELECT_DEL);
  EXPECT_FALSE(read_patient(7));
  EXPECT_TRUE(read_patient(8));
  EXPECT_TRUE(encounters_of(7).empty());
  EXPECT_EQ(encounters_of(8).size(), 1u);
}

TEST_F(ListsTest, DelchildDeletesNothingWhenTheMasterDeleteFails) {
  add_patient(7, "SMITH", "ANNA");
  add_encounter(7, 1, 100);
  INACT_ID = 7;
  {
    // The disk fails at the delete's first write: the failure is shown (a
    // key), and the encounters stay.
    FaultFileIo faults(posix_file_io());
    faults.kill_at(FileOp::kWrite, 1);
    ScopedFileIo use(faults);
    run("{Del}{Enter}{Enter}{Esc}", SELECT_DEL);
    EXPECT_TRUE(faults.killed());
  }
  EXPECT_EQ(encounters_of(7).size(), 1u);
}

TEST_F(ListsTest, TheInactiveReportPrintsOnF5AndEnterLeavesWithoutPrinting) {
  run("{Enter}", ASKPRNT2);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(printed(), "");
  // An empty database: the header and the footer.
  run("{F5}{wait 10}{Esc}", ASKPRNT2);
  std::string text = printed();
  EXPECT_NE(text.find("INACTIVE DATABASE"), std::string::npos) << text;
  EXPECT_NE(text.find("Page   1"), std::string::npos) << text;
  for (const char* name : {"WHITE", "BLACK"}) {
    INACTIVE.file().clear();
    INACTIVE.rec().set_string("INA:PT_LNAME", name);
    INACTIVE.rec().set_string("INA:PT_FNAME", "AL");
    INACTIVE.rec().set_long("INA:ID_NO", 12);
    INACTIVE.rec().set_string("INA:REASON", "COLL");
    ASSERT_EQ(INACTIVE.file().add(), 0);
  }
  run("{F5}{wait 10}{Esc}", ASKPRNT2);
  text = printed();
  EXPECT_NE(text.find("   12  BLACK, AL"), std::string::npos) << text;
  EXPECT_LT(text.rfind("BLACK, AL"), text.rfind("WHITE, AL"));
  EXPECT_NE(text.find("COLL"), std::string::npos) << text;
}

}  // namespace
}  // namespace zano::utilities::testing
