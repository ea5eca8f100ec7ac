/*
 * Draws on the controlling terminal and reads its keys, for callers that use code page 437 text
 * and PC attribute bytes. Output becomes escape sequences and UTF-8 and leaves through put; input
 * goes from poll and read into the decoder, which hands back whole keys. Once the terminal is lost
 * or a signal has set the hang-up flag, read_key returns -1 at once. The mode found at the start
 * is saved, and the destructor puts it back.
 */
#include "batch/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "batch/key_trace.h"
#include "runtime/cp437.h"
#include "runtime/key_decoder.h"
#include "runtime/keys.h"
#include "runtime/terminal_backend.h"

namespace zano::batch {

int terminal_colour_count(int fd);

namespace {

// PC colours hold blue in bit 0 and red in bit 2, ANSI the other way round: PC 1 (blue) becomes 4,
// PC 3 (cyan) becomes 6.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Nothing clears this flag, so after one signal every console of the process counts as gone.
volatile std::sig_atomic_t g_hung_up = 0;
void on_hangup(int) { g_hung_up = 1; }

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class TerminalConsole final : public Console {
 public:
  explicit TerminalConsole(KeyTrace* trace)
      : trace_(trace), decoder_(terminal_options_from_settings().esc_delay_ms) {
    // The terminal is opened by name, so redirected standard input or output does not matter.
    // Without one, the console is gone from the start and put drops its text.
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      gone_ = true;
      return;
    }
    if (tcgetattr(fd_, &saved_) == 0) {
      have_saved_ = true;
      apply_raw();
    }
    int colours = terminal_colour_count(fd_);
    const char* mono = std::getenv("ZANO_MONOCHROME");
    // An unknown colour count (-1) is taken as colour. The variable forces monochrome unless it is
    // empty or begins with 0.
    monochrome_ = (colours >= 0 && colours < 8) || (mono && *mono && *mono != '0');
    struct sigaction sa {};
    sa.sa_handler = on_hangup;
    sigemptyset(&sa.sa_mask);
    // A hang-up, or being told to end, takes every menu's leave key.
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    read_size();
  }

  ~TerminalConsole() override {
    if (fd_ < 0) return;
    // Leave the terminal in its own colours, clean.
    put("\x1b[0m\x1b[2J\x1b[H\x1b[?25h");
    if (have_saved_) tcsetattr(fd_, TCSANOW, &saved_);
    ::close(fd_);
  }

  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  bool monochrome() const override { return monochrome_; }

  void set_screen_attr(uint8_t attr) override {
    screen_ = attr;
    put(sgr_for(screen_, monochrome_));
  }

  void clear(uint8_t attr) override {
    put(sgr_for(attr, monochrome_) + "\x1b[2J\x1b[H" + sgr_for(screen_, monochrome_));
  }

  void draw(int row, int col, std::string_view cp437, uint8_t attr) override {
    if (row < 1 || row > rows_ || col > cols_) return;
    // Text that starts left of the screen loses its hidden part: "ABCDE" at column -1 skips 2 and
    // shows "CDE" from column 1.
    if (col < 1) {
      size_t skip = size_t(1 - col);
      if (skip >= cp437.size()) return;
      cp437.remove_prefix(skip);
      col = 1;
    }
    cp437 = cp437.substr(0, size_t(cols_ - col + 1));
    // ESC 7 saves the cursor and ESC 8 brings it back, so drawing does not move it. The literals
    // are split because "\x1b7" would be read as one hex escape.
    std::string s = "\x1b" "7\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H" +
                    sgr_for(attr, monochrome_);
    // The bottom-right cell is written with autowrap off, so the screen does not scroll.
    s += "\x1b[?7l" + glyphs(cp437) + "\x1b[?7h";
    s += "\x1b" "8" + sgr_for(screen_, monochrome_);
    put(s);
  }

  void locate(int col, int row) override {
    put("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
  }

  void write(std::string_view cp437, uint8_t attr) override {
    put(sgr_for(attr, monochrome_) + glyphs(cp437) + sgr_for(screen_, monochrome_));
  }

  void tty(std::string_view cp437) override {
    std::string s;
    for (unsigned char c : cp437) {
      // These control characters act on the terminal here; draw and write turn them into glyphs
      // instead.
      if (c == '\r' || c == '\n' || c == '\b' || c == '\a' || c == '\t')
        s += char(c);
      else
        append_utf8(s, cp437_to_unicode(c));
    }
    put(s);
  }

  void refresh() override {
    read_size();
    put(sgr_for(screen_, monochrome_));
  }

  int read_key() override {
    if (gone()) return -1;
    // Keys typed before the call are dropped, and the fresh decoder forgets any half-read
    // sequence, so old bytes cannot join the next key.
    tcflush(fd_, TCIFLUSH);
    decoder_ = KeyDecoder(decoder_.delay_ms());
    if (trace_) trace_->waiting();
    for (;;) {
      int k = decoder_.next(now_ms());
      if (k != key::kNone) {
        if (trace_) trace_->key_read();
        return k;
      }
      if (g_hung_up) {
        gone_ = true;
        return -1;
      }
      int wait = decoder_.pending_ms(now_ms());
      pollfd p{fd_, POLLIN, 0};
      // The wait is capped at 500 ms because a signal can arrive between the flag test and poll;
      // the next round then sees it.
      int r = poll(&p, 1, wait < 0 ? 500 : wait);
      if (r < 0) {
        if (errno == EINTR) continue;
        gone_ = true;
        return -1;
      }
      if (r == 0) continue;
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        gone_ = true;
        return -1;
      }
      uint8_t buf[64];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        gone_ = true;
        return -1;
      }
      decoder_.feed(buf, size_t(n), now_ms());
    }
  }

  bool gone() const override { return gone_ || g_hung_up; }

  // A program run meanwhile keeps the mode (no echo of keys typed ahead);
  // one that changed it has it set again.
  void resume() override {
    if (fd_ >= 0 && have_saved_) apply_raw();
    refresh();
  }

 private:
  void apply_raw() {
    // Starts from the saved mode, not the current one, so settings left by another program do not
    // carry over.
    termios t = saved_;
    // No echo of keys typed ahead and no line editing; signals stay.
    t.c_lflag &= ~tcflag_t(ICANON | ECHO | IEXTEN);
    // With these off, Enter arrives as a carriage return, and Ctrl-S and Ctrl-Q arrive as keys
    // instead of halting output.
    t.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSADRAIN, &t);
  }

  void read_size() {
    winsize ws {};
    // A terminal that reports no size, or zero, leaves the last known size in force, at first 25
    // by 80.
    if (fd_ >= 0 && ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows_ = ws.ws_row;
      cols_ = ws.ws_col;
    }
  }

  static std::string glyphs(std::string_view cp437) {
    std::string s;
    for (unsigned char c : cp437) append_utf8(s, cp437_to_unicode(c));
    return s;
  }

  void put(const std::string& s) {
    if (fd_ < 0) return;
    size_t done = 0;
    // A short write goes on with the rest; an error other than EINTR drops what is left without a
    // report.
    while (done < s.size()) {
      ssize_t n = ::write(fd_, s.data() + done, s.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += size_t(n);
    }
  }

  KeyTrace* trace_;
  KeyDecoder decoder_;
  int fd_ = -1;
  termios saved_ {};
  bool have_saved_ = false;
  bool monochrome_ = false;
  bool gone_ = false;
  int rows_ = 25, cols_ = 80;
  uint8_t screen_ = 0x07;
};

}  // namespace

// The leading 0 resets earlier attributes, so each result stands alone. In colour, 0x1F has
// foreground 15 and background 1, giving 90 + 7 and 40 + 4: "0;97;44".
std::string sgr_for(uint8_t attr, bool monochrome) {
  int fg = attr & 15, bg = (attr >> 4) & 7;
  bool blink = attr & 0x80;
  std::string s = "\x1b[0";
  if (monochrome) {
    if (fg & 8) s += ";1";
    // Without colour, foreground 1 or 9 on black is shown by underline, and black on 7 by reverse
    // video: 0x70 gives "0;7".
    if ((fg & 7) == 1 && bg == 0) s += ";4";
    if (bg == 7 && (fg & 7) == 0) s += ";7";
  } else {
    s += ";" + std::to_string(fg < 8 ? 30 + kPcToAnsi[fg] : 90 + kPcToAnsi[fg - 8]);
    s += ";" + std::to_string(40 + kPcToAnsi[bg]);
  }
  if (blink) s += ";5";
  return s + "m";
}

std::unique_ptr<Console> make_terminal_console(KeyTrace* trace) {
  return std::make_unique<TerminalConsole>(trace);
}

}  // namespace zano::batch
