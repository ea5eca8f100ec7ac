// The start window, the menus, the other-income question and the advice
// windows of ZANOFIN.
#include "common/memory_files.h"
#include "finance/help_topics.h"
#include "finance/windows.h"
#include "finance/zanofin.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::finance {

// Shows the texts and waits on a pause field set between two hidden ones, which catch the user
// leaving backwards or forwards. Enter runs on to the last field and closes; Ctrl-Esc closes from
// any field, and Esc closes directly at the pause only when esc_closes is set.
void advice_window(const WindowSpec& window, std::vector<ScreenText> texts, std::string pause, int pause_row,
                   int pause_col, bool esc_closes) {
  Runtime& rt = runtime();
  SavedFormAction kept;
  ScreenSpec spec;
  spec.window = window;
  spec.texts = std::move(texts);
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  hidden.row = pause_row;
  hidden.col = pause_col;
  FieldSpec p;
  p.kind = FieldKind::kPause;
  p.row = pause_row;
  p.col = pause_col;
  p.prompt = std::move(pause);
  // The order of these calls is the order of the fields, and the loop below tells them apart by
  // the ids returned.
  const FieldId first = spec.add(hidden), pause_field = spec.add(p), last = spec.add(hidden);
  EntryScreen scr(rt, spec);
  // A key left over from the caller's screen must not count as an answer here.
  rt.set_last_key(0);
  scr.open();
  rt.screen().hide_cursor();
  scr.select(pause_field);
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    const int k = rt.last_key();
    if (scr.alerted() && k == key::kCtrlEsc) break;
    // On the leading field Esc closes the window, while any other key sends the user back to the
    // pause.
    if (scr.field() == first) {
      if (k == key::kEsc) break;
      scr.select(pause_field);
    } else if (scr.field() == pause_field) {
      if (k == key::kEnter || k == key::kCtrlEnter || (esc_closes && k == key::kEsc)) {
        if (k == key::kEsc) break;
        continue;  // on to the last field
      }
      // A key that is not an answer only beeps, and the window stays up.
      rt.beep();
      scr.select(pause_field);
    } else if (scr.field() == last) {
      break;
    }
  }
  scr.close();
}

void message_window(const std::string& text) { runtime().message_box(text); }

// Start Program leads to MAIN_MENU; the exit item carries no procedure. With esc_returns off, Esc
// alone does not leave the program.
void START_UP() {
  Runtime& rt = runtime();
  MenuSpec m;
  m.window = {1, 1, kScreenRows, kScreenCols, Frame::kSingle, {}, 7, 0};
  m.texts = {{2, 18, "ZANOTOTS: Practice Finance Module; Version 3.1"}};
  m.items = {{"Start Program", 9, 35, MAIN_MENU}, {"Exit Program; Are you sure?", 13, 28, nullptr}};
  m.esc_returns = false;
  m.ctrl_enter = true;
  m.on_open = [](MenuScreen&) {
    MEMGET4();
    hand_endlogo_to_exit("ZANOFIN");
  };
  MenuScreen(rt, std::move(m)).run();
}

// The items that call G_RUNPROC start separate programs, while ACC_REC, CSH_CNTRL, NSF_ADVICE and
// AR_FOM are procedures called directly. The other-income question belongs to on_open, so it comes
// up whenever this menu opens.
void MAIN_MENU() {
  Runtime& rt = runtime();
  MenuSpec m;
  m.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 7, 0};
  m.help = fin_help("MAINMEN");
  m.texts = {{1, 3, "available memory:"},
             {3, 2, std::string(60, '\xDC')},
             {4, 2, "\xDB"},
             {4, 30, "ZANOTOTS Finance Module"},
             {4, 61, "\xDB"},
             {5, 2, std::string(60, '\xDF')},
             {5, 66, "F1 Help"},
             {7, 65, " F2 Rpts "},
             {22, 15, "Highlight desired function and press Enter to select"}};
  m.items = {{"Extract Records for Today", 7, 29, [] { G_RUNPROC("EXTRACT.EXE"); }},
             {"Daily Log Report", 9, 33, [] { G_RUNPROC("PRNTDLG.EXE"); }},
             {"Accounts Receivable Control", 11, 28, ACC_REC},
             {"Daily Cash Control", 13, 32, CSH_CNTRL},
             {"Instructions for NSF Check", 15, 28, NSF_ADVICE},
             {"Enter First of Month A\\R Value", 17, 26, AR_FOM},
             {"Exit Program", 19, 35, nullptr}};
  m.esc_returns = false;
  m.ctrl_enter = true;
  // F2 is not an item of the menu, so it has to be named here to reach on_key, which opens the
  // reports menu.
  m.keys = {key::fn(2)};
  m.on_key = [](MenuScreen&, int k) {
    if (k != key::fn(2)) return;
    SavedFormAction kept;
    RPTS_MENU();
  };
  m.on_open = [&rt](MenuScreen&) {
    // The frame spans rows 4 to 8 and columns 64 to 74, round both key hints, which are drawn
    // again after it.
    rt.screen().frame(4, 64, 5, 11, Frame::kSingle);
    rt.screen().text(5, 66, "F1 Help");
    rt.screen().text(7, 65, " F2 Rpts ");
    QUERY();
    rt.set_last_key(0);  // a key that left the question is not the menu's
    rt.screen().hide_cursor();
  };
  // Free memory, date and time change while the menu stands open, so they are drawn on each pass
  // and not kept among the fixed texts.
  m.on_pass = [&rt](MenuScreen&) {
    Screen& s = rt.screen();
    s.text(1, 21, available_memory_text());
    s.text(25, 3, fit(picture_text("@D4", today()), 21));
    s.text(25, 72, picture_text("@T3", clock_time()));
  };
  MenuScreen(rt, std::move(m)).run();
}

// N closes the window at once; Y runs OTH_REV and then closes through the last field. Only the
// last field sets FORM_ACTION to 0, so after N, Esc or Ctrl-Esc this procedure has not touched it.
void QUERY() {
  Runtime& rt = runtime();
  ScreenSpec spec;
  spec.window = {0, 0, 8, 52, Frame::kDouble, {}, 15, 1};
  spec.help = fin_help("QORHLP");
  spec.texts = {{4, 7, "Do you want to enter Other Income?"}, {6, 39, " F1 HELP "}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  hidden.row = 4;
  hidden.col = 45;
  FieldSpec menu;
  menu.kind = FieldKind::kMenu;
  menu.items = {{"N", 4, 45}, {"Y", 4, 47}};
  menu.menu_binds_text = true;
  // The menu writes the chosen text straight into the program-wide ENTER_OR, which the tests below
  // read and which keeps the answer after the window has closed.
  menu.value = bind_text(ENTER_OR);
  const FieldId first = spec.add(hidden), answer = spec.add(menu), last = spec.add(hidden);
  EntryScreen scr(rt, spec);
  rt.set_last_key(0);
  scr.open();
  scr.show();
  rt.screen().hide_cursor();
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.alert(key::kCtrlEnter);
    scr.accept();
    const int k = rt.last_key();
    if (k == key::kCtrlEsc) break;
    // Ctrl-Enter does not close the window by itself: the entry is taken in and the loop goes
    // round, so the answer still has to pass the tests below.
    if (scr.alerted() && k == key::kCtrlEnter) {
      scr.update();
      scr.select();
      scr.select_all();
      continue;
    }
    if (scr.field() == first) {
      if (k == key::kEsc) break;
    } else if (scr.field() == answer) {
      if (ENTER_OR == "N") break;
      if (ENTER_OR == "Y") {
        OTH_REV();
        // Going to the last field ends the loop on the next pass, so the question is not put again
        // after OTH_REV.
        scr.select(last);
        continue;
      }
      // Neither N nor Y: the answer is emptied and asked for again, so no other text is accepted.
      rt.beep();
      ENTER_OR.clear();
      scr.show(answer);
      scr.select(answer);
    } else if (scr.field() == last) {
      FORM_ACTION = 0;
      break;
    }
  }
  scr.close();
}

// Each report is a program of its own started through G_RUNPROC. Unlike the two menus above, this
// one leaves esc_returns at its default.
void RPTS_MENU() {
  MenuSpec m;
  m.window = {6, 16, 17, 50, Frame::kSingle, {}, 15, 1};
  m.help = fin_help("RPTSHLP");
  m.texts = {{2, 16, "Special Reports Menu"}, {16, 3, "F1 HELP"}};
  m.items = {{"Select Records for Month", 5, 14, [] { G_RUNPROC("MTHSEL.EXE"); }},
             {"Monthly Business Summary", 7, 14, [] { G_RUNPROC("MTHRUN.EXE"); }},
             {"Office Charge Analysis", 9, 15, [] { G_RUNPROC("OCHGMON.EXE"); }},
             {"Check Outstanding Balances", 11, 13, [] { G_RUNPROC("PRNTOB.EXE"); }},
             {"Account Aging Analysis", 13, 15, [] { G_RUNPROC("ACCTAGE.EXE"); }},
             {"Exit this Menu", 15, 19, nullptr}};
  m.ctrl_enter = true;
  MenuScreen(runtime(), std::move(m)).run();
}

void NSF_ADVICE() {
  std::vector<ScreenText> t = {
      {2, 21, "INSTRUCTIONS FOR NSF CHECK"},
      {4, 7, "If check is re-deposited, on a separate deposit slip,"},
      {5, 10, "NO action is taken assuming the check will clear."},
      {7, 7, "If check is determined to be totally uncollectable,"},
      {8, 10, "then payment must be taken out of the system."},
      {9, 10, "Do this per the following instructions:"},
      {11, 8, "- On today's date, post a \"negative ROA\" to the patient"},
      {12, 10, "account in the amount of the bad check."},
      {14, 8, "- At close-out, the Cash Control Summary will compute"},
      {15, 10, "Today's ROA and the Closing Cash on Hand to be less"},
      {16, 10, "than the actual counted cash on hand. (The amount"},
      {17, 10, "less will obviously be the amount of the bad check.)"},
      {18, 10, "Do nothing until the next day."},
      {20, 8, "- On the next day, at close-out, increase the"},
      {21, 10, "Beginning Cash on Hand by the amount in question."},
      {22, 10, "This completes the task."},
      {24, 20, "Press Enter or Esc to continue"},
  };
  // The pause prompt is blank because the last text already names the keys, and esc_closes is true
  // to agree with that text.
  advice_window({1, 7, 25, 67, Frame::kDouble, {}, 15, 1}, std::move(t), " ", 24, 65, true);
}

// With esc_closes false, Esc at the pause does not close the window at once, in line with a prompt
// that asks for two presses.
void USER_ADV() {
  advice_window({5, 16, 16, 51, Frame::kSingle, {}, 15, 4},
                {{2, 18, "Wait a Minute !!!"},
                 {4, 4, "It looks like you are trying to edit"},
                 {5, 4, "month-to-date figures from a prior date."},
                 {6, 4, "This cannot be done; it would destroy the"},
                 {7, 4, "accounting audit trail."},
                 {9, 4, "You can only edit the most recent set of"},
                 {10, 4, "month-to-day figures; those on the last line"},
                 {11, 4, "of the table. These would either be for today,"},
                 {12, 4, "or if today's figures have not been entered"},
                 {13, 4, "yet, figures for the last business day."}},
                "Press Esc twice to return to table", 15, 10, false);
}

void USER_ADV2() {
  advice_window({0, 0, 8, 50, Frame::kDouble, {}, 15, 4},
                {{3, 5, "You are required to enter the amount shown"}, {4, 5, "(blinking) as Other Income."}},
                "Press Enter to continue . . .", 6, 5, false);
}

// No return value tells the caller whether the user went on with Enter or backed out with Esc.
void USER_ADV3() {
  advice_window({0, 0, 11, 49, Frame::kDouble, {}, 15, 4},
                {{3, 5, "You are about to enter or change an Other"},
                 {4, 5, "Income value. Are you sure your want to"},
                 {5, 5, "do this?"},
                 {7, 5, "Press Esc twice to revise your entry."}},
                "Press Enter to continue.", 9, 5, false);
}

}  // namespace zano::finance
