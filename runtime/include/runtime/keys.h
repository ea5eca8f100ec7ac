// Key codes as the screens compare them. A typed character is its CP437 code
// (32-255); named keys, Ctrl and Alt letters and function keys have the codes
// below. Codes of our own (End, Tab, Shift-Tab, Shift-Fn) sit in gaps that no
// other code uses.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zano {
namespace key {

inline constexpr int kNone = -1;       // no key waiting / read timed out
inline constexpr int kEditAll = 0;     // no key: the edit-all pass is completing fields
inline constexpr int kEsc = 256;
inline constexpr int kEnter = 257;
inline constexpr int kBackspace = 258;
inline constexpr int kTab = 259;        // own code
inline constexpr int kShiftTab = 260;   // own code
inline constexpr int kHome = 261;
inline constexpr int kUp = 262;
inline constexpr int kPgUp = 263;
inline constexpr int kLeft = 265;
inline constexpr int kRight = 266;
inline constexpr int kEnd = 268;        // own code
inline constexpr int kDown = 269;
inline constexpr int kPgDn = 270;
inline constexpr int kIns = 271;
inline constexpr int kDel = 272;
inline constexpr int kCtrlEsc = 279;
inline constexpr int kCtrlEnter = 280;
inline constexpr int kCtrlPgUp = 284;
inline constexpr int kCtrlPgDn = 288;

// Ctrl and the n-th letter (1 = A): 576 + n.
constexpr int ctrl(char letter) { return 576 + ((letter | 0x20) - 'a' + 1); }
// Alt and a letter or digit: 1024 + the upper-case code.
constexpr int alt(char c) { return 1024 + ((c >= 'a' && c <= 'z') ? c - 32 : c); }
// Fn: 2048 + n (F1 = 2049 ... F12 = 2060).
constexpr int fn(int n) { return 2048 + n; }
// Shift-Fn (own codes): 2060 + n, as terminals that number Shift-F1 as F13.
constexpr int shift_fn(int n) { return 2060 + n; }

inline constexpr int kF1 = fn(1);
inline constexpr int kShiftF1 = shift_fn(1);

constexpr bool is_char(int code) { return code >= 32 && code <= 255; }
constexpr bool is_ctrl_letter(int code) { return code >= 577 && code <= 602; }
constexpr bool is_alt(int code) { return code >= 1024 + '0' && code <= 1024 + 'Z'; }
constexpr bool is_fn(int code) { return code >= 2049 && code <= 2072; }

}  // namespace key

// The name of a key as scripts and dumps write it ("Down", "Ctrl-Esc", "F5",
// "Ctrl-M", "Alt-V", "Shift-F1"); a typed character names itself.
std::string key_name(int code);

// The code of a key name (case and '-' ignored: "ctrlesc" = "Ctrl-Esc"), or
// key::kNone when the name is unknown.
int key_from_name(std::string_view name);

// One item of a key script: a key, or a pause that advances the clock.
struct ScriptItem {
  int key = key::kNone;  // kNone for a pause
  int wait_ms = 0;
};

// Parses "SMI{Down}{Enter}{F5}": plain characters are typed characters (CP437
// bytes as given), {Name} a named key, {#251} a character by code, {wait 500}
// a pause of 500 ms, "{{" a literal "{". Returns false and the offending
// position when a name is unknown or a brace is unclosed.
bool parse_key_script(std::string_view script, std::vector<ScriptItem>& out,
                      size_t* error_pos = nullptr);

}  // namespace zano
