/*
 * Shows a fixed-size text screen on a terminal through curses and turns the terminal's raw bytes
 * into key codes. Drawing compares each cell with a shadow copy and hands curses only what
 * changed. Input runs from pump() through the decoder and drain() into ready_, from which
 * read_key() takes its keys. The signal handlers only set flags and write to a pipe that pump()
 * polls beside the keyboard, so redrawing happens in ordinary code. The screen given to present()
 * must stay alive, because its address is kept for redraws after a resize or resume().
 */
#include "runtime/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <ncursesw/curses.h>

#include "runtime/cp437.h"
#include "runtime/keys.h"
#include "runtime/settings.h"

namespace zano {
namespace {

// Handlers write to end 1 and pump() polls end 0. While the ends are -1, wake() does nothing and
// pump() watches the keyboard alone.
int g_resize_pipe[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_hangup = 0;

// Runs inside signal handlers, so it keeps to write(), which is allowed there. The pipe does not
// block: if it is full the byte is lost, but the bytes already in it wake poll() just as well.
void wake() {
  if (g_resize_pipe[1] >= 0) {
    char c = 1;
    ssize_t r = write(g_resize_pipe[1], &c, 1);
    (void)r;
  }
}

void on_winch(int) {
  g_resized = 1;
  wake();
}

// SIGHUP (the terminal went away) and SIGTERM (the system asks the program
// to end) take the hang-up path: every later key read is Ctrl-Esc, so the
// screens are left and the exit procedures run.
void on_hangup(int) {
  g_hangup = 1;
  wake();
}

// Goes straight to the descriptor, past the buffers of stdout and curses. A short write continues
// with the rest, an interrupted one is tried again, and other failures drop what is left.
void write_all(const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

// PC colour numbers to curses colour numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

struct TerminalBackend::Saved {
  termios original{};
  bool have_original = false;
  SCREEN* screen = nullptr;
  struct sigaction old_winch {};
  struct sigaction old_hup {};
  struct sigaction old_term {};
};

TerminalOptions terminal_options_from_settings() {
  TerminalOptions o;
  o.esc_delay_ms = settings().esc_delay_ms;
  if (const char* e = std::getenv("ZANO_EXTENDED_KEYS"); e && std::strcmp(e, "0") == 0)
    o.extended_keys = false;
  return o;
}

TerminalBackend::TerminalBackend(TerminalOptions options)
    : options_(options), decoder_(options.esc_delay_ms), saved_(std::make_unique<Saved>()) {
  // Returning before ok_ is set leaves an object whose drawing and key calls do nothing.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  std::setlocale(LC_ALL, "");
  // The screen is drawn in Unicode: without a UTF-8 locale (LANG unset, as
  // under cron or a bare CI shell) the line characters would be lost.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  // Read before newterm(), which changes the terminal's modes; the destructor puts these settings
  // back.
  if (tcgetattr(STDIN_FILENO, &saved_->original) == 0) saved_->have_original = true;
  saved_->screen = newterm(nullptr, stdout, stdin);
  if (!saved_->screen) return;
  set_term(saved_->screen);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // keys are decoded here, not by curses
  if (has_colors()) start_color();
  // Comes after the curses mode calls, so that its settings win, and before def_prog_mode(), so
  // that they are the ones recorded as the program's modes.
  apply_raw_mode();
  def_prog_mode();
  if (pipe2(g_resize_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    struct sigaction sa {};
    sa.sa_handler = on_winch;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &saved_->old_winch);
  }
  {
    // After the terminal is set up, so that these replace what the curses
    // library puts on SIGTERM.
    struct sigaction sa {};
    sa.sa_handler = on_hangup;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &sa, &saved_->old_hup);
    sigaction(SIGTERM, &sa, &saved_->old_term);
  }
  ok_ = true;
  refresh();
  enable_keys();
}

// Undoes the constructor in reverse. When suspended, suspend() has already switched off the keys
// and left curses, so that part is skipped. The saved settings go back after endwin(), so they
// have the last word on the terminal's modes.
TerminalBackend::~TerminalBackend() {
  if (!ok_) return;
  if (!suspended_) {
    disable_keys();
    reset_cursor_style();
    endwin();
  }
  if (saved_->have_original) tcsetattr(STDIN_FILENO, TCSANOW, &saved_->original);
  sigaction(SIGWINCH, &saved_->old_winch, nullptr);
  sigaction(SIGHUP, &saved_->old_hup, nullptr);
  sigaction(SIGTERM, &saved_->old_term, nullptr);
  for (int& fd : g_resize_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  delscreen(saved_->screen);
}

void TerminalBackend::apply_raw_mode() {
  termios t{};
  if (tcgetattr(STDIN_FILENO, &t) != 0) return;
  // Without ICRNL the Enter key arrives as code 13 and not as 10. With ISIG and IXON off, Ctrl-C,
  // Ctrl-S and Ctrl-Q reach the decoder as plain bytes.
  t.c_iflag &= ~tcflag_t(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | PARMRK);
  t.c_lflag &= ~tcflag_t(ISIG | ICANON | IEXTEN | ECHO);
  // A read returns as soon as one byte is there, with no timer; the waiting is left to poll().
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

void TerminalBackend::enable_keys() {
  // Turns on xterm's modifyOtherKeys and pushes a kitty keyboard mode. A push needs exactly one
  // pop, so each call must be paired with disable_keys().
  if (options_.extended_keys) write_all("\x1b[>4;2m\x1b[>1u");
}

void TerminalBackend::disable_keys() {
  if (options_.extended_keys) write_all("\x1b[<u\x1b[>4;0m");
}

bool TerminalBackend::too_small() const { return LINES < kScreenRows || COLS < kScreenCols; }

void TerminalBackend::draw_small_message() {
  erase();
  std::string a = "This program needs a terminal of 80 x 25.";
  std::string b = "This one is " + std::to_string(COLS) + " x " + std::to_string(LINES) +
                  ": please make it larger.";
  // The limit of COLS cuts the text at the right edge, and the second line is left out when there
  // is just one row.
  mvaddnstr(0, 0, a.c_str(), COLS);
  if (LINES > 1) mvaddnstr(1, 0, b.c_str(), COLS);
  curs_set(0);
  refresh();
}

void TerminalBackend::handle_resize() {
  // Cleared before the size is read: a signal that comes during the redraw sets it again and gets
  // its own pass.
  g_resized = 0;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);
  erase();
  // erase() emptied the curses window, so the shadow no longer tells what is there and present()
  // must write every cell.
  shadow_valid_ = false;
  if (last_) present(*last_);
}

void TerminalBackend::present(const Screen& screen) {
  // Noted even when nothing can be drawn, so that resume() shows the latest screen and not the one
  // from before the suspension.
  last_ = &screen;
  if (!ok_ || suspended_) return;
  if (too_small()) {
    draw_small_message();
    shadow_valid_ = false;
    return;
  }
  const Screen::Image& cells = screen.cells();
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      const Cell& cell = cells[size_t(r * kScreenCols + c)];
      Cell& old = shadow_[size_t(r * kScreenCols + c)];
      if (shadow_valid_ && cell == old) continue;
      old = cell;
      uint8_t a = cell.attr;
      // The low four bits are the foreground and the next three the background. For 0x1E that is
      // foreground 14 and background 1: bright yellow on blue.
      int fg = a & 15, bg = (a >> 4) & 7;
      attr_t attrs = A_NORMAL;
      short pair = 0;
      if (has_colors()) {
        // With 8 colours the bright half shares the pair of its dark half.
        int slot = COLORS >= 16 ? (a & 0x7F) : ((a & 7) | (a & 0x70));
        if (COLORS < 16 && (fg & 8)) attrs |= A_BOLD;
        // A pair is made when its slot is first needed and then kept; 0 marks a slot without one.
        // With 16 colours 0x1E uses slot 30; with 8 it uses slot 22 and bold. Once the pairs run
        // out, new combinations fall back to pair 0, the terminal's default colours.
        if (pairs_[size_t(slot)] == 0 && next_pair_ < COLOR_PAIRS) {
          short f = kCursesColour[fg & 7];
          if (COLORS >= 16 && (fg & 8)) f = short(f + 8);
          init_pair(next_pair_, f, kCursesColour[bg]);
          pairs_[size_t(slot)] = next_pair_++;
        }
        pair = pairs_[size_t(slot)];
      } else if (bg != 0) {
        attrs |= A_REVERSE;
      } else if (fg & 8) {
        attrs |= A_BOLD;
      }
      if (a & kBlink) attrs |= A_BLINK;
      wchar_t text[2] = {wchar_t(cp437_to_unicode(cell.ch)), 0};
      cchar_t cc;
      setcchar(&cc, text, attrs, pair, nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  shadow_valid_ = true;
  if (screen.cursor_visible()) {
    curs_set(1);
    // Screen counts rows and columns from 1, curses from 0. The move follows the cell loop because
    // each mvadd_wch() shifts the cursor.
    move(screen.cursor_row() - 1, screen.cursor_col() - 1);
  } else {
    curs_set(0);
    move(screen.cursor_row() - 1, screen.cursor_col() - 1);
  }
  refresh();
  // The cursor's shape (DECSCUSR: 4 steady underline, 2 steady block), sent
  // only when it changes; terminals without it ignore the sequence.
  int style = screen.cursor_shape() == CursorShape::kBlock ? 2 : 4;
  if (screen.cursor_visible() && style != cursor_style_) {
    cursor_style_ = style;
    write_all(style == 2 ? "\x1b[2 q" : "\x1b[4 q");
  }
}

void TerminalBackend::reset_cursor_style() {
  if (cursor_style_ == 0) return;
  write_all("\x1b[0 q");  // the terminal's own cursor again
  // Zero means no shape has been sent, so the next present() with a visible cursor sends it again.
  cursor_style_ = 0;
}

int64_t TerminalBackend::now_ms() {
  using namespace std::chrono;
  // A steady clock keeps key deadlines right when the system time is changed.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TerminalBackend::sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TerminalBackend::bell() {
  if (!ok_) return;
  write_all("\a");
}

void TerminalBackend::pump(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_resize_pipe[0], POLLIN, 0}};
  // A negative timeout waits without limit. If only the keyboard is polled, fds[1].revents keeps
  // its initial 0 and the pipe branch is not taken.
  int n = poll(fds, g_resize_pipe[0] >= 0 ? 2 : 1, timeout_ms);
  if (n > 0 && (fds[1].revents & POLLIN)) {
    char buf[64];
    ssize_t r = read(g_resize_pipe[0], buf, sizeof buf);
    (void)r;
  }
  // The flags are looked at whatever poll() returned, since a signal makes it fail with EINTR even
  // under SA_RESTART.
  if (g_hangup) hung_up_ = true;
  if (g_resized) handle_resize();
  if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    uint8_t buf[256];
    ssize_t r = read(STDIN_FILENO, buf, sizeof buf);
    if (r > 0) {
      decoder_.feed(buf, size_t(r), now_ms());
    } else if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) {
      hung_up_ = true;  // the terminal went away: nothing more will come
    }
  }
}

void TerminalBackend::drain() {
  for (int k; (k = decoder_.next(now_ms())) != key::kNone;) {
    if (k == KeyDecoder::kUnmappable) {
      bell();
    } else if (!too_small()) {  // keys typed while nothing can be seen are dropped
      ready_.push_back(k);
    }
  }
}

bool TerminalBackend::key_waiting() {
  if (!ok_) return false;
  if (g_hangup) hung_up_ = true;
  // After a hang-up a key is always reported, so a loop that polls before reading still gets to
  // the Ctrl-Esc from read_key().
  if (hung_up_) return true;
  pump(0);
  drain();
  return !ready_.empty();
}

int TerminalBackend::peek_key() {
  if (!key_waiting()) return key::kNone;
  // The queue can be empty here only after a hang-up.
  return ready_.empty() ? key::kCtrlEsc : ready_.front();
}

int TerminalBackend::read_key(int timeout_ms) {
  if (!ok_) return key::kNone;
  int64_t deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : -1;
  for (;;) {
    drain();
    if (g_hangup) hung_up_ = true;
    if (hung_up_) {
      // What arrived before the hang-up is decided at once.
      for (int k; (k = decoder_.next(now_ms() + 3600000)) != key::kNone;)
        if (k != KeyDecoder::kUnmappable) ready_.push_back(k);
    }
    if (!ready_.empty()) {
      int k = ready_.front();
      ready_.pop_front();
      return k;
    }
    if (hung_up_) {
      // Every screen leaves on Ctrl-Esc, so the program unwinds and ends
      // through its exit procedures; one that keeps asking is ended here.
      if (++keys_after_hangup_ > 10000) std::_Exit(1);
      return key::kCtrlEsc;
    }
    // Sleeps until the sooner of two moments: the decoder's pending decision or the caller's
    // deadline. With 500 ms left and a decision due in 50, it waits 50 and drains again. A
    // negative value means nothing is pending.
    int wait = decoder_.pending_ms(now_ms());
    if (deadline >= 0) {
      int left = int(deadline - now_ms());
      if (left <= 0) return key::kNone;
      if (wait < 0 || left < wait) wait = left;
    }
    pump(wait);
  }
}

void TerminalBackend::suspend() {
  if (!ok_ || suspended_) return;
  disable_keys();
  reset_cursor_style();
  // Records the modes that reset_prog_mode() brings back in resume(), so it must come before
  // endwin().
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void TerminalBackend::resume() {
  if (!ok_ || !suspended_) return;
  // Must be cleared before present(), which draws nothing while it is set.
  suspended_ = false;
  reset_prog_mode();
  apply_raw_mode();
  enable_keys();
  clearok(curscr, TRUE);
  shadow_valid_ = false;
  if (last_) present(*last_);
}

}  // namespace zano
