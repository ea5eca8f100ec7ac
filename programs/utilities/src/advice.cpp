/*
 * Runs the small windows that tell or ask the user something, and holds helpers for memo text and
 * printing. An advice window is a three-field form, hidden, pause, hidden, so that Esc moves back
 * onto the first field and Enter moves on to the last, and the field reached tells which way the
 * user left. Message windows take one key of any kind. The printing helpers drain typed keys and
 * send a target its first carriage return.
 */
#include "advice.h"

#include <algorithm>

#include "common/form_action.h"
#include "runtime/keys.h"
#include "runtime/records.h"
#include "runtime/report.h"
#include "runtime/runtime.h"
#include "runtime/values.h"
#include "utilities/zanoutil.h"

namespace zano::utilities {

// FORM_ACTION is written only on completion; leaving by Esc or Ctrl-Esc keeps the value it had
// before the call.
bool advice_window(const AdviceSpec& a) {
  Runtime& rt = runtime();
  ScreenSpec spec;
  spec.window = a.window;
  spec.help = a.help;
  spec.texts = a.texts;
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = a.pause_row;
  pause.col = a.pause_col;
  pause.prompt = a.prompt;
  const FieldId first = spec.add(hidden), pause_field = spec.add(pause), last = spec.add(hidden);
  rt.set_last_key(0);
  EntryScreen scr(rt, spec);
  scr.open();
  rt.screen().hide_cursor();
  scr.select(pause_field);
  bool done = false;
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    const int k = rt.last_key();
    if (scr.alerted() && k == key::kCtrlEsc) break;
    if (scr.field() == first) {
      if (k == key::kEsc) break;
      scr.select(pause_field);
    } else if (scr.field() == pause_field) {
      if (k != key::kEnter && k != key::kCtrlEnter && k != key::kEditAll) {
        rt.beep();
        scr.select(pause_field);
      }
    } else if (scr.field() == last) {
      FORM_ACTION = form_action::kDone;
      done = true;
      break;
    }
  }
  scr.close();
  return done;
}

void message_window(const std::vector<std::string>& lines) {
  Runtime& rt = runtime();
  size_t width = 26;
  for (const std::string& l : lines) width = std::max(width, l.size());
  width = std::min<size_t>(width + 6, kScreenCols - 2);
  // Two lines give height 6: text on rows 2 and 3, a blank row 4, the prompt on row 5 and the
  // frame on row 6.
  const int height = int(lines.size()) + 4;
  Screen& s = rt.screen();
  s.open_window({0, 0, height, int(width), Frame::kDouble, {}, 15, 4});
  for (size_t i = 0; i < lines.size(); ++i) s.text_centred(int(i) + 2, 2, int(width) - 2, lines[i]);
  s.text_centred(height - 1, 2, int(width) - 2, "Press any key to continue");
  s.hide_cursor();
  rt.beep();
  rt.wait_key();
  s.close_window();
}

// The binding keeps a reference, so the file must outlive it. Setting text fills the memo to its
// fixed size: shorter text is padded with blanks and longer text is cut.
Binding bind_memo(DataFile& file) {
  Binding b;
  b.get = [&file] { return std::string(file.memo().begin(), file.memo().end()); };
  b.set = [&file](std::string_view text) {
    auto& memo = file.memo();
    for (size_t i = 0; i < memo.size(); ++i) memo[i] = i < text.size() ? uint8_t(text[i]) : uint8_t(' ');
  };
  return b;
}

bool printing_broken_off() {
  Runtime& rt = runtime();
  bool stop = false;
  while (rt.key_waiting())
    if (rt.read_waiting_key() == key::kCtrlEsc) stop = true;
  return stop;
}

bool start_target(const std::string& target) {
  Report start;
  if (!start.open(target)) return false;
  bool ok = start.print(Band().cr());
  // close() stands first so that the target is closed even when the print failed.
  return start.close() && ok;
}

}  // namespace zano::utilities
