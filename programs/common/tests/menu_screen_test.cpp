#include "common/menu_screen.h"

#include <gtest/gtest.h>

#include "runtime/keys.h"
#include "runtime/test_backend.h"
#include "runtime/values.h"

namespace zano {
namespace {

struct MenuRun {
  TestBackend backend;
  Runtime rt{backend};
  std::vector<std::string> done;

  MenuSpec spec(bool esc_returns) {
    MenuSpec m;
    m.window = {5, 10, 11, 45, Frame::kDouble, "", -1, -1};
    m.texts = {{2, 10, "Enter or Edit Master Record"}};
    m.items = {{"Find Record by Name", 5, 14, [this] { open_child("name"); }},
               {"Find Record by ID Number", 7, 12, [this] { open_child("id"); }},
               {"Return to Main Menu", 9, 14, nullptr}};
    m.esc_returns = esc_returns;
    m.ctrl_enter = !esc_returns;
    return m;
  }
  // An item's procedure: a screen of its own over the menu, left with a key.
  void open_child(const std::string& what) {
    rt.screen().open_window({1, 1, 25, 80, Frame::kNone, "", -1, -1});
    rt.screen().text(1, 1, what);
    rt.wait_key();
    rt.screen().close_window();
    done.push_back(what);
  }
};

TEST(MenuScreenTest, ItemsRunTheirProceduresAndTheMenuComesBack) {
  MenuRun m;
  MenuScreen menu(m.rt, m.spec(true));
  m.backend.type("{Enter}x{Down}{Enter}x{Up}{Enter}x{Down}{Down}{Enter}");
  EXPECT_EQ(menu.run(), 3);
  EXPECT_EQ(m.done, (std::vector<std::string>{"name", "id", "name"}));
  EXPECT_EQ(m.backend.keys_left(), 0u);
}

TEST(MenuScreenTest, EscLeavesASubMenuButNotTheMainMenu) {
  {
    MenuRun m;
    MenuScreen menu(m.rt, m.spec(true));
    m.backend.type("{Esc}");
    EXPECT_EQ(menu.run(), 0);
    EXPECT_EQ(m.backend.keys_left(), 0u);
  }
  MenuRun m;
  int passes = 0;
  MenuSpec s = m.spec(false);
  s.on_pass = [&](MenuScreen&) { ++passes; };
  MenuScreen main(m.rt, s);
  // Esc twice keeps the menu; Ctrl-Enter's pass takes the highlighted item;
  // Ctrl-Esc ends.
  m.backend.type("{Esc}{Esc}{CtrlEnter}x{Down}{Enter}x{CtrlEsc}");
  EXPECT_EQ(main.run(), 0);
  EXPECT_EQ(m.done, (std::vector<std::string>{"name", "id"}));
  EXPECT_GE(passes, 4);
  EXPECT_EQ(m.backend.keys_left(), 0u);
}

}  // namespace
}  // namespace zano

namespace zano {
namespace {

TEST(MenuScreenTest, AFunctionKeyRunsItsHookAndKeepsTheHighlight) {
  MenuRun m;
  MenuSpec s = m.spec(true);
  int f2 = 0;
  s.keys = {key::fn(2)};
  s.on_key = [&](MenuScreen&, int k) {
    if (k == key::fn(2)) ++f2;
  };
  MenuScreen menu(m.rt, s);
  // F2 on the second item, then Enter chooses the same item.
  m.backend.type("{Down}{F2}{Enter}x{Down}{Enter}");
  EXPECT_EQ(menu.run(), 3);
  EXPECT_EQ(f2, 1);
  EXPECT_EQ(m.done, (std::vector<std::string>{"id"}));
  EXPECT_EQ(m.backend.keys_left(), 0u);
}

}  // namespace
}  // namespace zano
