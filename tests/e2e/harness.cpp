/*
 * Drives a program inside a private tmux server and reads its screen back as text. Starting a
 * session builds a shell command, runs it in an 80 by 25 pane and points the program's trace at a
 * scratch file. Typed scripts become terminal bytes sent through tmux, while a count of the keys
 * sent is compared with the last number in the trace to tell when the program has caught up.
 * Screen reads are fresh captures of the pane, so callers wait for idleness or for a text before
 * they look. Failures come back as false, with the reason often left in error_.
 */
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "runtime/cp437.h"
#include "runtime/keys.h"

namespace zano::e2e {
namespace {

// Runs argv, returns its exit status; stdout into *out when given.
int run(const std::vector<std::string>& argv, std::string* out) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  // The child reads /dev/null, so it cannot take input from the terminal the tests run in. If exec
  // fails, _exit(127) ends it without running the test process's exit handlers, and
  // tmux_available() sees a nonzero status.
  if (pid == 0) {
    dup2(fds[1], 1);
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    close(fds[0]);
    close(fds[1]);
    unsetenv("TMUX");  // our own server, whatever session the tests run in
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent's copy of the write end must go before the read loop, or the loop would never see
  // end of file. Reading comes before waitpid because a child with more output than the pipe holds
  // would block and not exit.
  close(fds[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shell_quote(const std::string& s) {
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string reopened: it's becomes 'it'\''s'.
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// The bytes a terminal sends for a key.
std::string key_bytes(int code) {
  switch (code) {
    case key::kEsc: return "\x1b";
    case key::kEnter: return "\r";
    case key::kBackspace: return "\x7f";
    case key::kTab: return "\t";
    case key::kShiftTab: return "\x1b[Z";
    case key::kHome: return "\x1b[H";
    case key::kEnd: return "\x1b[F";
    case key::kUp: return "\x1b[A";
    case key::kDown: return "\x1b[B";
    case key::kRight: return "\x1b[C";
    case key::kLeft: return "\x1b[D";
    case key::kPgUp: return "\x1b[5~";
    case key::kPgDn: return "\x1b[6~";
    case key::kIns: return "\x1b[2~";
    case key::kDel: return "\x1b[3~";
    case key::kCtrlEsc: return "\x1b[27;5;27~";
    case key::kCtrlEnter: return "\x1b[27;5;13~";
    case key::kCtrlPgUp: return "\x1b[5;5~";
    case key::kCtrlPgDn: return "\x1b[6;5~";
    case key::kShiftF1: return "\x1b[1;2P";
    default: break;
  }
  if (key::is_char(code)) {
    // Character keys are CP437 codes, but the pane runs in a UTF-8 locale, so one code may become
    // several bytes.
    std::string s;
    append_utf8(s, cp437_to_unicode(uint8_t(code)));
    return s;
  }
  if (key::is_ctrl_letter(code)) {
    // As plain control bytes these four would be the same as Enter, Tab, Backspace and line feed.
    // They go out in the extended form instead, where 5 means Ctrl and the last number is the
    // letter's character code, 109 for m.
    if (code == key::ctrl('m')) return "\x1b[27;5;109~";
    if (code == key::ctrl('i')) return "\x1b[27;5;105~";
    if (code == key::ctrl('h')) return "\x1b[27;5;104~";
    if (code == key::ctrl('j')) return "\x1b[27;5;106~";
    return std::string(1, char(code - 576));
  }
  if (key::is_alt(code)) return std::string("\x1b") + char(std::tolower(code - 1024));
  static const char* fkeys[] = {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~",
                                "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
  if (code >= key::fn(1) && code <= key::fn(12)) return fkeys[code - key::fn(1)];
  // An empty result means the key has no byte sequence here; send_key() turns it into an error.
  return {};
}

}  // namespace

bool tmux_available() {
  std::string out;
  return run({"tmux", "-V"}, &out) == 0;
}

Session::Session() {
  // mkdtemp overwrites the X's in place, so it needs a writable buffer with a closing zero. If it
  // fails, dir_ stays empty, which start() reports and the destructor takes as nothing to remove.
  std::string tmpl = (std::filesystem::temp_directory_path() / "zano-e2e-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (mkdtemp(buf.data())) {
    dir_ = buf.data();
    data_dir_ = dir_ + "/data";
    mkdir(data_dir_.c_str(), 0700);
    socket_ = dir_ + "/tmux.sock";
    trace_ = dir_ + "/trace";
  }
}

Session::~Session() {
  // The server goes first, since its socket and the running program's files are in the tree
  // removed next. A directory taken over with use_data_dir() is outside dir_ and stays, so the
  // session that owns it must outlive this one.
  if (started_) tmux({"kill-server"});
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

bool Session::tmux(const std::vector<std::string>& args, std::string* out) {
  std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, out) == 0;
}

bool Session::start(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  if (dir_.empty()) {
    error_ = "no scratch directory";
    return false;
  }
  // With exec the program replaces the pane's shell, so the pane's process id, which signal()
  // uses, is the program's own. Started from a shell, that id belongs to the shell.
  std::string cmd = "cd " + shell_quote(data_dir_) + " && " + (from_shell_ ? "" : "exec ") +
                    "env ZANO_TRACE=" + shell_quote(trace_) + " TERM=screen LANG=C.UTF-8 LC_ALL=C.UTF-8";
  for (const auto& e : env) cmd += " " + shell_quote(e);
  for (const auto& a : argv) cmd += " " + shell_quote(a);
  if (from_shell_) cmd += "; exit";  // the shell waits for the program
  // An empty trace makes last_wait() return -1, below the starting key count of 0, so wait_idle()
  // holds until the program reports its first wait.
  std::ofstream(trace_).close();
  // One tmux call sets the options before the session exists. remain-on-exit keeps a finished
  // pane, so ended() can query it and its last screen can still be captured; turning the status
  // line off leaves all 25 rows to the program.
  started_ = tmux({"start-server", ";", "set-option", "-g", "remain-on-exit", "on", ";",
                   "set-option", "-g", "status", "off", ";", "new-session", "-d", "-x", "80", "-y",
                   "25", "-s", "e2e", cmd});
  if (!started_) {
    error_ = "tmux did not start";
    return false;
  }
  return untraced_ || wait_idle();
}

bool Session::start_untraced(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  untraced_ = true;
  return start(argv, env);
}

bool Session::start_from_shell(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  from_shell_ = true;
  return start(argv, env);
}

bool Session::kill_session() {
  if (!tmux({"kill-session", "-t", "e2e"})) return false;
  started_ = false;  // the server ends with its last session
  return true;
}

bool Session::signal(int sig) {
  std::string out;
  if (!tmux({"display-message", "-p", "-t", "e2e", "#{pane_pid}"}, &out)) return false;
  long pid = std::atol(out.c_str());
  // atol gives 0 for empty or unreadable output, and kill with 0 would signal the test's own
  // process group, hence the check.
  return pid > 0 && ::kill(pid_t(pid), sig) == 0;
}

bool Session::wait_trace_end(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    // Looks at the trace alone, so it also works after kill_session(), and a pane that died
    // without writing "end" does not count.
    if (last_wait() == -2) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  error_ = "the program did not end through its run time in time";
  return false;
}

long Session::last_wait() {
  // The file is read from the start at each call. A line caught half written does no harm: "wait
  // 12" seen as "wait 1" gives a smaller number, and the caller polls again.
  std::ifstream in(trace_);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  if (last == "end") return -2;
  if (last.rfind("wait ", 0) == 0) return std::atol(last.c_str() + 5);
  return -1;
}

bool Session::ended() {
  // The trace is asked first because that costs no tmux process. The pane's state covers programs
  // that end without a closing trace line.
  if (last_wait() == -2) return true;
  std::string out;
  tmux({"display-message", "-p", "-t", "e2e", "#{pane_dead}"}, &out);
  return out.rfind("1", 0) == 0;
}

bool Session::wait_idle(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    long n = last_wait();
    // With three keys sent, "wait 2" means one is still unread and "wait 3" means idle. Keys sent
    // uncounted are not in keys_sent_, so they do not hold this up.
    if (n >= keys_sent_) return true;
    if (n == -2 || ended()) {
      error_ = "the program ended";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  error_ = "the program did not wait for a key in time";
  return false;
}

bool Session::wait_end(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ended()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  error_ = "the program did not end in time";
  return false;
}

bool Session::send_key(int code) {
  std::string bytes = key_bytes(code);
  if (bytes.empty()) {
    error_ = "no bytes for key " + key_name(code);
    return false;
  }
  // -H passes bytes as two-digit hex, so tmux does not take text for key names. Up goes out as 1b
  // 5b 41 in a single call, which keeps the escape sequence together.
  std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H"};
  static const char* hex = "0123456789abcdef";
  for (unsigned char c : bytes) args.push_back({hex[c >> 4], hex[c & 15]});
  return tmux(args);
}

bool Session::type(std::string_view script, int timeout_ms) {
  std::vector<ScriptItem> items;
  if (!parse_key_script(script, items)) {
    error_ = "bad key script";
    return false;
  }
  for (const auto& item : items) {
    if (item.key == key::kNone) {
      std::this_thread::sleep_for(std::chrono::milliseconds(item.wait_ms));
      continue;
    }
    if (!send_key(item.key)) return false;
    // Counted before the wait, otherwise the trace line from before this key would already satisfy
    // wait_idle().
    ++keys_sent_;
    // The last key may end the program: then there is nothing to wait for.
    if (!wait_idle(timeout_ms)) return &item == &items.back() && ended();
  }
  return true;
}

bool Session::send(std::string_view script, bool counted) {
  std::vector<ScriptItem> items;
  if (!parse_key_script(script, items)) {
    error_ = "bad key script";
    return false;
  }
  for (const auto& item : items) {
    if (item.key == key::kNone) {
      std::this_thread::sleep_for(std::chrono::milliseconds(item.wait_ms));
      continue;
    }
    if (!send_key(item.key)) return false;
    if (counted) ++keys_sent_;
  }
  return true;
}

bool Session::resize(int cols, int rows) {
  return tmux({"resize-window", "-t", "e2e", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

bool Session::wait_for_text(std::string_view text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    // The text must lie within one row, and since screen() strips trailing blanks, a text ending
    // in blanks does not match at a row's end.
    for (const auto& r : screen())
      if (r.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  error_ = "the screen never showed \"" + std::string(text) + "\"";
  return false;
}

std::vector<std::string> Session::screen() {
  std::string out;
  tmux({"capture-pane", "-p", "-t", "e2e"}, &out);
  std::vector<std::string> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line) && rows.size() < 25) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  // Pads to 25 rows even when the capture failed, so row() can index without checking the size.
  rows.resize(25);
  return rows;
}

std::string Session::row(int r) {
  auto rows = screen();
  return r >= 1 && r <= 25 ? rows[size_t(r - 1)] : std::string();
}

std::string Session::lit(int r) {
  std::string out;
  if (r < 1 || r > 25) return out;
  std::string line = std::to_string(r - 1);
  tmux({"capture-pane", "-p", "-e", "-t", "e2e", "-S", line, "-E", line}, &out);
  std::vector<std::string> stretches;
  bool bg = false, reverse = false, was_lit = false;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      size_t end = out.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
      if (end == std::string::npos) break;
      if (out[end] == 'm') {
        std::string params = out.substr(i + 2, end - i - 2);
        if (params.empty()) params = "0";
        std::istringstream ps(params);
        std::string p;
        while (std::getline(ps, p, ';')) {
          int n = p.empty() ? 0 : std::atoi(p.c_str());
          // For "ESC[30;47m HOS ESC[0m", 30 matches no case, 47 turns the background on and 0
          // clears it, leaving the stretch " HOS ", trimmed below to "HOS". Black and bright black
          // (40, 100) count as unlit.
          if (n == 0) bg = reverse = false;
          else if (n == 7) reverse = true;
          else if (n == 27) reverse = false;
          else if (n >= 41 && n <= 47) bg = true;
          else if (n == 40 || n == 49) bg = false;
          else if (n >= 101 && n <= 107) bg = true;
          else if (n == 100) bg = false;
        }
      }
      // Stops on the sequence's final letter; the loop's own increment then steps past it.
      i = end;
      continue;
    }
    if (out[i] == '\n') break;
    bool now = bg || reverse;
    if (now) {
      // was_lit changes only on printed characters, so a switch from one lit colour straight to
      // another continues the same stretch; an unlit character between them starts a new one.
      if (!was_lit) stretches.emplace_back();
      stretches.back() += out[i];
    }
    was_lit = now;
  }
  std::string text;
  for (std::string& t : stretches) {
    size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) continue;  // a blank field, lit
    t = t.substr(b, t.find_last_not_of(' ') - b + 1);
    text += (text.empty() ? "" : " ") + t;
  }
  return text;
}

std::string Session::dump() {
  std::string s;
  auto rows = screen();
  for (size_t i = 0; i < rows.size(); ++i) s += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return s;
}

}  // namespace zano::e2e
