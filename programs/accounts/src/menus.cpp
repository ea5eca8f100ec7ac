// The start screen and the menus of ZANOTOTS.
#include "common/frame.h"
#include "common/memory_files.h"
#include "accounts/zanotots.h"
#include "datafile/picture.h"
#include "runtime/keys.h"
#include "runtime/run.h"
#include "runtime/values.h"

namespace zano::tots {


void START_UP() {
  Runtime& rt = runtime();
  MenuSpec m;
  m.screen.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 7, 0};
  m.screen.help = "STARTHLP";
  m.screen.texts = {{9, 62, "version 3.1"}, {10, 64, "network"}, {22, 36, "F1 for HELP"}};
  m.items = {{"Start Program", 16, 35}, {"Exit Program; Are you sure?", 20, 29}};
  m.actions = {[] {
                 MAIN_MENU();
                 return false;
               },
               [] { return true; }};
  m.esc_leaves = false;
  m.ctrl_enter = true;
  m.on_open = [&rt](EntryScreen&) {
    MEMGET();
    MEMGET2();
    MEMGET4();
    hand_endlogo_to_exit("ZANOTOTS");
    Screen& s = rt.screen();
    s.frame(1, 1, 11, 80, Frame::kDouble);
    draw_banner(4, 23);
  };
  m.refresh = [&rt](EntryScreen&) {
    rt.screen().text(14, 34, fit(user_config().get_raw("USER_NAME"), 30));
  };
  run_menu(rt, std::move(m));
}

void MAIN_MENU() {
  Runtime& rt = runtime();
  MenuSpec m;
  m.screen.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 7, 0};
  m.screen.help = "MAINHLP";
  std::string band(78, '\xDC');
  m.screen.texts = {{1, 3, "Available Memory:"},
                    {3, 2, band},
                    {4, 32, "ZANOTOTS  Main Menu"},
                    {5, 2, std::string(78, '\xDF')},
                    {22, 15, "Highlight desired function and press Enter to select"}};
  m.items = {{"Master File", 8, 36},
             {"Patient Encounter Forms", 10, 30},
             {"Ledgers & Statements", 12, 31},
             {"Blank Screen", 14, 35},
             {"Exit Program", 16, 35}};
  m.actions = {[] { MASTER_MENU(); return false; },
               [] { ENCNTR_MENU(); return false; },
               [] { LEDGER_MENU(); return false; },
               [] { BLNK_SCR(); return false; },
               [] { return true; }};
  m.esc_leaves = false;
  m.ctrl_enter = true;
  m.refresh = [&rt](EntryScreen&) {
    Screen& s = rt.screen();
    s.text(1, 21, right_justify(pad(std::to_string(available_memory()), 7)));
    s.text(25, 3, fit(picture_text("@D4", today()), 21));
    s.text(25, 72, picture_text("@T3", clock_time()));
  };
  run_menu(rt, std::move(m));
}

void MASTER_MENU() {
  MenuSpec m;
  m.screen.window = {0, 0, 11, 45, Frame::kDouble, {}, 15, 1};
  m.screen.help = "MSTRMENU";
  m.screen.texts = {{2, 10, "Enter or Edit Master Record"}};
  m.items = {{"Find Record by Name", 5, 14},
             {"Find Record by ID Number", 7, 12},
             {"Return to Main Menu", 9, 14}};
  m.actions = {[] { SHO_NAME(); return false; },
               [] { SHO_ID(); return false; },
               [] { return true; }};
  run_menu(runtime(), std::move(m));
}

void ENCNTR_MENU() {
  MenuSpec m;
  m.screen.window = {0, 0, 12, 54, Frame::kDouble, {}, 15, 1};
  m.screen.help = "ENCMENU";
  m.screen.texts = {{2, 5, "Note: To process an Encounter Form, an entry"},
                    {3, 5, "for the patient must exist in the Master File."}};
  m.items = {{"Create/Edit/Delete Encounter Form", 6, 12},
             {"Select Form by Encounter Number", 8, 13},
             {"Return to Main Menu", 10, 19}};
  // FB_TBL and SHO_ENCNTRS come with the encounter lists.
  m.actions = {nullptr, nullptr, [] { return true; }};
  run_menu(runtime(), std::move(m));
}

void LEDGER_MENU() {
  MenuSpec m;
  m.screen.window = {0, 0, 19, 50, Frame::kSingle, {}, 15, 1};
  m.screen.help = "LDGRMENU";
  m.screen.texts = {{2, 15, "Ledger & Statement Menu"}};
  m.items = {{"Display/Print Individual Patient Ledger", 5, 7},
             {"Post Credits & Adjustments to Account", 7, 8},
             {"Select Claim Type", 9, 18},
             {"Display/Print Ledgers by Claim Type", 11, 8},
             {"Batch Print Diskfile Statement Reports", 13, 7},
             {"Delete Diskfile Statement Reports", 15, 10},
             {"Return to Main Menu", 17, 17}};
  // Items 1 to 4 (SEL_LDGR, PT_LDGR, GET_TYPE, SHO_LDGR) come with the ledgers.
  m.actions = {nullptr,
               nullptr,
               nullptr,
               nullptr,
               [] { G_RUNPROC("LGRGRP.EXE"); return false; },
               [] { G_RUNPROC("DELSTAT.EXE"); return false; },
               [] { return true; }};
  run_menu(runtime(), std::move(m));
}

void BLNK_SCR() {
  Runtime& rt = runtime();
  ScreenSpec spec;
  uint8_t black = make_attr(0, 0);
  spec.window = {1, 1, kScreenRows, kScreenCols, Frame::kSingle, {}, 0, 0};
  spec.help = "BLNKHLP";
  spec.texts = {{7, 35, "Blanks Screen", black}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 2;
  pause.col = 2;
  pause.prompt = " ";
  pause.attr = black;
  spec.fields = {hidden, pause, hidden};
  EntryScreen scr(rt, spec);
  scr.open();
  rt.screen().hide_cursor();
  scr.select(2);
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    int k = rt.last_key();
    if (scr.alerted() && k == key::kCtrlEsc) break;
    if (scr.field() == 1) {
      if (k == key::kEsc) break;
    } else if (scr.field() == 2) {
      if (k != key::kEnter && k != key::kCtrlEnter && k != key::kEditAll) {
        rt.beep();
        scr.select(2);
      }
    } else if (scr.field() == 3) {
      FORM_ACTION = 0;
      break;
    }
  }
  scr.close();
}

}  // namespace zano::tots
