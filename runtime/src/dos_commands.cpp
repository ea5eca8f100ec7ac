// The internal commands of the DOS command interpreter.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "datafile/dates.h"
#include "datafile/fileio.h"
#include "dos_shell_internal.h"
#include "runtime/dos_dir.h"
#include "runtime/dos_shell.h"

namespace zano {

using namespace dos_shell_detail;

namespace dos_shell_detail {

namespace {
char up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

// A device is recognised by its base name whatever directory or extension comes with it, as in
// DOS: "LPT1:", "prn.txt" and "\tmp\PRN" are all the printer. Commands ask this before looking for
// files, so such a name does not reach the disk.
Device device_of(std::string_view name) {
  std::string n = unquote(name);
  while (!n.empty() && (n.back() == ' ' || n.back() == ':')) n.pop_back();
  size_t slash = n.find_last_of("/\\");
  std::string_view base = n;
  if (slash != std::string::npos) base.remove_prefix(slash + 1);
  base = base.substr(0, base.find('.'));
  if (same_nocase(base, "PRN") || same_nocase(base, "LPT1")) return Device::kPrinter;
  if (same_nocase(base, "NUL")) return Device::kNul;
  if (same_nocase(base, "CON")) return Device::kCon;
  return Device::kNone;
}

// Removes quotes wherever they stand, not just a surrounding pair, so C:\"My Files"\A becomes
// C:\My Files\A.
std::string unquote(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != '"') out += c;
  }
  return out;
}

// A write may take just part of the data, so the loop goes on with the remainder and repeats a
// call that a signal interrupted. On false, a part may already have been written.
bool write_all(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Splits an argument line at blanks, with quoted stretches taken literally and joined to the text
// around them. An empty `switches` turns switch detection off, so a slash stays part of the name;
// `plus` makes an unquoted + a token of its own.
std::vector<Token> tokenize(std::string_view a, std::string_view switches, bool plus) {
  std::vector<Token> out;
  std::string cur;
  bool in_token = false, quoted = false;
  auto flush = [&] {
    if (in_token) out.push_back(Token{cur, false, false});
    cur.clear();
    in_token = false;
  };
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      // Set at the opening quote, so that "" still yields a token, an empty one.
      in_token = true;
      continue;
    }
    if (c == ' ' || c == '\t') {
      flush();
      continue;
    }
    if (plus && c == '+') {
      flush();
      out.push_back(Token{"+", false, true});
      continue;
    }
    // A slash can start a switch or separate directories. It is a switch when a single letter
    // follows, then a blank, another slash, a plus, a quote or the end, and the letter is either
    // known or at the start of a token. With "wp", "*.txt/w" splits into "*.txt" and switch w,
    // while "sub/x" stays one name. An unknown "/x" standing alone becomes a switch too, so the
    // command can reject it.
    if (c == '/' && !switches.empty() && i + 1 < a.size() && is_letter(a[i + 1])) {
      char after = i + 2 < a.size() ? a[i + 2] : ' ';
      bool ends = after == ' ' || after == '\t' || after == '/' || after == '+' || after == '"';
      char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i + 1])));
      if (ends && (switches.find(letter) != std::string_view::npos || !in_token)) {
        flush();
        out.push_back(Token{std::string(1, letter), true, false});
        ++i;
        continue;
      }
    }
    cur += c;
    in_token = true;
  }
  flush();
  return out;
}

// One line from a terminal with the interrupt and suspend keys made plain
// characters (a Ctrl-Z ends the text of "copy con"); one line elsewhere.
bool read_console_line(int fd, std::string* line) {
  struct termios old {};
  bool tty = ::isatty(fd) == 1 && ::tcgetattr(fd, &old) == 0;
  if (tty) {
    struct termios t = old;
    t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    t.c_lflag |= ICANON | ECHO;
    // A caller in raw mode (a batch tool) may have turned CR into no line end.
    t.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
    t.c_iflag |= ICRNL;
    ::tcsetattr(fd, TCSANOW, &t);
  }
  line->clear();
  bool got = false;
  for (;;) {
    char c;
    // One byte at a time, so nothing beyond the line end is taken from the descriptor and a later
    // reader finds the next line intact.
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got = true;
    *line += c;
    if (c == '\n') break;
  }
  // The caller's terminal settings come back on the way out, whether the line ended, the input
  // ended or the read failed.
  if (tty) ::tcsetattr(fd, TCSANOW, &old);
  // False means the input ended or failed before any byte arrived. A last line without a line end
  // still counts, and a line end that was read stays in the text.
  return got;
}

// Builds a new name by laying the pattern over the old one, base name and extension separately. A
// ? keeps the old character at its position, a * keeps the rest from its position and ends that
// part, and other characters replace. "REPORT.TXT" with "NEW*.*" gives "NEWORT.TXT"; with "OLD",
// which has no dot, the extension is dropped and the result is "OLD".
std::string apply_wildcard_name(std::string_view name, std::string_view pattern) {
  if (pattern == "*") pattern = "*.*";
  auto split = [](std::string_view s, std::string_view* n, std::string_view* e) {
    size_t dot = s.rfind('.');
    bool has = dot != std::string_view::npos;
    *n = has ? s.substr(0, dot) : s;
    *e = has ? s.substr(dot + 1) : std::string_view();
    return has;
  };
  auto part = [](std::string_view src, std::string_view pat) {
    std::string out;
    for (size_t k = 0; k < pat.size(); ++k) {
      if (pat[k] == '?') {
        if (k < src.size()) out += src[k];
      } else if (pat[k] == '*') {
        if (k < src.size()) out += src.substr(k);
        break;
      } else {
        out += pat[k];
      }
    }
    return out;
  };
  std::string_view nn, ne, pn, pe;
  split(name, &nn, &ne);
  bool pattern_dot = split(pattern, &pn, &pe);
  std::string result = part(nn, pn);
  std::string ext = pattern_dot ? part(ne, pe) : "";
  if (!ext.empty()) result += "." + ext;
  return result;
}

}  // namespace dos_shell_detail

namespace {

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_dir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Uses lstat, so a symbolic link whose target is gone still counts as an existing name; is_dir
// follows links instead.
bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Compares device and inode, so two spellings of a path, or two hard links, count as the same
// file. The rename command needs this to tell a clash from a file meeting itself.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool all_wildcards(std::string_view s) {
  for (char c : s) {
    if (c != '*' && c != '?' && c != '.') return false;
  }
  return !s.empty();
}

std::string last_part(std::string_view spec) {
  std::string s = unquote(spec);
  size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) return s.substr(slash + 1);
  if (s.size() >= 2 && s[1] == ':') return s.substr(2);
  return s;
}

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// "12-26-26  10:40p" of DOS words: the two-digit year is (field + 80) mod 100.
std::string dos_stamp(uint16_t date, uint16_t time) {
  // The date word holds year, month and day in 7, 4 and 5 bits, the time word hour and minute in
  // its top 5 and next 6. A year field of 46 gives (46 + 80) % 100 = 26. Hour 0 shows as 12a, 12
  // as 12p and 22 as 10p.
  int year = ((date >> 9) + 80) % 100, month = (date >> 5) & 15, day = date & 31;
  int hour = time >> 11, minute = (time >> 5) & 63;
  char b[32];
  int h12 = hour % 12 == 0 ? 12 : hour % 12;
  std::snprintf(b, sizeof b, "%2d-%02d-%02d  %2d:%02d%c", month, day, year, h12, minute,
                hour < 12 ? 'a' : 'p');
  return b;
}


}  // namespace

// Files a name or a wildcard pattern stands for, seen from the current
// directory: plain and read-only files (not hidden or system ones, unless
// named without wildcards); a directory named stands for its files when
// `dir_means_files`. 0, or 2 / 3.
bool DosShell::split_spec(const std::string& spec, std::string* host_dir, std::string* last) const {
  // The separator stays with the directory part, so "\A.TXT" splits into "\" and "A.TXT", not into
  // an empty directory. "C:*.TXT" splits after the colon, and a bare name takes the current
  // directory. False means the directory did not resolve.
  std::string s = unquote(spec);
  size_t slash = s.find_last_of("/\\");
  std::string dir_part;
  if (slash != std::string::npos) {
    dir_part = s.substr(0, slash + 1);
    *last = s.substr(slash + 1);
  } else if (s.size() >= 2 && s[1] == ':') {
    dir_part = s.substr(0, 2);
    *last = s.substr(2);
  } else {
    *last = s;
  }
  if (dir_part.empty()) {
    *host_dir = cwd_;
    return true;
  }
  auto p = resolve(dir_part);
  if (!p) return false;
  *host_dir = *p;
  return true;
}

int DosShell::match_files(const std::string& spec, bool dir_means_files, std::vector<std::string>* paths,
                          bool* whole_dir) const {
  paths->clear();
  if (whole_dir) *whole_dir = false;
  std::string s = unquote(spec);
  if (!dos_has_wildcards(s)) {
    auto p = resolve(s);
    if (!p) return 3;
    struct stat st;
    if (::stat(p->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (!dir_means_files) return 2;
      // Tells the caller that the name was a directory, so it can ask before touching the
      // contents. An empty directory returns 0 with no paths, so callers must check the list as
      // well as the code.
      if (whole_dir) *whole_dir = true;
      DosDirSearch search;
      DosDirEntry e;
      int code = search.first("*.*", 0, &e, *p);
      std::string prefix = *p == "/" ? "/" : *p + "/";
      while (code == 0) {
        paths->push_back(prefix + e.name);
        code = search.next(&e);
      }
      return 0;
    } else if (exists(*p)) {
      paths->push_back(*p);
      return 0;
    } else {
      // Separates a missing file in an existing directory (2, file not found) from a missing
      // directory (3, path not found).
      return is_dir(dir_of(*p)) ? 2 : 3;
    }
  }
  std::string host_dir, last;
  if (!split_spec(s, &host_dir, &last)) return 3;
  DosDirSearch search;
  DosDirEntry e;
  int code = search.first(last, 0, &e, host_dir);
  // DOS reports 18, no more files, when a first search finds nothing; callers here expect 2.
  if (code == 18) return 2;
  if (code != 0) return code;
  // Joins with the directory the search reports, and avoids a double slash at the root.
  std::string prefix = search.directory() == "/" ? "/" : search.directory() + "/";
  while (code == 0) {
    paths->push_back(prefix + e.name);
    code = search.next(&e);
  }
  return 0;
}

// Runs one internal command, which must arrive in lower case because the names are compared
// exactly. The result starts as success; `fail` ends the command with an error, while `note`
// records a problem with one file and lets the loop continue, so after several problems the result
// holds the last one.
DosResult DosShell::run_internal(const std::string& command, const std::string& args, Output& out,
                                 int input_fd) {
  DosResult r;
  r.internal = true;
  r.status = DosStatus::kDone;
  r.exit_code = 0;
  auto fail = [&](int code, std::string message) {
    // Printed before the message is moved into the result; the other order would print an empty
    // line.
    out.line(message);
    r.status = DosStatus::kFailed;
    r.error = code;
    r.message = std::move(message);
    r.exit_code = 1;
    return r;
  };
  // A problem with one file of several: shown, the command goes on.
  auto note = [&](int code, std::string message) {
    out.line(message);
    r.status = DosStatus::kFailed;
    r.error = code;
    r.message = std::move(message);
    r.exit_code = 1;
  };
  // The one delimiter that ended the command word belongs to no argument
  // ("cd..", "echo.", "dir/w" keep theirs).
  auto rest_text = [&]() -> std::string {
    std::string s = args;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
  };
  auto too_many = [&]() { return fail(1, "Too many parameters"); };
  auto bad_switch = [&](const Token& t) { return fail(1, "Invalid switch - /" + upper_ascii(t.text)); };

  // ---- cd / chdir ----
  if (command == "cd" || command == "chdir") {
    // The whole rest is one name, so a directory with spaces works without quotes.
    std::string target = unquote(rest_text());
    if (target.empty()) {
      out.line(cwd_);
      return r;
    }
    int code = change_dir(target);
    if (code != 0) return fail(code, "Invalid directory");
    return r;
  }

  // ---- md / mkdir, rd / rmdir ----
  if (command == "md" || command == "mkdir" || command == "rd" || command == "rmdir") {
    // No switch letters are passed, so a path such as "/a" is kept as a name.
    auto t = tokenize(args, "", false);
    if (t.empty()) return fail(1, "Required parameter missing");
    if (t.size() > 1) return too_many();
    if (command == "md" || command == "mkdir") {
      int code = dos_make_dir(t[0].text, cwd_);
      if (code != 0) return fail(code, "Unable to create directory");
      return r;
    }
    // Code 16 is DOS's answer for an attempt to remove the current directory and gets its own
    // message; other failures share one text.
    int code = dos_remove_dir(t[0].text, cwd_, cwd_);
    if (code == 16) return fail(code, "Attempt to remove current directory - " + t[0].text);
    if (code != 0) return fail(code, "Invalid path, not directory,\nor directory not empty");
    return r;
  }

  // ---- del / erase ----
  if (command == "del" || command == "erase") {
    auto t = tokenize(args, "", false);
    if (t.empty()) return fail(1, "Required parameter missing");
    if (t.size() > 1) return too_many();
    if (device_of(t[0].text) != Device::kNone) return fail(5, "Access denied");
    std::vector<std::string> paths;
    bool whole = false;
    int code = match_files(t[0].text, true, &paths, &whole);
    if (code == 3) return fail(3, "Path not found");
    if (code != 0 && !whole) return fail(2, "File not found");
    // A directory name and a bare wildcard pattern both mean the whole contents, so both need a
    // confirmation. It comes before the check for an empty list, so an empty directory is asked
    // about too.
    if (whole || all_wildcards(last_part(t[0].text))) {
      out.text("All files in directory will be deleted!\nAre you sure (Y/N)?");
      std::string answer;
      read_console_line(input_fd, &answer);
      // Without a terminal no typed line end is echoed, so the output needs its own.
      if (!::isatty(input_fd)) out.text("\n");
      while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' '))
        answer.pop_back();
      while (!answer.empty() && answer.front() == ' ') answer.erase(0, 1);
      // Anything but a single y or Y, including the end of the input, leaves the files alone and
      // still counts as success.
      if (answer != "y" && answer != "Y") return r;
    }
    if (paths.empty()) return fail(2, "File not found");
    for (const auto& p : paths) {
      struct stat st;
      if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      // On Linux, removing a file depends on the rights of its directory, not of the file. The
      // explicit write check is what makes a read-only file refuse deletion as it does in DOS.
      if (dos_file_in_use_by_station(p) || ::access(p.c_str(), W_OK) != 0) {
        note(5, "Access denied - " + base_of(p));
        continue;
      }
      if (::unlink(p.c_str()) != 0) note(5, "Access denied - " + base_of(p));
    }
    return r;
  }

  // ---- ren / rename ----
  if (command == "ren" || command == "rename") {
    auto t = tokenize(args, "", false);
    if (t.size() < 2) return fail(1, "Required parameter missing");
    if (t.size() > 2) return too_many();
    const std::string& to = t[1].text;
    // The new name may hold no drive or directory, because a rename keeps the file where it is.
    if (to.find_first_of("/\\:") != std::string::npos) return fail(1, "Invalid parameter");
    std::vector<std::string> paths;
    int code = match_files(t[0].text, false, &paths, nullptr);
    if (code == 3) return fail(3, "Path not found");
    if (code != 0 || paths.empty()) return fail(2, "Duplicate file name or file not found");
    for (const auto& p : paths) {
      std::string name = apply_wildcard_name(base_of(p), to);
      std::string dir = dir_of(p);
      std::string target = dir + "/" + name;
      std::string found = file_resolve_name(target);
      // An existing target is a clash unless it is the file itself, which allows a rename that
      // changes just the case of the letters.
      if (name.empty() || (exists(found) && !same_file(found, p))) {
        note(5, "Duplicate file name or file not found");
        continue;
      }
      if (dos_file_in_use_by_station(p)) {
        note(5, "Access denied - " + base_of(p));
        continue;
      }
      // RENAME_NOREPLACE lets the kernel refuse a target that appeared after the check above.
      // EINVAL or ENOSYS means the file system or kernel lacks this flag, and EEXIST on the same
      // file is no real clash; those cases use the plain rename.
      int rc = ::renameat2(AT_FDCWD, p.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
      if (rc != 0 && (errno == EINVAL || errno == ENOSYS || (errno == EEXIST && same_file(target, p)))) {
        rc = ::rename(p.c_str(), target.c_str());
      }
      if (rc != 0) note(5, errno == EEXIST ? "Duplicate file name or file not found" : "Access denied - " + base_of(p));
    }
    return r;
  }

  // ---- type ----
  if (command == "type") {
    auto t = tokenize(args, "", false);
    if (t.empty()) return fail(1, "Required parameter missing");
    for (const auto& tok : t) {
      Device d = device_of(tok.text);
      if (d == Device::kNul) continue;
      if (d != Device::kNone) {
        note(5, "Access denied - " + tok.text);
        continue;
      }
      std::vector<std::string> paths;
      int code = match_files(tok.text, false, &paths, nullptr);
      if (code != 0) {
        note(code, (code == 3 ? "Path not found - " : "File not found - ") + tok.text);
        continue;
      }
      for (const auto& p : paths) {
        // O_NONBLOCK keeps the open from waiting on a named pipe, and O_NOCTTY keeps a terminal
        // from becoming the controlling one. The type is then checked on the open descriptor, so
        // the object tested is the one read.
        int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
          if (fd >= 0) ::close(fd);
          note(5, "Access denied - " + base_of(p));
          continue;
        }
        char buf[65536];
        bool eof_mark = false;
        for (;;) {
          ssize_t n = ::read(fd, buf, sizeof buf);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) break;
          std::string_view chunk(buf, static_cast<size_t>(n));
          size_t z = chunk.find('\x1a');  // a text file ends at its end-of-file mark
          if (z != std::string_view::npos) {
            // Bytes before the mark are still shown: "AB", 0x1A, "CD" prints "AB". The flag then
            // ends the reading.
            chunk = chunk.substr(0, z);
            eof_mark = true;
          }
          out.raw(chunk);
          if (eof_mark) break;
        }
        ::close(fd);
      }
    }
    return r;
  }

  // ---- dir ----
  if (command == "dir") {
    auto t = tokenize(args, "wp", false);
    bool wide = false, paged = false;
    std::string spec;
    for (const auto& tok : t) {
      if (tok.is_switch) {
        if (tok.text == "w") {
          wide = true;
        } else if (tok.text == "p") {
          paged = true;
        } else {
          return bad_switch(tok);
        }
      } else if (!spec.empty()) {
        return too_many();
      } else {
        spec = tok.text;
      }
    }
    std::string host_dir, pattern = "*.*";
    if (spec.empty()) {
      host_dir = cwd_;
    } else {
      auto p = resolve(spec);
      if (!p) return fail(3, "Path not found");
      // A directory named without wildcards lists its contents; other names go to the search as a
      // pattern.
      if (!dos_has_wildcards(spec) && is_dir(*p)) {
        host_dir = *p;
      } else {
        if (!split_spec(spec, &host_dir, &pattern)) return fail(3, "Path not found");
        // A name without a dot matches any extension, so "dir REPORT" searches for "REPORT.*".
        if (pattern.find('.') == std::string::npos && pattern != "*") pattern += ".*";
      }
    }
    DosDirSearch search;
    DosDirEntry e;
    int code = search.first(pattern, dos_attr::kDirectory, &e, host_dir);
    if (code == 3) return fail(3, "Path not found");
    if (code == 5) return fail(5, "Access denied");
    out.text("\n Directory of " + search.directory() + "\n\n");
    // Comes after the heading on purpose of the order above: a bad path or denied access fails
    // before the heading, an empty match after it.
    if (code != 0) return fail(2, "File not found");
    // Starts at 3 for the heading's lines, so the first pause comes after 20 rows and later ones
    // after 23. Output that does not go to the console is not paused.
    int lines = 3, count = 0, column = 0;
    uint64_t bytes = 0;
    auto page = [&] {
      if (!paged || out.kind() != Output::Kind::kConsole) return;
      if (++lines < 23) return;
      out.text("Press any key to continue . . .");
      read_key(input_fd);
      out.text("\n");
      lines = 0;
    };
    while (code == 0) {
      bool dir = e.attributes & dos_attr::kDirectory;
      ++count;
      bytes += e.size;
      std::string name = e.name, ext;
      size_t dot = name.rfind('.');
      // A leading dot starts no extension, so ".profile" stays whole, and a directory keeps its
      // full name in the first column.
      if (!dir && dot != std::string::npos && dot > 0) {
        ext = name.substr(dot + 1);
        name = name.substr(0, dot);
      }
      // Names that do not fit 8.3 or hold a space get a shortened form in the columns and the full
      // name at the end of the row: "LongReport.html" shows as "LongRe~" and "htm".
      bool fits = name.size() <= 8 && ext.size() <= 3 && e.name.find(' ') == std::string::npos;
      if (wide) {
        std::string cell = dir ? "[" + e.name + "]" : e.name;
        // Rounds up to a multiple of 16 with at least one blank left: 15 characters take 16
        // columns, 16 take 32. Five units fill an 80-column line, and a long name uses several of
        // them.
        size_t width = std::max<size_t>(16, (cell.size() / 16 + 1) * 16);
        cell.resize(width, ' ');
        out.text(cell);
        column += static_cast<int>(width / 16);
        if (column >= 5) {
          out.text("\n");
          column = 0;
          page();
        }
      } else {
        std::string shown_name = fits ? name : name.substr(0, 6) + "~";
        std::string shown_ext = fits ? ext : ext.substr(0, 3);
        shown_name.resize(8, ' ');
        shown_ext.resize(3, ' ');
        char size[16];
        if (dir) {
          std::snprintf(size, sizeof size, "%-10s", "<DIR>");
        } else {
          std::snprintf(size, sizeof size, "%10u", e.size);
        }
        std::string row = shown_name + " " + shown_ext + " " + size + " " + dos_stamp(e.date, e.time);
        if (!fits) row += "  " + e.name;
        out.line(row);
        page();
      }
      code = search.next(&e);
    }
    if (wide && column != 0) out.text("\n");
    struct statvfs vfs {};
    // Counts the blocks open to ordinary users, leaving out those reserved for root, and widens
    // before multiplying to avoid a 32-bit overflow. If the query fails, 0 is shown.
    uint64_t free_bytes = ::statvfs(search.directory().c_str(), &vfs) == 0
                              ? uint64_t(vfs.f_bavail) * vfs.f_frsize
                              : 0;
    char foot[128];
    std::snprintf(foot, sizeof foot, "%9d file(s) %14llu bytes\n%25llu bytes free\n", count,
                  static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(free_bytes));
    out.text(foot);
    return r;
  }

  // ---- set ----
  if (command == "set") {
    std::string s = rest_text();
    if (s.empty()) {
      for (const auto& e : env_) out.line(e);
      return r;
    }
    size_t eq = s.find('=');
    // There must be text before the equals sign; nothing after it is accepted and passes an empty
    // value on.
    if (eq == std::string::npos || eq == 0) return fail(1, "Syntax error");
    std::string name = upper_ascii(trim(std::string_view(s).substr(0, eq)));
    // The name is trimmed and put in upper case, but blanks right after the equals sign remain
    // part of the value.
    set_env(name, std::string_view(s).substr(eq + 1));
    return r;
  }

  // ---- path ----
  if (command == "path") {
    std::string s = rest_text();
    if (!s.empty() && s.front() == '=') s = trim(std::string_view(s).substr(1));
    if (s.empty()) {
      std::string p = env_value("PATH");
      out.line(p.empty() ? "No Path" : "PATH=" + p);
      return r;
    }
    std::string joined;
    size_t i = 0;
    // Takes a DOS list with semicolons or a Unix list with colons and stores resolved paths joined
    // by colons. In "C:\BIN;D:\X" the colon at index 1 is skipped, so the first part ends at the
    // semicolon. Parts that do not resolve are left out, and "path ;" has no parts and stores an
    // empty value.
    while (i <= s.size()) {
      size_t j = s.find_first_of(";:", i);
      // "C:\BIN": a drive letter's colon is no separator.
      while (j != std::string::npos && s[j] == ':' && j == i + 1) j = s.find_first_of(";:", j + 1);
      if (j == std::string::npos) j = s.size();
      std::string part = trim(std::string_view(s).substr(i, j - i));
      if (!part.empty()) {
        auto p = resolve(part);
        if (p) {
          if (!joined.empty()) joined += ':';
          joined += *p;
        }
      }
      i = j + 1;
    }
    set_env("PATH", joined);
    return r;
  }

  // ---- ver ----
  if (command == "ver") {
    struct utsname u {};
    std::string system = ::uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : "Linux";
    out.text("\nZANO DOS Commands Version 1.0 (" + system + ")\n\n");
    return r;
  }

  // ---- verify / break ----
  if (command == "verify" || command == "break") {
    // A reference, so the assignment below changes the shell's own flag.
    bool& flag = command == "verify" ? verify_ : break_;
    std::string s = lower(rest_text());
    std::string label = command == "verify" ? "VERIFY" : "BREAK";
    if (s.empty()) {
      out.line(label + " is " + (flag ? "on" : "off"));
    } else if (s == "on" || s == "off") {
      flag = s == "on";
    } else {
      return fail(1, "Must specify ON or OFF");
    }
    return r;
  }

  // ---- date / time: shown, never set ----
  if (command == "date") {
    StandardDate d = date_today();
    uint16_t m = 0, dd = 0, y = 0;
    date_to_parts(d, m, dd, y);
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Day numbers divisible by 7 are Sundays here; adding 7 before the second remainder keeps the
    // index from 0 to 6 for negative numbers too.
    out.line(std::string("Current date is ") + kDays[((d % 7) + 7) % 7] + " " + two(m) + "-" + two(dd) +
             "-" + std::to_string(y));
    // The current date has been shown by now; an argument then turns the result into a failure
    // with code 5.
    if (!rest_text().empty()) return fail(5, "The date is set by the system, not here");
    return r;
  }
  if (command == "time") {
    uint16_t h = 0, mi = 0, s = 0, hs = 0;
    time_to_parts(time_now(), h, mi, s, hs);
    out.line("Current time is " + std::to_string(h) + ":" + two(mi) + ":" + two(s) + "." + two(hs));
    if (!rest_text().empty()) return fail(5, "The time is set by the system, not here");
    return r;
  }

  // ---- pause, echo, cls ----
  if (command == "pause") {
    out.text("Press any key to continue . . .");
    read_key(input_fd);
    out.text("\n");
    return r;
  }
  if (command == "echo") {
    std::string s = args;
    if (!s.empty()) s.erase(0, 1);  // the delimiter after the word
    std::string word = lower(trim(s));
    // Tells "echo" from "echo.": the first has no text and reports the state, while the second has
    // a dot as its delimiter and prints an empty line. In other text just one delimiter was
    // removed, so further leading blanks are kept.
    if (trim(s).empty() && (args.empty() || args[0] == ' ' || args[0] == '\t')) {
      out.line(std::string("ECHO is ") + (echo_ ? "on" : "off"));
    } else if (word == "on" || word == "off") {
      echo_ = word == "on";
    } else {
      while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
      out.line(s);
    }
    return r;
  }
  if (command == "cls") {
    // Moves the cursor home and clears the screen. Sent to a terminal console only, so redirected
    // output does not collect escape codes.
    if (out.console_tty()) out.text("\x1b[H\x1b[2J");
    return r;
  }

  // ---- copy ----
  if (command == "copy") return copy(args, out, input_fd);

  // Reached when no branch above knew the command; the result is still marked as internal.
  return fail(1, "Bad command or file name");
}

}  // namespace zano
