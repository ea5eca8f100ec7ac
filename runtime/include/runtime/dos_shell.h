// The DOS command interpreter: the command lines the file manager's
// "DOS Command:" window and the batch tools run (docs/dos-commands.md).
//
// One DosShell holds its own current directory (the process's never
// changes, so the data files stay anchored in the data directory), its own
// environment (set and path change it for the commands it runs later), the
// verify, break and echo flags, and the exit code of the last command.
//
// The internal commands run in this process: md/mkdir, rd/rmdir, cd/chdir,
// del/erase, copy, ren/rename, type, cls, dir, set, path, ver, verify, break,
// date, time, pause, echo. Lines are parsed as DOS parsed them: the command
// word ends at a blank or at ".", "\" or "/" ("cd..", "cd\", "dir/w"); "/"
// and a switch letter of the command start a switch even with no blank before
// it ("copy mcaid.asc ../v" copies to ".." with /v), and is a path separator
// otherwise, like "\"; double quotes keep a name with blanks together; file
// names match without regard to case. Redirection with ">", ">>" and "<"
// applies to internal commands (and to outside ones in the program-search
// mode); the device names PRN and LPT1 (a print job through the printer
// service, sent when the command ends), NUL and CON stand for devices in
// copy and in redirection, in any case, with an extension or a ":".
//
// del, erase, ren, copy and redirection onto a data, key or memo file that a
// station has open (this one included) are refused with "Access denied"
// (DOS code 5): on Linux the file would go and the stations would write on
// into a lost file.
//
// Any other command is an outside command: the data files are closed first
// (the run service's closer; the caller opens them again), the terminal is
// handed over, and it runs in the interpreter's current directory with its
// environment, either through the system shell as typed (/bin/sh -c, the
// shell's own redirection) or, in the program-search mode, as a program found
// as the program runner finds one (the program directory, then PATH), its
// arguments split into words.
#pragma once
#include <signal.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zano {

enum class OutsideCommands {
  kSystemShell,    // /bin/sh -c with the line as typed (the file manager)
  kProgramSearch,  // the program runner's search, "Unable to run " when not found (batch tools)
};

struct DosShellOptions {
  OutsideCommands outside = OutsideCommands::kSystemShell;
  // The console: what CON, pause, prompts and the output without
  // redirection use. A terminal gets CP437 file text as UTF-8.
  int console_in = 0;
  int console_out = 1;
  // After a line that used the terminal, show "Press any key to continue . . ."
  // and wait for a key before the terminal goes back to the program's screen
  // (the file manager: otherwise the output would vanish at once).
  bool wait_before_screen = false;
};

enum class DosStatus {
  kDone,         // an internal command did its work, or an outside one ran
  kFailed,       // an internal command failed (error and message say why)
  kNotFound,     // an outside program was not found (program-search mode)
  kCannotStart,  // an outside program was found but could not be started
  kEmpty,        // a blank line: nothing ran
};

struct DosResult {
  DosStatus status = DosStatus::kEmpty;
  bool internal = false;
  // The exit code: an outside command's own; 0 or 1 for an internal command
  // (done, failed); the previous one when nothing ran.
  int exit_code = 0;
  int error = 0;         // a failed internal command's DOS code (2, 3, 5, 16, ...)
  std::string message;   // its message (also written to its output)
};

class DosShell {
 public:
  // start_dir: a host directory (empty: the data directory).
  explicit DosShell(std::string_view start_dir = {}, DosShellOptions options = {});

  // Runs one command line and waits for it.
  DosResult run(std::string_view line);

  // The exit code of the last command that ran (0 at start).
  int last_exit_code() const { return last_exit_code_; }
  // The current directory, an absolute host path.
  const std::string& current_dir() const { return cwd_; }
  // Changes the current directory as "cd" does; the DOS code (0, 3).
  int change_dir(std::string_view dos_name);
  // The host path of a DOS name seen from the current directory.
  std::optional<std::string> resolve(std::string_view dos_name) const;

  // The environment the commands see ("NAME=value").
  const std::vector<std::string>& environment() const { return env_; }
  std::string env_value(std::string_view name) const;
  bool verify() const { return verify_; }

  // True when the word names an internal command (without regard to case).
  static bool is_internal(std::string_view word);

  DosShellOptions& options() { return options_; }

 private:
  struct Line;
  class Output;
  DosResult run_internal(const std::string& command, const std::string& args, Output& out,
                         int input_fd);
  DosResult copy(const std::string& args, Output& out, int input_fd);
  bool split_spec(const std::string& spec, std::string* host_dir, std::string* last) const;
  int match_files(const std::string& spec, bool dir_means_files, std::vector<std::string>* paths,
                  bool* whole_dir) const;
  DosResult run_outside(std::string_view line, const Line& parsed);
  void take_terminal();
  void give_terminal_back();
  void set_env(std::string name, std::string_view value);

  std::string cwd_;
  DosShellOptions options_;
  std::vector<std::string> env_;
  bool verify_ = false;
  bool break_ = false;
  bool echo_ = true;
  int last_exit_code_ = 0;
  bool terminal_taken_ = false;
  struct sigaction saved_int_ {}, saved_quit_ {};  // while the terminal is taken
  bool console_used_ = false;
  std::string pending_print_;  // PRN output, printed when the line is done
};

}  // namespace zano
