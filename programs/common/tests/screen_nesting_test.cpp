// Screens called from other screens: the run time keeps the last key code
// across them, so an Esc that leaves the called screen must not leave the
// caller as well.
#include <gtest/gtest.h>

#include "common/list_screen.h"
#include "common/menu_screen.h"
#include "common/record_form.h"
#include "shapes_fixture.h"

namespace zano::shapes_test {
namespace {

using common_test::TempDir;

class ScreenNestingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    create_file(dir);
    add_records(dir, {{1, "ADAMS", 0}, {2, "BAKER", 0}, {3, "SMALL", 0}});
    FORM_ACTION = 0;
  }
  MenuSpec menu(std::vector<MenuChoice> items, bool esc_returns) {
    MenuSpec m;
    m.window = {5, 10, 11, 45, Frame::kDouble, "", -1, -1};
    m.items = std::move(items);
    m.esc_returns = esc_returns;
    return m;
  }
  TempDir dir;
};

// Menu item -> list -> Esc: back on the menu, which stays until its own Esc;
// a sub-menu's Esc returns to a main menu that stays too.
TEST_F(ScreenNestingTest, EscFromACalledListOrSubMenuKeepsTheMenu) {
  Station st(dir);
  std::vector<std::string> seen;
  int lists = 0, subs = 0;
  MenuSpec sub = menu({{"Find Record by Name", 5, 14,
                        [&] {
                          ++lists;
                          ListScreen list(st.rt, test_list(st, true, true));
                          list.run();
                        }},
                       {"Return to Main Menu", 7, 14, nullptr}},
                      true);
  MenuSpec main = menu({{"Master File", 5, 14,
                         [&] {
                           ++subs;
                           EXPECT_EQ(MenuScreen(st.rt, sub).run(), 0);
                         }},
                        {"Exit", 7, 14, nullptr}},
                       false);
  // Main: Enter opens the sub-menu; its Enter opens the list; Esc leaves the list.
  st.backend.type("{Enter}{Enter}{Esc}");
  st.backend.scenes.push_back([&] {
    seen.push_back("lists " + std::to_string(lists) + " subs " + std::to_string(subs));
    st.backend.type("{Enter}{CtrlEsc}");  // the sub-menu is still there: the list again, left by Ctrl-Esc
  });
  st.backend.scenes.push_back([&] {
    seen.push_back("lists " + std::to_string(lists) + " subs " + std::to_string(subs));
    st.backend.type("{Esc}");  // the sub-menu's own Esc: back to the main menu
  });
  st.backend.scenes.push_back([&] {
    seen.push_back("lists " + std::to_string(lists) + " subs " + std::to_string(subs));
    st.backend.type("{Esc}{Enter}{Esc}");  // the main menu keeps Esc; the sub-menu opens again
  });
  st.backend.scenes.push_back([&] {
    seen.push_back("lists " + std::to_string(lists) + " subs " + std::to_string(subs));
    st.backend.type("{Esc}{Down}{Enter}");  // back on the main menu; Exit
  });
  EXPECT_EQ(MenuScreen(st.rt, main).run(), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"lists 1 subs 1", "lists 2 subs 1", "lists 2 subs 1",
                                            "lists 2 subs 2"}));
  EXPECT_EQ(st.backend.keys_left(), 0u);
}

// List -> form -> Esc from the form's first field: the form is left at once
// (nothing written) and the list stays; the same for a pick list called
// from the form, which returns to the form.
TEST_F(ScreenNestingTest, EscFromAFormsFirstFieldLeavesTheFormAndTheListStays) {
  Station st(dir);
  DataFile codes;
  ASSERT_EQ(codes.open(data_path(dir)), 0);
  int forms = 0, picks = 0;
  std::vector<std::string> seen;
  ListSpec spec = test_list(st, true, true);
  spec.form = [&] {
    ++forms;
    TestFormFields ids;
    FormSpec f = test_form(st, &ids);
    FormPick pick;
    pick.key = key::fn(5);
    pick.file = &codes;
    pick.decl = &kTestFile;
    pick.key_label = kNameKey;
    pick.seed = kName;
    pick.copies = {{kName, kName}};
    pick.list = [&] {
      ++picks;
      ListSpec ls = test_list(st, false, false);
      ls.file = &codes;
      ls.window = {5, 40, 10, 30, Frame::kSingle, "", -1, -1};
      ListScreen(st.rt, ls).run();
    };
    f.at(ids.name).picks.push_back(pick);
    RecordForm(st.rt, f).run();
  };
  ListScreen list(st.rt, spec);
  auto state = [&] {
    return "forms " + std::to_string(forms) + " picks " + std::to_string(picks) + " action " +
           std::to_string(FORM_ACTION) + " bar " + std::to_string(list.point());
  };
  // Enter on BAKER opens the change form; one Esc on its first field leaves it.
  st.backend.type("{Down}{Enter}{Esc}");
  st.backend.scenes.push_back([&] {
    seen.push_back(state());
    // The list answers: the bar moves; the form again, F5's pick list left by Esc.
    st.backend.type("{Down}{Enter}{F5}{Esc}");
  });
  st.backend.scenes.push_back([&] {
    seen.push_back(state());
    EXPECT_EQ(clip(st.row(3, 10, 15)), "SMALL") << "the form is still on its name";
    st.backend.type("{Esc}");  // now the form's own Esc
  });
  st.backend.scenes.push_back([&] {
    seen.push_back(state());
    st.backend.type("{Esc}");  // and the list's
  });
  list.run();
  EXPECT_EQ(seen, (std::vector<std::string>{"forms 1 picks 0 action 0 bar 2", "forms 2 picks 1 action 2 bar 3",
                                            "forms 2 picks 1 action 0 bar 3"}));
  EXPECT_EQ(records_by_number(dir),
            (std::vector<std::pair<int, std::string>>{{1, "ADAMS"}, {2, "BAKER"}, {3, "SMALL"}}));
  EXPECT_TRUE(st.stops.empty());
  EXPECT_EQ(st.backend.keys_left(), 0u);
}

// An empty list opens its add form at once; the form's Esc removes the
// placeholder and the list is left, but the menu that called it stays.
TEST_F(ScreenNestingTest, EscFromTheAddFormOfAnEmptyListKeepsTheMenu) {
  TempDir empty;
  create_file(empty);
  Station st(empty);
  int lists = 0;
  MenuSpec sub = menu({{"Find Record by Name", 5, 14,
                        [&] {
                          ++lists;
                          ListScreen(st.rt, test_list(st, true, true)).run();
                        }},
                       {"Return to Main Menu", 7, 14, nullptr}},
                      true);
  std::string message;
  st.backend.type("{Enter}");
  st.backend.scenes.push_back([&] {
    message = st.row(2, 26, 30);  // the add form is open
    st.backend.type("{Esc}");
  });
  st.backend.scenes.push_back([&] {
    EXPECT_EQ(lists, 1);
    st.backend.type("{Down}{Enter}");  // still on the menu: its Return item
  });
  EXPECT_EQ(MenuScreen(st.rt, sub).run(), 2);
  EXPECT_EQ(message, centre("Record will be Added", 30));
  EXPECT_TRUE(records_by_number(empty).empty());
  EXPECT_EQ(st.backend.keys_left(), 0u);
}

}  // namespace
}  // namespace zano::shapes_test
