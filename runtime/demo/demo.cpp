// runtime-demo: small screens of the run time, for trying it out and for the
// end-to-end tests.
//   runtime-demo         a form: name (required), amount, date, device menu,
//                        accept with Enter on the pause field; Ctrl-Enter takes
//                        all fields; Esc back to the start or Ctrl-Esc ends
//   runtime-demo keys    shows the name and code of every key (Ctrl-Esc ends)
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/entry.h"
#include "runtime/help_screen.h"
#include "runtime/keys.h"
#include "runtime/runtime.h"
#include "runtime/terminal_backend.h"
#include "runtime/values.h"

using namespace zano;

namespace {

// Shows each key before testing it, so the Ctrl-Esc that ends the loop appears in the list as
// well.
int show_keys(Runtime& rt) {
  Screen& s = rt.screen();
  s.open_window({1, 1, 25, 80, Frame::kDouble, "Keys", 15, 1});
  s.text(3, 4, "Press keys; Ctrl-Esc ends.");
  s.hide_cursor();
  for (;;) {
    int k = rt.wait_key();
    // Moves the 18 rows from 5 to 22 up by one, which frees row 22 for the newest key.
    s.scroll(5, 4, 18, 70, 1);
    s.text(22, 4, key_name(k) + " = " + std::to_string(k));
    if (k == key::kCtrlEsc) break;
  }
  s.close_window();
  return 0;
}

// The hidden fields and the menu leave row and column at 0; the menu's items carry their own
// positions.
FieldSpec field(FieldKind kind, int row = 0, int col = 0) {
  FieldSpec f;
  f.kind = kind;
  f.row = row;
  f.col = col;
  return f;
}

int show_form(Runtime& rt) {
  // The 20 blanks match the width of the picture @S20. Like the other variables here, the text is
  // bound to a field and must live as long as the entry screen.
  std::string name(20, ' ');
  int64_t cents = 0;
  int32_t date = today();
  std::string device = "PRINTER";
  std::string memo(200, ' ');

  ScreenSpec spec;
  spec.window = {1, 1, 25, 80, Frame::kDouble, "Run-time demo", 15, 1};
  spec.help = "DEMOHLP";
  spec.texts = {{3, 5, "Name:"},   {5, 5, "Amount:"},  {7, 5, "Date:"},
                {9, 5, "Device:"}, {11, 5, "Notes:"},  {23, 5, "F1 = Help   Ctrl-Esc = End"}};
  FieldSpec f_name = field(FieldKind::kEntry, 3, 15);
  f_name.picture = "@S20";
  f_name.value = bind_text(name);
  f_name.required = true;
  FieldSpec f_amount = field(FieldKind::kEntry, 5, 15);
  f_amount.picture = "@N-10.2";
  f_amount.value = bind_cents(cents);
  FieldSpec f_date = field(FieldKind::kEntry, 7, 15);
  f_date.picture = "@D1";
  f_date.value = bind_long(date);
  FieldSpec f_menu = field(FieldKind::kMenu);
  f_menu.items = {{"PRINTER", 9, 15}, {"DISK", 9, 25}};
  f_menu.value = bind_text(device);
  f_menu.menu_binds_text = true;
  FieldSpec f_memo = field(FieldKind::kTextBox, 11, 15);
  f_memo.height = 4;
  f_memo.width = 50;
  f_memo.value = bind_text(memo);
  FieldSpec f_pause = field(FieldKind::kPause, 17, 5);
  f_pause.prompt = "Press Enter to accept; Esc to edit; Ctrl-Esc to abort";
  // The order here sets the field numbers, counted from 1: hidden 1, name 2, amount 3, date 4,
  // menu 5, notes 6, pause 7, hidden 8. The constants below and select(2) depend on it.
  spec.fields = {field(FieldKind::kHidden), f_name, f_amount, f_date, f_menu, f_memo, f_pause,
                 field(FieldKind::kHidden)};
  const int kFirst = 1, kPause = 7, kLast = 8;

  EntryScreen scr(rt, spec);
  scr.open();
  for (;;) {
    rt.screen().text(2, 60, "Memory: " + std::to_string(available_memory()));
    // The alert keys are set afresh on each turn, before accept() can return one of them.
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.alert(key::kCtrlEnter);
    scr.accept();
    int k = scr.last_key();
    if (k == key::kCtrlEsc) break;
    // Ctrl-Enter takes the whole form at once. The `continue` skips the tests below, which are
    // meant for a single field.
    if (k == key::kCtrlEnter && scr.alerted()) {
      scr.update();
      scr.select();
      scr.select_all();
      continue;
    }
    int f = scr.field();
    // The hidden first field lies before the name, so Esc arriving there means backing out of the
    // form.
    if (f == kFirst && k == key::kEsc) break;
    // On the pause field any key other than these three beeps and selects the field again, so an
    // arbitrary key can't accept the form.
    if (f == kPause && k != key::kEnter && k != key::kCtrlEnter && k != key::kEditAll) {
      rt.beep();
      scr.select(kPause);
    } else if (f == kLast) {
      // Reaching the hidden last field means that everything was accepted. The values are only
      // shown on row 20, and entry starts over at the name.
      std::string line = "Saved: " + clip(name) + " / " + bind_cents(cents).get() + " / " + device;
      rt.screen().blank(20, 5, 1, 70);
      rt.screen().text(20, 5, line);
      scr.select(2);
    }
  }
  scr.close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TerminalBackend backend;
  // Checked before the runtime is built on this backend; the exit code 2 tells a missing terminal
  // from a normal end.
  if (!backend.ok()) {
    std::fprintf(stderr, "runtime-demo: needs a terminal\n");
    return 2;
  }
  Runtime rt(backend);
  help_set_file("RTDEMO");  // RTDEMO.HLP lies next to the demo
  install_help(rt);
  if (argc > 1 && std::strcmp(argv[1], "keys") == 0) return show_keys(rt);
  return show_form(rt);
}
