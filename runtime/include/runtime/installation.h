// Where an installation keeps its programs and files, and which installed
// program each DOS program name stands for. The build fixes both
// (cmake/install.cmake); docs/installation.md tells how a program registers.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace zano {

// The directories the build was made for.
struct BuiltInstallation {
  std::string_view program_dir;    // <prefix>/bin
  std::string_view install_dir;    // <prefix>/share/zano
  std::string_view settings_file;  // <sysconfdir>/zano/zano.conf
  // bin and share/zano relative to the prefix; empty when the build named
  // them as absolute directories.
  std::string_view bin_rel;
  std::string_view install_rel;
};
const BuiltInstallation& built_installation();

struct InstallDirs {
  std::string install_dir;
  std::string program_dir;
};
// The default install_dir and program_dir of a program running from exe_dir:
// - exe_dir is the build's program directory: the build's directories;
// - exe_dir is <p>/<bin_rel> and <p>/<install_rel> is a directory (an
//   installation moved as a whole, or installed with another --prefix): those;
// - anywhere else (the build tree): exe_dir for both.
InstallDirs install_dirs_for(const std::string& exe_dir, const BuiltInstallation& built);

// A DOS program name ("LGRGRP.EXE") and the installed program it stands for.
struct ProgramName {
  std::string_view dos;
  std::string_view installed;
};
// The build's table: every RUNS_AS of zano_install_program.
std::span<const ProgramName> program_names();
// Replaces the table (tests); returns the one in force before.
std::span<const ProgramName> set_program_names(std::span<const ProgramName> names);
// The installed program a DOS name stands for: an entry whose name has the
// same stem in any letter case, whatever extension either has; empty when
// no entry has it.
std::string_view installed_program_name(std::string_view dos_name);

}  // namespace zano
