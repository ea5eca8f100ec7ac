// EXTRACT, PRNTDLG, MTHSEL, MTHRUN, OCHGMON, PRNTOB and ACCTAGE: the
// programs the finance menus run by name.
#include <cstdio>
#include <map>
#include <set>

#include "common/output_device.h"
#include "finance/report_programs.h"
#include "finance/windows.h"
#include "finance/zanofin.h"
#include "runtime/keys.h"
#include "runtime/report.h"
#include "runtime/terminal_backend.h"
#include "runtime/values.h"

namespace zano::finance {

namespace {

// Runs the finance reports as separate programs, each with a framed screen, an exit code and, for
// most, a printed page. EXTRACT and MTHSEL read the service entries and write a day's or a month's
// share to a small file. PRNTDLG reads the day file, while MTHRUN and OCHGMON read the month file,
// so the matching selection has to run first. PRNTOB and ACCTAGE go straight to the service
// entries and group them by patient. Printed reports are built as a vector of lines and sent
// through print_lines, and run_report_program opens and closes the data files around it all.
constexpr int kFirstRow = 4;
constexpr int kLastRow = 21;

// The programs' screen: a framed title, lines from row 4, and the closing
// "Press any key to continue".
class ProgramScreen {
 public:
  // Opens a window that finish closes, so every way out of a program has to go through finish.
  ProgramScreen(Runtime& rt, std::string_view title) : rt_(rt) {
    Screen& s = rt.screen();
    s.open_window({1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 15, 1});
    s.frame(1, 1, kScreenRows - 1, kScreenCols, Frame::kDouble);
    s.text_centred(2, 2, kScreenCols - 2, title);
    s.hide_cursor();
  }
  // A line wider than the frame goes on, indented, on the next row from its
  // last gap that fits, so no figure is cut off.
  void line(std::string_view text) {
    constexpr size_t kWidth = kScreenCols - 6;
    while (text.size() > kWidth && row_ <= kLastRow) {
      // Looks first for a gap of three spaces, the kind figures_line puts between figures, so that
      // an amount stays beside its name. The search starts at kWidth - 3 so that the whole gap
      // lies within the width. A single space is the second choice; with no usable gap the loop
      // ends and the text is cut to the width.
      size_t gap = text.rfind("   ", kWidth - 3), skip = 3;
      if (gap == std::string_view::npos || gap == 0) gap = text.rfind(' ', kWidth - 1), skip = 1;
      if (gap == std::string_view::npos || gap == 0) break;
      put(text.substr(0, gap));
      text.remove_prefix(gap + skip);
      indent_ = 2;
    }
    put(text.substr(0, kWidth - indent_));
    indent_ = 0;
  }
  // Uses the row just below the last text row, so a message neither takes up a line nor scrolls
  // anything. A new message replaces the one before.
  void progress(std::string_view text) {
    rt_.screen().blank(kLastRow + 1, 2, 1, kScreenCols - 2);
    rt_.screen().text(kLastRow + 1, 4, text);
    rt_.refresh();
  }
  // Wipes the progress message, waits for a key so the result can be read, and hands the code back
  // unchanged, which lets callers write return scr.finish(1).
  int finish(int code) {
    rt_.screen().blank(kLastRow + 1, 2, 1, kScreenCols - 2);
    rt_.screen().text_centred(kLastRow + 2, 2, kScreenCols - 2, "Press any key to continue");
    rt_.wait_key();
    rt_.screen().close_window();
    return code;
  }

 private:
  void put(std::string_view text) {
    // Rows 4 to 21 give 18 lines; further ones are dropped so they do not overwrite the progress
    // row or the frame.
    if (row_ > kLastRow) return;
    rt_.screen().text(row_++, 4 + indent_, text);
    rt_.refresh();
  }

  Runtime& rt_;
  int row_ = kFirstRow;
  int indent_ = 0;
};

std::string amount(int64_t cents, int width = 11) { return money("@N-" + std::to_string(width) + ".2", cents); }
// A zero date becomes 8 blanks, the width of a printed date, so the columns after it stay in line.
std::string date_text(StandardDate d) { return d == 0 ? std::string(8, ' ') : picture_text("@D1", d); }
std::string cut(std::string s, size_t w) { return fit(s, w); }
// An amount without its padding.
std::string bare(int64_t cents) {
  std::string a = amount(cents);
  // For an amount that is all blanks the search returns npos; the min turns that into the string's
  // length, so the result is an empty string and substr does not throw.
  return a.substr(std::min(a.find_first_not_of(' '), a.size()));
}

// Prints the lines through the output device window, to the printer or to
// FINANCE\<disk name>; what happened, for the screen.
std::string print_lines(const std::string& program, const std::string& disk_name,
                        const std::vector<std::string>& lines) {
  OutputDeviceSpec spec;
  spec.name = program;
  spec.window = output_device_window(0, 0);
  spec.disk_name = [disk_name] { return disk_name; };
  spec.target_width = 20;  // "FINANCE\12_20_26.LOG" whole
  // A false result ends the report before anything is opened. The returned sentence goes on the
  // screen as it is, and the programs still finish with code 0.
  if (!run_output_device(runtime(), spec)) return "Nothing printed.";
  Report r;
  if (!r.open(OUT_TARGET)) return "Nothing printed: " + OUT_TARGET + " cannot be opened.";
  bool ok = true;
  // The call stands before && ok so that it runs even after a failure: the remaining lines are
  // still sent and the report is still closed, while one failure is enough to keep ok false.
  for (const std::string& l : lines) ok = r.print(Band().at(1, l).raw("\r\n")) && ok;
  ok = r.print(Band::of("\f")) && ok;
  ok = r.close() && ok;
  if (!ok) return "Printing to " + OUT_TARGET + " failed.";
  return report_target_is_printer(OUT_TARGET) ? "Printed." : "Written to " + OUT_TARGET + ".";
}

// The three spaces between the figures are where ProgramScreen::line prefers to break a long line.
std::string figures_line(const Figures& f) {
  return "Charges " + bare(f.charges) + "   Payments " + bare(f.payments) + "   ROA " +
         bare(f.roa) + "   Adjustments " + bare(f.adjustments) + "   Other Income " +
         bare(f.other);
}

StandardDate month_start(int month, int year) { return date_from_parts(uint16_t(month), 1, uint16_t(year)); }
// Takes the day before the first of the next month, so month lengths and leap years need no table:
// for February 2024 it is March 1 less one day, February 29. December is set apart because month
// 13 does not exist.
StandardDate month_end(int month, int year) {
  return month == 12 ? date_from_parts(12, 31, uint16_t(year)) : date_from_parts(uint16_t(month + 1), 1, uint16_t(year)) - 1;
}

// The selected month's file: its month and year, and the entries.
struct SelectedMonth {
  int month = 0, year = 0;
  std::vector<Entry> entries;
};
// Returns an empty string on success and otherwise the reason, worded to fit inside no_month's
// brackets. The first line must give both numbers, as in MONTH, tab, 03, tab, 2026, and they must
// lie in the ranges MTHSEL allows, because the date functions below rely on them.
std::string read_month(SelectedMonth* m) {
  std::string first;
  std::string why = read_entry_file(kMonthFile, &first, &m->entries);
  if (!why.empty()) return why;
  if (std::sscanf(first.c_str(), "MONTH\t%d\t%d", &m->month, &m->year) != 2 || !valid_month(m->month) ||
      m->year < 1801 || m->year > 2099)
    return std::string(kMonthFile) + " is damaged";
  return {};
}

// The shared way out for the programs that need a month file: it says why there is none and which
// program makes one, then returns 1.
int no_month(ProgramScreen& scr, const std::string& why) {
  scr.line("No month is selected (" + why + ").");
  scr.line("Run Select Records for Month (MTHSEL) from the Special Reports Menu first.");
  return scr.finish(1);
}

std::string month_title(const SelectedMonth& m) {
  std::string d = picture_text("@D4", month_start(m.month, m.year));  // "March 1, 2026"
  // Borrows the month's name from the long date by keeping what stands before the first space,
  // then adds the year: March 1, 2026 becomes March 2026.
  size_t sp = d.find(' ');
  return (sp == std::string::npos ? d : d.substr(0, sp)) + " " + std::to_string(m.year);
}

}  // namespace

int EXTRACT() {
  Runtime& rt = runtime();
  ProgramScreen scr(rt, "Extract Records for Today");
  // The date is taken once, so the selection, the file name and the header agree even if midnight
  // passes during the run.
  const StandardDate day = today();
  scr.progress("Reading SERVICE.DAT ...");
  std::vector<Entry> all;
  if (int rc = read_entries(&all); rc != 0) {
    scr.line(std::string("SERVICE.DAT cannot be read: ") + record_error_text(rc) + ". Nothing extracted.");
    return scr.finish(1);
  }
  std::vector<Entry> todays;
  for (const Entry& e : all)
    if (entry_between(e, day, day)) todays.push_back(e);
  const std::string name = daily_file_name(day);
  // The file is written before anything is counted or reported, so the screen does not announce an
  // extract that failed.
  std::string why = write_entry_file(name, "DAY\t" + std::to_string(day), todays);
  if (!why.empty()) {
    scr.line("Nothing extracted: " + why + ".");
    return scr.finish(1);
  }
  int enc = 0, post = 0, other = 0;
  for (const Entry& e : todays) {
    // Other income is told by its kind. Of the rest, an entry charged today is an encounter; one
    // charged on another day is here for its credit side and counts as a posting.
    if (e.kind == "OREV")
      ++other;
    else if (e.charge_date == day)
      ++enc;
    else
      ++post;
  }
  scr.line("Records of " + clip(picture_text("@D4", day)) + " extracted into " + name + ":");
  scr.line("  " + std::to_string(enc) + " encounters, " + std::to_string(post) + " postings, " +
           std::to_string(other) + " other income.");
  scr.line("");
  scr.line(figures_line(figures_between(todays, day, day)));
  scr.line("");
  scr.line("The Daily Log Report prints them.");
  return scr.finish(0);
}

// Prints today's extract from the file EXTRACT wrote, not from the service entries, so changes
// made since then show up only after another extract.
int PRNTDLG() {
  Runtime& rt = runtime();
  ProgramScreen scr(rt, "Daily Log Report");
  const StandardDate day = today();
  const std::string name = daily_file_name(day);
  std::string first;
  std::vector<Entry> entries;
  std::string why = read_entry_file(name, &first, &entries);
  if (!why.empty()) {
    scr.line("No daily file for today (" + why + ").");
    scr.line("Run Extract Records for Today from the main menu first.");
    return scr.finish(1);
  }
  const Figures f = figures_between(entries, day, day);
  std::vector<std::string> out;
  out.push_back("Daily Log   " + clip(picture_text("@D4", day)));
  out.push_back("");
  out.push_back(" EncNo ID_No Name                  Dr      Charges   Payments        ROA     Adjust   OtherInc");
  for (const Entry& e : entries) {
    // An entry can be charged on one day and credited on another, and each side prints only if its
    // own date is today. A visit charged yesterday at 50.00 and paid today with 20.00 shows
    // charges of 0 and payments of 20.00, which keeps the rows in step with the totals.
    const bool charged = e.charge_date == day, credited = e.credit_date == day;
    out.push_back(picture_text("@N6", e.enc) + " " + picture_text("@N5", e.id) + " " + cut(e.name, 21) + " " +
                  cut(e.doctor, 5) + amount(charged ? e.charges : 0) + amount(credited ? e.payments : 0) +
                  amount(credited ? e.roa : 0) + amount(credited ? e.adjustments : 0) +
                  amount(credited ? e.other : 0));
  }
  out.push_back(std::string(94, '-'));
  // The label fills 40 characters, the width of the columns before the amounts: 6 + 1 + 5 + 1 + 21
  // + 1 + 5.
  out.push_back(fit("Totals", 40) + amount(f.charges) + amount(f.payments) + amount(f.roa) +
                amount(f.adjustments) + amount(f.other));
  out.push_back("");
  out.push_back("For the daily A/R form: " + figures_line(f));
  scr.line(std::to_string(entries.size()) + " records of " + clip(picture_text("@D4", day)) + " in " + name + ".");
  scr.line("");
  scr.line("Today's Charges  " + amount(f.charges));
  scr.line("Today's Payments " + amount(f.payments));
  scr.line("Today's ROA      " + amount(f.roa));
  scr.line("Today's Adjusts  " + amount(f.adjustments));
  scr.line("Other Income     " + amount(f.other));
  scr.line("");
  scr.line(print_lines("PRNTDLG", finance_report_name(day, "LOG"), out));
  return scr.finish(0);
}

// Asks for a month and year, starting from today's, and writes that month's entries to the month
// file. The file is not touched until the user has confirmed and the entries have been read.
int MTHSEL() {
  Runtime& rt = runtime();
  ProgramScreen scr(rt, "Select Records for Month");
  uint16_t m0 = 0, d0 = 0, y0 = 0;
  date_to_parts(today(), m0, d0, y0);
  int month = m0, year = y0;
  ScreenSpec spec;
  spec.window = {0, 0, 8, 40, Frame::kDouble, {}, 15, 1};
  spec.texts = {{2, 10, "Select Records for Month"}, {4, 6, "Month (01-12):"}, {5, 6, "Year:"}};
  // Hidden fields stand before and after the visible ones. Arriving at the first with Esc means
  // leaving, and arriving at the last means that month, year and pause were all passed.
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec m;
  m.kind = FieldKind::kEntry;
  m.row = 4;
  m.col = 22;
  m.picture = "@N02";
  m.value = bind_int(month);
  // The year starts as a copy of the month entry and keeps its kind and column; row, picture and
  // bound variable are then changed.
  FieldSpec y = m;
  y.row = 5;
  y.picture = "@N04";
  y.value = bind_int(year);
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 7;
  pause.col = 6;
  pause.prompt = "Press Enter to select";
  const FieldId first = spec.add(hidden), mf = spec.add(m), yf = spec.add(y), pf = spec.add(pause),
                last = spec.add(hidden);
  EntryScreen es(rt, spec);
  // Clears the last key so that an Esc from before this screen cannot be taken for a wish to leave
  // when the loop looks at it.
  rt.set_last_key(0);
  es.open();
  es.show();
  bool chosen = false;
  for (;;) {
    es.clear_alerts();
    es.alert(key::kCtrlEsc);
    es.accept();
    const int k = rt.last_key();
    // Ctrl-Esc is tested before the field checks, so the user can leave even while the month or
    // year is out of range.
    if (k == key::kCtrlEsc) break;
    if (es.field() == first) {
      if (k == key::kEsc) break;
    } else if (es.field() == mf && !valid_month(month)) {
      rt.message_box("The month must be 01 to 12.");
      es.select(mf);
    } else if (es.field() == yf && (year < 1801 || year > 2099)) {
      rt.message_box("The year must be 1801 to 2099.");
      es.select(yf);
    } else if (es.field() == pf && k != key::kEnter) {
      // Only Enter confirms the pause; any other key that ends it beeps and returns to it.
      rt.beep();
      es.select(pf);
    } else if (es.field() == last) {
      chosen = true;
      break;
    }
  }
  es.close();
  if (!chosen) {
    scr.line("No month selected; " + std::string(kMonthFile) + " is as it was.");
    return scr.finish(0);
  }
  scr.progress("Reading SERVICE.DAT ...");
  std::vector<Entry> all;
  if (int rc = read_entries(&all); rc != 0) {
    scr.line(std::string("SERVICE.DAT cannot be read: ") + record_error_text(rc) + ". Nothing selected.");
    return scr.finish(1);
  }
  const StandardDate from = month_start(month, year), to = month_end(month, year);
  std::vector<Entry> picked;
  for (const Entry& e : all)
    if (entry_between(e, from, to)) picked.push_back(e);
  char head[32];
  // This is the line read_month parses, so the two must change together. With month and year
  // already checked it has 13 characters, as for March 2026, well within the 32 of head.
  std::snprintf(head, sizeof head, "MONTH\t%02d\t%04d", month, year);
  std::string why = write_entry_file(kMonthFile, head, picked);
  if (!why.empty()) {
    scr.line("Nothing selected: " + why + ".");
    return scr.finish(1);
  }
  // Serves only to word the title, so its entries are left empty.
  SelectedMonth sm{month, year, {}};
  scr.line(std::to_string(picked.size()) + " records of " + month_title(sm) + " selected into " +
           std::string(kMonthFile) + ".");
  scr.line("The Monthly Business Summary and the Office Charge Analysis report on them.");
  return scr.finish(0);
}

int MTHRUN() {
  Runtime& rt = runtime();
  ProgramScreen scr(rt, "Monthly Business Summary");
  SelectedMonth m;
  if (std::string why = read_month(&m); !why.empty()) return no_month(scr, why);
  const StandardDate from = month_start(m.month, m.year), to = month_end(m.month, m.year);
  std::vector<std::string> out;
  out.push_back("Monthly Business Summary   " + month_title(m));
  out.push_back("");
  out.push_back("Date         Charges   Payments        ROA     Adjust   OtherInc");
  // Goes through all entries once for each day of the month. A day is left out only when every
  // figure is zero; one with equal charges and payments still prints, because the fields are
  // compared singly and not netted.
  for (StandardDate d = from; d <= to; ++d) {
    Figures f = figures_between(m.entries, d, d);
    if (f == Figures{}) continue;
    out.push_back(date_text(d) + amount(f.charges) + amount(f.payments) + amount(f.roa) + amount(f.adjustments) +
                  amount(f.other));
  }
  const Figures t = figures_between(m.entries, from, to);
  out.push_back(std::string(63, '-'));
  // The date takes 8 characters and the five amounts 11 each, which makes the 63 of the rule
  // above.
  out.push_back(fit("Total", 8) + amount(t.charges) + amount(t.payments) + amount(t.roa) + amount(t.adjustments) +
                amount(t.other));
  int encounters = 0;
  std::set<int32_t> seen;
  for (const Entry& e : m.entries)
    if (e.kind == "ENC" && e.charge_date >= from && e.charge_date <= to && !e.lines.empty()) {
      ++encounters;
      seen.insert(e.id);
    }
  out.push_back("");
  out.push_back("Encounters: " + std::to_string(encounters) + "   Patients seen: " + std::to_string(seen.size()));
  scr.line(month_title(m) + ":");
  scr.line(figures_line(t));
  scr.line("Encounters: " + std::to_string(encounters) + "   Patients seen: " + std::to_string(seen.size()));
  scr.line("");
  scr.line(print_lines("MTHRUN", "FINANCE\\MONTHSUM.RPT", out));
  return scr.finish(0);
}

int OCHGMON() {
  Runtime& rt = runtime();
  ProgramScreen scr(rt, "Office Charge Analysis");
  SelectedMonth m;
  if (std::string why = read_month(&m); !why.empty()) return no_month(scr, why);
  const StandardDate from = month_start(m.month, m.year), to = month_end(m.month, m.year);
  struct Split {
    int64_t office = 0, hospital = 0;
    int count = 0;
  };
  std::map<std::string, Split> by_code, by_doctor;
  Split total;
  for (const Entry& e : m.entries) {
    if (e.kind != "ENC" || e.charge_date < from || e.charge_date > to) continue;
    // Whatever is not marked HOS, an empty place included, counts as office.
    const bool hospital = e.where == "HOS";
    auto add = [hospital](Split& s, int64_t c) { (hospital ? s.hospital : s.office) += c; };
    int64_t on_lines = 0;
    for (auto& [code, charge] : e.lines) {
      Split& s = by_code[code.empty() ? "(none)" : code];
      add(s, charge);
      ++s.count;
      on_lines += charge;
    }
    // Puts the part of the charge that the lines do not explain in a row of its own, so the code
    // rows add up to the same total as the doctor rows. With charges of 100.00 and lines of 60.00
    // and 25.00, 15.00 goes to (other); an entry without lines goes whole to (bal fwd). The count
    // of that row is not raised.
    if (e.charges != on_lines) add(by_code[e.lines.empty() ? "(bal fwd)" : "(other)"], e.charges - on_lines);
    Split& d = by_doctor[e.doctor.empty() ? "(none)" : e.doctor];
    add(d, e.charges);
    // Counts entries here, whereas the code rows count charge lines, so the two Count columns need
    // not agree.
    ++d.count;
    add(total, e.charges);
  }
  std::vector<std::string> out;
  out.push_back("Office Charge Analysis   " + month_title(m));
  out.push_back("");
  out.push_back("By CPT code      Count     Office   Hospital      Total");
  for (auto& [code, s] : by_code)
    out.push_back(fit(code, 12) + picture_text("@N9", s.count) + amount(s.office) + amount(s.hospital) +
                  amount(s.office + s.hospital));
  out.push_back("");
  out.push_back("By doctor        Count     Office   Hospital      Total");
  for (auto& [dr, s] : by_doctor)
    out.push_back(fit(dr, 12) + picture_text("@N9", s.count) + amount(s.office) + amount(s.hospital) +
                  amount(s.office + s.hospital));
  out.push_back(std::string(56, '-'));
  // The label covers the 12 of the name and the 9 of the count, so the totals stand under the
  // amounts.
  out.push_back(fit("Total", 21) + amount(total.office) + amount(total.hospital) +
                amount(total.office + total.hospital));
  scr.line(month_title(m) + ": " + std::to_string(by_code.size()) + " codes, " + std::to_string(by_doctor.size()) +
           " doctors.");
  scr.line("Office " + bare(total.office) + "   Hospital " + bare(total.hospital) + "   Total " +
           bare(total.office + total.hospital));
  scr.line("");
  scr.line(print_lines("OCHGMON", "FINANCE\\CHGANAL.RPT", out));
  return scr.finish(0);
}

namespace {

// The patients' entries by patient number.
int by_patient(std::map<int32_t, std::vector<Entry>>* out) {
  std::vector<Entry> all;
  if (int rc = read_entries(&all); rc != 0) return rc;
  for (Entry& e : all)
    if (e.kind == "ENC") (*out)[e.id].push_back(std::move(e));
  return 0;
}

}  // namespace

int PRNTOB() {
  Runtime& rt = runtime();
  ProgramScreen scr(rt, "Check Outstanding Balances");
  scr.progress("Reading SERVICE.DAT ...");
  std::map<int32_t, std::vector<Entry>> patients;
  if (int rc = by_patient(&patients); rc != 0) {
    scr.line(std::string("SERVICE.DAT cannot be read: ") + record_error_text(rc) + ". Nothing printed.");
    return scr.finish(1);
  }
  std::vector<std::string> out;
  out.push_back("Outstanding Balances   " + clip(picture_text("@D4", today())));
  out.push_back("");
  out.push_back("ID_No Name                              Balance");
  int64_t total = 0;
  int count = 0;
  for (auto& [id, entries] : patients) {
    int64_t balance = 0;
    for (const Entry& e : entries) balance += e.balance;
    // Leaves out a patient whose entries cancel, such as 50.00 and -50.00. A negative balance is
    // kept and lowers the total.
    if (balance == 0) continue;
    ++count;
    total += balance;
    // Number, space and name make 35 characters, the width of the total's label; with the 13 of
    // the amount that gives the 48 of the rule.
    out.push_back(picture_text("@N5", id) + " " + fit(entries.front().name, 29) + amount(balance, 13));
  }
  out.push_back(std::string(48, '-'));
  out.push_back(fit("Total (" + std::to_string(count) + " patients)", 35) + amount(total, 13));
  scr.line(std::to_string(count) + " patients with a balance; total " + bare(total) + ".");
  scr.line("");
  scr.line(print_lines("PRNTOB", "FINANCE\\OUTBAL.RPT", out));
  return scr.finish(0);
}

// Spreads each patient's balance over five age ranges with age_balance, counted against today, and
// adds the ranges up for the last line.
int ACCTAGE() {
  Runtime& rt = runtime();
  ProgramScreen scr(rt, "Account Aging Analysis");
  scr.progress("Reading SERVICE.DAT ...");
  std::map<int32_t, std::vector<Entry>> patients;
  if (int rc = by_patient(&patients); rc != 0) {
    scr.line(std::string("SERVICE.DAT cannot be read: ") + record_error_text(rc) + ". Nothing printed.");
    return scr.finish(1);
  }
  const StandardDate day = today();
  std::vector<std::string> out;
  out.push_back("Account Aging Analysis   " + clip(picture_text("@D4", day)));
  out.push_back("");
  out.push_back("ID_No Name                      0-30      31-60      61-90     91-120   Over 120      Total");
  Aging sum;
  int count = 0;
  for (auto& [id, entries] : patients) {
    Aging a = age_balance(entries, day);
    // The test is on the sum of the ranges, so a patient whose debit in one range equals the
    // credit in another is left out, and neither amount reaches the column totals.
    if (a.total() == 0) continue;
    ++count;
    std::string l = picture_text("@N5", id) + " " + fit(entries.front().name, 20);
    for (int i = 0; i < 5; ++i) {
      l += amount(a.bucket[i]);
      sum.bucket[i] += a.bucket[i];
    }
    out.push_back(l + amount(a.total()));
  }
  out.push_back(std::string(92, '-'));
  // 26 characters match the number, space and name of a row; six amounts of 11 bring the line to
  // the 92 of the rule.
  std::string t = fit("Total", 26);
  for (int i = 0; i < 5; ++i) t += amount(sum.bucket[i]);
  out.push_back(t + amount(sum.total()));
  scr.line(std::to_string(count) + " patients with a balance, aged against " + clip(picture_text("@D4", day)) + ":");
  scr.line("  0-30 " + bare(sum.bucket[0]) + "   31-60 " + bare(sum.bucket[1]) + "   61-90 " +
           bare(sum.bucket[2]) + "   91-120 " + bare(sum.bucket[3]) + "   over 120 " +
           bare(sum.bucket[4]));
  scr.line("");
  scr.line(print_lines("ACCTAGE", "FINANCE\\AGING.RPT", out));
  return scr.finish(0);
}

// Gives a report program its surroundings: terminal, runtime and open data files. It returns the
// program's own 0 or 1, or 2 when there is no usable terminal, in which case no file has been
// opened.
int run_report_program(const char* name, int (*program)()) {
  TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "%s: needs a terminal\n", name);
    return 2;
  }
  // The runtime works on the backend, which is declared first and so is destroyed after it. The
  // files are registered before G_OPENFILES opens them, and they are closed once the program has
  // returned.
  Runtime rt(backend);
  register_finance_files();
  Program prog(kZanoFin);
  prog.G_OPENFILES();
  int rc = program();
  prog.close_files();
  return rc;
}

}  // namespace zano::finance
