// The utility program's file manager (menu item 7) through a real terminal
// (tmux), on the demo data: the listing, going into a folder, command lines
// (cd, copy, del, dir with redirection, an outside command), making a folder
// with F11 for Ctrl-M, sorting, viewing and printing a report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness.h"

namespace zano::e2e {
namespace {

#if defined(ZANO_ZANOUTIL) && defined(ZANO_DEMO_DATA)

class FileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::string seed = std::string("'") + ZANO_DEMO_DATA + "' '" + session.data_dir() + "' > /dev/null";
    ASSERT_EQ(std::system(seed.c_str()), 0);
    write("LEDGER/1234SMI.STM", "STATEMENT FOR SMITH\n\rBALANCE DUE 12.50\n\r\fPAGE 2\n\r");
    write("LEDGER/5678DOE.STM", "STATEMENT FOR DOE\n\r");
    std::string lines;
    for (int i = 1; i <= 60; ++i) lines += "report line " + std::to_string(i) + "\r\n";
    write("FINANCE/MONTH.RPT", lines);
    // The printer is a file of the test's.
    printer = session.data_dir() + "/../printed.prn";
    std::ofstream(session.data_dir() + "/zano.conf") << "printer_file = " << printer << "\n";
    ASSERT_TRUE(session.start({ZANO_ZANOUTIL}, {"ZANO_SETTINGS=" + session.data_dir() + "/zano.conf"}))
        << session.error() << "\n" << session.dump();
    // Item 7 of the main menu.
    ASSERT_TRUE(session.type("{Up}{Up}{Enter}")) << session.error();
    ASSERT_TRUE(shows("Current directory:")) << session.dump();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove(printer, ec);
  }
  void write(const std::string& rel, const std::string& bytes) {
    std::ofstream(session.data_dir() + "/" + rel, std::ios::binary) << bytes;
  }
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& rel) { return std::filesystem::exists(session.data_dir() + "/" + rel); }
  bool shows(const std::string& text) {
    for (const std::string& r : session.screen())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  // A command line through Ctrl-X. The output stays until a key, which the
  // command interpreter reads itself (the run time does not count it).
  void command(const std::string& line, bool keeps_output = true) {
    ASSERT_TRUE(session.type("{CtrlX}")) << session.error();
    ASSERT_TRUE(shows("DOS Command:")) << session.dump();
    ASSERT_TRUE(session.type(line)) << session.error() << "\n" << session.dump();
    ASSERT_TRUE(session.send("{Enter}")) << session.error();
    if (keeps_output) {
      ASSERT_TRUE(session.wait_for_text("Press any key to continue . . .")) << line << "\n" << session.dump();
      ASSERT_TRUE(session.send("x", false)) << session.error();
    }
    ASSERT_TRUE(session.wait_idle()) << session.error() << "\n" << session.dump();
    ASSERT_TRUE(shows("Current directory:")) << line << "\n" << session.dump();
  }
  Session session;
  std::string printer;
};

TEST_F(FileManagerTest, CommandLinesWorkInTheFolderShown) {
  EXPECT_TRUE(shows("\\..             <PRE DIR>")) << session.dump();
  EXPECT_TRUE(shows("\\LEDGER         <SUB DIR>")) << session.dump();
  EXPECT_TRUE(shows("CITY       DAT        254")) << session.dump();
  // cd moves the listing (no output: nothing to keep).
  command("cd LEDGER", false);
  EXPECT_NE(session.row(2).find("/LEDGER"), std::string::npos) << session.dump();
  EXPECT_TRUE(shows("1234SMI    STM")) << session.dump();
  EXPECT_TRUE(shows("Total Files:   2")) << session.dump();
  command("copy *.STM ..\\BKLDGR");
  EXPECT_EQ(read(session.data_dir() + "/BKLDGR/1234SMI.STM"), read(session.data_dir() + "/LEDGER/1234SMI.STM"));
  command("del *.STM", false);
  EXPECT_FALSE(exists("LEDGER/1234SMI.STM"));
  EXPECT_FALSE(exists("LEDGER/5678DOE.STM"));
  EXPECT_TRUE(exists("BKLDGR/5678DOE.STM"));
  command("dir ..\\BKLDGR > LIST.TXT", false);
  EXPECT_NE(read(session.data_dir() + "/LEDGER/LIST.TXT").find("1234SMI"), std::string::npos);
  EXPECT_TRUE(shows("LIST       TXT")) << session.dump();
  // Any other command goes to the system shell, in the folder shown.
  command("printf 'from the shell\\n'; pwd > where.txt");
  EXPECT_EQ(read(session.data_dir() + "/LEDGER/where.txt"), session.data_dir() + "/LEDGER\n");
  // A data file a station has open (this one) is never deleted.
  command("del ..\\MASTER.DAT");
  EXPECT_TRUE(exists("MASTER.DAT"));
  // Ctrl-G on "\.." goes back up; Esc leaves the manager, the program ends
  // through its exit item with its files whole.
  ASSERT_TRUE(session.type("{CtrlPgUp}{CtrlG}")) << session.error();
  EXPECT_TRUE(shows("\\LEDGER         <SUB DIR>")) << session.dump();
  ASSERT_TRUE(session.type("{Esc}")) << session.error();
  EXPECT_TRUE(shows("Exit Utility Program")) << session.dump();
  ASSERT_TRUE(session.type("{Down}{Enter}")) << session.error();
  EXPECT_TRUE(session.wait_end()) << session.dump();
}

TEST_F(FileManagerTest, FoldersSortingViewingAndPrinting) {
  // F11 stands for Ctrl-M, which the terminal sends as Enter.
  ASSERT_TRUE(session.type("{F11}")) << session.error();
  ASSERT_TRUE(shows("Enter Directory name:")) << session.dump();
  ASSERT_TRUE(session.type("ARCHIVE{Enter}")) << session.error();
  EXPECT_TRUE(shows("\\ARCHIVE        <SUB DIR>")) << session.dump();
  struct stat st;
  ASSERT_EQ(::stat((session.data_dir() + "/ARCHIVE").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07, 0u);
  ASSERT_TRUE(session.type("{CtrlR}LEDGER{Enter}")) << session.error();
  EXPECT_TRUE(shows("ACCESS DENIED - Press any key")) << session.dump();
  ASSERT_TRUE(session.type("x{CtrlR}archive{Enter}")) << session.error();
  EXPECT_FALSE(exists("ARCHIVE"));
  // Sorted by size: the folders first, then the smallest file.
  ASSERT_TRUE(session.type("{CtrlS}")) << session.error();
  ASSERT_TRUE(shows("How would you like the listing sorted?")) << session.dump();
  ASSERT_TRUE(session.type("{Right}{Right}{Enter}")) << session.error();
  EXPECT_NE(session.row(6).find("<PRE DIR>"), std::string::npos) << session.dump();
  // Into FINANCE (the fourth folder after ".."), the report viewed.
  ASSERT_TRUE(session.type("{CtrlPgUp}")) << session.error();
  for (int i = 0; i < 15 && session.lit(6 + i).find("FINANCE") == std::string::npos; ++i)
    ASSERT_TRUE(session.type("{Down}")) << session.error();
  ASSERT_TRUE(session.type("{CtrlG}{Down}{CtrlV}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Enter Filename to view: MONTH.RPT")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error();
  EXPECT_EQ(session.row(1), "report line 1") << session.dump();
  ASSERT_TRUE(session.type("{PgDn}{Down}")) << session.error();
  EXPECT_EQ(session.row(1), "report line 25") << session.dump();
  EXPECT_NE(session.row(25).find("Line: 25/60"), std::string::npos) << session.dump();
  EXPECT_NE(session.row(25).find("*Finished*"), std::string::npos) << session.dump();
  ASSERT_TRUE(session.type("{CtrlPgDn}")) << session.error();
  EXPECT_EQ(session.row(23), "report line 60") << session.dump();
  ASSERT_TRUE(session.type("{Down}")) << session.error();
  EXPECT_NE(session.row(23).find(" End Of File "), std::string::npos) << session.dump();
  ASSERT_TRUE(session.type("{Esc}{Esc}")) << session.error();
  // Printed as one job: CR LF lines.
  ASSERT_TRUE(session.type("{CtrlP}MONTH.RPT{Enter}")) << session.error();
  EXPECT_EQ(read(printer).substr(0, 30), "report line 1\r\nreport line 2\r\n");
  ASSERT_TRUE(session.type("{CtrlP}NOSUCH.RPT{Enter}")) << session.error();
  EXPECT_TRUE(shows("REPORT FILE DOES NOT EXIST")) << session.dump();
  EXPECT_TRUE(shows("Press any key to EXIT")) << session.dump();
  ASSERT_TRUE(session.type("x{Esc}")) << session.error();
  EXPECT_TRUE(shows("Exit Utility Program")) << session.dump();
}

#endif

}  // namespace
}  // namespace zano::e2e
