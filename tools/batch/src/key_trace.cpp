/*
 * Appends a trace to one file that a program and the commands it starts both write. The key count
 * goes down to a child in an environment variable and comes back as the "keys" line the child
 * writes last. With no file open, nothing is written.
 */
#include "batch/key_trace.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "runtime/settings.h"

namespace zano::batch {

KeyTrace::KeyTrace() : path_(settings().terminal_trace) {
  if (path_.empty()) return;
  file_ = std::fopen(path_.c_str(), "a");
  if (const char* base = std::getenv(kTraceKeysEnv); base && *base) {
    count_ = std::atoll(base);
    child_ = true;
  }
}

KeyTrace::~KeyTrace() {
  finish();
  if (file_) std::fclose(file_);
}

void KeyTrace::line(const std::string& text) {
  if (!file_) return;
  std::fputs(text.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void KeyTrace::waiting() { line("wait " + std::to_string(count_)); }

void KeyTrace::before_child() {
  if (!file_) return;
  setenv(kTraceKeysEnv, std::to_string(count_).c_str(), 1);
}

void KeyTrace::after_child() {
  if (!file_) return;
  std::ifstream in(path_);
  std::string l, last;
  while (std::getline(in, l))
    if (!l.empty()) last = l;
  // A child started at 5 that ends with "keys 9" raises the count to 9; a lower number is ignored,
  // so the count never goes back.
  if (last.rfind("keys ", 0) == 0) {
    int64_t n = std::atoll(last.c_str() + 5);
    if (n > count_) count_ = n;
  }
}

void KeyTrace::finish() {
  if (finished_) return;
  finished_ = true;
  line(child_ ? "keys " + std::to_string(count_) : std::string("end"));
}

}  // namespace zano::batch
