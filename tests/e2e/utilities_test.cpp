// The utility program ZANOUTIL through a real terminal (tmux), on the demo
// data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "harness.h"

namespace zano::e2e {
namespace {

#if defined(ZANO_ZANOUTIL) && defined(ZANO_DEMO_DATA)

class UtilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::string seed = std::string("'") + ZANO_DEMO_DATA + "' '" + session.data_dir() + "'";
    ASSERT_EQ(std::system(seed.c_str()), 0);
  }
  void start(const std::string& program = ZANO_ZANOUTIL) {
    ASSERT_TRUE(session.start({program})) << session.error() << "\n" << session.dump();
  }
  bool shows(const std::string& text) {
    for (const std::string& r : session.screen())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  Session session;
};

TEST_F(UtilitiesTest, MainMenuIsLeftOnlyThroughItsExitItem) {
  start();
  EXPECT_NE(session.row(1).find("ZANOTOTS: File Utility Module"), std::string::npos) << session.dump();
  EXPECT_TRUE(shows("Manage DOS Files & Reports")) << session.dump();
  // Esc keeps the main menu; item 7 opens the file manager, and Esc there
  // comes back to the menu.
  ASSERT_TRUE(session.type("{Esc}{Esc}{Up}{Up}{Enter}")) << session.error();
  EXPECT_TRUE(shows("Current directory:")) << session.dump();
  ASSERT_TRUE(session.type("{Esc}")) << session.error();
  EXPECT_TRUE(shows("Exit Utility Program")) << session.dump();
  ASSERT_TRUE(session.type("{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(session.wait_end()) << session.dump();
}

// SEARCH.EXE as item 6 runs it, in the data directory.
TEST_F(UtilitiesTest, SearchFindsANameAsActiveAndSpecialAndSaysWhatItDid) {
  start(ZANO_SEARCH);
  ASSERT_TRUE(session.type("bak{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("2 matches for \"bak\"")) << session.dump();
  EXPECT_TRUE(shows("active    2      BAKER, LIAM J")) << session.dump();
  EXPECT_TRUE(shows("special   00002  BAKER, LIAM")) << session.dump();
  ASSERT_TRUE(session.type("{Esc}")) << session.error();
  EXPECT_TRUE(shows("Searched 1 time, 2 found; nothing changed.  Press any key to end.")) << session.dump();
  ASSERT_TRUE(session.type("x")) << session.error();
  EXPECT_TRUE(session.wait_end()) << session.dump();
}

// BAKER's three encounters (35.00) replaced by one balance forward of 30.00:
// the warning, then the accounts program's patient form shows 30.00 stored.
TEST_F(UtilitiesTest, ABalanceForwardReplacesThreeEncountersAndThePatientFormShowsTheStoredBalance) {
  start();
  // Item 2; past the advice; patient 2 picked by number.
  ASSERT_TRUE(session.type("{Down}{Enter}{Enter}2{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("BAKER, LIAM J")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Delete Records & Enter Balance Forward")) << session.dump();
  EXPECT_TRUE(shows("posting entry")) << session.dump();
  ASSERT_TRUE(session.type("{F10}")) << session.error();
  EXPECT_NE(session.row(24).find("35.00"), std::string::npos) << session.dump();
  // F5 on the first row deletes all three; the balance forward opens at once.
  ASSERT_TRUE(session.type("{F5}")) << session.error();
  EXPECT_TRUE(shows("You are about to Delete ALL Encounter Forms for this Patient.")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Balance Forward will be Added")) << session.dump();
  EXPECT_TRUE(shows("Total amount deleted:        All")) << session.dump();
  ASSERT_TRUE(session.type("INS{Enter}030126{Enter}30{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("*** WARNING ***")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}{Enter}")) << session.error() << "\n" << session.dump();
  // The table holds the balance forward alone.
  EXPECT_TRUE(shows("Bal_Fwd  3/01/26")) << session.dump();
  EXPECT_FALSE(shows("posting entry")) << session.dump();
  ASSERT_TRUE(session.type("{Ctrl-Esc}{Up}{Up}{Enter}")) << session.error() << "\n" << session.dump();
  ASSERT_TRUE(session.wait_end()) << session.dump();

  Session accounts;
  accounts.use_data_dir(session.data_dir());
  ASSERT_TRUE(accounts.start({ZANO_ZANOTOTS})) << accounts.error() << "\n" << accounts.dump();
  // Start Program, Master File, Find Record by Name, BAKER.
  ASSERT_TRUE(accounts.type("{Enter}{Enter}{Enter}{Down}{Enter}")) << accounts.error() << "\n" << accounts.dump();
  EXPECT_NE(accounts.dump().find("BAKER"), std::string::npos) << accounts.dump();
  EXPECT_NE(accounts.row(22).find("30.00"), std::string::npos) << accounts.dump();
}

// A patient taken out of the active files: chosen, added to the inactive
// database with a remark, his ledger copied to BKLDGR, his records deleted;
// the search then finds him inactive only.
TEST_F(UtilitiesTest, APatientIsInactivatedStepByStep) {
  start();
  // Item 3, Get Patient to Inactivate: 4, DAVIS confirmed in the pick.
  ASSERT_TRUE(session.type("{Down}{Down}{Enter}{Down}{Enter}4{Enter}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("DAVIS, NOAH")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}{Down}{Enter}{Ins}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Update Inactive File")) << session.dump();
  // Another number is refused with its reason.
  ASSERT_TRUE(session.type("5{Enter}")) << session.error();
  EXPECT_TRUE(shows("Not the patient chosen")) << session.dump();
  ASSERT_TRUE(session.type("4{Enter}DAVIS{Enter}{Enter}063021{Enter}{Right}{Right}{Enter}Sent away{Tab}{Enter}"))
      << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("DAVIS           NOAH         6/30/21")) << session.dump();
  EXPECT_TRUE(shows("COLL")) << session.dump();
  // Print Ledger Record to disk, then Delete Master & Encounter Forms.
  ASSERT_TRUE(session.type("{Esc}{Down}{Enter}{Right}{Enter}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(std::ifstream(session.data_dir() + "/BKLDGR/4DAV.LGR").good());
  ASSERT_TRUE(session.type("{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("YOU ARE ABOUT TO DELETE THE PATIENT'S MASTER")) << session.dump();
  ASSERT_TRUE(session.type("{Del}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Delete All Records for this Patient?")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Inactive Database Menu")) << session.dump();
  ASSERT_TRUE(session.type("{Ctrl-Esc}{Ctrl-Esc}")) << session.error() << "\n" << session.dump();
  ASSERT_TRUE(session.wait_end()) << session.dump();

  Session search;
  search.use_data_dir(session.data_dir());
  ASSERT_TRUE(search.start({ZANO_SEARCH})) << search.error();
  ASSERT_TRUE(search.type("4{Enter}")) << search.error() << "\n" << search.dump();
  const std::string screen = search.dump();
  EXPECT_NE(screen.find("inactive  4      DAVIS, NOAH"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("active    4"), std::string::npos) << screen;
  EXPECT_NE(screen.find("special   4      DAVIS, NOAH"), std::string::npos) << screen;
}

// The special list's form shows the patient file's number and birth date
// beside the typed ones.
TEST_F(UtilitiesTest, TheSpecialListShowsThePatientFilesHints) {
  start();
  ASSERT_TRUE(session.type("{Down}{Down}{Down}{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("SPECIAL LIST")) << session.dump();
  EXPECT_TRUE(shows("00002    BAKER, LIAM")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Update Special List")) << session.dump();
  EXPECT_TRUE(shows("(Master ID No is     2)")) << session.dump();
  EXPECT_TRUE(shows("(DOB in Master File is  9/03/20)")) << session.dump();
  ASSERT_TRUE(session.type("{Ctrl-Esc}{Esc}{Ctrl-Esc}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(session.wait_end()) << session.dump();
}

// Item 6 runs SEARCH.EXE in the data directory; afterwards the menu is back
// with the files open again.
TEST_F(UtilitiesTest, MenuItemSixRunsTheSearchAndTheMenuComesBack) {
  start();
  ASSERT_TRUE(session.type("{Down}{Down}{Down}{Down}{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Name or patient number:")) << session.dump();
  ASSERT_TRUE(session.type("evans{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("inactive  90     EVANS, MIA")) << session.dump();
  ASSERT_TRUE(session.type("{Esc}x")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Exit Utility Program")) << session.dump();
  // The files are open again: the special list shows its records.
  ASSERT_TRUE(session.type("{Up}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("00002    BAKER, LIAM")) << session.dump();
  ASSERT_TRUE(session.type("{Esc}{Ctrl-Esc}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(session.wait_end()) << session.dump();
}

#endif

}  // namespace
}  // namespace zano::e2e
