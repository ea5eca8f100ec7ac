// The patient ledger printout to the BKLDGR folder.
#include <sys/stat.h>

#include "common/output_device.h"
#include "utilities_util.h"

namespace zano::utilities::testing {
namespace {

// Prints a patient's ledger and checks the copy in BKLDGR byte by byte. SetUp stores a charge and
// a brought-forward entry for patient 1234, with another patient's encounter beside them. print()
// puts the number into the SERVICE record and calls PRNT_ORG; the last test sets INACT_ID and
// calls PRNT_ORG1 instead. Results come back through the file and through globals such as
// OUT_TARGET and ORIG_BAL.
class LedgerTest : public UtilityTest {
 protected:
  void SetUp() override {
    UtilityTest::SetUp();
    ::mkdir((dir + "/BKLDGR").c_str(), 0770);
    add_patient(1234, "SMITH", "ANNA");
    add_encounter(1234, 1, 5500);
    SERVICE.file().clear();
    SERVICE.rec().set_long("SER:ID_NO", 1234);
    SERVICE.rec().set_long("SER:ENC_NO", 2);
    // Money is held in cents: 2000 is 20.00.
    SERVICE.rec().set_money("SER:BAL_FWD", 2000);
    SERVICE.rec().set_money("SER:AMT_PAID", 1250);
    SERVICE.rec().set_string("SER:DIAGNOSIS_1", "Bal_Fwd  3/04/26");
    EXPECT_EQ(SERVICE.file().add(), 0);
    add_encounter(77, 3, 999);  // another patient's
    OUT_DEVICE = "DISK";
  }
  void print(std::string_view keys) {
    run(keys, [] {
      SERVICE.rec().set_long("SER:ID_NO", 1234);
      PRNT_ORG();
    });
  }
  // The name is built from the patient's number and the first three letters of the last name.
  const std::string kCopy = "BKLDGR/1234SMI.LGR";
};

TEST_F(LedgerTest, TheLedgerGoesToBkldgrWithItsTotalsAndBalance) {
  // Values that no correct run leaves behind, so the printout must set both itself.
  ORIG_BAL = DEL_AMT = 99;
  print("{Enter}{Enter}");
  EXPECT_EQ(OUT_TARGET.substr(0, 18), "BKLDGR\\1234SMI.LGR");
  const std::string text = file_bytes(kCopy);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.substr(0, 1), "\r");
  EXPECT_NE(text.find("Ledger for Patient:"), std::string::npos) << text;
  EXPECT_NE(text.find("SMITH"), std::string::npos);
  EXPECT_NE(text.find("Bal_Fwd  3/04/26"), std::string::npos) << text;
  EXPECT_EQ(text.find("9.99"), std::string::npos) << "another patient's encounter";
  // Charges 55.00 + 20.00 brought forward, 12.50 paid: 62.50.
  EXPECT_NE(text.find("Totals:     75.00     12.50"), std::string::npos) << text;
  EXPECT_NE(text.find("Patient Balance:     62.50"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\f');
  // In cents: 5500 + 2000 - 1250.
  EXPECT_EQ(ORIG_BAL, 6250);
  EXPECT_EQ(DEL_AMT, 0);
  struct stat st;
  ASSERT_EQ(::stat((dir + "/" + kCopy).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07, 0u) << "patient data readable by all";
}

TEST_F(LedgerTest, ASecondPrintoutAsksBeforeItReplacesTheCopy) {
  print("{Enter}{Enter}");
  const std::string first = file_bytes(kCopy);
  // The encounter goes; Esc keeps the copy as it was.
  ASSERT_EQ(SERVICE.file().get(1), 0);
  // Deletes the record just read, the 55.00 charge.
  ASSERT_EQ(SERVICE.file().del(), 0);
  // The two Enters are those of the first printout; the next wait for a key is the question, and
  // the rows are taken there.
  auto rows = screen_after("{Enter}{Enter}", [] {
    SERVICE.rec().set_long("SER:ID_NO", 1234);
    PRNT_ORG();
  }, "{Esc}");
  bool asked = false;
  for (const std::string& r : rows)
    asked = asked || r.find("BKLDGR copy exists: Enter replaces it, Esc keeps it") != std::string::npos;
  EXPECT_TRUE(asked);
  EXPECT_EQ(file_bytes(kCopy), first);
  // Enter replaces it.
  print("{Enter}{Enter}{Enter}");
  const std::string second = file_bytes(kCopy);
  EXPECT_NE(second, first);
  // Only the brought-forward entry is left: 20.00 - 12.50 = 7.50.
  EXPECT_NE(second.find("Patient Balance:      7.50"), std::string::npos) << second;
}

TEST_F(LedgerTest, APatientWithoutEncountersPrintsZeroTotals) {
  run("{Enter}{Enter}", [] {
    INACT_ID = 55;
    PRNT_ORG1();
  });
  // No patient 55 was added, so the file name has the number without letters.
  const std::string text = file_bytes("BKLDGR/55.LGR");
  EXPECT_NE(text.find("Patient Balance:      0.00"), std::string::npos) << text;
}

}  // namespace
}  // namespace zano::utilities::testing
