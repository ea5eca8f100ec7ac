// Random keys and program steps against a screen of every field kind: the
// entry engine must never crash or write outside its fields' variables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/entry.h"
#include "runtime/keys.h"
#include "runtime/test_backend.h"

using namespace zano;

namespace {
// Mixes editing and control keys with characters that the pictures accept or refuse, including two
// codes above ASCII. Adding a key changes the meaning of saved inputs, as a byte selects its key
// by the remainder of the list's length.
const int kKeys[] = {key::kEsc, key::kEnter, key::kBackspace, key::kTab, key::kShiftTab, key::kHome,
                     key::kUp, key::kPgUp, key::kLeft, key::kRight, key::kEnd, key::kDown, key::kPgDn,
                     key::kIns, key::kDel, key::kCtrlEsc, key::kCtrlEnter, key::kF1, key::fn(5),
                     key::alt('v'), key::ctrl('m'), '0', '5', '9', '.', '-', 'A', 'z', ' ', 0xB3, 0xFF};

FieldSpec make(FieldKind kind, int row, int col, std::string pic = {}) {
  FieldSpec f;
  f.kind = kind;
  f.row = row;
  f.col = col;
  f.picture = std::move(pic);
  return f;
}
}  // namespace

// Splits the input into a key script and a list of program steps, then alternates between accept()
// and one step. The same input gives the same run, so a crash can be repeated.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TestBackend backend;
  Runtime rt(backend);
  std::string name(10, ' '), memo(20, ' '), device;
  int64_t cents = 0;
  int32_t date = 0, pattern = 0;
  ScreenSpec spec;
  spec.window = {3, 5, 20, 70, Frame::kSingle, "fuzz"};
  FieldSpec f_name = make(FieldKind::kEntry, 2, 2, "@S10");
  f_name.value = bind_text(name);
  f_name.required = true;
  FieldSpec f_money = make(FieldKind::kEntry, 3, 2, "@N-9.2");
  f_money.value = bind_cents(cents);
  FieldSpec f_date = make(FieldKind::kEntry, 4, 2, "@D1");
  f_date.value = bind_long(date);
  FieldSpec f_pat = make(FieldKind::kEntry, 5, 2, "@P##/##/##P");
  f_pat.value = bind_long(pattern);
  FieldSpec f_menu = make(FieldKind::kMenu, 0, 0);
  f_menu.items = {{"ONE", 6, 2}, {"TWO", 6, 10}, {"THREE", 6, 20}};
  f_menu.value = bind_text(device);
  f_menu.menu_binds_text = true;
  FieldSpec f_box = make(FieldKind::kTextBox, 7, 2);
  f_box.height = 2;
  f_box.width = 10;
  f_box.value = bind_text(memo);
  FieldSpec f_bar = make(FieldKind::kPointBar, 10, 2);
  f_bar.height = 3;
  f_bar.width = 40;
  // Shows the same variable that the money field edits, so two fields share one value.
  FieldSpec f_disp = make(FieldKind::kDisplay, 14, 2, "@N9.2");
  f_disp.value = bind_cents(cents);
  // Counted from 1, the menu is field 6 and the point bar field 8, the numbers used by set_choice
  // and set_point below.
  spec.fields = {make(FieldKind::kHidden, 0, 0), f_name, f_money, f_date, f_pat, f_menu, f_box,
                 f_bar, f_disp, make(FieldKind::kPause, 15, 2), make(FieldKind::kHidden, 0, 0)};
  EntryScreen scr(rt, spec);
  scr.open();
  // Even bytes type a key, odd bytes (after a 0xF0 marker) drive the program.
  std::string script;
  std::vector<uint8_t> steps;
  for (size_t i = 0; i < size; ++i) {
    // A byte from 0xF0 up makes the next byte a step: F0 07 adds step 7. As the very last byte it
    // has no successor and becomes a key like any other.
    if (data[i] >= 0xF0 && i + 1 < size) {
      steps.push_back(data[++i]);
    } else {
      // The list has 31 keys, so byte 32 gives index 1, Enter.
      int k = kKeys[data[i] % (sizeof kKeys / sizeof kKeys[0])];
      script += "{#" + std::to_string(k) + "}";
    }
  }
  backend.type(script);
  size_t step = 0;
  try {
    // The limit of 400 rounds ends runs in which accept() keeps returning without using up keys.
    // When keys run out inside accept(), the exception below ends the run normally.
    for (int round = 0; round < 400 && backend.keys_left() > 0; ++round) {
      // Set again each round, because a step may have cleared the alerts.
      scr.alert(key::kCtrlEnter);
      scr.alert(key::fn(5));
      scr.accept();
      if (step < steps.size()) {
        uint8_t s = steps[step++];
        // The remainder picks the action and the quotient its argument: 100 % 6 = 4 and 100 / 6 %
        // 5 = 1 choose the first menu item. Some arguments lie outside the valid range, such as
        // field 0 or choice 4 of three.
        switch (s % 6) {
          case 0: scr.select(int(s / 6) % 12); break;
          case 1: scr.update(); scr.select(); scr.select_all(); break;
          case 2: scr.show(); break;
          case 3: scr.set_point(8, s / 6); break;
          case 4: scr.set_choice(6, s / 6 % 5); break;
          default: scr.clear_alerts(); break;
        }
      }
      // Entry must keep both texts at their bound widths of 10 and 20; the trap turns any change
      // of length into a crash the fuzzer reports.
      if (name.size() != 10 || memo.size() != 20) __builtin_trap();
    }
  } catch (const ScriptExhausted&) {
  }
  return 0;
}
