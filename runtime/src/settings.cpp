/*
 * Builds the process's settings from defaults, a settings file and a few environment variables,
 * and checks typed passwords against the stored hash. settings() does the loading once, at its
 * first call, and later calls return the same object. A bad line does not stop the reading: its
 * problem goes to standard error and is kept until take_settings_problems collects it.
 * install_settings puts a ready object in place of all this.
 */
#include "runtime/settings.h"

#include <crypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "runtime/installation.h"

namespace zano {
namespace {

// yescrypt hash of the access password the practices have always used.
constexpr const char* kDefaultPasswordHash =
    "$y$j9T$Zf6rSytIgLc2w..2dCwJZ1$/7PICjn/bMY7Ma/SAMfLoNE72NrO01l47tsD5Vn5R63";

// '\r' counts as blank, so lines ending in CR LF read the same as those ending in LF.
std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string program_directory() {
  char buf[4096];
  // readlink writes no final NUL, so the string is built from the length it returns. If the link
  // cannot be read, the result is ".".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  // A program directly under the root has its only slash at index 0; cutting there would give an
  // empty directory.
  return slash == 0 ? "/" : p.substr(0, slash);
}

// Splits at colons and drops blank items: "a: :b" gives "a" and "b". An empty value gives an empty
// list.
std::vector<std::string> split_list(const std::string& v) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= v.size()) {
    size_t colon = v.find(':', start);
    if (colon == std::string::npos) colon = v.size();
    std::string item = trim(std::string_view(v).substr(start, colon - start));
    if (!item.empty()) out.push_back(item);
    start = colon + 1;
  }
  return out;
}

// An empty result means the word is neither yes nor no, which lets the caller report it and keep
// the old value.
std::optional<bool> parse_bool(const std::string& v) {
  std::string l = lower(v);
  if (l == "yes" || l == "true" || l == "on" || l == "1") return true;
  if (l == "no" || l == "false" || l == "off" || l == "0") return false;
  return std::nullopt;
}

std::optional<int> parse_int(const std::string& v, int lo, int hi) {
  // Nine digits at most reach 999999999, which fits an int, so the sum below cannot overflow.
  // Signs are not digits, so "-5" is refused.
  if (v.empty() || v.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

// A number of bytes, optionally followed by K, M or G (1024, 1024^2, 1024^3);
// from 1 to 2^40.
std::optional<size_t> parse_bytes(const std::string& v) {
  std::string digits = v;
  uint64_t unit = 1;
  if (!digits.empty()) {
    char last = digits.back();
    if (last == 'K' || last == 'k') unit = uint64_t(1) << 10;
    if (last == 'M' || last == 'm') unit = uint64_t(1) << 20;
    if (last == 'G' || last == 'g') unit = uint64_t(1) << 30;
    // Only the unit letter is removed; a lone "K" leaves no digits and is refused below.
    if (unit != 1) digits.pop_back();
  }
  // 2^40 has 13 digits, so longer input is refused, which also keeps n far from overflowing.
  if (digits.empty() || digits.size() > 13) return std::nullopt;
  uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + uint64_t(c - '0');
  }
  // The limit is divided instead of multiplying n, which could overflow. For G it is 2^40 / 2^30 =
  // 1024, so "1024G" passes and "1025G" does not.
  if (n == 0 || n > (uint64_t(1) << 40) / unit) return std::nullopt;
  return size_t(n * unit);
}

// Bytes that are not printable ASCII shown as \xNN, so that a message shows
// what the file holds and no control byte reaches the terminal.
std::string escaped(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give table indexes from 0 to 15: 0x9B becomes "\x9B".
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Looks at each byte even after a difference, so the time taken does not tell where two strings of
// equal length first differ.
bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Guards both variables below. It is not recursive, so code holding it must not call settings().
std::mutex g_mu;
std::unique_ptr<Settings> g_settings;
std::vector<std::string> g_problems;  // of the file settings() read, not yet shown

}  // namespace

// Drive C is the host's root, and help and options are looked for in the current directory before
// the installation directory.
Settings default_settings() {
  Settings s;
  InstallDirs dirs = install_dirs_for(program_directory(), built_installation());
  s.install_dir = dirs.install_dir;
  s.program_dir = dirs.program_dir;
  s.drives['C'] = "/";
  s.help_dirs = {".", s.install_dir};
  s.options_dirs = {".", s.install_dir};
  s.access_password_hash = kDefaultPasswordHash;
  return s;
}

// Changes only what the text names, and of two lines with the same key the later wins. A value
// that is refused leaves the earlier one standing. problems may be null.
void parse_settings(std::string_view text, Settings* s, std::vector<std::string>* problems) {
  auto problem = [&](int line, const std::string& what) {
    if (problems) problems->push_back("line " + std::to_string(line) + ": " + what);
  };
  bool program_dir_set = false;
  std::string old_install = s->install_dir;
  int line_no = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    const size_t length = nl - pos;
    // An overlong line is not copied, but it is still counted below, so the numbers in later
    // messages stay right.
    std::string line = length > kMaxSettingsLine ? std::string() : trim(text.substr(pos, length));
    pos = nl + 1;
    ++line_no;
    if (length > kMaxSettingsLine) {
      problem(line_no, "longer than " + std::to_string(kMaxSettingsLine) + " bytes: skipped");
      continue;
    }
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // The first '=' divides key and value, so a value may itself contain '='.
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      problem(line_no, "no '=' in \"" + escaped(line) + "\"");
      continue;
    }
    std::string key = lower(trim(std::string_view(line).substr(0, eq)));
    std::string value = trim(std::string_view(line).substr(eq + 1));
    if (key == "install_dir") {
      s->install_dir = value;
    } else if (key.size() == 7 && key.compare(0, 6, "drive.") == 0 && key[6] >= 'a' &&
               key[6] <= 'z') {
      // The key is already lower case and drives are kept in upper case: "drive.f = /srv/f" sets
      // F. An empty value removes the drive, the default C included.
      char letter = static_cast<char>(key[6] - 'a' + 'A');
      if (value.empty()) {
        s->drives.erase(letter);
      } else {
        s->drives[letter] = value;
      }
    } else if (key == "program_dir") {
      s->program_dir = value;
      // Remembered so that a program_dir given in the file is kept even if it equals the old
      // installation directory.
      program_dir_set = true;
    } else if (key == "programs_in_data_dir") {
      auto b = parse_bool(value);
      if (b) {
        s->programs_in_data_dir = *b;
      } else {
        problem(line_no, "programs_in_data_dir wants yes or no");
      }
    } else if (key == "help_path") {
      s->help_dirs = split_list(value);
    } else if (key == "options_path") {
      s->options_dirs = split_list(value);
    } else if (key == "printer_command") {
      s->printer_command = value;
    } else if (key == "printer_file") {
      s->printer_file = value;
    } else if (key == "spool_dir") {
      if (value.empty()) {
        problem(line_no, "spool_dir may not be empty");
      } else {
        s->spool_dir = value;
      }
    } else if (key == "backup_dir") {
      if (value.empty()) {
        problem(line_no, "backup_dir may not be empty");
      } else {
        s->backup_dir = value;
      }
    } else if (key == "access_password_hash") {
      // Only the first character is checked here. A hash that crypt cannot read shows up later, as
      // a password that never matches.
      if (value.empty() || value[0] != '$') {
        problem(line_no, "access_password_hash wants a crypt(3) hash");
      } else {
        s->access_password_hash = value;
      }
    } else if (key == "esc_delay_ms") {
      auto n = parse_int(value, 0, 10000);
      if (n) {
        s->esc_delay_ms = *n;
      } else {
        problem(line_no, "esc_delay_ms wants a number from 0 to 10000");
      }
    } else if (key == "terminal_trace") {
      s->terminal_trace = value;
    } else if (size_t* bytes = key == "sort_copy_memory"    ? &s->sort_copy_memory
                               : key == "sort_run_memory"   ? &s->sort_run_memory
                               : key == "sort_merge_memory" ? &s->sort_merge_memory
                               : key == "sort_key_memory"   ? &s->sort_key_memory
                                                            : nullptr) {
      // bytes points at the limit the key names; for other keys it is null and the chain goes on
      // to the unknown-key message.
      if (auto n = parse_bytes(value)) {
        *bytes = *n;
      } else {
        problem(line_no, key + " wants a number of bytes from 1 to 2^40 (K, M or G after it: 1024s)");
      }
    } else {
      problem(line_no, "unknown key \"" + escaped(key) + "\"");
    }
  }
  // Directories that followed the installation directory follow it still.
  if (s->install_dir != old_install) {
    if (!program_dir_set && s->program_dir == old_install) s->program_dir = s->install_dir;
    for (auto* list : {&s->help_dirs, &s->options_dirs}) {
      for (auto& d : *list) {
        if (d == old_install) d = s->install_dir;
      }
    }
  }
}

// Returns false when the file is refused, with the reason in problems and *s unchanged, since
// parse_settings is the last step. Bad lines in a file that was read still give true.
bool load_settings_file(const std::string& path, Settings* s, std::vector<std::string>* problems,
                        bool named) {
  auto refuse = [&](const std::string& why) {
    if (problems) problems->push_back(escaped(path) + ": " + why);
    return false;
  };
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // A missing file is fine at the default path but an error when the user named it.
    if (errno == ENOENT && !named) return true;
    return refuse(errno == ENOENT ? "no such file" : std::strerror(errno));
  }
  // Only a plain file is read: a directory or a device (/dev/zero) is not a
  // settings file.
  if (S_ISDIR(st.st_mode)) return refuse("is a directory, not a settings file");
  // Tested before opening, because opening a named pipe could wait for a writer.
  if (!S_ISREG(st.st_mode)) return refuse("is a device or other special file, not a settings file");
  if (st.st_size > off_t(kMaxSettingsFile))
    return refuse("larger than " + std::to_string(kMaxSettingsFile) + " bytes: not read");
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse(std::strerror(errno));
  // One byte more than allowed is requested, so a file that has grown past the limit is noticed
  // and not quietly cut.
  std::string text(kMaxSettingsFile + 1, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  // A file shorter than the buffer sets only the end and fail bits, so bad() singles out real read
  // errors; gcount then gives the true length.
  if (in.bad()) return refuse("read error");
  text.resize(size_t(in.gcount()));
  if (text.size() > kMaxSettingsFile)  // it grew meanwhile
    return refuse("larger than " + std::to_string(kMaxSettingsFile) + " bytes: not read");
  parse_settings(text, s, problems);
  return true;
}

std::string settings_path() {
  const char* env = std::getenv(kSettingsEnv);
  if (env && *env) return env;
  return kSettingsDefaultPath;
}

// The lock covers only the loading and the return. The reference stays valid until
// install_settings replaces the object.
const Settings& settings() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_settings) {
    auto s = std::make_unique<Settings>(default_settings());
    std::vector<std::string> problems;
    std::string path = settings_path();
    const char* env = std::getenv(kSettingsEnv);
    const bool named = env && *env;
    // Problems of its lines get the file's name; a file refused names itself.
    if (load_settings_file(path, s.get(), &problems, named))
      for (auto& p : problems) p = escaped(path) + ": " + p;
    // The trace the end-to-end tests ask for wins over the file.
    if (const char* trace = std::getenv("ZANO_TRACE"); trace && *trace) s->terminal_trace = trace;
    if (const char* d = std::getenv("ZANO_ESC_DELAY"); d && *d) {
      // A value outside 1 to 5000 is ignored without a message, and the file's or default delay
      // stays.
      if (auto n = parse_int(d, 1, 5000)) s->esc_delay_ms = *n;
    }
    for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    g_problems = problems;
    g_settings = std::move(s);
  }
  return *g_settings;
}

// Destroys the earlier object, so no reference obtained from settings() may still be in use.
// Problems not yet collected are dropped.
void install_settings(Settings s) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_settings = std::make_unique<Settings>(std::move(s));
  g_problems.clear();
}

std::vector<std::string> take_settings_problems() {
  // Makes sure the file has been read, and must come before the lock because settings() takes the
  // same mutex.
  settings();
  std::lock_guard<std::mutex> lock(g_mu);
  std::vector<std::string> p;
  // The swap empties the list, so each problem is handed out once.
  p.swap(g_problems);
  return p;
}

bool access_password_matches(std::string_view typed) {
  size_t n = typed.size();
  while (n > 0 && typed[n - 1] == ' ') --n;
  std::string pw(typed.substr(0, n));
  // The stored hash also serves as the setting for crypt_r, which reads the method and salt from
  // it; the right password therefore gives the same string again. An empty hash matches nothing.
  std::string hash = settings().access_password_hash;
  if (hash.empty()) return false;
  // crypt_data is large, so it is kept off the stack, and make_unique zeroes it as crypt_r
  // expects.
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_r(pw.c_str(), hash.c_str(), data.get());
  // A hash crypt(3) cannot read comes back starting with '*': never a match.
  if (!out || out[0] == '*') return false;
  return constant_time_equal(out, hash);
}

// Returns an empty string on failure. The password is hashed exactly as given, while
// access_password_matches ignores trailing blanks, so callers should pass it without them.
std::string access_password_hash_of(std::string_view password) {
  std::string pw(password);
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // With null random bytes the library fetches its own, so hashing the same password twice gives
  // different strings; a count of 0 selects the default cost.
  if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt)) return "";
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_r(pw.c_str(), salt, data.get());
  if (!out || out[0] == '*') return "";
  return out;
}

}  // namespace zano
