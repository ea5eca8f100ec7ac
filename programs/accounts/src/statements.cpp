// PRNT_LDGR and PRNT_LGR_TYP: the statement of one patient's ledger.
#include "accounts/statements.h"

#include <utility>
#include <vector>

#include "accounts/output_devices.h"
#include "accounts/zanotots.h"
#include "common/patient.h"
#include "common/texts.h"
#include "common/memory_files.h"
#include "common/output_device.h"
#include "runtime/keys.h"
#include "runtime/runtime.h"
#include "runtime/values.h"

namespace zano::tots {

namespace {

bool by_type(StatementKind k) { return k == StatementKind::kByClaimType; }

constexpr const char* kMoney = "@N-10.2";
constexpr const char* kDate = "@D1";
constexpr const char* kToday = "@D4";

// Dots keep the eight columns of a missing date visible in the ledger lines; the headings use
// date_or_blank instead.
std::string date_or_dots(int32_t d) { return d == 0 ? std::string("........") : picture_text(kDate, d); }
std::string date_or_blank(int32_t d) { return d == 0 ? std::string() : picture_text(kDate, d); }
std::string cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

}  // namespace

// The lines of one band, numbered from 1. Each line goes out as LF CR and its
// text without trailing blanks; the first line of a page header has nothing
// before it.
class BandLines {
 public:
  explicit BandLines(bool page_header = false) : page_header_(page_header) {}
  Band& line(int n) {
    // Lines may be filled in any order, and those skipped stay empty. Growing the vector can move
    // its bands, so a reference from an earlier call must not be used after a higher line is asked
    // for.
    if (size_t(n) > lines_.size()) lines_.resize(size_t(n));
    return lines_[size_t(n - 1)];
  }
  Band band() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
      // The break comes before each line, not after it, so a band ends without one and the next
      // band's first line supplies it. Bands printed in a row therefore join without a gap.
      if (i > 0 || !page_header_) out += "\n\r";
      std::string t = lines_[i].bytes();
      while (!t.empty() && t.back() == ' ') t.pop_back();
      out += t;
    }
    return Band::of(out);
  }

 private:
  bool page_header_;
  std::vector<Band> lines_;
};

// Used both for the printed charges column and for the totals, so the column always adds up to the
// figure below it.
int64_t line_charges(const RecordView& ser) {
  return ser.get_money("SER:HLD_CHG") + ser.get_money("SER:BAL_FWD");
}

void LedgerTotals::add(const RecordView& ser) {
  charges += line_charges(ser);
  payments += ser.get_money("SER:AMT_PAID");
  roa += ser.get_money("SER:ROA");
  adjustments += ser.get_money("SER:ADJ_OFF");
}

// The exact reverse of add: a field summed in one must be taken off in the other, or the totals
// drift when a record is replaced.
void LedgerTotals::take_off(const RecordView& ser) {
  charges -= line_charges(ser);
  payments -= ser.get_money("SER:AMT_PAID");
  roa -= ser.get_money("SER:ROA");
  adjustments -= ser.get_money("SER:ADJ_OFF");
}

// Sums the ledger of one patient by walking SER:ID2_KEY from that id. Returns 0 when the ledger
// was read to its end, else the file's error, with totals holding what was added so far. It
// overwrites the service buffer and moves the file's position, so a caller that needs its current
// record has to keep it.
int ledger_totals(DataFile& service, int32_t id, LedgerTotals* totals) {
  *totals = {};
  RecordView ser(kServiceFile, service.data(), service.data_length());
  service.clear(-1);
  // The key value is taken from the buffer, so the id is set after the clear and before
  // positioning.
  ser.set_long("SER:ID_NO", id);
  int rc = service.position_at_value(key_number("SER:ID2_KEY"));
  if (rc != 0) return rc;
  for (;;) {
    rc = service.next();
    // Running out of records is the normal end for the last patient in key order.
    if (rc == record_error::kNoRecord || rc == record_error::kNotFound) return 0;
    if (rc != 0) return rc;
    // Records come in key order, so the first one with another id ends this patient's group. A
    // patient without encounters ends here at once, with zero totals.
    if (ser.get_long("SER:ID_NO") != id) return 0;
    totals->add(ser);
  }
}

// The mother is named when her last name is filled in, else the father; her first name alone does
// not count. The result is "last, first" cut to 26 characters, which keeps it clear of the
// patient's column, 39 to the right. With no name at all it is empty, not a lone comma.
std::string responsible_party(const RecordView& mas) {
  std::string last = mas.get_string("MAS:MOTH_LNAME"), first;
  if (!last.empty()) {
    first = mas.get_string("MAS:MOTH_FNAME");
  } else {
    last = mas.get_string("MAS:FATH_LNAME");
    first = mas.get_string("MAS:FATH_FNAME");
  }
  if (last.empty() && first.empty()) return {};
  return cut(last + ", " + first, 26);
}

Band statement_footer() { return Band::of("\n\r\n\r\f"); }

Band statement_page_header(StatementKind kind, const RecordView& config, StandardDate today) {
  BandLines b(true);
  b.line(1).at(37, "STATEMENT");
  b.line(3).at(29, config.get_string("USER_NAME"));
  b.line(4).at(29, config.get_string("STMT_ADDR1"));
  b.line(5).at(29, config.get_string("STMT_ADDR2"));
  b.line(6).at(29, config.get_string("STMT_ADDR3"));
  // The two layouts differ by one column here, and only the one by claim type carries the date in
  // the page header; the other has it in the heading.
  int col = by_type(kind) ? 3 : 4;
  b.line(8).at(col, "Telephone:").field(col + 11, "@P(###)###-####P",
                                         std::to_string(config.get_scaled("TELEPHONE", 0)));
  if (by_type(kind)) b.line(8).field(58, kToday, std::to_string(today));
  b.line(10);
  return b.band();
}

Band statement_heading(StatementKind kind, const RecordView& mas, int32_t id, StandardDate today) {
  BandLines b;
  std::string dob = date_or_blank(mas.get_long("MAS:DOB"));
  std::string number = picture_text("@N_5", id);
  // The address and patient columns are counted from here: 11 puts the patient at column 50, 12 at
  // 51.
  int c = 11;  // the address block's column
  if (by_type(kind)) {
    b.line(1).at(3, "Acct_Type:").at(14, mas.get_string("MAS:ACCT_TYPE"));
    b.line(2).at(3, "ID No:").at(10, number).at(17, "DOB:").at(22, dob);
  } else {
    b.line(1).at(4, "ID No:").at(11, number).at(17, "DOB:").at(22, dob).field(59, kToday, std::to_string(today));
    c = 12;
  }
  b.line(5).at(c, responsible_party(mas)).at(c + 39, "Patient");
  b.line(6).at(c, mas.get_string("MAS:STREET_ADD")).at(c + 39, patient_name(mas));
  b.line(7).at(c, mas.get_string("MAS:CITY")).at(c + 16, mas.get_string("MAS:STATE")).at(c + 20, mas.get_string("MAS:ZIP"));
  // Ten hyphens at each edge with 60 blanks between them, 80 columns in all.
  b.line(12).at(1, std::string(10, '-') + std::string(60, ' ') + std::string(10, '-'));
  if (by_type(kind)) {
    b.line(14).at(3, "Date    Where Enc#        Charges    Payment    Date     Payment   Adjust");
    b.line(15).at(1, std::string(79, '-'));
  } else {
    b.line(14).at(4, "Date   Where  Enc#       Charges    Payment    Date     Payment     Adjust");
    b.line(15).at(2, std::string(77, '-'));
  }
  return b.band();
}

// One encounter as a one-line band. The column numbers must agree with the titles in
// statement_heading and with the amounts in statement_totals.
Band statement_line(StatementKind kind, const RecordView& ser) {
  BandLines b;
  Band& l = b.line(1);
  l.at(by_type(kind) ? 2 : 3, date_or_dots(ser.get_long("SER:REPORT_DATE")));
  l.at(12, ser.get_string("SER:WHERE"));
  l.at(16, picture_text("@N_6", ser.get_long("SER:ENC_NO")));
  // Marks a line whose charges include a balance carried forward, since the amount itself does not
  // show it.
  if (ser.get_money("SER:BAL_FWD") != 0) l.at(23, "BalFwd");
  l.field(29, kMoney, money_text(line_charges(ser)));
  l.field(40, kMoney, money_text(ser.get_money("SER:AMT_PAID")));
  l.at(51, date_or_dots(ser.get_long("SER:POSTING_DATE")));
  l.field(60, kMoney, money_text(ser.get_money("SER:ROA")));
  l.field(70, kMoney, money_text(ser.get_money("SER:ADJ_OFF")));
  return b.band();
}

namespace {
// Both rules end in column 79: 70 hyphens from column 10, or 64 from column 16.
void rule_under_totals(StatementKind kind, Band& line) {
  if (by_type(kind))
    line.at(10, std::string(70, '-'));
  else
    line.at(16, std::string(64, '-'));
}
}  // namespace

Band statement_totals(StatementKind kind, const LedgerTotals& t) {
  BandLines b;
  b.line(1).at(2, std::string(78, '-'));
  // The amounts use the columns of statement_line, 29, 40, 60 and 70, so that each total stands
  // under its own figures.
  b.line(2)
      .at(by_type(kind) ? 21 : 20, "Totals:")
      .field(29, kMoney, money_text(t.charges))
      .field(40, kMoney, money_text(t.payments))
      .field(60, kMoney, money_text(t.roa))
      .field(70, kMoney, money_text(t.adjustments));
  rule_under_totals(kind, b.line(3));
  return b.band();
}

Band statement_balance(StatementKind kind, const LedgerTotals& t) {
  BandLines b;
  b.line(1).at(by_type(kind) ? 37 : 36, "Balance Due:").field(50, kMoney, money_text(t.balance()));
  rule_under_totals(kind, b.line(2));
  return b.band();
}

// ---- Printing ------------------------------------------------------------------

namespace {

// Keeps a file's current record and buffer and gives them back.
class SavedService {
 public:
  // Has to be made before anything moves the file or changes its buffer. As the first local in the
  // print functions it is destroyed last, on every way out, early returns included.
  explicit SavedService(DataFile& f)
      : file_(f), record_(f.record_number()), bytes_(f.data(), f.data() + f.data_length()) {}
  // The record read again makes it current; the buffer is then as it was.
  ~SavedService() {
    // Record number 0 is taken as no current record; then only the buffer is put back.
    if (record_ != 0) (void)file_.get(record_);
    // Must follow the read, which fills the buffer from the file: in the other order, changes not
    // yet saved would be lost.
    std::copy(bytes_.begin(), bytes_.end(), file_.data());
  }
  SavedService(const SavedService&) = delete;
  SavedService& operator=(const SavedService&) = delete;

 private:
  DataFile& file_;
  uint32_t record_;
  std::vector<uint8_t> bytes_;
};

// A Ctrl-Esc among the keys typed while printing; the keys before it are dropped.
bool broken_off() {
  // Without a runtime there are no keys to look at, and printing simply goes on.
  if (!has_runtime()) return false;
  Runtime& rt = runtime();
  // Looks only at keys already waiting, so printing never stops to wait for one.
  while (rt.key_waiting()) {
    if (rt.read_waiting_key() == key::kCtrlEsc) return true;  // later keys stay for the screen
  }
  return false;
}

// The lone carriage return that starts a target (a disk file anew).
bool start_target(const std::string& target) {
  // The report is closed again before the caller opens the same target with appended, which then
  // adds to it.
  Report start;
  if (!start.open(target)) return false;
  bool ok = start.print(Band().cr());
  return start.close() && ok;
}

// Puts a "+" before the target unless it has one, so that the second open does not begin the file
// anew and lose what start_target wrote: "X" becomes "+X", and "+X" stays.
std::string appended(const std::string& target) {
  return !target.empty() && target.front() == '+' ? target : "+" + target;
}

// Leaves the patient's record in the master buffer, or an empty buffer if the id is not found, so
// names and addresses then print blank.
void read_patient(DataFile& master, int32_t id) {
  RecordView mas(kMasterFile, master.data(), master.data_length());
  master.clear();
  mas.set_long("MAS:ID_NO", id);
  if (master.get_by_key(key_number("MAS:ID_KEY")) != 0) master.clear();
}

}  // namespace

// Prints the ledger of the patient whose record is in the service buffer: page header, heading,
// one line for each encounter, totals and balance. Returns true only if all of it was printed, the
// report closed well and the user did not break it off.
bool print_statement(StatementKind kind, const std::string& target, DataFile& service,
                     DataFile& master, const RecordView& config, StandardDate today) {
  SavedService saved(service);
  RecordView ser(kServiceFile, service.data(), service.data_length());
  // Taken before service.clear empties the buffer it comes from.
  const int32_t id = ser.get_long("SER:ID_NO");
  if (!start_target(target)) return false;

  service.clear(-1);
  ser.set_long("SER:ID_NO", id);
  // The tests run in this order: find the place, read the first record, check that it is this
  // patient's. If one fails there are no lines to print, but the heading and zero totals still go
  // out.
  bool done = service.position_at_value(key_number("SER:ID2_KEY")) != 0 ||
              service.next() != 0 || ser.get_long("SER:ID_NO") != id;

  ReportLayout layout;
  layout.page_length = kStatementPageLength;
  // The header callback gets its own copy of the configuration bytes and builds a view over them
  // when called, so it does not depend on the caller's view.
  std::vector<uint8_t> cfg(config.data(), config.data() + config.length());
  layout.header = [kind, cfg, today](const Report&) mutable {
    RecordView c(kUserConfigFile, cfg.data(), cfg.size());
    return statement_page_header(kind, c, today);
  };
  layout.footer = [](const Report&) { return statement_footer(); };
  Report report;
  if (!report.open(appended(target), std::move(layout))) return false;

  RecordView mas(kMasterFile, master.data(), master.data_length());
  // Only the service file is put back at the end; the master file stays on this patient.
  read_patient(master, id);
  LedgerTotals totals;
  bool ok = report.print(statement_heading(kind, mas, id, today));
  bool stopped = ok && broken_off();
  // The first record is already in the buffer, so each pass prints and adds before reading on.
  // Reading first would skip an encounter.
  while (ok && !stopped && !done) {
    ok = report.print(statement_line(kind, ser));
    totals.add(ser);
    stopped = ok && broken_off();
    // The view follows the buffer, so after next the id test below already looks at the new
    // record.
    int rc = service.next();
    done = rc != 0 || ser.get_long("SER:ID_NO") != id;
  }
  if (ok && !stopped) ok = report.print(statement_totals(kind, totals));
  if (ok && !stopped) stopped = broken_off();
  if (ok && !stopped) ok = report.print(statement_balance(kind, totals));
  // Closed on every path from here, also after a failure or a break.
  bool closed = report.close();
  return ok && closed && !stopped;
}

// ---- Collection letters --------------------------------------------------------

std::string COLLECT_STATUS;
int64_t COLLECT_BALANCE = 0;

// Follows the choice in letter_salutation: a mother's last name gives "Ms.", otherwise the father
// is addressed.
std::string letter_title(const RecordView& mas) {
  return mas.get_string("MAS:MOTH_LNAME").empty() ? "Mr." : "Ms.";
}

std::string letter_salutation(const RecordView& mas) {
  std::string last = mas.get_raw("MAS:MOTH_LNAME");
  // Only a name that is blank throughout falls back to the father's.
  if (clip(last).empty()) last = mas.get_raw("MAS:FATH_LNAME");
  // Cut first and clipped after, so that a blank left at the end of the 15 characters does not
  // stand before the colon.
  last = clip(cut(last, 15));
  return last + ":";
}

Band letter_page_header(const RecordView& mas, int32_t id, const RecordView& config, StandardDate today) {
  BandLines b(true);
  b.line(3).at(26, config.get_string("USER_NAME"));
  b.line(4).at(26, config.get_string("STMT_ADDR1"));
  b.line(5).at(26, config.get_string("STMT_ADDR2"));
  b.line(6).at(26, config.get_string("STMT_ADDR3"));
  b.line(9).at(5, "ID No:").at(12, picture_text("@N_5", id)).field(58, kToday, std::to_string(today));
  b.line(10).at(5, "DOB:").at(10, date_or_blank(mas.get_long("MAS:DOB")));
  // Stretches the header to twelve lines, so the letter's body starts at the same height whatever
  // is filled in above.
  b.line(12);
  return b.band();
}

namespace {

struct LetterLayout {
  int rule_right;      // hyphens at column 60
  int name_line;
  int amount_line;
  const char* notice;  // line 18, nullptr: none
  int notice_col;
  int greeting_line;
  int text_line;
  std::vector<const char*> text;  // "" an empty line
  int closing_line;
  int signature_line;
};

const LetterLayout& letter_layout(int letter) {
  static const LetterLayout kLetters[3] = {
      {20, 13, 16, nullptr, 0, 20, 22,
       {"All charges with our office are due within 30 days of receipt of",
        "the initial billing statement. Our records indicate that charges",
        "on your account are over 30 days old and are therefore past due.", "",
        "If there are unusual circumstances which may have prevented you",
        "from paying these charges and you feel these circumstances would",
        "warrant special financial arrangements, please contact this office",
        "to discuss agreeable arrangements.", "",
        "Your prompt attention in clearing up this account will be greatly",
        "appreciated. Thank you."},
       34, 39},
      {19, 13, 15, "*** SECOND NOTICE ***", 31, 21, 23,
       {"Despite our previous request for payment, your account still remains",
        "overdue. If you are unable to make full payment at this time, a partial",
        "payment will be appreciated. We will do everything we can to assist",
        "you in clearing up this account.", "", "Please get in touch with us at once. Thank you."},
       31, 36},
      {19, 12, 15, "*** DELINQUENCY NOTICE ***", 28, 21, 23,
       {"You have ignored repeated requests from us to settle your long", "past due account.", "",
        "This account has been allowed to run much longer than normal credit",
        "practices permit. You need to make full payment, or arrangements",
        "for payment, within the next 10 days.", "",
        "Please contact our office now, or better yet, mail in your check.",
        "Thank you for your cooperation."},
       33, 38},
  };
  // Numbers out of range take the nearest letter: 0 gives the first, 7 the third.
  return kLetters[letter < 1 ? 0 : letter > 3 ? 2 : letter - 1];
}

}  // namespace

Band letter_body(int letter, const RecordView& mas, int64_t amount, const RecordView& config) {
  const LetterLayout& l = letter_layout(letter);
  BandLines b;
  b.line(3).at(11, responsible_party(mas));
  b.line(4).at(11, mas.get_string("MAS:STREET_ADD"));
  b.line(5).at(11, mas.get_string("MAS:CITY")).at(27, mas.get_string("MAS:STATE")).at(30, mas.get_string("MAS:ZIP"));
  b.line(10).at(5, std::string(19, '-')).at(60, std::string(size_t(l.rule_right), '-'));
  b.line(l.name_line).at(8, "Patient Name:").at(22, patient_name(mas));
  b.line(l.amount_line).at(8, "AMOUNT OF PAST DUE ACCOUNT:").field(36, "@N-_8.2", money_text(amount));
  if (l.notice) b.line(18).at(l.notice_col, l.notice);
  b.line(l.greeting_line).at(8, "Dear").at(13, letter_title(mas)).at(17, letter_salutation(mas));
  // An empty entry still takes up its line, which makes the gap between paragraphs.
  for (size_t i = 0; i < l.text.size(); ++i) b.line(l.text_line + int(i)).at(8, l.text[i]);
  b.line(l.closing_line).at(8, "Sincerely,");
  b.line(l.signature_line).at(8, config.get_string("SIG_NAME"));
  b.line(l.signature_line + 1).at(8, config.get_string("SIG_TITLE"));
  return b.band();
}

// Prints one letter to the patient of the record in the service buffer. The amount is the caller's
// figure and is not worked out from the ledger here. Unlike a statement, a letter cannot be broken
// off by a key.
bool print_letter(int letter, const std::string& target, DataFile& service, DataFile& master,
                  const RecordView& config, int64_t amount, StandardDate today) {
  SavedService saved(service);
  RecordView ser(kServiceFile, service.data(), service.data_length());
  const int32_t id = ser.get_long("SER:ID_NO");
  if (!start_target(target)) return false;
  RecordView mas(kMasterFile, master.data(), master.data_length());
  // Must come before the master bytes are copied below, or the page header would show whichever
  // patient was there before.
  read_patient(master, id);
  ReportLayout layout;
  layout.page_length = kLetterPageLength;
  // The header's own copies of both records, for the same reason as in print_statement.
  std::vector<uint8_t> mas_bytes(master.data(), master.data() + master.data_length());
  std::vector<uint8_t> cfg(config.data(), config.data() + config.length());
  layout.header = [mas_bytes, cfg, id, today](const Report&) mutable {
    RecordView m(kMasterFile, mas_bytes.data(), mas_bytes.size());
    RecordView c(kUserConfigFile, cfg.data(), cfg.size());
    return letter_page_header(m, id, c, today);
  };
  layout.footer = [](const Report&) { return statement_footer(); };
  Report report;
  if (!report.open(appended(target), std::move(layout))) return false;
  bool ok = report.print(letter_body(letter, mas, amount, config));
  if (ok) ok = report.print(Band().cr());
  bool closed = report.close();
  return ok && closed;
}

// Always goes to the printer and asks for nothing; the patient is the one in the current service
// record.
void PRNT_LDGR() {
  print_statement(StatementKind::kIndividual, std::string(kPrinterTarget), SERVICE.file(), MASTER.file(),
                  user_config(), today());
}

void PRNT_LGR_TYP() {
  // Runs before OUT_TARGET is read, so that the target chosen there is the one used.
  OUTPUT();
  // OUT_TARGET keeps no "+" afterwards: the procedure prints to a copy.
  std::string target = clip(OUT_TARGET);
  print_statement(StatementKind::kByClaimType, target, SERVICE.file(), MASTER.file(), user_config(), today());
}

}  // namespace zano::tots
