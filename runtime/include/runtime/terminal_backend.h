// The backend of a real terminal, through ncursesw. The terminal is put into
// raw mode (no flow control, no signals from keys, no literal-next, no CR/LF
// translation); keys are read as bytes and decoded by KeyDecoder; xterm's
// modifyOtherKeys and the kitty keyboard protocol are asked for so that
// Ctrl-Enter, Ctrl-Esc and Ctrl-M arrive as themselves where the terminal can.
// Only cells that changed since the last present are redrawn; CP437 is shown
// as Unicode and typed Unicode mapped back (a character without a CP437 code
// beeps). A terminal smaller than 80 x 25 shows a message and waits until it
// grows; a resize redraws everything. When the terminal goes away (hang-up:
// end of input, or SIGHUP) or the program is asked to end (SIGTERM), every
// later read gives Ctrl-Esc, so the program leaves its screens and ends
// through its exit procedures.
#pragma once
#include <array>
#include <deque>
#include <memory>

#include "runtime/backend.h"
#include "runtime/key_decoder.h"
#include "runtime/screen.h"

namespace zano {

// From the installation settings: esc_delay_ms (milliseconds that tell a lone
// Esc from the start of a key sequence); from the environment:
// ZANO_EXTENDED_KEYS=0 (do not ask for modifyOtherKeys / kitty keys).
struct TerminalOptions {
  int esc_delay_ms = 50;
  bool extended_keys = true;
};
TerminalOptions terminal_options_from_settings();

class TerminalBackend : public Backend {
 public:
  explicit TerminalBackend(TerminalOptions options = terminal_options_from_settings());
  ~TerminalBackend() override;
  // False when no terminal could be set up (not a terminal, unknown TERM).
  bool ok() const { return ok_; }

  void present(const Screen& screen) override;
  int read_key(int timeout_ms) override;
  bool key_waiting() override;
  int peek_key() override;
  void bell() override;
  int64_t now_ms() override;
  void sleep_ms(int milliseconds) override;
  void suspend() override;
  void resume() override;

 private:
  void pump(int timeout_ms);  // reads what arrived, waiting at most timeout_ms
  void drain();  // decoded keys into ready_
  void handle_resize();
  bool too_small() const;
  void draw_small_message();
  void enable_keys();
  void disable_keys();
  void apply_raw_mode();
  void reset_cursor_style();

  TerminalOptions options_;
  KeyDecoder decoder_;
  std::deque<int> ready_;
  bool ok_ = false;
  bool suspended_ = false;
  bool hung_up_ = false;
  int keys_after_hangup_ = 0;
  bool shadow_valid_ = false;
  Screen::Image shadow_{};
  std::array<short, 128> pairs_{};
  short next_pair_ = 1;
  int cursor_style_ = 0;  // the DECSCUSR style sent last; 0 none
  const Screen* last_ = nullptr;
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace zano
