// SEARCH.EXE, run by item 6 of the utility program's main menu: finds a
// patient by any part of his name or by his number in the active patient
// file (MASTER.DAT), the inactive database (INACTIVE.DAT) and the special
// list (SPECIAL.DAT), and tells where each match stands. It reads only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zano::utilities {

struct SearchMatch {
  std::string where;  // "active", "inactive", "special"
  std::string number;  // the patient number as the file keeps it
  std::string name;    // "LAST, FIRST M"
  int32_t dob = 0;
  bool has_balance = false;  // active patients: the balance from SERVICE.DAT
  int64_t balance = 0;       // cents
};

struct SearchResult {
  std::vector<SearchMatch> matches;  // active first, then inactive, then special; each in name order
  size_t records_read = 0;
  std::vector<std::string> problems;  // a file missing or unreadable, one line each
};

// A text of digits alone is a patient number and matches that number;
// any other text matches every name that contains it, case ignored. Blank
// text matches nothing. The files are looked up in the data directory.
SearchResult search_patients(std::string_view text);

// The program: asks for the text, shows the matches, asks again until Esc,
// then says what it did and waits for a key. Its exit code: 0.
int SEARCH();

}  // namespace zano::utilities
