/*
 * Finds patients by a part of the name or by number and shows them on a screen. search_patients
 * turns the typed text into a Query, then walks the master, inactive and special files one after
 * the other, so the matches come grouped by file and in name order within each. It opens its own
 * DataFile objects and closes them before it returns. A file that cannot be opened or read adds a
 * line to the result's problems, and the search goes on with the others. SEARCH runs the entry
 * loop and hands each result to show_matches.
 */
#include "utilities/search.h"

#include <algorithm>
#include <cctype>

#include "common/declarations.h"
#include "common/labels.h"
#include "common/patient.h"
#include "common/record.h"
#include "common/texts.h"
#include "runtime/entry.h"
#include "runtime/keys.h"
#include "runtime/paths.h"
#include "runtime/records.h"
#include "runtime/runtime.h"
#include "runtime/values.h"
#include "utilities/zanoutil.h"

namespace zano::utilities {

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  // toupper is defined for unsigned char values only; a plain char above 127 can be negative,
  // hence the cast.
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool all_digits(std::string_view s) {
  // all_of is true for an empty range, so empty text has to be ruled out first or it would count
  // as a number.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number in a text of digits (blanks around allowed); -1 when it is none.
int64_t number_of(std::string_view s) {
  std::string t = clip(s);
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  t = t.substr(i);
  // Nine digits at most keep stoll from overflowing: " 0042 " gives 42, "1234567890" gives -1.
  if (!all_digits(t) || t.size() > 9) return -1;
  return std::stoll(t);
}

struct Query {
  bool by_number = false;
  int64_t number = 0;
  std::string part;  // upper case
  bool matches(int64_t id, const std::string& name) const {
    // A number must equal the whole id, so 12 does not find 123. A name matches anywhere and in
    // either case: "th, a" finds "Smith, Ann".
    return by_number ? id == number : upper(name).find(part) != std::string::npos;
  }
};

// Opens one file of the data directory for reading; a missing one is a
// problem, not created.
bool open_file(DataFile& f, const FileDecl& decl, SearchResult& r) {
  auto path = dos_path(decl.name);
  // A name that gives no path is reported like a missing file.
  int rc = path ? f.open(*path) : record_error::kNotFound;
  if (rc != 0) {
    r.problems.push_back(std::string(decl.name) + ": " + record_error_text(rc));
    return false;
  }
  return true;
}

// Walks a file in the order of a key, calling `row` with each record.
template <class Row>
void walk(DataFile& f, const FileDecl& decl, KeyLabel key, SearchResult& r, Row row) {
  f.clear(-1);
  int rc = f.position_first(key_number(key));
  for (;;) {
    // If positioning failed, next() is skipped and its code goes through the same two checks, so
    // reaching the end is quiet and another error is noted once.
    if (rc == 0) rc = f.next();
    if (rc == record_error::kNoRecord) break;
    if (rc != 0) {
      r.problems.push_back(std::string(decl.name) + ": " + record_error_text(rc));
      break;
    }
    ++r.records_read;
    row(RecordView(decl, f.data(), f.data_length()));
  }
}

}  // namespace

SearchResult search_patients(std::string_view text) {
  SearchResult r;
  std::string t = clip(text);
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  if (t.empty()) return r;
  Query q;
  q.by_number = all_digits(t);
  if (q.by_number) {
    // More than nine digits become -2, not the -1 that number_of gives for an unreadable number;
    // with -1 such a search would match each special record without a proper number.
    q.number = t.size() > 9 ? -2 : std::stoll(t);
  }
  q.part = upper(t);

  DataFile master, service, inactive, special;
  // The service file only supplies balances. Without it the patients are still listed, and the
  // problem is noted.
  bool have_service = open_file(service, kServiceFile, r);
  if (open_file(master, kMasterFile, r)) {
    walk(master, kMasterFile, "MAS:LNAME_KEY", r, [&](const RecordView& m) {
      int32_t id = m.get_long("MAS:ID_NO");
      std::string name = patient_name(m, 40);
      if (!q.matches(id, name)) return;
      SearchMatch s{"active", std::to_string(id), name, m.get_long("MAS:DOB")};
      if (have_service) {
        int64_t cents = 0;
        // When the sum fails has_balance keeps its default, which show_matches prints as an empty
        // column and not as 0.00.
        if (sum_patient_balance(service, id, &cents) == 0) {
          s.has_balance = true;
          s.balance = cents;
        }
      }
      r.matches.push_back(std::move(s));
    });
  }
  if (open_file(inactive, kInactiveFile, r)) {
    walk(inactive, kInactiveFile, "INA:PT_LNAME_KEY", r, [&](const RecordView& i) {
      int32_t id = i.get_long("INA:ID_NO");
      std::string name = i.get_string("INA:PT_LNAME") + ", " + i.get_string("INA:PT_FNAME");
      if (q.matches(id, name)) r.matches.push_back({"inactive", std::to_string(id), name, i.get_long("INA:DOB")});
    });
  }
  if (open_file(special, kSpecialFile, r)) {
    walk(special, kSpecialFile, "SPE:NAME_KEY", r, [&](const RecordView& s) {
      std::string shown = clip(s.get_raw("SPE:ID_NO"));
      std::string name = s.get_string("SPE:PT_LNAME") + ", " + s.get_string("SPE:PT_FNAME");
      // The special list keeps its number as text, so it is shown as stored and converted only for
      // the comparison.
      if (q.matches(number_of(shown), name))
        r.matches.push_back({"special", shown, name, s.get_long("SPE:DOB")});
    });
  }
  for (DataFile* f : {&master, &service, &inactive, &special})
    if (f->is_open()) f->close();
  return r;
}

// ---- The screen -------------------------------------------------------------------

namespace {

constexpr int kFirstRow = 7;
constexpr int kLastRow = 21;

void show_matches(Screen& s, const SearchResult& r, std::string_view text) {
  s.blank(4, 2, kLastRow - 3, kScreenCols - 2);
  size_t n = r.matches.size();
  s.text(4, 4, fit(std::to_string(n) + (n == 1 ? " match" : " matches") + " for \"" + std::string(text) +
                       "\" in " + std::to_string(r.records_read) + " records read",
                   74));
  s.text(6, 4, "Where     ID_No  Name                           DOB       Balance");
  int row = kFirstRow;
  size_t i = 0;
  // Each problem takes a row from the list: with one problem the matches end at row 20, 14 of
  // them. A file adds one problem at most, so four is the limit.
  for (; i < n && row <= kLastRow - int(r.problems.size()); ++i, ++row) {
    const SearchMatch& m = r.matches[i];
    std::string line = fit(m.where, 9) + " " + fit(m.number, 6) + " " + fit(m.name, 30) + " " +
                       date_text(m.dob) + "  " + (m.has_balance ? money_text(m.balance, 10) : std::string());
    s.text(row, 4, line);
  }
  if (i < n) s.text(row++, 4, "... and " + std::to_string(n - i) + " more: type more of the name");
  for (const std::string& p : r.problems)
    if (row <= kLastRow) s.text(row++, 4, fit("Not searched: " + p, 74));
}

}  // namespace

int SEARCH() {
  Runtime& rt = runtime();
  Screen& s = rt.screen();
  ScreenSpec spec;
  spec.window = {1, 1, kScreenRows, kScreenCols, Frame::kDouble, {}, 15, 1};
  spec.texts = {{1, 28, " Perform Database Search "},
                {2, 4, "Name or patient number:"},
                {23, 4, "Enter searches; Esc ends.  Nothing in the files is changed."}};
  std::string text;
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec entry;
  entry.row = 2;
  entry.col = 28;
  entry.picture = "@S30";
  entry.value = bind_text(text);
  // The hidden field stands before the entry; landing on it ends the loop below, just as Esc and
  // Ctrl-Esc do.
  const FieldId first = spec.add(hidden), what = spec.add(entry);
  EntryScreen scr(rt, spec);
  scr.open();
  int searches = 0;
  size_t found = 0;
  scr.select(what);
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    int k = rt.last_key();
    if (scr.alerted() || scr.field() == first || k == key::kEsc) break;
    if (scr.field() == what) {
      SearchResult r = search_patients(text);
      if (clip(text).empty()) {
        s.blank(4, 2, kLastRow - 3, kScreenCols - 2);
        s.text(4, 4, "Type a part of a name or a patient number.");
      } else {
        ++searches;
        // Adds up over all searches, so a patient found twice counts twice.
        found += r.matches.size();
        show_matches(s, r, clip(text));
      }
      scr.select(what);
    }
  }
  s.blank(23, 2, 1, kScreenCols - 2);
  s.text(23, 4, fit("Searched " + std::to_string(searches) + (searches == 1 ? " time" : " times") + ", " +
                        std::to_string(found) + " found; nothing changed.  Press any key to end.",
                    74));
  rt.wait_key();
  scr.close();
  return 0;
}

}  // namespace zano::utilities
