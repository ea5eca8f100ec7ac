// ZANOFIN on the program frame: its data files by name, the program-wide
// working values, the main procedure and the figures its screens share.
#include <array>

#include "common/help_topics.h"
#include "finance/zanofin.h"
#include "runtime/values.h"

namespace zano::finance {

ProgramDataFile RECEV{"RECEV"}, ARFOM{"ARFOM"}, CSHCNTRL{"CSHCNTRL"}, MASTER{"MASTER"}, SERVICE{"SERVICE"},
    DOCTOR{"DOCTOR"};

std::string ENTER_OR;
FinanceMemory MEM;

void register_finance_files() {
  register_file_declaration(kReceivableFile);
  register_file_declaration(kArFirstOfMonthFile);
  register_file_declaration(kCashControlFile);
}

void ZANOFIN() {
  register_finance_files();
  Program prog(kZanoFin);
  prog.main_procedure(START_UP);
}

// Credits come off and other income goes on: 10000 carried in, 2500 charged, 1500 in credits and
// 300 of other income give 11300.
int64_t day_total(const RecordView& r) {
  return r.get_money("REC:AR_PRVDAY") + r.get_money("REC:DAY_CHG") -
         (r.get_money("REC:DAY_PMT") + r.get_money("REC:DAY_ROA") + r.get_money("REC:DAY_ADJ")) +
         r.get_money("REC:DAY_OR");
}

// The opening value is passed in because it is kept in ARFOM, where first_of_month reads it, and
// not in this record.
int64_t month_to_date_total(const RecordView& r, int64_t ar_fom) {
  return ar_fom + r.get_money("REC:CHG_MTD") -
         (r.get_money("REC:PMT_MTD") + r.get_money("REC:ROA_MTD") + r.get_money("REC:ADJ_MTD")) +
         r.get_money("REC:OR_MTD");
}

// A missing record and a failed read both give 0, the same as a stored zero. The ARFOM buffer is
// left on the record found, or cleared.
int64_t first_of_month(int month) {
  DataFile& f = ARFOM.file();
  f.clear();
  ARFOM.rec().set_long("ARF:CUR_MONTH", month);
  if (f.get_by_key(key_number("ARF:ARFOM_KEY")) != 0) {
    f.clear();
    return 0;
  }
  return ARFOM.rec().get_money("ARF:AR_FOM");
}

namespace {

int year_of(StandardDate d) {
  uint16_t m = 0, day = 0, y = 0;
  date_to_parts(d, m, day, y);
  return y;
}

// Keeps a file's buffer and position over a walk of its records.
class KeptPlace {
 public:
  explicit KeptPlace(DataFile& f)
      : f_(f), bytes_(f.data(), f.data() + f.data_length()), record_(f.record_number()) {}
  // The bytes go back last because reading the record fills the buffer from the file, which would
  // lose changes not yet saved. Record 0 means there was no current record to return to.
  ~KeptPlace() {
    // Back on the record the walk found current; the bytes come back either way.
    if (record_ != 0) (void)f_.get(record_);
    std::copy(bytes_.begin(), bytes_.end(), f_.data());
  }
  KeptPlace(const KeptPlace&) = delete;
  KeptPlace& operator=(const KeptPlace&) = delete;

 private:
  DataFile& f_;
  std::vector<uint8_t> bytes_;
  uint32_t record_;
};

}  // namespace

// Records of one month number may span several years, so the walk collects them all and then sums
// one year: that of the newest date not after today, or of the newest date when all lie ahead.
// With March records of 2023 and 2024 and today in January 2024, 2023 is summed.
MonthSums month_sums(int month, StandardDate today) {
  DataFile& f = RECEV.file();
  KeptPlace kept(f);
  const int key = key_number("REC:REC_KEY");
  struct Day {
    int year;
    std::array<int64_t, 5> v;
  };
  std::vector<Day> days;
  StandardDate newest_past = 0, newest = 0;
  f.clear(-1);
  RECEV.rec().set_long("REC:CUR_MONTH", month);
  (void)f.position_at_value(key);  // a failed positioning fails the first next()
  while (f.next() == 0) {
    RecordView r = RECEV.rec();
    if (r.get_long("REC:CUR_MONTH") != month) break;
    StandardDate d = r.get_long("REC:DATE");
    if (d <= today && d > newest_past) newest_past = d;
    if (d > newest) newest = d;
    days.push_back({year_of(d),
                    {r.get_money("REC:DAY_CHG"), r.get_money("REC:DAY_PMT"), r.get_money("REC:DAY_ROA"),
                     r.get_money("REC:DAY_ADJ"), r.get_money("REC:DAY_OR")}});
  }
  MonthSums s;
  if (days.empty()) return s;
  s.year = year_of(newest_past != 0 ? newest_past : newest);
  for (const Day& d : days) {
    if (d.year != s.year) continue;
    s.charges += d.v[0];
    s.payments += d.v[1];
    s.roa += d.v[2];
    s.adjustments += d.v[3];
    s.other += d.v[4];
  }
  return s;
}

// For 15 March 2024 the picture gives 240315, rearranged to FINANCE\03_15_24 and the extension. A
// text too short to cut up is replaced by zeros, giving 00_00_00.
std::string finance_report_name(StandardDate date, std::string_view extension) {
  std::string d = picture_text("@D11", date);  // yymmdd
  if (d.size() < 6) d = std::string(6, '0');
  return "FINANCE\\" + d.substr(2, 2) + "_" + d.substr(4, 2) + "_" + d.substr(0, 2) + "." + std::string(extension);
}

}  // namespace zano::finance
