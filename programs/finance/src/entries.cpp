// The figures the report programs read from SERVICE.DAT, and their files.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "common/patient.h"
#include "common/service_lines.h"
#include "finance/report_programs.h"
#include "finance/zanofin.h"
#include "runtime/paths.h"
#include "runtime/values.h"

namespace zano::finance {

namespace {

constexpr std::string_view kIncome = "INCOME";
constexpr std::string_view kOtherIncome = "OREV";

// entry_line parts fields with tabs and entries with newlines, so one left inside a name would
// shift or split the line.
std::string no_tabs(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

// Positions MASTER at the last name INCOME in name order and collects account numbers until
// another name or the end of the file comes up. After an error the set may be partly filled.
int income_accounts(std::set<int32_t>* out) {
  out->clear();
  DataFile& f = MASTER.file();
  f.clear(-1);
  MASTER.rec().set_string("MAS:PT_LNAME", kIncome);
  if (int rc = f.position_at_value(key_number("MAS:LNAME_KEY")); rc != 0) return rc;
  for (;;) {
    int rc = f.next();
    if (rc == record_error::kNoRecord) return 0;
    if (rc != 0) return rc;
    if (clip(MASTER.rec().get_raw("MAS:PT_LNAME")) != kIncome) return 0;
    out->insert(MASTER.rec().get_long("MAS:ID_NO"));
  }
}

// Walks SERVICE into a local list and hands it over only at the end, so a failed read leaves *out
// empty, not half filled.
int read_entries(std::vector<Entry>* out) {
  out->clear();
  std::set<int32_t> income;
  if (int rc = income_accounts(&income); rc != 0) return rc;
  std::map<int32_t, std::string> names;
  // Remembers each name by account number, even the empty one of an account MASTER does not hold,
  // so a repeated account costs one lookup.
  auto name_of = [&names](int32_t id) {
    auto it = names.find(id);
    if (it != names.end()) return it->second;
    DataFile& m = MASTER.file();
    m.clear();
    MASTER.rec().set_long("MAS:ID_NO", id);
    std::string n;
    if (m.get_by_key(key_number("MAS:ID_KEY")) == 0) {
      RecordView r = MASTER.rec();
      n = clip(r.get_raw("MAS:PT_LNAME")) == kIncome
              ? "INCOME: " + clip(r.get_raw("MAS:PT_FNAME"))
              : patient_name(r);
    }
    names[id] = n;
    return n;
  };
  std::vector<Entry> entries;
  DataFile& f = SERVICE.file();
  if (int rc = f.position_first(key_number("SER:ENC_KEY")); rc != 0) return rc;
  for (;;) {
    int rc = f.next();
    if (rc == record_error::kNoRecord) break;
    if (rc != 0) return rc;
    RecordView s = SERVICE.rec();
    const int32_t id = s.get_long("SER:ID_NO");
    if (id == 0) continue;  // a placeholder of a form still open
    const bool other = clip(s.get_raw("SER:CLAIM_TYPE")) == kOtherIncome;
    if (!other && income.count(id)) continue;  // never a patient's figure
    Entry e;
    e.kind = other ? "OREV" : "ENC";
    e.enc = s.get_long("SER:ENC_NO");
    e.id = id;
    e.doctor = clip(s.get_raw("SER:DOCTOR"));
    e.where = clip(s.get_raw("SER:WHERE"));
    const StandardDate report = s.get_long("SER:REPORT_DATE"), posting = s.get_long("SER:POSTING_DATE");
    if (other) {
      e.credit_date = posting;
      // SER:ROA feeds other here and roa below, which keeps other income out of the patients'
      // credits.
      e.other = s.get_money("SER:ROA");
    } else {
      // Charges count on the report date, credits on the posting date. When one is 0 the other
      // stands in: report 0 and posting 81000 give 81000 for both. With both 0 the entry falls in
      // no period.
      e.charge_date = report != 0 ? report : posting;
      e.credit_date = posting != 0 ? posting : report;
      e.charges = s.get_money("SER:HLD_CHG") + s.get_money("SER:BAL_FWD");
      e.payments = s.get_money("SER:AMT_PAID");
      e.roa = s.get_money("SER:ROA");
      e.adjustments = s.get_money("SER:ADJ_OFF");
      e.balance = row_balance(s);
      for (const ServiceLine& l : kServiceLine) {
        std::string code = clip(s.get_raw(l.code));
        int64_t charge = s.get_money(l.charge);
        if (!code.empty() || charge != 0) e.lines.push_back({code, charge});
      }
    }
    entries.push_back(std::move(e));
  }
  for (Entry& e : entries) e.name = name_of(e.id);
  *out = std::move(entries);
  return 0;
}

// Writes 15 tab-separated fields in the order parse_entry_line expects, so the two must change
// together. The last holds the service lines: A1 at 4500 and a codeless 500 give "A1=4500;=500".
// Its tab is written even without lines, which keeps the count at 15.
std::string entry_line(const Entry& e) {
  std::ostringstream o;
  o << e.kind << '\t' << e.enc << '\t' << e.id << '\t' << no_tabs(e.name) << '\t' << no_tabs(e.doctor) << '\t'
    << no_tabs(e.where) << '\t' << e.charge_date << '\t' << e.credit_date << '\t' << e.charges << '\t'
    << e.payments << '\t' << e.roa << '\t' << e.adjustments << '\t' << e.other << '\t' << e.balance << '\t';
  for (size_t i = 0; i < e.lines.size(); ++i) {
    if (i) o << ';';
    o << no_tabs(e.lines[i].first) << '=' << e.lines[i].second;
  }
  return o.str();
}

namespace {
// The number must run to the end of the string: "12x", an empty string and values beyond 64 bits
// are refused, with *v left alone. errno is zeroed first because strtoll sets it on overflow but
// never clears it.
bool to_long(const std::string& s, int64_t* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long x = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != 0) return false;
  *v = x;
  return true;
}
}  // namespace

// *e is assigned only after the whole line has passed, so a refused line leaves it unchanged.
bool parse_entry_line(std::string_view line, Entry* e) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    f.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (f.size() != 15 || (f[0] != "ENC" && f[0] != "OREV")) return false;
  Entry x;
  x.kind = f[0];
  int64_t n[10];
  // Places of the numbers in the line: n[2] comes from field 6, the charge date. Fields 3 to 5 are
  // text and 14 is the list of service lines.
  const int at[10] = {1, 2, 6, 7, 8, 9, 10, 11, 12, 13};
  for (int i = 0; i < 10; ++i)
    if (!to_long(f[size_t(at[i])], &n[i])) return false;
  x.enc = int32_t(n[0]);
  x.id = int32_t(n[1]);
  x.name = f[3];
  x.doctor = f[4];
  x.where = f[5];
  x.charge_date = int32_t(n[2]);
  x.credit_date = int32_t(n[3]);
  x.charges = n[4];
  x.payments = n[5];
  x.roa = n[6];
  x.adjustments = n[7];
  x.other = n[8];
  x.balance = n[9];
  std::string_view rest = f[14];
  while (!rest.empty()) {
    size_t semi = rest.find(';');
    std::string_view item = rest.substr(0, semi);
    // The last '=' parts code from amount, so "A=B=100" gives code "A=B" and 100 cents.
    size_t eq = item.rfind('=');
    int64_t cents = 0;
    if (eq == std::string_view::npos || !to_long(std::string(item.substr(eq + 1)), &cents)) return false;
    x.lines.push_back({std::string(item.substr(0, eq)), cents});
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  *e = std::move(x);
  return true;
}

// Returns an empty string on success, otherwise the DOS name and the reason. The text goes to a
// temporary file renamed over the target, so a reader finds the old file or the complete new one.
std::string write_entry_file(std::string_view dos_name, const std::string& first_line,
                             const std::vector<Entry>& entries) {
  auto path = dos_path(dos_name);
  if (!path) return std::string(dos_name) + ": the FINANCE folder is missing";
  std::string text = first_line + "\n";
  for (const Entry& e : entries) text += entry_line(e) + "\n";
  const std::string tmp = *path + ".~" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0660);
  if (fd < 0) return std::string(dos_name) + ": " + std::strerror(errno);
  size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than asked; done marks where the next call goes on.
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return std::string(dos_name) + ": " + why;
    }
    done += size_t(w);
  }
  // The data must reach the disk before rename gives it the real name, or a crash could leave a
  // short file there.
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.c_str(), path->c_str()) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    return std::string(dos_name) + ": " + why;
  }
  return {};
}

// An empty result means success. On a damaged line the entries before it stay in the vector, so
// the result must be checked before they are used.
std::string read_entry_file(std::string_view dos_name, std::string* first_line, std::vector<Entry>* entries) {
  entries->clear();
  auto path = dos_path(dos_name);
  std::ifstream in;
  if (path) in.open(*path, std::ios::binary);
  if (!path || !in) return std::string(dos_name) + " is not there";
  std::string line;
  if (!std::getline(in, line)) return std::string(dos_name) + " is empty";
  *first_line = line;
  int n = 1;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty()) continue;
    Entry e;
    if (!parse_entry_line(line, &e)) return std::string(dos_name) + ": line " + std::to_string(n) + " is damaged";
    entries->push_back(std::move(e));
  }
  return {};
}

// Both ends of the period count and one matching date is enough; 0 means no date and never
// matches.
bool entry_between(const Entry& e, StandardDate first, StandardDate last) {
  auto in = [&](StandardDate d) { return d != 0 && d >= first && d <= last; };
  return in(e.charge_date) || in(e.credit_date);
}

// An entry may be split between periods: charged on 30 March and paid on 2 April, it gives April
// its payment but not its charge.
Figures figures_between(const std::vector<Entry>& entries, StandardDate first, StandardDate last) {
  auto in = [&](StandardDate d) { return d != 0 && d >= first && d <= last; };
  Figures f;
  for (const Entry& e : entries) {
    if (in(e.charge_date)) f.charges += e.charges;
    if (in(e.credit_date)) {
      f.payments += e.payments;
      f.roa += e.roa;
      f.adjustments += e.adjustments;
      f.other += e.other;
    }
  }
  return f;
}

// Spreads what is still owed over five age buckets, letting credits pay the oldest charges first.
// With 100 charged 95 days ago, 50 charged 10 days ago and 120 in credits, the first is used up
// and the second leaves 30 in bucket 0.
Aging age_balance(const std::vector<Entry>& entries, StandardDate today) {
  std::vector<std::pair<StandardDate, int64_t>> charges;
  int64_t credits = 0;
  for (const Entry& e : entries) {
    if (e.kind != "ENC") continue;
    if (e.charges > 0)
      charges.push_back({e.charge_date, e.charges});
    else
      credits -= e.charges;
    credits += e.payments + e.roa + e.adjustments;
  }
  std::stable_sort(charges.begin(), charges.end(), [](auto& a, auto& b) { return a.first < b.first; });
  Aging a;
  int64_t total = -credits;
  for (auto& c : charges) total += c.second;
  if (total <= 0) {
    a.bucket[0] = total;  // a credit balance is current
    return a;
  }
  for (auto& [when, amount] : charges) {
    // Net credits below zero work too: -500 makes used -500, which adds 500 to the oldest charge
    // and brings credits to 0.
    const int64_t used = std::min(amount, credits);
    credits -= used;
    const int64_t left = amount - used;
    if (left == 0) continue;
    // Day 30 is still bucket 0 and day 31 is bucket 1. A charge dated after today has negative
    // days and stays in bucket 0.
    const int64_t days = int64_t(today) - int64_t(when);
    const int b = days <= 30 ? 0 : days <= 60 ? 1 : days <= 90 ? 2 : days <= 120 ? 3 : 4;
    a.bucket[b] += left;
  }
  return a;
}

std::string daily_file_name(StandardDate day) {
  std::string n = finance_report_name(day, "DAY");
  return n;
}

}  // namespace zano::finance
