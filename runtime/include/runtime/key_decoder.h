// Turns the byte stream of a terminal into key codes (runtime/keys.h).
//
// Understood: plain bytes and UTF-8 (mapped to CP437; a character without a
// code gives kUnmappable), control bytes (Ctrl and a letter; CR Enter, LF
// Ctrl-Enter, Tab, BS and DEL Backspace), the CSI and SS3 sequences of xterm,
// VT220, rxvt and the Linux console for cursor, editing and function keys with
// their modifiers, xterm's modifyOtherKeys form (CSI 27;m;c~) and the kitty
// keyboard protocol's form (CSI c;m u), so that Ctrl-Enter, Ctrl-Esc and
// Ctrl-M arrive as themselves where the terminal sends them.
//
// Esc followed within the delay by a letter or digit is Alt and that key; Esc
// followed by Esc (what terminals send for Alt-Esc) is Ctrl-Esc. A lone Esc,
// or an unfinished sequence, is given out only when the delay has passed.
//
// Where a terminal cannot tell two keys apart, these keys stand in:
// Ctrl-J for Ctrl-Enter, Alt-Esc or F12 for Ctrl-Esc, F11 for Ctrl-M.
#pragma once
#include <cstdint>
#include <cstddef>
#include <deque>

namespace zano {

class KeyDecoder {
 public:
  static constexpr int kUnmappable = -2;  // a typed character CP437 lacks

  explicit KeyDecoder(int esc_delay_ms = 100) : delay_(esc_delay_ms) {}

  // Bytes that arrived at now_ms.
  void feed(const uint8_t* data, size_t n, int64_t now_ms);
  // The next complete key, kUnmappable, or key::kNone when nothing is
  // complete (yet).
  int next(int64_t now_ms);
  // Milliseconds until a pending Esc or partial sequence is decided; -1 when
  // nothing is pending.
  int pending_ms(int64_t now_ms) const;
  bool empty() const { return buf_.empty(); }
  int delay_ms() const { return delay_; }

 private:
  enum class Step { kKey, kNeedMore, kSkip };
  // Decodes at the buffer's start: consumed bytes and the key.
  Step decode(bool timed_out, size_t& used, int& code) const;
  Step decode_csi(bool timed_out, size_t& used, int& code) const;

  std::deque<uint8_t> buf_;
  int64_t last_ms_ = 0;
  int delay_;
};

}  // namespace zano
