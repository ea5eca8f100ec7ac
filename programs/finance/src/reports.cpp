// PRNT_AR, LASER_AR and PRNT_CC: the day's accounts-receivable control and
// cash-control summary, to the printer or to FINANCE\mm_dd_yy.ACT / .CSH,
// with their device windows SEL_DEV and OUT_DEV.
#include <functional>
#include <string>

#include "common/output_device.h"
#include "finance/windows.h"
#include "finance/zanofin.h"
#include "runtime/keys.h"
#include "runtime/report.h"
#include "runtime/values.h"

namespace zano::finance {

namespace {

// Both device windows come from here and differ only in name, position and file extension.
OutputDeviceSpec finance_device(const char* name, int row, int col, const char* extension) {
  OutputDeviceSpec s;
  s.name = name;
  s.window = output_device_window(row, col);
  s.target_row = 5;
  s.target_col = 25;
  s.target_width = 20;
  s.pause = {7, 15, "Press Enter to Continue"};
  // The closure keeps its own copy of the extension, so it does not depend on the caller's
  // pointer. today() is read when the name is asked for, not when the window is built.
  std::string ext = extension;
  s.disk_name = [ext] { return finance_report_name(today(), ext); };
  return s;
}

// Text at a column and a value through a picture at another, on a new line
// after `feeds` line feeds.
void line(Band& b, int feeds, int text_col, std::string_view text, int value_col = 0, std::string_view picture = {},
          int64_t cents = 0) {
  b.lf(feeds).cr();
  b.at(text_col, text);
  // Column 0 stands for no value: headings and rules pass text alone, and picture and cents are
  // then unused.
  if (value_col > 0) b.field(value_col, picture, money_text(cents));
}
void date_line(Band& b, int feeds, int text_col, std::string_view text, int value_col, int32_t date) {
  b.lf(feeds).cr();
  b.at(text_col, text);
  b.field(value_col, "@D1", std::to_string(date));
}

const char* const kN9 = "@N-9.2";
const char* const kN10 = "@N-10.2";

// Subtotals and totals are worked out here in cents from the record's stored figures. The
// first-of-month balance is passed in because it is not a field of this record.
Band receivable_block(const RecordView& r, int64_t ar_fom, bool laser) {
  Band b;
  if (laser) {
    b.lf(5).cr();
  } else {
    b.lf().cr();
  }
  // The heading carries today's date and the next line the record's own; print_day passes only
  // records where the two agree.
  b.at(16, "Accounts Receivable Control:").field(45, "@D4", std::to_string(today()));
  date_line(b, 2, 11, "Date:", 17, r.get_long("REC:DATE"));
  line(b, 1, 8, std::string(54, '-'));
  const int64_t prv = r.get_money("REC:AR_PRVDAY"), chg = r.get_money("REC:DAY_CHG");
  const int64_t pmt = r.get_money("REC:DAY_PMT"), roa = r.get_money("REC:DAY_ROA"), adj = r.get_money("REC:DAY_ADJ");
  const int64_t oth = r.get_money("REC:DAY_OR");
  line(b, 2, 11, "Previous Day's Total A\\R", 36, kN10, prv);
  line(b, 1, 11, "Today's Charges", 37, kN9, chg);
  line(b, 1, 15, "Subtotal", 51, kN10, prv + chg);
  line(b, 1, 11, "Today's Payments", 37, kN9, pmt);
  line(b, 1, 11, "Today's ROA", 37, kN9, roa);
  line(b, 1, 11, "Today's Adjusts", 37, kN9, adj);
  line(b, 1, 15, "Total Credits", 51, kN10, pmt + roa + adj);
  line(b, 1, 11, "Today's Other Income", 37, kN9, oth);
  // Other income is added after the credits are taken off and is no part of Total Credits: 1000.00
  // + 200.00 - (150.00 + 50.00 + 25.00) + 10.00 gives 985.00.
  line(b, 1, 15, "Total A\\R", 51, kN10, prv + chg - (pmt + roa + adj) + oth);
  line(b, 1, 8, std::string(55, '-'));
  // The month-to-date figures are those stored in the record; nothing is summed over the month
  // here.
  const int64_t cm = r.get_money("REC:CHG_MTD"), pm = r.get_money("REC:PMT_MTD"), rm = r.get_money("REC:ROA_MTD");
  const int64_t am = r.get_money("REC:ADJ_MTD"), om = r.get_money("REC:OR_MTD");
  line(b, 2, 11, "A\\R First of Month", 36, kN10, ar_fom);
  line(b, 1, 11, "Charges, Month to Date", 36, kN10, cm);
  line(b, 1, 15, "Subtotal", 51, kN10, ar_fom + cm);
  line(b, 1, 11, "Payments, Month to Date", 36, kN10, pm);
  line(b, 1, 11, "ROA, Month to Date", 36, kN10, rm);
  line(b, 1, 11, "Adjusts, Month to Date", 36, kN10, am);
  line(b, 1, 15, "Total Credits, MTD", 51, kN10, pm + rm + am);
  line(b, 1, 11, "Other Income, MTD", 36, kN10, om);
  // Same sum as the day's, starting from the first of month: 5000.00 + 1200.00 - (800.00 + 300.00
  // + 50.00) + 25.00 gives 5075.00.
  line(b, 1, 15, "Total A\\R", 51, kN10, ar_fom + cm - (pm + rm + am) + om);
  line(b, 1, 8, std::string(55, '-'));
  b.cr().lf(4).cr();
  return b;
}

Band cash_block(const RecordView& r) {
  Band b;
  b.lf(5).cr();
  b.at(21, "Cash Control Summary:").field(43, "@D4", std::to_string(today()));
  date_line(b, 2, 11, "Date:", 17, r.get_long("CSH:DATE"));
  line(b, 1, 8, std::string(53, '-'));
  const int64_t open = r.get_money("CSH:OPEN_COH"), pmt = r.get_money("CSH:DAY_PMT"), roa = r.get_money("CSH:DAY_ROA");
  const int64_t out = r.get_money("CSH:PAID_OUT"), bank = r.get_money("CSH:BANK_DEPOS"), cc = r.get_money("CSH:CC_DEPOS");
  line(b, 2, 11, "Beginning Cash on Hand", 38, kN9, open);
  line(b, 1, 11, "Today's Payments", 38, kN9, pmt);
  line(b, 1, 11, "Today's ROA", 38, kN9, roa);
  line(b, 1, 15, "Subtotal", 52, kN9, open + pmt + roa);
  line(b, 1, 11, "Paid Out", 38, kN9, out);
  line(b, 1, 11, "Bank Deposit", 38, kN9, bank);
  line(b, 1, 11, "Credit Card Deposit", 38, kN9, cc);
  line(b, 1, 15, "Subtotal", 52, kN9, out + bank + cc);
  // What came in less what went out: 200.00 + 40.00 + 10.00 is 250.00, less 15.00 + 180.00 +
  // 20.00, leaves 35.00.
  line(b, 1, 15, "Closing Cash on Hand", 52, kN9, open + pmt + roa - (out + bank + cc));
  line(b, 2, 8, std::string(54, '-'));
  b.cr().lf(4).cr();
  return b;
}

// What print_day needs to know of one file. The labels and the key must belong to that file, and
// the key must keep a month's records together, because the walk ends at the first record of
// another month.
struct DayReport {
  ProgramDataFile* file;
  IntegerLabel month_label;
  IntegerLabel date_label;
  KeyLabel key;
  ReportLayout layout;
  std::function<Band(const RecordView&)> block;
};

// The walk every day report shares: the records of the buffer's month dated
// today, one block each, to OUT_TARGET; the file's position and buffer as
// they were found.
void print_day(const DayReport& d) {
  Runtime& rt = runtime();
  DataFile& f = d.file->file();
  const uint32_t remembered = f.record_number();
  // The walk reads over the buffer, so its bytes are copied, including values the caller has set
  // but not stored.
  const std::vector<uint8_t> kept(f.data(), f.data() + f.data_length());
  // The caller chooses the month by leaving it in the buffer; it has to be read before the clear
  // below.
  const int64_t month = d.file->rec().get_long(d.month_label);
  // The order matters: get() brings back the position but also fills the buffer, so the kept bytes
  // go in last. Record number 0 means there was no position to return to.
  auto restore = [&] {
    if (remembered != 0) (void)f.get(remembered);  // the buffer is put back below either way
    std::copy(kept.begin(), kept.end(), f.data());
  };
  f.clear(-1);
  d.file->rec().set_long(d.month_label, month);
  {
    Report start;  // a disk file is started anew
    if (!start.open(OUT_TARGET)) {
      // The report service has said why (a missing FINANCE folder); once is enough.
      restore();
      return;
    }
    start.print(Band().cr());
    start.close();
  }
  const int key = key_number(d.key);
  (void)f.position_at_value(key);  // a failed positioning fails the first next()
  // Records of the month with another date are passed over, other years included. For month 3 on
  // 3/20/26, a record of 3/05/25 is skipped, one of 3/20/26 is returned, and the first of month 4
  // ends the walk.
  auto find_next = [&]() -> bool {
    while (f.next() == 0) {
      if (d.file->rec().get_long(d.month_label) != month) return false;
      if (d.file->rec().get_long(d.date_label) == today()) return true;
    }
    return false;
  };
  // With no record for today the loop below does not run, but the report is still opened and given
  // its closing line.
  bool found = find_next();
  // The '+' makes the second open continue the file begun above. OUT_TARGET is shared, so
  // plus_added notes whether the sign was put on here; one that was already there is left in
  // place.
  const bool plus_added = OUT_TARGET.empty() || OUT_TARGET.front() != '+';
  if (plus_added) OUT_TARGET = "+" + OUT_TARGET;
  auto unplus = [&] {
    if (plus_added && !OUT_TARGET.empty() && OUT_TARGET.front() == '+') OUT_TARGET.erase(0, 1);
  };
  Report report;
  report.open(OUT_TARGET, d.layout);
  // Ctrl-Esc waiting after a band stops the report there.
  auto stopped = [&] {
    // All waiting keys are read up to a Ctrl-Esc, and the others are dropped. On Ctrl-Esc the
    // cleanup is done here, so the caller has only to return.
    while (rt.key_waiting()) {
      if (rt.read_waiting_key() == key::kCtrlEsc) {
        unplus();
        report.close();
        restore();
        return true;
      }
    }
    return false;
  };
  while (found) {
    const std::vector<uint8_t> rec(f.data(), f.data() + f.data_length());
    report.print(d.block(d.file->rec()));
    if (stopped()) return;
    // The block's own reads (ARFOM) leave this file alone, but keep its bytes.
    std::copy(rec.begin(), rec.end(), f.data());
    found = find_next();
  }
  report.print(Band().cr());
  if (stopped()) return;
  report.close();
  unplus();
  restore();
}

// The header is a bare carriage return. The footer ends the page with a form feed when form_feed
// is set, and otherwise with a carriage return alone.
ReportLayout layout(int page_length, bool form_feed) {
  ReportLayout l;
  l.page_length = page_length;
  l.header = [](const Report&) { return Band().cr(); };
  if (form_feed)
    l.footer = [](const Report&) { return Band::of("\r\n\r\f\r"); };
  else
    l.footer = [](const Report&) { return Band().cr(); };
  return l;
}

// The device window runs first, since print_day opens OUT_TARGET as soon as it starts. The laser
// form has longer pages, a form feed and a deeper top margin; the figures are the same.
void receivables(bool laser) {
  SEL_DEV();
  DayReport d{&RECEV,
              "REC:CUR_MONTH",
              "REC:DATE",
              "REC:REC_KEY",
              layout(laser ? 54 : 30, laser),
              [laser](const RecordView& r) {
                // The balance is looked up in ARFOM for each block, by the month of the record
                // being printed.
                const int month = int(r.get_long("REC:CUR_MONTH"));
                return receivable_block(r, first_of_month(month), laser);
              }};
  print_day(d);
}

}  // namespace

void SEL_DEV() { run_output_device(runtime(), finance_device("SEL_DEV", 9, 16, "ACT")); }
void OUT_DEV() { run_output_device(runtime(), finance_device("OUT_DEV", 10, 17, "CSH")); }

void PRNT_AR() { receivables(false); }
void LASER_AR() { receivables(true); }

// Prints the month found in the CSHCNTRL buffer. The block needs no second file, as all its
// figures are in the cash record.
void PRNT_CC() {
  OUT_DEV();
  DayReport d{&CSHCNTRL, "CSH:CUR_MONTH", "CSH:DATE", "CSH:CSH_KEY", layout(24, true),
              [](const RecordView& r) { return cash_block(r); }};
  print_day(d);
}

}  // namespace zano::finance
