/*
 * Runs a menu window on top of an EntryScreen that holds two hidden fields and the menu itself.
 * The constructor builds the screen once; run() opens it, loops over key presses and closes it. An
 * item with an action runs it and the menu stays open, while one without ends the loop and its
 * number, counted from 1, is returned. Leaving in another way returns 0.
 */
#include "common/menu_screen.h"

#include "runtime/keys.h"

namespace zano {

MenuScreen::MenuScreen(Runtime& rt, MenuSpec spec) : rt_(rt), spec_(std::move(spec)) {
  ScreenSpec s;
  s.window = spec_.window;
  s.help = spec_.help;
  s.texts = spec_.texts;
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  first_ = s.add(hidden);
  second_ = s.add(hidden);
  FieldSpec menu;
  menu.kind = FieldKind::kMenu;
  menu.attr = spec_.item_attr;
  menu.select_attr = spec_.select_attr;
  for (const MenuChoice& c : spec_.items) menu.items.push_back({c.text, c.row, c.col});
  menu.value = bind_int(choice_);
  menu_ = s.add(menu);
  scr_ = std::make_unique<EntryScreen>(rt_, std::move(s));
}

MenuScreen::~MenuScreen() = default;

int MenuScreen::run() {
  rt_.set_last_key(0);  // a key pressed before the menu opened is not its own
  choice_ = 0;
  leaving_ = false;
  scr_->open();
  rt_.screen().hide_cursor();
  scr_->set_choice(menu_, spec_.first_item);
  if (spec_.on_open) spec_.on_open(*this);
  int result = 0;
  while (!leaving_) {
    if (spec_.on_pass) spec_.on_pass(*this);
    // on_pass may have asked to leave, so this is tested again before waiting for a key.
    if (leaving_) break;
    scr_->clear_alerts();
    scr_->alert(key::kCtrlEsc);
    if (spec_.ctrl_enter) scr_->alert(key::kCtrlEnter);
    for (int k : spec_.keys) scr_->alert(k);
    scr_->accept();
    const int k = rt_.last_key();
    const int fld = scr_->field();
    if (k == key::kCtrlEsc) break;
    if (scr_->alerted() && k == key::kCtrlEnter) {
      scr_->update();
      scr_->select();
      scr_->select_all();
      continue;
    }
    if (scr_->alerted() && k != key::kCtrlEnter) {
      // The handler may change the screen, so the highlighted item is noted before it runs and set
      // again afterwards.
      const int item = scr_->choice(menu_);
      if (spec_.on_key) spec_.on_key(*this, k);
      rt_.screen().hide_cursor();
      scr_->set_choice(menu_, item);
      scr_->select(menu_);
      continue;
    }
    if (fld == first_) {
      if (k == key::kEsc) {
        if (spec_.esc_returns) break;
        scr_->select(menu_);
      }
    } else if (fld == second_) {
      // Esc steps back to the first hidden field, where esc_returns decides between leaving and
      // returning to the menu.
      scr_->select(k == key::kEsc ? first_ : menu_);
    } else if (fld == menu_) {
      int item = scr_->choice(menu_);
      scr_->select(menu_);
      // Guards the index below: with 5 items, 0 and 6 are ignored and 5 reads element 4.
      if (item < 1 || item > int(spec_.items.size())) continue;
      const MenuChoice& c = spec_.items[size_t(item - 1)];
      if (!c.action) {
        result = item;
        break;
      }
      c.action();
      rt_.screen().hide_cursor();
      scr_->set_choice(menu_, item);
    }
  }
  scr_->close();
  return result;
}

}  // namespace zano
