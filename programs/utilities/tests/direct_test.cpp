// DIRECT driven by keys: the window and its lines, going into and out of
// directories, making and removing them, sorting, command lines through the
// manager's interpreter (internal and outside), and the data files usable
// after a command.
#include "utilities/direct.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/frame.h"
#include "common/labels.h"
#include "utilities/file_manager.h"
#include "file_manager_fixture.h"
#include "runtime/records.h"
#include "utilities/dos_routines.h"

namespace zano::utilities {
namespace {

using fm_test::local_time;

class Direct : public fm_test::Screens {
 protected:
  // The listing's 15 lines as they stand when the script has run out.
  std::vector<std::string> lines_after(const std::string& script) {
    auto rows = screen_after(script, DIRECT, "{Esc}");
    std::vector<std::string> out;
    for (int r = 6; r <= 20 && r < int(rows.size()); ++r) out.push_back(rows[size_t(r)].substr(15, 51));
    page = rows;
    return out;
  }
  static std::string name_of(const std::string& line) {
    std::string n = line.substr(0, 9);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    return n;
  }
  std::vector<std::string> names_after(const std::string& script) {
    std::vector<std::string> out;
    for (const std::string& l : lines_after(script))
      if (!name_of(l).empty()) out.push_back(name_of(l));
    return out;
  }
  std::vector<std::string> page;
};

TEST_F(Direct, TheWindowShowsThePathTheLinesAndTheTotals) {
  write("1234SMI.STM", std::string(1234, 'x'), local_time(2026, 3, 15, 13, 5));
  write("README", "", local_time(2026, 3, 15, 0, 30));
  mkdir("LEDGER");
  auto lines = lines_after("");
  EXPECT_EQ(name_of(lines[0]), "\\..");
  EXPECT_NE(lines[0].find("<PRE DIR>"), std::string::npos);
  EXPECT_EQ(name_of(lines[1]), "\\LEDGER");
  EXPECT_NE(lines[1].find("<SUB DIR>"), std::string::npos);
  EXPECT_EQ(lines[2], "1234SMI    STM      1,234  3-15-26   1:05pm        ");
  EXPECT_EQ(lines[3].substr(0, 16), "README          ") << "no extension: a blank column";
  EXPECT_NE(lines[3].find("0:30am"), std::string::npos);
  EXPECT_NE(page[2].find("Current directory:"), std::string::npos);
  EXPECT_NE(page[2].find(path_tail(dir, 30)), std::string::npos) << page[2];
  EXPECT_NE(page[22].find("Total Size:       1,234"), std::string::npos) << page[22];
  EXPECT_NE(page[22].find("Total Files:   2"), std::string::npos) << page[22];
  EXPECT_NE(page[4].find("Filename        Size       Date     Time    Attr"), std::string::npos);
  EXPECT_NE(page[24].find("F1 = Help"), std::string::npos);
}

TEST_F(Direct, CtrlGGoesIntoADirectoryByItsWholeNameAndBackUp) {
  mkdir("old reports of 2025");
  write("old reports of 2025/LETTER.CLT", "x");
  // The bar on the subdirectory (line 2), into it, and back through "..".
  EXPECT_EQ(names_after("{Down}{CtrlG}"), (std::vector<std::string>{"\\..", "LETTER"}));
  EXPECT_EQ(manager_shell().current_dir(), dir + "/old reports of 2025");
  EXPECT_EQ(names_after("{CtrlG}"), (std::vector<std::string>{"\\..", "\\old rep~"}));
  EXPECT_EQ(manager_shell().current_dir(), dir) << "the manager stays where it was left";
  write("NOTES.TXT", "x");
  const int bells = backend.bells();
  // On a file Ctrl-G rings the bell, so do Enter and Ins; Del does nothing.
  run("{Down}{Down}{CtrlG}{Enter}{Ins}{Del}{Esc}", DIRECT);
  EXPECT_EQ(backend.bells(), bells + 3);
  EXPECT_EQ(manager_shell().current_dir(), dir);
}

TEST_F(Direct, CtrlMAndCtrlRMakeAndRemoveAndShowTheirErrors) {
  run("{CtrlM}REPORTS{Enter}{Esc}", DIRECT);
  EXPECT_TRUE(exists("REPORTS"));
  write("REPORTS/A.TXT", "x");
  auto rows = screen_after("{CtrlR}REPORTS{Enter}", DIRECT, "x{Esc}");
  EXPECT_TRUE(exists("REPORTS"));
  EXPECT_NE(rows[24].find("ACCESS DENIED - Press any key"), std::string::npos) << rows[24];
  std::remove((dir + "/REPORTS/A.TXT").c_str());
  run("{CtrlR}REPORTS{Enter}{Esc}", DIRECT);
  EXPECT_FALSE(exists("REPORTS"));
  run("{CtrlM}NOTHING{Esc}{Esc}", DIRECT);
  EXPECT_FALSE(exists("NOTHING")) << "Esc closes the window and nothing is made";
}

TEST_F(Direct, CtrlSSortsWithTheDirectoriesFirst) {
  write("B.ZZZ", "22");
  write("C.AAA", "1");
  write("A.MMM", "333");
  mkdir("SUB");
  // The menu: Name, Ext, Size, Date, Time.
  EXPECT_EQ(names_after("{CtrlS}{Right}{Enter}"), (std::vector<std::string>{"\\..", "\\SUB", "C", "A", "B"}));
  EXPECT_EQ(names_after("{CtrlS}{Right}{Right}{Enter}"), (std::vector<std::string>{"\\..", "\\SUB", "C", "B", "A"}));
  EXPECT_EQ(names_after("{CtrlS}{Esc}"), (std::vector<std::string>{"\\..", "\\SUB", "A", "B", "C"}));
}

TEST_F(Direct, ScrollingMovesTheBarAndThePage) {
  for (int i = 0; i < 30; ++i) write("F" + std::to_string(100 + i) + ".TXT", "x");
  auto lines = lines_after("{CtrlPgDn}");
  EXPECT_EQ(name_of(lines[14]), "F129");
  lines = lines_after("{PgDn}{Down}");
  EXPECT_EQ(name_of(lines[0]), "F114") << "a page on from \"..\", F100 ... ";
}

TEST_F(Direct, CommandsRunInTheManagersDirectory) {
  mkdir("LEDGER");
  mkdir("BKLDGR");
  write("LEDGER/1234SMI.STM", "statement 1");
  write("LEDGER/5678DOE.STM", "statement 2");
  write("LEDGER/KEEP.TXT", "keep");
  // cd changes what the manager lists.
  EXPECT_EQ(names_after("{CtrlX}cd LEDGER{Enter}"),
            (std::vector<std::string>{"\\..", "1234SMI", "5678DOE", "KEEP"}));
  run("{CtrlX}copy *.STM ..\\BKLDGR{Enter}{CtrlX}del *.STM{Enter}{CtrlX}dir > LIST.TXT{Enter}{Esc}", DIRECT);
  EXPECT_EQ(read(dir + "/BKLDGR/1234SMI.STM"), "statement 1");
  EXPECT_EQ(read(dir + "/BKLDGR/5678DOE.STM"), "statement 2");
  EXPECT_FALSE(exists("LEDGER/1234SMI.STM"));
  EXPECT_TRUE(exists("LEDGER/KEEP.TXT"));
  EXPECT_NE(read(dir + "/LEDGER/LIST.TXT").find("KEEP"), std::string::npos) << "dir's output in the file";
  // An outside command runs through the system shell in that directory.
  run("{CtrlX}pwd > where.txt; echo $((6*7)) >> where.txt{Enter}{Esc}", DIRECT);
  EXPECT_EQ(read(dir + "/LEDGER/where.txt"), dir + "/LEDGER\n42\n");
  run("{CtrlX}dir{Esc}{Esc}", DIRECT);  // Esc closes the window and nothing runs
  EXPECT_TRUE(exists("LEDGER/KEEP.TXT"));
}

TEST_F(Direct, TheDataFilesAreOpenAgainAfterACommand) {
  Program prog(kZanoUtil);
  prog.G_OPENFILES();
  DataFile& master = prog.file("MASTER").file();
  ASSERT_TRUE(master.is_open());
  RecordView m = prog.record("MASTER");
  m.blank_all();
  m.set_long("MAS:ID_NO", 1234);
  m.set_string("MAS:PT_LNAME", "SMITH");
  ASSERT_EQ(master.add(), 0);
  DataFile& service = prog.file("SERVICE").file();
  RecordView enc = prog.record("SERVICE");
  enc.blank_all();
  enc.set_long("SER:ENC_NO", 77);
  enc.set_long("SER:ID_NO", 1234);
  ASSERT_EQ(service.add(), 0);
  // An outside command closes them (as the run service does); del onto an
  // open data file is refused.
  run("{CtrlX}true{Enter}{CtrlX}del MASTER.DAT{Enter}{Esc}", DIRECT);
  EXPECT_TRUE(exists("MASTER.DAT")) << "a data file a station has open is not deleted";
  ASSERT_TRUE(master.is_open());
  master.clear();
  prog.record("MASTER").set_long("MAS:ID_NO", 1234);
  EXPECT_EQ(master.get_by_key(key_number("MAS:ID_KEY")), 0);
  EXPECT_EQ(prog.record("MASTER").get_string("MAS:PT_LNAME"), "SMITH");
  // The encounter can still be opened, and changed.
  ASSERT_TRUE(service.is_open());
  service.clear();
  prog.record("SERVICE").set_long("SER:ENC_NO", 77);
  ASSERT_EQ(service.get_by_key(key_number("SER:ENC_KEY")), 0);
  EXPECT_EQ(prog.record("SERVICE").get_long("SER:ID_NO"), 1234);
  prog.record("SERVICE").set_long("SER:ID_NO", 1235);
  EXPECT_EQ(service.put(), 0);
}

}  // namespace
}  // namespace zano::utilities
