// ACC_REC and UPD_REC, the daily accounts-receivable list and form, with the
// month sums; AR_MTD and UPD_AR_MTD, the month-to-date list and form.
#include <memory>

#include "common/memory_files.h"
#include "finance/help_topics.h"
#include "finance/windows.h"
#include "finance/zanofin.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::finance {


// Keeps the daily receivable records and their month-to-date figures through two pairs of list and
// form, which share one file and its record buffer. A list is filtered by the month typed in its
// top field and is filled once a valid month is entered. ACC_REC sums the month, puts the sums in
// MEM at each pass and opens AR_MTD on F2 with the month in the record buffer. UPD_AR_MTD accepts
// a typed figure when it equals the sum in MEM, so the sums must be in place first. Amounts are
// whole cents until they are formatted.
std::string money(std::string_view picture, int64_t cents) { return picture_text(picture, money_text(cents)); }

FormField small_money_field(DataFile& file, const FileDecl& decl, DecimalLabel label, int row, int col,
                            std::string_view picture) {
  FormField f = form_field(file, decl, label, row, col, picture);
  // This assignment replaces any check that form_field put there. The limits go with 2 decimal
  // places, so 999999 means 9999.99, which keeps a daily figure narrow enough for the @N-9.2
  // columns of the ACC_REC list.
  f.field.value.check = [](std::string_view v) { return range_refusal(v, 2, -999999, 999999); };
  return f;
}

// The short tone of a date other than today's.
void short_tone() { runtime().tone(125, 50); }

// The month entry of the finance lists: 2 digits with a leading zero.
FieldSpec month_field(int& month) {
  FieldSpec f;
  f.kind = FieldKind::kEntry;
  f.row = 2;
  f.col = 25;
  f.picture = "@N02";
  // The entry works on the caller's own variable, so that variable must outlive the screen. Both
  // lists pass st->month, which their callbacks also hold through the shared pointer.
  f.value = bind_int(month);
  return f;
}

bool valid_month(int m) { return m >= 1 && m <= 12; }

// Limits a list to one month: range puts the month in the buffer as the starting key value, and
// in_range tells whether a record still belongs. Both read st->month when they are called, so a
// newly typed month takes effect without building the list again.
void month_range(ListSpec& l, const std::shared_ptr<MonthList>& st, IntegerLabel month_label) {
  l.range = [st, month_label](RecordView& r) { r.set_long(month_label, st->month); };
  l.in_range = [st, month_label](const RecordView& r) { return r.get_long(month_label) == st->month; };
  // The month has not been checked when the list opens; month_entered does the first fill after it
  // has passed valid_month.
  l.fill_on_open = false;
}

// Runs when the month entry is completed. A month outside 1 to 12 sends the user back to the field
// and leaves the rows and sums as they were.
void month_entered(ListScreen& ls, const std::shared_ptr<MonthList>& st, FieldId field, IntegerLabel month_label,
                   const std::function<void()>& entered) {
  if (!valid_month(st->month)) {
    ls.runtime().beep();
    ls.screen().select(field);
    return;
  }
  if (entered) entered();
  // The order matters: clearing the buffer after setting the month would wipe the month out, and
  // the first page is read from the key values left here.
  ls.file().clear();
  ls.buffer().set_long(month_label, st->month);
  ls.set_records(true);
  ls.fill_first_page();
}

void show_today(Runtime& rt) { rt.screen().text(2, 58, fit(picture_text("@D4", today()), 21)); }


void CLR_MEM() {
  Runtime& rt = runtime();
  // With OR_ROA at zero, the next form no longer demands a matching Other Income figure.
  MEM.OR_ROA = 0;
  rt.screen().open_window({0, 0, 3, 23, Frame::kSingle, {}, 15, 1});
  rt.screen().text(2, 3, "Clearing MEM:OR_ROA");
  // The window has to be drawn before the pause below, or it would close without having been seen.
  rt.refresh();
  rt.tone(0, 30);  // a moment, then on
  rt.screen().close_window();
}

// Edits one daily record. Two values pass through MEM: OR_ROA comes in as the figure that Other
// Income must match, and the day's payments and ROA go out for use elsewhere.
void UPD_REC() {
  Runtime& rt = runtime();
  DataFile& f = RECEV.file();
  FormSpec fs;
  fs.file = &f;
  fs.decl = &kReceivableFile;
  fs.window = {3, 20, 19, 44, Frame::kDouble, {}, 15, 1};
  fs.help = fin_help("UPDR");
  fs.texts = {{2, 10, "Update Accounts Receivable"},
              {5, 15, "Today's Date:"},
              {6, 11, "A\\R Previous Day:"},
              {8, 12, "Today's Charges:"},
              {9, 11, "Today's Payments:"},
              {10, 16, "Today's ROA:"},
              {11, 12, "Today's Adjusts:"},
              {12, 15, "Other Income:"},
              {14, 18, "Total A\\R:"}};
  fs.first_row = 18;
  fs.first_col = 12;
  fs.message_row = 3;
  fs.message_col = 8;
  const FieldId date = fs.add(form_field(f, kReceivableFile, "REC:DATE", 5, 30, "@D1"));
  fs.add(form_field(f, kReceivableFile, "REC:AR_PRVDAY", 6, 28, "@N-10.2"));
  fs.add(small_money_field(f, kReceivableFile, "REC:DAY_CHG", 8, 29));
  fs.add(small_money_field(f, kReceivableFile, "REC:DAY_PMT", 9, 29));
  fs.add(small_money_field(f, kReceivableFile, "REC:DAY_ROA", 10, 29));
  fs.add(small_money_field(f, kReceivableFile, "REC:DAY_ADJ", 11, 29));
  const FieldId other = fs.add(small_money_field(f, kReceivableFile, "REC:DAY_OR", 12, 29));
  // A date other than today's is legitimate, for instance when an older day is corrected, so the
  // rule sounds a tone but still accepts it.
  fs.at(date).rule = [](RecordForm&) {
    if (RECEV.rec().get_long("REC:DATE") != today()) short_tone();
    return true;
  };
  // With OR_ROA at 2500, typing 20.00 puts the field back to 0 and the rule returns false; typing
  // 25.00 passes. With OR_ROA at 0 there is nothing to compare with, so a nonzero entry brings up
  // USER_ADV3 and is kept.
  fs.at(other).rule = [other](RecordForm& form) {
    const int64_t typed = RECEV.rec().get_money("REC:DAY_OR");
    if (MEM.OR_ROA != 0 && typed != MEM.OR_ROA) {
      short_tone();
      RECEV.rec().set_money("REC:DAY_OR", 0);
      form.screen().show(other);
      USER_ADV2();
      return false;
    }
    if (MEM.OR_ROA == 0 && typed != 0) {
      short_tone();
      USER_ADV3();
    }
    return true;
  };
  fs.pause_prompt = "Press Enter to accept";
  fs.pause_row = 18;
  fs.pause_col = 20;
  fs.last_row = 18;
  fs.last_col = 41;
  // OR_ROA is cleared after the pause and not in the field's rule, so the rule can still compare
  // against it if the user goes back to Other Income before accepting.
  fs.after_pause = [](RecordForm&) { CLR_MEM(); };
  fs.calculate = [&rt](RecordForm&) {
    Screen& s = rt.screen();
    RecordView r = RECEV.rec();
    if (MEM.OR_ROA != 0) {
      s.text(12, 3, money("@N-9.2", MEM.OR_ROA), make_attr(15, 1, true));
      s.text(12, 12, "\xC4\xC4\x10");
    } else {
      // Twelve blanks cover what the other branch draws: 9 characters of amount from column 3 and
      // 3 of arrow from column 12.
      s.text(12, 3, std::string(12, ' '));
    }
    s.text(14, 28, money("@N-10.2", day_total(r)));
    s.frame(15, 31, 3, 9, Frame::kSingle);
    s.text(16, 32, "F1 HELP");
    MEM.TODAY_PMT = r.get_money("REC:DAY_PMT");
    MEM.TODAY_ROA = r.get_money("REC:DAY_ROA");
  };
  RecordForm(rt, std::move(fs)).run();
}

void ACC_REC() {
  Runtime& rt = runtime();
  auto st = std::make_shared<MonthList>();
  auto sums = std::make_shared<MonthSums>();
  st->month = int(RECEV.rec().get_long("REC:CUR_MONTH"));
  // Replaces all five sums at once, so figures of two months never mix. A month that is not valid
  // gives zero sums and reads no records.
  auto rebuild = [st, sums] { *sums = valid_month(st->month) ? month_sums(st->month, today()) : MonthSums{}; };

  ListSpec l;
  l.file = &RECEV.file();
  l.decl = &kReceivableFile;
  l.key = "REC:REC_KEY";
  l.window = {1, 1, kScreenRows, kScreenCols, Frame::kDouble, {}, 15, 1};
  l.help = fin_help("ACC_REC");
  l.texts = {{1, 27, "\x10"},
             {1, 28, "ACCOUNTS RECEIVABLE CONTROL"},
             {1, 55, "\x11"},
             {2, 3, kMonthPrompt},
             {2, 44, "Current Date:"},
             {4, 3, "Date"},
             {4, 12, "A\\R PrvDay"},
             {4, 25, "Charges"},
             {4, 33, "Payments"},
             {4, 46, "ROA"},
             {4, 53, "Adjust"},
             {4, 60, "OtherInc"},
             {4, 70, "Total A/R"},
             {20, 3, "Ins: Update"},
             {20, 16, "Enter: Change"},
             {20, 31, "Del: Delete"},
             {20, 44, "F1: Help"},
             {20, 54, "F2: MonthToDate"},
             {20, 71, "Esc: Exit"},
             {22, 3, "Month to Date:"},
             {22, 18, "\xC4\xC4\xC4\x10"},
             {23, 26, "Charges"},
             {23, 35, "Payments"},
             {23, 47, "ROA"},
             {23, 57, "Adjust"},
             {23, 65, "OtherInc"}};
  const FieldId month = l.add_field(month_field(st->month));
  l.row = 6;
  l.col = 2;
  l.rows = 13;
  l.width = 78;
  l.columns = {field_column(3, kReceivableFile, "REC:DATE", "@D1", 8),
               field_column(12, kReceivableFile, "REC:AR_PRVDAY", "@N-10.2"),
               field_column(23, kReceivableFile, "REC:DAY_CHG", "@N-9.2"),
               field_column(32, kReceivableFile, "REC:DAY_PMT", "@N-9.2"),
               field_column(41, kReceivableFile, "REC:DAY_ROA", "@N-9.2"),
               field_column(50, kReceivableFile, "REC:DAY_ADJ", "@N-9.2"),
               field_column(59, kReceivableFile, "REC:DAY_OR", "@N-9.2"),
               text_column(69, 10, [](const RecordView& r) { return money("@N-10.2", day_total(r)); })};
  month_range(l, st, "REC:CUR_MONTH");
  l.form = UPD_REC;
  // A new record gets the month of the list, since without it in_range would leave the record out
  // of the page it was added from.
  l.before_form = [st](ListScreen& ls, int16_t action) {
    if (action == form_action::kAdd) ls.buffer().set_long("REC:CUR_MONTH", st->month);
  };
  // The sums follow every write by the same walk that built them.
  l.after_form = [rebuild](ListScreen&, int16_t, bool written) {
    if (written) rebuild();
  };
  l.keys = {key::fn(2)};
  // F2 opens the month-to-date list, which takes its starting month from the record buffer. Both
  // paths therefore load the buffer first, from the highlighted record or from the typed month. If
  // the highlighted record cannot be read, the page is read again and AR_MTD is not opened. AR_MTD
  // works on the same file, so the page is read again after it returns.
  l.on_key = [st](ListScreen& ls, int k, int field) {
    if (k != key::fn(2)) return;
    if (field == ls.point_field() && ls.records() && !ls.page().empty()) {
      if (ls.read_highlighted() != 0) {
        ls.same_page();
        return;
      }
    } else {
      ls.file().clear();
      ls.buffer().set_long("REC:CUR_MONTH", st->month);
    }
    AR_MTD();
    if (valid_month(st->month) && ls.records()) ls.same_page();
  };
  l.on_pass = [st, sums](ListScreen& ls) {
    Screen& s = ls.runtime().screen();
    ls.buffer().set_long("REC:CUR_MONTH", st->month);
    // The order follows the headings on row 23. Each amount is 10 wide and starts 10 columns after
    // the last, at 22, 32, 42, 52 and 62.
    const int64_t v[5] = {sums->charges, sums->payments, sums->roa, sums->adjustments, sums->other};
    for (int i = 0; i < 5; ++i) s.text(22, 22 + 10 * i, money("@N-10.2", v[i]));
    show_today(ls.runtime());
    // UPD_AR_MTD compares its entries with these five, so they are renewed at every pass,
    // including the one after a rebuild.
    MEM.CHG_MTD = sums->charges;
    MEM.PMT_MTD = sums->payments;
    MEM.ROA_MTD = sums->roa;
    MEM.ADJ_MTD = sums->adjustments;
    MEM.OR_MTD = sums->other;
  };
  l.on_field = [st, month, rebuild](ListScreen& ls, int field, int) {
    if (field != month) return;
    month_entered(ls, st, month, "REC:CUR_MONTH", rebuild);
  };
  ListScreen(rt, std::move(l)).run();
}

// Takes the five month-to-date figures by hand and checks each against the sum that ACC_REC left
// in MEM. The date is shown as text, not as a field, so it cannot be changed here.
void UPD_AR_MTD() {
  Runtime& rt = runtime();
  DataFile& f = RECEV.file();
  FormSpec fs;
  fs.file = &f;
  fs.decl = &kReceivableFile;
  fs.window = {5, 25, 13, 36, Frame::kDouble, {}, 15, 1};
  fs.texts = {{3, 6, "Enter Month to Date Values"},
              {5, 15, "Date:"},
              {6, 8, "Charges MTD:"},
              {7, 7, "Payments MTD:"},
              {8, 12, "ROA MTD:"},
              {9, 9, "Adjust MTD:"},
              {10, 3, "Other Income MTD:"}};
  fs.first_row = 5;
  fs.first_col = 30;
  fs.message_row = 11;
  fs.message_col = 4;
  struct Check {
    DecimalLabel label;
    const int64_t* sum;
    int row;
  };
  // The table holds addresses, not amounts, so it can be static: a rule reads the current sum at
  // the moment it checks.
  static const Check kChecks[] = {{"REC:CHG_MTD", &MEM.CHG_MTD, 6},
                                  {"REC:PMT_MTD", &MEM.PMT_MTD, 7},
                                  {"REC:ROA_MTD", &MEM.ROA_MTD, 8},
                                  {"REC:ADJ_MTD", &MEM.ADJ_MTD, 9},
                                  {"REC:OR_MTD", &MEM.OR_MTD, 10}};
  for (const Check& c : kChecks) {
    const FieldId id = fs.add(form_field(f, kReceivableFile, c.label, c.row, 20, "@N-10.2"));
    // With CHG_MTD at 125000, only 1250.00 is accepted. Any other figure is set back to 0 and
    // shown again, so a wrong amount does not stay in the record buffer.
    fs.at(id).rule = [c, id](RecordForm& form) {
      if (RECEV.rec().get_money(c.label) == *c.sum) return true;
      if (*c.sum > kMaxMoney || *c.sum < -kMaxMoney) {
        // No figure the field holds could ever match: say so once.
        message_window("Month sum too large for this form");
      } else {
        form.refuse("Not the month's sum");
      }
      RECEV.rec().set_money(c.label, 0);
      form.screen().show(id);
      return false;
    };
  }
  fs.pause_prompt = "Press Enter to accept";
  fs.pause_row = 12;
  fs.pause_col = 9;
  fs.last_row = 12;
  fs.last_col = 30;
  // The form calls calculate again and again; this flag limits the USER_ADV notice about an older
  // date to once for each opening of the form.
  auto opened = std::make_shared<bool>(false);
  fs.calculate = [&rt, opened](RecordForm&) {
    Screen& s = rt.screen();
    s.hline(4, 2, 34);
    s.text(5, 22, picture_text("@D1", RECEV.rec().get_long("REC:DATE")));
    if (!*opened) {
      *opened = true;
      if (RECEV.rec().get_long("REC:DATE") != today()) USER_ADV();
    }
  };
  RecordForm(rt, std::move(fs)).run();
}

// Lists the month-to-date figures, starting from the month the caller left in the record buffer.
// It keeps its own MonthList, so a month typed here does not change the one in ACC_REC.
void AR_MTD() {
  Runtime& rt = runtime();
  SavedFormAction kept;
  auto st = std::make_shared<MonthList>();
  st->month = int(RECEV.rec().get_long("REC:CUR_MONTH"));
  ListSpec l;
  l.file = &RECEV.file();
  l.decl = &kReceivableFile;
  l.key = "REC:REC_KEY";
  l.window = {1, 1, 21, kScreenCols, Frame::kDouble, {}, 15, 1};
  l.help = fin_help("AR_MTD");
  l.texts = {{1, 24, "ACCOUNTS RECEIVABLE: MONTH TO DATE"},
             {2, 3, kMonthPrompt},
             {2, 44, "Current Date:"},
             {4, 5, "Date"},
             {4, 13, "A\\R_FOM"},
             {4, 22, "Chgs_MTD"},
             {4, 31, "Pymts_MTD"},
             {4, 43, "ROA_MTD"},
             {4, 51, "Adjst_MTD"},
             {4, 62, "OInc_MTD"},
             {4, 71, "Total A\\R"},
             {19, 8, "To Input MTD Values:"},
             {20, 3, "Highlight Record & Press Enter"},
             {19, 36, "Print Acct Rec Control:"},
             {20, 44, "Press"},
             {19, 63, "Help: Press F1"},
             {20, 63, "Exit: Press Esc"}};
  const FieldId month = l.add_field(month_field(st->month));
  l.row = 6;
  l.col = 2;
  l.rows = 12;
  l.width = 78;
  // Works from the month in the row's own record. Two columns call it, so each displayed row looks
  // up the first-of-month figure twice.
  auto fom = [](const RecordView& r) {
    // The ARFOM buffer is the list's to use: nothing else reads it meanwhile.
    return first_of_month(int(r.get_long("REC:CUR_MONTH")));
  };
  l.columns = {field_column(2, kReceivableFile, "REC:DATE", "@D1", 8),
               text_column(10, 10, [fom](const RecordView& r) { return money("@N-10.2", fom(r)); }),
               field_column(20, kReceivableFile, "REC:CHG_MTD", "@N-10.2"),
               field_column(30, kReceivableFile, "REC:PMT_MTD", "@N-10.2"),
               field_column(40, kReceivableFile, "REC:ROA_MTD", "@N-10.2"),
               field_column(50, kReceivableFile, "REC:ADJ_MTD", "@N-10.2"),
               field_column(60, kReceivableFile, "REC:OR_MTD", "@N-10.2"),
               text_column(70, 10, [fom](const RecordView& r) {
                 return money("@N-10.2", month_to_date_total(r, fom(r)));
               })};
  month_range(l, st, "REC:CUR_MONTH");
  // Shared between on_pass, which sets it from the current page, and the form callback, which has
  // no access to the list and needs it to choose the sound.
  auto empty = std::make_shared<bool>(true);
  l.form = [empty] {
    // The list only changes: Ins (the bell) and a key on an empty list (a
    // low tone) add nothing, Del deletes nothing.
    if (FORM_ACTION == form_action::kAdd) {
      if (*empty)
        runtime().tone(16, 50);
      else
        runtime().beep();
      return;
    }
    if (FORM_ACTION == form_action::kDelete) {
      runtime().beep();
      return;
    }
    UPD_AR_MTD();
  };
  l.keys = {key::fn(6), key::fn(7)};
  // Only F6 and F7 are in keys, so the else branch is F6. Either key works whatever the screen
  // suggests. From the list, the highlighted record is read first so that the print routine finds
  // it in the buffer; if that fails, nothing is printed.
  l.on_key = [](ListScreen& ls, int k, int field) {
    if (field == ls.point_field() && ls.records() && !ls.page().empty() && ls.read_highlighted() != 0) {
      ls.same_page();
      return;
    }
    if (k == key::fn(7))
      PRNT_AR();
    else
      LASER_AR();
    if (ls.records() && !ls.page().empty()) ls.same_page();
  };
  l.on_pass = [st, empty](ListScreen& ls) {
    Screen& s = ls.runtime().screen();
    *empty = ls.page().empty();
    ls.buffer().set_long("REC:CUR_MONTH", st->month);
    show_today(ls.runtime());
    // Completes the "Press" text on row 20 with the key for the printer that is set up: F6 when
    // the LASER flag reads Yes, F7 otherwise.
    s.text(20, 50, clip(laser_flag().get_raw("LASER")) == "Yes" ? "F6" : "F7");
  };
  l.on_field = [st, month](ListScreen& ls, int field, int) {
    if (field != month) return;
    // This list shows no sums, so there is nothing to rebuild before the page is filled.
    month_entered(ls, st, month, "REC:CUR_MONTH", nullptr);
  };
  ListScreen(rt, std::move(l)).run();
}

}  // namespace zano::finance
