/*
 * Turns terminal input bytes into key codes. feed() appends bytes to a buffer and notes the time;
 * next() decodes from the front, erases what was used and returns the first key it finds. A lone
 * Esc or an unfinished sequence waits until the delay has passed since the last bytes, and
 * pending_ms() tells how long that still is. The decoding methods are const and only report a
 * length and a key, so pending_ms() can try them without consuming input.
 */
#include "runtime/key_decoder.h"

#include <string>
#include <vector>

#include "runtime/cp437.h"
#include "runtime/keys.h"

namespace zano {
namespace {

// A key with kitty / xterm modifier value m (1 = none; +1 Shift, +2 Alt,
// +4 Ctrl).
int modified_key(long code, long mods) {
  // A value of 5 leaves 4, which is Ctrl alone; an absent value (-1) counts as none.
  long m = mods > 0 ? mods - 1 : 0;
  bool shift = m & 1, alt = m & 2, ctrl = m & 4;
  switch (code) {
    case 13:
    case 57414:  // keypad Enter
      return ctrl ? key::kCtrlEnter : key::kEnter;
    case 27:
      return ctrl ? key::kCtrlEsc : key::kEsc;
    case 9:
      return shift ? key::kShiftTab : key::kTab;
    case 8:
    case 127:
      return key::kBackspace;
    default:
      break;
  }
  // Folded to lower case so that Ctrl and Alt treat both cases alike; Shift alone then decides the
  // case of a plain letter.
  if (code >= 'A' && code <= 'Z') code += 32;
  if (code >= 'a' && code <= 'z') {
    if (ctrl) return key::ctrl(char(code));
    if (alt) return key::alt(char(code));
    return shift ? int(code - 32) : int(code);
  }
  if (code >= '0' && code <= '9' && alt && !ctrl) return key::alt(char(code));
  if (code >= 32 && code < 127) return int(code);
  if (code >= 128 && code < 0x110000) {
    int c = unicode_to_cp437(char32_t(code));
    return c < 32 ? KeyDecoder::kUnmappable : c;  // the glyphs of 1-31 are not typed
  }
  return key::kNone;
}

// Function keys of the "~" form: the number before the "~".
int tilde_key(long n, long mods) {
  bool shift = mods > 1 && ((mods - 1) & 1);
  // The test for mods > 1 matters: an absent modifier arrives as -1, and -1 - 1 = -2 has the Ctrl
  // bit set.
  bool ctrl = mods > 1 && ((mods - 1) & 4);
  auto fkey = [&](int f) { return shift ? key::shift_fn(f) : key::fn(f); };
  switch (n) {
    case 1:
    case 7:
      return key::kHome;
    case 2:
      return key::kIns;
    case 3:
      return key::kDel;
    case 4:
    case 8:
      return key::kEnd;
    case 5:
      return ctrl ? key::kCtrlPgUp : key::kPgUp;
    case 6:
      return ctrl ? key::kCtrlPgDn : key::kPgDn;
    case 11: return fkey(1);
    case 12: return fkey(2);
    case 13: return fkey(3);
    case 14: return fkey(4);
    case 15: return fkey(5);
    case 17: return fkey(6);
    case 18: return fkey(7);
    case 19: return fkey(8);
    case 20: return fkey(9);
    case 21: return fkey(10);
    case 23: return shift ? key::shift_fn(11) : key::ctrl('m');  // F11 stands in for Ctrl-M
    case 24: return shift ? key::shift_fn(12) : key::kCtrlEsc;   // F12 stands in for Ctrl-Esc
    case 25: return key::kShiftF1;  // F13 on terminals that number Shift-F1 so
    default:
      return key::kNone;
  }
}

// Final letters of the cursor keys and F1-F4 (CSI or SS3).
int letter_key(uint8_t final, long mods) {
  bool shift = mods > 1 && ((mods - 1) & 1);
  switch (final) {
    case 'A': return key::kUp;
    case 'B': return key::kDown;
    case 'C': return key::kRight;
    case 'D': return key::kLeft;
    case 'H': return key::kHome;
    case 'F': return key::kEnd;
    case 'P': return shift ? key::kShiftF1 : key::fn(1);
    case 'Q': return shift ? key::shift_fn(2) : key::fn(2);
    case 'R': return shift ? key::shift_fn(3) : key::fn(3);
    case 'S': return shift ? key::shift_fn(4) : key::fn(4);
    case 'Z': return key::kShiftTab;
    case 'M': return key::kEnter;  // keypad Enter in application mode
    default: return key::kNone;
  }
}

}  // namespace

void KeyDecoder::feed(const uint8_t* data, size_t n, int64_t now_ms) {
  // An empty read must not restart the delay.
  if (n == 0) return;
  buf_.insert(buf_.end(), data, data + n);
  last_ms_ = now_ms;
}

// -1 when nothing is buffered, 0 when next() can act at once, otherwise the wait: last bytes at
// 1000, a delay of 50 and now 1020 give 30.
int KeyDecoder::pending_ms(int64_t now_ms) const {
  if (buf_.empty()) return -1;
  size_t used = 0;
  int code = 0;
  if (decode(false, used, code) != Step::kNeedMore) return 0;
  int64_t left = last_ms_ + delay_ - now_ms;
  return left > 0 ? int(left) : 0;
}

int KeyDecoder::next(int64_t now_ms) {
  // Skipped sequences are erased and the loop goes on to the next. Every result but kNeedMore uses
  // at least one byte, so the buffer shrinks each time round.
  while (!buf_.empty()) {
    bool timed_out = now_ms - last_ms_ >= delay_;
    size_t used = 0;
    int code = key::kNone;
    Step s = decode(timed_out, used, code);
    if (s == Step::kNeedMore) return key::kNone;
    buf_.erase(buf_.begin(), buf_.begin() + long(used));
    if (s == Step::kKey && code != key::kNone) return code;
  }
  return key::kNone;
}

KeyDecoder::Step KeyDecoder::decode_csi(bool timed_out, size_t& used, int& code) const {
  // buf_[0] = ESC, buf_[1] = '['.
  size_t i = 2;
  // The Linux console's F1-F5: ESC [ [ A..E.
  if (i < buf_.size() && buf_[i] == '[') {
    if (i + 1 >= buf_.size()) {
      if (!timed_out) return Step::kNeedMore;
      used = buf_.size();
      return Step::kSkip;
    }
    uint8_t f = buf_[i + 1];
    used = i + 2;
    // "ESC [ [ C" gives 'C' - 'A' + 1 = 3, so F3.
    code = (f >= 'A' && f <= 'E') ? key::fn(f - 'A' + 1) : key::kNone;
    return Step::kKey;
  }
  // -1 marks a parameter that was not given, as distinct from a typed 0.
  std::vector<long> params(1, -1);
  bool private_marker = false;
  while (i < buf_.size()) {
    uint8_t b = buf_[i];
    if (b >= '0' && b <= '9') {
      long& p = params.back();
      // The first digit replaces the -1. Digits past the limit are ignored, so a long run cannot
      // overflow.
      if (p < 1000000) p = (p < 0 ? 0 : p * 10) + (b - '0');
    } else if (b == ';') {
      params.push_back(-1);
    } else if (b == ':') {
      // Sub-parameters (kitty): keep only the first of each group.
      size_t j = i + 1;
      while (j < buf_.size() && ((buf_[j] >= '0' && buf_[j] <= '9') || buf_[j] == ':')) ++j;
      // One short of the next byte, because the loop's own increment follows.
      i = j - 1;
    } else if (b >= 0x3C && b <= 0x3F) {
      private_marker = true;
    } else if (b >= 0x20 && b <= 0x2F) {
      // intermediate bytes: nothing we decode uses them
      private_marker = true;
    } else if (b >= 0x40 && b <= 0x7E) {
      used = i + 1;
      // The whole sequence is consumed, so none of its bytes turn up as typed characters.
      if (private_marker) return Step::kSkip;  // replies and mouse reports
      long p0 = params[0], p1 = params.size() > 1 ? params[1] : -1;
      switch (b) {
        case '~':
          // Here the key is the third number: "ESC [ 27 ; 5 ; 13 ~" has modifier 5 and code 13,
          // which is Ctrl-Enter.
          if (p0 == 27 && params.size() >= 3) {
            code = modified_key(params[2], p1);  // modifyOtherKeys
          } else {
            code = tilde_key(p0, p1);
          }
          break;
        case 'u':
          code = modified_key(p0, p1);
          break;
        default:
          // "ESC [ 1 ; 2 P" has modifier 2, Shift, so it gives Shift-F1.
          code = letter_key(b, p1);
          break;
      }
      return code == key::kNone ? Step::kSkip : Step::kKey;
    } else {
      // Not a sequence after all: give the Esc alone.
      used = 1;
      // Only the Esc is used up; the "[" and what follows are decoded afresh as keys of their own.
      code = key::kEsc;
      return Step::kKey;
    }
    ++i;
  }
  if (!timed_out) return Step::kNeedMore;
  used = buf_.size();  // an unfinished sequence: dropped
  return Step::kSkip;
}

// The buffer must not be empty; both callers check. One byte is used unless a branch says
// otherwise.
KeyDecoder::Step KeyDecoder::decode(bool timed_out, size_t& used, int& code) const {
  uint8_t b = buf_[0];
  used = 1;
  if (b == 0x1B) {
    if (buf_.size() == 1) {
      if (!timed_out) return Step::kNeedMore;
      code = key::kEsc;
      return Step::kKey;
    }
    uint8_t c = buf_[1];
    if (c == '[') return decode_csi(timed_out, used, code);
    if (c == 'O') {
      // "ESC O" begins a cursor or function key, but is also what Alt-O sends. Only the delay
      // tells them apart.
      if (buf_.size() < 3) {
        if (!timed_out) return Step::kNeedMore;
        used = 2;
        code = key::alt('O');
        return Step::kKey;
      }
      used = 3;
      // This form carries no modifier, so 1 (none) is passed.
      code = letter_key(buf_[2], 1);
      return code == key::kNone ? Step::kSkip : Step::kKey;
    }
    if (c == 0x1B) {
      used = 2;
      code = key::kCtrlEsc;  // Alt-Esc stands in for Ctrl-Esc
      return Step::kKey;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      used = 2;
      code = key::alt(char(c));
      return Step::kKey;
    }
    code = key::kEsc;  // Esc, then the next byte on its own
    return Step::kKey;
  }
  if (b < 0x20) {
    switch (b) {
      case 0x0D: code = key::kEnter; break;
      case 0x0A: code = key::kCtrlEnter; break;  // Ctrl-J stands in for Ctrl-Enter
      case 0x09: code = key::kTab; break;
      case 0x08: code = key::kBackspace; break;
      default:
        code = (b >= 1 && b <= 26) ? 576 + b : key::kNone;
        break;
    }
    return code == key::kNone ? Step::kSkip : Step::kKey;
  }
  if (b == 0x7F) {
    code = key::kBackspace;
    return Step::kKey;
  }
  if (b < 0x80) {
    code = b;
    return Step::kKey;
  }
  // UTF-8.
  size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0) return Step::kSkip;  // a stray continuation byte
  // A character's bytes may arrive in separate reads, so a short one waits like an unfinished
  // sequence.
  if (buf_.size() < len) {
    if (!timed_out) return Step::kNeedMore;
    used = buf_.size();
    return Step::kSkip;
  }
  char32_t u = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < len; ++k) {
    // Only the lead byte is dropped, since the byte that broke the character may be a key itself.
    if ((buf_[k] & 0xC0) != 0x80) return Step::kSkip;
    // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233, the code of e
    // with an acute accent.
    u = (u << 6) | (buf_[k] & 0x3F);
  }
  used = len;
  // C1 81 would come out as 65, a plain "A", and is dropped whole.
  if (u < 0x80) return Step::kSkip;  // an overlong form of a plain byte
  int c = unicode_to_cp437(u);
  code = c < 32 ? kUnmappable : c;  // the glyphs of 1-31 are not typed
  return Step::kKey;
}

}  // namespace zano
