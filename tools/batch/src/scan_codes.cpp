/*
 * Turns a decoded key code into the scan code of a PC keyboard. Function and editing keys are
 * matched first, and letters and other characters are then looked up by their place on the US
 * layout; 0 means no match.
 */
#include "batch/scan_codes.h"

#include <cctype>

#include "runtime/keys.h"

namespace zano::batch {
namespace {

// Scan codes of the US keyboard's character keys, by unshifted character.
int char_scan(int c) {
  static const char* const rows[] = {
      "1234567890-=",   // 2..13
      "qwertyuiop[]",   // 16..27
      "asdfghjkl;'`",   // 30..41
      "\\zxcvbnm,./",   // 43..53
  };
  // Each row's scan codes run without a gap from its start, and the shifted row has the same
  // positions: "R" is index 3 of the second row, so 16 + 3 = 19.
  static const int starts[] = {2, 16, 30, 43};
  static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                        "|ZXCVBNM<>?"};
  if (c == ' ') return 57;
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; rows[r][i]; ++i) {
      if (rows[r][i] == c || shifted[r][i] == c) return starts[r] + i;
    }
  }
  return 0;
}

}  // namespace

int pc_scan_code(int code) {
  using namespace key;
  if (code >= fn(1) && code <= fn(10)) return 59 + (code - fn(1));
  if (code >= shift_fn(1) && code <= shift_fn(10)) return 84 + (code - shift_fn(1));
  if (code == fn(11) || code == ctrl('m')) return 133;  // the decoder gives F11 as Ctrl-M
  if (code == fn(12) || code == kCtrlEsc) return 134;   // and F12 as Ctrl-Esc
  if (code == shift_fn(11)) return 135;
  if (code == shift_fn(12)) return 136;
  switch (code) {
    case kEsc: return 1;
    case kBackspace: return 14;
    case kTab:
    case kShiftTab: return 15;
    case kEnter:
    case kCtrlEnter: return 28;
    case kHome: return 71;
    case kUp: return 72;
    case kPgUp:
    case kCtrlPgUp: return 73;
    case kLeft: return 75;
    case kRight: return 77;
    case kEnd: return 79;
    case kDown: return 80;
    case kPgDn:
    case kCtrlPgDn: return 81;
    case kIns: return 82;
    case kDel: return 83;
    default: break;
  }
  // Code 577 stands for the letter a, so 579 is c and gives 46. Ctrl-M does not get this far, as
  // the F11 test above takes it.
  if (is_ctrl_letter(code)) return char_scan('a' + (code - 577));
  if (is_alt(code)) return char_scan(std::tolower(code - 1024));
  if (code >= 32 && code < 127) return char_scan(code);
  return 0;
}

}  // namespace zano::batch
