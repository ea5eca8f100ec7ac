/*
 * Checks the bytes that reports produce, from single bands up to finished files and printer jobs.
 * A band is built in memory with columns and line feeds; a Report prints bands to a target and
 * adds headers and footers from its layout. The fixture points the data directory and the printer
 * at a temporary directory and collects notices, so a test compares what was written and what was
 * said. Printer output has state that outlives one Report: a lone carriage return is held and
 * joins the next job.
 */
#include "runtime/report.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/notice.h"
#include "runtime/paths.h"
#include "runtime/printer.h"
#include "runtime/settings.h"
#include "temp_dir_util.h"

namespace zano {
namespace {

using testing::read_file;

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::make_dir(t_ / "data");
    testing::make_dir(t_ / "data/ledger");
    set_data_dir(t_ / "data");
    Settings s = default_settings();
    s.printer_file = t_ / "printer.out";
    install_settings(s);
    old_hook_ = set_notice_hook([this](std::string_view m) { notices_.emplace_back(m); });
    // Ends printer output held over from before, so that a job in this test starts with its own
    // bytes.
    printer_finish();
  }
  void TearDown() override {
    // Comes before the hook and settings are put back, so that output still held is dealt with
    // under this test's settings.
    printer_finish();
    // The hook captured this fixture, so it must be gone before the fixture is destroyed.
    set_notice_hook(old_hook_);
    install_settings(default_settings());
  }
  void use_printer_command(const std::string& cmd) {
    // Starting from the defaults drops the printer_file set in SetUp, which leaves the command as
    // the printer set here.
    Settings s = default_settings();
    s.printer_command = cmd;
    install_settings(s);
  }
  // The one-CR report that starts a target.
  void start_target(const std::string& target) {
    Report r;
    ASSERT_TRUE(r.open(target));
    r.print(Band().cr());
    r.close();
  }
  testing::TempDir t_;
  NoticeHook old_hook_;
  std::vector<std::string> notices_;
};

// Columns count from 1 and gaps are filled with blanks: "Date" at 3 ends in column 6, so five
// blanks lead up to the W in 12. A bare line feed leaves the column where it was. With X in column
// 6 it then stands at 7, column 2 is already behind, and Y follows at once.
TEST(Band, TextLandsAtItsColumns) {
  struct Case {
    Band band;
    std::string bytes;
    // Line feeds are counted apart from the bytes because the page logic works in lines;
    // next_line() is a line feed and a carriage return and counts as one.
    int line_feeds;
  } cases[] = {
      {Band().next_line().at(3, "Date").at(12, "W"), "\n\r  Date     W", 1},
      {Band().at(5, "ABCDEF").at(7, "x"), "    ABxDEF", 0},        // overwrites
      {Band().at(4, "AB").cr().at(2, "C"), "   AB\r C", 0},         // CR back to column 1
      {Band().at(3, "AB").lf().at(7, "C"), "  AB\n  C", 1},          // LF keeps the column
      {Band().at(6, "X").at(2, "Y"), " Y   X", 0},                  // in any order
      {Band().at(6, "X").lf().at(2, "Y"), "     X\nY", 1},         // column passed
      {Band().raw(std::string("\x1b" "E\0\xb3\xc4", 5)).lf(3).ff(),
       std::string("\x1b" "E\0\xb3\xc4\n\n\n\f", 9), 3},             // bytes as they stand
      {Band::of("\r"), "\r", 0},
      {Band().next_line().at(21, "Totals:").field(29, "@N-10.2", "65").field(40, "N-10.2", "-5"),
       "\n\r" + std::string(20, ' ') + "Totals:" + std::string(1, ' ') + "     65.00" +
           std::string(1, ' ') + "     -5.00",
       1},
      {Band().field(3, "S5", "AB").at(8, "|"), "  AB   |", 0},  // as wide as the picture
      {Band().field(3, "Q9", "AB").at(4, "x"), "   x", 0},      // a malformed picture
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.band.bytes(), c.bytes);
    EXPECT_EQ(c.band.line_feeds(), c.line_feeds);
  }
}

ReportLayout numbered_layout(int page_length) {
  ReportLayout l;
  l.page_length = page_length;
  l.header = [](const Report& r) {
    return Band().next_line().at(5, "HEAD " + std::to_string(r.page())).next_line();
  };
  l.footer = [](const Report& r) {
    return Band().next_line().at(37, "Page " + std::to_string(r.page())).next_line().ff();
  };
  return l;
}

TEST_F(ReportTest, BandLongerThanThePageIsNotSplit) {
  Report r;
  ASSERT_TRUE(r.open("LONG.TXT", numbered_layout(5)));
  Band big;
  for (int i = 1; i <= 7; ++i) big.next_line().at(2, "L" + std::to_string(i));
  EXPECT_TRUE(r.print(big));
  EXPECT_EQ(r.page(), 1);
  EXPECT_EQ(r.line(), 9);  // header 2 + band 7: past the page
  EXPECT_TRUE(r.print(Band().next_line().at(2, "after")));
  EXPECT_EQ(r.page(), 2);
  EXPECT_TRUE(r.print(Band().cr()));  // no line feed: never starts a page
  // Closing writes the footer of the last page although that page is not full.
  EXPECT_TRUE(r.close());
  std::string head1 = "\n\r    HEAD 1\n\r", head2 = "\n\r    HEAD 2\n\r";
  std::string foot1 = "\n\r" + std::string(36, ' ') + "Page 1\n\r\f";
  std::string foot2 = "\n\r" + std::string(36, ' ') + "Page 2\n\r\f";
  std::string body;
  for (int i = 1; i <= 7; ++i) body += "\n\r L" + std::to_string(i);
  EXPECT_EQ(read_file(t_ / "data/LONG.TXT"),
            head1 + body + foot1 + head2 + "\n\r after" + "\r" + foot2);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(ReportTest, NewPageOnlyBeforeABandBelowThePageLength) {
  // A letter: 11 header lines and a 41-line body on a 46-line page, then a
  // lone CR band, stay on one sheet.
  ReportLayout l;
  l.page_length = 46;
  l.header = [](const Report&) { return Band().lf(11); };
  l.footer = [](const Report&) { return Band().next_line().next_line().ff(); };
  Report r;
  ASSERT_TRUE(r.open("LETTER.CLT", l));
  r.print(Band().lf(41));
  // The line now stands at 11 + 41 = 52, past 46, yet this band has no line feed and so stays on
  // the page; the footer comes at close.
  r.print(Band().cr());
  r.close();
  EXPECT_EQ(read_file(t_ / "data/LETTER.CLT"),
            std::string(11, '\n') + std::string(41, '\n') + "\r\n\r\n\r\f");

  // Lines of one line feed each: the page takes exactly its length.
  l.header = nullptr;
  l.page_length = 3;
  ASSERT_TRUE(r.open("LINES.TXT", l));
  // Without a header the lines a, b and c bring the count to 3. The band with d finds the page
  // length reached, so the footer goes out before it.
  for (char c : std::string("abcd")) r.print(Band().at(1, std::string(1, c)).lf());
  EXPECT_EQ(r.page(), 2);
  r.close();
  EXPECT_EQ(read_file(t_ / "data/LINES.TXT"), "a\nb\nc\n\n\r\n\r\fd\n\n\r\n\r\f");
}

TEST_F(ReportTest, PlusAppendsAndNoPlusStartsAnew) {
  testing::write_file(t_ / "data/ledger/1234SMI.STM", "old statement");
  start_target("LEDGER\\1234SMI.STM");
  EXPECT_EQ(read_file(t_ / "data/ledger/1234SMI.STM"), "\r");
  Report r;
  // The trailing blanks are dropped from the name, and LEDGER finds the lower-case directory. The
  // carriage return written by start_target stays in front of the new text.
  ASSERT_TRUE(r.open("+LEDGER\\1234SMI.STM      "));
  r.print(Band().next_line().at(37, "STATEMENT"));
  r.close();
  std::string want = "\r\n\r" + std::string(36, ' ') + "STATEMENT";
  EXPECT_EQ(read_file(t_ / "data/ledger/1234SMI.STM"), want);
  // "+" on a file that does not exist yet starts it.
  ASSERT_TRUE(r.open("+NEW.TXT"));
  // The length is given because the text starts with a zero byte, which would otherwise end it at
  // once.
  r.print(Band::of(std::string("\0\xdb\f", 3)));
  r.close();
  EXPECT_EQ(read_file(t_ / "data/NEW.TXT"), std::string("\0\xdb\f", 3));
  EXPECT_FALSE(testing::file_exists(t_ / "printer.out"));
}

TEST_F(ReportTest, TargetThatCannotBeOpenedIsReported) {
  Report r;
  EXPECT_FALSE(r.open("FINANCE\\12_20_26.ACT"));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("FINANCE\\12_20_26.ACT"), std::string::npos);
  EXPECT_FALSE(r.is_open());
  // Printing or closing after a failed open returns false and adds no notice: the count below is
  // 2, one for each open.
  EXPECT_FALSE(r.print(Band().cr()));
  EXPECT_FALSE(r.close());
  EXPECT_FALSE(r.open("+Q:\\X.TXT"));  // a drive that stands for nothing
  EXPECT_EQ(notices_.size(), 2u);
}

TEST_F(ReportTest, FailedWriteIsReportedOnce) {
  FaultFileIo faults(posix_file_io());
  ScopedFileIo use(faults);
  // Lets the first write through and cuts the second one short. The report stays failed from then
  // on, so the third band and the close return false as well.
  faults.short_at(FileOp::kWrite, 2, 3);
  Report r;
  ASSERT_TRUE(r.open("SHORT.TXT"));
  EXPECT_TRUE(r.print(Band::of("first\n")));
  EXPECT_FALSE(r.print(Band::of("second\n")));
  EXPECT_FALSE(r.print(Band::of("third\n")));
  EXPECT_FALSE(r.close());
  EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(ReportTest, PrinterTargetsGoToThePrinterSink) {
  // An empty name is the printer too; case, a final colon, a leading plus and trailing blanks make
  // no difference. An extension or a directory makes the name a file.
  for (const char* t : {"", "LPT1", "+LPT1", "lpt1:", "PRN", "+LPT1        "})
    EXPECT_TRUE(report_target_is_printer(t)) << t;
  for (const char* t : {"LPT1.TXT", "+LEDGER\\LPT1", "LPT"})
    EXPECT_FALSE(report_target_is_printer(t)) << t;

  start_target("LPT1");
  EXPECT_FALSE(testing::file_exists(t_ / "printer.out"));  // held for the next job
  Report r;
  // A page length of 0 turns page breaks off: the header has already used two lines, yet the band
  // still prints on page 1.
  ASSERT_TRUE(r.open("+LPT1", numbered_layout(0)));
  EXPECT_TRUE(r.to_printer());
  r.print(Band().next_line().at(3, "line"));
  EXPECT_TRUE(r.close());
  std::string job = "\r\n\r    HEAD 1\n\r\n\r  line\n\r" + std::string(36, ' ') + "Page 1\n\r\f";
  EXPECT_EQ(read_file(t_ / "printer.out"), job);
  EXPECT_FALSE(testing::file_exists(t_ / "data/LPT1"));
  EXPECT_FALSE(testing::file_exists(t_ / "data/+LPT1"));
}

TEST_F(ReportTest, OneJobPerReportWithTheLoneCrMergedIn) {
  testing::make_dir(t_ / "jobs");
  // The directory follows the script and so becomes $0. The files are counted before cat creates
  // the next one, which names the jobs job0, job1 and so on.
  use_printer_command("sh -c 'n=$(ls \"$0\" | wc -l); cat > \"$0/job$n\"' " + (t_ / "jobs"));
  start_target("");
  Report r;
  ASSERT_TRUE(r.open(""));
  r.print(Band::of("one\f"));
  EXPECT_TRUE(r.close());
  ASSERT_TRUE(r.open("LPT1"));
  r.print(Band::of("two\f"));
  EXPECT_TRUE(r.close());
  // The held carriage return leads the first job and is then used up, so it makes no job of its
  // own and is missing from the second.
  EXPECT_EQ(read_file(t_ / "jobs/job0"), "\rone\f");
  EXPECT_EQ(read_file(t_ / "jobs/job1"), "two\f");
  EXPECT_FALSE(testing::file_exists(t_ / "jobs/job2"));
  EXPECT_TRUE(notices_.empty());
}

TEST_F(ReportTest, FailingPrinterKeepsTheJob) {
  struct Case {
    std::string command;
    std::string said;  // part of the message
  } cases[] = {
      {"false", "failed (exit 1)"},
      {"/nonexistent/zano-lp -o raw", "cannot run /nonexistent/zano-lp"},
      {"sh -c 'echo lp: no default destination >&2; exit 1'", "no default destination"},
      {"true", "true did not take the whole job"},  // exits without reading
  };
  // One megabyte is more than a pipe holds by default, so a command that exits without reading
  // leaves part of the job unwritten.
  std::string big(1 << 20, 'x');
  int n = 0;
  for (const auto& c : cases) {
    use_printer_command(c.command);
    notices_.clear();
    std::string job = "\x1b@" + big + "\f";
    Report r;
    ASSERT_TRUE(r.open("LPT1"));
    r.print(Band::of(job));
    EXPECT_FALSE(r.close()) << c.command;
    char name[32];
    // The number goes up with each case because the jobs kept earlier stay in the spool directory.
    // The message names the file from the data directory, hence name + 5, which skips "data/".
    std::snprintf(name, sizeof name, "data/SPOOL/JOB%05d.PRN", ++n);
    EXPECT_EQ(read_file(t_ / name), job) << c.command;
    ASSERT_EQ(notices_.size(), 1u) << c.command;
    EXPECT_NE(notices_[0].find(c.said), std::string::npos) << notices_[0];
    EXPECT_NE(notices_[0].find(std::string("job kept in ") + (name + 5)), std::string::npos)
        << notices_[0];
  }
}

TEST(PrinterCommand, WordsSplitWithoutAShell) {
  EXPECT_EQ(split_command_words("lp -o raw"), (std::vector<std::string>{"lp", "-o", "raw"}));
  // Quotes and backslashes group blanks into one word and are removed, and '' gives an empty word.
  EXPECT_EQ(split_command_words("  lp  -d 'front desk'  -t \"a \\\"b\\\"\" x\\ y ''"),
            (std::vector<std::string>{"lp", "-d", "front desk", "-t", "a \"b\"", "x y", ""}));
  // The semicolon is plain text here and stays part of its word, so no second command comes of it.
  EXPECT_EQ(split_command_words("lp;rm -rf /"), (std::vector<std::string>{"lp;rm", "-rf", "/"}));
  EXPECT_TRUE(split_command_words("   ").empty());
}

}  // namespace
}  // namespace zano
