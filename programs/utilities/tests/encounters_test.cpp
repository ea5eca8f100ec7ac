// The encounter deletion table, the balance forward and the stored balance.
#include <sys/wait.h>
#include <unistd.h>

#include "common/declarations.h"
#include "common/patient.h"
#include "runtime/paths.h"
#include "utilities_util.h"

namespace zano::utilities::testing {
namespace {

class EncountersTest : public UtilityTest {
 protected:
  void SetUp() override {
    UtilityTest::SetUp();
    add_type("PVT");
  }
  int64_t stored_balance(int32_t id) {
    EXPECT_TRUE(read_patient(id));
    return MASTER.rec().get_money("MAS:UNOFF_BAL");
  }
  int64_t summed_balance(int32_t id) {
    int64_t cents = 0;
    EXPECT_EQ(sum_patient_balance(SERVICE.file(), id, &cents), 0);
    return cents;
  }
  // USER_ADV, the number typed, the pick confirmed: the table of patient id.
  static std::string open_table(int32_t id) { return "{Enter}" + std::to_string(id) + "{Enter}{Enter}"; }
  // F2 and the balance-forward form filled in and written.
  static std::string balance_forward(const std::string& amount, bool warned) {
    return "{F2}PVT{Enter}{Enter}" + amount + "{Enter}" + (warned ? "{Enter}" : "") + "{Enter}";
  }
};

TEST_F(EncountersTest, F5OnTheThirdOfFiveDeletesTheThirdToTheFifthAndTheBalanceForwardKeepsTheBalance) {
  add_patient(1, "SMITH", "ANN");
  for (int e = 1; e <= 5; ++e) add_encounter(1, e, 1000 * e);
  run(open_table(1) + "{Down}{Down}{F5}{Enter}" + balance_forward("120", false) + "{CtrlEsc}", PCKRECORD);
  std::vector<int32_t> left = encounters_of(1);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0], 1);
  EXPECT_EQ(left[1], 2);
  EXPECT_EQ(ALL_DELETED, 0);
  // The balance forward's row was added to the balance shown, once.
  EXPECT_EQ(ORIG_BAL, 15000 + 12000);
  EXPECT_EQ(DEL_AMT, 12000);
  EXPECT_EQ(summed_balance(1), 15000);
  EXPECT_EQ(stored_balance(1), summed_balance(1));
}

struct BalanceCase {
  const char* name;
  std::string deletion;  // keys in the table of 80.00, 45.00, 105.00 (230.00)
  std::string amount;
  bool warned;
  int64_t stored;
};

class BalanceForwardTest : public EncountersTest, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(BalanceForwardTest, StoresTheWorkedExample) {
  const BalanceCase& c = GetParam();
  add_patient(1, "SMITH", "ANN");
  add_encounter(1, 1, 8000);
  add_encounter(1, 2, 4500);
  add_encounter(1, 3, 10500);
  const int bells_before = backend.bells();
  // After "Delete All" the empty table opens the balance forward at once.
  std::string bf = balance_forward(c.amount, c.warned);
  if (c.deletion.find("{F5}") != std::string::npos) bf.erase(0, 4);
  run(open_table(1) + c.deletion + bf + "{CtrlEsc}", PCKRECORD);
  EXPECT_EQ(stored_balance(1), c.stored);
  EXPECT_EQ(stored_balance(1), summed_balance(1));
  if (!c.warned) {
    EXPECT_EQ(backend.bells(), bells_before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExample, BalanceForwardTest,
    ::testing::Values(BalanceCase{"AmountDeleted", "{CtrlM}{Down}{CtrlM}{CtrlEnter}", "125", false, 23000},
                      BalanceCase{"Less", "{CtrlM}{Down}{CtrlM}{CtrlEnter}", "100", true, 20500},
                      BalanceCase{"All", "{F5}{Enter}", "230", false, 23000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncountersTest, MarksOfAnotherPatientAreNeverDeleted) {
  add_patient(1, "SMITH", "ANN");
  add_patient(2, "JONES", "BEN");
  add_encounter(1, 1, 1000);
  add_encounter(1, 2, 2000);
  add_encounter(2, 3, 3000);
  const int bells_before = backend.bells();
  // A mark on patient 1, then patient 2 picked: Ctrl-Enter has nothing marked.
  run("{Enter}1{Enter}{Enter}{CtrlM}{Up}{Esc}2{Enter}{Enter}{CtrlEnter}{CtrlEsc}", PCKRECORD);
  EXPECT_EQ(encounters_of(1).size(), 2u);
  EXPECT_EQ(encounters_of(2).size(), 1u);
  EXPECT_GT(backend.bells(), bells_before);
}

TEST_F(EncountersTest, AMarkWhosePlaceWasReusedIsSkipped) {
  add_patient(1, "SMITH", "ANN");
  const uint32_t first = add_encounter(1, 1, 1000);
  add_encounter(1, 2, 2000);
  backend.type(open_table(1) + "{CtrlM}{Down}{CtrlM}");
  backend.when_out = [&] {
    // Another station deletes the first encounter and adds one of its own,
    // which takes the freed place.
    ASSERT_EQ(SERVICE.file().get(first), 0);
    ASSERT_EQ(SERVICE.file().del(), 0);
    add_encounter(1, 9, 9900);
    EXPECT_EQ(SERVICE.file().record_number(), first);
    backend.type("{CtrlEnter}{CtrlEsc}");
  };
  run("", PCKRECORD);
  std::vector<int32_t> left = encounters_of(1);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], 9);
  EXPECT_EQ(DEL_AMT, 2000);
}

TEST_F(EncountersTest, AnEncounterHeldAtAnotherStationStaysTheOthersGoAndTheProgramGoesOn) {
  add_patient(1, "SMITH", "ANN");
  add_encounter(1, 1, 1000);
  const uint32_t held = add_encounter(1, 2, 2000);
  add_encounter(1, 3, 3000);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const std::string path = *dos_path("SERVICE.DAT");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other station: holds encounter 2 until told to end.
    DataFile f;
    char c = 'x';
    if (f.open(path) == 0 && f.get(held) == 0) {
      f.hold(1.0);
      if (f.get(held) == 0) c = 'h';
    }
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'h');
  // F5 on the first row; the failure's window and the count that remains
  // each take a key.
  auto rows = screen_after(open_table(1) + "{F5}{Enter}{Enter}", PCKRECORD, "{Enter}{CtrlEsc}");
  (void)!write(done[1], "x", 1);
  waitpid(child, nullptr, 0);
  std::vector<int32_t> left = encounters_of(1);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], 2);
  EXPECT_EQ(DEL_AMT, 4000);
  EXPECT_EQ(ALL_DELETED, 0);
  bool told = false;
  for (const std::string& r : rows) told = told || r.find("1 of the 3 records to delete remains") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(EncountersTest, LeavingAfterAFailedStoreKeepsTheBalanceForward) {
  add_patient(1, "SMITH", "ANN");
  add_encounter(1, 1, 1000);
  // Deleting every encounter opens the balance forward at once.
  backend.type(open_table(1) + "{F5}{Enter}PVT{Enter}{Enter}10{Enter}");
  backend.when_out = [&] {
    // The patient's record goes before the balance is stored.
    ASSERT_TRUE(read_patient(1));
    ASSERT_EQ(MASTER.file().del(), 0);
    // The store fails (a key for its message), the form stays open: Esc
    // leaves it (a key for the message that the balance is unchanged).
    backend.type("{Enter}{Enter}{Esc}{Esc}{Esc}{Esc}{Enter}{CtrlEsc}");
  };
  run("", PCKRECORD);
  // Only the balance forward is left (it took the free number 1).
  std::vector<int32_t> left = encounters_of(1);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(SERVICE.rec().get_long("SER:ENC_NO"), 1);
  EXPECT_EQ(summed_balance(1), 1000);
  int64_t bf = 0;
  DataFile& f = SERVICE.file();
  f.clear(-1);
  SERVICE.rec().set_long("SER:ID_NO", 1);
  ASSERT_EQ(f.position_at_value(key_number("SER:ID2_KEY")), 0);
  ASSERT_EQ(f.next(), 0);
  bf = SERVICE.rec().get_money("SER:BAL_FWD");
  EXPECT_EQ(bf, 1000);
  EXPECT_EQ(SERVICE.rec().get_money("SER:HLD_CHG"), 0);
}

TEST_F(EncountersTest, F2BeforeAPatientIsPickedSaysSo) {
  add_patient(1, "SMITH", "ANN");
  auto rows = screen_after("{Enter}{F2}", PCKRECORD, "{Enter}{CtrlEsc}");
  bool told = false;
  for (const std::string& r : rows) told = told || r.find("Pick a patient first") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_TRUE(encounters_of(0).empty());
}

TEST_F(EncountersTest, RowsShowPostingEntriesBalanceForwardsAndMarks) {
  add_patient(1, "SMITH", "ANN");
  add_encounter(1, 1, 5500);
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", 1);
  SERVICE.rec().set_long("SER:ENC_NO", 2);
  SERVICE.rec().set_long("SER:POSTING_DATE", 80010);
  SERVICE.rec().set_money("SER:ROA", 1500);
  ASSERT_EQ(SERVICE.file().add(), 0);
  auto rows = screen_after(open_table(1) + "{CtrlM}{F10}", PCKRECORD);
  ASSERT_GT(rows.size(), 24u);
  EXPECT_NE(rows[5].find("\xFB     1"), std::string::npos) << rows[5];
  EXPECT_NE(rows[5].find("55.00 \xB3YES   55.00"), std::string::npos) << rows[5];
  EXPECT_NE(rows[6].find("  posting entry"), std::string::npos) << rows[6];
  EXPECT_NE(rows[6].find("(15.00)\xB3No"), std::string::npos) << rows[6];
  EXPECT_NE(rows[24].find("40.00"), std::string::npos) << rows[24];
  EXPECT_NE(rows[24].find("55.00"), std::string::npos) << rows[24];
}

TEST_F(EncountersTest, TheDateOfServiceShowsItsDigitsAsMonthDayYear) {
  // The date of service holds mmddyy as one number (30926 is 03/09/26), not a
  // day count as the posting date does.
  add_patient(1, "SMITH", "ANN");
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", 1);
  SERVICE.rec().set_long("SER:ENC_NO", 1);
  SERVICE.rec().set_long("SER:DATE_SERV_1", 30926);
  SERVICE.rec().set_money("SER:HLD_CHG", 3000);
  ASSERT_EQ(SERVICE.file().add(), 0);
  auto rows = screen_after(open_table(1), PCKRECORD);
  ASSERT_GT(rows.size(), 5u);
  EXPECT_NE(rows[5].find("     1 03/09/26 "), std::string::npos) << rows[5];
}

}  // namespace
}  // namespace zano::utilities::testing
