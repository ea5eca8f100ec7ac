// The menus of ZANOSUR and the two windows that set the claim settings of
// the run (CFG31: box 31; SEL_PROV: box 33).
#include "claims/zanosur.h"
#include "common/help_topics.h"
#include "common/form_action.h"
#include "common/memory_files.h"
#include "common/menu_screen.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/values.h"
#include "window_form.h"

namespace zano::claims {

// Runs the two menus and the two windows that fill the claim settings of the run. BASE_MENU leads
// to the encounter list or to INS_MENU, and from there the user reaches the settings windows, the
// claim form and two separate programs. A menu item without a function is the way out of its menu.
// CFG31 and SEL_PROV write straight into the FIELD31 and PROV variables, which outlast the windows
// and are read when a claim is printed, so they have to be set before printing.
void BASE_MENU() {
  Runtime& rt = runtime();
  MenuSpec m;
  m.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 7, 0};
  m.texts = {{1, 3, "Available Memory:"},
             {3, 2, std::string(78, '\xDC')},
             {4, 32, "ZANOSUR  Main Menu"},
             {5, 2, std::string(78, '\xDF')},
             {22, 15, "Highlight desired function and press Enter to select"}};
  m.items = {{"Encounter Forms", 9, 34, FB_TBL},
             {"Insurance Billing", 12, 33, INS_MENU},
             {"Exit Program", 15, 35, nullptr}};
  // Esc does not leave the main menu; "Exit Program" is the item that ends it.
  m.esc_returns = false;
  m.ctrl_enter = true;
  m.on_open = [](MenuScreen&) {
    MEMGET(kUserConfigShortLength);
    hand_endlogo_to_exit("ZANOSUR");
  };
  // Painted again on each pass, so memory, date and clock keep up while the menu stands. The date
  // is held to 21 columns so that a shorter text covers a longer one.
  m.on_pass = [&rt](MenuScreen&) {
    Screen& s = rt.screen();
    s.text(1, 21, available_memory_text());
    s.text(25, 3, fit(picture_text("@D4", today()), 21));
    s.text(25, 72, picture_text("@T3", clock_time()));
  };
  MenuScreen(rt, std::move(m)).run();
}

void INS_MENU() {
  MenuSpec m;
  m.window = {5, 16, 17, 51, Frame::kDouble, {}, 15, 1};
  m.help = main_help("IMENUHLP");
  m.texts = {{2, 9, "INSURANCE MENU: Press"}, {2, 31, " F1 "}, {2, 36, "for HELP"}};
  // The two batch entries need a lambda because an item's function takes no argument, while
  // G_RUNPROC needs the program's name.
  m.items = {{"Set Provider Number", 5, 17, SEL_PROV},
             {"Field 31 HCFA Form", 7, 18, CFG31},
             {"Process Insurance Form", 9, 16, EFRM_HCFA},
             {"Batch Print Insurance Forms", 11, 13, [] { G_RUNPROC("GRPRNT.EXE"); }},
             {"Store Back Insurance Forms", 13, 14, [] { G_RUNPROC("MOVINS.EXE"); }},
             {"Return to Main Menu", 15, 17, nullptr}};
  MenuScreen(runtime(), std::move(m)).run();
}

// Both fields are bound to the run's variables themselves, so there is no copy to hand back.
// Either may stay blank: claim_form_band then prints blanks in its place.
void CFG31() {
  WindowFormSpec w;
  w.screen.window = {5, 16, 17, 51, Frame::kSingle, {}, 15, 1};
  w.screen.texts = {{2, 11, "-=< Field 31: HCFA 1500 Form >=-"},
                    {4, 5, "Some insurance carriers allow typewritten"},
                    {5, 5, "entry of name for \"Signed\" in Field 31."},
                    {6, 5, "If so, you may enter the name below: this"},
                    {7, 5, "entry will be valid until you change it or"},
                    {8, 5, "exit the insurance module."},
                    {10, 5, "You may also enter the \"Date\" for Field 31."},
                    {12, 7, "Name for Field 31:"},
                    {13, 7, "Date for Field 31:"}};
  FieldSpec name;
  name.row = 12;
  name.col = 26;
  name.picture = "@S20";
  name.value = bind_text(FIELD31_NAME);
  w.add(name);
  FieldSpec date;
  date.row = 13;
  date.col = 26;
  date.picture = "@D1B";
  date.value = bind_long(FIELD31_DATE);
  w.add(date);
  w.pause_row = 15;
  w.pause_col = 15;
  w.pause_prompt = "Press Enter to continue";
  // The values are the run's own: whatever is completed stays, also after Ctrl-Esc.
  w.on_field = [](WindowForm& f, int, int) { f.screen().update(); };
  WindowForm(runtime(), std::move(w)).run();
  // Runs however the window was left, and drops blanks the entry field may have added.
  FIELD31_NAME = clip(FIELD31_NAME);
}

// Each field can be typed or, with F9, picked from the provider list. A pick also fills the fields
// that follow from it, while on_field refuses a blank one.
void SEL_PROV() {
  WindowFormSpec w;
  w.screen.window = {5, 18, 18, 47, Frame::kDouble, {}, 15, 1};
  w.screen.help = main_help("PRVHLP");
  w.screen.texts = {{2, 9, "Insurance Plan & Provider Number"},
                    {3, 11, "Press"}, {3, 18, "F9"}, {3, 22, "to show selections"},
                    {4, 11, "Press"}, {4, 18, "F1"}, {4, 22, "for Help"},
                    {8, 10, "Insurance Plan:"},
                    {10, 10, "Provider Number:"},
                    {12, 10, "Individual or Group:"}};
  // The width goes into the picture: 12 is also the width of the number's cell on the form, and 3
  // fits the texts "Ind" and "Grp" that claim_form_band looks for.
  auto entry = [](std::string& v, int row, int col, int width) {
    FieldSpec f;
    f.row = row;
    f.col = col;
    f.picture = "@S" + std::to_string(width);
    f.value = bind_text(v);
    return f;
  };
  const FieldId plan = w.add(entry(PROV_PLAN, 8, 26, 10));
  const FieldId number = w.add(entry(PROV_NUMBER, 10, 27, 12));
  const FieldId group = w.add(entry(PROV_INDVSGRP, 12, 31, 3));
  w.pause_row = 16;
  w.pause_col = 13;
  w.pause_prompt = "Press Enter to Continue";
  w.keys = {key::fn(9)};
  w.on_key = [plan, number, group](WindowForm& f, int field, int k) {
    // Other keys, and F9 on the pause field, are left alone.
    if (k != key::fn(9) || (field != plan && field != number && field != group)) return;
    // Must precede the pick, which starts the list at the variable's value and so needs what was
    // just typed.
    f.screen().update();
    // The list opens at the value of the field (its earlier parts cleared).
    const bool picked = field == plan     ? pick_record(PROVIDER.file(), PROVIDER.decl(), "PRO:PROV_KEY",
                                                        "PRO:PLAN_NAME", PROV_PLAN, SHO_PROV)
                        : field == number ? pick_record(PROVIDER.file(), PROVIDER.decl(), "PRO:PROV_KEY",
                                                        "PRO:PROV_NO", PROV_NUMBER, SHO_PROV)
                                          : pick_record(PROVIDER.file(), PROVIDER.decl(), "PRO:PROV_KEY",
                                                        "PRO:INDVSGRP", PROV_INDVSGRP, SHO_PROV);
    // Without a choice the three settings are left alone and the same field is edited again.
    if (!picked) {
      f.screen().select(field);
      return;
    }
    RecordView p = PROVIDER.rec();
    // A pick at the plan fills all three settings, one at the number fills number and group, and
    // one at the group fills the group only, so values already settled above the field stay.
    if (field == plan) PROV_PLAN = p.get_string("PRO:PLAN_NAME");
    if (field == plan || field == number) PROV_NUMBER = p.get_string("PRO:PROV_NO");
    PROV_INDVSGRP = p.get_string("PRO:INDVSGRP");
    f.screen().show();
    // Goes on to what is still open: after a plan nothing is, so the pause follows; after a number
    // comes the group; at the group the field stays.
    f.screen().select(field == plan ? f.pause_field() : field == number ? group : field);
  };
  // All three are needed: a blank field beeps, says why and is edited again.
  static std::string why;
  // The text is static and would otherwise show the last message of an earlier visit.
  why.clear();
  w.add(display(14, 10, [] { return why; }, "@S36"));
  w.on_field = [plan, number](WindowForm& f, int field, int) {
    f.screen().update();
    // Emptied before the test, so the message goes away once the field is filled.
    why.clear();
    if (clip(f.screen().field_text(field)).empty()) {
      why = field == plan     ? "Insurance plan may not be blank"
            : field == number ? "Provider number may not be blank"
                              : "Individual or group may not be blank";
      f.runtime().beep();
      f.screen().select(field);
    }
  };
  WindowForm(runtime(), std::move(w)).run();
  // SEL_PROV too clips its values after any way out, since claim_form_band prints them later.
  PROV_PLAN = clip(PROV_PLAN);
  PROV_NUMBER = clip(PROV_NUMBER);
  PROV_INDVSGRP = clip(PROV_INDVSGRP);
}

}  // namespace zano::claims
