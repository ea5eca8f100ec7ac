// The file manager's small windows (utilities/file_windows.h).
#include "utilities/file_windows.h"

#include "runtime/entry.h"
#include "runtime/keys.h"
#include "runtime/records.h"
#include "runtime/runtime.h"
#include "utilities/file_help.h"

namespace zano::utilities {
namespace {

// The windows over the manager's bottom three rows; the top line joins the frame.
WindowSpec bottom() { return {23, 14, 3, 54, Frame::kDouble, {}, 15, 3}; }

}  // namespace

// ask_name puts this number into the entry's picture, so it bounds the text and not the cells on
// screen: a command may have 127 characters in a field 32 wide.
size_t name_window_limit(NameWindow w) {
  switch (w) {
    case NameWindow::kCommand: return 127;
    case NameWindow::kPrint: return 30;
    default: return 128;
  }
}

// Returns false and leaves *value as it was when the window is left with Esc or Ctrl-Esc. A true
// result can still carry an empty string, because trailing blanks are removed.
bool ask_name(NameWindow w, std::string* value) {
  Runtime& rt = runtime();
  ScreenSpec s;
  FieldSpec f;
  f.kind = FieldKind::kEntry;
  f.picture = "@S" + std::to_string(name_window_limit(w));
  switch (w) {
    case NameWindow::kCommand:
      s.window = bottom();
      s.help = std::string(kDosCommandHelp);
      s.texts = {{2, 6, "DOS Command:"}};
      f.row = 2, f.col = 19, f.width = 32;
      break;
    case NameWindow::kDirectory:
      s.window = {0, 0, 3, 60, Frame::kDouble, {}, 15, 3};
      s.help = std::string(kDirectoryNameHelp);
      s.texts = {{2, 4, "Enter Directory name:"}};
      f.row = 2, f.col = 26, f.width = 32;
      break;
    case NameWindow::kFilespec:
      s.window = bottom();
      s.help = std::string(kFilespecHelp);
      s.texts = {{2, 4, "Enter Filename to view:"}};
      f.row = 2, f.col = 28, f.width = 25;
      break;
    case NameWindow::kPrint:
      s.window = bottom();
      s.window.frame = Frame::kNone;
      s.window.blank = false;
      s.help = std::string(kPrintHelp);
      s.texts = {{2, 3, "Filename to Print:"}};
      f.row = 2, f.col = 22, f.width = 30;
      break;
  }
  // The field is bound to this copy, so abandoned typing does not reach the caller's string.
  std::string typed = *value;
  f.value = bind_text(typed);
  const FieldId entry = s.add(f);
  EntryScreen scr(rt, s);
  scr.open();
  scr.alert(key::kCtrlEsc);
  scr.select(entry);
  scr.accept();
  const int k = rt.last_key();
  const bool taken = !scr.alerted() && k != key::kEsc;
  // The entry has to be brought into typed while the screen is still open and before typed is
  // trimmed below.
  if (taken) scr.update(entry);
  scr.close();
  if (!taken) return false;
  while (!typed.empty() && typed.back() == ' ') typed.pop_back();
  *value = typed;
  return true;
}

// The result is 0 when the question is left with Esc or Ctrl-Esc, otherwise the menu's choice.
int ask_sort_field() {
  Runtime& rt = runtime();
  ScreenSpec s;
  s.window = {0, 0, 5, 44, Frame::kDouble, {}, 15, 3};
  s.help = std::string(kSortHelp);
  s.texts = {{2, 4, "How would you like the listing sorted?"}};
  FieldSpec m;
  m.kind = FieldKind::kMenu;
  m.items = {{"Name", 4, 6}, {"Ext", 4, 14}, {"Size", 4, 21}, {"Date", 4, 29}, {"Time", 4, 37}};
  const FieldId menu = s.add(m);
  EntryScreen scr(rt, s);
  scr.open();
  rt.screen().hide_cursor();
  scr.alert(key::kCtrlEsc);
  scr.select(menu);
  scr.accept();
  const int k = rt.last_key();
  int chosen = scr.alerted() || k == key::kEsc ? 0 : scr.choice(menu);
  scr.close();
  return chosen;
}

void error_window(int code) {
  Runtime& rt = runtime();
  ScreenSpec s;
  s.window = bottom();
  // bottom() returns by value, so the other windows keep their own background.
  s.window.bg = 4;
  EntryScreen scr(rt, s);
  scr.open();
  rt.screen().hide_cursor();
  rt.beep();
  // Column 2 and width 52 are the inside of the 54-wide frame. The text is written after open,
  // onto the window already shown.
  rt.screen().text_centred(2, 2, 52, std::string(record_error_text(code)) + " - Press any key");
  rt.wait_key();
  scr.close();
}

}  // namespace zano::utilities
