// The ledger module's pick lists, the claim-type choice and the advice window.
#include <algorithm>
#include <cctype>

#include "accounts/ledger.h"
#include "accounts/zanotots.h"
#include "common/help_topics.h"
#include "common/patient.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::tots {

// Offers the ledger's choices: a patient by name, a patient within a claim type, a claim type and
// a doctor. GET_TYPE stores the claim type in SELECTED_CLM_TYPE, and ALPHA_LED later lists only
// patients whose account type matches it. The patient lists leave their result in the MASTER
// buffer and in FORM_ACTION, where the ledger reads it. ALPHA_LED_FOUND remembers between calls
// whether the last such list had rows, which decides if the advice window comes first.
std::string SELECTED_CLM_TYPE;
// False at the start, so the first ALPHA_LED shows the advice. Each call resets it, and a pass
// with rows on the page sets it again.
bool ALPHA_LED_FOUND = false;

namespace {

std::string upper(std::string s) {
  // The cast matters for characters above 127: a negative char passed to toupper is undefined.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

ListSpec list_on(ProgramDataFile& file, KeyLabel key) {
  ListSpec l;
  // The spec points at the file and its declaration, so both must outlive the list.
  l.file = &file.file();
  l.decl = &file.decl();
  l.key = key;
  return l;
}

std::string dob_text(const RecordView& m) {
  int32_t d = m.get_long("MAS:DOB");
  return d == 0 ? std::string() : date_text(d);
}

// A one-column code list.
void small_list(ProgramDataFile& file, KeyLabel key, TextLabel field, WindowSpec window, int row, int col,
                int rows, std::vector<ScreenText> texts, int rule_row) {
  ListSpec l = list_on(file, key);
  l.window = window;
  l.texts = std::move(texts);
  l.row = row;
  l.col = col;
  l.rows = rows;
  // From the column to just inside the right edge: CLM_TBL has a window of 18 and column 8, giving
  // 9.
  l.width = window.width - col - 1;
  l.columns = {text_column(col, 5, [field](const RecordView& r) { return r.get_raw(field); })};
  // A rule_row of 0 means no line. Otherwise it is drawn on each pass from column 2, leaving the
  // frame's two sides untouched.
  if (rule_row) {
    int width = window.width;
    l.on_pass = [rule_row, width](ListScreen& ls) { ls.runtime().screen().hline(rule_row, 2, width - 2); };
  }
  ListScreen(runtime(), std::move(l)).run();
}

}  // namespace

// Lists the patients by last name, with a locator on that name. Unlike ALPHA_LED it sets no range,
// so patients of every account type can be picked.
void ENTER_ID() {
  ListSpec l = list_on(MASTER, "MAS:LNAME_KEY");
  l.window = {1, 16, 25, 50, Frame::kDouble, {}, 15, 1};
  l.texts = {{2, 4, "Name:"}, {2, 36, "DOB    ID_No"}, {24, 12, "Press Enter to Select Patient"}};
  l.locator = ListLocator{2, 10, "MAS:PT_LNAME"};
  l.row = 4;
  l.col = 4;
  l.rows = 19;
  l.width = 45;
  l.columns = {text_column(4, 29, [](const RecordView& m) { return patient_name(m); }),
               text_column(34, 8, dob_text),
               text_column(43, 5, [](const RecordView& m) { return picture_text("@N_5", m.get_long("MAS:ID_NO")); })};
  ListScreen(runtime(), std::move(l)).run();
}

void USER_ADV() {
  ScreenSpec s;
  s.window = {6, 16, 15, 50, Frame::kDouble, {}, 15, 4};
  s.texts = {{3, 6, "First, Press Enter to Initialize . . ."},
             {5, 6, "If no records are displayed"},
             {5, 33, ", you have"},
             {6, 6, "either: (1) neglected to select a claim"},
             {7, 6, "type or (2) there are no records for the"},
             {8, 6, "the claim type selected. Go back to the"},
             {9, 6, "Ledger Menu and highlight the \"Select"},
             {10, 6, "Claim Type\" option."}};
  PauseWindow w;
  w.spec = std::move(s);
  w.first = w.spec.add(hidden_field());
  w.pause = w.spec.add(pause_field(12, 6, "Press Esc to Exit this screen . . ."));
  w.last = w.spec.add(hidden_field());
  // Only going through to the last field counts as done; leaving by Esc keeps FORM_ACTION as it
  // was.
  if (run_pause_window(w, nullptr, nullptr)) FORM_ACTION = form_action::kDone;
}

void ALPHA_LED() {
  // A copy, which the callbacks below also hold by value, so the list keeps one type for as long
  // as it runs.
  const std::string type = clip(SELECTED_CLM_TYPE);
  // The list starts at the selected type.
  MASTER.rec().set_string("MAS:ACCT_TYPE", type);
  if (!ALPHA_LED_FOUND) {
    // USER_ADV may set FORM_ACTION to kDone. The ledger reads kDone as a patient chosen, so the
    // value must not leak out of the advice window.
    SavedFormAction saved;
    USER_ADV();
  }
  ALPHA_LED_FOUND = false;
  ListSpec l = list_on(MASTER, "MAS:ACCT_KEY");
  l.window = {1, 10, 25, 63, Frame::kDouble, {}, 15, 1};
  l.help = main_help("ALFAHLP");
  l.texts = {{3, 4, "Patient:"}, {3, 36, "DOB"},   {3, 44, "ID_No"}, {2, 52, "Unofficial"}, {3, 52, "Balance"},
             {24, 6, " Press Enter to Select Patient Ledger "}, {24, 51, " F1 Help "}};
  l.locator = ListLocator{3, 13, "MAS:PT_LNAME"};
  l.range = [type](RecordView& m) { m.set_string("MAS:ACCT_TYPE", type); };
  // Both sides are put in capitals, so a type of ab also takes in records stored as AB. The first
  // record that differs ends the list.
  l.in_range = [type](const RecordView& m) { return upper(m.get_string("MAS:ACCT_TYPE")) == upper(type); };
  l.row = 5;
  l.col = 4;
  l.rows = 18;
  l.width = 58;
  l.columns = {text_column(4, 29, [](const RecordView& m) { return patient_name(m); }),
               text_column(34, 8, dob_text),
               text_column(44, 5, [](const RecordView& m) { return picture_text("@N_5", m.get_long("MAS:ID_NO")); }),
               text_column(51, 10, [](const RecordView& m) {
                 return picture_text("@N-10.2", money_text(m.get_money("MAS:UNOFF_BAL")));
               })};
  l.on_pass = [type](ListScreen& ls) {
    Screen& s = ls.runtime().screen();
    s.text(1, 21, "\x11 ACCOUNT TYPE: ");
    s.text(1, 37, fit(type, 5) + " \x10");
    s.hline(23, 2, 61);
    // Kept for the next call: once rows have been seen, the advice is skipped that time.
    if (!ls.page().empty()) ALPHA_LED_FOUND = true;
  };
  ListScreen(runtime(), std::move(l)).run();
}

void CLM_TBL() {
  small_list(CLMTYPE, "CLM:CLM_TYPE_KEY", "CLM:CLM_TYPE", {0, 0, 14, 18, Frame::kSingle, {}, 15, 3}, 4, 8, 10,
             {{2, 5, "Claim Types"}}, 3);
}

void MD_LIST() {
  small_list(DOCTOR, "DOC:DOC_KEY", "DOC:DOCTOR", {0, 0, 8, 13, Frame::kSingle, {}, 15, 3}, 2, 5, 6, {}, 0);
}

// Lets the user set SELECTED_CLM_TYPE through the claim type list. Three hidden fields drive it:
// the first is where Esc leaves, the middle one opens the list, and reaching the last one ends the
// window as done.
void GET_TYPE() {
  Runtime& rt = runtime();
  ScreenSpec s;
  s.window = {5, 15, 18, 52, Frame::kDouble, {}, 15, 1};
  s.texts = {{8, 28, "Highlight Claim Type"}, {9, 28, "and Press Enter. . ."}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldId first = s.add(hidden);
  FieldSpec choose = hidden;
  choose.row = 10;
  choose.col = 7;
  FieldId pick = s.add(choose);
  FieldId last = s.add(hidden);
  EntryScreen scr(rt, s);
  scr.open();
  rt.screen().hide_cursor();
  for (;;) {
    // Drawn on each turn of the loop, so a new choice shows as soon as it is made.
    rt.screen().text(10, 7, fit(SELECTED_CLM_TYPE, 5));
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.alert(key::kCtrlEnter);
    scr.accept();
    int k = rt.last_key();
    if (k == key::kCtrlEsc) break;
    if (scr.alerted() && k == key::kCtrlEnter) {
      scr.select();
      scr.select_all();
      continue;
    }
    if (scr.field() == first) {
      if (k == key::kEsc) break;
    } else if (scr.field() == pick) {
      // The current type is passed in and is replaced only when a record is picked. Without a pick
      // control returns to the first field, where Esc can end the window.
      if (pick_record(CLMTYPE.file(), CLMTYPE.decl(), "CLM:CLM_TYPE_KEY", "CLM:CLM_TYPE", SELECTED_CLM_TYPE,
                      CLM_TBL)) {
        SELECTED_CLM_TYPE = CLMTYPE.rec().get_string("CLM:CLM_TYPE");
      } else {
        scr.select(first);
      }
    } else if (scr.field() == last) {
      FORM_ACTION = form_action::kDone;
      break;
    }
  }
  scr.close();
}

}  // namespace zano::tots
