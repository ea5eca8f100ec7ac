// MenuScreen: a screen of items at fixed places, chosen by highlight and
// Enter. Esc returns from the menu, or (for the start screen and the main
// menu, esc_returns false) keeps it, so that only an item or Ctrl-Esc leaves. Ctrl-Esc
// returns at once; Ctrl-Enter runs the edit-all pass where alerted.
//
// An instance is data (MenuSpec): window, texts, help topic, items with
// their actions, and a hook that refreshes display values each pass. An item
// without an action returns from the menu (the "Return"/"Exit" items). After
// an item's action returns the menu is shown again with the same highlight.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/entry.h"
#include "runtime/runtime.h"

namespace zano {

class MenuScreen;

struct MenuChoice {
  std::string text;
  int row = 1;
  int col = 1;
  std::function<void()> action;  // none: return from the menu
};

struct MenuSpec {
  WindowSpec window;
  std::string help;
  std::vector<ScreenText> texts;
  std::vector<MenuChoice> items;
  // Declares the next item; its number, as run() hands it back.
  int add(MenuChoice c) {
    items.push_back(std::move(c));
    return int(items.size());
  }
  bool esc_returns = true;     // false: Esc keeps the menu
  bool ctrl_enter = false;     // Ctrl-Enter alerted (edit-all pass)
  int item_attr = -1;          // the items' colour; -1 the window's
  int select_attr = -1;        // the highlight; -1 the reverse
  int first_item = 0;          // the item highlighted on opening; 0 the first
  std::function<void(MenuScreen&)> on_open;  // after the screen opened
  std::function<void(MenuScreen&)> on_pass;  // each pass, before waiting
  // Function keys alerted on every field (F2 of the finance main menu); the
  // menu is selected again after on_key, with its highlight kept.
  std::vector<int> keys;
  std::function<void(MenuScreen&, int key)> on_key;
};

class MenuScreen {
 public:
  MenuScreen(Runtime& rt, MenuSpec spec);
  ~MenuScreen();
  MenuScreen(const MenuScreen&) = delete;
  MenuScreen& operator=(const MenuScreen&) = delete;

  // Opens the menu, runs it until it returns, closes it. The item that
  // returned (0 after Esc or Ctrl-Esc).
  int run();

  FieldId menu_field() const { return menu_; }
  Runtime& runtime() { return rt_; }
  EntryScreen& screen() { return *scr_; }
  void leave() { leaving_ = true; }

 private:
  Runtime& rt_;
  MenuSpec spec_;
  std::unique_ptr<EntryScreen> scr_;
  FieldId first_, second_, menu_;
  int choice_ = 0;
  bool leaving_ = false;
};

}  // namespace zano
