// Running a script's command lines. The DOS internal commands go to the
// DOS-command interpreter, which runs inside the tool, so a "cd" carries
// over to the later commands; any other command names a program, found as
// the program runner finds one (the program directory, then PATH; never the
// current directory unless it is the program directory) and run in the
// current directory with the rest of the line as its arguments.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zano {
class DosShell;
}

namespace zano::batch {

class Console;
class KeyTrace;

struct CommandResult {
  bool ran = false;   // false: the command could not be run at all
  int exit_code = 0;  // the exit code (128 + signal for a program killed)
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  virtual CommandResult run(std::string_view line) = 0;
  // The current directory (host path) that commands and file tests use.
  virtual std::string current_dir() const = 0;
  // Changes it; false when the directory cannot be entered.
  virtual bool change_dir(const std::string& host_dir) = 0;
};

// The internal commands of the DOS command interpreter that a line's first
// word can name ("break", "cd", "chdir", ... "verify"), compared without case.
bool is_internal_command(std::string_view line);
// The command word: the leading letters, digits and the characters a DOS
// name may hold, up to a blank, "/", "\" or, for an internal command, ".".
std::string command_word(std::string_view line);

// The real runner: the run time's DOS-command interpreter for the internal
// commands (its own current directory is the tool's), and programs run in
// that directory with the terminal handed over and the key trace carried on.
class SystemCommandRunner final : public CommandRunner {
 public:
  SystemCommandRunner(Console* console, KeyTrace* trace);
  ~SystemCommandRunner() override;
  CommandResult run(std::string_view line) override;
  std::string current_dir() const override;
  bool change_dir(const std::string& host_dir) override;

 private:
  CommandResult run_program(std::string_view line);
  Console* console_;
  KeyTrace* trace_;
  std::unique_ptr<DosShell> shell_;
};

}  // namespace zano::batch
