// The seven programs the finance menus run by name, and the figures they
// share. Each reads SERVICE.DAT and MASTER.DAT (and its own files in the
// FINANCE folder), prints through the output device window (the printer,
// or a file in FINANCE), shows what it did and waits for a key.
//
// How a SERVICE record counts (docs/finance.md):
//  - an other-income record (claim type "OREV") is other income, its ROA
//    dated by its posting date, and never a patient's figure;
//  - the records of an income account (a MASTER record whose last name is
//    "INCOME") are left out of every patient figure;
//  - any other record is a patient's: its charges (SER:HLD_CHG plus a
//    balance brought forward, SER:BAL_FWD) dated by its report date (the
//    posting date when it has none), its payments (SER:AMT_PAID), ROA and
//    adjustments (SER:ADJ_OFF) dated by its posting date (the report date
//    when it has none).
//
// Files, all in FINANCE: mm_dd_yy.DAY (EXTRACT, the day's records),
// MONTH.SEL (MTHSEL, the selected month's records); printed to disk:
// mm_dd_yy.LOG (PRNTDLG), MONTHSUM.RPT (MTHRUN), CHGANAL.RPT (OCHGMON),
// OUTBAL.RPT (PRNTOB), AGING.RPT (ACCTAGE).
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/dates.h"

namespace zano::finance {

// One SERVICE record's figures.
struct Entry {
  std::string kind;  // "ENC" (a patient's record) or "OREV"
  int32_t enc = 0;
  int32_t id = 0;
  std::string name;    // the patient's (or income account's) name
  std::string doctor;  // SER:DOCTOR, clipped
  std::string where;   // "OFF", "HOS" or blank
  StandardDate charge_date = 0;
  StandardDate credit_date = 0;
  int64_t charges = 0, payments = 0, roa = 0, adjustments = 0, other = 0;
  int64_t balance = 0;  // the record's balance (row_balance of common/patient.h)
  std::vector<std::pair<std::string, int64_t>> lines;  // CPT code, charge
  bool operator==(const Entry&) const = default;
};

// Every record of SERVICE.DAT of the current program as an Entry, in
// encounter-number order; 0 or the read's error (then nothing).
[[nodiscard]] int read_entries(std::vector<Entry>* out);
// The income accounts' numbers.
[[nodiscard]] int income_accounts(std::set<int32_t>* out);

// A file of entries: a first line of its own, then one line per entry.
std::string entry_line(const Entry& e);
bool parse_entry_line(std::string_view line, Entry* e);
// Writes the file (FINANCE\NAME) under a temporary name and renames it into
// place, without world access; "" or why it failed.
std::string write_entry_file(std::string_view dos_name, const std::string& first_line,
                             const std::vector<Entry>& entries);
// "" and the entries, or why the file cannot be read.
std::string read_entry_file(std::string_view dos_name, std::string* first_line, std::vector<Entry>* entries);

// The five figures of a day or a month.
struct Figures {
  int64_t charges = 0, payments = 0, roa = 0, adjustments = 0, other = 0;
  bool operator==(const Figures&) const = default;
};
// The figures of the entries dated from `first` to `last` (both included).
Figures figures_between(const std::vector<Entry>& entries, StandardDate first, StandardDate last);
// Whether an entry has anything dated from `first` to `last`.
bool entry_between(const Entry& e, StandardDate first, StandardDate last);

// A patient's balance split by the age of its charges against `today`:
// 0-30, 31-60, 61-90, 91-120, over 120 days. Credits go to the oldest
// charges first; a credit balance is counted as current.
struct Aging {
  int64_t bucket[5] = {0, 0, 0, 0, 0};
  int64_t total() const { return bucket[0] + bucket[1] + bucket[2] + bucket[3] + bucket[4]; }
};
Aging age_balance(const std::vector<Entry>& patient_entries, StandardDate today);

// The seven programs, on the current run time; each returns its exit code.
int EXTRACT();
int PRNTDLG();
int MTHSEL();
int MTHRUN();
int OCHGMON();
int PRNTOB();
int ACCTAGE();

// The daily file's and the month file's names.
std::string daily_file_name(StandardDate day);  // "FINANCE\mm_dd_yy.DAY"
inline constexpr std::string_view kMonthFile = "FINANCE\\MONTH.SEL";

// Runs one of the programs as a main(): the terminal, the run time, the
// finance program's files opened in the data directory.
int run_report_program(const char* name, int (*program)());

}  // namespace zano::finance
