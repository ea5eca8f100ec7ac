// The DOS routine module on Linux (utilities/dos_routines.h).
#include "utilities/dos_routines.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "runtime/paths.h"
#include "runtime/records.h"
#include "runtime/run.h"

extern char** environ;

namespace zano::utilities {
namespace {

// The outcome of the latest routine call. Routines that can fail clear it on entry, so a caller
// has to fetch it through ERRORCODE or ERROR before the next call.
int g_error = 0;
// The module's state between SETDIR and NEXTDIR: the first result waits in
// the area, and the code the find-first left.
bool g_first_pending = false;
int g_first_error = 0;

std::unique_ptr<DosShell>& shell_slot() {
  static std::unique_ptr<DosShell> shell;
  return shell;
}

void fill(FindArea& area) {
  fill_find_area(area.entry, area.bytes.data());
}

}  // namespace

// The shell is made on the first call and starts in the data directory. Later calls return the
// same one, with whatever directory it has moved to.
DosShell& manager_shell() {
  auto& s = shell_slot();
  if (!s) {
    DosShellOptions o;
    o.outside = OutsideCommands::kSystemShell;
    o.wait_before_screen = true;
    s = std::make_unique<DosShell>(data_dir(), o);
  }
  return *s;
}

// References obtained from manager_shell() are invalid after this. The next call there makes a new
// shell, again in the data directory.
void reset_manager_shell() { shell_slot().reset(); }

// Trailing blanks are cut before the length is tested, so a padded fixed-length field passes if
// its text fits. A string of blanks gives an empty result and true; on false, *out is left
// untouched.
bool dos_string(std::string_view in, std::string* out) {
  size_t end = in.find_last_not_of(' ');
  in = end == std::string_view::npos ? std::string_view{} : in.substr(0, end + 1);
  if (in.size() > kDosStringLimit) return false;
  out->assign(in);
  return true;
}

int ERRORCODE() { return g_error; }
std::string ERROR() { return record_error_text(g_error); }

void SETDIR(std::string_view pattern, FindArea& area) {
  g_error = 0;
  // The search's first result is found here but handed out by the first NEXTDIR. The flag is set
  // even when the search fails, so that NEXTDIR reports the same code. Both variables belong to
  // the module and not to the area, so the first NEXTDIR must follow before another SETDIR.
  g_first_pending = true;
  g_first_error = 0;
  std::string p;
  if (!dos_string(pattern, &p)) {
    g_error = g_first_error = record_error::kPathNotFound;
    return;
  }
  area.entry = DosDirEntry{};
  int r = area.search.first(p, dos_attr::kSearchAll, &area.entry, manager_shell().current_dir());
  if (r != 0) {
    g_error = g_first_error = r;
    return;
  }
  fill(area);
}

void NEXTDIR(FindArea& area) {
  g_error = 0;
  // The area already holds the first entry, so this call only passes on its code. Searching on at
  // once would lose that entry.
  if (g_first_pending) {
    g_first_pending = false;
    g_error = g_first_error;
    return;
  }
  int r = area.search.next(&area.entry);
  if (r != 0) {
    g_error = r;
    return;
  }
  fill(area);
}

void MAKEDIR(std::string_view path) {
  g_error = 0;
  std::string p;
  if (!dos_string(path, &p)) {
    g_error = record_error::kPathNotFound;
    return;
  }
  g_error = dos_make_dir(p, manager_shell().current_dir());
}

void REMOVEDIR(std::string_view path) {
  g_error = 0;
  std::string p;
  if (!dos_string(path, &p)) {
    g_error = record_error::kPathNotFound;
    return;
  }
  const std::string& cwd = manager_shell().current_dir();
  g_error = dos_remove_dir(p, cwd, cwd);
}

void SPOOL(std::string_view file_name) {
  g_error = 0;
  // DOS asked for the resident spooler before anything else; there is none.
  g_error = record_error::kAccessDenied;
}

void GODOS(int number) {
  g_error = 0;
  end_program(number);
}

std::string COMMAND_LINE() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  // Arguments in this file each end with a zero byte: prog, a and b become \"a b \", and
  // dos_string cuts the last blank. A tail over the limit gives an empty string.
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string tail;
  size_t start = all.find('\0');  // past the program's own name
  if (start != std::string::npos) {
    for (size_t i = start + 1; i < all.size(); ++i) tail += all[i] == '\0' ? ' ' : all[i];
  }
  std::string out;
  if (!dos_string(tail, &out)) return {};
  return out;
}

std::string ENVIRONMENT(std::string_view name) {
  if (name.size() > 255) return {};
  std::string want(name);
  for (char& c : want)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  // The equals sign makes the match exact: \"path\" becomes \"PATH=\", which does not match
  // PATHEXT. Since the name is put in capitals, a variable with small letters in its name is not
  // found.
  if (want.empty() || want.back() != '=') want += '=';
  for (char** e = environ; e && *e; ++e) {
    std::string_view s(*e);
    if (s.substr(0, want.size()) == want) {
      std::string_view v = s.substr(want.size());
      size_t end = v.find_last_not_of(' ');
      return end == std::string_view::npos ? std::string{} : std::string(v.substr(0, end + 1));
    }
  }
  return {};
}

}  // namespace zano::utilities
