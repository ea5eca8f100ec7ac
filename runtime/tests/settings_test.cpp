/*
 * Checks how settings are built in layers: default_settings() gives a complete set, then
 * parse_settings() or load_settings_file() overwrites the fields its text names and adds a message
 * to problems for what it refuses. A field still at its default after a bad line shows that the
 * line changed nothing. Password checks go through process-wide settings that install_settings()
 * replaces, so that test ends by installing the defaults again.
 */
#include "runtime/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "temp_dir_util.h"

namespace zano {
namespace {

TEST(Settings, DefaultsWorkWithoutAFile) {
  Settings s = default_settings();
  EXPECT_FALSE(s.install_dir.empty());
  EXPECT_EQ(s.program_dir, s.install_dir);
  EXPECT_EQ(s.drives.at('C'), "/");
  EXPECT_EQ(s.drives.count('A'), 0u);
  EXPECT_EQ(s.printer_command, "lp -o raw");
  EXPECT_TRUE(s.printer_file.empty());
  EXPECT_EQ(s.spool_dir, "SPOOL");
  EXPECT_EQ(s.backup_dir, "BACKUP");
  EXPECT_FALSE(s.programs_in_data_dir);
  ASSERT_EQ(s.help_dirs.size(), 2u);
  EXPECT_EQ(s.help_dirs[0], ".");

  // With the last argument left out, a missing file counts as success: no message, and the
  // settings stay as they were.
  testing::TempDir t;
  std::vector<std::string> problems;
  Settings before = s;
  EXPECT_TRUE(load_settings_file(t / "none.conf", &s, &problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.install_dir, before.install_dir);
}

TEST(Settings, EveryKeyIsRead) {
  Settings s = default_settings();
  std::vector<std::string> problems;
  // The text mixes the accepted spellings: keys in either case, a CR before the newline, blanks
  // around values and list entries. "DRIVE.C =" has no value, and that removes the default mapping
  // of C to "/". The help_path list replaces the two default entries instead of adding to them.
  parse_settings(
      "# installation\n"
      "install_dir = /opt/zano\n"
      "drive.a = /media/floppy\r\n"
      "DRIVE.C =\n"
      "help_path = /opt/zano/help : . \n"
      "options_path = /etc/zano\n"
      "programs_in_data_dir = yes\n"
      "printer_command = lp -d office -o raw\n"
      "printer_file = /dev/usb/lp0\n"
      "spool_dir = PRNJOBS\n"
      "backup_dir = /srv/backups\n"
      "access_password_hash = $y$j9T$abc$def\n"
      "esc_delay_ms = 120\n"
      "terminal_trace = /tmp/trace.log\n",
      &s, &problems);
  // The message after << is evaluated only when the check fails, so problems[0] is not touched
  // while the vector is empty.
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(s.install_dir, "/opt/zano");
  EXPECT_EQ(s.program_dir, "/opt/zano");  // follows the installation
  EXPECT_EQ(s.drives.at('A'), "/media/floppy");
  EXPECT_EQ(s.drives.count('C'), 0u);
  EXPECT_EQ(s.help_dirs, (std::vector<std::string>{"/opt/zano/help", "."}));
  EXPECT_EQ(s.options_dirs, (std::vector<std::string>{"/etc/zano"}));
  EXPECT_TRUE(s.programs_in_data_dir);
  EXPECT_EQ(s.printer_command, "lp -d office -o raw");
  EXPECT_EQ(s.printer_file, "/dev/usb/lp0");
  EXPECT_EQ(s.spool_dir, "PRNJOBS");
  EXPECT_EQ(s.backup_dir, "/srv/backups");
  // Dollar signs reach the field literally; nothing in a value is expanded as a variable.
  EXPECT_EQ(s.access_password_hash, "$y$j9T$abc$def");
  EXPECT_EQ(s.esc_delay_ms, 120);
  EXPECT_EQ(s.terminal_trace, "/tmp/trace.log");
}

TEST(Settings, BadLinesAreReportedAndSkipped) {
  Settings s = default_settings();
  std::vector<std::string> problems;
  // Six lines, six different faults: unknown key, no number, no yes or no, no '=', an empty value,
  // and plain text where a hash belongs. An empty value is fine for a drive but not for spool_dir.
  parse_settings("colour = blue\nesc_delay_ms = soon\nprograms_in_data_dir = maybe\n"
                 "just words\nspool_dir =\naccess_password_hash = KWIP\n",
                 &s, &problems);
  ASSERT_EQ(problems.size(), 6u);
  // rfind with start position 0 is a prefix test. Lines are counted from 1.
  EXPECT_EQ(problems[0].rfind("line 1:", 0), 0u);
  EXPECT_EQ(s.esc_delay_ms, 100);
  EXPECT_EQ(s.spool_dir, "SPOOL");
  EXPECT_FALSE(s.programs_in_data_dir);
  EXPECT_EQ(s.access_password_hash, default_settings().access_password_hash);
}

// What a settings path may name: a plain file of bounded size. Everything
// else is refused with a message naming the path, and nothing is read.
TEST(Settings, OnlyAPlainFileOfBoundedSizeIsRead) {
  testing::TempDir t;
  // One byte over the limit, 1048577 in all, so the test sits right at the boundary.
  std::string big(kMaxSettingsFile + 1, '#');
  { std::ofstream(t / "big.conf") << big; }
  { std::ofstream(t / "ok.conf") << "esc_delay_ms = 7\n"; }
  std::filesystem::create_directory(t / "dir.conf");
  struct Case {
    std::string path;
    // Passed as the last argument: whether the path was asked for explicitly. It turns a missing
    // file from success into an error.
    bool named;
    // The expected return value. It is true for the missing file that was not named, although
    // there is nothing to read.
    bool read;
    std::string problem;  // empty: none
  } cases[] = {
      {t / "none.conf", false, true, ""},
      {t / "none.conf", true, false, t / "none.conf" + ": no such file"},
      {t / "dir.conf", true, false, t / "dir.conf" + ": is a directory, not a settings file"},
      {"/dev/zero", true, false, "/dev/zero: is a device or other special file, not a settings file"},
      {t / "big.conf", true, false, t / "big.conf" + ": larger than 1048576 bytes: not read"},
      {t / "ok.conf", true, true, ""},
  };
  // /dev/zero has no end, so this loop finishes only if the kind of file is checked before its
  // contents are read.
  for (const Case& c : cases) {
    Settings s = default_settings();
    std::vector<std::string> problems;
    EXPECT_EQ(load_settings_file(c.path, &s, &problems, c.named), c.read) << c.path;
    if (c.problem.empty()) {
      EXPECT_TRUE(problems.empty()) << c.path;
    } else {
      // Comparing whole vectors also proves that a refusal gives exactly one message.
      EXPECT_EQ(problems, std::vector<std::string>{c.problem}) << c.path;
    }
  }
  // The table checks return values and messages only; this shows that an accepted file's values
  // reach the settings.
  Settings s = default_settings();
  std::vector<std::string> problems;
  ASSERT_TRUE(load_settings_file(t / "ok.conf", &s, &problems, true));
  EXPECT_EQ(s.esc_delay_ms, 7);
}

TEST(Settings, LongLinesAreSkippedAndUnprintableBytesShownEscaped) {
  Settings s = default_settings();
  std::vector<std::string> problems;
  parse_settings("esc_delay_ms = 9\nspool_dir = " + std::string(5000, 'X') +
                     "\ncol\x1b[2Jour\x01 = 1\nbad\x7f\xff line\n",
                 &s, &problems);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0], "line 2: longer than 4096 bytes: skipped");
  // The key is lower-cased before it is quoted, so the J of the input appears as j. Escaping keeps
  // control bytes from acting on the terminal that shows the message.
  EXPECT_EQ(problems[1], "line 3: unknown key \"col\\x1B[2jour\\x01\"");
  EXPECT_EQ(problems[2], "line 4: no '=' in \"bad\\x7F\\xFF line\"");
  EXPECT_EQ(s.esc_delay_ms, 9);
  EXPECT_EQ(s.spool_dir, "SPOOL");
}

TEST(Settings, FileNamedByTheEnvironment) {
  testing::TempDir t;
  ::setenv(kSettingsEnv, (t / "z.conf").c_str(), 1);
  EXPECT_EQ(settings_path(), t / "z.conf");
  ::unsetenv(kSettingsEnv);
  // The second answer differs from the first, so the variable is looked up at each call and not
  // remembered.
  EXPECT_EQ(settings_path(), kSettingsDefaultPath);
}

TEST(Settings, AccessPasswordIsCheckedAgainstItsHash) {
  install_settings(default_settings());
  EXPECT_TRUE(access_password_matches("KWIP"));
  // Trailing blanks do not count: KWIP and six blanks fill the field. Letter case does count, as
  // the next check shows.
  EXPECT_TRUE(access_password_matches("KWIP      "));  // a 10-character entry field
  EXPECT_FALSE(access_password_matches("kwip"));
  EXPECT_FALSE(access_password_matches(""));
  EXPECT_FALSE(access_password_matches("KWIPX"));

  Settings s = default_settings();
  s.access_password_hash = access_password_hash_of("Ped1atr");
  ASSERT_FALSE(s.access_password_hash.empty());
  // The clear text must not be readable in the stored value.
  EXPECT_EQ(s.access_password_hash.find("Ped1atr"), std::string::npos);
  install_settings(s);
  EXPECT_TRUE(access_password_matches("Ped1atr"));
  EXPECT_FALSE(access_password_matches("KWIP"));
  // The installed settings outlive this test, so the defaults go back for whatever runs next in
  // the process.
  install_settings(default_settings());
}

TEST(Settings, SortMemoryInBytes) {
  Settings s = default_settings();
  EXPECT_EQ(s.sort_copy_memory, size_t(1) << 20);
  std::vector<std::string> problems;
  // Three keys come twice, first with a good value and then with a bad one, so the checks below
  // show that a refused line keeps the earlier value. Units are powers of 1024 in either case: 2k
  // is 2048. 2000G is refused because 2^40 is 1024G.
  parse_settings(
      "sort_copy_memory = 4096\n"
      "sort_run_memory = 32M\n"
      "sort_merge_memory = 2k\n"
      "sort_key_memory = 1G\n"
      "sort_run_memory = 0\n"
      "sort_merge_memory = 12Q\n"
      "sort_key_memory = 2000G\n",
      &s, &problems);
  EXPECT_EQ(s.sort_copy_memory, 4096u);
  EXPECT_EQ(s.sort_run_memory, size_t(32) << 20);
  EXPECT_EQ(s.sort_merge_memory, 2048u);
  EXPECT_EQ(s.sort_key_memory, size_t(1) << 30);
  EXPECT_EQ(problems.size(), 3u);  // 0, a unit that is none, beyond 2^40
}

}  // namespace
}  // namespace zano
