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

TEST_F(EntryTest, AMaskedFieldShowsStarsAndTakesTheText) {
  std::string secret;
  ScreenSpec spec;
  FieldSpec f = entry(3, 10, "@S10", bind_text(secret));
  f.masked = true;
  spec.fields = {hidden(), f};
  EntryScreen scr(rt, spec);
  scr.open();
  scr.accept();
  backend.type("Ab c{Enter}");
  scr.accept();
  EXPECT_EQ(secret, "Ab c      ");
  EXPECT_EQ(rt.screen().text_at(3, 10, 10), "****      ");
  EXPECT_EQ(rt.screen().dump().find("Ab c"), std::string::npos);
}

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

TEST_F(EntryTest, AStringFieldShownInFewerCellsScrollsWhileEdited) {
  std::string name = "a-long-report-name.txt";
  ScreenSpec spec;
  FieldSpec f = entry(3, 10, "@S40", bind_text(name));
  f.width = 8;
  spec.fields = {f};
  spec.texts = {{3, 18, "|"}};
  EntryScreen scr(rt, spec);
  scr.open();
  EXPECT_EQ(rt.screen().text_at(3, 10, 9), "a-long-r|") << "its start, in its cells only";
  // While edited the cells follow the cursor: after End, the end of the text.
  backend.type("{End}X");
  EXPECT_THROW(scr.accept(), ScriptExhausted);
  EXPECT_EQ(rt.screen().text_at(3, 10, 9), "me.txtX |");
  EXPECT_EQ(rt.screen().cursor_col(), 17);
  backend.type("{Home}{Enter}");
  scr.accept();
  EXPECT_EQ(name, "a-long-report-name.txtX" + std::string(17, ' '));
  EXPECT_EQ(rt.screen().text_at(3, 10, 9), "a-long-r|") << "shown from its start once taken";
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
  EXPECT_EQ(scr.field_text(2), "xy   ");  // the typing (which replaced "abc") stays on the screen
  scr.update(2);
  EXPECT_EQ(v, "xy   ");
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
  EXPECT_EQ(scr.field_text(1), "new  ");  // the first character typed replaced "old"
  EXPECT_EQ(typed, "old");
}

FieldSpec where_menu(std::string& where) {
  FieldSpec m;
  m.kind = FieldKind::kMenu;
  m.row = 3;
  m.col = 36;
  m.items = {{"OFF", 3, 36}, {"HOS", 3, 40}};
  m.menu_binds_text = true;
  m.value = bind_text(where);
  return m;
}

// Runs an accept that is expected to wait for more keys, so that a test can
// look at the screen while the field is being edited.
void accept_until_waiting(EntryScreen& scr) {
  try {
    scr.accept();
    ADD_FAILURE() << "the accept did not wait";
  } catch (const ScriptExhausted&) {
  }
}

TEST_F(EntryTest, CtrlEnterAndThePassTakeTheHighlightedMenuItem) {
  std::string where = "OFF", claim = "PVT";
  ScreenSpec spec;
  spec.fields = {hidden(), where_menu(where), entry(3, 58, "@S5", bind_text(claim)), pause(5, 2, "")};
  EntryScreen scr(rt, spec);
  scr.alert(key::kCtrlEnter);
  scr.open();
  scr.select(2);
  // Right to HOS, then Ctrl-Enter the way the shapes handle it.
  backend.type("{Right}{Ctrl-Enter}");
  scr.accept();
  ASSERT_TRUE(scr.alerted());
  scr.update();
  scr.select();
  scr.select_all();
  scr.accept();
  EXPECT_EQ(scr.field(), 2);
  EXPECT_EQ(scr.last_key(), key::kEditAll);
  EXPECT_EQ(where, "HOS");
  // Moved and left with Esc, the menu keeps its choice, and a pass takes it.
  scr.select(2);
  backend.type("{Left}{Esc}");
  scr.accept();
  EXPECT_EQ(scr.field(), 1);
  scr.select(2);
  scr.select_all();
  scr.accept();
  EXPECT_EQ(where, "HOS");
}

TEST_F(EntryTest, MenuShowsItsChoiceInTheHighlightWhileTheCursorIsElsewhere) {
  std::string where = "HOS", claim;
  ScreenSpec spec;
  spec.fields = {hidden(), where_menu(where), entry(3, 58, "@S5", bind_text(claim)), pause(5, 2, "")};
  EntryScreen scr(rt, spec);
  scr.open();
  const uint8_t lit = reverse_attr(kDefaultAttr);
  EXPECT_EQ(rt.screen().attr_at(3, 40), lit);
  EXPECT_EQ(rt.screen().attr_at(3, 36), kDefaultAttr);
  // While edited, the highlight moves and the choice is not lit.
  scr.select(2);
  backend.type("{Left}");
  accept_until_waiting(scr);
  EXPECT_EQ(rt.screen().attr_at(3, 36), lit);
  EXPECT_EQ(rt.screen().attr_at(3, 40), kDefaultAttr);
  scr.select(2);
  backend.type("{Left}{Enter}");  // OFF chosen; on the claim type, OFF stays lit
  scr.accept();
  accept_until_waiting(scr);
  EXPECT_EQ(where, "OFF");
  EXPECT_EQ(rt.screen().attr_at(3, 36), lit);
  EXPECT_EQ(rt.screen().attr_at(3, 40), kDefaultAttr);
}

TEST_F(EntryTest, ARefusedNumberIsEditedAsShown) {
  struct Case {
    const char* keys;  // after 101 was refused and the field selected again
    int32_t want;
  };
  const Case cases[] = {
      {"{Backspace}{Backspace}{Backspace}10{Enter}", 10},
      {"10{Enter}", 10},                   // typed anew
      {"{Backspace}{Enter}", 10},          // the last digit taken back
      {"{Home}{Del}{Enter}", 1},           // the first one
      {"{Left}{Backspace}{Enter}", 11},    // the middle one
      {"{Left}{Left}{Del}5{Enter}", 151},  // in place, insert mode
  };
  for (const Case& c : cases) {
    int32_t disc = 0;
    ScreenSpec spec;
    spec.fields = {entry(22, 18, "@N3B", bind_long(disc)), pause(24, 2, "")};
    EntryScreen scr(rt, spec);
    scr.open();
    backend.type("101{Enter}");
    scr.accept();
    ASSERT_EQ(disc, 101);
    scr.select(1);  // the program refuses it
    backend.type(c.keys);
    scr.accept();
    EXPECT_EQ(scr.field(), 1) << c.keys;
    EXPECT_EQ(disc, c.want) << c.keys;
  }
}

TEST_F(EntryTest, TypingReplacesAFilledTextFieldAndMovingFirstEditsInPlace) {
  struct Case {
    const char* keys;
    const char* want;
  };
  const Case cases[] = {
      {"X{Enter}", "X         "},
      {"{End}X{Enter}", "GREENX    "},
      {"{Right}X{Enter}", "GXREEN    "},
      {"{Del}X{Enter}", "XREEN     "},
      {"{Backspace}X{Enter}", "X         "},  // nothing before the cursor: still replaces
      {"{Ins}X{Enter}", "X         "},        // Ins alone changes no text
      {"{Ins}{End}{Left}X{Enter}", "GREEX     "},
  };
  for (const Case& c : cases) {
    std::string name = "GREEN";
    ScreenSpec spec;
    spec.fields = {entry(5, 13, "@S10", bind_text(name)), pause(24, 2, "")};
    EntryScreen scr(rt, spec);
    scr.open();
    backend.type(c.keys);
    scr.accept();
    EXPECT_EQ(name, c.want) << c.keys;
  }
}

TEST_F(EntryTest, CursorShapeShowsInsertOrOvertype) {
  std::string a = "A", b = "B";
  int32_t date = 0;
  ScreenSpec spec;
  spec.fields = {entry(2, 2, "@S5", bind_text(a)), entry(3, 2, "@S5", bind_text(b)),
                 entry(4, 2, "@P##/##/##P", bind_long(date)), pause(5, 2, "")};
  EntryScreen scr(rt, spec);
  scr.open();
  accept_until_waiting(scr);
  EXPECT_EQ(rt.screen().cursor_shape(), CursorShape::kUnderline);  // insert, the start
  backend.type("{Ins}");
  accept_until_waiting(scr);
  EXPECT_EQ(rt.screen().cursor_shape(), CursorShape::kBlock);
  backend.type("{Enter}");  // overtype holds for the whole screen
  scr.accept();
  accept_until_waiting(scr);
  EXPECT_EQ(rt.screen().cursor_shape(), CursorShape::kBlock);
  backend.type("{Ins}{Enter}");  // a pattern always overwrites its cells
  scr.accept();
  accept_until_waiting(scr);
  EXPECT_EQ(rt.screen().cursor_shape(), CursorShape::kBlock);
}

TEST_F(EntryTest, D1DateTakesSixOrEightDigitsWithoutSeparators) {
  struct Case {
    const char* typed;
    StandardDate want;
  };
  const Case cases[] = {
      {"031522", date_from_parts(3, 15, 2022)},
      {"03152022", date_from_parts(3, 15, 2022)},
      {"123137", date_from_parts(12, 31, 1937)},  // two-digit years: 1937-2036 in 2026
      {"010136", date_from_parts(1, 1, 2036)},
      {"3/15/22", date_from_parts(3, 15, 2022)},
  };
  for (const Case& c : cases) {
    int32_t dob = 0;
    ScreenSpec spec;
    spec.fields = {entry(7, 26, "@D1", bind_long(dob), true), pause(24, 2, "")};
    EntryScreen scr(rt, spec);
    scr.open();
    backend.type(std::string(c.typed) + "{Enter}");
    scr.accept();
    EXPECT_EQ(dob, c.want) << c.typed;
    EXPECT_EQ(backend.bells(), 0) << c.typed;
  }
}

TEST_F(EntryTest, RefusedValuesSayWhyAndKeepTheStoredValue) {
  struct Case {
    const char* picture;
    const char* typed;
    const char* why;
  };
  const Case cases[] = {
      {"@D1", "2/30/26", "Not a valid date"},
      {"@D1", "023026", "Not a valid date"},
      {"@D1", "13/01/26", "Not a valid date"},
      {"@N-10.2", "1E18", "Amount too large: refused"},
      {"@N6.2B", "-5", "Amount below 0.00 refused"},  // the picture has no sign
      {"@N-4", "300", "Number beyond 255 refused"},   // what the byte holds
      {"@N-4", "-1", "Number below 0 refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<std::string> said;
    int32_t date = date_from_parts(1, 2, 2026);
    int64_t cents = 1234;
    uint8_t count = 7;
    const bool is_date = c.picture[1] == 'D', is_money = std::string(c.picture).find('.') != std::string::npos;
    Binding b = is_date ? bind_long(date) : is_money ? bind_cents(cents) : bind_byte(count);
    ScreenSpec spec;
    spec.fields = {entry(2, 2, c.picture, b), pause(24, 2, "")};
    spec.refused = [&](std::string_view why) { said.emplace_back(why); };
    EntryScreen scr(rt, spec);
    scr.open();
    int bells = backend.bells();
    backend.type(std::string(c.typed) + "{Enter}");
    accept_until_waiting(scr);  // refused: still on the field
    EXPECT_EQ(backend.bells(), bells + 1);
    EXPECT_EQ(said, std::vector<std::string>{c.why});
    scr.update();  // taken back from the screen meanwhile: nothing stored
    EXPECT_EQ(date, date_from_parts(1, 2, 2026));
    EXPECT_EQ(cents, 1234);
    EXPECT_EQ(count, 7);
    // The edit-all pass refuses it the same way.
    scr.select(1);
    scr.select_all();
    accept_until_waiting(scr);
    EXPECT_EQ(said.size(), 2u);
    EXPECT_FALSE(scr.in_edit_all());
  }
}

TEST_F(EntryTest, ARefusedValueIsTypedAgain) {
  int32_t date = date_from_parts(1, 2, 2026);
  ScreenSpec spec;
  spec.fields = {entry(2, 2, "@D1", bind_long(date)), pause(24, 2, "")};
  EntryScreen scr(rt, spec);
  scr.open();
  // Without a place of its own, the reason shows in the run time's box
  // until a key.
  backend.type("2/30/26{Enter}x2/28/26{Enter}");
  scr.accept();
  EXPECT_EQ(scr.field(), 1);
  EXPECT_EQ(date, date_from_parts(2, 28, 2026));
  EXPECT_EQ(backend.bells(), 1);
}

}  // namespace
}  // namespace zano
