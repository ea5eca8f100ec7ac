/*
 * Delivers print jobs to a file or device, or to a command's standard input, as the settings
 * choose. A job made only of carriage returns is held and put in front of the next one. When
 * delivery fails, the job is written to the spool folder and the user is told the reason and where
 * it went. Lower steps report failure as a text that ends up in that message.
 */
#include "runtime/printer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/notice.h"
#include "runtime/paths.h"
#include "runtime/settings.h"

extern char** environ;

namespace zano {
namespace {

std::mutex g_mu;
std::string g_held;  // lone carriage returns waiting for the next job

// An empty job gives false, so it is delivered and releases what was held.
bool only_carriage_returns(std::string_view bytes) {
  if (bytes.empty()) return false;
  for (char c : bytes) {
    if (c != '\r') return false;
  }
  return true;
}

// Goes on after partial writes and interrupted calls. On failure errno is still that of the write,
// which callers rely on for their messages.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Appends the job to the printer file or device.
bool to_printer_file(const std::string& path, std::string_view bytes, std::string* reason) {
  // O_APPEND puts each job behind what is there; O_NOCTTY keeps a terminal device named here from
  // becoming the controlling terminal.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0660);
  if (fd < 0) {
    *reason = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = write_all(fd, bytes);
  // Saved now because close may change errno.
  int err = errno;
  // Some write errors are reported only by close, so its result counts too.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) *reason = "cannot write " + path + ": " + std::strerror(err);
  return ok;
}

// Writes to a pipe whose reader may be gone: the SIGPIPE that brings is
// kept from the process and taken back here.
bool write_to_pipe(int fd, std::string_view bytes) {
  sigset_t pipe_set, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  bool ok = write_all(fd, bytes);
  if (!ok && errno == EPIPE) {
    // A zero timeout only collects a SIGPIPE that is already pending. Left pending, it would be
    // delivered as soon as the old mask is restored.
    timespec zero{0, 0};
    while (sigtimedwait(&pipe_set, nullptr, &zero) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

// The command wrote through the same open file, which left the offset at the end, so it is rewound
// first. At most 256 bytes are looked at.
std::string first_line_of(int fd) {
  std::string text;
  char buf[256];
  ::lseek(fd, 0, SEEK_SET);
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) text.assign(buf, static_cast<size_t>(n));
  size_t nl = text.find('\n');
  if (nl != std::string::npos) text.resize(nl);
  return text;
}

// Runs the printer command with the job on its standard input; its output
// is kept off the screen, the first line of its errors goes into the reason.
bool to_printer_command(const std::string& command, std::string_view bytes, std::string* reason) {
  std::vector<std::string> words = split_command_words(command);
  if (words.empty()) {
    *reason = "no printer command is set";
    return false;
  }
  int in[2];
  // Close-on-exec keeps the write end out of the command; holding a copy of it, the command would
  // never see the end of its input.
  if (::pipe2(in, O_CLOEXEC) != 0) {
    *reason = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string err_name = std::string(tmp && *tmp ? tmp : "/tmp") + "/zano-lp-XXXXXX";
  // Errors go to a file rather than a second pipe, so a command that writes a lot of them cannot
  // block while the job is still being sent. The name is removed at once, and the file vanishes
  // with its last descriptor.
  int err_fd = ::mkostemp(err_name.data(), O_CLOEXEC);
  if (err_fd >= 0) ::unlink(err_name.c_str());

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (err_fd >= 0) {
    posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
  } else {
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // The command starts with no signals blocked and SIGPIPE at its default, whatever this process
  // has set.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // These pointers lead into words, which must stay unchanged until the spawn.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Returns the error number instead of setting errno, hence strerror(rc) below.
  int rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  if (rc != 0) {
    ::close(in[1]);
    if (err_fd >= 0) ::close(err_fd);
    *reason = "cannot run " + words[0] + ": " + std::strerror(rc);
    return false;
  }
  // With our read end closed, a command that quits early makes this fail with EPIPE instead of
  // blocking.
  bool written = write_to_pipe(in[1], bytes);
  ::close(in[1]);
  // The write end had to be closed before the wait: a command reading to the end of its input
  // would otherwise never finish.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::string said = err_fd >= 0 ? first_line_of(err_fd) : "";
  if (err_fd >= 0) ::close(err_fd);
  // Exit status 0 is not enough: if the pipe broke before the last byte, the job counts as
  // undelivered.
  bool ok = written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) {
    // 127 is the usual exit status for a command that could not be started.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && said.empty()) {
      *reason = "cannot run " + words[0];
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      *reason = words[0] + " failed (exit " + std::to_string(WEXITSTATUS(status)) + ")";
    } else if (WIFSIGNALED(status)) {
      *reason = words[0] + " was stopped by signal " + std::to_string(WTERMSIG(status));
    } else {
      *reason = words[0] + " did not take the whole job";
    }
    if (!said.empty()) *reason += ": " + said;
  }
  return ok;
}

// Keeps an undelivered job in the spool folder; the path, or "" when even
// that failed (*why then says so).
std::string spool(std::string_view bytes, std::string* why) {
  std::string dir = host_path_in("", settings().spool_dir);
  if (::mkdir(dir.c_str(), 0770) != 0 && errno != EEXIST) {
    *why = "cannot make " + dir + ": " + std::strerror(errno);
    return "";
  }
  // Takes the first free number, from JOB00001.PRN on. O_EXCL makes the open fail on an existing
  // name, so two processes cannot take the same one.
  for (int n = 1; n <= 99999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "JOB%05d.PRN", n);
    std::string path = dir + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      *why = "cannot create " + path + ": " + std::strerror(errno);
      return "";
    }
    // The job is flushed to disk before its path is reported as kept.
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) {
      ::unlink(path.c_str());
      *why = "cannot write " + path + ": " + std::strerror(err);
      return "";
    }
    return path;
  }
  *why = "the spool folder " + dir + " is full";
  return "";
}

// The path as the user knows it: relative to the data directory when inside it.
std::string shown_path(const std::string& path) {
  const std::string& d = data_dir();
  // The slash test keeps "/data2/X" from passing as inside "/data"; "/data/SPOOL/JOB00001.PRN" is
  // shown as "SPOOL/JOB00001.PRN".
  if (path.size() > d.size() && path.compare(0, d.size(), d) == 0 && path[d.size()] == '/')
    return path.substr(d.size() + 1);
  return path;
}

}  // namespace

std::vector<std::string> split_command_words(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word so that a quoted empty text still yields an empty word.
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < command.size(); ++i) {
    char c = command[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < command.size()) {
        word += command[++i];
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // An unclosed quote runs to the end of the text, and its word is still kept.
  if (in_word) words.push_back(word);
  return words;
}

// Sends the bytes at once, without looking at held carriage returns. After a failure delivered
// stays false even when the job was spooled; spooled_path tells whether it was kept.
PrintOutcome deliver_job(std::string_view bytes) {
  PrintOutcome out;
  const Settings& s = settings();
  if (!s.printer_file.empty()) {
    std::string path = s.printer_file;
    if (path.front() != '/') path = host_path_in("", path);
    out.delivered = to_printer_file(path, bytes, &out.reason);
  } else {
    out.delivered = to_printer_command(s.printer_command, bytes, &out.reason);
  }
  if (out.delivered) return out;
  std::string why;
  out.spooled_path = spool(bytes, &why);
  if (!out.spooled_path.empty()) {
    notify_user("Printer: " + out.reason + " - job kept in " + shown_path(out.spooled_path));
  } else {
    notify_user("Printer: " + out.reason + " - job lost: " + why);
  }
  return out;
}

// After a job "\r", the job "ABC" goes out as "\rABC". The mutex covers only the held text and is
// released before delivery, which may wait long for the command.
PrintOutcome print_job(std::string_view bytes) {
  std::string job;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (only_carriage_returns(bytes)) {
      g_held.append(bytes);
      PrintOutcome held;
      held.held = true;
      return held;
    }
    job = std::move(g_held);
    // A moved-from string has no specified content, so it is emptied explicitly.
    g_held.clear();
  }
  job.append(bytes);
  return deliver_job(job);
}

// Carriage returns still held are dropped, not printed.
void printer_finish() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_held.clear();
}

}  // namespace zano
