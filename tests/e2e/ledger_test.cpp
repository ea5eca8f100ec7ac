// The ledgers of the accounts program through a real terminal (tmux), on the
// demo data: a payment posted from the ledger reaches the patient form, and a
// statement printed to disk is read back from LEDGER.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

namespace zano::e2e {
namespace {

#ifdef ZANO_ZANOTOTS

// Drives the accounts programs by keystrokes and judges them by the screen text and the files they
// leave. The first fixture seeds a data directory, starts the program and stops at the ledger
// menu, so its tests type on from there and each key sequence depends on where the one before it
// left the highlight. The second runs two standalone programs in turn over one shared directory of
// small made-up files. Nothing here is compiled unless ZANO_ZANOTOTS is defined.
class LedgerTest : public ::testing::Test {
 protected:
  // The data must be seeded before the program starts on it. A skip or a failed ASSERT in here
  // returns at once, and gtest then does not run the test body.
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    // Single quotes keep spaces in either path from splitting the shell's arguments; a path
    // holding a single quote would still break the command.
    std::string seed = std::string("'") + ZANO_DEMO_DATA + "' '" + session.data_dir() + "'";
    ASSERT_EQ(std::system(seed.c_str()), 0);
    ASSERT_TRUE(session.start({ZANO_ZANOTOTS})) << session.error() << "\n" << session.dump();
    // Start Program, Ledgers & Statements.
    ASSERT_TRUE(session.type("{Enter}{Down}{Down}{Enter}")) << session.error() << "\n" << session.dump();
    EXPECT_TRUE(shows("Ledger & Statement Menu")) << session.dump();
  }
  // Looks at one screen row at a time, so text that wraps onto a second row is not found, and the
  // blanks inside the text must match exactly.
  bool shows(const std::string& text) {
    for (const std::string& r : session.screen())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  // gtest builds a new fixture for each test, so a payment posted in one test does not change the
  // 35.00 another starts from.
  Session session;
};

TEST_F(LedgerTest, PaymentPostedFromTheLedgerShowsOnThePatientForm) {
  // Post Credits & Adjustments: BAKER from the name list.
  ASSERT_TRUE(session.type("{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Press Enter to Select Patient")) << session.dump();
  ASSERT_TRUE(session.type("BAK{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Patient Ldgr:BAKER, LIAM J")) << session.dump();
  EXPECT_TRUE(shows("Account Balance:      35.00")) << session.dump();
  // Enter on the first row (the balance forward): 10.00 received.
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Post Credits & Adjustments to Account")) << session.dump();
  // The 10 typed here is taken from the 35.00 checked above, which gives the 25.00 expected next.
  ASSERT_TRUE(session.type("{Enter}{Enter}{Enter}03/15/26{Enter}10{Enter}{Enter}"))
      << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("New Acct Balance:      25.00")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  // The posting form's "New Acct Balance:" does not contain this text, so the check needs the
  // ledger's own line to show the new figure.
  EXPECT_TRUE(shows("Account Balance:      25.00")) << session.dump();
  // Esc to the patient list and out of the ledger; Return to Main Menu;
  // Master File, Find Record by Name, BAKER: the stored balance.
  ASSERT_TRUE(session.type("{Esc}{Esc}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Ledger & Statement Menu")) << session.dump();
  ASSERT_TRUE(session.type("{Down}{Down}{Down}{Down}{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("ZANOTOTS  Main Menu")) << session.dump();
  ASSERT_TRUE(session.type("{Up}{Up}{Enter}{Enter}BAK{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_NE(session.row(22).find("for Updated Balance:"), std::string::npos) << session.dump();
  // Tied to the same row as the label above, so a 25.00 elsewhere on the form does not count.
  EXPECT_NE(session.row(22).find("25.00"), std::string::npos) << session.dump();
}

TEST_F(LedgerTest, MenuWindowLeavesTheMainMenusHintWhole) {
  // No key is typed first: SetUp has already opened the ledger menu, and the hint must still be
  // readable with that window up.
  EXPECT_NE(session.row(22).find("Highlight desired function and press Enter to select"), std::string::npos)
      << session.dump();
}

TEST_F(LedgerTest, StatementPrintedToLedgerIsReadBack) {
  // Select Claim Type: INS, the second.
  ASSERT_TRUE(session.type("{Down}{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Claim Types")) << session.dump();
  ASSERT_TRUE(session.type("{Down}{Enter}")) << session.error() << "\n" << session.dump();
  // Display/Print Ledgers by Claim Type: the advice first, then BAKER.
  ASSERT_TRUE(session.type("{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("First, Press Enter to Initialize")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("ACCOUNT TYPE: INS")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("BAKER, LIAM J")) << session.dump();
  // F3: the device window offers the disk file; DISK, Enter.
  ASSERT_TRUE(session.type("{F3}")) << session.error() << "\n" << session.dump();
  // The screen shows the DOS form of the path with one backslash; the test opens the same file
  // below by its host path.
  EXPECT_TRUE(shows("LEDGER\\2BAK.STM")) << session.dump();
  ASSERT_TRUE(session.type("{Right}{Enter}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("<F4> Collection")) << session.dump();
  std::ifstream in(session.data_dir() + "/LEDGER/2BAK.STM", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // A file that is missing also reads as empty. Stopping here keeps front() from being called on
  // an empty string.
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.front(), '\r');
  EXPECT_NE(bytes.find("SUNNYSIDE PEDIATRICS"), std::string::npos);
  EXPECT_NE(bytes.find("Acct_Type: INS"), std::string::npos);
  EXPECT_NE(bytes.find("BAKER, SARAH"), std::string::npos);
  EXPECT_NE(bytes.find("Balance Due:      35.00"), std::string::npos);
  // The last five bytes: two line ends written LF CR, then the form feed that ends the page.
  EXPECT_EQ(bytes.substr(bytes.size() - 5), "\n\r\n\r\f");
}

// LGRGRP.EXE and DELSTAT.EXE on their own in a terminal: what each did stays
// on the screen until a key is pressed.
class LedgerFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::string bin = ZANO_ZANOTOTS;
    // Drops the program's file name, so "/b/bin/zanotots" gives "/b/bin", where lgrgrp and delstat
    // are expected too.
    bin_ = bin.substr(0, bin.rfind('/'));
    dir_ = printer.data_dir();
    ASSERT_EQ(std::system(("mkdir -p '" + dir_ + "/LEDGER'").c_str()), 0);
    // Created in the opposite order to the one the printout must have, so the order of creation
    // alone would not pass the test.
    for (const char* f : {"C2_12.CLT", "12SMI.STM"}) {
      std::ofstream(dir_ + "/LEDGER/" + f, std::ios::binary) << "\r" << f << "\f";
    }
    // Neither a .STM nor a .CLT file: it must stay out of the counts of 2 and survive the
    // deletion.
    std::ofstream(dir_ + "/LEDGER/NOTES.TXT") << "kept";
    std::ofstream(dir_ + "/zano.conf") << "printer_file = " << dir_ << "/printer.out\n";
    // Must come before the second program starts, so that it deletes from the directory the first
    // one printed from.
    deleter.use_data_dir(dir_);
  }
  std::vector<std::string> env() const { return {"ZANO_SETTINGS=" + dir_ + "/zano.conf"}; }
  static bool shows(Session& s, const std::string& text) {
    for (const std::string& r : s.screen())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::string bin_, dir_;
  Session printer, deleter;
};

// Printing has to come first, since the deletion removes the files it reads.
TEST_F(LedgerFilesTest, PrintThenDeleteTheStatementAndLetterFiles) {
  ASSERT_TRUE(printer.start({bin_ + "/lgrgrp"}, env())) << printer.error() << "\n" << printer.dump();
  EXPECT_TRUE(shows(printer, "Printed 2 files of 2 from LEDGER:")) << printer.dump();
  EXPECT_TRUE(shows(printer, "12SMI.STM")) << printer.dump();
  EXPECT_TRUE(shows(printer, "Press any key to continue")) << printer.dump();
  ASSERT_TRUE(printer.type("{Enter}")) << printer.error();
  // The printout is read only once the program has ended, when its output file is complete.
  EXPECT_TRUE(printer.wait_end()) << printer.dump();
  std::ifstream in(dir_ + "/printer.out", std::ios::binary);
  std::string printed((std::istreambuf_iterator<char>(in)), {});
  // The two files back to back, byte for byte, with nothing added between them.
  EXPECT_EQ(printed, "\r12SMI.STM\f\rC2_12.CLT\f");

  ASSERT_TRUE(deleter.start({bin_ + "/delstat"}, env())) << deleter.error() << "\n" << deleter.dump();
  EXPECT_TRUE(shows(deleter, "Delete these 2 files?")) << deleter.dump();
  ASSERT_TRUE(deleter.type("y")) << deleter.error() << "\n" << deleter.dump();
  EXPECT_TRUE(shows(deleter, "Deleted 2 files of 2 from LEDGER:")) << deleter.dump();
  ASSERT_TRUE(deleter.type("{Enter}")) << deleter.error();
  EXPECT_TRUE(deleter.wait_end()) << deleter.dump();
  struct stat st;
  // stat returns 0 only for a path it can reach, so a nonzero result here stands for a deleted
  // file.
  EXPECT_NE(::stat((dir_ + "/LEDGER/12SMI.STM").c_str(), &st), 0);
  EXPECT_NE(::stat((dir_ + "/LEDGER/C2_12.CLT").c_str(), &st), 0);
  EXPECT_EQ(::stat((dir_ + "/LEDGER/NOTES.TXT").c_str(), &st), 0);
}

#endif

}  // namespace
}  // namespace zano::e2e
