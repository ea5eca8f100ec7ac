// zanokey: the key reader of the batch tools. Waits for one key at the
// terminal and ends with the key's PC scan code as its exit code (F1 59 to
// F10 68; every other key a code outside 59 to 68), or 255 when there is no
// terminal or it goes away. "--flush" first empties the keys typed ahead.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "batch/key_trace.h"
#include "batch/scan_codes.h"
#include "batch/script.h"
#include "runtime/key_decoder.h"
#include "runtime/keys.h"
#include "runtime/terminal_backend.h"

namespace {

volatile std::sig_atomic_t g_gone = 0;
void on_hangup(int) { g_gone = 1; }

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One key from the terminal: its code, or kNone when the terminal is gone.
int read_one_key(int fd, bool flush, zano::batch::KeyTrace& trace) {
  if (flush) tcflush(fd, TCIFLUSH);
  zano::KeyDecoder decoder(zano::terminal_options_from_settings().esc_delay_ms);
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) trace.waiting();
  for (;;) {
    int k = decoder.next(now_ms());
    if (k != zano::key::kNone) return k;
    if (g_gone) return zano::key::kNone;
    int wait = decoder.pending_ms(now_ms());
    p = {fd, POLLIN, 0};
    int r = poll(&p, 1, wait < 0 ? 500 : wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      return zano::key::kNone;
    }
    if (r == 0) continue;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return zano::key::kNone;
    uint8_t buf[64];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return zano::key::kNone;
    decoder.feed(buf, size_t(n), now_ms());
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool flush = argc > 1 && std::strcmp(argv[1], "--flush") == 0;
  zano::batch::KeyTrace trace;
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return zano::batch::kNoKey;
  struct sigaction sa {};
  sa.sa_handler = on_hangup;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  termios saved {};
  bool have = tcgetattr(fd, &saved) == 0;
  if (have) {
    termios t = saved;
    // Every key as it is typed, Ctrl-C included, without echo.
    t.c_lflag &= ~tcflag_t(ICANON | ECHO | IEXTEN | ISIG);
    t.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
  }
  int k = read_one_key(fd, flush, trace);
  if (have) tcsetattr(fd, TCSANOW, &saved);
  ::close(fd);
  if (k == zano::key::kNone) return zano::batch::kNoKey;
  trace.key_read();
  return zano::batch::pc_scan_code(k);
}
