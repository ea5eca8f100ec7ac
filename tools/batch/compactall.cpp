// compactall: compacts every data file of the current directory (the data
// directory when batchtool17 runs it) and says what it did, line by line.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

#include "batch/compact_all.h"

namespace {
std::atomic<bool> g_stop{false};
void on_stop(int) { g_stop = true; }
}  // namespace

int main() {
  // A file being compacted is finished first; the job stops before the next.
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGHUP, SIGTERM}) sigaction(sig, &sa, nullptr);
  char buf[4096];
  std::string dir = getcwd(buf, sizeof buf) ? buf : ".";
  return zano::batch::compact_all(dir, [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
  }, g_stop);
}
