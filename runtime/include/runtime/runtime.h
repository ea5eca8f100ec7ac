// The run time of one program: the screen, the backend under it, key reading
// with the last key code, tones, help display and the key-wait trace.
//
// One Runtime is current at a time (the one constructed last and not yet
// destroyed); the services that have no object at hand reach it through
// runtime(). It installs the backend's clock for date_today()/time_now() while
// it lives.
//
// Trace: when the settings name a trace file (terminal_trace, or the
// environment variable ZANO_TRACE), a line "wait <n>" is appended each time
// the program is about to block for a key with no key waiting (n = keys read
// so far), and "end" when the Runtime goes away. The end-to-end tests read it
// to know the program is idle. A program started by a batch tool finds the
// keys read so far on that terminal in ZANO_TRACE_KEYS: its counts go on from
// there, and its last line is "keys <n>" instead of "end", from which the tool
// takes the count back (tools/batch, key_trace.h).
//
// While it lives it also serves the hooks of the program services: the stop
// message and the user notices show in a message box that waits for a key,
// and a child program gets the terminal (suspend / resume).
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/backend.h"
#include "runtime/keys.h"
#include "runtime/screen.h"

namespace zano {

class Clock;

class Runtime {
 public:
  explicit Runtime(Backend& backend);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Screen& screen() { return screen_; }
  Backend& backend() { return backend_; }

  // Shows the screen's changes on the terminal.
  void refresh();

  // Waits for a key (refreshing first) and returns it. timeout_ms < 0 waits
  // without limit; a timeout gives key::kNone. F1 is returned like any key:
  // the entry engine is the one that turns it into help.
  int wait_key(int timeout_ms = -1);
  // Non-blocking test for, and read of, a waiting key (key::kNone if none).
  bool key_waiting();
  int read_waiting_key();
  // The waiting key without taking it (key::kNone when none).
  int peek_key() { return backend_.peek_key(); }

  // The last key code that ended a field or was read by the entry engine.
  // Nothing resets it: opening a screen or entering a hidden field keeps it.
  int last_key() const { return last_key_; }
  void set_last_key(int code) { last_key_ = code; }

  // A tone of `frequency` Hz for `hundredths` of a second: the bell for a
  // non-zero frequency; the time passes on the backend's clock (tone 0 is a
  // silent pause).
  void tone(int frequency, int hundredths);
  // The error beep of the entry engine and the programs.
  void beep();

  // Help: the handler shows a topic for a field at (row, column, width),
  // absolute, and returns 0 or what the program's key handler returned.
  using HelpHandler =
      std::function<int(std::string_view topic, int row, int col, int width)>;
  void set_help_handler(HelpHandler handler) { help_ = std::move(handler); }
  int show_help(std::string_view topic, int row, int col, int width);

  int64_t keys_read() const { return keys_read_; }
  // The trace's key count: the keys read on this terminal before this
  // program started (ZANO_TRACE_KEYS) and by it.
  int64_t trace_count() const { return trace_base_ + keys_read_; }
  // A child program that counted on from trace_count() ended its trace at
  // `total` ("keys <total>"): this program's counts go on from there (a
  // smaller total, from an older line, changes nothing).
  void count_keys_from(int64_t total) {
    if (total > trace_count()) trace_base_ = total - keys_read_;
  }

  // A framed box in the middle of the screen with the text (wrapped at
  // blanks) and "Press any key to continue"; waits for a key and closes.
  void message_box(std::string_view text);

 private:
  void trace(const char* line);

  Backend& backend_;
  Screen screen_;
  Runtime* previous_;
  const Clock* previous_clock_ = nullptr;
  bool clock_installed_ = false;
  int last_key_ = 0;
  int64_t keys_read_ = 0;
  HelpHandler help_;
  std::FILE* trace_ = nullptr;
  int64_t trace_base_ = 0;
  bool trace_child_ = false;
  struct Hooks;
  Hooks* hooks_ = nullptr;
};

// The current run time; aborts when there is none.
Runtime& runtime();
bool has_runtime();

}  // namespace zano
