// The day's reports, byte for byte, to FINANCE\mm_dd_yy.ACT and .CSH.
#include <sys/stat.h>

#include <filesystem>

#include "common/output_device.h"
#include "common/texts.h"
#include "finance_util.h"
#include "runtime/values.h"

namespace zano::finance::testing {
namespace {

using Reports = FinanceTest;

// A printed line: line feeds, a carriage return, then pieces at their columns.
struct Line {
  std::string s;
  // Columns count from 1: at(16, ...) on an empty line puts 15 blanks first. When the line already
  // reaches the column, nothing is cut and the new piece follows directly.
  Line& at(size_t col, std::string_view text) {
    if (s.size() < col - 1) s.append(col - 1 - s.size(), ' ');
    s += text;
    return *this;
  }
};
// The feeds come first, then one carriage return, so two feeds leave a blank line above the text.
// A vcol of 0 means there is no value.
std::string ln(int feeds, size_t col, std::string_view text, size_t vcol = 0, std::string_view value = {}) {
  Line l;
  l.at(col, text);
  if (vcol) l.at(vcol, value);
  return std::string(size_t(feeds), '\n') + "\r" + l.s;
}
// The text must not be longer than width: the difference is unsigned and would wrap to a huge
// count.
std::string right(std::string_view v, size_t width) { return std::string(width - v.size(), ' ') + std::string(v); }

// Fixed to 12/20/2026, so a test that expects this text must set that day.
std::string long_date() { return picture_text("@D4", std::to_string(date(12, 20, 2026))); }

// The accounts-receivable block of the day with the figures of the tests.
std::string receivable_block(bool laser) {
  const int up = laser ? 4 : 0;
  (void)up;
  // Within the block the laser layout differs only here, with five line feeds above the title
  // instead of one; what follows the block at the end of the file is left to the tests.
  std::string b = laser ? "\n\n\n\n\n\r" : "\n\r";
  Line title;
  title.at(16, "Accounts Receivable Control:").at(45, long_date());
  b += title.s;
  b += ln(2, 11, "Date:", 17, "12/20/26");
  b += ln(1, 8, std::string(54, '-'));
  b += ln(2, 11, "Previous Day's Total A\\R", 36, right("1,000.00", 10));
  // Amounts of 10 cells start at column 36 and those of 9 at 37, so both end in column 45; the
  // subtotals at 51 end in column 60.
  b += ln(1, 11, "Today's Charges", 37, right("200.00", 9));
  b += ln(1, 15, "Subtotal", 51, right("1,200.00", 10));
  b += ln(1, 11, "Today's Payments", 37, right("150.00", 9));
  b += ln(1, 11, "Today's ROA", 37, right("50.00", 9));
  b += ln(1, 11, "Today's Adjusts", 37, right("25.00", 9));
  b += ln(1, 15, "Total Credits", 51, right("225.00", 10));
  b += ln(1, 11, "Today's Other Income", 37, right("10.00", 9));
  // Other income is added after the credits are taken off: 1,200.00 - 225.00 + 10.00 = 985.00. The
  // month's total below works the same way: 6,200.00 - 1,150.00 + 25.00 = 5,075.00.
  b += ln(1, 15, "Total A\\R", 51, right("985.00", 10));
  // This rule has 55 dashes and the one under the date 54; the comparison is byte for byte, so the
  // difference must stay.
  b += ln(1, 8, std::string(55, '-'));
  b += ln(2, 11, "A\\R First of Month", 36, right("5,000.00", 10));
  b += ln(1, 11, "Charges, Month to Date", 36, right("1,200.00", 10));
  b += ln(1, 15, "Subtotal", 51, right("6,200.00", 10));
  b += ln(1, 11, "Payments, Month to Date", 36, right("800.00", 10));
  b += ln(1, 11, "ROA, Month to Date", 36, right("300.00", 10));
  b += ln(1, 11, "Adjusts, Month to Date", 36, right("50.00", 10));
  b += ln(1, 15, "Total Credits, MTD", 51, right("1,150.00", 10));
  b += ln(1, 11, "Other Income, MTD", 36, right("25.00", 10));
  b += ln(1, 15, "Total A\\R", 51, right("5,075.00", 10));
  b += ln(1, 8, std::string(55, '-'));
  // These four feeds bring the plain block to exactly 30, the length of its page, so a second
  // block has to start a new one.
  b += "\r\n\n\n\n\r";
  return b;
}

// The amounts, in cents, are those receivable_block prints, so the two must change together. The
// 5,000.00 of the first of the month is not in this record; add_first_of_month supplies it.
void add_december_day(FinanceTest& t, StandardDate d) {
  DataFile& f = RECEV.file();
  f.clear();
  RecordView r = RECEV.rec();
  r.set_long("REC:CUR_MONTH", 12);
  r.set_long("REC:DATE", d);
  r.set_money("REC:AR_PRVDAY", 100000);
  r.set_money("REC:DAY_CHG", 20000);
  r.set_money("REC:DAY_PMT", 15000);
  r.set_money("REC:DAY_ROA", 5000);
  r.set_money("REC:DAY_ADJ", 2500);
  r.set_money("REC:DAY_OR", 1000);
  r.set_money("REC:CHG_MTD", 120000);
  r.set_money("REC:PMT_MTD", 80000);
  r.set_money("REC:ROA_MTD", 30000);
  r.set_money("REC:ADJ_MTD", 5000);
  r.set_money("REC:OR_MTD", 2500);
  ASSERT_EQ(f.add(), 0);
  (void)t;
}

TEST_F(Reports, ReceivablesControlToDiskByteForByte) {
  set_today(12, 20, 2026);
  add_first_of_month(12, 500000);
  add_december_day(*this, date(12, 20, 2026));
  add_december_day(*this, date(12, 19, 2026));  // not today: not printed
  add_receivable(11, date(12, 20, 2026), 1, 1, 1, 1, 1, 1);  // another month: not printed
  EXPECT_EQ(finance_report_name(today(), "ACT"), "FINANCE\\12_20_26.ACT");
  // The month to print is taken from the record buffer, so it is set last, after the fixture
  // records have been through it.
  RECEV.file().clear();
  RECEV.rec().set_long("REC:CUR_MONTH", 12);
  OUT_DEVICE = "DISK";
  run("{Enter}{Enter}", PRNT_AR);
  EXPECT_EQ(OUT_TARGET, "FINANCE\\12_20_26.ACT");
  // Before the block stand the starting carriage return and the page header's; after it, those of
  // the closing band and the footer.
  EXPECT_EQ(read_file("FINANCE/12_20_26.ACT"), "\r\r" + receivable_block(false) + "\r\r");
  struct stat st;
  ASSERT_EQ(::stat((dir + "/FINANCE/12_20_26.ACT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07, 0u);  // no world access
  EXPECT_EQ(RECEV.rec().get_long("REC:CUR_MONTH"), 12);  // the buffer as it was
  // Printed again the same day the file is replaced; the laser layout.
  run("{Enter}{Enter}", LASER_AR);
  EXPECT_EQ(read_file("FINANCE/12_20_26.ACT"), "\r\r" + receivable_block(true) + "\r\r\n\r\f\r");
}

TEST_F(Reports, TwoRecordsOfTheDayGiveTwoBlocksOnePerPage) {
  set_today(12, 20, 2026);
  add_first_of_month(12, 500000);
  add_december_day(*this, date(12, 20, 2026));
  add_december_day(*this, date(12, 20, 2026));
  RECEV.file().clear();
  RECEV.rec().set_long("REC:CUR_MONTH", 12);
  OUT_DEVICE = "DISK";
  run("{Enter}{Enter}", PRNT_AR);
  // The page of 30 lines is full after a block: footer CR, header CR.
  EXPECT_EQ(read_file("FINANCE/12_20_26.ACT"),
            "\r\r" + receivable_block(false) + "\r\r" + receivable_block(false) + "\r\r");
}

TEST_F(Reports, CtrlEscWhilePrintingStopsAfterTheBlockAndClosesTheFile) {
  set_today(12, 20, 2026);
  add_first_of_month(12, 500000);
  add_december_day(*this, date(12, 20, 2026));
  add_december_day(*this, date(12, 20, 2026));
  RECEV.file().clear();
  RECEV.rec().set_long("REC:CUR_MONTH", 12);
  OUT_DEVICE = "DISK";
  // The third key waits in the queue while the first block prints. The file then ends in one
  // carriage return instead of two, and the second record gives no block.
  run("{Enter}{Enter}{CtrlEsc}", PRNT_AR);
  EXPECT_EQ(read_file("FINANCE/12_20_26.ACT"), "\r\r" + receivable_block(false) + "\r");
  EXPECT_EQ(OUT_TARGET, "FINANCE\\12_20_26.ACT");  // the "+" taken away again
}

TEST_F(Reports, AMissingFinanceFolderIsSaidOnce) {
  set_today(12, 20, 2026);
  add_december_day(*this, date(12, 20, 2026));
  // This call removes only an empty directory, so it has to come before anything is written there.
  std::filesystem::remove(dir + "/FINANCE");
  RECEV.file().clear();
  RECEV.rec().set_long("REC:CUR_MONTH", 12);
  OUT_DEVICE = "DISK";
  // The device window, then one message box and its key.
  auto rows = screen_after("{Enter}{Enter}", PRNT_AR, "x");
  std::string all;
  for (auto& r : rows) all += r + "\n";
  EXPECT_NE(all.find("Cannot open FINANCE\\12_20_26.ACT"), std::string::npos) << all;
  EXPECT_EQ(RECEV.rec().get_long("REC:CUR_MONTH"), 12);
}

TEST_F(Reports, NoRecordOfTodayGivesTheBareFrame) {
  set_today(12, 20, 2026);
  add_december_day(*this, date(12, 19, 2026));
  RECEV.file().clear();
  RECEV.rec().set_long("REC:CUR_MONTH", 12);
  OUT_DEVICE = "DISK";
  run("{Enter}{Enter}", PRNT_AR);
  // The starting CR, then the page the closing band opens: header, band, footer.
  EXPECT_EQ(read_file("FINANCE/12_20_26.ACT"), "\r\r\r\r");
}

TEST_F(Reports, CashControlSummaryByteForByte) {
  set_today(12, 20, 2026);
  // In cents and in the order of the report's lines: beginning cash, payments, ROA, paid out, bank
  // deposit, credit card deposit.
  add_cash(12, date(12, 20, 2026), 20000, 4000, 1000, 1500, 18000, 2000);
  CSHCNTRL.file().clear();
  CSHCNTRL.rec().set_long("CSH:CUR_MONTH", 12);
  OUT_DEVICE = "DISK";
  run("{Enter}{Enter}", PRNT_CC);
  std::string b = "\n\n\n\n\n\r";
  Line title;
  title.at(21, "Cash Control Summary:").at(43, long_date());
  b += title.s;
  b += ln(2, 11, "Date:", 17, "12/20/26");
  b += ln(1, 8, std::string(53, '-'));
  b += ln(2, 11, "Beginning Cash on Hand", 38, right("200.00", 9));
  b += ln(1, 11, "Today's Payments", 38, right("40.00", 9));
  b += ln(1, 11, "Today's ROA", 38, right("10.00", 9));
  b += ln(1, 15, "Subtotal", 52, right("250.00", 9));
  b += ln(1, 11, "Paid Out", 38, right("15.00", 9));
  b += ln(1, 11, "Bank Deposit", 38, right("180.00", 9));
  b += ln(1, 11, "Credit Card Deposit", 38, right("20.00", 9));
  b += ln(1, 15, "Subtotal", 52, right("215.00", 9));
  // Closing cash is the first subtotal less the second: 200.00 + 40.00 + 10.00 = 250.00, less
  // 15.00 + 180.00 + 20.00 = 215.00, leaves 35.00.
  b += ln(1, 15, "Closing Cash on Hand", 52, right("35.00", 9));
  b += ln(2, 8, std::string(54, '-'));
  b += "\r\n\n\n\n\r";
  // The ending is that of the laser receivables report, with a form feed after the page.
  EXPECT_EQ(read_file("FINANCE/12_20_26.CSH"), "\r\r" + b + "\r\r\n\r\f\r");
}

}  // namespace
}  // namespace zano::finance::testing
