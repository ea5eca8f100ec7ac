// The ledger windows, the posting forms and the collection letters driven
// through their screens on the test backend.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "accounts/ledger.h"
#include "accounts_util.h"
#include "common/memory_files.h"
#include "common/output_device.h"
#include "common/patient.h"
#include "runtime/printer.h"
#include "runtime/settings.h"
#include "runtime/values.h"

namespace zano::tots::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Today in the test run (15 March 2026) as typed into a D1 field.
const char kToday[] = "3/15/26{Enter}";

class Ledgers : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ::mkdir((dir + "/LEDGER").c_str(), 0770);
    Settings st = default_settings();
    st.printer_file = dir + "/printer.out";
    install_settings(st);
    OUT_DEVICE.clear();
    OUT_TARGET.clear();
    SELECTED_CLM_TYPE.clear();
    ALPHA_LED_FOUND = false;
    for (const char* t : {"PVT", "INS", "MCAID"}) add_code(CLMTYPE, "CLM:ORDER", "CLM:CLM_TYPE", t);
    for (const char* d : {"DRA", "DRB"}) add_code(DOCTOR, "DOC:ORDER", "DOC:DOCTOR", d);
  }
  void TearDown() override {
    printer_finish();
    reset_settings_groups();
    ProgramTest::TearDown();
  }
  void add_code(ProgramDataFile& f, IntegerLabel order, TextLabel field, const char* value) {
    f.file().clear();
    f.rec().set_long(order, ++orders_);
    f.rec().set_string(field, value);
    ASSERT_EQ(f.file().add(), 0);
  }
  // An encounter with the claim type and doctor the posting forms require.
  void encounter(int32_t id, int32_t enc, int64_t bal_fwd, int64_t charges, int64_t paid, int64_t roa, int64_t adj) {
    add_encounter(id, enc, bal_fwd, charges, paid, roa, adj);
    SERVICE.rec().set_string("SER:CLAIM_TYPE", "PVT");
    SERVICE.rec().set_string("SER:DOCTOR", "DRA");
    SERVICE.rec().set_string("SER:WHERE", "OFF");
    ASSERT_EQ(SERVICE.file().put(), 0);
  }
  // The ledger opens its pick list on this patient: Enter takes him.
  void open_on(int32_t id) {
    SERVICE.file().clear();
    SERVICE.rec().set_long("SER:ID_NO", id);
  }
  // The screen when the procedure waits for a key after the script.
  std::string waiting(std::string_view script, void (*procedure)()) {
    backend.type(script);
    try {
      procedure();
    } catch (const ScriptExhausted& e) {
      return e.what();
    }
    ADD_FAILURE() << "the procedure ended before the script";
    return {};
  }
  // The dump's row (UTF-8), without its number and bars.
  static std::string row(const std::string& dump, int r) {
    size_t at = dump.find(std::string(r < 10 ? "  " : " ") + std::to_string(r) + " |");
    if (at == std::string::npos) return {};
    size_t start = at + 5, end = dump.find("|\n", start);
    return dump.substr(start, end - start);
  }
  int64_t stored(int32_t id) {
    EXPECT_TRUE(read_patient(id));
    return MASTER.rec().get_money("MAS:UNOFF_BAL");
  }
  bool read_encounter(int32_t enc) {
    SERVICE.file().clear();
    SERVICE.rec().set_long("SER:ENC_NO", enc);
    return SERVICE.file().get_by_key(key_number("SER:ENC_KEY")) == 0;
  }
  int encounters() {
    DataFile& f = SERVICE.file();
    EXPECT_EQ(f.position_first(key_number("SER:ENC_KEY")), 0);
    int n = 0;
    while (f.next() == 0) ++n;
    return n;
  }
  // Charges 45.00 and a balance forward of 20.00, payment 10.00, ROA 15.00,
  // adjustment 5.00.
  void worked_example(int32_t id) {
    encounter(id, 1, 0, 4500, 1000, 0, 0);
    encounter(id, 2, 2000, 0, 0, 1500, 500);
  }

  int orders_ = 0;
};

TEST_F(Ledgers, WorkedExampleTotalsAndBalanceOnScreen) {
  add_patient(12, "SMITH", "ANN");
  worked_example(12);
  open_on(12);
  std::string screen = waiting("{Enter}", SEL_LDGR);
  EXPECT_NE(row(screen, 6).find(" ........ OFF      1            45.00     10.00 ........       0.00      0.00"),
            std::string::npos)
      << screen;
  EXPECT_NE(row(screen, 7).find("BalFwd     20.00"), std::string::npos) << screen;
  EXPECT_NE(row(screen, 22).find("Totals:      65.00     10.00               15.00      5.00"), std::string::npos) << screen;
  EXPECT_NE(row(screen, 24).find("ACCOUNT BALANCE:      35.00"), std::string::npos) << screen;
  EXPECT_NE(row(screen, 24).find("C-Status: OK"), std::string::npos) << screen;
  EXPECT_EQ(LEDGER_BALANCE, 3500);
}

TEST_F(Ledgers, PostItStoresTheRecomputedBalance) {
  add_patient(7, "JONES", "ANN");
  encounter(7, 1, 0, 15000, 0, 0, 0);
  open_on(7);
  // The patient, Enter on his encounter: claim type, place and doctor as they
  // stand, today's posting date, ROA 40.00, adjustment 10.00, accepted.
  std::string screen = waiting(std::string("{Enter}{Enter}{Enter}{Enter}{Enter}") + kToday + "40{Enter}10{Enter}", PT_LDGR);
  EXPECT_NE(screen.find("New Acct Balance:     100.00"), std::string::npos) << screen;
  backend.clear_keys();
  open_on(7);
  run(std::string("{Enter}{Enter}{Enter}{Enter}{Enter}") + kToday + "40{Enter}10{Enter}{Enter}{Ctrl-Esc}", PT_LDGR);
  ASSERT_TRUE(read_encounter(1));
  EXPECT_EQ(SERVICE.rec().get_money("SER:ROA"), 4000);
  EXPECT_EQ(SERVICE.rec().get_money("SER:ADJ_OFF"), 1000);
  EXPECT_EQ(SERVICE.rec().get_long("SER:POSTING_DATE"), int32_t(today()));
  EXPECT_EQ(stored(7), 10000);
  EXPECT_TRUE(backend.tones().empty());  // today's date: no warning
}

TEST_F(Ledgers, RoaOnARowWithoutOneCountsOnce) {
  add_patient(7, "JONES", "ANN");
  encounter(7, 1, 0, 4500, 0, 0, 0);
  open_on(7);
  std::string screen = waiting(std::string("{Enter}{Enter}{Enter}{Enter}{Enter}") + kToday + "20{Enter}{Enter}{Enter}",
                               PT_LDGR);
  EXPECT_NE(row(screen, 22).find("     45.00      0.00               20.00      0.00"), std::string::npos)
      << screen;
  EXPECT_NE(row(screen, 23).find("Account Balance:      25.00"), std::string::npos) << screen;
  EXPECT_EQ(LEDGER_BALANCE, 2500);
  EXPECT_EQ(stored(7), 2500);
}

TEST_F(Ledgers, PostChgAsksForCopiesAndWritesOnTheFirstAccept) {
  add_patient(7, "JONES", "ANN");
  encounter(7, 1, 0, 15000, 0, 4000, 0);
  open_on(7);
  // LDGR_NOTE: 39.99 is refused and erased, 40.00 and 0.00 pass; then the
  // form with empty amounts: ROA 60.00.
  run(std::string("{Enter}{Enter}") + "39.99{Enter}40{Enter}0{Enter}{Enter}" + "{Enter}{Enter}{Enter}" + kToday +
          "60{Enter}{Enter}{Enter}{Ctrl-Esc}",
      PT_LDGR);
  EXPECT_GE(backend.bells(), 1);
  EXPECT_EQ(PRIOR_ROA, 4000);
  ASSERT_TRUE(read_encounter(1));
  EXPECT_EQ(SERVICE.rec().get_money("SER:ROA"), 6000);
  EXPECT_EQ(stored(7), 9000);  // 110.00 - 60.00 + 40.00
}

TEST_F(Ledgers, PostChgShowsTheReplacedAmountsBalance) {
  add_patient(7, "JONES", "ANN");
  encounter(7, 1, 0, 15000, 0, 4000, 0);
  open_on(7);
  std::string screen =
      waiting(std::string("{Enter}{Enter}40{Enter}0{Enter}{Enter}{Enter}{Enter}{Enter}") + kToday + "60{Enter}", PT_LDGR);
  EXPECT_NE(screen.find("Account Balance:     110.00"), std::string::npos) << screen;
  EXPECT_NE(screen.find("New Account Balance:      90.00"), std::string::npos) << screen;
}

// The posting is written; the balance, beyond what MAS:UNOFF_BAL holds, is
// told and not stored.
TEST_F(Ledgers, BalanceBeyondTheFieldIsToldAndNotStored) {
  add_patient(7, "JONES", "ANN");
  encounter(7, 1, 0, 6000000, 0, 0, 0);
  encounter(7, 2, 0, 6000000, 0, 0, 0);
  open_on(7);
  // The last Enter answers the message box.
  run(std::string("{Enter}{Enter}{Enter}{Enter}{Enter}") + kToday + "1{Enter}{Enter}{Enter}{Enter}{Ctrl-Esc}", PT_LDGR);
  ASSERT_TRUE(read_encounter(1));
  EXPECT_EQ(SERVICE.rec().get_money("SER:ROA"), 100);
  EXPECT_EQ(stored(7), 0);
}

TEST_F(Ledgers, EscInLdgrNotePostsNothing) {
  add_patient(7, "JONES", "ANN");
  encounter(7, 1, 0, 15000, 0, 4000, 0);
  open_on(7);
  run("{Enter}{Enter}{Esc}{Ctrl-Esc}", PT_LDGR);
  ASSERT_TRUE(read_encounter(1));
  EXPECT_EQ(SERVICE.rec().get_money("SER:ROA"), 4000);
  EXPECT_FALSE(read_patient(7) && MASTER.rec().get_money("MAS:UNOFF_BAL") != 0);
}

TEST_F(Ledgers, InsThenCtrlEscLeavesNoPlaceholderAndDelOnlyRings) {
  add_patient(7, "JONES", "ANN");
  encounter(7, 1, 0, 4500, 0, 0, 0);
  open_on(7);
  run("{Enter}{Ins}{Ctrl-Esc}{Del}{Ctrl-Esc}", PT_LDGR);
  EXPECT_EQ(encounters(), 1);
  EXPECT_TRUE(read_encounter(1));
  EXPECT_GE(backend.bells(), 1);
}

TEST_F(Ledgers, InsPostsToANewEncounterRecord) {
  add_patient(7, "JONES", "ANN");
  encounter(7, 1, 0, 4500, 0, 0, 0);
  open_on(7);
  // A new record starts blank: claim type and doctor are typed.
  run(std::string("{Enter}{Ins}PVT{Enter}{Enter}DRB{Enter}3/10/26{Enter}25{Enter}{Enter}{Enter}{Ctrl-Esc}"), PT_LDGR);
  ASSERT_TRUE(read_encounter(2));
  EXPECT_EQ(SERVICE.rec().get_long("SER:ID_NO"), 7);
  EXPECT_EQ(SERVICE.rec().get_money("SER:ROA"), 2500);
  EXPECT_EQ(SERVICE.rec().get_string("SER:DOCTOR"), "DRB");
  EXPECT_EQ(stored(7), 2000);
  // Another date than today: the warning tone.
  ASSERT_FALSE(backend.tones().empty());
  EXPECT_EQ(backend.tones().front().first, 125);
}

TEST_F(Ledgers, BlankClaimTypeAndDoctorAreRefusedWithTheReason) {
  add_patient(7, "JONES", "ANN");
  encounter(7, 1, 0, 4500, 0, 0, 0);
  open_on(7);
  // A new record starts blank: Enter on the claim type, then on the doctor.
  std::string screen = waiting("{Enter}{Ins}{Enter}", PT_LDGR);
  EXPECT_NE(screen.find("Claim type may not be blank"), std::string::npos) << screen;
  open_on(7);
  screen = waiting("{Enter}{Ins}PVT{Enter}{Enter}{Enter}", PT_LDGR);
  EXPECT_NE(screen.find("Doctor may not be blank"), std::string::npos) << screen;
}

TEST_F(Ledgers, CopyThatDiffersInLdgrNoteSaysWhy) {
  add_patient(7, "JONES", "ANN");
  encounter(7, 1, 0, 15000, 0, 4000, 0);
  open_on(7);
  std::string screen = waiting("{Enter}{Enter}39.99{Enter}", PT_LDGR);
  EXPECT_NE(screen.find("The copy must be the amount shown beside it"), std::string::npos) << screen;
  // The right copy takes the reason away.
  open_on(7);
  screen = waiting("{Enter}{Enter}39.99{Enter}40{Enter}", PT_LDGR);
  EXPECT_EQ(screen.find("The copy must be"), std::string::npos) << screen;
}

TEST_F(Ledgers, EmptyLedgerTonesAndAsksForThePatientAgain) {
  add_patient(7, "JONES", "ANN");
  open_on(7);
  run("{Enter}{Esc}", PT_LDGR);
  ASSERT_FALSE(backend.tones().empty());
  EXPECT_EQ(backend.tones().front(), std::make_pair(16, 500));
  EXPECT_EQ(encounters(), 0);
}

TEST_F(Ledgers, CtrlEscWhilePrintingKeepsTheLedgerOnItsRecord) {
  add_patient(7, "JONES", "ANN");
  for (int i = 1; i <= 3; ++i) encounter(7, i, 0, 1000, 0, 0, 0);
  open_on(7);
  // F3 on the second row, broken off; Enter then posts to that same row.
  std::string screen = waiting("{Enter}{Down}{F3}{Ctrl-Esc}{Enter}", PT_LDGR);
  EXPECT_NE(screen.find("Enc No:      2"), std::string::npos) << screen;
}

TEST_F(Ledgers, GetTypeThenLedgerByTypeWithStatementAndLetter) {
  add_patient(1, "ADAMS", "AL");
  add_patient(2, "BROWN", "BO");
  ASSERT_TRUE(read_patient(2));
  MASTER.rec().set_string("MAS:ACCT_TYPE", "MCAID");
  MASTER.rec().set_string("MAS:MOTH_LNAME", "BROWN");
  MASTER.rec().set_string("MAS:MOTH_FNAME", "MARY");
  ASSERT_EQ(MASTER.file().put(), 0);
  worked_example(2);
  // Claim types PVT, INS, MCAID: the third.
  run("{Down}{Down}{Enter}", GET_TYPE);
  EXPECT_EQ(SELECTED_CLM_TYPE, "MCAID");
  open_on(0);
  // The advice window first; then the only MCAID patient; F3 prints to disk,
  // F4: status C1, letter 1 for 12.50 to disk; back to the ledger. (A key
  // waiting while a statement prints is dropped: the waits keep the next ones.)
  run("{Enter}{Enter}{F3}{Ctrl-Esc}{wait 1}{F4}{Right}{Enter}{Enter}{Enter}12.50{Enter}{Enter}{Ctrl-Esc}{wait 1}"
      "{Esc}{Ctrl-Esc}",
      SHO_LDGR);
  EXPECT_TRUE(ALPHA_LED_FOUND);
  // The ledger by type shows every column to the last.
  open_on(2);
  ALPHA_LED_FOUND = true;
  std::string screen = waiting("{Enter}", SHO_LDGR);
  EXPECT_EQ(row(screen, 5).substr(row(screen, 5).size() - 20), "     15.00      5.00") << screen;
  EXPECT_NE(row(screen, 5).find("OFFBalFwdPVT       20.00"), std::string::npos) << screen;
  backend.clear_keys();
  std::string statement = slurp(dir + "/LEDGER/2BRO.STM");
  EXPECT_NE(statement.find("Acct_Type: MCAID"), std::string::npos);
  EXPECT_NE(statement.find("Balance Due:      35.00"), std::string::npos);
  std::string letter = slurp(dir + "/LEDGER/C1_2.CLT");
  EXPECT_NE(letter.find("Dear Ms. BROWN:"), std::string::npos);
  EXPECT_NE(letter.find("AMOUNT OF PAST DUE ACCOUNT:    12.50"), std::string::npos);
  ASSERT_TRUE(read_patient(2));
  EXPECT_EQ(MASTER.rec().get_string("MAS:COL_STATUS"), "C1");
  EXPECT_EQ(OUT_TARGET, "LEDGER\\C1_2.CLT");
  // The advice window comes again only after a use that found nobody.
  open_on(0);
  run("{Enter}{Ctrl-Esc}", SHO_LDGR);
}

TEST_F(Ledgers, EscInCltrInfoStoresNothing) {
  add_patient(2, "BROWN", "BO");
  ASSERT_TRUE(read_patient(2));
  MASTER.rec().set_string("MAS:COL_STATUS", "C2");
  ASSERT_EQ(MASTER.file().put(), 0);
  open_on(2);
  // Esc leaves the status window; the menu then shows no new status.
  std::string screen = waiting("{Right}{Esc}", CLTR_MENU);
  std::string status = row(screen, 8);
  ASSERT_NE(status.find("New Collection Status is:"), std::string::npos) << screen;
  EXPECT_EQ(status.find_first_not_of(' ', status.find("is:") + 3), status.find("\u2551", status.find("is:"))) << screen;
  EXPECT_TRUE(COLLECT_STATUS.empty());
  ASSERT_TRUE(read_patient(2));
  EXPECT_EQ(MASTER.rec().get_string("MAS:COL_STATUS"), "C2");
}

TEST_F(Ledgers, AlphaLedWithNoPatientsShowsTheAdviceAgain) {
  add_patient(1, "ADAMS", "AL");
  SELECTED_CLM_TYPE = "HMO";
  open_on(0);
  // The advice, then an empty list that leaves; the next use advises again.
  run("{Enter}", SHO_LDGR);
  EXPECT_FALSE(ALPHA_LED_FOUND);
  open_on(0);
  run("{Enter}", SHO_LDGR);
}

}  // namespace
}  // namespace zano::tots::testing
