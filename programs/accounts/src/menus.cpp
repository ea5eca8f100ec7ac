// The start screen and the menus of ZANOTOTS, as MenuScreen instances.
#include "accounts/encounters.h"
#include "accounts/ledger.h"
#include "common/help_topics.h"
#include "accounts/zanotots.h"
#include "common/frame.h"
#include "common/memory_files.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::tots {

namespace {

}  // namespace

// Leads the user from the start screen through the main menu to the lists, ledgers and outside
// programs, one function to a screen. Each function fills a spec with texts and items and runs it;
// an item names the function to call, and the item without one is the way back. Since a submenu
// runs inside the call made by its parent, leaving it returns to the menu beneath. BLNK_SCR
// differs: it drives an EntryScreen with its own loop in place of a menu.
void START_UP() {
  Runtime& rt = runtime();
  MenuSpec m;
  m.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 7, 0};
  m.help = main_help("STARTHLP");
  m.texts = {{9, 62, "version 3.1"}, {10, 64, "network"}, {22, 36, "F1 for HELP"}};
  m.items = {{"Start Program", 16, 35, MAIN_MENU}, {"Exit Program; Are you sure?", 20, 29, nullptr}};
  // Esc does not leave this screen, so going out takes the exit item and its question.
  m.esc_returns = false;
  m.ctrl_enter = true;
  // Work needed once, before the first choice: the three MEMGET calls, the closing logo and the
  // banner. The user name is drawn in on_pass instead.
  m.on_open = [&rt](MenuScreen&) {
    MEMGET();
    MEMGET2();
    MEMGET4();
    hand_endlogo_to_exit("ZANOTOTS");
    rt.screen().frame(1, 1, 11, 80, Frame::kDouble);
    draw_banner(4, 23);
  };
  m.on_pass = [&rt](MenuScreen&) {
    // Held to 30 places, columns 34 to 63.
    rt.screen().text(14, 34, fit(user_config().get_raw("USER_NAME"), 30));
  };
  MenuScreen(rt, std::move(m)).run();
}

// The bars on rows 3 and 5 are 78 characters from column 2, so they end at column 79. Date, time
// and free memory are refreshed on each pass.
void MAIN_MENU() {
  Runtime& rt = runtime();
  MenuSpec m;
  m.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 7, 0};
  m.help = main_help("MAINHLP");
  m.texts = {{1, 3, "Available Memory:"},
             {3, 2, std::string(78, '\xDC')},
             {4, 32, "ZANOTOTS  Main Menu"},
             {5, 2, std::string(78, '\xDF')},
             {22, 15, "Highlight desired function and press Enter to select"}};
  m.items = {{"Master File", 8, 36, MASTER_MENU},
             {"Patient Encounter Forms", 10, 30, ENCNTR_MENU},
             {"Ledgers & Statements", 12, 31, LEDGER_MENU},
             {"Blank Screen", 14, 35, BLNK_SCR},
             {"Exit Program", 16, 35, nullptr}};
  m.esc_returns = false;
  m.ctrl_enter = true;
  m.on_pass = [&rt](MenuScreen&) {
    Screen& s = rt.screen();
    s.text(1, 21, available_memory_text());
    s.text(25, 3, fit(picture_text("@D4", today()), 21));
    s.text(25, 72, picture_text("@T3", clock_time()));
  };
  MenuScreen(rt, std::move(m)).run();
}

void MASTER_MENU() {
  MenuSpec m;
  m.window = {0, 0, 11, 45, Frame::kDouble, {}, 15, 1};
  m.help = main_help("MSTRMENU");
  m.texts = {{2, 10, "Enter or Edit Master Record"}};
  // Both searches open the same list of patients and the same form; they differ in key order and
  // in how a record is found.
  m.items = {{"Find Record by Name", 5, 14, SHO_NAME},
             {"Find Record by ID Number", 7, 12, SHO_ID},
             {"Return to Main Menu", 9, 14, nullptr}};
  MenuScreen(runtime(), std::move(m)).run();
}

void ENCNTR_MENU() {
  MenuSpec m;
  m.window = {0, 0, 12, 54, Frame::kDouble, {}, 15, 1};
  m.help = main_help("ENCMENU");
  // The note states an order of work: the patient comes first, because an encounter is filed under
  // the patient's number.
  m.texts = {{2, 5, "Note: To process an Encounter Form, an entry"},
             {3, 5, "for the patient must exist in the Master File."}};
  m.items = {{"Create/Edit/Delete Encounter Form", 6, 12, FB_TBL},
             {"Select Form by Encounter Number", 8, 13, SHO_ENCNTRS},
             {"Return to Main Menu", 10, 19, nullptr}};
  MenuScreen(runtime(), std::move(m)).run();
}

// With 19 rows from row 3 the window ends on row 21, just above that hint. The column is 0, which
// leaves the window centred from side to side.
void LEDGER_MENU() {
  MenuSpec m;
  // From row 3: centred it would cover the ends of the main menu's hint on row 22.
  m.window = {3, 0, 19, 50, Frame::kSingle, {}, 15, 1};
  m.help = main_help("LDGRMENU");
  m.texts = {{2, 15, "Ledger & Statement Menu"}};
  // Items take a function without arguments, so the two outside programs are wrapped in small
  // lambdas that supply the program name.
  m.items = {{"Display/Print Individual Patient Ledger", 5, 7, SEL_LDGR},
             {"Post Credits & Adjustments to Account", 7, 8, PT_LDGR},
             {"Select Claim Type", 9, 18, GET_TYPE},
             {"Display/Print Ledgers by Claim Type", 11, 8, SHO_LDGR},
             {"Batch Print Diskfile Statement Reports", 13, 7, [] { G_RUNPROC("LGRGRP.EXE"); }},
             {"Delete Diskfile Statement Reports", 15, 10, [] { G_RUNPROC("DELSTAT.EXE"); }},
             {"Return to Main Menu", 17, 17, nullptr}};
  MenuScreen(runtime(), std::move(m)).run();
}

// Shows a black screen until a key ends it. Two hidden fields stand around one pause field and
// mark the two directions of leaving it: the first for backing out, the last for going on.
void BLNK_SCR() {
  Runtime& rt = runtime();
  ScreenSpec spec;
  // Text and background share colour 0, so the title and the prompt are present but cannot be
  // seen.
  uint8_t black = make_attr(0, 0);
  spec.window = {1, 1, kScreenRows, kScreenCols, Frame::kSingle, {}, 0, 0};
  spec.help = main_help("BLNKHLP");
  spec.texts = {{7, 35, "Blanks Screen", black}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 2;
  pause.col = 2;
  pause.prompt = " ";
  pause.attr = black;
  const FieldId first = spec.add(hidden), pause_field = spec.add(pause), last = spec.add(hidden);
  EntryScreen scr(rt, spec);
  scr.open();
  rt.screen().hide_cursor();
  scr.select(pause_field);
  for (;;) {
    // Alerts are cleared and set anew before each accept(), so Ctrl-Esc is watched for on each
    // turn of the loop.
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    int k = rt.last_key();
    if (scr.alerted() && k == key::kCtrlEsc) break;
    if (scr.field() == first) {
      if (k == key::kEsc) break;
    } else if (scr.field() == pause_field) {
      // Any other key reported on the pause sounds a beep and selects the pause again; without
      // that the form would move on to the last field and close.
      if (k != key::kEnter && k != key::kCtrlEnter && k != key::kEditAll) {
        rt.beep();
        scr.select(pause_field);
      }
    } else if (scr.field() == last) {
      // FORM_ACTION is set to 0 on this way out alone; leaving by Esc or Ctrl-Esc keeps its former
      // value.
      FORM_ACTION = 0;
      break;
    }
  }
  scr.close();
}

}  // namespace zano::tots
