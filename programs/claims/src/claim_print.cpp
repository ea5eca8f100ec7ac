// PRNT_INSFRM and DEVICE: the claim form's stream and its printing.
#include "claims/claim_print.h"

#include <cctype>

#include "claims/claim_lines.h"
#include "claims/zanosur.h"
#include "common/memory_files.h"
#include "common/output_device.h"
#include "common/patient.h"
#include "common/service_lines.h"
#include "common/texts.h"
#include "runtime/report.h"
#include "runtime/values.h"

namespace zano::claims {

namespace {

// Composes an insurance claim as a stream of printer bytes and sends it to the chosen device or
// disk file. claim_form_band places the values on a FormPage, a grid of rows and columns, which
// then becomes text with carriage returns and line feeds; the small text functions shape dates,
// phones and money for their cells. PRNT_INSFRM first lets DEVICE settle OUT_TARGET, then
// print_claim loads the patient, takes the settings of the run and prints. The encounter must
// already stand in the SERVICE buffer, as nothing here reads it from its file.
constexpr int kFormRows = 64;
// Must equal the last entry of kValueRows: band() ends with 64 - 61 = 3 line feeds counted from
// this row.
constexpr int kLastValueRow = 61;
constexpr int kLineWidth = 80;

// The rows that carry values, in order; every other row of the band is
// passed with a line feed only.
constexpr int kValueRows[] = {1,  2,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 30, 32, 34, 36, 38,
                              40, 44, 46, 48, 50, 52, 54, 56, 58, 59, 60, 61};

// A grid of blanks addressed from row 1, column 1. A row missing from kValueRows can be written
// but band() leaves it out, so a new row on the form needs an entry there too.
class FormPage {
 public:
  FormPage() {
    for (auto& l : lines_) l.assign(kLineWidth, ' ');
  }
  // Row must lie in 1 to kFormRows, as it is not checked; text running past column 80 is cut at
  // the line's end. A later put overwrites an earlier one, blanks included.
  void put(int row, int col, std::string_view text, size_t width) {
    std::string t = fit(text, width);
    std::string& line = lines_[size_t(row - 1)];
    for (size_t i = 0; i < t.size() && size_t(col - 1) + i < line.size(); ++i) line[size_t(col - 1) + i] = t[i];
  }
  void put(int row, int col, std::string_view text) { put(row, col, text, text.size()); }
  // Walks kValueRows and moves down by the difference between neighbours: from row 2 to row 8 go
  // six line feeds. A row left blank still sends its carriage return and feeds, so the rows below
  // it keep their places.
  std::string band() const {
    std::string out;
    const size_t n = std::size(kValueRows);
    for (size_t i = 0; i < n; ++i) {
      std::string line = lines_[size_t(kValueRows[i] - 1)];
      while (!line.empty() && line.back() == ' ') line.pop_back();
      // The line feeds only move down, so each line needs its own return to column 1.
      out += '\r';
      out += line;
      if (i + 1 < n) out.append(size_t(kValueRows[i + 1] - kValueRows[i]), '\n');
    }
    out += '\r';
    out.append(size_t(kFormRows - kLastValueRow), '\n');
    return out;
  }

 private:
  std::string lines_[kFormRows];
};

bool is(const RecordView& r, TextLabel label, std::string_view text) { return r.get_string(label) == text; }

// The cast matters: isdigit is undefined for a negative char, which a letter beyond ASCII may be.
std::string digits_of(std::string_view text) {
  std::string d;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) d += c;
  return d;
}

}  // namespace

std::string mark(bool on) { return on ? "X" : " "; }

// Reads the number as MMDDYY, whose leading zero is lost in an integer: 70495 becomes "070495",
// then "07 04 95". Zero or less gives eight blanks; a longer number keeps its last six digits.
std::string claim_date(int64_t v) {
  if (v <= 0) return std::string(8, ' ');
  std::string s = std::to_string(v);
  if (s.size() < 6) s.insert(0, 6 - s.size(), '0');
  if (s.size() > 6) s = s.substr(s.size() - 6);
  return s.substr(0, 2) + " " + s.substr(2, 2) + " " + s.substr(4, 2);
}

// Works on the digits alone. No digits, or only zeros, gives twelve blanks; fewer than ten are
// filled with zeros on the left, and of more than ten the last ten count, so "1-800-555-0100"
// prints as "800 555-0100".
std::string claim_phone(std::string_view text) {
  std::string d = digits_of(text);
  if (d.find_first_not_of('0') == std::string::npos) return std::string(12, ' ');
  if (d.size() < 10) d.insert(0, 10 - d.size(), '0');
  if (d.size() > 10) d = d.substr(d.size() - 10);
  return d.substr(0, 3) + " " + d.substr(3, 3) + "-" + d.substr(6, 4);
}

std::string money6(int64_t cents) { return fit(picture_text("@N6.2B", money_text(cents)), 6); }
std::string money7(int64_t cents) { return fit(picture_text("@N7.2", money_text(cents)), 7); }
// The balance needs the minus sign in this picture, since a payment above the charges takes
// claim_balance below zero.
std::string money8(int64_t cents) { return fit(picture_text("@N-8.2", money_text(cents)), 8); }

// Sums the charges of the six service lines in cents, so no rounding enters. Nothing is stored:
// form and screen both work it out from the record. Charges of 45.00 and 30.00 give 7500, and with
// 20.00 paid claim_balance gives 5500.
int64_t claim_total(const RecordView& ser) {
  int64_t t = 0;
  for (int i = 0; i < 6; ++i) t += ser.get_money(kServiceLine[i].charge);
  return t;
}
int64_t claim_balance(const RecordView& ser) { return claim_total(ser) - ser.get_money("SER:PD_INSFRM"); }

// Takes record data and settings from its arguments only, so the caller must have loaded the right
// patient and encounter. Each put names row and column on the form; the order of the calls does
// not matter as long as cells do not overlap.
std::string claim_form_band(const RecordView& ser, const RecordView& mas, const RecordView& config,
                            const ClaimSettings& st) {
  FormPage p;
  auto text = [&p](int row, int col, size_t width, const RecordView& r, TextLabel l) {
    p.put(row, col, r.get_raw(l), width);
  };
  auto box = [&p](int row, int col, bool on) { p.put(row, col, mark(on)); };
  std::string enc = std::to_string(ser.get_long("SER:ENC_NO"));
  if (enc.size() < 6) enc.insert(0, 6 - enc.size(), '0');
  p.put(1, 1, enc);
  // The birth date as mm/dd/yy, and its digits as MM DD YY in box 3.
  const int32_t dob = mas.get_long("MAS:DOB");
  // Day number zero means no birth date and must stay empty here, so that both places for it print
  // blank.
  const std::string dob_text = dob == 0 ? std::string() : picture_text("@D1", dob);
  p.put(2, 1, dob_text, 8);
  const std::string dob_digits = digits_of(dob_text);

  const std::string type = ser.get_string("SER:HCFA_TYPE");
  // The box whose text equals the claim type is marked; a type not listed leaves all seven blank.
  constexpr struct {
    int col;
    const char* type;
  } kTypes[] = {{3, "MCARE"}, {10, "MCAID"}, {17, "CHMPS"}, {26, "CHMVA"}, {33, "HPLAN"}, {41, "FECA"}, {47, "OTHER"}};
  for (const auto& t : kTypes) box(8, t.col, type == t.type);
  // Only a MCAID claim carries the Medicaid number; any other type, a blank one included, prints
  // the policy number.
  p.put(8, 54, type == "MCAID" ? mas.get_raw("MAS:MCAID_NO") : mas.get_raw("MAS:POLICY_NO"), 20);

  p.put(10, 3, patient_name(mas, 29), 29);
  // "07/04/95" gives the digits 070495, the number 70495, and claim_date puts the zero back. The
  // test for empty digits is needed because stoll throws on an empty string.
  p.put(10, 33, claim_date(dob_digits.empty() ? 0 : std::stoll(dob_digits)));
  text(10, 44, 1, mas, "MAS:MALE");
  text(10, 49, 1, mas, "MAS:FEMALE");
  text(10, 54, 20, mas, "MAS:INSURED");

  text(12, 4, 20, mas, "MAS:STREET_ADD");
  // These texts must match the menu items of HCFA_FRM letter for letter; a changed item there
  // would leave its box unmarked here.
  box(12, 35, is(ser, "SER:RELATED", "Self"));
  box(12, 40, is(ser, "SER:RELATED", "Spous"));
  box(12, 44, is(ser, "SER:RELATED", "Child"));
  box(12, 49, is(ser, "SER:RELATED", "Other"));
  text(12, 54, 15, ser, "SER:INS_ADDR");

  text(14, 4, 15, mas, "MAS:CITY");
  text(14, 28, 2, mas, "MAS:STATE");
  box(14, 37, is(ser, "SER:PT_STATUS1", "Sing"));
  box(14, 43, is(ser, "SER:PT_STATUS1", "Marr"));
  box(14, 49, is(ser, "SER:PT_STATUS1", "Othr"));
  text(14, 54, 15, ser, "SER:INS_CITY");
  text(14, 76, 2, ser, "SER:INS_STATE");

  text(16, 4, 10, mas, "MAS:ZIP");
  p.put(16, 17, claim_phone(mas.get_raw("MAS:HOME_PHONE")));
  box(16, 37, is(ser, "SER:PT_STATUS2", "Emply"));
  box(16, 43, is(ser, "SER:PT_STATUS2", "FTstu"));
  box(16, 49, is(ser, "SER:PT_STATUS2", "PTstu"));
  text(16, 54, 10, ser, "SER:INS_ZIP");
  // This phone is a number in the record, unlike the patient's, which is text. claim_phone
  // restores leading zeros the number lost, and turns zero into blanks.
  p.put(16, 67, claim_phone(std::to_string(ser.get_scaled("SER:INS_PHONE", 0))));

  text(18, 4, 20, ser, "SER:OINS_NAME");
  text(18, 54, 9, mas, "MAS:GROUP_NO");

  text(20, 4, 15, ser, "SER:OINS_POL");
  box(20, 37, is(ser, "SER:COND_EMPLY", "Y"));
  box(20, 43, is(ser, "SER:COND_EMPLY", "N"));
  p.put(20, 55, claim_date(ser.get_long("SER:INS_DOB")));
  box(20, 70, is(ser, "SER:INS_SEX", "M"));
  box(20, 77, is(ser, "SER:INS_SEX", "F"));

  p.put(22, 4, claim_date(ser.get_long("SER:OINS_DOB")));
  box(22, 20, is(ser, "SER:OINS_SEX", "M"));
  box(22, 26, is(ser, "SER:OINS_SEX", "F"));
  box(22, 37, is(ser, "SER:COND_AA", "Y"));
  box(22, 43, is(ser, "SER:COND_AA", "N"));
  text(22, 47, 2, ser, "SER:PLACE_AA");
  text(22, 54, 15, ser, "SER:INS_EMPLYR");

  text(24, 4, 15, ser, "SER:OINS_EMPLYR");
  box(24, 37, is(ser, "SER:COND_OA", "Y"));
  box(24, 43, is(ser, "SER:COND_OA", "N"));
  text(24, 54, 12, mas, "MAS:GROUP_NAME");

  text(26, 4, 15, ser, "SER:OINS_PLAN");
  text(26, 33, 15, ser, "SER:LOCAL_1");
  box(26, 54, is(ser, "SER:OTHR_PLAN", "Y"));
  box(26, 59, is(ser, "SER:OTHR_PLAN", "N"));

  const std::string signature = "Signature on File";
  // The text is exactly the 17 columns of the cell. Anything but "Y" prints blanks.
  p.put(30, 9, is(ser, "SER:PT_SIG1", "Y") ? signature : "", 17);
  p.put(30, 59, is(ser, "SER:PT_SIG2", "Y") ? signature : "", 17);

  p.put(32, 4, claim_date(ser.get_long("SER:ONSET_DATE")));
  p.put(32, 39, claim_date(ser.get_long("SER:SIM_ILLNESS")));
  p.put(32, 56, claim_date(ser.get_long("SER:DISAB_FROM")));
  p.put(32, 69, claim_date(ser.get_long("SER:DISAB_TO")));

  text(34, 4, 15, ser, "SER:REFRD_BY");
  text(34, 34, 15, ser, "SER:REF_ID");
  p.put(34, 56, claim_date(ser.get_long("SER:HOSP_FROM")));
  p.put(34, 70, claim_date(ser.get_long("SER:HOSP_TO")));

  text(36, 4, 25, ser, "SER:LOCAL_2");
  box(36, 53, is(ser, "SER:OUT_LAB", "Y"));
  box(36, 58, is(ser, "SER:OUT_LAB", "N"));
  p.put(36, 69, money6(ser.get_money("SER:OUTLAB_CHG")));

  text(38, 5, 20, ser, "SER:DIAGNOSIS_1");
  text(38, 32, 20, ser, "SER:DIAGNOSIS_3");
  text(38, 53, 10, ser, "SER:RESUB_CODE");
  text(38, 65, 15, ser, "SER:RESUB_REFNO");
  text(40, 5, 20, ser, "SER:DIAGNOSIS_2");
  text(40, 32, 20, ser, "SER:DIAGNOSIS_4");
  text(40, 55, 15, ser, "SER:PRIOR_AUTH");

  for (int n = 0; n < 6; ++n) {
    // The six lines land on rows 44, 46, 48, 50, 52 and 54, all of which kValueRows must hold.
    const int row = 44 + 2 * n;
    const ClaimLine& l = kClaimLine[n];
    p.put(row, 3, claim_date(ser.get_long(l.from)));
    p.put(row, 12, claim_date(ser.get_long(l.to)));
    text(row, 21, 2, ser, l.pos);
    text(row, 24, 2, ser, l.tos);
    text(row, 28, 5, ser, kServiceLine[n].code);
    text(row, 34, 2, ser, kServiceLine[n].modifier);
    text(row, 44, 6, ser, l.dx);
    p.put(row, 53, money6(ser.get_money(kServiceLine[n].charge)));
    text(row, 61, 2, ser, l.units);
    text(row, 64, 1, ser, l.epsdt);
    text(row, 67, 1, ser, l.emg);
    text(row, 69, 2, ser, l.cob);
    text(row, 72, 9, ser, l.res);
  }

  text(56, 5, 12, config, "TAX_ID");
  box(56, 19, is(config, "EIN_SSN", "SSN"));
  box(56, 21, is(config, "EIN_SSN", "EIN"));
  {
    std::string id = std::to_string(ser.get_long("SER:ID_NO"));
    // Aligns the number to the right of its five columns: 123 becomes two blanks and 123.
    if (id.size() < 5) id.insert(0, 5 - id.size(), ' ');
    p.put(56, 29, id, 5);
  }
  box(56, 40, is(ser, "SER:ASSIGN", "Y"));
  box(56, 45, is(ser, "SER:ASSIGN", "N"));
  p.put(56, 54, money7(claim_total(ser)));
  p.put(56, 64, money7(ser.get_money("SER:PD_INSFRM")));
  p.put(56, 73, money8(claim_balance(ser)));

  text(58, 25, 25, ser, "SER:FACIL_1");
  text(58, 52, 29, config, "USER_NAME");
  p.put(59, 3, st.field31_name, 20);
  text(59, 25, 25, ser, "SER:FACIL_2");
  text(59, 52, 29, config, "INS_ADDR1");
  // Zero means no date was entered, and prints blank instead of being formatted as a day.
  p.put(60, 14, st.field31_date == 0 ? std::string() : picture_text("@D1", st.field31_date), 8);
  text(60, 25, 25, ser, "SER:FACIL_3");
  text(60, 52, 29, config, "INS_ADDR2");
  text(61, 25, 25, ser, "SER:FACIL_4");
  // The provider number has two places: "Ind" puts it at column 54, "Grp" at column 69. With any
  // other text both stay blank.
  const std::string ig = clip(st.prov_indvsgrp);
  p.put(61, 54, ig == "Ind" ? st.prov_number : "", 12);
  p.put(61, 69, ig == "Grp" ? st.prov_number : "", 12);
  return p.band();
}

// The whole claim as one string, in the order print_claim sends it: the pre-report's return and
// the header's, the band, one return, then the footer with its form feed. A change to the pieces
// there must be made here as well.
std::string claim_stream(const RecordView& ser, const RecordView& mas, const RecordView& config,
                         const ClaimSettings& settings) {
  return "\r\r" + claim_form_band(ser, mas, config, settings) + "\r" + "\r\n\n\r\f\r";
}

// The sign is dropped and the number filled to six digits, so -42 gives 000042; letters taken from
// the last name follow, then the extension. The name is relative to the INSFRM directory.
std::string claim_file_name(int64_t enc_no, std::string_view last_name) {
  std::string enc = safe_name_part(std::to_string(enc_no < 0 ? -enc_no : enc_no));
  if (enc.size() < 6) enc.insert(0, 6 - enc.size(), '0');
  return "INSFRM\\" + enc + last_name_letters(last_name, 2) + ".INS";
}

// Brings together what CFG31 and SEL_PROV set. PROV_PLAN is not passed on, as no cell of the form
// prints it.
ClaimSettings current_claim_settings() {
  ClaimSettings s;
  s.field31_name = FIELD31_NAME;
  s.field31_date = FIELD31_DATE;
  s.prov_number = PROV_NUMBER;
  s.prov_indvsgrp = PROV_INDVSGRP;
  return s;
}

// Prints the encounter in the SERVICE buffer in two reports and returns false as soon as one
// cannot be opened, printed or closed. It replaces the contents of the MASTER buffer with this
// encounter's patient.
bool print_claim(const std::string& target) {
  // The pre-report: one carriage return, which starts a disk file anew.
  {
    Report pre;
    if (!pre.open(target)) return false;
    bool ok = pre.print(Band::of("\r"));
    // close() stands first so that the report is closed even when its print failed.
    if (!pre.close() || !ok) return false;
  }
  // The second report must add to the file the first one began. The plus is put on once only:
  // "A.INS" becomes "+A.INS", and "+A.INS" stays.
  const std::string added = (!target.empty() && target[0] == '+') ? target : "+" + target;
  const int32_t id = SERVICE.rec().get_long("SER:ID_NO");
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  // A patient not on file leaves the buffer cleared, so the form prints without patient data
  // instead of with another patient's.
  if (MASTER.file().get_by_key(key_number("MAS:ID_KEY")) != 0) MASTER.file().clear();

  ReportLayout layout;
  // Equals the line feeds of the band: 60 from row 1 to row 61 and 3 after it.
  layout.page_length = 63;
  layout.header = [](const Report&) { return Band::of("\r"); };
  layout.footer = [](const Report&) { return Band::of("\r\n\n\r\f\r"); };
  Report claim;
  if (!claim.open(added, layout)) return false;
  const std::string band = claim_form_band(SERVICE.rec(), MASTER.rec(), user_config(), current_claim_settings());
  bool ok = claim.print(Band::of(band)) && claim.print(Band::of("\r"));
  return claim.close() && ok;
}

OutputDeviceSpec device_window_spec() {
  OutputDeviceSpec s;
  s.name = "DEVICE";
  s.window = {0, 0, 10, 50, Frame::kSingle, {}, -1, -1};
  s.title = {2, 16, "Select Output Device"};
  s.prompt = {5, 5, "Select Output Device:"};
  s.printer_col = 36;
  s.disk_col = 44;
  s.routed = {7, 8, "Output Routed To:"};
  s.target_row = 7;
  s.target_col = 26;
  s.target_width = 19;
  s.pause = {9, 13, "Press Enter to Print Report"};
  // Runs when the window asks for a name, not here. It takes the last name from the MASTER buffer,
  // which print_claim fills only later, so the patient must be loaded before DEVICE is called.
  s.disk_name = [] {
    return claim_file_name(SERVICE.rec().get_long("SER:ENC_NO"), MASTER.rec().get_raw("MAS:PT_LNAME"));
  };
  return s;
}

void DEVICE() { run_output_device(runtime(), device_window_spec()); }

void PRNT_INSFRM() {
  DEVICE();
  // Printed whatever way the window was left; OUT_TARGET stays as it left it.
  const std::string target = OUT_TARGET;
  print_claim(target);
  OUT_TARGET = target;
}

}  // namespace zano::claims
