/*
 * Plays a key script against a virtual clock. type() queues keys and waits, and read_key()
 * consumes them, moving the clock by the time each wait takes, so tests run without real delays.
 */
#include "runtime/test_backend.h"

#include "runtime/screen.h"

namespace zano {

StandardDate VirtualClock::today() const {
  // start_ counts hundredths of a second from 1 at midnight. From 8639901, one second before
  // midnight, 2000 ms give 8640100: the next day, where now() returns 101.
  int64_t hundredths = int64_t(start_ - 1) + ms_ / 10;
  return date_ + StandardDate(hundredths / 8640000);
}

StandardTime VirtualClock::now() const {
  int64_t hundredths = int64_t(start_ - 1) + ms_ / 10;
  return StandardTime(hundredths % 8640000) + 1;
}

TestBackend::TestBackend()
    : clock_(date_from_parts(3, 15, 2026), time_from_parts(10, 30, 0, 0)) {}

void TestBackend::type(std::string_view script) {
  std::vector<ScriptItem> items;
  size_t pos = 0;
  // Parsed into a separate list first, so a bad script leaves the queue as it was.
  if (!parse_key_script(script, items, &pos))
    throw std::invalid_argument("bad key script at " + std::to_string(pos) + ": " +
                                std::string(script));
  script_.insert(script_.end(), items.begin(), items.end());
}

size_t TestBackend::keys_left() const {
  size_t n = 0;
  for (const auto& item : script_)
    if (item.key != key::kNone) ++n;
  return n;
}

void TestBackend::present(const Screen& screen) {
  screen_ = &screen;
  ++presents_;
}

bool TestBackend::key_waiting() { return !script_.empty() && script_.front().key != key::kNone; }

int TestBackend::read_key(int timeout_ms) {
  int64_t waited = 0;
  while (!script_.empty()) {
    ScriptItem& item = script_.front();
    if (item.key != key::kNone) {
      int k = item.key;
      script_.pop_front();
      return k;
    }
    // A wait longer than the timeout is split: 500 ms read with a timeout of 200 leaves 300 for
    // the next call. One that ends exactly on the timeout still lets the following key through.
    if (timeout_ms >= 0 && waited + item.wait_ms > timeout_ms) {
      int part = int(timeout_ms - waited);
      item.wait_ms -= part;
      clock_.advance(part);
      return key::kNone;
    }
    waited += item.wait_ms;
    clock_.advance(item.wait_ms);
    script_.pop_front();
  }
  if (timeout_ms >= 0) {
    clock_.advance(timeout_ms - waited);
    return key::kNone;
  }
  std::string text = "the key script ran out while the program waits for a key\n";
  if (screen_) text += screen_->dump();
  throw ScriptExhausted(text);
}

void TestBackend::tone(int frequency, int milliseconds) {
  tones_.emplace_back(frequency, milliseconds);
  Backend::tone(frequency, milliseconds);
}

}  // namespace zano
