// The pick lists and display lists of ZANOTOTS, and the insurance window.
#include "accounts/zanotots.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::tots {

namespace {

void place(std::string& row, int col, std::string_view text) {
  size_t at = size_t(col - 1);
  if (row.size() < at + text.size()) row.resize(at + text.size(), ' ');
  row.replace(at, text.size(), text);
}

// A code-table list of one column in a small framed window.
void code_list(ProgramFile& file, const char* key, const char* field, int height, int width,
               int rows, const char* title, const char* help) {
  ListSpec l;
  l.file = &file;
  l.key = key;
  l.screen.window = {0, 0, height, width, Frame::kSingle, {}, 15, 3};
  l.screen.help = help;
  int top = 2;
  if (*title) {
    l.screen.texts = {{2, 2, centre(title, size_t(width - 2))}};
    top = 3;
  }
  l.list_row = top + (height - 2 - (top - 1) - rows) / 2;
  l.list_col = 3;
  l.rows = rows;
  l.width = width - 4;
  std::string f = field;
  l.row_text = [f](RecordView r) { return r.get_raw(f); };
  ListScreen ls(runtime(), std::move(l));
  ls.run();
}

// The inactive and special lists: read-only, with a locator.
void display_list(ProgramFile& file, const char* key, const char* title, const char* help,
                  bool special) {
  ListSpec l;
  l.file = &file;
  l.key = key;
  l.screen.window = {0, 0, 25, 54, Frame::kDouble, {}, 15, 5};
  l.screen.help = help;
  l.screen.texts = {{2, 2, centre(title, 52)},
                    {1, 22, "Locate Name:"},
                    {22, 9, "For Display Only:"},
                    {23, 9, "Use Utility Module"},
                    {24, 9, "to Enter or Change"},
                    {22, 33, "Press Esc"},
                    {23, 33, "to return to"},
                    {24, 33, "previous screen"}};
  if (special)
    l.screen.texts.insert(l.screen.texts.end(), {{3, 3, "ID_No"}, {3, 10, "Name"}, {3, 39, "DOB"}});
  else
    l.screen.texts.insert(l.screen.texts.end(), {{3, 3, "Name"}, {3, 32, "DOB"}, {3, 42, "Reason"}});
  l.list_row = 4;
  l.list_col = 3;
  l.rows = 17;
  l.width = 50;
  l.locator = true;
  l.locator_row = 1;
  l.locator_col = 35;
  if (special) {
    l.locator_field = "SPE:PT_LNAME";
    l.row_text = [](RecordView r) {
      std::string row;
      place(row, 1, r.get_raw("SPE:ID_NO"));
      place(row, 8, fit(r.get_string("SPE:PT_LNAME") + ", " + r.get_string("SPE:PT_FNAME"), 27));
      place(row, 37, date_text(r.get_long("SPE:DOB")));
      return row;
    };
  } else {
    l.locator_field = "INA:PT_LNAME";
    l.row_text = [](RecordView r) {
      std::string row;
      place(row, 1, fit(r.get_string("INA:PT_LNAME") + ", " + r.get_string("INA:PT_FNAME"), 27));
      place(row, 30, date_text(r.get_long("INA:DOB")));
      place(row, 40, r.get_raw("INA:REASON"));
      return row;
    };
  }
  ListScreen ls(runtime(), std::move(l));
  ls.run();
}

}  // namespace

void DOC_LIST() { code_list(DOCTOR, "DOC:DOC_KEY", "DOC:DOCTOR", 8, 11, 6, "", "DOCLIST"); }
void DR_LIST() { code_list(DOCTOR, "DOC:DOC_KEY", "DOC:DOCTOR", 8, 11, 6, "", "DOCLIST"); }
void ACCT_LIST() {
  code_list(CLMTYPE, "CLM:CLM_TYPE_KEY", "CLM:CLM_TYPE", 15, 17, 11, "Account Type", "ACCTLIST");
}
void CLM_LIST() {
  code_list(CLMTYPE, "CLM:CLM_TYPE_KEY", "CLM:CLM_TYPE", 14, 15, 10, "Claim Types", "CLMLIST");
}
void CIT_LIST() { code_list(CITY, "CIT:CITY_KEY", "CIT:CITY", 12, 19, 10, "", "CITLIST"); }
void ZIP_TABL() { code_list(ZIPCODE, "ZIP:ZIP_KEY", "ZIP:ZIPCODE", 12, 14, 10, "", "ZIPLIST"); }

void SHO_CODES() {
  ListSpec l;
  l.file = &CODEFILE;
  l.key = "COD:CLASS_KEY";
  l.screen.window = {1, 0, 25, 48, Frame::kDouble, {}, 15, 3};
  l.screen.help = "CODELIST";
  l.screen.texts = {{2, 3, "Class"}, {2, 14, "CPTcode"}, {2, 22, "Mod"}, {2, 26, "Service"},
                    {2, 40, "Charge"}};
  l.list_row = 3;
  l.list_col = 3;
  l.rows = 21;
  l.width = 44;
  l.row_text = [](RecordView r) {
    std::string row;
    place(row, 1, r.get_raw("COD:CLASS"));
    place(row, 12, r.get_raw("COD:PROCODE"));
    place(row, 20, r.get_raw("COD:MODIFIER"));
    place(row, 23, r.get_raw("COD:DESCRIBE"));
    place(row, 38, picture_text("@N6.2B", bind_field(r, "COD:CHARGE").get()));
    return row;
  };
  ListScreen ls(runtime(), std::move(l));
  ls.run();
}

void SHO_DX() {
  ListSpec l;
  l.file = &DXCODE;
  l.key = "DXC:DX_KEY";
  l.screen.window = {1, 0, 25, 40, Frame::kDouble, {}, 15, 3};
  l.screen.help = "DXLIST";
  l.screen.texts = {{2, 3, "Category"}, {2, 11, "Diagnosis"}, {2, 32, "Code"}};
  l.list_row = 3;
  l.list_col = 3;
  l.rows = 21;
  l.width = 36;
  l.row_text = [](RecordView r) {
    std::string row;
    place(row, 1, r.get_raw("DXC:CATEGORY"));
    place(row, 8, r.get_raw("DXC:DIAGNOSIS"));
    place(row, 29, r.get_raw("DXC:DXCODE"));
    return row;
  };
  ListScreen ls(runtime(), std::move(l));
  ls.run();
}

void SPECIAL_LST() { display_list(INACTIVE, "INA:PT_LNAME_KEY", "INACTIVE LIST", "INACTHLP", false); }
void VS_LST() { display_list(SPECIAL, "SPE:NAME_KEY", "SPECIAL LIST", "SPECHLP", true); }

void ALPHA_TAB() {
  ListSpec l;
  l.file = &MASTER;
  l.key = "MAS:LNAME_KEY";
  l.screen.window = {1, 1, 25, 80, Frame::kDouble, {}, 15, 1};
  l.screen.help = "TABLHLP";
  l.screen.texts = {{2, 20, "Last Name:"}, {3, 6, "ZANOTOTS"},  {4, 4, "Version 3.1"},
                    {3, 50, "DOB"},        {3, 59, "ID_No"},    {3, 65, "Type"},
                    {3, 71, "Dr."},        {3, 77, "C"},        {24, 31, "<F1> HELP"},
                    {24, 42, "<F7> Inactive List"}};
  l.list_row = 4;
  l.list_col = 20;
  l.rows = 19;
  l.width = 59;
  l.locator = true;
  l.locator_row = 2;
  l.locator_col = 31;
  l.locator_field = "MAS:PT_LNAME";
  l.row_text = [](RecordView m) {
    std::string row;
    place(row, 1, patient_name(m, 29));
    place(row, 31, date_text(m.get_long("MAS:DOB")));
    place(row, 40, picture_text("@N5", m.get_long("MAS:ID_NO")));
    place(row, 46, m.get_raw("MAS:ACCT_TYPE"));
    place(row, 52, m.get_raw("MAS:DOCTOR"));
    std::string c = m.get_raw("MAS:COL_STATUS");
    place(row, 58, clip(c).empty() ? std::string("OK") : c);
    return row;
  };
  l.alerts = {key::fn(7), key::alt('V')};
  l.on_alert = [](ListScreen& ls, int k) {
    if (ls.entry().field() == ListScreen::kPoint) ls.read_highlighted();
    int16_t saved = FORM_ACTION;
    FORM_ACTION = 0;
    if (k == key::fn(7))
      SPECIAL_LST();
    else
      VS_LST();
    FORM_ACTION = saved;
    ls.same_page();
  };
  l.refresh = [](ListScreen& ls) {
    Screen& s = ls.runtime().screen();
    s.text(8, 4, picture_text("@D3", today()));
    s.text(10, 6, picture_text("@T3", clock_time()));
  };
  ListScreen ls(runtime(), std::move(l));
  ls.run();
}

void SHO_INUM() {
  Runtime& rt = runtime();
  ScreenSpec spec;
  spec.window = {0, 0, 18, 47, Frame::kDouble, {}, 15, 3};
  spec.help = "INSHLP";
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
  spec.fields = {hidden, pause};
  EntryScreen scr(rt, spec);
  scr.open();
  rt.screen().hide_cursor();
  scr.select(2);
  for (;;) {
    scr.update();
    int32_t id = SERVICE.rec().get_long("SER:ID_NO");
    MASTER.file().clear();
    RecordView m = MASTER.rec();
    m.set_long("MAS:ID_NO", id);
    if (MASTER.file().get_by_key(key_number(kMasterFile, "MAS:ID_KEY")) != 0) {
      MASTER.file().clear();
    }
    Screen& s = rt.screen();
    s.text(4, 19, picture_text("@N5", id));
    s.text(4, 36, date_text(m.get_long("MAS:DOB")));
    s.text(5, 4, patient_name(m, 40));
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
    if (scr.alerted()) break;
    if (scr.field() == 1 && k == key::kEsc) break;
    if (scr.field() == 2 && (k == key::kEnter || k == key::kCtrlEnter || k == key::kEsc)) break;
    scr.select(2);
  }
  scr.close();
}

}  // namespace zano::tots
