// Installation settings: where the installation lives, what the DOS drive
// letters stand for, where programs, help and options files are looked for,
// how reports reach the printer, the access password of the customization
// program and the terminal's timing. One plain-text file of "key = value"
// lines (README.md, "Settings"); every key has a default, so a machine without
// the file works.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zano {

// Where the settings file is looked for unless kSettingsEnv names another:
// <sysconfdir>/zano/zano.conf of the build (/etc/zano/zano.conf for /usr).
extern const char kSettingsDefaultPath[];
inline constexpr const char* kSettingsEnv = "ZANO_SETTINGS";

struct Settings {
  // What "C:\ZANODIR" stands for. Default: the installation's share/zano
  // (install_dirs_for, runtime/installation.h); in the build tree the
  // directory of the running program.
  std::string install_dir;
  // Drive letter ('A'..'Z') -> host directory. "C:\ZANODIR" is install_dir
  // whatever drive C says. Default: C is "/", the other letters are unset.
  std::map<char, std::string> drives;
  // Where bare program names are looked for first. Default: the
  // installation's bin; in the build tree the directory of the running program.
  std::string program_dir;
  // Whether a bare program name may be found in the data directory (after the
  // program directory and PATH). Default: no.
  bool programs_in_data_dir = false;
  // Directories searched for a help file or OPTIONS.CTL named without a
  // directory (or not found where named). Relative entries resolve against
  // the data directory. Default: the data directory, then install_dir.
  std::vector<std::string> help_dirs;
  std::vector<std::string> options_dirs;
  // Command that gets one print job's raw bytes on its standard input.
  // Split into words (quotes group, no shell).
  std::string printer_command = "lp -o raw";
  // When set, print jobs are appended to this file or device instead of
  // going to printer_command.
  std::string printer_file;
  // Folder of the data directory where jobs the printer refused are kept.
  std::string spool_dir = "SPOOL";
  // Where the back-up jobs write their archives (relative: in the data
  // directory); made when missing.
  std::string backup_dir = "BACKUP";
  // crypt(3) hash of the customization program's access password.
  // Default: the hash of "KWIP".
  std::string access_password_hash;
  // Milliseconds the terminal waits after Esc for the rest of a key sequence.
  // The environment variable ZANO_ESC_DELAY (1 to 5000), when set, wins.
  int esc_delay_ms = 100;
  // File the terminal layer appends its trace to; empty = no trace. The
  // environment variable ZANO_TRACE, when set, takes the file's place.
  std::string terminal_trace;
  // Memory in bytes the sort tool may use in place of the machine's free
  // memory: the copy buffers (they fix the coded blocks of a compressed
  // output), a sort run, the merge buffers and each key build. The tool's
  // command-line options take their place. Defaults: 1 MiB, 64 MiB, 16 MiB,
  // 8 MiB (the sort library's own defaults).
  size_t sort_copy_memory = size_t(1) << 20;
  size_t sort_run_memory = size_t(64) << 20;
  size_t sort_merge_memory = size_t(16) << 20;
  size_t sort_key_memory = size_t(8) << 20;
};

// The defaults, install_dir and program_dir found from the running program's
// directory (install_dirs_for).
Settings default_settings();

// Limits of a settings file and of one of its lines.
inline constexpr size_t kMaxSettingsFile = size_t(1) << 20;
inline constexpr size_t kMaxSettingsLine = 4096;

// Reads a settings file over *s. Unknown keys and bad values are skipped and
// described in *problems (one text per line, with its line number; bytes that
// are not printable shown as \xNN). A missing file is not a problem unless
// the path was `named` by the user (returns true, *s unchanged). false, with
// the path and why in *problems and nothing read, when the file cannot be
// read, is a directory or a device, or is larger than kMaxSettingsFile.
bool load_settings_file(const std::string& path, Settings* s, std::vector<std::string>* problems,
                        bool named = false);
// Parses settings text (the file's contents) over *s; a line longer than
// kMaxSettingsLine is skipped as a problem.
void parse_settings(std::string_view text, Settings* s, std::vector<std::string>* problems);

// $ZANO_SETTINGS when set and not empty, else kSettingsDefaultPath.
std::string settings_path();

// The process-wide settings: loaded from settings_path() at first use
// (problems go to standard error), or what install_settings put in place.
const Settings& settings();
// Replaces the process-wide settings (tests, or a program that loaded them itself).
void install_settings(Settings s);
// The problems settings() found in its file ("path: line n: ..."), each
// handed out once, for a program to show where the user reads them (the
// run time shows them when it starts; they go to standard error too).
std::vector<std::string> take_settings_problems();

// True when the typed text (trailing blanks dropped) is the access password.
bool access_password_matches(std::string_view typed);
// A crypt(3) hash of the password, for the settings file; empty on failure.
std::string access_password_hash_of(std::string_view password);

}  // namespace zano
