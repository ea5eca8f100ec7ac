/*
 * Turns DOS-style names into host paths and finds help and options files. A name is first cleaned
 * of padding and backslashes, then joined to the data directory, the installation directory or a
 * drive's directory from the settings, and last passed through file_resolve_name. The data
 * directory is process-wide state behind a mutex, and relative directories are resolved against
 * it.
 */
#include "runtime/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "datafile/fileio.h"
#include "runtime/settings.h"

namespace zano {
namespace {

std::mutex g_mu;
// Empty until set_data_dir or the first data_dir call fills it; after that it holds an absolute
// path.
std::string g_data_dir;

std::string current_directory() {
  std::string buf(PATH_MAX, '\0');
  if (!::getcwd(buf.data(), buf.size())) return "/";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

// Drops the blanks and NULs of a fixed-width field and turns "\" into "/".
std::string clean(std::string_view name) {
  // Tabs and NULs are dropped only at the end; in front only blanks go.
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0' || name.back() == '\t'))
    name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  std::string s(name);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (upper(s[i]) != upper(prefix[i])) return false;
  }
  return true;
}

// Leading slashes of rel are dropped, so rel never replaces dir: "/data" and "/X" give "/data/X".
// An empty rel gives dir itself.
std::string join(std::string_view dir, std::string_view rel) {
  while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
  std::string out(dir);
  if (rel.empty()) return out.empty() ? "/" : out;
  if (out.empty() || out.back() != '/') out += '/';
  out += rel;
  return out;
}

// Calls data_dir, which takes g_mu, so it must not be called with that mutex held.
std::string absolute(std::string_view dir) {
  if (!dir.empty() && dir.front() == '/') return std::string(dir);
  while (dir.size() >= 2 && dir.substr(0, 2) == "./") dir.remove_prefix(2);
  if (dir == "." || dir.empty()) return data_dir();
  return join(data_dir(), dir);
}

// True for whatever exists and is not a directory.
bool is_regular(const std::string& p) {
  FileStat st;
  return file_io().stat(p, &st) == 0 && !st.is_dir;
}

}  // namespace

const std::string& data_dir() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_data_dir.empty()) g_data_dir = current_directory();
  return g_data_dir;
}

void set_data_dir(std::string_view dir) {
  std::string d = clean(dir);
  // A relative directory counts from the process's working directory, not from the data directory
  // set before; an empty one means the working directory itself.
  if (d.empty() || d.front() != '/') d = join(current_directory(), d);
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  std::lock_guard<std::mutex> lock(g_mu);
  g_data_dir = d;
}

// The name is taken as lying below dir even when it starts with a slash, and drive letters are not
// interpreted here; dos_path does that.
std::string host_path_in(std::string_view dir, std::string_view name) {
  std::string base = dir.empty() ? data_dir() : absolute(clean(dir));
  return file_resolve_name(join(base, clean(name)));
}

// Gives nullopt for a blank name or a drive without a directory in the settings. With D set to
// "/srv/d", "D:\X\Y" is joined to "/srv/d/X/Y". Whether the file exists is not checked.
std::optional<std::string> dos_path(std::string_view name) {
  std::string n = clean(name);
  if (n.empty()) return std::nullopt;
  const Settings& s = settings();
  char drive = 'C';
  bool rooted = false;
  std::string rest;
  if (n.size() >= 2 && n[1] == ':' && upper(n[0]) >= 'A' && upper(n[0]) <= 'Z') {
    drive = upper(n[0]);
    rest = n.substr(2);
    // "A:NAME" is relative to the drive's current directory: its root here.
    rooted = true;
  } else if (n.front() == '/') {
    rest = n;
    rooted = true;
  } else {
    return file_resolve_name(join(data_dir(), n));
  }
  std::string_view r = rest;
  while (!r.empty() && r.front() == '/') r.remove_prefix(1);
  // The character after the seven letters must be a slash or the end, so "C:\ZANODIR2" goes to
  // drive C's directory and not to install_dir. This comes before the drive lookup, since it holds
  // whatever drive C is set to.
  if (drive == 'C' && rooted && starts_nocase(r, "ZANODIR") &&
      (r.size() == 7 || r[7] == '/')) {
    return file_resolve_name(join(absolute(s.install_dir), r.substr(7)));
  }
  auto it = s.drives.find(drive);
  if (it == s.drives.end() || it->second.empty()) return std::nullopt;
  return file_resolve_name(join(absolute(it->second), r));
}

std::string dos_base_name(std::string_view name) {
  std::string n = clean(name);
  size_t slash = n.rfind('/');
  if (slash != std::string::npos) return n.substr(slash + 1);
  if (n.size() >= 2 && n[1] == ':') return n.substr(2);
  return n;
}

std::optional<std::string> find_file_along(std::string_view name,
                                           const std::vector<std::string>& dirs) {
  // A name on an unset drive is not an error here: the search goes on with its base name, so
  // "Q:\HELP\A.HLP" is looked for as "A.HLP" in each directory, and the first hit wins.
  if (auto p = dos_path(name); p && is_regular(*p)) return p;
  std::string base = dos_base_name(name);
  if (base.empty() || base == "." || base == "..") return std::nullopt;
  for (const auto& d : dirs) {
    std::string p = host_path_in(d, base);
    if (is_regular(p)) return p;
  }
  return std::nullopt;
}

namespace {
std::vector<std::string> absolute_dirs(const std::vector<std::string>& dirs) {
  std::vector<std::string> out;
  // The empty name makes host_path_in return the directory itself, in absolute form.
  for (const auto& d : dirs) out.push_back(host_path_in(d, ""));
  return out;
}
}  // namespace

std::vector<std::string> help_search_dirs() { return absolute_dirs(settings().help_dirs); }
std::vector<std::string> options_search_dirs() { return absolute_dirs(settings().options_dirs); }

std::optional<std::string> find_help_file(std::string_view name) {
  return find_file_along(name, settings().help_dirs);
}

std::optional<std::string> find_options_file(std::string_view name) {
  return find_file_along(name, settings().options_dirs);
}

bool same_directory(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  // Comparing device and inode makes two spellings of one directory, or a symbolic link to it,
  // count as equal. Checking the type of one is enough, as both are then the same object.
  return S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace zano
