/*
 * Checks how an installed program finds its directories, its own name and its settings. Directory
 * cases run against scratch trees, name cases first against a small table swapped in for the test
 * and then against the table of the build, and the last test parses the sample settings file back
 * and compares it with the defaults. The name table is shared by the whole process, so a test that
 * replaces it must put the old one back.
 */
#include "runtime/installation.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "runtime/settings.h"
#include "temp_dir_util.h"

namespace zano {
namespace {

using testing::make_dir;
using testing::read_file;

TEST(Installation, DirectoriesFollowWhereTheProgramRuns) {
  testing::TempDir t;
  // Parents stand before their children in this list, so the directory above is there at each
  // make_dir call.
  for (const char* d : {"usr", "usr/bin", "usr/share", "usr/share/zano", "moved", "moved/bin",
                        "moved/share", "moved/share/zano", "bare", "bare/bin", "build",
                        "build/programs"}) {
    make_dir(t / d);
  }
  std::string built_bin = t / "usr/bin", built_inst = t / "usr/share/zano";
  // The two paths are named strings, so they outlive both structures even if those only refer to
  // the text.
  BuiltInstallation built{built_bin, built_inst, "/etc/zano/zano.conf", "bin", "share/zano"};
  // With no relative names there is no layout to look for: from moved/bin both directories become
  // moved/bin, although moved/share/zano exists.
  BuiltInstallation absolute_dirs{built_bin, built_inst, "/etc/zano/zano.conf", "", ""};
  struct Case {
    std::string exe_dir;
    const BuiltInstallation* built;
    std::string install_dir, program_dir;
  } cases[] = {
      // Where the build installs: its directories, whatever the path's spelling.
      {t / "usr/bin", &built, built_inst, built_bin},
      {t / "usr/bin/", &built, built_inst, built_bin},
      {t / "usr/share/../bin", &built, built_inst, built_bin},
      // Installed with another prefix, or moved as a whole.
      {t / "moved/bin", &built, t / "moved/share/zano", t / "moved/bin"},
      {t / "moved/bin", &absolute_dirs, t / "moved/bin", t / "moved/bin"},
      // A bin without share/zano beside it, and the build tree: the program's directory.
      {t / "bare/bin", &built, t / "bare/bin", t / "bare/bin"},
      {t / "build/programs", &built, t / "build/programs", t / "build/programs"},
  };
  for (const auto& c : cases) {
    InstallDirs d = install_dirs_for(c.exe_dir, *c.built);
    EXPECT_EQ(d.install_dir, c.install_dir) << c.exe_dir;
    EXPECT_EQ(d.program_dir, c.program_dir) << c.exe_dir;
  }
}

TEST(Installation, DosNamesFindTheirInstalledNameInAnyCaseAndExtension) {
  static constexpr ProgramName kNames[] = {
      {"LGRGRP.EXE", "lgrgrp"}, {"MDATA.BAT", "zano-mdata"}, {"SEARCH", "zano-search"}};
  // The call hands back the table in force until now. The checks below are EXPECT, not ASSERT, so
  // a mismatch cannot leave the test before the table is restored.
  auto old = set_program_names(kNames);
  struct Case {
    const char* dos;
    const char* installed;
  } cases[] = {
      {"LGRGRP.EXE", "lgrgrp"},   {"lgrgrp.exe", "lgrgrp"},     {"LgrGrp", "lgrgrp"},
      {"LGRGRP.COM", "lgrgrp"},   {"MDATA.BAT", "zano-mdata"},  {"mdata", "zano-mdata"},
      {"SEARCH.EXE", "zano-search"}, {"LGRGRPX.EXE", ""},      {"LGRGR.EXE", ""},
      {"", ""},                   {".EXE", ""},
  };
  // Only the part before the dot counts, but it must match whole: SEARCH.EXE finds SEARCH, while
  // LGRGRPX and LGRGR find nothing and give an empty name.
  for (const auto& c : cases) EXPECT_EQ(installed_program_name(c.dos), c.installed) << c.dos;
  set_program_names(old);
}

TEST(Installation, BuildTableIsUnambiguous) {
  std::set<std::string> stems;
  for (const ProgramName& n : program_names()) {
    std::string dos(n.dos);
    EXPECT_FALSE(n.installed.empty()) << dos;
    // Twelve is the longest DOS name: eight characters, a dot and three more.
    EXPECT_LE(dos.size(), 12u) << dos;
    std::string stem = dos.substr(0, dos.find('.'));
    for (char& ch : stem) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Lookup ignores case and extension, so MDATA.BAT and mdata.exe would both become MDATA here,
    // and the second insert would fail.
    EXPECT_TRUE(stems.insert(stem).second) << "two programs run as " << stem;
    EXPECT_EQ(installed_program_name(dos), n.installed) << dos;
  }
  // The loop passes on an empty table; this fixed entry does not.
  EXPECT_EQ(installed_program_name("COMPACT.EXE"), "compact");
}

// Every setting the sample file shows commented out is the default it names.
TEST(Installation, SampleSettingsFileShowsTheDefaults) {
  std::string sample = read_file(std::string(ZANO_BINARY_DIR) + "/zano.conf.sample");
  ASSERT_FALSE(sample.empty());
  std::string uncommented;
  int settings_lines = 0;
  std::istringstream in(sample);
  for (std::string line; std::getline(in, line);) {
    // The whole line must match: "# spool_dir = x" and "# spool_dir =" do, a sentence of prose
    // does not.
    if (std::regex_match(line, std::regex("# [a-z_.A-Z]+ =( .*)?"))) {
      uncommented += line.substr(2) + "\n";
      ++settings_lines;
    }
  }
  // Without a minimum, a changed comment style would leave nothing to parse and every comparison
  // below would pass.
  EXPECT_GE(settings_lines, 16);
  Settings defaults = default_settings();
  const BuiltInstallation& b = built_installation();
  defaults.install_dir = b.install_dir;
  defaults.program_dir = b.program_dir;
  defaults.help_dirs = defaults.options_dirs = {".", std::string(b.install_dir)};
  // Parsing starts from the defaults, so a difference can only come from a value the sample shows.
  Settings s = defaults;
  std::vector<std::string> problems;
  parse_settings(uncommented, &s, &problems);
  // The message is evaluated only on failure, when there is a first problem to show.
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(s.install_dir, defaults.install_dir);
  EXPECT_EQ(s.program_dir, defaults.program_dir);
  EXPECT_EQ(s.drives, defaults.drives);
  EXPECT_EQ(s.programs_in_data_dir, defaults.programs_in_data_dir);
  EXPECT_EQ(s.help_dirs, defaults.help_dirs);
  EXPECT_EQ(s.options_dirs, defaults.options_dirs);
  EXPECT_EQ(s.printer_command, defaults.printer_command);
  EXPECT_EQ(s.printer_file, defaults.printer_file);
  EXPECT_EQ(s.spool_dir, defaults.spool_dir);
  EXPECT_EQ(s.backup_dir, defaults.backup_dir);
  EXPECT_EQ(s.access_password_hash, defaults.access_password_hash);
  EXPECT_EQ(s.esc_delay_ms, defaults.esc_delay_ms);
  EXPECT_EQ(s.terminal_trace, defaults.terminal_trace);
  EXPECT_EQ(s.sort_copy_memory, defaults.sort_copy_memory);
  EXPECT_EQ(s.sort_run_memory, defaults.sort_run_memory);
  EXPECT_EQ(s.sort_merge_memory, defaults.sort_merge_memory);
  EXPECT_EQ(s.sort_key_memory, defaults.sort_key_memory);
  EXPECT_NE(sample.find(kSettingsDefaultPath), std::string::npos);
}

}  // namespace
}  // namespace zano
