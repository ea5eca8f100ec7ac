// An in-memory backend for tests: keys come from a script ("SMI{Down}{Enter}"),
// time is virtual (it moves only when the program waits, pauses or a script
// says {wait n}), bells and tones are counted. A program that waits for a key
// after the script ran out fails the test: read_key throws ScriptExhausted,
// whose text holds a dump of the screen.
#pragma once
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafile/dates.h"
#include "runtime/backend.h"
#include "runtime/keys.h"

namespace zano {

class ScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Today and the time of day from a start point plus the virtual milliseconds.
class VirtualClock : public Clock {
 public:
  VirtualClock(StandardDate date, StandardTime time) : date_(date), start_(time) {}
  StandardDate today() const override;
  StandardTime now() const override;
  void advance(int64_t ms) { ms_ += ms; }
  int64_t elapsed_ms() const { return ms_; }
  void set(StandardDate date, StandardTime time) {
    date_ = date;
    start_ = time;
    ms_ = 0;
  }

 private:
  StandardDate date_;
  StandardTime start_;
  int64_t ms_ = 0;
};

class TestBackend : public Backend {
 public:
  // The clock starts at 15 March 2026, 10:30:00.
  TestBackend();

  // Appends keys; an unknown {name} throws std::invalid_argument.
  void type(std::string_view script);
  size_t keys_left() const;
  void clear_keys() { script_.clear(); }

  int bells() const { return bells_; }
  const std::vector<std::pair<int, int>>& tones() const { return tones_; }  // (Hz, ms)
  int presents() const { return presents_; }
  VirtualClock& virtual_clock() { return clock_; }

  void present(const Screen& screen) override;
  int read_key(int timeout_ms) override;
  bool key_waiting() override;
  int peek_key() override { return key_waiting() ? script_.front().key : key::kNone; }
  void bell() override { ++bells_; }
  void tone(int frequency, int milliseconds) override;
  int64_t now_ms() override { return clock_.elapsed_ms(); }
  void sleep_ms(int milliseconds) override {
    if (milliseconds > 0) clock_.advance(milliseconds);
  }
  const Clock* clock() const override { return &clock_; }

 private:
  std::deque<ScriptItem> script_;
  const Screen* screen_ = nullptr;
  VirtualClock clock_;
  int bells_ = 0;
  int presents_ = 0;
  std::vector<std::pair<int, int>> tones_;
};

}  // namespace zano
