// ZANOCSTM's main procedure, the customization menu, the access password
// window and the practice configuration form.
#include <string.h>

#include <cstdlib>

#include "codes/zanocstm.h"
#include "common/memory_files.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/settings.h"
#include "runtime/values.h"

namespace zano::cstm {

std::string PASSWORD_ENTRY;

namespace {

// USER_CFG's pause field sounds the bell for a key outside these three.
bool accepts(int k) { return k == key::kEnter || k == key::kCtrlEnter || k == key::kEditAll; }

// Builds a field without an entry of its own. The forms put one before and one after their real
// fields: arriving at the first with Esc cancels, arriving at the last means the user went through
// the form.
FieldSpec hidden(int row = 0, int col = 0) {
  FieldSpec f;
  f.kind = FieldKind::kHidden;
  f.row = row;
  f.col = col;
  return f;
}

// Overwrites the typed password before the string lets it go.
void wipe_password() {
  // The bytes are overwritten while size() still covers them, since clear() alone would leave them
  // in the buffer. explicit_bzero is used because a plain memset before a clear may be optimised
  // away.
  if (!PASSWORD_ENTRY.empty()) explicit_bzero(PASSWORD_ENTRY.data(), PASSWORD_ENTRY.size());
  PASSWORD_ENTRY.clear();
}

// A text field of a settings group, as its bytes.
Binding bind_group_text(Record& group, TextLabel label) {
  // The lambdas keep the record's address, not a copy, so the record must outlive the form. What
  // the form stores through the binding lands directly in that record.
  Record* g = &group;
  return {[g, label] { return g->get_raw(label); }, [g, label](std::string_view t) { g->set_string(label, t); }, {}};
}

// The telephone of the configuration: a whole number of up to 13 digits,
// entered by the patients' telephone pattern, blank when zero.
Binding bind_telephone(Record& group) {
  Record* g = &group;
  return {[g] {
            int64_t n = g->get_scaled("TELEPHONE", 0);
            return std::to_string(n);
          },
          [g](std::string_view t) {
            // Only digits count, so the pattern's brackets and dash fall away: "(217)555-0199"
            // becomes 2175550199. Text without digits gives 0. The limit on n stops further digits
            // from being added once 13 are held, which keeps the number far from overflow.
            int64_t n = 0;
            for (char c : t)
              if (c >= '0' && c <= '9' && n < 999999999999LL) n = n * 10 + (c - '0');
            g->set_scaled("TELEPHONE", n, 0);
          },
          {}};
}

// Binds straight to the shared user_config() record; `label` must name one of its text fields. The
// width only goes into the picture, so 29 gives "@S29".
FieldSpec config_entry(int row, int col, TextLabel label, int width, std::string_view help) {
  FieldSpec f;
  f.kind = FieldKind::kEntry;
  f.row = row;
  f.col = col;
  f.picture = "@S" + std::to_string(width);
  f.value = bind_group_text(user_config(), label);
  f.help = std::string(help);
  return f;
}

}  // namespace

// `p` is local, so the program object is gone by the time main() runs the exit procedures.
void ZANOCSTM() {
  Program p(kZanoCstm);
  p.main_procedure(START_UP);
}

// Fills a MenuSpec with data and callbacks and hands it to MenuScreen, whose run() holds control
// until the user leaves. The lambdas that capture `rt` by reference are valid because the run time
// outlives this call.
void START_UP() {
  Runtime& rt = runtime();
  MenuSpec m;
  m.window = {1, 1, kScreenRows, kScreenCols, Frame::kSingle, {}, 7, 0};
  m.help = std::string(cstm_help("STARTHLP"));
  m.texts = {{1, 27, "ZANOTOTS: Customization Menu"},
             {2, 67, "Version 3.1"},
             {20, 4, " F1 HELP"},
             {21, 4, " F2 User Config"},
             {22, 4, " F3 Printer Config "},
             {25, 29, "available memory"},
             {25, 46, ":"}};
  m.items = {{"Update Claim or Account Types", 3, 27, CLM_LIST},
             {"Update Diagnosis Codes", 5, 30, LIST_DX},
             {"Update Diagnosis Categories", 7, 28, CAT_LIST},
             {"Update CPT Codes\\Descriptions\\Charges", 9, 23, LIST_CODES},
             {"Update CPT Categories", 11, 31, CPT_CATLIST},
             {"Update City List", 13, 33, CITY_LIST},
             {"Update Zipcode List", 15, 32, Z_LIST},
             {"Update Doctor List", 17, 32, DR_LIST},
             {"Insurance Provider Numbers", 19, 28, PRONO_LIST},
             {"HCFA Claim Types", 21, 33, HCFA_LIST},
             {"Exit Program", 23, 35, nullptr}};
  // Esc does not leave this menu; the last item, which has no procedure, is the way out.
  m.esc_returns = false;
  m.ctrl_enter = true;
  // Keys listed here are the ones on_key tests for, so a new function key needs an entry in both
  // places and a line in the texts above.
  m.keys = {key::fn(2), key::fn(3)};
  m.on_key = [](MenuScreen&, int k) {
    // PW_FORM overwrites FORM_ACTION with kChange and kDone, hence the guard around the whole
    // handler.
    SavedFormAction saved;
    if (k == key::fn(2))
      PW_FORM();
    else if (k == key::fn(3))
      PMENU();
  };
  m.on_open = [&rt](MenuScreen&) {
    // The box spans rows 19 to 24 and columns 3 to 25, around the three F-key hints at rows 20 to
    // 22.
    rt.screen().frame(19, 3, 6, 23, Frame::kDouble);
    MEMGET();
    MEMGET2();
    MEMGET3();
    MEMGET4();
  };
  // Written again on each pass, just right of the ":" at column 46, because the figure can change
  // while the menu is up.
  m.on_pass = [&rt](MenuScreen&) { rt.screen().text(25, 47, available_memory_text()); };
  MenuScreen(rt, std::move(m)).run();
}

// Opens USER_CFG only after a correct password. Each turn of the loop accepts one field and then
// acts on the field and key it ended with; `passed` carries the result of the check from the
// password field to the hidden last field, where the configuration is opened.
void PW_FORM() {
  Runtime& rt = runtime();
  ScreenSpec spec;
  spec.window = {12, 20, 8, 42, Frame::kDouble, {}, 15, 4};
  spec.help = std::string(cstm_help("PASSHLP"));
  spec.texts = {{3, 9, "Enter Password:"}, {7, 2, " F1 Help "}};
  FieldSpec entry;
  entry.kind = FieldKind::kEntry;
  entry.row = 3;
  entry.col = 25;
  entry.picture = "@S10";
  entry.value = bind_text(PASSWORD_ENTRY);
  entry.masked = true;
  // The entry covers columns 25 to 34, so the last hidden field sits right behind it at 35. The
  // returned ids are what the loop compares with scr.field().
  const FieldId first = spec.add(hidden(3, 25)), password = spec.add(entry), last = spec.add(hidden(3, 35));
  constexpr int kMessageRow = 5, kMessageCol = 4;
  EntryScreen scr(rt, spec);
  rt.set_last_key(0);
  // Emptied before the window is drawn, so the entry starts blank whatever an earlier use left.
  wipe_password();
  scr.open();
  scr.show();
  bool failed = false;  // the last check refused what was typed
  bool passed = false;  // the check just made accepted it: USER_CFG may open
  for (;;) {
    // The blank string has the same 36 characters as the message, so it erases it completely once
    // `failed` is false again.
    rt.screen().text(kMessageRow, kMessageCol, failed ? "Enter Correct Password or Press Esc!" : std::string(36, ' '));
    scr.clear_alerts();
    scr.alert(key::kCtrlEnter);
    scr.alert(key::kCtrlEsc);
    scr.accept();
    const int k = rt.last_key();
    const int fld = scr.field();
    if (k == key::kCtrlEsc) break;
    if (scr.alerted() && k == key::kCtrlEnter) {
      // Ctrl-Enter stores what was typed and runs through the fields again instead of accepting
      // the window; the password check is still made at its own field.
      scr.update();
      scr.select_all();
      continue;
    }
    if (fld == first) {
      if (k == key::kEsc) break;
    } else if (fld == password) {
      passed = access_password_matches(PASSWORD_ENTRY);
      // Wiped right after the check, whatever its result, and shown again so that the entry on the
      // screen is empty too.
      wipe_password();
      scr.show(password);
      failed = !passed;
      if (!passed) {
        rt.tone(125, 100);
        // Selecting the password field keeps a refused user there; without it the loop would go on
        // to the last field.
        scr.select(password);
      }
    } else if (fld == last) {
      // A form action of kDelete closes the window without opening the configuration, even after a
      // correct password.
      if (FORM_ACTION == form_action::kDelete) {
        FORM_ACTION = form_action::kDone;
        break;
      }
      // Only a check made just now opens the configuration: no other way
      // (an edit-all pass, a key) reaches it.
      if (!passed) {
        scr.select(password);
        continue;
      }
      // The pass is used up before USER_CFG runs, so coming back from an abandoned form requires
      // the password again.
      passed = false;
      // USER_CFG sets kDone only at its last field. Starting from kChange lets the test after the
      // call tell a completed form from one left with Esc or Ctrl-Esc.
      FORM_ACTION = form_action::kChange;
      USER_CFG();
      if (FORM_ACTION != form_action::kDone) {
        scr.select(password);
        continue;
      }
      FORM_ACTION = form_action::kDone;
      break;
    }
  }
  // Covers the exits taken before a check, such as Ctrl-Esc with a password half typed.
  wipe_password();
  scr.close();
}

// Edits the shared configuration record in place through the bindings. MEMSAVE is called at the
// pause field, so a user must get that far to save. FORM_ACTION becomes kDone only at the last
// hidden field, which PW_FORM relies on.
void USER_CFG() {
  Runtime& rt = runtime();
  UserConfigRecord& cfg = user_config();
  ScreenSpec spec;
  spec.window = {1, 1, kScreenRows, kScreenCols, Frame::kSingle, {}, 14, 1};
  spec.help = std::string(cstm_help("REG1"));
  spec.texts = {{1, 26, "ZANOTOTS"},
                {1, 35, "User Configuration Form "},
                {2, 67, "Press F1"},
                {3, 67, "for Help"},
                {11, 54, "To Initialize, Press F10"},
                {12, 54, "at first field and then"},
                {13, 54, "type data into fields."},
                {15, 54, "To Clear Data, Press F10"},
                {16, 54, "at first field and then"},
                {17, 54, "press <Enter> thru each"},
                {18, 54, "field."},
                {3, 4, "Practice Name:"},
                {5, 4, "Insurance Form Address:"},
                {6, 8, "Line 1:"},
                {7, 8, "Line 2:"},
                {9, 4, "Tax ID No:"},
                {9, 29, "EIN or SSN?"},
                {11, 4, "Statement Address:"},
                {12, 8, "Line 1:"},
                {13, 8, "Line 2:"},
                {14, 8, "Line 3:"},
                {15, 5, "Telephone:"},
                {16, 4, "Statement ID Info:"},
                {17, 8, "Line 1:"},
                {18, 8, "Line 2:"},
                {19, 8, "Line 3:"},
                {20, 4, "Collection Letter Signature:"},
                {21, 10, "Name:"},
                {22, 9, "Title:"}};
  const FieldId first = spec.add(hidden(22, 15));
  spec.add(config_entry(3, 26, "USER_NAME", 29, cstm_help("REG1")));
  spec.add(config_entry(6, 16, "INS_ADDR1", 29, cstm_help("REG2")));
  spec.add(config_entry(7, 16, "INS_ADDR2", 29, cstm_help("REG2")));
  spec.add(config_entry(9, 15, "TAX_ID", 12, cstm_help("REG3")));
  FieldSpec ein;
  ein.kind = FieldKind::kMenu;
  ein.items = {{"EIN", 9, 46}, {"SSN", 9, 50}};
  // The choice is kept as the item's text, "EIN" or "SSN", and not as its position, so renaming an
  // item changes what is stored.
  ein.menu_binds_text = true;
  ein.value = bind_group_text(cfg, "EIN_SSN");
  ein.help = std::string(cstm_help("REG3"));
  spec.add(ein);
  spec.add(config_entry(12, 16, "STMT_ADDR1", 30, cstm_help("REG4")));
  spec.add(config_entry(13, 16, "STMT_ADDR2", 30, cstm_help("REG4")));
  spec.add(config_entry(14, 16, "STMT_ADDR3", 30, cstm_help("REG4")));
  FieldSpec phone;
  phone.kind = FieldKind::kEntry;
  phone.row = 15;
  phone.col = 16;
  phone.picture = "@P(###)###-####PB";  // blank when zero
  phone.value = bind_telephone(cfg);
  phone.help = std::string(cstm_help("REG4"));
  spec.add(phone);
  spec.add(config_entry(17, 16, "STMT_ID1", 17, cstm_help("REG5")));
  spec.add(config_entry(18, 16, "STMT_ID2", 17, cstm_help("REG5")));
  spec.add(config_entry(19, 16, "STMT_ID3", 17, cstm_help("REG5")));
  spec.add(config_entry(21, 16, "SIG_NAME", 30, cstm_help("REG6")));
  spec.add(config_entry(22, 16, "SIG_TITLE", 30, cstm_help("REG6")));
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 24;
  pause.col = 31;
  pause.prompt = " Press Enter to Save ";
  // The order of the add() calls is the order of the fields, so the pause must stay behind the
  // entries and the hidden field behind the pause.
  const FieldId pause_field = spec.add(pause), last = spec.add(hidden(24, 52));

  EntryScreen scr(rt, spec);
  rt.set_last_key(0);
  scr.open();
  rt.screen().hide_cursor();
  scr.show();
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEnter);
    scr.alert(key::kCtrlEsc);
    scr.alert(key::fn(10));
    scr.accept();
    const int k = rt.last_key();
    const int fld = scr.field();
    if (k == key::kCtrlEsc) break;
    if (scr.alerted() && k == key::fn(10)) {
      // The field being edited is stored first, so its pending text cannot come back over the
      // emptied record.
      scr.update(fld);
      {
        // The inner block ends the guard's life right after MEMCLEAR, before the form goes on.
        SavedFormAction saved;
        (void)MEMCLEAR();  // a failure is told to the user by the procedure
      }
      scr.show();  // the emptied values, ready to be typed over
      // The cursor stays on the field where F10 was pressed, so typing can start there.
      scr.select(fld);
      continue;
    }
    if (scr.alerted() && k == key::kCtrlEnter) {
      scr.update();
      scr.select();
      scr.select_all();
      continue;
    }
    if (fld == first) {
      if (k == key::kEsc) break;
    } else if (fld == pause_field) {
      if (!accepts(k)) {
        rt.beep();
        scr.select(pause_field);
      }
      (void)MEMSAVE();  // a failure is told to the user by the procedure
    } else if (fld == last) {
      FORM_ACTION = form_action::kDone;
      break;
    }
  }
  scr.close();
}

}  // namespace zano::cstm
