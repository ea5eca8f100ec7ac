// The shared pick lists on the list shape.
#include "common/pick_lists.h"

#include <algorithm>

#include "common/code_table.h"
#include "common/form_action.h"
#include "common/help_topics.h"
#include "common/list_screen.h"
#include "common/patient.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano {

namespace {

// A pick list of one code table of the current program.
void code_table(std::string_view file, KeyLabel key, WindowSpec window, const char* title, int rows,
                std::vector<CodeColumn> columns, std::string_view help, std::vector<ScreenText> texts = {}) {
  // Stays alive until run_code_table returns, because the spec holds pointers to its file and
  // declaration.
  ProgramDataFile pf{file};
  CodeTableSpec t;
  t.file = &pf.file();
  t.decl = &pf.decl();
  t.key = key;
  t.window = window;
  t.title = title;
  t.rows = rows;
  t.help = std::string(help);
  t.columns = std::move(columns);
  t.texts = std::move(texts);
  run_code_table(runtime(), t);
}

// The four numbers are row, column, height and width, so (3, 42, 14, 15) is 14 high and 15 wide.
// The rest is the same for all the small lists.
WindowSpec small_window(int row, int col, int height, int width) {
  return {row, col, height, width, Frame::kSingle, {}, 15, 3};
}

}  // namespace

void DR_LIST() {
  code_table("DOCTOR", "DOC:DOC_KEY", small_window(0, 0, 8, 11), "", 6, {code_column("DOC:DOCTOR")}, main_help("DOCLIST"));
}
void CLM_LIST() {
  code_table("CLMTYPE", "CLM:CLM_TYPE_KEY", small_window(0, 0, 14, 15), "Claim Types", 10,
             {code_column("CLM:CLM_TYPE")}, main_help("CLMLIST"));
}

// Unlike the small lists this one has a heading over each column, and the charge goes through a
// numeric picture.
void SHO_CODES() {
  code_table("CODEFILE", "COD:CLASS_KEY", {1, 0, 25, 48, Frame::kDouble, {}, 15, 3}, "", 21,
             {code_column("COD:CLASS", "Class"), code_column("COD:PROCODE", "CPTcode"),
              code_column("COD:MODIFIER", "Mod"), code_column("COD:DESCRIBE", "Service"),
              code_column("COD:CHARGE", "Charge", "@N6.2B")},
             main_help("CODELIST"));
}

void SHO_DX() {
  code_table("DXCODE", "DXC:DX_KEY", {1, 0, 25, 40, Frame::kDouble, {}, 15, 3}, "", 21,
             {code_column("DXC:CATEGORY", "Category"), code_column("DXC:DIAGNOSIS", "Diagnosis"),
              code_column("DXC:DXCODE", "Code")},
             main_help("DXLIST"));
}

// Shows the insurance data of the patient whose number is in the SERVICE buffer. Nothing is edited
// or picked, but the MASTER buffer is overwritten by the lookup, so a caller that needs its former
// contents must keep them itself.
void SHO_INUM() {
  ProgramDataFile master{"MASTER"}, service{"SERVICE"};
  Runtime& rt = runtime();
  ScreenSpec spec;
  spec.window = {0, 0, 18, 47, Frame::kDouble, {}, 15, 3};
  spec.help = main_help("INSHLP");
  spec.texts = {{2, 14, "Insurance Information"}, {4, 4, "Patient ID No:"},
                {7, 4, "Insurance Co:"},          {8, 4, "Insured:"},
                {9, 4, "Policy No:"},             {10, 4, "Group No:"},
                {11, 4, "Group Name:"},           {14, 4, "Medicaid No:"}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 17;
  pause.col = 10;
  pause.prompt = "Press Esc or Enter to continue";
  // The hidden field comes before the pause, so a step back from the pause lands on it and the
  // loop can take Esc there as leaving.
  const FieldId first = spec.add(hidden), pause_field = spec.add(pause);
  EntryScreen scr(rt, spec);
  scr.open();
  rt.screen().hide_cursor();
  // Input starts at the pause, since the hidden field has nothing to ask.
  scr.select(pause_field);
  for (;;) {
    scr.update();
    int32_t id = service.rec().get_long("SER:ID_NO");
    // Cleared before the id is set, so the key is looked up with no leftovers of the previous
    // patient in the record.
    master.file().clear();
    RecordView m = master.rec();
    m.set_long("MAS:ID_NO", id);
    if (master.file().get_by_key(key_number("MAS:ID_KEY")) != 0) {
      // With no such patient the record is blanked again. The name then comes out empty and the
      // fields below show no insurance data that belongs to someone else.
      master.file().clear();
    }
    Screen& s = rt.screen();
    s.text(4, 19, picture_text("@N5", id));
    s.text(4, 36, picture_text("@D1", m.get_long("MAS:DOB")));
    // Fitted to 40 columns, the same width at which patient_name cuts the name.
    s.text(5, 4, fit(patient_name(m, 40), 40));
    s.text(7, 20, m.get_raw("MAS:INSUR_CO"));
    s.text(8, 20, m.get_raw("MAS:INSURED"));
    s.text(9, 20, m.get_raw("MAS:POLICY_NO"));
    s.text(10, 20, m.get_raw("MAS:GROUP_NO"));
    s.text(11, 20, m.get_raw("MAS:GROUP_NAME"));
    s.text(14, 19, m.get_raw("MAS:MCAID_NO"));
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    int k = rt.last_key();
    // Ctrl-Esc is the sole alert key set above, so any alert means leave.
    if (scr.alerted()) break;
    if (scr.field() == first && k == key::kEsc) break;
    if (scr.field() == pause_field && (k == key::kEnter || k == key::kCtrlEnter || k == key::kEsc)) break;
    // Any other key or field leads back to the pause, and the next pass reads the patient and
    // draws the values again.
    scr.select(pause_field);
  }
  scr.close();
}

// ---- The claims program's lists --------------------------------------------------

void SHO_PROV() {
  code_table("PROVIDER", "PRO:PROV_KEY", small_window(3, 26, 21, 31), "", 17,
             {code_column("PRO:PLAN_NAME", "Ins. Plan"), code_column("PRO:PROV_NO", "Provider No."),
              code_column("PRO:INDVSGRP", "I/G")},
             main_help("PRVHLP"));
}

void HTYPE_LIST() {
  code_table("HTYPE", "HTY:HTYPE_KEY", small_window(3, 35, 10, 9), "", 8, {code_column("HTY:CLAIMTYPE")},
             main_help("HTYPLIST"));
}

// The same table and columns as CLM_LIST, opened at row 3, column 42 instead of 0, 0. A change to
// one probably belongs in the other.
void CTYPE_LST() {
  code_table("CLMTYPE", "CLM:CLM_TYPE_KEY", small_window(3, 42, 14, 15), "Claim Types", 10,
             {code_column("CLM:CLM_TYPE")}, main_help("CLMLIST"));
}

// The doctor list of DR_LIST at another place on the screen.
void PHY_LST() {
  code_table("DOCTOR", "DOC:DOC_KEY", small_window(3, 66, 8, 11), "", 6, {code_column("DOC:DOCTOR")}, main_help("DOCLIST"));
}

void SHO_CPT() {
  // A view, not a pick: it opens at the first row whatever the buffer held,
  // and Enter picks nothing, whatever FORM_ACTION the caller left.
  ProgramDataFile{"CODEFILE"}.file().clear();
  // Has to stand before the change of FORM_ACTION below, so that it sees the caller's value.
  SavedFormAction saved;
  // Only kPick is replaced; other actions go through to the list as they are.
  if (FORM_ACTION == form_action::kPick) FORM_ACTION = form_action::kChange;
  code_table("CODEFILE", "COD:CLASS_KEY", {1, 39, 25, 42, Frame::kDouble, {}, 15, 3}, "", 19,
             {code_column("COD:CLASS", "Category"), code_column("COD:PROCODE", "CPTcode"),
              code_column("COD:MODIFIER", "Mod"), code_column("COD:DESCRIBE", "Descriptions")},
             main_help("CODELIST"), {{24, 12, "Press Esc to continue"}});
}

}  // namespace zano
