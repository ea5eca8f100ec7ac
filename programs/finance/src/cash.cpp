// CSH_CNTRL and UPD_CSH, the daily cash control; AR_FOM and UPD_ARFOM, the
// first-of-month receivables.
#include <memory>

#include "finance/help_topics.h"
#include "finance/windows.h"
#include "finance/zanofin.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::finance {

namespace {

// Cents, from the opening cash, the day's payments and its ROA. The three sums here are derived
// from the record each time and not stored, so the form and the list agree by calling the same
// functions.
int64_t total_cash(const RecordView& r) {
  return r.get_money("CSH:OPEN_COH") + r.get_money("CSH:DAY_PMT") + r.get_money("CSH:DAY_ROA");
}
int64_t total_deposit(const RecordView& r) { return r.get_money("CSH:BANK_DEPOS") + r.get_money("CSH:CC_DEPOS"); }
// With 100.00 opening cash, 250.00 payments and 50.00 ROA, total cash is 400.00; less 20.00 paid
// out and deposits of 300.00 and 40.00, the ending cash is 40.00.
int64_t ending_cash(const RecordView& r) { return total_cash(r) - r.get_money("CSH:PAID_OUT") - total_deposit(r); }

}  // namespace

// Edits the record in the CSHCNTRL buffer, which CSH_CNTRL's list shares; CSH:CUR_MONTH has no
// field here, so the list has to set it before an add.
void UPD_CSH() {
  Runtime& rt = runtime();
  DataFile& f = CSHCNTRL.file();
  FormSpec fs;
  fs.file = &f;
  fs.decl = &kCashControlFile;
  fs.window = {6, 25, 17, 39, Frame::kSingle, {}, 15, 1};
  fs.help = fin_help("UPDCSH");
  fs.texts = {{2, 11, "Update Cash Control"},
              {5, 12, "Date:"},
              {6, 5, "Opening COH:"},
              {7, 8, "Payments:"},
              {8, 13, "ROA:"},
              {9, 6, "Total Cash:"},
              {10, 8, "Paid Out:"},
              {11, 4, "Bank Deposit:"},
              {12, 6, "CC Deposit:"},
              {13, 3, "Total Deposit:"},
              {14, 6, "Ending COH:"}};
  fs.first_row = 14;
  fs.first_col = 26;
  fs.message_row = 3;
  fs.message_col = 6;
  const FieldId date = fs.add(form_field(f, kCashControlFile, "CSH:DATE", 5, 18, "@D1"));
  fs.add(small_money_field(f, kCashControlFile, "CSH:OPEN_COH", 6, 17));
  const FieldId pmt = fs.add(small_money_field(f, kCashControlFile, "CSH:DAY_PMT", 7, 17));
  const FieldId roa = fs.add(small_money_field(f, kCashControlFile, "CSH:DAY_ROA", 8, 17));
  fs.add(small_money_field(f, kCashControlFile, "CSH:PAID_OUT", 10, 17));
  fs.add(small_money_field(f, kCashControlFile, "CSH:BANK_DEPOS", 11, 17));
  fs.add(small_money_field(f, kCashControlFile, "CSH:CC_DEPOS", 12, 17));
  // Another day's date only sounds the tone; the rule still returns true, so the date is accepted.
  fs.at(date).rule = [](RecordForm&) {
    if (CSHCNTRL.rec().get_long("CSH:DATE") != today()) short_tone();
    return true;
  };
  // Payments and ROA must be the daily form's.
  auto must_equal = [](DecimalLabel label, const int64_t* wanted, FieldId id) {
    // The figure is held by pointer, so it is read when the rule runs, not when the form is built.
    // If the daily form last showed 250.00 and 25.00 is typed, the entry is refused, the buffer
    // goes back to zero and the field is shown again, since the screen would otherwise keep the
    // typed amount. Until the daily form has set a figure, it is 0 and only 0 passes.
    return [label, wanted, id](RecordForm& form) {
      if (CSHCNTRL.rec().get_money(label) == *wanted) return true;
      form.refuse("Not today's figure at right");
      CSHCNTRL.rec().set_money(label, 0);
      form.screen().show(id);
      return false;
    };
  };
  fs.at(pmt).rule = must_equal("CSH:DAY_PMT", &MEM.TODAY_PMT, pmt);
  fs.at(roa).rule = must_equal("CSH:DAY_ROA", &MEM.TODAY_ROA, roa);
  fs.pause_prompt = "Press Enter to Accept";
  fs.pause_row = 16;
  fs.pause_col = 7;
  fs.last_row = 16;
  fs.last_col = 28;
  // Works out the three totals from the buffer as it stands, so they follow the amounts entered.
  fs.calculate = [&rt](RecordForm&) {
    Screen& s = rt.screen();
    RecordView r = CSHCNTRL.rec();
    s.hline(4, 2, 37);
    // The box right of the entry fields holds the two figures the payments and ROA rules compare
    // with; their refusal text points to it.
    s.frame(6, 28, 4, 11, Frame::kSingle);
    s.text(6, 30, "Today's");
    s.text(7, 29, money("@N-9.2", MEM.TODAY_PMT));
    s.text(8, 29, money("@N-9.2", MEM.TODAY_ROA));
    s.text(9, 30, "Pymt&ROA");
    s.text(9, 17, money("@N-9.2", total_cash(r)));
    s.text(13, 17, money("@N-9.2", total_deposit(r)));
    s.text(14, 17, money("@N-9.2", ending_cash(r)));
    s.frame(14, 31, 3, 8, Frame::kSingle);
    s.text(15, 33, "F1");
    s.text(16, 33, "HELP");
  };
  RecordForm(rt, std::move(fs)).run();
}

void CSH_CNTRL() {
  Runtime& rt = runtime();
  // The month field and the callbacks below all work on this one month. The field takes it by
  // reference, so it must live until the list has finished running.
  auto st = std::make_shared<MonthList>();
  // The list starts on the month left in the CSHCNTRL buffer, so what was read or set there
  // beforehand decides it.
  st->month = int(CSHCNTRL.rec().get_long("CSH:CUR_MONTH"));
  ListSpec l;
  l.file = &CSHCNTRL.file();
  l.decl = &kCashControlFile;
  l.key = "CSH:CSH_KEY";
  l.window = {1, 1, kScreenRows, kScreenCols, Frame::kDouble, {}, 15, 1};
  l.help = fin_help("CSHCNTRL");
  l.texts = {{1, 32, "DAILY CASH CONTROL"},
             {2, 3, kMonthPrompt},
             {2, 44, "Current Date:"},
             {4, 5, "Date"},
             {4, 12, "Begin_COH"},
             {4, 22, "Payments"},
             {4, 35, "ROA"},
             {4, 44, "Total"},
             {4, 51, "Paid_Out"},
             {4, 61, "Deposits"},
             {4, 72, "End_COH"},
             {24, 3, "Ins: Update"},
             {24, 17, "Enter: Change"},
             {24, 33, "Del: Delete"},
             {24, 46, "F1: Help"},
             {24, 57, "F7: Print Cash Control"}};
  const FieldId month = l.add_field(month_field(st->month));
  l.row = 6;
  l.col = 2;
  l.rows = 17;
  l.width = 78;
  // Wraps a sum in a 9-character text column, for amounts that have no field of their own in the
  // record.
  auto amount = [](int col, std::function<int64_t(const RecordView&)> v) {
    return text_column(col, 9, [v](const RecordView& r) { return money("@N-9.2", v(r)); });
  };
  l.columns = {field_column(3, kCashControlFile, "CSH:DATE", "@D1", 8),
               field_column(12, kCashControlFile, "CSH:OPEN_COH", "@N-9.2"),
               field_column(21, kCashControlFile, "CSH:DAY_PMT", "@N-9.2"),
               field_column(31, kCashControlFile, "CSH:DAY_ROA", "@N-9.2"),
               amount(41, total_cash),
               field_column(50, kCashControlFile, "CSH:PAID_OUT", "@N-9.2"),
               amount(60, total_deposit),
               amount(70, ending_cash)};
  month_range(l, st, "CSH:CUR_MONTH");
  l.form = UPD_CSH;
  // A new record gets the list's month, without which it would not belong to the month being
  // shown. Other actions leave the record's own month alone.
  l.before_form = [st](ListScreen& ls, int16_t action) {
    if (action == form_action::kAdd) ls.buffer().set_long("CSH:CUR_MONTH", st->month);
  };
  l.keys = {key::fn(7)};
  l.on_key = [st](ListScreen& ls, int k, int field) {
    if (k != key::fn(7)) return;
    // With the highlight on a record, that record is read into the buffer before printing; if the
    // read fails, the page is shown again and nothing is printed.
    if (field == ls.point_field() && ls.records() && !ls.page().empty()) {
      if (ls.read_highlighted() != 0) {
        ls.same_page();
        return;
      }
    } else {
      // From the month field or with an empty list, the buffer is cleared first, so PRNT_CC finds
      // only the month in it and no values of an earlier record.
      ls.file().clear();
      ls.buffer().set_long("CSH:CUR_MONTH", st->month);
    }
    PRNT_CC();
    if (ls.records() && !ls.page().empty()) ls.same_page();
  };
  l.on_pass = [st](ListScreen& ls) {
    // Reading records overwrites the buffer's month, so each pass sets it again from the shared
    // value.
    ls.buffer().set_long("CSH:CUR_MONTH", st->month);
    show_today(ls.runtime());
  };
  l.on_field = [st, month](ListScreen& ls, int field, int) {
    if (field == month) month_entered(ls, st, month, "CSH:CUR_MONTH", nullptr);
  };
  ListScreen(rt, std::move(l)).run();
}

void UPD_ARFOM() {
  Runtime& rt = runtime();
  DataFile& f = ARFOM.file();
  FormSpec fs;
  fs.file = &f;
  fs.decl = &kArFirstOfMonthFile;
  fs.window = {0, 0, 9, 36, Frame::kDouble, {}, 15, 1};
  fs.texts = {{2, 7, "Enter First of Month A\\R"}, {5, 9, "Current Month:"}, {6, 4, "First of Month A/R:"}};
  fs.first_row = 3;
  fs.first_col = 34;
  fs.message_row = 3;
  fs.message_col = 4;
  const FieldId month = fs.add(form_field(f, kArFirstOfMonthFile, "ARF:CUR_MONTH", 5, 24, "@N02"));
  fs.add(form_field(f, kArFirstOfMonthFile, "ARF:AR_FOM", 6, 24, "@N-10.2"));
  // Month 0 or 13 is refused, but unlike the cash form's figures the typed value stays in the
  // buffer to be corrected.
  fs.at(month).rule = [](RecordForm& form) {
    if (valid_month(int(ARFOM.rec().get_long("ARF:CUR_MONTH")))) return true;
    form.refuse("Month must be 01 to 12");
    return false;
  };
  fs.pause_prompt = "Enter to accept; Esc to edit";
  fs.pause_row = 8;
  fs.pause_col = 5;
  fs.last_row = 8;
  fs.last_col = 33;
  RecordForm(rt, std::move(fs)).run();
}

// Shows the whole ARFOM file in key order, with no month limit. The 12 rows fit a year at one
// record a month; should a month have two, first_of_month uses the first in key order.
void AR_FOM() {
  ListSpec l;
  l.file = &ARFOM.file();
  l.decl = &kArFirstOfMonthFile;
  l.key = "ARF:ARFOM_KEY";
  l.window = {0, 0, 18, 27, Frame::kDouble, {}, 15, 1};
  l.help = fin_help("ARFOM");
  l.texts = {{2, 3, "Month"}, {2, 10, "1st of Month A/R"}, {17, 9, "F1 for Help"}};
  l.row = 4;
  l.col = 2;
  l.rows = 12;
  l.width = 24;
  l.columns = {field_column(4, kArFirstOfMonthFile, "ARF:CUR_MONTH", "@N02"),
               field_column(12, kArFirstOfMonthFile, "ARF:AR_FOM", "@N-10.2")};
  l.form = UPD_ARFOM;
  ListScreen(runtime(), std::move(l)).run();
}

}  // namespace zano::finance
