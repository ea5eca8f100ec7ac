/*
 * Builds sample records in memory as rows of label and value pairs, then writes each table to its
 * own file through one shared routine. create_demo_data passes the tables to a local step that
 * does nothing once an error is held, so the first failure is the one reported. Encounters are
 * assembled before patients because each patient's stored balance is summed from them; the patient
 * and encounter files are written after both lists are complete. The folders and the configuration
 * file come last and share the same error code. A second run skips what already exists, so it adds
 * just what is missing.
 */
#include "accounts/demo_data.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "common/declarations.h"
#include "common/patient.h"
#include "common/record.h"
#include "datafile/dates.h"
#include "runtime/records.h"

namespace zano::tots {

namespace {

// One field of a row. is_number tells which of text and number counts, so that a zero amount stays
// distinct from an empty text; S and N set the flag to match.
struct Value {
  FieldLabel label;
  std::string text;  // strings
  int64_t number = 0;
  bool is_number = false;
};
Value S(FieldLabel l, std::string t) { return {l, std::move(t)}; }
Value N(FieldLabel l, int64_t n) { return {l, {}, n, true}; }

using Row = std::vector<Value>;

// Applies the values in row order, so a later value for the same label replaces an earlier one.
// Labels absent from the row are not touched, which is why callers start from an empty record. A
// number goes to set_money when its label is a decimal field, and then counts in cents (4500 is
// 45.00); otherwise it is narrowed to 32 bits for set_long.
void apply_row(RecordView& r, const Row& row) {
  for (const Value& v : row) {
    if (!v.is_number)
      r.set_string(TextLabel::of(v.label).value(), v.text);
    else if (auto money = DecimalLabel::of(v.label))
      r.set_money(*money, v.number);
    else
      r.set_long(IntegerLabel::of(v.label).value(), int32_t(v.number));
  }
}

// Writes one table and returns 0 or the first error. The layout comes from the declaration, so the
// rows must use labels of that same file.
int fill(const std::string& dir, const FileDecl& decl, const std::vector<Row>& rows,
         std::string* what) {
  std::string path = dir + "/" + std::string(decl.name);
  struct stat st;
  // Anything already at the path ends the call with success before a record is touched, so the
  // rows here are not merged into existing data.
  if (::stat(path.c_str(), &st) == 0) return 0;  // kept as it is
  DataFile f;
  int rc = f.create(declaration_layout(decl, path));
  if (rc == 0) rc = f.open(path);
  for (const Row& row : rows) {
    // Tested before each row, so a failed create, open or add stops the loop and its code survives
    // to the message below.
    if (rc) break;
    // Empties the record buffer, so that a field set by the previous row but not named in this one
    // does not carry over.
    f.clear();
    // The view lies directly on the file's record buffer; what apply_row sets is what add then
    // writes.
    RecordView r(decl, f.data());
    apply_row(r, row);
    rc = f.add();
  }
  if (rc && what) *what = std::string(decl.name) + ": " + record_error_text(rc);
  f.close();
  return rc;
}

// Numbers the texts from 1 in the order given: DRA, DRB, DRC become rows with order 1, 2 and 3.
// Moving an entry in a list therefore changes its stored order number.
std::vector<Row> ordered(FieldLabel order, FieldLabel field, std::initializer_list<const char*> vs) {
  std::vector<Row> rows;
  int n = 0;
  for (const char* v : vs) rows.push_back({N(order, ++n), S(field, v)});
  return rows;
}

// Takes year, month, day and hands them on as month, day, year. It serves for report, posting and
// finance dates as well as births.
int32_t dob(int y, int m, int d) { return int32_t(date_from_parts(uint16_t(m), uint16_t(d), uint16_t(y))); }

}  // namespace

int create_demo_data(const std::string& dir, std::string* what) {
  ::mkdir(dir.c_str(), 0777);
  struct stat st;
  // The result of mkdir is ignored because it also fails when the directory is already there; this
  // test decides instead, and also catches a plain file of that name or a missing parent
  // directory.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (what) *what = dir + ": not a directory";
    return 3;
  }
  int rc = 0;
  // Every table goes through here. Once rc is set, later tables are skipped and *what keeps naming
  // the first failure.
  auto step = [&](const FileDecl& d, const std::vector<Row>& rows) {
    if (rc == 0) rc = fill(dir, d, rows, what);
  };
  step(kDoctorFile, ordered("DOC:ORDER", "DOC:DOCTOR", {"DRA", "DRB", "DRC"}));
  step(kClaimTypeFile, ordered("CLM:ORDER", "CLM:CLM_TYPE", {"PVT", "INS", "MCAID", "HMO", "OREV"}));
  step(kCityFile, ordered("CIT:ORDER", "CIT:CITY", {"SPRINGFIELD", "RIVERTON", "OAKDALE", "MAPLETON"}));
  step(kZipCodeFile, ordered("ZIP:ORDER", "ZIP:ZIPCODE", {"62701", "62702", "62704", "62711"}));
  step(kCodeFile, {
      {S("COD:CLASS", "OFFICE"), S("COD:PROCODE", "99201"), S("COD:DESCRIBE", "NEW PT BRIEF"), N("COD:CHARGE", 4500)},
      {S("COD:CLASS", "OFFICE"), S("COD:PROCODE", "99213"), S("COD:DESCRIBE", "EST PT LIMITED"), N("COD:CHARGE", 5500)},
      {S("COD:CLASS", "PREVENT"), S("COD:PROCODE", "99381"), S("COD:DESCRIBE", "WELL CHILD <1"), N("COD:CHARGE", 8500)},
      {S("COD:CLASS", "IMMUN"), S("COD:PROCODE", "90700"), S("COD:DESCRIBE", "DTAP VACCINE"), N("COD:CHARGE", 3000)},
      {S("COD:CLASS", "LAB"), S("COD:PROCODE", "85018"), S("COD:DESCRIBE", "HEMOGLOBIN"), N("COD:CHARGE", 1200)},
  });
  step(kDxCodeFile, {
      {S("DXC:CATEGORY", "RESP"), S("DXC:DIAGNOSIS", "OTITIS MEDIA"), S("DXC:DXCODE", "382.9")},
      {S("DXC:CATEGORY", "RESP"), S("DXC:DIAGNOSIS", "PHARYNGITIS"), S("DXC:DXCODE", "462")},
      {S("DXC:CATEGORY", "WELL"), S("DXC:DIAGNOSIS", "WELL CHILD EXAM"), S("DXC:DXCODE", "V20.2")},
      {S("DXC:CATEGORY", "SKIN"), S("DXC:DIAGNOSIS", "ECZEMA"), S("DXC:DXCODE", "692.9")},
  });
  auto patient = [](int id, const char* last, const char* first, const char* middle, bool male,
                    int32_t born, const char* dr, const char* type, const char* city, const char* zip,
                    const char* phone) {
    return Row{N("MAS:ID_NO", id),         S("MAS:PT_LNAME", last),  S("MAS:PT_FNAME", first),
               S("MAS:PT_MNAME", middle),  S("MAS:MALE", male ? "X" : ""),
               S("MAS:FEMALE", male ? "" : "X"),
               N("MAS:DOB", born),          S("MAS:DOCTOR", dr),      S("MAS:ACCT_TYPE", type),
               S("MAS:CITY", city),         S("MAS:STATE", "IL"),     S("MAS:ZIP", zip),
               S("MAS:HOME_PHONE", phone),  S("MAS:STREET_ADD", "12 ELM STREET")};
  };
  // Ledgers worth looking at: visits with their charges and payments, a
  // balance brought forward, receipts on account and adjustments posted from
  // the ledger. Dates of service are mmddyy numbers, report and posting
  // dates standard dates.
  auto visit = [](int id, int enc, const char* type, const char* dr, int m, int d, const char* dx,
                  const char* dcode, const char* code, const char* what, int64_t charge, int64_t paid) {
    // The charge is stored both on the first line and as HLD_CHG, the amount that ledger charges
    // are counted from. The service date packs month, day and year 26 into one number: March 2
    // gives 3 * 10000 + 2 * 100 + 26 = 30226, while the report date of the same day is a standard
    // date.
    return Row{N("SER:ID_NO", id), N("SER:ENC_NO", enc), S("SER:WHERE", "OFF"), S("SER:CLAIM_TYPE", type),
               S("SER:DOCTOR", dr), N("SER:REPORT_DATE", dob(2026, m, d)), N("SER:DATE_SERV_1", m * 10000 + d * 100 + 26),
               S("SER:DIAGNOSIS_1", dx), S("SER:DCODE_1", dcode), S("SER:CPT_CODE_1", code), S("SER:EXP_1", what),
               N("SER:CHARGE_1", charge), N("SER:HLD_CHG", charge), N("SER:AMT_PAID", paid)};
  };
  auto posting = [](int id, int enc, const char* type, const char* dr, int m, int d, int64_t roa, int64_t adj,
                    int64_t bal_fwd) {
    // A posting has no procedure line and fills POSTING_DATE instead of REPORT_DATE. bal_fwd
    // raises the balance, roa and adj lower it.
    return Row{N("SER:ID_NO", id),        N("SER:ENC_NO", enc),     S("SER:WHERE", "OFF"),
               S("SER:CLAIM_TYPE", type), S("SER:DOCTOR", dr),      N("SER:POSTING_DATE", dob(2026, m, d)),
               N("SER:ROA", roa),         N("SER:ADJ_OFF", adj),    N("SER:BAL_FWD", bal_fwd)};
  };
  auto with_prior = [](Row r, int64_t prior) {
    // The row is a copy, so the extra field is appended to this encounter alone. The amount is
    // what the patient owed before the visit: encounter 2 gets 3500, the 5500 charged less 2000
    // paid on encounter 1.
    r.push_back(N("SER:ENTR_PREVBAL", prior));
    return r;
  };
  // The claim data of an encounter: its HCFA type and the first line's place,
  // type of service and diagnosis code.
  auto with_claim = [](Row r, const char* hcfa, const char* dcode) {
    for (Value v : {S("SER:HCFA_TYPE", hcfa), S("SER:RELATED", "Child"), S("SER:ASSIGN", "Y"),
                    S("SER:PT_SIG1", "Y"), S("SER:PT_SIG2", "Y"), S("SER:POS1", "11"), S("SER:TOS1", "1"),
                    S("SER:DX1", dcode), S("SER:UNITS1", "1"), S("SER:INS_ADDR", "12 ELM STREET"),
                    S("SER:INS_CITY", "SPRINGFIELD"), S("SER:INS_STATE", "IL"), S("SER:INS_ZIP", "62701")})
      r.push_back(v);
    return r;
  };
  const std::vector<Row> encounters = {
      // ANDERSON: 55.00 with 20.00 paid, and 30.00: 65.00.
      with_claim(visit(1, 1, "PVT", "DRA", 3, 2, "OTITIS MEDIA", "382.9", "99213", "EST PT LIMITED", 5500, 2000),
                 "HPLAN", "382.9"),
      with_prior(visit(1, 2, "PVT", "DRA", 3, 9, "WELL CHILD EXAM", "V20.2", "90700", "DTAP VACCINE", 3000, 0), 3500),
      // BAKER: 20.00 brought forward, 45.00 with 10.00 paid, 15.00 received
      // on account and 5.00 adjusted: 35.00.
      posting(2, 3, "INS", "DRB", 1, 2, 0, 0, 2000),
      with_prior(visit(2, 4, "INS", "DRB", 1, 12, "PHARYNGITIS", "462", "99201", "NEW PT BRIEF", 4500, 1000), 2000),
      posting(2, 5, "INS", "DRB", 2, 3, 1500, 500, 0),
      // CARTER: 85.00, 25.00 written off and 60.00 received: settled.
      with_claim(visit(3, 6, "MCAID", "DRA", 2, 9, "WELL CHILD EXAM", "V20.2", "99381", "WELL CHILD <1", 8500, 0),
                 "MCAID", "V20.2"),
      posting(3, 7, "MCAID", "DRA", 3, 2, 6000, 2500, 0),
      // DAVIS: 55.00 with 10.00 paid, 45.00 past due (a first letter sent).
      visit(4, 8, "HMO", "DRC", 1, 14, "ECZEMA", "692.9", "99213", "EST PT LIMITED", 5500, 1000),
  };
  // Each patient's stored balance is the sum of his encounters, as the
  // encounter form and CUR_BAL store it.
  auto balance = [&encounters](int32_t id) {
    // Each row is applied to a fresh record, so amounts cannot leak between encounters. For
    // patient 2 the rows give 2000 + 3500 - 2000 = 3500; a patient with no encounters gets 0.
    int64_t sum = 0;
    for (const Row& row : encounters) {
      ServiceRecord ser;
      apply_row(ser, row);
      if (ser.get_long("SER:ID_NO") == id) sum += row_balance(ser);
    }
    return sum;
  };
  std::vector<Row> patients = {
      patient(1, "ANDERSON", "EMMA", "ROSE", false, dob(2019, 4, 12), "DRA", "PVT", "SPRINGFIELD", "62701", "2175550101"),
      patient(2, "BAKER", "LIAM", "JAMES", true, dob(2020, 9, 3), "DRB", "INS", "RIVERTON", "62702", "2175550102"),
      patient(3, "CARTER", "OLIVIA", "", false, dob(2018, 1, 23), "DRA", "MCAID", "OAKDALE", "62704", "2175550103"),
      patient(4, "DAVIS", "NOAH", "LEE", true, dob(2021, 6, 30), "DRC", "HMO", "SPRINGFIELD", "62711", "2175550104"),
  };
  // The patient number is taken from the position, index 0 being patient 1. The list must
  // therefore stay in number order without gaps, and the accounts 900 and 901 may be added only
  // after this loop.
  for (size_t i = 0; i < patients.size(); ++i) patients[i].push_back(N("MAS:UNOFF_BAL", balance(int32_t(i + 1))));
  // Whom the statements and letters are addressed to.
  patients[0].insert(patients[0].end(), {S("MAS:MOTH_LNAME", "ANDERSON"), S("MAS:MOTH_FNAME", "KATE")});
  patients[1].insert(patients[1].end(), {S("MAS:MOTH_LNAME", "BAKER"), S("MAS:MOTH_FNAME", "SARAH")});
  patients[2].insert(patients[2].end(), {S("MAS:MOTH_LNAME", "CARTER"), S("MAS:MOTH_FNAME", "JOAN")});
  // With no mother's last name given, the responsible party falls back to the father, so this
  // patient's letter is addressed with "Mr." where the other three get "Ms.".
  patients[3].insert(patients[3].end(),
                     {S("MAS:FATH_LNAME", "DAVIS"), S("MAS:FATH_FNAME", "MARK"), S("MAS:COL_STATUS", "C1")});
  // The finance program's income accounts (its other income is entered there).
  patients.push_back({N("MAS:ID_NO", 900), S("MAS:PT_LNAME", "INCOME"), S("MAS:PT_FNAME", "RENT")});
  patients.push_back({N("MAS:ID_NO", 901), S("MAS:PT_LNAME", "INCOME"), S("MAS:PT_FNAME", "INTEREST")});
  step(kMasterFile, patients);
  step(kServiceFile, encounters);
  // Finance: the first three business days of every month of two years,
  // their month-to-date sums, the first-of-month values and the cash control.
  {
    std::vector<Row> days, cash, fom;
    for (int y = 2025; y <= 2026; ++y) {
      // The running receivable starts each year at 500000. The amounts depend on month and day
      // alone, so both years get the same figures.
      int64_t ar = 500000;
      for (int m = 1; m <= 12; ++m) {
        // Taken before the month's days are added: January gets 500000 and February 544400, the
        // value after January's three days.
        if (y == 2026) fom.push_back({N("ARF:CUR_MONTH", m), N("ARF:AR_FOM", ar)});
        int64_t mtd[5] = {0, 0, 0, 0, 0};
        for (int d = 1; d <= 3; ++d) {
          // The remainders vary the amounts within fixed ranges, with charges from 30000 to 49999.
          // January 1 gives chg 30000 + 4800 = 34800, pmt 12000 + 1600 = 13600 and roa 5000 + 800
          // = 5800.
          const int64_t chg = 30000 + (m * 3700 + d * 1100) % 20000, pmt = 12000 + (m * 900 + d * 700) % 8000;
          const int64_t roa = 5000 + (m * 300 + d * 500) % 4000, adj = (d == 2) ? 1500 : 0, oth = 0;
          const int64_t v[5] = {chg, pmt, roa, adj, oth};
          // Summed before the row is stored, so the month-to-date fields include the day itself;
          // on January 2 the charges stand at 34800 + 35900 = 70700.
          for (int i = 0; i < 5; ++i) mtd[i] += v[i];
          days.push_back({N("REC:CUR_MONTH", m), N("REC:DATE", dob(y, m, d)), N("REC:AR_PRVDAY", ar),
                          N("REC:DAY_CHG", chg), N("REC:DAY_PMT", pmt), N("REC:DAY_ROA", roa),
                          N("REC:DAY_ADJ", adj), N("REC:DAY_OR", oth), N("REC:CHG_MTD", mtd[0]),
                          N("REC:PMT_MTD", mtd[1]), N("REC:ROA_MTD", mtd[2]), N("REC:ADJ_MTD", mtd[3]),
                          N("REC:OR_MTD", mtd[4])});
          const int64_t open = 20000, out = 1500, cc = 2000;
          // The two deposits together equal the day's payments and receipts on account: January 1
          // banks 13600 + 5800 - 2000 = 17400 beside the 2000 in CC_DEPOS.
          cash.push_back({N("CSH:CUR_MONTH", m), N("CSH:DATE", dob(y, m, d)), N("CSH:OPEN_COH", open),
                          N("CSH:DAY_PMT", pmt), N("CSH:DAY_ROA", roa), N("CSH:PAID_OUT", out),
                          N("CSH:BANK_DEPOS", pmt + roa - cc), N("CSH:CC_DEPOS", cc)});
          // Done after the row is stored, since AR_PRVDAY must hold the value before this day's
          // movements. January 1 turns 500000 into 515400, which January 2 then shows.
          ar += chg - (pmt + roa + adj) + oth;
        }
      }
    }
    step(kReceivableFile, days);
    step(kArFirstOfMonthFile, fom);
    step(kCashControlFile, cash);
  }
  step(kHcfaTypeFile,
       ordered("HTY:ORDER", "HTY:CLAIMTYPE", {"MCARE", "MCAID", "CHMPS", "CHMVA", "HPLAN", "FECA", "OTHER"}));
  step(kProviderFile, {
      {N("PRO:ORDER", 1), S("PRO:PLAN_NAME", "BLUE PLAN"), S("PRO:PROV_NO", "BP-4471"), S("PRO:INDVSGRP", "Grp")},
      {N("PRO:ORDER", 2), S("PRO:PLAN_NAME", "MEDICAID"), S("PRO:PROV_NO", "MCD-0098812"), S("PRO:INDVSGRP", "Ind")},
  });
  step(kInactiveFile, {{S("INA:PT_LNAME", "EVANS"), S("INA:PT_FNAME", "MIA"), N("INA:DOB", dob(2010, 2, 14)),
                        N("INA:ID_NO", 90), N("INA:INACT_DT", dob(2025, 11, 3)), S("INA:REASON", std::string(kInactiveReasons[0]))},
                       {S("INA:PT_LNAME", "FOSTER"), S("INA:PT_FNAME", "ETHAN"), N("INA:DOB", dob(2008, 7, 1)),
                        N("INA:ID_NO", 91), N("INA:INACT_DT", dob(2026, 1, 15)),
                        S("INA:REASON", std::string(kInactiveReasons[1]))}});
  // The patient number is text in this file, once with leading zeros and once bare. Both rows
  // repeat the name and birth date of patients 2 and 4 above and must change with them.
  step(kSpecialFile, {{S("SPE:ID_NO", "00002"), S("SPE:PT_LNAME", "BAKER"), S("SPE:PT_FNAME", "LIAM"),
                       N("SPE:DOB", dob(2020, 9, 3))},
                      {S("SPE:ID_NO", "4"), S("SPE:PT_LNAME", "DAVIS"), S("SPE:PT_FNAME", "NOAH"),
                       N("SPE:DOB", dob(2021, 6, 30))}});
  // The folders the programs write their reports, claim forms, finance files
  // and back-ups into.
  for (const char* folder : {"LEDGER", "INSFRM", "FINANCE", "BKLDGR", "BACKUP"}) {
    if (rc != 0) break;
    std::string path = dir + "/" + folder;
    // A folder left from an earlier run is accepted, so seeding can be repeated.
    if (::mkdir(path.c_str(), 0770) != 0 && errno != EEXIST) {
      rc = 3;
      if (what) *what = path + ": " + std::strerror(errno);
    }
  }
  if (rc == 0) {
    // The practice name of the start screen, and what statements, letters and
    // claims print.
    UserConfigRecord cfg;
    cfg.set_string("USER_NAME", "SUNNYSIDE PEDIATRICS");
    cfg.set_string("STMT_ADDR1", "400 MAIN STREET");
    cfg.set_string("STMT_ADDR2", "SPRINGFIELD, IL 62701");
    // The ten digits exceed 2147483647, so this number would not fit the 32-bit set_long used for
    // ordinary whole numbers.
    cfg.set_scaled("TELEPHONE", 2175550100, 0);
    cfg.set_string("SIG_NAME", "PAT MORGAN");
    cfg.set_string("SIG_TITLE", "BUSINESS MANAGER");
    cfg.set_string("INS_ADDR1", "400 OAK AVENUE");
    cfg.set_string("INS_ADDR2", "SPRINGFIELD IL 62701");
    cfg.set_string("TAX_ID", "37-1234567");
    cfg.set_string("EIN_SSN", "EIN");
    std::string path = dir + "/MEMFILE.DTA";
    // An existing configuration file is kept, like the tables, so a practice name already entered
    // there survives.
    if (::stat(path.c_str(), &st) != 0) {
      MemoryFile m;
      rc = m.create(path);
      if (rc == 0) rc = m.write(cfg.bytes().data(), cfg.bytes().size());
      // The result of close counts too, so an error that shows up only there is still reported.
      if (rc == 0) rc = m.close();
      if (rc != 0 && what) *what = path + ": " + record_error_text(rc);
    }
  }
  return rc;
}

}  // namespace zano::tots
