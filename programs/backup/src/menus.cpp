// The two back-up menus on the menu shape. The jobs they run by name are
// zanobackup under its eleven names (docs/backup.md).
#include "backup/menus.h"

#include "backup/help_topics.h"
#include "common/frame.h"
#include "common/menu_screen.h"
#include "runtime/entry.h"
#include "runtime/keys.h"

namespace zano::backup {

namespace {

// Makes a menu action that starts the job only when the item is chosen. It keeps the pointer, not
// a copy of the text, so name must outlive the menu; the string literals passed here do.
std::function<void()> run(const char* name) {
  return [name] { G_RUNPROC(name); };
}

// CP437 line pieces.
constexpr char kH = '\xC4', kV = '\xB3';

}  // namespace

// Shows the advice page and returns true if the user goes on, false if he aborts. The page has one
// visible stop, the pause field, between two hidden fields: landing on the first means back, on
// the last means forward.
bool FIRST_ADV() {
  Runtime& rt = runtime();
  ScreenSpec spec;
  spec.window = {3, 9, 19, 63, Frame::kSingle, {}, -1, -1};
  spec.texts = {{2, 16, "-=["},
                {2, 20, "Back-Up for DOS Version 6+"},
                {2, 47, "]=-"},
                {4, 6, "The following menu is a shell for running Microsoft"},
                {5, 6, "MSBACKUP.EXE. This back-up program is found in DOS"},
                {6, 6, "version 6.x or higher."},
                {8, 6, "If you are using an earlier version of DOS, our older"},
                {9, 6, "back-up routine,"},
                {9, 23, "ZANOBAK.EXE, should be installed."},
                {11, 23, "-=[ Please Note! ]=-"},
                {13, 6, "This routine should NOT be run across a network or"},
                {14, 6, "on a redirected drive. Run the routine on the drive"},
                {15, 6, "that contains the data files to be backed-up."}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 18;
  pause.col = 6;
  pause.prompt = "Press Enter to continue; Esc to abort ...";
  // The order of these calls is the order of the fields, and the loop below relies on the pause
  // field standing between the two hidden ones.
  const FieldId first = spec.add(hidden), pause_field = spec.add(pause), last = spec.add(hidden);
  EntryScreen scr(rt, spec);
  scr.open();
  // The line across row 10, joined to the frame.
  Screen& s = rt.screen();
  // Covers columns 1 to 63, the full width of the window, so it overwrites the frame at both ends.
  // The two tee pieces must therefore be drawn after it.
  s.hline(10, 1, 63, uint8_t(kH));
  s.text(10, 1, "\xC3");
  s.text(10, 63, "\xB4");
  scr.select(pause_field);
  bool go_on = false;
  for (;;) {
    // The alert keys are cleared and set again on every pass, so each accept() starts with just
    // these two.
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.alert(key::kCtrlEnter);
    scr.accept();
    int k = rt.last_key();
    // Both tests are needed: the last key alone does not show that an alert ended the input.
    if (scr.alerted() && k == key::kCtrlEsc) break;
    if (scr.field() == first) {
      break;  // Esc on the pause field stepped back: abort
    } else if (scr.field() == pause_field) {
      if (k == key::kEnter || k == key::kCtrlEnter || k == key::kEditAll) {
        // Does not leave the loop itself; the next pass finds the last field current and sets
        // go_on there.
        scr.select(last);
      } else {
        // Any other key that ends the pause field beeps and returns to it, so the page cannot be
        // passed by accident.
        rt.beep();
        scr.select(pause_field);
      }
    } else if (scr.field() == last) {
      go_on = true;
      break;
    }
  }
  // Both ways out of the loop come here, so the page is closed before the result is returned.
  scr.close();
  return go_on;
}

void BEGIN() {
  Runtime& rt = runtime();
  MenuSpec m;
  m.window = {4, 1, 18, 80, Frame::kDouble, {}, -1, -1};
  m.help = nubk_help("OPMENU");
  m.texts = {{1, 26, " Back-Up Menu Shell for DOS 6+"},
             {4, 46, "*** IMPORTANT NOTE ***"},
             {6, 38, "These routines require the presence"},
             {7, 38, "of MSBACKUP.EXE in your DOS directory."},
             {9, 38, "When you get to the opening screen"},
             {10, 38, "in MSBACKUP, press B for backup."},
             {12, 38, "When you get to the next screen,"},
             {13, 38, "press Alt-S to start backup."},
             {17, 37, " F1 HELP "}};
  // These program names carry no drive letter, so job_for_program_name gives them the default
  // target. The exit item has no action.
  m.items = {{"DATA FILE: MASTER.DAT", 4, 4, run("MDATA.BAT")},
             {"DATA FILE: SERVICE.DAT", 6, 4, run("SDATA.BAT")},
             {"FINANCIAL RECORDS", 8, 4, run("FDATA.BAT")},
             {"BACK INSURANCE FORMS", 10, 4, run("IDATA.BAT")},
             {"CODE FILES: DIAGNOSIS & CPT", 12, 4, run("CDATA.BAT")},
             {"EXIT BACK-UP MENU", 15, 4, nullptr}};
  m.ctrl_enter = true;
  // Runs once the menu is open, because the box and lines are drawn straight onto its screen and
  // are not part of the spec.
  m.on_open = [&rt](MenuScreen& menu) {
    Screen& s = rt.screen();
    s.frame(3, 36, 12, 42, Frame::kSingle);
    // The items joined to the note: a stroke from each item to one upright
    // line, and from its middle to the box.
    const int ends[] = {25, 26, 21, 24, 31};
    // The items stand on rows 4, 6, 8, 10 and 12, and each stroke fills up to column 31, next to
    // the upright at 32. The first is 32 - 25 = 7 long.
    for (int i = 0; i < 5; ++i) s.hline(4 + 2 * i, ends[i], 32 - ends[i], uint8_t(kH));
    // Covers rows 5 to 11; the corner pieces close it at rows 4 and 12. The joints at rows 6, 8
    // and 10 replace parts of this line, so they have to come later.
    s.vline(5, 32, 7, uint8_t(kV));
    for (int row : {6, 10}) s.text(row, 32, "\xB4");
    s.text(4, 32, "\xBF");
    s.text(8, 32, "\xC5");
    s.text(12, 32, "\xD9");
    s.hline(8, 33, 3, uint8_t(kH));
    // Replaces one piece of the box's left side, which stands in column 36, where the middle
    // stroke arrives.
    s.text(8, 36, "\xB4");
    // The advice over the menu's window; closed with Esc, the program ends.
    if (!FIRST_ADV()) menu.leave();
  };
  MenuScreen(rt, std::move(m)).run();
}

void START_UP() {
  Runtime& rt = runtime();
  MenuSpec m;
  m.window = {2, 18, 24, 47, Frame::kDouble, {}, -1, -1};
  m.help = bak_help("BKHLP");
  m.texts = {{1, 12, "\xFE"}, {1, 13, "ZANOTOTS BACK-UP MODULE"}, {1, 36, "\xFE"},
             {24, 36, "ver 3.1"}, {3, 21, "DRIVE A"}, {13, 21, "DRIVE B"},
             {23, 6, " F1 HELP "}};
  // The two halves offer the same jobs ten rows apart, and the letter before .EXE picks the drive:
  // ZNBAK_B.EXE runs the ZNBAK kind on drive B. An item added to one half needs its twin in the
  // other.
  m.items = {{"Database & Finance Files", 5, 13, run("ZNBAK_A.EXE")},
             {"Back Insurance Forms", 7, 15, run("INSBAK_A.EXE")},
             {"Diagnosis & CPT Code Files", 9, 12, run("CODBAK_A.EXE")},
             {"Exit Menu", 11, 20, nullptr},
             {"Database & Finance Files", 15, 13, run("ZNBAK_B.EXE")},
             {"Back Insurance Forms", 17, 15, run("INSBAK_B.EXE")},
             {"Diagnosis & CPT Code Files", 19, 12, run("CODBAK_B.EXE")},
             {"Exit Menu", 21, 20, nullptr}};
  // Only an "Exit Menu" item or Ctrl-Esc leaves.
  m.esc_returns = false;
  m.ctrl_enter = true;
  m.on_open = [&rt](MenuScreen&) {
    Screen& s = rt.screen();
    // The boxes are ten rows high, at rows 3 to 12 and 13 to 22, so they touch without
    // overlapping.
    for (int top : {3, 13}) {
      s.frame(top, 6, 10, 36, Frame::kSingle);
      // The drive name stands on the box's top edge, which has just been drawn over the text from
      // the spec, so it is written again.
      s.text(top, 21, top == 3 ? "DRIVE A" : "DRIVE B");
    }
  };
  // The spec is moved into the menu, so m must not be used after this. run() works while rt and
  // the actions are still in scope.
  MenuScreen(rt, std::move(m)).run();
}

// Runs BEGIN as the main procedure of its own Program, which lives until BEGIN has returned.
void ZANONUBK() {
  Program prog(kZanoNubk);
  prog.main_procedure(BEGIN);
}

void ZANOBAK() {
  Program prog(kZanoBak);
  prog.main_procedure(START_UP);
}

}  // namespace zano::backup
