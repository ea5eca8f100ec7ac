// The file manager's listing (DIRECT, utilities/direct.h): the entries of
// the manager's current directory as rows of a memory table, the texts of an
// entry line, sorting, and SCROLLIT, the page movement of the listing.
//
// An entry keeps its whole host name (Ctrl-G and the viewer use it); its
// 8.3 columns are derived from it. A name that does not fit them shows cut,
// with "~" as the last character shown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/memory_table.h"

namespace zano::utilities {

struct DirEntry {
  uint8_t attribute = 0;  // DOS attribute bits
  uint16_t time = 0;      // DOS time word
  uint16_t date = 0;      // DOS date word
  uint32_t size = 0;      // 0 for directories
  std::string full_name;  // the whole host name
  std::string name;       // 10: a file's part before the first dot, "\" + a directory's name, "\.."
  std::string ext;        // 3: a file's characters after the last dot
  std::string type;       // 9: "<SUB DIR>", "<PRE DIR>" or blank
  bool is_directory() const { return type == "<SUB DIR>" || type == "<PRE DIR>"; }
};

// A host name made an entry's columns (attribute, time, date, size given).
DirEntry make_dir_entry(std::string_view host_name, uint8_t attribute, uint16_t time, uint16_t date,
                        uint32_t size);

struct Listing {
  MemoryTable<DirEntry> table;
  size_t entries = 0;      // every entry but "."
  size_t directories = 0;  // of them, the directories (".." included)
  uint64_t total_size = 0;
  bool root = false;       // the directory is "/"
  size_t files() const { return entries - directories; }
};

// Loads the listing of the manager's current directory through SETDIR and
// NEXTDIR: "..", then the subdirectories, then the files, each group in the
// order of the search. The code that ended the search: 18 when it ran to its
// end, anything else a failure (the caller shows it).
int load_listing(Listing* listing);

enum class SortField { kName = 1, kExtension, kSize, kDate, kTime };
// Sorts ascending by the field (equal rows keep their order), then moves the
// directories, in their new order, to the front.
void sort_listing(Listing* listing, SortField field);

// The texts of an entry line, from column 16: name (9), extension at 27 (3),
// size or type at 32 (9), date at 43, time at 53, attributes at 62. 51 cells.
std::string entry_line(const DirEntry& e);
// "m-d-yy": month and day without a leading zero, the year (DOS year field
// + 80) mod 100 in two digits.
std::string dos_date_text(uint16_t date);
// "h:mmam" / "h:mmpm": hours above 12 less 12 with "pm", every other hour as
// it is with "am".
std::string dos_time_text(uint16_t time);
// "S", "R", "H" for the bits set, in that order.
std::string attribute_text(uint8_t attribute);
// A number with thousands commas, right-aligned in the width; plain digits
// when the commas do not fit, "#" in every cell when the digits do not.
std::string comma_number(uint64_t n, size_t width);
// The last `width` characters of a path.
std::string path_tail(std::string_view path, size_t width);

// The scroll state of a list page.
struct ScrollState {
  int first = 1;   // first entry shown
  int line = 1;    // highlighted line of the page (1 = top)
  int page = 15;   // lines per page: 15, or the entries when fewer
  int width = 52;  // width of the bar
  int count = 0;   // entries
  int target = 0;  // an entry to put the bar on (0: none); cleared when used
  int entry() const { return first + line - 1; }
};
// Moves the page for a key: Down and Up (scrolling at the page's edges),
// PgDn, PgUp, Ctrl-PgDn, Ctrl-PgUp; other keys only keep the state in range.
void SCROLLIT(ScrollState& state, int key);
// The same for the run time's last key.
void SCROLLIT(ScrollState& state);

}  // namespace zano::utilities
