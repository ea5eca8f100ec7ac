#include "runtime/entry.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/test_backend.h"

namespace zano {
namespace {

struct Fixture : ::testing::Test {
  TestBackend backend;
  Runtime rt{backend};
};

FieldSpec hidden() {
  FieldSpec f;
  f.kind = FieldKind::kHidden;
  return f;
}
FieldSpec entry(int row, int col, std::string pic, Binding b, bool required = false) {
  FieldSpec f;
  f.kind = FieldKind::kEntry;
  f.row = row;
  f.col = col;
  f.picture = std::move(pic);
  f.value = std::move(b);
  f.required = required;
  return f;
}
FieldSpec pause(int row, int col, std::string prompt) {
  FieldSpec f;
  f.kind = FieldKind::kPause;
  f.row = row;
  f.col = col;
  f.prompt = std::move(prompt);
  return f;
}

using EntryTest = Fixture;

TEST_F(EntryTest, TypingIntoAStringFieldAndTakingItBack) {
  std::string name = "JONES";
  ScreenSpec spec;
  spec.fields = {hidden(), entry(3, 10, "@S10", bind_text(name))};
  EntryScreen scr(rt, spec);
  scr.open();
  EXPECT_EQ(rt.screen().text_at(3, 10, 10), "JONES     ");
  // Field 1 is hidden: it completes at once with the last key (none yet).
  scr.accept();
  EXPECT_EQ(scr.field(), 1);
  backend.type("{Del}{Del}{Del}{Del}{Del}SMI{Home}{Ins}X{End}{Left}TH{Enter}");
  scr.accept();
  EXPECT_EQ(scr.field(), 2);
  EXPECT_EQ(scr.last_key(), key::kEnter);
  EXPECT_EQ(name, "XMTH      ");  // overtype after Ins: X over S, TH over the blank after I
  EXPECT_EQ(rt.screen().text_at(3, 10, 10), "XMTH      ");
}

TEST_F(EntryTest, EscMovesBackAndAHiddenFieldCompletesWithEsc) {
  std::string a = "A", b = "B";
  ScreenSpec spec;
  spec.fields = {hidden(), entry(2, 2, "@S5", bind_text(a)), hidden(), entry(4, 2, "@S5", bind_text(b)),
                 pause(6, 2, "Press Enter")};
  EntryScreen scr(rt, spec);
  scr.open();
  scr.select(5);
  backend.type("{Esc}{Esc}");
  scr.accept();  // Esc on the pause edits field 4; Esc there reaches hidden field 3
  EXPECT_EQ(scr.field(), 3);
  EXPECT_EQ(scr.last_key(), key::kEsc);
  EXPECT_EQ(scr.next_field(), 4);
  scr.select(2);
  backend.type("{Esc}");
  scr.accept();
  EXPECT_EQ(scr.field(), 1);
  EXPECT_EQ(scr.last_key(), key::kEsc);
  EXPECT_EQ(backend.keys_left(), 0u);
}

TEST_F(EntryTest, LastKeyIsNotResetByANewScreenOrAHiddenField) {
  std::string v;
  ScreenSpec spec;
  spec.fields = {hidden(), entry(2, 2, "@S5", bind_text(v))};
  EntryScreen first(rt, spec);
  first.open();
  first.select(2);
  backend.type("{Esc}");
  first.accept();
  ASSERT_EQ(first.field(), 1);
  first.close();
  // A new screen: its hidden first field completes with the stale Esc, which
  // is what the shapes test to leave at once.
  EntryScreen second(rt, spec);
  second.open();
  second.accept();
  EXPECT_EQ(second.field(), 1);
  EXPECT_EQ(second.last_key(), key::kEsc);
}

TEST_F(EntryTest, EditAllPassStopsAtAnEmptyRequiredField) {
  std::string a = "ALPHA", req, c = "GAMMA";
  ScreenSpec spec;
  spec.fields = {hidden(), entry(2, 2, "@S5", bind_text(a)), entry(3, 2, "@S5", bind_text(req), true),
                 entry(4, 2, "@S5", bind_text(c)), pause(5, 2, "ok"), hidden()};
  EntryScreen scr(rt, spec);
  scr.open();
  scr.select(2);
  scr.select_all();
  scr.accept();
  EXPECT_EQ(scr.field(), 2);
  EXPECT_EQ(scr.last_key(), key::kEditAll);
  EXPECT_TRUE(scr.in_edit_all());
  // Field 3 is required and blank: a beep, and the user edits it.
  int bells = backend.bells();
  backend.type("{Enter}");  // refused again: still blank
  backend.type("XY{Enter}");
  scr.accept();
  EXPECT_EQ(backend.bells(), bells + 2);
  EXPECT_FALSE(scr.in_edit_all());
  EXPECT_EQ(scr.field(), 3);
  EXPECT_EQ(req, "XY   ");
  // Ctrl-Enter's way: take values, select the current field, pass through all.
  scr.update();
  scr.select(4);
  scr.select_all();
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    scr.accept();
    seen.push_back(scr.field());
    EXPECT_EQ(scr.last_key(), 0);
  }
  EXPECT_EQ(seen, (std::vector<int>{4, 5, 6}));
  EXPECT_FALSE(scr.in_edit_all());  // the pass ends after the last field
}

TEST_F(EntryTest, RequiredFieldRefusesBlankOnEnter) {
  int32_t number = 0;
  ScreenSpec spec;
  spec.fields = {entry(2, 2, "@N6", bind_long(number), true), pause(3, 2, "")};
  EntryScreen scr(rt, spec);
  scr.open();
  backend.type("{Enter}42{Enter}");
  scr.accept();
  EXPECT_EQ(scr.field(), 1);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(backend.bells(), 1);
}

TEST_F(EntryTest, AlertedKeysEndTheAcceptOnTheCurrentField) {
  std::string v = "abc";
  ScreenSpec spec;
  spec.fields = {hidden(), entry(2, 2, "@S5", bind_text(v)), pause(3, 2, "")};
  EntryScreen scr(rt, spec);
  scr.alert(key::kCtrlEsc);
  scr.alert(key::fn(2), key::fn(10));
  scr.open();
  scr.select(2);
  backend.type("xy{F5}");
  scr.accept();
  EXPECT_TRUE(scr.alerted());
  EXPECT_EQ(scr.field(), 2);
  EXPECT_EQ(scr.last_key(), key::fn(5));
  EXPECT_EQ(v, "abc");                    // not taken yet
  EXPECT_EQ(scr.field_text(2), "xyabc");  // the typing stays on the screen
  scr.update(2);
  EXPECT_EQ(v, "xyabc");
  backend.type("{Ctrl-Esc}");
  scr.accept();
  EXPECT_EQ(scr.field(), 2);
  EXPECT_EQ(scr.last_key(), key::kCtrlEsc);
  scr.clear_alerts();
  backend.type("{F5}{Enter}");  // not alerted: a beep, then Enter completes
  scr.accept();
  EXPECT_FALSE(scr.alerted());
  EXPECT_EQ(scr.last_key(), key::kEnter);
}

TEST_F(EntryTest, UntouchedFieldKeepsItsStoredValue) {
  int32_t big = 123456;  // wider than the picture: shown as stars
  int64_t cents = 1999;
  ScreenSpec spec;
  spec.fields = {entry(2, 2, "@N3", bind_long(big)), entry(3, 2, "@N9.2", bind_cents(cents)),
                 pause(4, 2, "")};
  EntryScreen scr(rt, spec);
  scr.open();
  EXPECT_EQ(rt.screen().text_at(2, 2, 3), "***");
  scr.select_all();
  scr.accept();
  scr.accept();
  scr.update();
  EXPECT_EQ(big, 123456);
  EXPECT_EQ(cents, 1999);
  // Typed anew, the money field reads the typed value.
  scr.select(2);
  backend.type("12.345{Enter}");
  scr.accept();
  EXPECT_EQ(cents, 1235);  // half away from zero at the cent
}

TEST_F(EntryTest, DatesAreNotReCenturiedByAPassAndReadWhenTyped) {
  int32_t born = date_from_parts(1, 1, 1930);  // shows as 1/01/30, which would read as 2030
  int32_t seen = date_from_parts(6, 30, 2025);
  ScreenSpec spec;
  spec.fields = {entry(2, 2, "@D1", bind_long(born)), entry(3, 2, "@D1", bind_long(seen)),
                 pause(4, 2, "")};
  EntryScreen scr(rt, spec);
  scr.open();
  EXPECT_EQ(rt.screen().text_at(2, 2, 8), " 1/01/30");
  scr.select_all();
  scr.accept();
  EXPECT_EQ(born, date_from_parts(1, 1, 1930));
  scr.select(2);  // ends the pass; the user types a date
  backend.type("3/15/26{Enter}");
  scr.accept();
  EXPECT_EQ(seen, date_from_parts(3, 15, 2026));
  EXPECT_EQ(rt.screen().text_at(3, 2, 8), " 3/15/26");
}

TEST_F(EntryTest, MenuBindsItemTextOrNumber) {
  std::string device = "DISK";
  int choice = 0;
  ScreenSpec spec;
  FieldSpec menu;
  menu.kind = FieldKind::kMenu;
  menu.items = {{"PRINTER", 4, 36}, {"DISK", 4, 44}};
  menu.value = bind_text(device);
  menu.menu_binds_text = true;
  FieldSpec numbered;
  numbered.kind = FieldKind::kMenu;
  numbered.items = {{"Start Program", 16, 35}, {"Exit Program; Are you sure?", 20, 29}};
  numbered.value = bind_int(choice);
  spec.fields = {hidden(), menu, numbered};
  EntryScreen scr(rt, spec);
  scr.open();
  scr.select(2);
  EXPECT_EQ(scr.choice(2), 2);  // DISK was shown as the current choice
  backend.type("{Left}{Enter}");
  scr.accept();
  EXPECT_EQ(scr.field(), 2);
  EXPECT_EQ(scr.choice(), 1);
  EXPECT_EQ(device, "PRINTER");
  backend.type("{Down}{Down}e{Enter}");  // wraps to item 1; "e" finds "Exit"
  scr.accept();
  EXPECT_EQ(scr.field(), 3);
  EXPECT_EQ(choice, 2);
}

TEST_F(EntryTest, F1ShowsTheFieldOrScreenTopicAndNeverReachesTheProgram) {
  std::vector<std::string> topics;
  rt.set_help_handler([&](std::string_view topic, int row, int col, int width) {
    topics.emplace_back(topic);
    EXPECT_EQ(row, 5 + 3 - 1);
    EXPECT_EQ(col, 10 + 4 - 1);
    EXPECT_EQ(width, 6);
    return 0;
  });
  std::string v;
  ScreenSpec spec;
  spec.window = {5, 10, 10, 40, Frame::kSingle, ""};
  spec.help = "ENCFRM";
  FieldSpec f = entry(3, 4, "@S6", bind_text(v));
  spec.fields = {f, f};
  spec.fields[1].help = "PTLDGR";
  EntryScreen scr(rt, spec);
  scr.alert(key::kF1);  // even alerted, F1 is the run time's
  scr.open();
  backend.type("{F1}{Enter}{F1}{Enter}");
  scr.accept();
  scr.accept();
  EXPECT_EQ(topics, (std::vector<std::string>{"ENCFRM", "PTLDGR"}));
  EXPECT_EQ(scr.last_key(), key::kEnter);
}

TEST_F(EntryTest, PatternEntryTypesDigitCellsOnly) {
  int32_t date = 0;
  ScreenSpec spec;
  spec.fields = {entry(2, 2, "@P##/##/##P", bind_long(date)), pause(3, 2, "")};
  EntryScreen scr(rt, spec);
  scr.open();
  EXPECT_EQ(scr.field_text(1), "00/00/00");
  backend.type("0315x26{Enter}");
  scr.accept();
  EXPECT_EQ(date, 31526);
  EXPECT_EQ(rt.screen().text_at(2, 2, 8), "03/15/26");
}

TEST_F(EntryTest, PointBarCompletesOnAnyKeyAndHighlightsItsRow) {
  ScreenSpec spec;
  spec.texts = {{5, 2, "first row"}, {6, 2, "second row"}};
  FieldSpec bar;
  bar.kind = FieldKind::kPointBar;
  bar.row = 5;
  bar.col = 2;
  bar.height = 2;
  bar.width = 10;
  spec.fields = {hidden(), hidden(), bar};
  EntryScreen scr(rt, spec);
  scr.open();
  scr.set_point(3, 2);
  scr.select(3);
  backend.type("{Ins}");
  scr.accept();
  EXPECT_EQ(scr.field(), 3);
  EXPECT_EQ(scr.last_key(), key::kIns);
  EXPECT_EQ(rt.screen().attr_at(6, 2), kDefaultAttr);  // the bar is off again
  EXPECT_EQ(scr.next_field(), 3);                      // and stays selected
  // While it waits, the bar is on row 2 of the area.
  try {
    scr.accept();
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(rt.screen().attr_at(6, 2), reverse_attr(kDefaultAttr));
  EXPECT_EQ(rt.screen().attr_at(5, 2), kDefaultAttr);
}

TEST_F(EntryTest, TextBoxEditsFourLinesOfFifty) {
  std::string memo(200, ' ');
  ScreenSpec spec;
  FieldSpec box;
  box.kind = FieldKind::kTextBox;
  box.row = 2;
  box.col = 3;
  box.value = bind_text(memo);
  spec.fields = {box, pause(8, 2, "")};
  EntryScreen scr(rt, spec);
  scr.open();
  backend.type("Allergic{Enter}to penicillin{Up}{End}.{Tab}");
  scr.accept();
  EXPECT_EQ(memo.size(), 200u);
  EXPECT_EQ(memo.substr(0, 10), "Allergic. ");
  EXPECT_EQ(memo.substr(50, 14), "to penicillin ");
  EXPECT_EQ(rt.screen().text_at(3, 3, 13), "to penicillin");
}

TEST_F(EntryTest, ScreenWithoutFieldsWaitsForOneKey) {
  int helps = 0;
  rt.set_help_handler([&](std::string_view, int, int, int) { return ++helps, 0; });
  ScreenSpec spec;
  spec.texts = {{1, 1, "File Not Found!"}};
  EntryScreen scr(rt, spec);
  scr.open();
  backend.type("{F1}x");
  scr.accept();
  EXPECT_EQ(helps, 1);
  EXPECT_EQ(scr.field(), 0);
  EXPECT_EQ(scr.last_key(), 'x');
}

TEST_F(EntryTest, ShowDisplaysKeepsTyping) {
  std::string typed = "old", message = "Record will be Added";
  ScreenSpec spec;
  FieldSpec msg;
  msg.kind = FieldKind::kDisplay;
  msg.row = 1;
  msg.col = 1;
  msg.picture = "@S30";
  msg.value = bind_text(message);
  spec.fields = {entry(2, 1, "@S5", bind_text(typed)), msg};
  EntryScreen scr(rt, spec);
  scr.alert(key::fn(2));
  scr.open();
  backend.type("new{F2}");
  scr.accept();
  message = "CHANGED BY ANOTHER STATION";
  scr.show_displays();
  EXPECT_EQ(rt.screen().text_at(1, 1, 26), message);
  EXPECT_EQ(scr.field_text(1), "neold");  // insert mode: the "w" found the field full
  EXPECT_EQ(typed, "old");
}

}  // namespace
}  // namespace zano
