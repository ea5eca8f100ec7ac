// The key-wait trace shared by the programs of one terminal (README,
// "End-to-end tests"): a line "wait <n>" each time a program is about to
// wait for a key with none waiting, n the keys read so far. A batch tool and
// the programs it runs (the key reader, the jobs) read keys in turn, so the
// count runs on across them: the tool hands its count to a child in the
// environment variable ZANO_TRACE_KEYS, and a child started so ends its trace
// with "keys <n>" instead of "end", from which the tool takes the count back.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace zano::batch {

inline constexpr const char* kTraceKeysEnv = "ZANO_TRACE_KEYS";

class KeyTrace {
 public:
  // The trace file of the settings (none: nothing is written).
  KeyTrace();
  ~KeyTrace();
  KeyTrace(const KeyTrace&) = delete;
  KeyTrace& operator=(const KeyTrace&) = delete;

  void waiting();
  void key_read() { ++count_; }
  int64_t count() const { return count_; }
  // Before and after a child program.
  void before_child();
  void after_child();
  // The last line: "end", or "keys <n>" for a program started by another.
  void finish();

 private:
  void line(const std::string& text);
  std::string path_;
  std::FILE* file_ = nullptr;
  int64_t count_ = 0;
  bool child_ = false;
  bool finished_ = false;
};

}  // namespace zano::batch
