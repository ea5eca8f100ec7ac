#include "runtime/runtime.h"

#include <cstdlib>

#include "datafile/dates.h"

namespace zano {
namespace {
Runtime* g_current = nullptr;
}

Runtime::Runtime(Backend& backend) : backend_(backend), previous_(g_current) {
  g_current = this;
  if (const Clock* c = backend_.clock()) {
    previous_clock_ = &current_clock();
    set_clock(c);
    clock_installed_ = true;
  }
  if (const char* path = std::getenv("ZANO_TRACE"); path && *path) {
    trace_ = std::fopen(path, "a");
  }
}

Runtime::~Runtime() {
  trace("end");
  if (trace_) std::fclose(trace_);
  if (clock_installed_) set_clock(previous_clock_ == &system_clock() ? nullptr : previous_clock_);
  g_current = previous_;
}

void Runtime::trace(const char* line) {
  if (!trace_) return;
  std::fputs(line, trace_);
  std::fputc('\n', trace_);
  std::fflush(trace_);
}

void Runtime::refresh() { backend_.present(screen_); }

int Runtime::wait_key(int timeout_ms) {
  refresh();
  if (trace_ && !backend_.key_waiting()) {
    std::string line = "wait " + std::to_string(keys_read_);
    trace(line.c_str());
  }
  int k = backend_.read_key(timeout_ms);
  if (k != key::kNone) ++keys_read_;
  return k;
}

bool Runtime::key_waiting() { return backend_.key_waiting(); }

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

Runtime& runtime() {
  if (!g_current) std::abort();
  return *g_current;
}

bool has_runtime() { return g_current != nullptr; }

}  // namespace zano
