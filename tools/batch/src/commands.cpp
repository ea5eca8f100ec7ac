/*
 * Runs one command line of a script at a time and reports whether it ran and with what exit code.
 * The first word decides the path: internal commands go to one DosShell kept for the runner's
 * life, anything else is split into words, looked up and spawned as a child process. The shell's
 * current directory is the shared state: change_dir and "cd" set it, and each child starts in it.
 * Around a child, the console and key trace are handed over and then taken back.
 */
#include "batch/commands.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "batch/console.h"
#include "batch/key_trace.h"
#include "runtime/dos_shell.h"
#include "runtime/run.h"

extern char** environ;

namespace zano::batch {
namespace {

// Kept in lower case, since command_word lowers a line's leading letters before comparing them
// with these.
constexpr const char* kInternal[] = {"break", "cd",   "chdir", "cls",  "copy", "date",   "del",
                                     "dir",   "erase", "md",   "mkdir", "path", "pause",  "rd",
                                     "ren",   "rename", "set",  "time", "type", "ver",   "verify"};

std::string lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The words of a program's command line: blanks separate, double quotes group.
// Backslashes are DOS path separators and stay as they are.
std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::string cur;
  bool in_word = false, quoted = false;
  for (char c : line) {
    // A quote only switches grouping and is dropped, so a"b c"d is the one word ab cd. It also
    // marks a word as begun, which lets "" through as an empty argument. An unclosed quote groups
    // to the end of the line.
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
      continue;
    }
    if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(cur);
      cur.clear();
      in_word = false;
      continue;
    }
    cur += c;
    in_word = true;
  }
  if (in_word) words.push_back(cur);
  return words;
}

}  // namespace

// An internal command needs no blank after it: "CD\DATA" and "cd.." both give "cd". The whole run
// of letters must match, so "cdrom" is taken as a program name. Program names keep their case.
std::string command_word(std::string_view line) {
  line = trimmed(line);
  size_t i = 0;
  while (i < line.size() && std::isalpha(static_cast<unsigned char>(line[i]))) ++i;
  std::string word = lower(line.substr(0, i));
  for (const char* w : kInternal)
    if (word == w && (i == line.size() || std::string_view(" \t./\\;,=+").find(line[i]) != std::string_view::npos))
      return word;
  // A program name runs to a blank or a switch.
  size_t end = line.find_first_of(" \t/");
  return std::string(line.substr(0, end));
}

bool is_internal_command(std::string_view line) {
  std::string w = command_word(line);
  for (const char* i : kInternal)
    if (w == i) return true;
  return false;
}

SystemCommandRunner::SystemCommandRunner(Console* console, KeyTrace* trace)
    : console_(console), trace_(trace) {
  char buf[4096];
  DosShellOptions o;
  o.outside = OutsideCommands::kProgramSearch;
  shell_ = std::make_unique<DosShell>(getcwd(buf, sizeof buf) ? buf : "", o);
}

SystemCommandRunner::~SystemCommandRunner() = default;

std::string SystemCommandRunner::current_dir() const { return shell_->current_dir(); }

bool SystemCommandRunner::change_dir(const std::string& host_dir) {
  return shell_->change_dir(host_dir) == 0;
}

CommandResult SystemCommandRunner::run(std::string_view line) {
  line = trimmed(line);
  // A blank line counts as a command that ran and ended with 0, not as one that could not be run.
  if (line.empty()) return {true, 0};
  if (is_internal_command(line)) {
    std::cout.flush();
    std::fflush(stdout);
    DosResult r = shell_->run(line);
    if (r.status == DosStatus::kNotFound || r.status == DosStatus::kCannotStart) return {false, 0};
    return {true, r.exit_code};
  }
  return run_program(line);
}

CommandResult SystemCommandRunner::run_program(std::string_view line) {
  std::vector<std::string> words = words_of(line);
  if (words.empty()) return {true, 0};
  // Found as the program runner finds a program: never in the current
  // directory unless it is the program directory.
  std::optional<ProgramFile> prog = find_program(words[0]);
  if (!prog) return {false, 0};
  std::vector<std::string> argv_words;
  if (prog->batch) argv_words.push_back("/bin/sh");
  argv_words.push_back(prog->path);
  argv_words.insert(argv_words.end(), words.begin() + 1, words.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of argv_words, so that vector must not change from here
  // until the spawn.
  for (auto& w : argv_words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::cout.flush();
  std::fflush(nullptr);
  // Comes before the spawn because the child is given environ as it stands then, and the key count
  // travels in the environment.
  if (trace_) trace_->before_child();
  if (console_) console_->suspend();

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals stay ignored across an exec. Without this reset the child would inherit the
  // SIG_IGN set below for SIGINT and SIGQUIT, and Ctrl-C would not stop it.
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGHUP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // An interrupt at the keyboard is the program's to handle, not the tool's.
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  // In the interpreter's current directory, where a "cd" of the script left it.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, shell_->current_dir().c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  CommandResult result;
  if (rc == 0) {
    int status = 0;
    bool passed_on = false;
    // A signal caught by the tool can break off the wait, which is then taken up again so that the
    // child is still reaped. passed_on keeps SIGTERM from being sent twice.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      // Told to end (or hung up): the program running now is told too.
      if (!passed_on && console_ && console_->gone()) {
        ::kill(pid, SIGTERM);
        passed_on = true;
      }
    }
    result.ran = true;
    // An exit with 3 gives 3; a child killed by SIGTERM (15) gives 143.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status)
                       : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                             : 255;
  }
  // Reached after a failed spawn too, so the handlers, console and trace are put back on both
  // paths; ran is then still false.
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (console_) console_->resume();
  if (trace_) trace_->after_child();
  return result;
}

}  // namespace zano::batch
