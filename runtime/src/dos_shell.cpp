/*
 * Runs one DOS command line at a time, either as an internal command or as a program outside.
 * DosShell::run splits off the command word, opens redirected files and calls run_internal, or
 * passes the line to run_outside. The current directory, the environment and the last exit code
 * live in the object from one line to the next; the process's own are left alone. Whoever needs
 * the terminal calls take_terminal; run gives it back afterwards and only then sends the bytes
 * gathered in pending_print_ to the printer.
 */
#include "runtime/dos_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "datafile/dates.h"
#include "runtime/cp437.h"
#include "runtime/dos_dir.h"
#include "runtime/paths.h"
#include "runtime/printer.h"
#include "runtime/run.h"
#include "dos_shell_internal.h"

extern char** environ;

namespace zano {

using namespace dos_shell_detail;

// ---- The parsed line ---------------------------------------------------------
struct DosShell::Line {
  std::string command;  // the internal command's name, lower case; empty: outside
  std::string args;     // the rest, redirections taken out
  // An empty target means no redirection. The name is kept as typed, without its quotes; run
  // decides whether it is a device or a file.
  std::string out_target;
  bool append = false;
  std::string in_target;
};

namespace dos_shell_detail {

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Line ends are cut only at the back, where a line read from a file would carry them.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which a plain char above 127
  // can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Waits for one key without Enter and without showing it, then restores the terminal's settings.
// If fd is no terminal, it simply takes the next byte. Returns -1 at the end of input or on an
// error.
int read_key(int fd) {
  struct termios old {};
  bool tty = ::isatty(fd) == 1 && ::tcgetattr(fd, &old) == 0;
  if (tty) {
    struct termios raw = old;
    // ISIG stays on, so the interrupt key still raises a signal during the wait; take_terminal is
    // what makes the process ignore it.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  unsigned char c = 0;
  ssize_t n;
  do {
    n = ::read(fd, &c, 1);
  } while (n < 0 && errno == EINTR);
  // One key can send several bytes, as an arrow key does. The rest is thrown away so that it is
  // not taken for the answer to the next question.
  if (tty) {
    ::tcflush(fd, TCIFLUSH);
    ::tcsetattr(fd, TCSANOW, &old);
  }
  return n == 1 ? c : -1;
}

}  // namespace dos_shell_detail

namespace {

// Must be lower case: is_internal lowers the typed word and compares it exactly.
constexpr const char* kInternal[] = {"break", "cd",  "chdir", "cls",   "copy",   "date",
                                     "del",   "dir", "echo",  "erase", "md",     "mkdir",
                                     "path",  "pause", "rd",  "ren",   "rename", "rmdir",
                                     "set",   "time", "type", "ver",   "verify"};

bool name_delimiter(char c) {
  return c == ' ' || c == '\t' || c == '/' || c == '\\' || c == '.' || c == '<' || c == '>' ||
         c == '+' || c == '=' || c == ';' || c == ',' || c == '"';
}

// Takes ">", ">>" and "<" with their targets out of the text (not inside
// double quotes); the last of each kind counts.
void take_redirections(std::string* text, std::string* out, bool* append, std::string* in) {
  // Everything that is no redirection is kept, quotes included, and so are words after a target: "
  // a >>x y" leaves " a  y" with target "x" and append set. Quotes around a target are dropped but
  // let it contain blanks and the redirection signs.
  std::string rest;
  const std::string& s = *text;
  bool quoted = false;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '>' && c != '<')) {
      rest += c;
      ++i;
      continue;
    }
    bool is_out = c == '>';
    bool app = false;
    ++i;
    if (is_out && i < s.size() && s[i] == '>') {
      app = true;
      ++i;
    }
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::string target;
    bool q = false;
    while (i < s.size()) {
      char t = s[i];
      if (t == '"') {
        q = !q;
        ++i;
        continue;
      }
      if (!q && (t == ' ' || t == '\t' || t == '<' || t == '>' || t == '|')) break;
      target += t;
      ++i;
    }
    if (is_out) {
      *out = target;
      *append = app;
    } else {
      *in = target;
    }
  }
  *text = rest;
}

}  // namespace

// ---- DosShell ----------------------------------------------------------------

DosShell::DosShell(std::string_view start_dir, DosShellOptions options) : options_(options) {
  // An empty start means the data directory, a leading slash a host path, anything else a
  // directory below the data directory. Closing slashes are removed, though "/" itself is kept.
  if (start_dir.empty()) {
    cwd_ = data_dir();
  } else if (start_dir.front() == '/') {
    cwd_ = std::string(start_dir);
  } else {
    cwd_ = data_dir() + "/" + std::string(start_dir);
  }
  while (cwd_.size() > 1 && cwd_.back() == '/') cwd_.pop_back();
  // A private copy of the environment: set_env changes this list, and run_outside passes it to the
  // programs it starts, while the process's own variables stay as they are.
  for (char** e = environ; e && *e; ++e) env_.emplace_back(*e);
}

bool DosShell::is_internal(std::string_view word) {
  std::string w = lower(word);
  for (const char* c : kInternal) {
    if (w == c) return true;
  }
  return false;
}

std::optional<std::string> DosShell::resolve(std::string_view dos_name) const {
  // Relative names start at cwd_, the shell's directory, which need not be that of the process.
  // Quotes are removed before the name is looked at.
  return dos_path_from(cwd_, unquote(dos_name));
}

// cwd_ changes only after every check has passed, so a failed call leaves the shell where it was.
// Returns 3 if there is no such directory and 5 if it may not be entered.
int DosShell::change_dir(std::string_view dos_name) {
  auto p = resolve(dos_name);
  if (!p) return 3;
  struct stat st;
  if (::stat(p->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
  if (::access(p->c_str(), X_OK) != 0) return 5;
  cwd_ = *p;
  return 0;
}

// Names are compared exactly, upper and lower case apart. A variable that is not set gives an
// empty string.
std::string DosShell::env_value(std::string_view name) const {
  for (const auto& e : env_) {
    size_t eq = e.find('=');
    if (eq != std::string::npos && std::string_view(e).substr(0, eq) == name) return e.substr(eq + 1);
  }
  return {};
}

void DosShell::set_env(std::string name, std::string_view value) {
  auto it = std::find_if(env_.begin(), env_.end(), [&](const std::string& e) {
    // The "=" right after the name is part of the test; otherwise setting PATH would overwrite an
    // entry such as "PATHEXT=...".
    return e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=';
  });
  // An empty value removes the variable, so the list gains no entries without a value.
  if (value.empty()) {
    if (it != env_.end()) env_.erase(it);
    return;
  }
  std::string entry = name + "=" + std::string(value);
  if (it != env_.end()) {
    *it = entry;
  } else {
    env_.push_back(entry);
  }
}

// May be called many times within one command; only the first call does the handover. The flag
// keeps saved_int_ and saved_quit_ from being overwritten with the ignoring handlers, which would
// make them permanent.
void DosShell::take_terminal() {
  console_used_ = true;
  if (terminal_taken_) return;
  terminal_taken_ = true;
  TerminalHandover t = terminal_handover();
  // Buffered output is written out before the screen is suspended, so it does not turn up in the
  // middle of the command's own output.
  std::fflush(nullptr);
  if (t.suspend) t.suspend();
  // The terminal's interrupt keys now send signals: they must not end the
  // program in the middle of a command.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &saved_int_);
  sigaction(SIGQUIT, &ignore, &saved_quit_);
}

// Undoes take_terminal and does nothing if the terminal was not taken, so a command that left the
// screen alone causes no redraw through here.
void DosShell::give_terminal_back() {
  if (!terminal_taken_) return;
  sigaction(SIGINT, &saved_int_, nullptr);
  sigaction(SIGQUIT, &saved_quit_, nullptr);
  TerminalHandover t = terminal_handover();
  if (t.resume) t.resume();
  terminal_taken_ = false;
}

// Returns the result of one line. A blank line does nothing and reports the exit code of the
// command before it. Printer output is gathered along the way and sent last.
DosResult DosShell::run(std::string_view text) {
  DosResult result;
  result.exit_code = last_exit_code_;
  std::string line = trim(text);
  if (!line.empty() && line.front() == '@') line = trim(std::string_view(line).substr(1));
  if (line.empty()) return result;
  terminal_taken_ = false;
  console_used_ = false;

  // The command word ends at a blank or at a delimiter ("cd..", "dir/w").
  size_t end = 0;
  while (end < line.size() && !name_delimiter(line[end])) ++end;
  std::string word = line.substr(0, end);
  Line parsed;
  if (is_internal(word)) {
    parsed.command = lower(word);
    // The delimiter stays with the arguments: "dir/w" gives "dir" and "/w", "cd.." gives "cd" and
    // "..".
    parsed.args = line.substr(end);
    take_redirections(&parsed.args, &parsed.out_target, &parsed.append, &parsed.in_target);
  }

  if (!parsed.command.empty()) {
    result = DosResult{};
    result.internal = true;
    // Redirection targets: devices, or files seen from the current directory.
    int out_fd = options_.console_out;
    int in_fd = options_.console_in;
    int opened_out = -1, opened_in = -1;
    Output::Kind kind = Output::Kind::kConsole;
    std::string failure;
    int failure_code = 0;
    // The input is settled before the output is opened, so a missing input file does not cost the
    // output file its contents. CON needs no branch, since the console descriptors are already
    // set.
    if (!parsed.in_target.empty()) {
      Device d = device_of(parsed.in_target);
      if (d == Device::kNul) {
        opened_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        in_fd = opened_in;
      } else if (d == Device::kPrinter) {
        failure = "Access denied - " + parsed.in_target;
        failure_code = 5;
      } else if (d == Device::kNone) {
        auto p = resolve(parsed.in_target);
        opened_in = p ? ::open(p->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY) : -1;
        if (opened_in < 0) {
          failure = "File not found - " + parsed.in_target;
          failure_code = 2;
        }
        in_fd = opened_in;
      }
    }
    if (failure.empty() && !parsed.out_target.empty()) {
      Device d = device_of(parsed.out_target);
      if (d == Device::kNul) {
        kind = Output::Kind::kNul;
      } else if (d == Device::kPrinter) {
        kind = Output::Kind::kPrinter;
      } else if (d == Device::kNone) {
        auto p = resolve(parsed.out_target);
        if (!p) {
          failure = "Path not found - " + parsed.out_target;
          failure_code = 3;
        } else if (dos_file_in_use_by_station(*p)) {
          failure = "Access denied - " + parsed.out_target;
          failure_code = 5;
        } else {
          opened_out = ::open(p->c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (parsed.append ? O_APPEND : O_TRUNC),
                              0660);
          if (opened_out < 0) {
            failure = std::string(errno == ENOENT || errno == ENOTDIR ? "Path not found - "
                                                                       : "Access denied - ") +
                      parsed.out_target;
            failure_code = errno == ENOENT || errno == ENOTDIR ? 3 : 5;
          } else {
            kind = Output::Kind::kFile;
            out_fd = opened_out;
          }
        }
      }
    }
    if (!failure.empty()) {
      // A redirection that failed is reported on the console, and the command itself is not run.
      Output console(*this, Output::Kind::kConsole, options_.console_out);
      console.line(failure);
      result.status = DosStatus::kFailed;
      result.error = failure_code;
      result.message = failure;
      result.exit_code = 1;
    } else {
      Output out(*this, kind, out_fd);
      result = run_internal(parsed.command, parsed.args, out, in_fd);
      result.internal = true;
      pending_print_ += out.take_print_job();
      // A full disk must not pass for a listing written.
      bool lost = out.failed();
      if (opened_out >= 0) {
        // close can be the first to report a failed write, so its result counts. It stands left of
        // the "||" because on the right it would be skipped, and the descriptor leaked, once lost
        // is true.
        lost = ::close(opened_out) != 0 || lost;
        opened_out = -1;
      }
      // Lost output turns even a successful command into a failure with code 29, but only for a
      // file.
      if (lost && kind == Output::Kind::kFile) {
        result.status = DosStatus::kFailed;
        result.error = 29;
        result.message = "Write fault - " + parsed.out_target;
        result.exit_code = 1;
        Output console(*this, Output::Kind::kConsole, options_.console_out);
        console.line(result.message);
      }
    }
    if (opened_out >= 0) ::close(opened_out);
    if (opened_in >= 0) ::close(opened_in);
  } else {
    result = run_outside(line, parsed);
  }

  // A command that was not found leaves the last exit code alone, and the next statement reports
  // that older code: after a program that ended with 3, an unknown name still gives 3.
  if (result.status != DosStatus::kNotFound) last_exit_code_ = result.exit_code;
  result.exit_code = last_exit_code_;

  if (terminal_taken_) {
    // A pause has just waited for its key: a second wait would ask again.
    if (options_.wait_before_screen && console_used_ && parsed.command != "pause") {
      write_all(options_.console_out, "\nPress any key to continue . . .");
      read_key(options_.console_in);
      write_all(options_.console_out, "\n");
    }
    give_terminal_back();
  }
  // After the screen is back, so that a job kept in the spool folder is told
  // on it.
  if (!pending_print_.empty()) print_job(pending_print_);
  // Cleared after every command, so the next one does not print the same bytes again.
  pending_print_.clear();
  return result;
}

// Runs a program that is not an internal command. Depending on the options the line goes to the
// system's shell as it is, or is taken apart by DOS rules here. The printer's bytes are left in
// pending_print_ for run to send.
DosResult DosShell::run_outside(std::string_view line, const Line&) {
  DosResult result;
  result.internal = false;
  ChildSpec spec;
  spec.directory = cwd_;
  spec.environment = &env_;
  std::string print_bytes;
  int opened_in = -1, opened_out = -1;
  FILE* printer_tmp = nullptr;
  if (options_.outside == OutsideCommands::kSystemShell) {
    // The whole line is one argument, so quotes, pipes and redirections are left to /bin/sh and
    // none of the DOS handling below applies.
    spec.argv = {"/bin/sh", "-c", std::string(line)};
    spec.stdin_fd = options_.console_in;
    spec.stdout_fd = options_.console_out;
  } else {
    std::string rest(line), out_target, in_target;
    bool append = false;
    take_redirections(&rest, &out_target, &append, &in_target);
    // Words as DOS split them: blanks separate, quotes group, and a "\\" is
    // a path's separator, never an escape.
    std::vector<std::string> words;
    for (auto& t : tokenize(rest, "", false)) words.push_back(std::move(t.text));
    std::optional<ProgramFile> prog;
    // The search uses PATH from the shell's own environment, so a path set by an earlier command
    // is honoured. A line with no words leaves prog empty and ends as not found.
    if (!words.empty()) prog = find_program(words[0], env_value("PATH"));
    if (!prog) {
      Output console(*this, Output::Kind::kConsole, options_.console_out);
      console.text("Unable to run " + std::string(line) + "\n");
      result.status = DosStatus::kNotFound;
      result.message = "Unable to run " + std::string(line);
      return result;
    }
    // A batch file is given to /bin/sh as its script, and the typed words after the program's name
    // follow as arguments in either case.
    if (prog->batch) spec.argv.push_back("/bin/sh");
    spec.argv.push_back(prog->path);
    spec.argv.insert(spec.argv.end(), words.begin() + 1, words.end());
    spec.stdin_fd = options_.console_in;
    spec.stdout_fd = options_.console_out;
    if (!in_target.empty()) {
      Device d = device_of(in_target);
      auto p = d == Device::kNone ? resolve(in_target) : std::nullopt;
      if (d == Device::kNul) opened_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (p) opened_in = ::open(p->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
      // With CON the console stays the input. Otherwise a descriptor is needed; the printer does
      // not get one, so "<PRN" ends here with the same message as a missing file.
      if (d != Device::kCon) {
        if (opened_in < 0) {
          result.status = DosStatus::kCannotStart;
          result.message = "File not found - " + in_target;
          Output console(*this, Output::Kind::kConsole, options_.console_out);
          console.line(result.message);
          return result;
        }
        spec.stdin_fd = opened_in;
      }
    }
    if (!out_target.empty()) {
      Device d = device_of(out_target);
      if (d == Device::kNul) {
        opened_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      } else if (d == Device::kPrinter) {
        // The program writes to a temporary file that is read back after it has ended. The
        // duplicate gives it a descriptor that can be closed on its own while printer_tmp stays
        // open.
        printer_tmp = std::tmpfile();
        if (printer_tmp) opened_out = ::dup(fileno(printer_tmp));
      } else if (d == Device::kNone) {
        auto p = resolve(out_target);
        // A file held by a station is not opened; opened_out stays -1 and the check below answers
        // "Access denied", before O_TRUNC could empty it.
        if (p && !dos_file_in_use_by_station(*p)) {
          opened_out = ::open(p->c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC),
                              0660);
        }
      }
      if (d != Device::kCon) {
        if (opened_out < 0) {
          // What was opened so far must be closed by hand on this early return, as plain
          // descriptors and FILE pointers do not clean up after themselves.
          if (opened_in >= 0) ::close(opened_in);
          if (printer_tmp) std::fclose(printer_tmp);
          result.status = DosStatus::kCannotStart;
          result.message = "Access denied - " + out_target;
          Output console(*this, Output::Kind::kConsole, options_.console_out);
          console.line(result.message);
          return result;
        }
        spec.stdout_fd = opened_out;
      }
    }
  }
  close_data_files();
  // The terminal changes hands before the program starts and stays with it after it ends: run
  // decides about the closing key wait and only then gives it back.
  take_terminal();
  RunResult r = run_child(spec);
  if (opened_in >= 0) ::close(opened_in);
  if (opened_out >= 0) ::close(opened_out);
  if (printer_tmp) {
    // The duplicated descriptor shares its file position with printer_tmp, so after the program's
    // writes it stands at the end; without the rewind nothing would be read.
    std::rewind(printer_tmp);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, printer_tmp)) > 0) print_bytes.append(buf, n);
    std::fclose(printer_tmp);
  }
  if (r.status == RunStatus::kFinished) {
    result.status = DosStatus::kDone;
    result.exit_code = r.exit_code;
  } else {
    // The program did not run, so there is no new exit code and the last one is kept. The reason
    // goes into the message, while the console shows only the line that failed.
    result.status = DosStatus::kCannotStart;
    result.message = r.reason;
    result.exit_code = last_exit_code_;
    Output console(*this, Output::Kind::kConsole, options_.console_out);
    console.line("Unable to run " + std::string(line));
  }
  pending_print_ += print_bytes;
  return result;
}

}  // namespace zano
