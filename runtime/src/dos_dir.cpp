/*
 * Gives host files a DOS face: DOS names become host paths, and host files are described by DOS
 * attributes, packed dates and error codes. Most entry points pass their name through
 * dos_path_from, which cleans it, finds the drive's or base directory's place and removes the
 * dots. DosDirSearch::first reads a whole directory, keeps the sorted matches and hands them out
 * through next, so first must run before next. The integer results are DOS codes with 0 for
 * success, except in dos_attributes_of, where -1 means there is no such entry.
 */
#include "runtime/dos_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "datafile/fileio.h"
#include "datafile/station_lock.h"
#include "runtime/paths.h"

namespace zano {
namespace {

// Changes only a to z and does not depend on the locale; bytes above 127 compare as they are.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// One part (name or extension): "*" any run, "?" one character or nothing
// at the end of the part.
bool match_part(std::string_view p, std::string_view s) {
  // On a mismatch the latest "*" swallows one more character and matching resumes behind it;
  // star_p is the pattern position after that star, star_s the end of its run. "*B" against
  // "ABAB": the B matches at 1, the pattern is used up with text left, the star grows to "ABA",
  // and the last B matches.
  size_t pi = 0, si = 0, star_p = std::string_view::npos, star_s = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star_p = ++pi;
      star_s = si;
    } else if (pi < p.size() && (p[pi] == '?' || upper(p[pi]) == upper(s[si]))) {
      ++pi;
      ++si;
    } else if (star_p != std::string_view::npos) {
      pi = star_p;
      si = ++star_s;
    } else {
      return false;
    }
  }
  while (pi < p.size() && (p[pi] == '*' || p[pi] == '?')) ++pi;
  return pi == p.size();
}

// The last dot counts: "A.B.TXT" splits into "A.B" and "TXT", and ".profile" into an empty name
// and "profile". Both results are views into s and live no longer than it does.
void split_last_dot(std::string_view s, std::string_view* name, std::string_view* ext) {
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    *name = s;
    *ext = {};
  } else {
    *name = s.substr(0, dot);
    *ext = s.substr(dot + 1);
  }
}

bool only_wildcards(std::string_view s) {
  for (char c : s) {
    if (c != '*' && c != '?' && c != '.') return false;
  }
  return !s.empty();
}

// Strips the blanks and zero bytes that may pad a name at its end and turns "\" into "/". The
// callers look for "/" only, so they must clean a name before they split it.
std::string clean(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0' || name.back() == '\t'))
    name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  std::string s(name);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

// "." and ".." taken apart textually; always absolute.
std::string normalize(std::string_view path) {
  // A ".." takes away the part before it and does nothing at the root: "/a/./b/../c" becomes
  // "/a/c" and "/.." becomes "/". The disk is not consulted, so a symbolic link before ".." is not
  // followed.
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (auto p : parts) {
    out += '/';
    out += p;
  }
  return out.empty() ? "/" : out;
}

// Empty on failure; dos_remove_dir skips an empty entry in its comparison.
std::string process_cwd() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return {};
  return buf;
}

std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_directory(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every special bit an entry has must be in the mask: a hidden directory needs both kHidden and
// kDirectory. Plain and read-only files pass with any mask, as read-only is not among the bits
// tested.
bool admitted(uint8_t attributes, uint8_t mask) {
  uint8_t special = attributes & (dos_attr::kHidden | dos_attr::kSystem | dos_attr::kDirectory);
  return (special & ~mask) == 0;
}

bool less_nocase(const DosDirEntry& a, const DosDirEntry& b) {
  size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    char x = upper(a.name[i]), y = upper(b.name[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  // Names that differ only in case are ordered by their bytes, so a listing comes out in the same
  // order each time.
  return a.name < b.name;
}

void fill_from_stat(const struct stat& st, DosDirEntry* e) {
  e->attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    e->attributes |= dos_attr::kDirectory;
  } else if (!S_ISREG(st.st_mode)) {
    // Pipes, sockets and host devices are marked as system entries, so a search shows them only if
    // its mask asks for kSystem.
    e->attributes |= dos_attr::kSystem;
  }
  // The DOS size field has 32 bits; larger files report 0xFFFFFFFF instead of a size that has
  // wrapped round. Whatever is not a regular file reports 0.
  e->size = S_ISREG(st.st_mode)
                ? (st.st_size >= int64_t(0xFFFFFFFF) ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size))
                : 0;
  e->time = dos_time_word(st.st_mtime);
  e->date = dos_date_word(st.st_mtime);
}

// Gathers the path failures under 3 and the refusals under 5, and leaves the rest to
// dos_error_from_errno. EEXIST belongs to the refusals, so making a directory that already exists
// gives 5.
int errno_code(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY: return 5;
    default: return dos_error_from_errno(err);
  }
}

}  // namespace

bool dos_has_wildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// Name and extension are matched apart, so "*.*" also matches "README": its extension is empty and
// "*" accepts that. "*." matches only names with an empty extension.
bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern.empty() || name.empty()) return false;
  if (name == "." || name == "..") return only_wildcards(pattern);
  // Needed as a case of its own: split like the others, "*" would have an empty extension and
  // reject "A.TXT".
  if (pattern == "*") return true;
  std::string_view pn, pe, nn, ne;
  split_last_dot(pattern, &pn, &pe);
  split_last_dot(name, &nn, &ne);
  return match_part(pn, nn) && match_part(pe, ne);
}

// Packs local time as hour, minute and half seconds in 5, 6 and 5 bits: 13:45:30 gives 26624 +
// 1440 + 15 = 28079. Odd seconds lose one. Years before 1980 give 0, years after 2107 the last
// moment the word can hold, 23:59:58.
uint16_t dos_time_word(int64_t unix_seconds) {
  time_t t = static_cast<time_t>(unix_seconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return 0;
  if (tm.tm_year > 207) return (23 << 11) | (59 << 5) | 29;
  return static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// Packs the local date as years since 1980, month and day in 7, 4 and 5 bits: 15 March 2024 gives
// 44 * 512 + 3 * 32 + 15 = 22639. Dates outside the range become 1 January 1980 or 31 December
// 2107, so the month and day are valid in either case.
uint16_t dos_date_word(int64_t unix_seconds) {
  time_t t = static_cast<time_t>(unix_seconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1 << 5) | 1;
  if (tm.tm_year > 207) return (127 << 9) | (12 << 5) | 31;
  return static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// Fills bytes 21 to 42, low byte first in each number, and leaves 0 to 20 alone; area must hold at
// least 43 bytes. The name is cut to 12 so that its zero byte fits in the field of 13. "A.TXT"
// ends with the zero at 35 and blanks from 36 to 42.
void fill_find_area(const DosDirEntry& e, uint8_t* area) {
  area[21] = e.attributes;
  area[22] = static_cast<uint8_t>(e.time);
  area[23] = static_cast<uint8_t>(e.time >> 8);
  area[24] = static_cast<uint8_t>(e.date);
  area[25] = static_cast<uint8_t>(e.date >> 8);
  for (int i = 0; i < 4; ++i) area[26 + i] = static_cast<uint8_t>(e.size >> (8 * i));
  size_t n = std::min<size_t>(e.name.size(), 12);
  std::memcpy(area + 30, e.name.data(), n);
  area[30 + n] = 0;
  for (size_t i = n + 1; i < 13; ++i) area[30 + i] = ' ';
}

// Returns a normalized absolute host path, which need not exist, or nothing if the name is blank
// or its drive has no place. A relative name starts at dir, or at the data directory if dir is
// empty.
std::optional<std::string> dos_path_from(std::string_view dir, std::string_view name) {
  std::string n = clean(name);
  if (n.empty()) return std::nullopt;
  std::string joined;
  // Slashes after the drive are stripped before joining, so "C:X" and "C:\X" lead to the same
  // place: a drive has no current directory of its own here.
  bool drive = n.size() >= 2 && n[1] == ':' && upper(n[0]) >= 'A' && upper(n[0]) <= 'Z';
  if (drive || n.front() == '/') {
    // The drive's or the root's place first, the dots after it.
    std::string head = drive ? n.substr(0, 2) + "/" : std::string("/");
    std::string rest = drive ? n.substr(2) : n;
    // "C:\ZANODIR\..." is the installation directory; keep that name whole.
    std::string_view r = rest;
    while (!r.empty() && r.front() == '/') r.remove_prefix(1);
    std::string first_part(r.substr(0, r.find('/')));
    std::optional<std::string> root;
    if (same_nocase(first_part, "ZANODIR") && (!drive || upper(n[0]) == 'C')) {
      root = dos_path("C:\\ZANODIR");
      r.remove_prefix(first_part.size());
    } else {
      root = dos_path(head);
    }
    if (!root) return std::nullopt;
    joined = *root + "/" + std::string(r);
  } else {
    std::string base = dir.empty() ? data_dir() : std::string(dir);
    joined = base + "/" + n;
  }
  std::string norm = normalize(joined);
  return norm == "/" ? norm : file_resolve_name(norm);
}

bool dos_entry_of(const std::string& host_path, DosDirEntry* entry) {
  struct stat st;
  // stat follows links, so a link normally appears as what it points to. lstat succeeds alone when
  // the link leads nowhere; only then is the S_ISLNK test below true, and the entry is listed as a
  // system file.
  if (::stat(host_path.c_str(), &st) != 0 && ::lstat(host_path.c_str(), &st) != 0) return false;
  std::string name = host_path == "/" ? "/" : base_name(host_path);
  entry->name = name;
  fill_from_stat(st, entry);
  if (S_ISLNK(st.st_mode)) entry->attributes = dos_attr::kSystem;
  if (::access(host_path.c_str(), W_OK) != 0) entry->attributes |= dos_attr::kReadOnly;
  // Host names that start with a dot count as hidden, except "." and ".." themselves.
  if (name.size() > 1 && name[0] == '.' && name != "..") entry->attributes |= dos_attr::kHidden;
  return true;
}

int dos_attributes_of(const std::string& host_path) {
  DosDirEntry e;
  if (!dos_entry_of(host_path, &e)) return -1;
  return e.attributes;
}

// Takes a snapshot: all matches are collected and sorted here, and next only walks the list, so
// files that come or go afterwards do not disturb a running search. A failure is kept in error_
// and repeated by next.
int DosDirSearch::first(std::string_view pattern, uint8_t mask, DosDirEntry* entry,
                        std::string_view dir) {
  entries_.clear();
  next_ = 0;
  directory_.clear();
  auto fail = [&](int code) {
    error_ = code;
    return code;
  };
  std::string p = clean(pattern);
  size_t slash = p.rfind('/');
  std::string dir_part, last;
  if (slash != std::string::npos) {
    dir_part = p.substr(0, slash + 1);
    // The directory part keeps its slash or colon, so dos_path_from still sees a root or a drive:
    // "C:*.TXT" gives "C:" and "*.TXT". A pattern that ends in a slash has no last part and is
    // answered with 3.
    last = p.substr(slash + 1);
  } else if (p.size() >= 2 && p[1] == ':') {
    dir_part = p.substr(0, 2);
    last = p.substr(2);
  } else {
    last = p;
  }
  if (last.empty()) return fail(3);
  std::string base = dir.empty() ? data_dir() : std::string(dir);
  std::string host;
  if (dir_part.empty()) {
    host = normalize(base);
  } else {
    auto h = dos_path_from(base, dir_part);
    if (!h) return fail(3);
    host = *h;
  }
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return fail(errno_code(errno) == 5 ? 5 : 3);
  if (!S_ISDIR(st.st_mode)) return fail(3);
  DIR* d = ::opendir(host.c_str());
  if (!d) return fail(errno_code(errno));
  directory_ = host;
  std::vector<std::string> names;
  while (struct dirent* de = ::readdir(d)) {
    std::string n = de->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  ::closedir(d);

  // The two dot entries come first and only in searches that ask for directories. At the host's
  // root they are left out.
  if (host != "/" && (mask & dos_attr::kDirectory)) {
    for (const char* dot : {".", ".."}) {
      if (!dos_wildcard_match(last, dot)) continue;
      DosDirEntry e;
      std::string target = std::string(dot) == "." ? host : normalize(host + "/..");
      if (!dos_entry_of(target, &e)) continue;
      e.name = dot;
      // The attributes come from the real directory, whose own name may start with a dot; shown as
      // "." or ".." it must not count as hidden.
      e.attributes &= ~dos_attr::kHidden;
      entries_.push_back(std::move(e));
    }
  }
  // The sort starts behind the dot entries, so they stay at the head of the list.
  size_t dots = entries_.size();
  std::string prefix = host == "/" ? "/" : host + "/";
  for (const auto& n : names) {
    if (!dos_wildcard_match(last, n)) continue;
    DosDirEntry e;
    if (!dos_entry_of(prefix + n, &e)) continue;  // gone meanwhile
    if (!admitted(e.attributes, mask)) continue;
    entries_.push_back(std::move(e));
  }
  std::sort(entries_.begin() + static_cast<long>(dots), entries_.end(), less_nocase);
  // A wildcard search that finds nothing reports 18, no more files; a plain name reports 2, file
  // not found.
  if (entries_.empty()) return fail(dos_has_wildcards(last) ? 18 : 2);
  error_ = 0;
  return next(entry);
}

int DosDirSearch::next(DosDirEntry* entry) {
  if (error_ != 0) return error_;
  // At the end the answer is 18 however often it is asked, and the caller's entry is left
  // unchanged.
  if (next_ >= entries_.size()) return 18;
  *entry = entries_[next_++];
  return 0;
}

int dos_make_dir(std::string_view name, std::string_view dir) {
  auto path = dos_path_from(dir, name);
  // The root exists already, so making it is refused with 5; a name that leads nowhere gives 3.
  if (!path || *path == "/") return path ? 5 : 3;
  if (::mkdir(path->c_str(), 0770) == 0) return 0;
  return errno_code(errno);
}

int dos_remove_dir(std::string_view name, std::string_view dir, std::string_view current_dir) {
  auto path = dos_path_from(dir, name);
  if (!path) return 3;
  struct stat st;
  if (::stat(path->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
  std::string cur(current_dir.empty() ? std::string_view(data_dir()) : current_dir);
  // A directory in use as the shell's current one, the data directory or the process's own is
  // refused with 16 before rmdir is tried. A directory that is not empty is left to rmdir itself,
  // whose ENOTEMPTY becomes 5.
  for (const std::string& c : {cur, data_dir(), process_cwd()}) {
    if (!c.empty() && same_directory(*path, c)) return 16;
  }
  if (::rmdir(path->c_str()) == 0) return 0;
  return errno_code(errno);
}

bool dos_file_exists(std::string_view name, std::string_view dir) {
  std::string n = clean(name);
  size_t slash = n.rfind('/');
  std::string last = slash == std::string::npos ? n : n.substr(slash + 1);
  if (slash == std::string::npos && n.size() >= 2 && n[1] == ':') last = n.substr(2);
  // A device is recognized by its stem, so "NUL.TXT" and "nul:" both count as NUL.
  std::string stem = last.substr(0, last.find('.'));
  while (!stem.empty() && stem.back() == ':') stem.pop_back();
  for (const char* device : {"NUL", "CON", "PRN", "LPT1"}) {
    if (!same_nocase(stem, device)) continue;
    // A device name exists in every directory that exists: "C:\DIR\NUL" is true exactly when
    // C:\DIR is a directory, which lets a program test for a directory this way.
    std::string dir_part = n.substr(0, n.size() - last.size());
    std::string base = dir.empty() ? data_dir() : std::string(dir);
    if (dir_part.empty()) return is_directory(base);
    auto p = dos_path_from(base, dir_part);
    return p && is_directory(*p);
  }
  DosDirSearch search;
  DosDirEntry e;
  // Hidden and system files count as existing; kDirectory is not in the mask, so a directory of
  // that name does not.
  return search.first(n, dos_attr::kHidden | dos_attr::kSystem, &e, dir) == 0;
}

// A key or MEM file is judged by the data file beside it as well as by itself: "/d/ORD.K01" also
// checks the name made from "/d/ORD." and "DAT". A candidate that cannot be opened counts as not
// in use.
bool dos_file_in_use_by_station(const std::string& host_path) {
  std::vector<std::string> candidates = {host_path};
  std::string base = base_name(host_path);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) {
    std::string ext = base.substr(dot + 1);
    bool key = ext.size() == 3 && upper(ext[0]) == 'K' && std::isalnum(static_cast<unsigned char>(ext[1])) &&
               std::isalnum(static_cast<unsigned char>(ext[2]));
    if (key || same_nocase(ext, "MEM")) {
      std::string stem = host_path.substr(0, host_path.size() - ext.size());
      candidates.push_back(file_resolve_name(stem + "DAT"));
    }
  }
  for (const auto& c : candidates) {
    int fd = ::open(c.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    struct flock fl;
    // The open-file-description lock calls require l_pid to be 0, so the whole structure is
    // cleared first.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kStationLockPresence;
    fl.l_len = 1;
    // Only asks and takes no lock. A write lock conflicts with shared and exclusive locks alike,
    // so either kind on the presence byte is reported; the kernel sets l_type to F_UNLCK when
    // nothing is in the way.
    bool held = regular && ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    if (held) return true;
  }
  return false;
}

}  // namespace zano
