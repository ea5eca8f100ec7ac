/*
 * Works out where the installation's directories are and translates DOS program names to installed
 * ones, starting from tables the build writes. install_dirs_for() compares the executable's
 * directory with the built-in paths, and installed_program_name() searches a name table that
 * set_program_names() can replace. A mutex guards the swap.
 */
#include "runtime/installation.h"

#include <sys/stat.h>

#include <cstddef>
#include <mutex>

#include "runtime/paths.h"

namespace zano {
namespace generated {
// installation_table.cpp, written by the build.
extern const BuiltInstallation kBuiltInstallation;
extern const ProgramName kProgramNames[];
extern const size_t kProgramNameCount;
}  // namespace generated

namespace {

std::mutex g_mu;
std::span<const ProgramName> g_names{generated::kProgramNames, generated::kProgramNameCount};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "APP.EXE" gives "APP"; a name whose only dot comes first is kept whole.
std::string_view stem(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool is_dir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A lone "/" is kept, since it is the root.
std::string without_trailing_slashes(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return std::string(p);
}

}  // namespace

const BuiltInstallation& built_installation() { return generated::kBuiltInstallation; }

InstallDirs install_dirs_for(const std::string& exe_dir, const BuiltInstallation& built) {
  std::string exe = without_trailing_slashes(exe_dir);
  std::string bin(built.program_dir);
  if (!bin.empty() && (exe == bin || same_directory(exe, bin))) {
    return {std::string(built.install_dir), std::move(bin)};
  }
  std::string rel = without_trailing_slashes(built.bin_rel);
  // Handles a tree moved as a whole. With bin_rel "bin" and install_rel "share/app", "/opt/x/bin"
  // leads to "/opt/x/share/app". The size test keeps the index below in range, and the slash test
  // rejects "/opt/xbin".
  if (!rel.empty() && !built.install_rel.empty() && exe.size() > rel.size() &&
      exe.compare(exe.size() - rel.size(), rel.size(), rel) == 0 &&
      exe[exe.size() - rel.size() - 1] == '/') {
    std::string prefix = exe.substr(0, exe.size() - rel.size() - 1);
    std::string inst = prefix + "/" + std::string(built.install_rel);
    if (is_dir(inst)) return {inst, exe};
  }
  // No layout matched, so the executable's own directory serves as both.
  return {exe, exe};
}

std::span<const ProgramName> program_names() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_names;
}

// Only the span is stored, so the array must outlive its use. The old span is returned so that a
// caller can put it back.
std::span<const ProgramName> set_program_names(std::span<const ProgramName> names) {
  std::lock_guard<std::mutex> lock(g_mu);
  std::span<const ProgramName> old = g_names;
  g_names = names;
  return old;
}

std::string_view installed_program_name(std::string_view dos_name) {
  std::string_view want = stem(dos_name);
  if (want.empty()) return {};
  // The lock covers only the copying of the span, not this search.
  for (const ProgramName& n : program_names()) {
    if (same_nocase(stem(n.dos), want)) return n.installed;
  }
  return {};
}

}  // namespace zano
