// The file manager's listing, entry texts, sorting and SCROLLIT.
#include "utilities/file_manager.h"

#include <algorithm>

#include "runtime/cp437.h"
#include "runtime/dos_dir.h"
#include "runtime/keys.h"
#include "runtime/records.h"
#include "runtime/runtime.h"
#include "utilities/dos_routines.h"

namespace zano::utilities {
namespace {

// The cut comes first so that width - s.size() cannot wrap around in unsigned arithmetic; the
// result has exactly width characters.
std::string pad(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  s.append(width - s.size(), ' ');
  return s;
}

// Cut to the width with "~" as the last character shown when it is longer.
std::string cut_marked(const std::string& s, size_t width, bool mark = false) {
  if (s.size() > width) return s.substr(0, width - 1) + "~";
  // With mark set the "~" appears even when the text fits: at width 9 a base "a" becomes "a~", and
  // a base of nine characters gives up its last one.
  if (mark) return s.size() < width ? s + "~" : s.substr(0, width - 1) + "~";
  return s;
}

// Only ASCII letters change; the bytes of a UTF-8 name above 127 pass through untouched.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return out;
}

// The key of a file stops at its first dot, while sort_ext starts after the last one: "a.b.txt"
// sorts as "a" by name and as "txt" by extension. Without a dot, find gives npos and the min turns
// that into the whole length.
std::string sort_name(const DirEntry& e) {
  if (e.is_directory()) return lower(e.full_name);
  return lower(e.full_name.substr(0, std::min(e.full_name.find('.'), e.full_name.size())));
}

std::string sort_ext(const DirEntry& e) {
  if (e.is_directory()) return {};
  size_t dot = e.full_name.rfind('.');
  // A dot in first place marks a hidden name, so ".profile" has no extension and gets the empty
  // key that directories have too.
  return dot == std::string::npos || dot == 0 ? std::string{} : lower(e.full_name.substr(dot + 1));
}

}  // namespace

DirEntry make_dir_entry(std::string_view host_name, uint8_t attribute, uint16_t time, uint16_t date,
                        uint32_t size) {
  DirEntry e;
  e.attribute = attribute;
  e.time = time;
  e.date = date;
  e.size = size;
  // The host's own bytes are kept here for the sort keys; name and ext below are only the fixed
  // columns of the screen.
  e.full_name = std::string(host_name);
  // The screen shows CP437: a name in UTF-8 is shown by its characters.
  const std::string shown = utf8_to_cp437(host_name);
  if (attribute & dos_attr::kDirectory) {
    // Zero keeps directories out of the byte total that load_listing adds up.
    e.size = 0;
    if (host_name == "..") {
      e.name = "\\.. ";
      e.type = "<PRE DIR>";
    } else {
      // The backslash is one of the nine characters, so a directory name of eight still shows
      // whole and one of nine ends in "~".
      e.name = cut_marked("\\" + shown, 9);
      e.type = "<SUB DIR>";
    }
    e.name = pad(e.name, 10);
    e.ext = "   ";
    return e;
  }
  e.type = std::string(9, ' ');
  size_t first = shown.find('.');
  // A leading dot (a hidden name) is part of the name, not an extension.
  if (first == 0) first = shown.find('.', 1);
  if (first == std::string::npos) {
    e.name = pad(cut_marked(shown, 9), 10);
    e.ext = "   ";
    return e;
  }
  // From here on there is a dot past the first character. For "a.b.txt" first is 1 and last is 3,
  // so the base is "a", the extension "txt", and the differing positions turn the name into "a~".
  size_t last = shown.rfind('.');
  std::string base = shown.substr(0, first);
  std::string ext = shown.substr(last + 1);
  // Parts between the first and the last dot show in no column: the name is marked.
  e.name = pad(cut_marked(base, 9, first != last), 10);
  e.ext = pad(cut_marked(ext, 3), 3);
  return e;
}

// The loop has no other way out, so the result is the non-zero code that ended the reading, and
// the end of the directory arrives that way too. What was read up to then stays in the listing.
int load_listing(Listing* listing) {
  *listing = Listing{};
  const std::string& cwd = manager_shell().current_dir();
  listing->root = cwd == "/";
  // Subdirectories go in after the parent entry ("..": none at the root).
  size_t insert_at = listing->root ? 1 : 2;
  FindArea area;
  SETDIR("*.*", area);
  for (;;) {
    NEXTDIR(area);
    int code = ERRORCODE();
    if (code != 0) return code;
    const DosDirEntry& d = area.entry;
    if (d.name == ".") continue;
    // The parent entry is counted here and among the directories; only "." is passed over.
    ++listing->entries;
    DirEntry e = make_dir_entry(d.name, d.attributes, d.time, d.date, d.size);
    if (d.attributes & dos_attr::kDirectory) {
      ++listing->directories;
      if (d.name != "..") {
        // Positions count from 1. The min covers a table that is still too short: below the root
        // with nothing stored yet, insert_at is 2 but the entry goes in at 1. Moving insert_at on
        // keeps subdirectories in the order they were read, ahead of the files.
        listing->table.insert(std::min(insert_at, listing->table.count() + 1), std::move(e));
        ++insert_at;
        continue;
      }
    }
    listing->total_size += e.size;
    listing->table.add(std::move(e));
  }
}

void sort_listing(Listing* listing, SortField field) {
  auto& t = listing->table;
  switch (field) {
    case SortField::kName: t.sort_by(sort_name); break;
    case SortField::kExtension: t.sort_by(sort_ext); break;
    case SortField::kSize: t.sort_by([](const DirEntry& e) { return e.size; }); break;
    case SortField::kDate: t.sort_by([](const DirEntry& e) { return e.date; }); break;
    case SortField::kTime: t.sort_by([](const DirEntry& e) { return e.time; }); break;
  }
  // This runs after every sort, so directories lead the files whichever field was chosen.
  t.move_to_front([](const DirEntry& e) { return e.is_directory(); });
}

std::string dos_date_text(uint16_t date) {
  // The top seven bits count years from 1980. 12903 splits into 25, 3 and 7, and (25 + 80) % 100
  // is 5, which prints as "3-7-05".
  int year = ((date >> 9) + 80) % 100;
  int month = (date >> 5) & 15;
  int day = date & 31;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d-%d-%02d", month, day, year);
  return buf;
}

std::string dos_time_text(uint16_t time) {
  // The hour is in the top five bits and the minute in the next six; the low five, the seconds,
  // are not shown. 30848 gives 15 and 4, printed as "3:04pm".
  int hour = time >> 11;
  int minute = (time >> 5) & 63;
  const bool pm = hour > 12;
  if (pm) hour -= 12;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d%s", hour, minute, pm ? "pm" : "am");
  return buf;
}

std::string attribute_text(uint8_t attribute) {
  std::string s;
  if (attribute & dos_attr::kSystem) s += 'S';
  if (attribute & dos_attr::kReadOnly) s += 'R';
  if (attribute & dos_attr::kHidden) s += 'H';
  return s;
}

std::string comma_number(uint64_t n, size_t width) {
  std::string digits = std::to_string(n);
  std::string c;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 and one before the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) c += ',';
    c += digits[i];
  }
  // The commas are given up before the number is. At width 9, 12345678 would need ten cells with
  // commas and is shown without them; a number of ten digits becomes nine "#".
  if (c.size() > width) c = digits;
  if (c.size() > width) return std::string(width, '#');
  return std::string(width - c.size(), ' ') + c;
}

std::string path_tail(std::string_view path, size_t width) {
  return std::string(path.size() > width ? path.substr(path.size() - width) : path);
}

std::string entry_line(const DirEntry& e) {
  std::string line(51, ' ');
  // A text replaces as many cells as it has characters, so the line stays 51 long only while each
  // text ends inside it. The attributes at 46 take three at most.
  auto put = [&](size_t at, const std::string& s) { line.replace(at, std::min(s.size(), line.size() - at), s); };
  put(0, e.name.substr(0, 9));
  put(11, e.ext);
  put(16, e.is_directory() ? e.type : comma_number(e.size, 9));
  put(27, dos_date_text(e.date));
  put(37, dos_time_text(e.time));
  put(46, attribute_text(e.attribute));
  return line;
}

// The chosen entry is first + line - 1: first is the entry in the top row and line the bar's row,
// both counted from 1. The key moves them freely and the clamps afterwards bring them back into
// range.
void SCROLLIT(ScrollState& s, int k) {
  const int n = s.count;
  s.page = std::min(15, std::max(n, 0));
  // An empty list leaves here because std::clamp below would get an upper bound of 0 under a lower
  // bound of 1, which is undefined.
  if (n <= 0) {
    s.first = s.line = 1;
    s.target = 0;
    return;
  }
  const int p = s.page;
  // The highest top entry that still fills the page: 40 entries on 15 rows give 26, and a list
  // that fits on one page gives 1.
  const int last_first = std::max(n - p + 1, 1);
  switch (k) {
    case key::kDown:
      if (s.line < p) {
        ++s.line;
      } else if (s.first + p - 1 < n) {
        ++s.first;
      }
      break;
    case key::kUp:
      if (s.line > 1) {
        --s.line;
      } else if (s.first > 1) {
        --s.first;
      }
      break;
    case key::kPgDn:
      // A page down from 20 goes to 35 and is clamped to 26; only the next one, with the last page
      // already showing, takes the bar to the bottom row.
      if (s.first >= last_first)
        s.line = p;
      else
        s.first += p;
      break;
    case key::kPgUp:
      if (s.first <= 1)
        s.line = 1;
      else
        s.first -= p;
      break;
    case key::kCtrlPgDn:
      s.first = last_first;
      s.line = p;
      break;
    case key::kCtrlPgUp:
      s.first = 1;
      s.line = 1;
      break;
    default:
      break;
  }
  s.first = std::clamp(s.first, 1, last_first);
  s.line = std::clamp(s.line, 1, p);
  // A target overrides what the key did and is used once. With 40 entries, 15 rows and first at 1,
  // target 20 moves first to 6 and line to 15; a target past the end means the last entry.
  if (s.target > 0) {
    int t = std::min(s.target, n);
    if (t < s.first) s.first = t;
    if (t > s.first + p - 1) s.first = std::min(t - p + 1, last_first);
    s.line = t - s.first + 1;
    s.target = 0;
  }
}

void SCROLLIT(ScrollState& state) { SCROLLIT(state, runtime().last_key()); }

}  // namespace zano::utilities
