/*
 * Joins a Backend, a Screen and the process-wide hooks into the current runtime, which runtime()
 * hands out. The constructor installs its own clock, terminal, stop and notice hooks and saves the
 * earlier ones; the destructor puts them back, so nested runtimes must end in reverse order of
 * creation. Drawing goes to screen_ and reaches the backend on refresh, which wait_key does before
 * reading. Keys are counted as they are read, and the trace reports that count.
 */
#include "runtime/runtime.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "datafile/dates.h"
#include "runtime/notice.h"
#include "runtime/run.h"
#include "runtime/settings.h"

namespace zano {
namespace {
Runtime* g_current = nullptr;
}

// Holds the hooks that were in force before this runtime, for the destructor to restore.
struct Runtime::Hooks {
  TerminalHandover handover;
  StopDisplay stop;
  NoticeHook notice;
};

Runtime::Runtime(Backend& backend) : backend_(backend), previous_(g_current) {
  g_current = this;
  if (const Clock* c = backend_.clock()) {
    previous_clock_ = &current_clock();
    set_clock(c);
    clock_installed_ = true;
  }
  const std::string& trace_path = settings().terminal_trace;
  // Opened for appending, so several programs can add to one trace. If it cannot be opened, trace_
  // stays null and trace() does nothing.
  if (!trace_path.empty()) trace_ = std::fopen(trace_path.c_str(), "a");
  // Started by a batch tool: the keys its programs read before this one.
  if (const char* base = std::getenv("ZANO_TRACE_KEYS"); trace_ && base && *base) {
    // Continues the caller's count: with a base of 120 and 5 keys read here, the destructor writes
    // "keys 125" where it would otherwise write "end".
    trace_base_ = std::atoll(base);
    trace_child_ = true;
  }
  hooks_ = new Hooks;
  // After resuming, the whole screen is presented again, since a child may have written over the
  // terminal.
  hooks_->handover = set_terminal_handover(
      {[this] { backend_.suspend(); }, [this] {
         backend_.resume();
         refresh();
       }});
  hooks_->stop = set_stop_display([this](std::string_view m) { message_box(m); });
  hooks_->notice = set_notice_hook([this](std::string_view m) { message_box(m); });
  // What the settings file got wrong is shown before the first screen, which
  // would at once hide it on standard error.
  std::vector<std::string> problems = take_settings_problems();
  // Seven problems give four boxes and a fifth saying that 3 more are on standard error.
  constexpr size_t kShown = 4;
  for (size_t i = 0; i < problems.size() && i < kShown; ++i) message_box("Settings: " + problems[i]);
  if (problems.size() > kShown)
    message_box(std::to_string(problems.size() - kShown) + " more settings problems: see standard error");
}

Runtime::~Runtime() {
  set_terminal_handover(hooks_->handover);
  set_stop_display(hooks_->stop);
  set_notice_hook(hooks_->notice);
  delete hooks_;
  if (trace_child_)
    trace(("keys " + std::to_string(trace_base_ + keys_read_)).c_str());
  else
    trace("end");
  if (trace_) std::fclose(trace_);
  if (clock_installed_) set_clock(previous_clock_ == &system_clock() ? nullptr : previous_clock_);
  g_current = previous_;
}

void Runtime::trace(const char* line) {
  if (!trace_) return;
  std::fputs(line, trace_);
  std::fputc('\n', trace_);
  // Flushed line by line, so that another process following the file sees each wait as it begins.
  std::fflush(trace_);
}

void Runtime::refresh() { backend_.present(screen_); }

int Runtime::wait_key(int timeout_ms) {
  refresh();
  // "wait" is written only when no key is ready, that is when the program is about to wait,
  // together with the number of keys read so far.
  if (trace_ && !backend_.key_waiting()) {
    std::string line = "wait " + std::to_string(trace_base_ + keys_read_);
    trace(line.c_str());
  }
  int k = backend_.read_key(timeout_ms);
  if (k != key::kNone) ++keys_read_;
  return k;
}

bool Runtime::key_waiting() { return backend_.key_waiting(); }

// Never waits and does not refresh the screen; with no key ready it returns kNone.
int Runtime::read_waiting_key() {
  if (!backend_.key_waiting()) return key::kNone;
  int k = backend_.read_key(0);
  if (k != key::kNone) ++keys_read_;
  return k;
}

void Runtime::tone(int frequency, int hundredths) {
  refresh();
  backend_.tone(frequency, hundredths > 0 ? hundredths * 10 : 0);
}

void Runtime::beep() { tone(800, 5); }

int Runtime::show_help(std::string_view topic, int row, int col, int width) {
  if (!help_) return 0;
  return help_(topic, row, col, width);
}

void Runtime::message_box(std::string_view text) {
  // Wrap at blanks into lines of at most 70 characters.
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    // Searching from index 70 lets a blank just after the 70th character end a full line. A longer
    // word has no blank to break at and is cut at 70.
    size_t n = rest.size() <= 70 ? rest.size() : rest.rfind(' ', 70);
    if (n == std::string_view::npos || n == 0) n = std::min<size_t>(70, rest.size());
    lines.emplace_back(rest.substr(0, n));
    rest.remove_prefix(n);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // Text beyond 18 lines is dropped.
    if (lines.size() >= 18) break;
  }
  const std::string prompt = "Press any key to continue";
  size_t width = prompt.size();
  for (const auto& l : lines) width = std::max(width, l.size());
  // Three lines give a height of 7: text on rows 2 to 4, a blank row 5, the prompt on row 6 and
  // the frame on rows 1 and 7. The 4 extra columns are the frame and one blank on each side.
  int h = int(lines.size()) + 4, w = int(width) + 4;
  screen_.open_window({0, 0, h, w, Frame::kDouble, "", 15, 4});
  for (size_t i = 0; i < lines.size(); ++i) screen_.text_centred(2 + int(i), 3, int(width), lines[i]);
  screen_.text_centred(h - 1, 3, int(width), prompt);
  screen_.hide_cursor();
  beep();
  wait_key();
  // Also undoes hide_cursor, because the window saved the cursor's state when it opened.
  screen_.close_window();
  refresh();
}

// Aborts when no runtime exists; has_runtime() lets a caller ask first.
Runtime& runtime() {
  if (!g_current) std::abort();
  return *g_current;
}

bool has_runtime() { return g_current != nullptr; }

}  // namespace zano
