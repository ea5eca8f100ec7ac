// The accounts program ZANOTOTS through a real terminal (tmux), on the demo
// data its tool seeds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "runtime/records.h"

namespace zano::e2e {
namespace {

#ifdef ZANO_ZANOTOTS

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::string seed = std::string("'") + ZANO_DEMO_DATA + "' '" + session.data_dir() + "'";
    ASSERT_EQ(std::system(seed.c_str()), 0);
    ASSERT_TRUE(session.start({ZANO_ZANOTOTS})) << session.error() << "\n" << session.dump();
  }
  bool shows(const std::string& text) {
    for (const std::string& r : session.screen())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  Session session;
};

TEST_F(AccountsTest, PatientAddedThroughTheScreensAndCtrlEscEndsThroughTheClosingScreen) {
  EXPECT_TRUE(shows("SUNNYSIDE PEDIATRICS")) << session.dump();
  EXPECT_TRUE(shows("Start Program")) << session.dump();
  // Start Program, Master File, Find Record by Name.
  ASSERT_TRUE(session.type("{Enter}{Enter}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Find Record by Name")) << session.dump();
  EXPECT_TRUE(shows("ANDERSON, EMMA R")) << session.dump();
  // Ins: the form of patient 5; the doctor from the pick list (F5, Down, Enter).
  ASSERT_TRUE(session.type("{Ins}")) << session.error();
  EXPECT_TRUE(shows("Record will be Added")) << session.dump();
  ASSERT_TRUE(session.type("{F5}{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_NE(session.row(2).find("Dr: DRB"), std::string::npos) << session.dump();
  // The pick leaves Dr selected, showing DRB: Enter moves on.
  ASSERT_TRUE(session.type("{Enter}MILLER{Enter}ZOE{Enter}{Enter}{Enter}{Enter}X{Enter}03/14/21{Enter}"
                           "{F5}{Enter}{Ctrl-Enter}"))
      << session.error() << "\n" << session.dump();
  // Back on the list, the new patient among the others.
  EXPECT_TRUE(shows("MILLER, ZOE")) << session.dump();
  EXPECT_TRUE(shows("Find Record by Name")) << session.dump();
  // Esc to the main menu (which Esc does not leave), Exit Program to the
  // start screen, where Ctrl-Esc ends the program.
  ASSERT_TRUE(session.type("{Esc}{Esc}{Esc}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("ZANOTOTS  Main Menu")) << session.dump();
  ASSERT_TRUE(session.type("{Up}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Start Program")) << session.dump();
  // The closing screen holds three seconds without reading keys: the type
  // call gives up waiting for the program to read again well before that.
  session.type("{Ctrl-Esc}", 300);
  bool closing = false;
  for (int i = 0; i < 100 && !closing && !session.ended(); ++i) {
    closing = shows("HAVE A NICE DAY !!");
    if (!closing) ::usleep(30000);
  }
  EXPECT_TRUE(closing) << session.dump();
  EXPECT_TRUE(session.wait_end(15000)) << session.dump();
}

TEST_F(AccountsTest, EscKeepsTheStartScreenAndExitItemEnds) {
  ASSERT_TRUE(session.type("{Esc}")) << session.error();
  EXPECT_TRUE(shows("Start Program")) << session.dump();
  ASSERT_TRUE(session.type("{Down}{Enter}")) << session.error();
  EXPECT_TRUE(session.wait_end(15000)) << session.dump();
}

TEST_F(AccountsTest, EncounterEnteredForADemoPatientShowsInTheMasterFile) {
  // Start Program, Patient Encounter Forms, Create/Edit/Delete Encounter Form.
  ASSERT_TRUE(session.type("{Enter}{Down}{Enter}{Enter}")) << session.error() << "\n" << session.dump();
  // The patient pick opens on the first name: ANDERSON, whose two encounters
  // leave 65.00.
  EXPECT_TRUE(shows("ANDERSON, EMMA R")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("ENCOUNTER FORMS")) << session.dump();
  EXPECT_TRUE(shows("65.00")) << session.dump();
  // Ins: a new encounter of 40.00 with 10.00 paid.
  ASSERT_TRUE(session.type("{Ins}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Patient Encounter Form:")) << session.dump();
  EXPECT_TRUE(shows("Record will be Added")) << session.dump();
  ASSERT_TRUE(session.type("1/02/26{Enter}{Enter}PVT{Enter}DRA{Enter}"
                           "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}010226{Enter}"
                           "99213{Enter}{Enter}VISIT{Enter}40{Enter}{F3}10{Enter}{Enter}"))
      << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Amount Due:    105.00")) << session.dump();
  EXPECT_TRUE(shows("Balance:     95.00")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  // Back on the list: the new encounter and the patient's total.
  EXPECT_TRUE(shows("ENCOUNTER FORMS")) << session.dump();
  EXPECT_TRUE(shows("95.00")) << session.dump();
  // Esc to the patient pick, Esc out of the list, Return to Main Menu; Master
  // File, Find Record by Name, Enter on ANDERSON: the stored balance.
  ASSERT_TRUE(session.type("{Esc}{Esc}{Up}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("ZANOTOTS  Main Menu")) << session.dump();
  ASSERT_TRUE(session.type("{Up}{Enter}{Enter}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_NE(session.row(22).find("for Updated Balance:"), std::string::npos) << session.dump();
  EXPECT_NE(session.row(22).find("95.00"), std::string::npos) << session.dump();
}

// Runs a command; its exit status, stdout and stderr together in *out.
int run_command(const std::string& cmd, std::string* out) {
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  int st = ::pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The demo-data tool answers --help and refuses what it cannot make with a
// message, and makes no directory of an option's name.
TEST(DemoDataTool, HelpAndAMissingParentAreAnswered) {
  Session scratch;
  const std::string tool = std::string("'") + ZANO_DEMO_DATA + "'";
  const std::string cd = "cd '" + scratch.data_dir() + "' && ";
  std::string out;
  EXPECT_EQ(run_command(cd + tool + " --help", &out), 0);
  EXPECT_NE(out.find("usage: zanotots-demo-data DIR"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(run_command(cd + tool + " --bogus", &out), 2);
  EXPECT_NE(out.find("unknown option --bogus"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(run_command(cd + tool + " no/such/dir", &out), 3);
  EXPECT_NE(out.find("no/such/dir: the directory no/such does not exist"), std::string::npos) << out;
  struct stat st;
  EXPECT_NE(::stat((scratch.data_dir() + "/--help").c_str(), &st), 0);
  EXPECT_NE(::stat((scratch.data_dir() + "/--bogus").c_str(), &st), 0);
  EXPECT_NE(::stat((scratch.data_dir() + "/no").c_str(), &st), 0);
  out.clear();
  EXPECT_EQ(run_command(cd + tool + " demo", &out), 0) << out;
  EXPECT_EQ(::stat((scratch.data_dir() + "/demo/MASTER.DAT").c_str(), &st), 0);
}

// Live records of a data file: the most any of its keys walks (a key leaves
// out records whose key fields are blank).
int live_records(const std::string& path) {
  DataFile f;
  if (f.open(path) != 0) return -1;
  int most = 0;
  for (int k = 1; k <= 8; ++k) {
    if (f.position_first(k) != 0) continue;
    int n = 0;
    while (f.next() == 0) ++n;
    most = std::max(most, n);
  }
  f.close();
  return most;
}

// The terminal goes away under the shell that started the program, with
// the placeholder of a new patient in MASTER.DAT: the program leaves its
// screens through the hang-up path, so the placeholder is removed and the
// program ends through its run time.
TEST(AccountsHangUp, KillingTheSessionEndsTheProgramThroughItsExitPath) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  Session session;
  std::string seed = std::string("'") + ZANO_DEMO_DATA + "' '" + session.data_dir() + "'";
  ASSERT_EQ(std::system(seed.c_str()), 0);
  const std::string master = session.data_dir() + "/MASTER.DAT";
  const int patients = live_records(master);
  ASSERT_GT(patients, 0);
  ASSERT_TRUE(session.start_from_shell({ZANO_ZANOTOTS})) << session.error() << "\n" << session.dump();
  ASSERT_TRUE(session.type("{Enter}{Enter}{Enter}{Ins}")) << session.error() << "\n" << session.dump();
  ASSERT_NE(session.dump().find("Record will be Added"), std::string::npos) << session.dump();
  EXPECT_EQ(live_records(master), patients + 1);  // the placeholder
  ASSERT_TRUE(session.kill_session());
  EXPECT_TRUE(session.wait_trace_end(15000)) << session.error();
  EXPECT_EQ(live_records(master), patients);
}

// SIGTERM takes the same path.
TEST(AccountsHangUp, SigtermEndsTheProgramThroughItsExitPath) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  Session session;
  std::string seed = std::string("'") + ZANO_DEMO_DATA + "' '" + session.data_dir() + "'";
  ASSERT_EQ(std::system(seed.c_str()), 0);
  const std::string master = session.data_dir() + "/MASTER.DAT";
  const int patients = live_records(master);
  ASSERT_TRUE(session.start({ZANO_ZANOTOTS})) << session.error() << "\n" << session.dump();
  ASSERT_TRUE(session.type("{Enter}{Enter}{Enter}{Ins}")) << session.error() << "\n" << session.dump();
  EXPECT_EQ(live_records(master), patients + 1);
  ASSERT_TRUE(session.signal(SIGTERM));
  EXPECT_TRUE(session.wait_trace_end(15000)) << session.error() << "\n" << session.dump();
  EXPECT_EQ(live_records(master), patients);
}

TEST_F(AccountsTest, MasterFormTypingReplacesDatesTakeDigitsAndRefusalsSayWhy) {
  // Start Program, Master File, Find Record by Name, Enter on ANDERSON.
  ASSERT_TRUE(session.type("{Enter}{Enter}{Enter}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_NE(session.row(5).find("Middle: ROSE"), std::string::npos) << session.dump();
  // Dr, Last, First; ANN replaces ROSE; ID, Male, Female; a date that does
  // not exist is refused with the reason, then 031522 taken as 3/15/22.
  ASSERT_TRUE(session.type("{Enter}{Enter}{Enter}ANN{Enter}{Enter}{Enter}{Enter}023026{Enter}"))
      << session.error() << "\n" << session.dump();
  EXPECT_NE(session.row(5).find("Middle: ANN "), std::string::npos) << session.dump();
  EXPECT_NE(session.row(2).find("Not a valid date"), std::string::npos) << session.dump();
  ASSERT_TRUE(session.type("031522{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_NE(session.row(7).find("DOB:  3/15/22"), std::string::npos) << session.dump();
  EXPECT_NE(session.row(2).find("Record will be Changed"), std::string::npos) << session.dump();
}

TEST_F(AccountsTest, EncounterWhereTakesTheHighlightedItemOnCtrlEnterAndShowsItsChoice) {
  // Start Program, Patient Encounter Forms, Create/Edit/Delete, ANDERSON, Ins.
  ASSERT_TRUE(session.type("{Enter}{Down}{Enter}{Enter}{Enter}{Ins}")) << session.error() << "\n"
                                                                       << session.dump();
  ASSERT_TRUE(session.type("1/02/26{Enter}")) << session.error() << "\n" << session.dump();
  // On Where the highlight is on OFF (row 3 also lights the field being
  // edited, none here).
  EXPECT_EQ(session.lit(3), "OFF") << session.dump();
  // Right to HOS and Ctrl-Enter: the pass stops at the blank claim type,
  // with HOS shown as the choice.
  ASSERT_TRUE(session.type("{Right}{Ctrl-Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_EQ(session.lit(3), "HOS") << session.dump();  // (and the blank claim type being edited)
  ASSERT_TRUE(session.type("PVT{Enter}DRA{Ctrl-Enter}010226{Ctrl-Enter}")) << session.error() << "\n"
                                                                          << session.dump();
  EXPECT_TRUE(shows("ENCOUNTER FORMS")) << session.dump();
  // Opened again, the form shows HOS stored.
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Record will be Changed")) << session.dump();
  EXPECT_NE(session.row(2).find("Enc No:      9"), std::string::npos) << session.dump();
  EXPECT_EQ(session.lit(3), "1/02/26 HOS") << session.dump();  // the report date being edited
}

#endif

}  // namespace
}  // namespace zano::e2e
