// The viewer and the printer: line ends, the end marker, paging, columns,
// reading on in the background, files that are missing or no regular
// files, and the printer's job.
#include "utilities/file_viewer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/output_device.h"
#include "file_manager_fixture.h"
#include "utilities/direct.h"

namespace zano::utilities {
namespace {

// Runs the viewer and the printer command on the test terminal and compares the screen, or the
// printer's file, with what a small file should give. view() types a script, copies the rows at
// the first wait for a key after it, then types Esc so that VIEWFILE can return. File text is
// looked for in rows 1 to 23 and the status in row 25. Tests that go through DIRECT also cover how
// a file name is offered, typed and passed on.
class Viewer : public fm_test::Screens {
 protected:
  // Each line carries its own number, so the text of a row tells which line of the file it shows.
  std::string numbered(int lines, const std::string& end = "\r\n") {
    std::string s;
    for (int i = 1; i <= lines; ++i) s += "line " + std::to_string(i) + end;
    return s;
  }
  // The screen when the script has run out; Esc leaves the viewer.
  std::vector<std::string> view(const std::string& name, const std::string& script) {
    return screen_after(script, [&] { VIEWFILE(name); }, "{Esc}");
  }
  // Only blanks at the end go, so a text that starts in the wrong column still fails the compare.
  static std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static std::string end_marker() {
    std::string mid = " End Of File ";
    // The text has 13 characters: (80 - 13) / 2 = 33 go before it and the remaining 34 after it.
    std::string s((80 - mid.size()) / 2, char(0xC4));
    s += mid;
    s.append(80 - s.size(), char(0xC4));
    return s;
  }
};

TEST_F(Viewer, AnEmptyFileShowsTheEndMarkerAndFinished) {
  write("EMPTY.TXT", "");
  auto rows = view("EMPTY.TXT", "");
  EXPECT_EQ(rows[1], end_marker());
  EXPECT_EQ(trimmed(rows[2]), "");
  EXPECT_EQ(rows[25].substr(1, 17), "File: EMPTY.TXT  ");
  EXPECT_EQ(rows[25].substr(21, 10), "Line: 1/0 ");
  EXPECT_EQ(rows[25].substr(57, 10), "*Finished*");
  EXPECT_EQ(rows[25].substr(39, 9), "Col: +  1");
  EXPECT_EQ(rows[25][78], 'K');
}

// The viewer shows 23 rows of text, so 23 lines fill it exactly and the end marker lies one row
// below.
TEST_F(Viewer, TwentyThreeLinesReachTheEndMarkerWithOneDown) {
  write("R.TXT", numbered(23));
  auto rows = view("R.TXT", "");
  EXPECT_EQ(trimmed(rows[1]), "line 1");
  EXPECT_EQ(trimmed(rows[23]), "line 23");
  rows = view("R.TXT", "{Down}");
  EXPECT_EQ(trimmed(rows[1]), "line 2");
  EXPECT_EQ(rows[23], end_marker());
  std::string downs;
  for (int i = 0; i < 22; ++i) downs += "{Down}";
  // The backend counts bells over the whole test, so only the difference from here tells what
  // these views rang.
  const int bells = backend.bells();
  rows = view("R.TXT", downs);
  EXPECT_EQ(trimmed(rows[1]), "line 23");
  EXPECT_EQ(rows[2], end_marker());
  EXPECT_EQ(backend.bells(), bells);
  view("R.TXT", downs + "{Down}");
  EXPECT_EQ(backend.bells(), bells + 1) << "the 23rd Down has nowhere to go";
}

TEST_F(Viewer, ReportLineEndsAndFormFeedsMakeLines) {
  // The system's reports end lines with LF CR and start pages with FF.
  write("RPT.TXT", "TITLE\n\rfirst\n\r\fPAGE 2\n\rlast");
  auto rows = view("RPT.TXT", "");
  EXPECT_EQ(trimmed(rows[1]), "TITLE");
  EXPECT_EQ(trimmed(rows[2]), "first");
  EXPECT_EQ(trimmed(rows[3]), "") << "the form feed ends an empty line";
  EXPECT_EQ(trimmed(rows[4]), "PAGE 2");
  EXPECT_EQ(trimmed(rows[5]), "last");
  EXPECT_EQ(rows[6], end_marker());
  // Five lines: LF CR counts as one line end, the form feed ends a line of its own, and "last"
  // counts without a line end.
  EXPECT_EQ(rows[25].substr(21, 10), "Line: 1/5 ");
}

TEST_F(Viewer, ColumnsMoveInStepsOfTenUpTo240) {
  std::string wide;
  // The letters repeat every 26 columns, so the first letters of a row show how far it has moved:
  // after one Right it starts with K.
  for (int i = 0; i < 300; ++i) wide += char('A' + i % 26);
  write("WIDE.TXT", wide + "\n");
  auto rows = view("WIDE.TXT", "{Right}");
  EXPECT_EQ(rows[1].substr(0, 5), wide.substr(10, 5));
  EXPECT_EQ(rows[25].substr(39, 9), "Col: + 11");
  std::string many;
  for (int i = 0; i < 30; ++i) many += "{Right}";
  rows = view("WIDE.TXT", many);
  // Thirty steps would reach 300 but stop at 240; the status counts columns from 1 and shows 241.
  EXPECT_EQ(rows[25].substr(39, 9), "Col: +241");
  EXPECT_EQ(trimmed(rows[1]), wide.substr(240, 15)) << "a line is split at 255 characters";
  EXPECT_EQ(trimmed(rows[2]), "") << "its rest is the next line, seen from column 241";
  rows = view("WIDE.TXT", many + "{Left}");
  // One Left moves back at once, so the presses beyond the limit were not saved up.
  EXPECT_EQ(rows[25].substr(39, 9), "Col: +231");
  rows = view("WIDE.TXT", many + "{Home}");
  EXPECT_EQ(rows[1].substr(0, 3), "ABC");
  // The first 255 characters are row 1; the other 45 start row 2.
  EXPECT_EQ(rows[2].substr(0, 5), wide.substr(255, 5));
}

TEST_F(Viewer, PagesOfTwentyThreeAndTheLastPageOfWhatIsRead) {
  write("BIG.TXT", numbered(100));
  auto rows = view("BIG.TXT", "{PgDn}");
  EXPECT_EQ(trimmed(rows[1]), "line 24");
  rows = view("BIG.TXT", "{PgDn}{PgDn}{PgUp}");
  EXPECT_EQ(trimmed(rows[1]), "line 24");
  // Keys waiting: the file is read only as far as the pages need.
  backend.type("{CtrlPgDn}");
  // The empty script adds nothing: the key typed above is still waiting when the viewer starts.
  rows = view("BIG.TXT", "");
  EXPECT_EQ(trimmed(rows[23]), "line 23") << "the last page of the lines read so far";
  // Once the keys are done the file is read to its end.
  rows = view("BIG.TXT", "");
  EXPECT_EQ(rows[25].substr(21, 19), "Line: 1/100       C");
  EXPECT_EQ(rows[25].substr(57, 10), "*Finished*");
  // The wait leaves a moment without a waiting key, in which the viewer reads on, so the last page
  // is now that of all 100 lines.
  rows = view("BIG.TXT", "{wait 1}{CtrlPgDn}");
  EXPECT_EQ(trimmed(rows[23]), "line 100");
  rows = view("BIG.TXT", "{wait 1}{CtrlPgDn}{CtrlPgUp}");
  EXPECT_EQ(trimmed(rows[1]), "line 1");
}

TEST_F(Viewer, MissingFilesDirectoriesAndDevicesAreNotFound) {
  mkdir("LEDGER");
  for (const char* name : {"NOSUCH.TXT", "LEDGER", "/dev/null", ""}) {
    // The message takes any key, so a plain letter must be enough to return.
    auto rows = screen_after("", [&] { VIEWFILE(name); }, "x");
    bool shown = false;
    for (const auto& r : rows) shown |= r.find("File Not Found!") != std::string::npos;
    EXPECT_TRUE(shown) << name;
    bool press = false;
    for (const auto& r : rows) press |= r.find("Press any key to RETURN...") != std::string::npos;
    EXPECT_TRUE(press) << name;
  }
}

TEST_F(Viewer, NamesAreSeenFromTheManagersDirectory) {
  mkdir("LEDGER");
  write("LEDGER/1234SMI.STM", "in the ledger\n");
  ASSERT_EQ(manager_shell().change_dir("LEDGER"), 0);
  // The name is typed in small letters and without its folder: it must be found in the manager's
  // directory whatever its case.
  auto rows = view("1234smi.stm", "");
  EXPECT_EQ(trimmed(rows[1]), "in the ledger");
}

TEST_F(Viewer, FilespecStartsWithTheHighlightedFilesWholeName) {
  write("a statement with a long name.txt", "long name\n");
  write("B.TXT", "b\n");
  // The bar on the long name (after ".."): Ctrl-V, Enter views it.
  auto rows = screen_after("{Down}{CtrlV}{Enter}", DIRECT, "{Esc}{Esc}{Esc}");
  EXPECT_EQ(trimmed(rows[1]), "long name");
  // Another name typed.
  rows = screen_after("{CtrlV}B.TXT{Enter}", DIRECT, "{Esc}{Esc}{Esc}");
  EXPECT_EQ(trimmed(rows[1]), "b");
  // run() fails on keys left over as well as on missing ones, so the Escs must match the depth:
  // two at the prompt, three when the viewer is open on top.
  rows = screen_after("{Down}{CtrlV}", DIRECT, "{Esc}{Esc}");
  EXPECT_NE(rows[24].find("Enter Filename to view: a statement with a lo"), std::string::npos) << rows[24];
}

TEST_F(Viewer, ThePrinterGetsCrLfLinesOfEightyAndTheFormFeeds) {
  write("RPT.TXT", "TITLE\n\r" + std::string(100, 'x') + "\n\r\fPAGE 2\n\r");
  run("{CtrlP}RPT.TXT{Enter}{Esc}", DIRECT);
  // LF CR becomes CR LF, the 100 characters are split into 80 and 20, and the form feed is passed
  // on without a line end of its own.
  EXPECT_EQ(read(printer), "TITLE\r\n" + std::string(80, 'x') + "\r\n" + std::string(20, 'x') + "\r\n\fPAGE 2\r\n");
  EXPECT_EQ(OUT_TARGET, "RPT.TXT");
}

TEST_F(Viewer, AReadThatFailsIsToldNotTakenForTheEnd) {
  write("RPT.TXT", "one\ntwo\n");
  int fd = ::open((dir + "/RPT.TXT").c_str(), O_RDONLY);
  // Starts as true, so a read that succeeds has to clear it.
  bool failed = true;
  EXPECT_EQ(printer_text(fd, &failed), "one\r\ntwo\r\n");
  EXPECT_FALSE(failed);
  ::close(fd);
  fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);  // a read there fails
  // The text is empty, as it would be for an empty file; only the flag tells the two apart.
  EXPECT_EQ(printer_text(fd, &failed), "");
  EXPECT_TRUE(failed);
  ::close(fd);
}

TEST_F(Viewer, ThePrinterSaysWhenTheFileDoesNotExist) {
  mkdir("LEDGER");
  for (const char* name : {"NOSUCH.TXT", "LEDGER"}) {
    auto rows = screen_after(std::string("{CtrlP}") + name + "{Enter}", DIRECT, "x{Esc}");
    // Comparing the two positions allows only blanks before the message, without fixing its
    // column.
    EXPECT_EQ(trimmed(rows[22]).find("REPORT FILE DOES NOT EXIST"), trimmed(rows[22]).find_first_not_of(' '))
        << rows[22];
    EXPECT_NE(rows[23].find("Press any key to EXIT"), std::string::npos);
  }
  // Nothing was printed; read() also gives an empty string when the file was never made.
  EXPECT_EQ(read(printer), "");
}

}  // namespace
}  // namespace zano::utilities
