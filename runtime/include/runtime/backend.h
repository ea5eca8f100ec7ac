// What the run time needs from a terminal: show the screen, deliver keys, ring
// the bell and keep time. The terminal backend talks to a real terminal; the
// test backend keeps everything in memory.
#pragma once
#include <cstdint>

namespace zano {

class Clock;
class Screen;

class Backend {
 public:
  virtual ~Backend() = default;
  // Brings the display up to the screen's state (a real terminal redraws only
  // the cells that changed since the last call).
  virtual void present(const Screen& screen) = 0;
  // Waits up to timeout_ms (negative: without limit) for a key; returns its
  // code, or key::kNone when the time ran out.
  virtual int read_key(int timeout_ms) = 0;
  // True when a key can be read at once.
  virtual bool key_waiting() = 0;
  // The key that read_key would give at once, without taking it; key::kNone
  // when none is waiting.
  virtual int peek_key() = 0;
  virtual void bell() = 0;
  // A tone: the bell for a non-zero frequency, then the duration passes.
  virtual void tone(int frequency, int milliseconds) {
    if (frequency > 0) bell();
    sleep_ms(milliseconds);
  }
  // Milliseconds on the backend's steady clock, and waiting on it.
  virtual int64_t now_ms() = 0;
  virtual void sleep_ms(int milliseconds) = 0;
  // The date and time of day that the run time should read (nullptr: the
  // machine's).
  virtual const Clock* clock() const { return nullptr; }
  // Hands the terminal to a child program and takes it back; resuming redraws
  // the whole screen at the next present.
  virtual void suspend() {}
  virtual void resume() {}
};

}  // namespace zano
