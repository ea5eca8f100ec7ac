/*
 * Translates key codes to readable names and back, and turns a key script into a list of keys and
 * waits. Both directions share one name table, searched before the computed Ctrl-letter, Alt and
 * function-key forms. The script reader hands a braced word to the same name lookup, so a name
 * added to the table also works in scripts. A code without a name is shown as "#" and its decimal
 * number, which reads back for 1 to 4095.
 */
#include "runtime/keys.h"

#include <cctype>
#include <charconv>

namespace zano {
namespace {

struct Named {
  const char* name;
  int code;
};

// Order matters for a code listed twice: Backspace stands before BS, so key_name gives the long
// form, while both names read back.
constexpr Named kNames[] = {
    {"Esc", key::kEsc},           {"Enter", key::kEnter},         {"Backspace", key::kBackspace},
    {"Tab", key::kTab},           {"Shift-Tab", key::kShiftTab},  {"Home", key::kHome},
    {"Up", key::kUp},             {"PgUp", key::kPgUp},           {"Left", key::kLeft},
    {"Right", key::kRight},       {"End", key::kEnd},             {"Down", key::kDown},
    {"PgDn", key::kPgDn},         {"Ins", key::kIns},             {"Del", key::kDel},
    {"Ctrl-Esc", key::kCtrlEsc},  {"Ctrl-Enter", key::kCtrlEnter}, {"Ctrl-PgUp", key::kCtrlPgUp},
    {"Ctrl-PgDn", key::kCtrlPgDn}, {"BS", key::kBackspace},       {"Space", ' '},
};

// Both sides of a comparison go through this, so "Ctrl-PgUp", "ctrl_pgup" and "CTRL PGUP" all
// become "ctrlpgup".
std::string squash(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '-' && c != '_' && c != ' ') out += char(std::tolower(uint8_t(c)));
  return out;
}

}  // namespace

std::string key_name(int code) {
  if (code == key::kEditAll) return "(edit-all)";
  if (key::is_char(code)) return std::string(1, char(code));
  for (const auto& n : kNames)
    if (n.code == code && code != ' ') return n.name;
  // A counts as 577 here, so 579 gives "Ctrl-C".
  if (key::is_ctrl_letter(code)) return std::string("Ctrl-") + char('A' + code - 577);
  if (key::is_alt(code)) return std::string("Alt-") + char(code - 1024);
  if (code >= key::fn(1) && code <= key::fn(12)) return "F" + std::to_string(code - 2048);
  if (code >= key::shift_fn(1) && code <= key::shift_fn(12))
    return "Shift-F" + std::to_string(code - 2060);
  return "#" + std::to_string(code);
}

int key_from_name(std::string_view name) {
  std::string s = squash(name);
  if (s.empty()) return key::kNone;
  for (const auto& n : kNames)
    if (squash(n.name) == s) return n.code;
  // The whole text must be a number within lo..hi, otherwise -1: "12" passes for a function key,
  // while "13", "1x" and the empty text do not.
  auto number = [](std::string_view t, int lo, int hi) {
    int v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v < lo || v > hi) return -1;
    return v;
  };
  if (s.size() == 5 && s.rfind("ctrl", 0) == 0 && std::isalpha(uint8_t(s[4])))
    return key::ctrl(s[4]);
  if (s.size() == 4 && s.rfind("alt", 0) == 0 && std::isalnum(uint8_t(s[3]))) return key::alt(s[3]);
  if (s.rfind("shiftf", 0) == 0) {
    int n = number(std::string_view(s).substr(6), 1, 12);
    return n < 0 ? key::kNone : key::shift_fn(n);
  }
  if (s[0] == 'f') {
    int n = number(std::string_view(s).substr(1), 1, 12);
    return n < 0 ? key::kNone : key::fn(n);
  }
  if (s[0] == '#') {
    int n = number(std::string_view(s).substr(1), 1, 4095);
    return n < 0 ? key::kNone : n;
  }
  return key::kNone;
}

// Appends to out, so after a failure the items read before the bad one are still there; *error_pos
// is the offset of its opening brace. "a{Enter}{wait 200}" gives the character a, the Enter key
// and an item without a key that carries 200 ms.
bool parse_key_script(std::string_view script, std::vector<ScriptItem>& out, size_t* error_pos) {
  size_t i = 0;
  while (i < script.size()) {
    char c = script[i];
    // The cast keeps bytes above 127 positive, as character codes need. A "}" outside braces is an
    // ordinary character.
    if (c != '{') {
      out.push_back({uint8_t(c), 0});
      ++i;
      continue;
    }
    // A doubled brace must be tested before the search for "}", or "{{" would be taken as the
    // start of a key name.
    if (i + 1 < script.size() && script[i + 1] == '{') {
      out.push_back({'{', 0});
      i += 2;
      continue;
    }
    size_t close = script.find('}', i);
    if (close == std::string_view::npos) {
      if (error_pos) *error_pos = i;
      return false;
    }
    std::string_view body = script.substr(i + 1, close - i - 1);
    if (body.rfind("wait ", 0) == 0) {
      int ms = 0;
      auto t = body.substr(5);
      auto r = std::from_chars(t.data(), t.data() + t.size(), ms);
      if (r.ec != std::errc() || ms < 0) {
        if (error_pos) *error_pos = i;
        return false;
      }
      out.push_back({key::kNone, ms});
    } else {
      int code = key_from_name(body);
      if (code == key::kNone) {
        if (error_pos) *error_pos = i;
        return false;
      }
      out.push_back({code, 0});
    }
    i = close + 1;
  }
  return true;
}

}  // namespace zano
