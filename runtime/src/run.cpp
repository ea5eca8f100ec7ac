/*
 * Finds programs by DOS-style names in host directories, runs them as child processes, and ends
 * the calling program in a fixed order. run_program closes the data files, looks up the name,
 * suspends the terminal, waits for the child in run_child and resumes the terminal. What to close,
 * suspend or show is supplied by hooks kept in globals. stop and end_program both leave through
 * finish, which runs exit procedures before it closes files, finishes printing and gives the
 * terminal back.
 */
#include "runtime/run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "datafile/fileio.h"
#include "runtime/installation.h"
#include "runtime/paths.h"
#include "runtime/printer.h"
#include "runtime/settings.h"

extern char** environ;

namespace zano {
namespace {

// Guards the globals below. Hooks are copied or moved out under the lock and called after it is
// released, because a hook that came back to one of these functions would otherwise block on a
// mutex its own thread holds.
std::mutex g_mu;
TerminalHandover g_terminal;
std::function<void()> g_close_files;
std::vector<std::function<void()>> g_exit_procs;
StopDisplay g_stop_display;

// Longer names are refused before a directory is read; "EXTRACT.EXE", with 11 characters, passes.
constexpr size_t kMaxProgramName = 12;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// Takes what follows the last dot, so "A.B.BAT" gives "BAT"; a name without a dot gives an empty
// string.
std::string extension_of(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1));
}

bool is_batch(std::string_view file) { return same_nocase(extension_of(file), "BAT"); }

// A candidate is a regular file we may run: a batch file readable, anything
// else executable.
bool runnable(const std::string& path, bool batch) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Read permission is enough for a batch file because run_program passes it to /bin/sh instead of
  // executing it.
  return ::access(path.c_str(), batch ? R_OK : X_OK) == 0;
}

// The best match for the name among a directory's files: the name as written,
// then in another case, then without its extension (or, for a name without
// one, with .COM, .EXE or .BAT, as DOS looked).
std::optional<ProgramFile> find_in(const std::string& dir, const std::string& name) {
  std::vector<std::string> entries;
  // A directory that cannot be listed counts as one without a match, and the search goes on to the
  // next.
  if (file_io().list_dir(dir, &entries) != 0) return std::nullopt;
  // Sorting makes the choice among names that differ only in case the same on each run, whatever
  // order the directory lists them in.
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> wanted = {name};
  std::string ext = extension_of(name);
  // "Report.exe" is tried as itself and then as "Report", the extra 1 taking off the dot. "menu"
  // is tried as itself, then as "menu.COM", "menu.EXE" and "menu.BAT".
  if (!ext.empty()) {
    wanted.push_back(name.substr(0, name.size() - ext.size() - 1));
  } else {
    for (const char* e : {".COM", ".EXE", ".BAT"}) wanted.push_back(name + e);
  }
  // An entry that matches but cannot be run does not end the search; the next candidate is tried.
  auto try_entry = [&](const std::string& entry) -> std::optional<ProgramFile> {
    ProgramFile f{dir + "/" + entry, is_batch(entry)};
    if (runnable(f.path, f.batch)) return f;
    return std::nullopt;
  };
  for (const auto& w : wanted) {
    if (std::find(entries.begin(), entries.end(), w) != entries.end()) {
      if (auto f = try_entry(w)) return f;
    }
    for (const auto& e : entries) {
      if (e != w && same_nocase(e, w)) {
        if (auto f = try_entry(e)) return f;
      }
    }
  }
  return std::nullopt;
}

// Lists the directories in search order: the configured program directory, the entries of PATH,
// and last the data directory if settings allow programs there.
std::vector<std::string> search_dirs(const char* path) {
  const Settings& s = settings();
  const std::string& data = data_dir();
  std::vector<std::string> dirs;
  auto add = [&](const std::string& d) {
    // Only absolute directories are taken, which also drops the empty entry in "/usr/bin::/opt".
    if (d.empty() || d.front() != '/') return;
    // same_directory catches the data directory when it is given under another spelling.
    if (!s.programs_in_data_dir && (d == data || same_directory(d, data))) return;
    dirs.push_back(d);
  };
  if (!s.program_dir.empty()) {
    add(s.program_dir.front() == '/' ? s.program_dir : host_path_in(s.install_dir, s.program_dir));
  }
  if (path) {
    std::string p = path;
    size_t start = 0;
    while (start <= p.size()) {
      size_t colon = p.find(':', start);
      if (colon == std::string::npos) colon = p.size();
      add(p.substr(start, colon - start));  // relative entries would mean the data directory
      start = colon + 1;
    }
  }
  // Added directly rather than through add, which would drop a data directory that is not
  // absolute.
  if (s.programs_in_data_dir) dirs.push_back(data);
  return dirs;
}

std::optional<ProgramFile> find_along(std::string_view name, const char* path) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  if (name.empty() || name.size() > kMaxProgramName) return std::nullopt;
  // The length 4 is given explicitly so that the NUL belongs to the set. Without it the literal
  // would end at the colon, and a name with an embedded NUL would be cut short in later C calls.
  if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos)
    return std::nullopt;
  if (name == "." || name == "..") return std::nullopt;
  std::string n(name);
  // A name the build registered finds its installed program and no other
  // file: "EXTRACT.EXE" must never start another package's extract on PATH.
  std::string installed(installed_program_name(n));
  for (const auto& dir : search_dirs(path)) {
    if (!installed.empty()) {
      ProgramFile f{dir + "/" + installed, is_batch(installed)};
      if (runnable(f.path, f.batch)) return f;
      continue;
    }
    if (auto f = find_in(dir, n)) return f;
  }
  return std::nullopt;
}

void call(const std::function<void()>& f) {
  if (f) f();
}

// Exit procedures run first, while data files and terminal are still available to them. The hooks
// are copied only afterwards, so a change made by an exit procedure is respected.
[[noreturn]] void finish(int exit_code) {
  run_exit_procedures();
  std::function<void()> close_files, give_terminal_back;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    close_files = g_close_files;
    give_terminal_back = g_terminal.suspend;
  }
  call(close_files);
  printer_finish();
  // exit() unwinds no stack: the terminal goes back to the shell as it goes
  // to a child.
  call(give_terminal_back);
  std::fflush(nullptr);
  std::exit(exit_code);
}

}  // namespace

// Returns the hooks it replaces, so that a temporary owner can put them back, as Runtime does in
// its destructor.
TerminalHandover set_terminal_handover(TerminalHandover hooks) {
  std::lock_guard<std::mutex> lock(g_mu);
  TerminalHandover old = std::move(g_terminal);
  g_terminal = std::move(hooks);
  return old;
}

std::function<void()> set_data_files_closer(std::function<void()> close_all) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto old = std::move(g_close_files);
  g_close_files = std::move(close_all);
  return old;
}

TerminalHandover terminal_handover() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_terminal;
}

void close_data_files() {
  std::function<void()> close_files;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    close_files = g_close_files;
  }
  call(close_files);
}

std::optional<ProgramFile> find_program(std::string_view name) {
  return find_along(name, std::getenv("PATH"));
}

std::optional<ProgramFile> find_program(std::string_view name, std::string_view path_list) {
  // The view need not end in a NUL, which find_along's C string must.
  std::string p(path_list);
  return find_along(name, p.c_str());
}

// Blocks until the child has ended. An empty argv and a failed spawn both give kCannotStart with a
// reason; a child that ran gives kFinished whatever its exit code.
RunResult run_child(const ChildSpec& spec) {
  RunResult result;
  if (spec.argv.empty()) {
    result.status = RunStatus::kCannotStart;
    result.reason = "nothing to run";
    return result;
  }
  // posix_spawn wants writable char pointers, so the words are copied. Pointers are taken only
  // once the copy is complete, as growing the vector could move the strings they point into.
  std::vector<std::string> words = spec.argv;
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_words;
  std::vector<char*> envp;
  // Without an environment the child inherits this process's own; one that is given replaces it
  // entirely, even when empty.
  if (spec.environment) {
    env_words = *spec.environment;
    for (auto& e : env_words) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  std::fflush(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  std::string dir = spec.directory.empty() ? data_dir() : spec.directory;
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  // A negative descriptor leaves the child with the inherited one, and one already in its place
  // needs no dup2.
  if (spec.stdin_fd >= 0 && spec.stdin_fd != 0) posix_spawn_file_actions_adddup2(&fa, spec.stdin_fd, 0);
  if (spec.stdout_fd >= 0 && spec.stdout_fd != 1) posix_spawn_file_actions_adddup2(&fa, spec.stdout_fd, 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Blocked and ignored signals pass through exec. The child therefore gets an empty mask and
  // default handling, or it would inherit the SIG_IGN that is set just below for this process.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // As system() does: an interrupt at the keyboard is the child's to handle.
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  pid_t pid = 0;
  // The first word is used as a path, with no search along PATH. posix_spawn returns its error
  // number instead of setting errno, so rc is what strerror gets.
  int rc = posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), spec.environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    result.status = RunStatus::kCannotStart;
    result.reason = std::string("cannot start ") + words[0] + ": " + std::strerror(rc);
  } else {
    int status = 0;
    // A signal handled here can interrupt the wait; without the retry the child would be left
    // running and its status unread.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = RunStatus::kFinished;
    // Follows the shell: exit(3) gives 3, and a child killed by signal 9 gives 128 + 9 = 137.
    result.exit_code = WIFEXITED(status)     ? WEXITSTATUS(status)
                       : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                             : -1;
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}

// Leaves the data files closed, so the caller has to reopen them. Once suspended, the terminal is
// resumed even when the child could not be started.
RunResult run_program(std::string_view name, const std::vector<std::string>& args) {
  // Closed whether or not the program is found, so that the caller's
  // reopening always starts from closed files.
  close_data_files();
  std::optional<ProgramFile> prog = find_program(name);
  if (!prog) {
    RunResult result;
    result.status = RunStatus::kNotFound;
    result.reason = "program not found";
    return result;
  }
  TerminalHandover terminal = terminal_handover();
  std::fflush(nullptr);
  call(terminal.suspend);
  // Leaving the full-screen mode brings back the terminal's ordinary
  // screen, which still holds what the last child wrote: the child starts
  // on an empty screen, as the program's own was.
  if (terminal.suspend && ::isatty(STDOUT_FILENO)) {
    // Moves the cursor home and erases the display. The size less 1 leaves out the literal's final
    // NUL.
    static constexpr char kClear[] = "\x1b[H\x1b[2J";
    (void)!::write(STDOUT_FILENO, kClear, sizeof kClear - 1);
  }
  ChildSpec spec;
  if (prog->batch) spec.argv.push_back("/bin/sh");
  spec.argv.push_back(prog->path);
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  RunResult result = run_child(spec);
  call(terminal.resume);
  return result;
}

void register_exit_procedure(std::function<void()> proc) {
  if (!proc) return;
  std::lock_guard<std::mutex> lock(g_mu);
  g_exit_procs.push_back(std::move(proc));
}

// Runs the procedures last registered first, each removed before it is called. One that registers
// another has it run next, and one that calls end_program continues with the rest instead of
// starting itself again.
void run_exit_procedures() {
  for (;;) {
    std::function<void()> proc;
    {
      std::lock_guard<std::mutex> lock(g_mu);
      if (g_exit_procs.empty()) return;
      proc = std::move(g_exit_procs.back());
      g_exit_procs.pop_back();
    }
    proc();
  }
}

void end_program(int exit_code) { finish(exit_code); }

StopDisplay set_stop_display(StopDisplay display) {
  std::lock_guard<std::mutex> lock(g_mu);
  StopDisplay old = std::move(g_stop_display);
  g_stop_display = std::move(display);
  return old;
}

// Ends the program with exit code 1 after showing the message, through the display hook if one is
// set and on standard error otherwise.
void stop(std::string_view message) {
  StopDisplay display;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    display = g_stop_display;
  }
  if (display) {
    display(message);
  } else {
    std::string m(message);
    std::fprintf(stderr, "%s\n", m.c_str());
  }
  finish(1);
}

}  // namespace zano
