// The code-table lists and forms of ZANOCSTM, and the HCFA claim types: each
// an instance of the code-table shape (common/code_table.h), placed where the
// practice's screens have always shown it.
#include <algorithm>
#include <vector>

#include "codes/zanocstm.h"
#include "placed.h"
#include "common/record_form.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::cstm {

// One object for each data file, shared by its list, its form and any pick that reads it: DXCAT
// serves both its own list and the category pick of UPD_DX. They must outlive every table spec,
// because table_of stores pointers into them.
ProgramDataFile CODEFILE{"CODEFILE"}, CLMTYPE{"CLMTYPE"}, DXCODE{"DXCODE"}, CITY{"CITY"}, ZIPCODE{"ZIPCODE"},
    DOCTOR{"DOCTOR"}, HTYPE{"HTYPE"}, PROVIDER{"PROVIDER"}, DXCAT{"DXCAT"}, CPTCAT{"CPTCAT"},
    PRTCODE{"PRTCODE"};

namespace {

// Fills in what the tables have in common. The row count, and any required column, is left to the
// caller. The help texts are copied into strings, so the views need not outlive the call.
CodeTableSpec table_of(ProgramDataFile& f, KeyLabel key, std::vector<CodeColumn> columns, std::string_view help,
                       std::string_view form_help) {
  CodeTableSpec t;
  t.file = &f.file();
  t.decl = &f.decl();
  t.key = key;
  t.columns = std::move(columns);
  t.help = std::string(help);
  t.form_help = std::string(form_help);
  return t;
}

// A column that is entered on the form but left out of the list. Such a column takes an entry
// place in the form but no column place in the list: provider_table has four columns, so UPD_PRONO
// gives four entries and PRONO_LIST only three columns.
CodeColumn form_only(FieldLabel field, std::string picture) {
  CodeColumn c = code_column(field, {}, std::move(picture));
  c.in_list = false;
  return c;
}

// The category of a code form: F5 picks it from its table, and a code is
// never kept without one.
void category_pick(FormSpec& f, ProgramDataFile& cats, KeyLabel key, FieldLabel cat_field, FieldLabel into,
                   void (*list)()) {
  // The category has to be the first column of the table, since the pick is attached to whichever
  // field stands first. Putting another column before it would move F5 and the required mark to
  // the wrong entry.
  FormField& cat = f.fields.front();
  FormPick pick;
  pick.key = key::fn(5);
  pick.file = &cats.file();
  pick.decl = &cats.decl();
  pick.key_label = key;
  pick.seed = cat_field;
  // The picked record's category is copied into the code record's own field, so the code holds the
  // category's text.
  pick.copies = {{cat_field, into}};
  pick.list = list;
  pick.then = {2 + 1};  // the entry after the category: a form's entries count from 2 (FormSpec::add)
  cat.picks = {pick};
  cat.field.required = true;
}

// Each table: its declaration and places, kept together.
CodeTableSpec clmtype_table() {
  // The order number comes first in the table, so it is the form's first entry, while the list
  // shows the type alone.
  CodeTableSpec t = table_of(CLMTYPE, "CLM:CLM_TYPE_KEY",
                             {form_only("CLM:ORDER", "@N2"), code_column("CLM:CLM_TYPE")}, cstm_help("CLM_LIST"), "");
  t.rows = 13;
  return t;
}

CodeTableSpec dx_table() {
  CodeTableSpec t = table_of(
      DXCODE, "DXC:DX_KEY",
      {code_column("DXC:CATEGORY"), code_column("DXC:DIAGNOSIS"), code_column("DXC:DXCODE")}, cstm_help("LIST_DX"), cstm_help("UPD_DX"));
  // Column 0 is the category, the same field that category_pick later works on in UPD_DX.
  t.columns[0].required = true;
  t.rows = 19;
  return t;
}

// Help and row count are parameters because two lists of different height share the table:
// CAT_LIST shows 14 rows in a window 20 high, LIST_CATS 13 rows in one 17 high.
CodeTableSpec dxcat_table(std::string_view help, int rows) {
  CodeTableSpec t = table_of(DXCAT, "CAT:DX_CAT_KEY", {code_column("CAT:DX_CATEGORY")}, help, cstm_help("UPD_CAT"));
  t.rows = rows;
  return t;
}

CodeTableSpec code_table() {
  CodeTableSpec t = table_of(CODEFILE, "COD:CLASS_KEY",
                             {code_column("COD:CLASS"), code_column("COD:PROCODE"), code_column("COD:MODIFIER"),
                              code_column("COD:DESCRIBE"), code_column("COD:CHARGE", {}, "@N6.2B")},
                             cstm_help("LIST_COD"), cstm_help("UPD_COD"));
  // The class is this table's category, filled by the F5 pick in UPD_CODE.
  t.columns[0].required = true;
  t.rows = 19;
  return t;
}

// Shared by CPT_CATLIST and the pick list CPTCAT_TBL, which differ in help text and window.
CodeTableSpec cptcat_table(std::string_view help, int rows) {
  CodeTableSpec t = table_of(CPTCAT, "CPT:CPTCAT_KEY", {code_column("CPT:CATEGORY")}, help, cstm_help("UPDCPTCT"));
  t.rows = rows;
  return t;
}

CodeTableSpec city_table() {
  CodeTableSpec t =
      table_of(CITY, "CIT:CITY_KEY", {form_only("CIT:ORDER", "@N2"), code_column("CIT:CITY")}, cstm_help("CITY_LST"), "");
  t.rows = 14;
  return t;
}

CodeTableSpec zip_table() {
  CodeTableSpec t =
      table_of(ZIPCODE, "ZIP:ZIP_KEY", {form_only("ZIP:ORDER", "@N2"), code_column("ZIP:ZIPCODE")}, cstm_help("Z_LIST"), "");
  t.rows = 12;
  return t;
}

CodeTableSpec doctor_table() {
  CodeTableSpec t =
      table_of(DOCTOR, "DOC:DOC_KEY", {form_only("DOC:ORDER", "@N2"), code_column("DOC:DOCTOR")}, cstm_help("DR_HLP"), cstm_help("DR_HLP"));
  // Rows 4 to 11 of a window 12 high. A ninth row would run into the bottom line, where DR_LIST
  // puts its help text.
  t.rows = 8;
  return t;
}

CodeTableSpec provider_table() {
  CodeTableSpec t = table_of(PROVIDER, "PRO:PROV_KEY",
                             {form_only("PRO:ORDER", "@N2"), code_column("PRO:PLAN_NAME"),
                              code_column("PRO:PROV_NO"), code_column("PRO:INDVSGRP")},
                             cstm_help("PRONOHLP"), cstm_help("UPD_PRO"));
  // Rows 4 to 15, which leaves row 17 free for the help line of PRONO_LIST.
  t.rows = 12;
  return t;
}

CodeTableSpec hcfa_table() {
  CodeTableSpec t = table_of(HTYPE, "HTY:HTYPE_KEY", {form_only("HTY:ORDER", "@N2"), code_column("HTY:CLAIMTYPE")},
                             cstm_help("HCFA_LST"), cstm_help("HCFA_LST"));
  // HCFA_LIST starts its rows at 5, so eight rows end at 12, just above the bottom line of its
  // window of 13.
  t.rows = 8;
  return t;
}

// The forms' common pause texts.
constexpr const char* kAcceptEdit = "Enter to accept; Esc to edit";


}  // namespace

// Looks at the raw bytes of the file's first key, component by component, and stops at the first
// byte that is not blank. The form's check before a write relies on this. Other keys of the file
// are not examined.
bool key_is_null(const RecordView& rec) {
  const FileDecl& decl = rec.decl();
  // Without a key there is nothing to leave a record out of, so the record does not count as
  // blank. A component with no field declaration gives the same answer below.
  if (decl.keys.empty()) return false;
  const KeyDecl& key = decl.keys[0];
  for (size_t i = 0; i < key.component_count(); ++i) {
    const FieldDecl* f = decl.field(key.components[i]);
    if (!f) return false;
    // Spaces count as blank only in text fields. In a numeric field the byte 32 is part of a
    // value, so there only zero bytes are blank.
    const bool text = f->type == FieldType::STRING || f->type == FieldType::PICTURE;
    // Also bounded by the record's length, so a field declared past its end is not read beyond the
    // data.
    for (size_t b = f->offset; b < f->end() && b < rec.length(); ++b) {
      const uint8_t c = rec.data()[b];
      if (c != 0 && !(text && c == ' ')) return false;
    }
  }
  return true;
}

// The clipped text must equal one of the listed types exactly, so an empty type or lower-case
// "mcare" is refused.
bool valid_hcfa_type(std::string_view type) {
  static constexpr std::string_view kTypes[] = {"MCARE", "MCAID", "CHMPS", "CHMVA", "HPLAN", "FECA", "OTHER"};
  const std::string value(clip(type));
  return std::find(std::begin(kTypes), std::end(kTypes), value) != std::end(kTypes);
}

// Lists.

void CLM_LIST() {
  // One column place for a table of two columns, because the order number is not listed.
  run_list(clmtype_table(), {4, 30, 19, 23, {{2, 0, "Account\\Claim Types"}, {18, 0, "F1 for Help"}}, {10}},
           UPD_CLMTYPE);
}

void LIST_DX() {
  run_list(dx_table(),
           {1, 21, 25, 41, {{2, 3, "Category"}, {2, 16, "Diagnosis"}, {2, 34, "Code"}, {24, 0, "F1 for Help"}},
            {3, 11, 33}},
           UPD_DX);
}

void CAT_LIST() {
  run_list(dxcat_table(cstm_help("CAT_LIST"), 14), {3, 22, 20, 24, {{2, 0, "Diagnosis Catetories"}, {19, 0, "F1 for Help"}}, {10}},
           UPD_CAT);
}

void LIST_CODES() {
  // All five columns are listed, so there are five places, in the table's column order. Adding a
  // column to code_table needs a place here and an entry in UPD_CODE.
  run_list(code_table(),
           {1, 15, 25, 53,
            {{2, 6, "Class"}, {2, 15, "CPTCode Mod "}, {2, 29, "Description"}, {2, 45, "Charge"}, {24, 0, " F1 HELP "}},
            {4, 16, 23, 28, 45}},
           UPD_CODE);
}

void CPT_CATLIST() {
  run_list(cptcat_table(cstm_help("CPT_CAT"), 15), {4, 23, 21, 19, {{2, 0, "CPT Categories"}, {20, 0, "  F1 HELP"}}, {6}},
           UPD_CPTCAT);
}

void CITY_LIST() {
  run_list(city_table(), {4, 32, 20, 19, {{2, 0, "City List"}, {19, 0, "F1 for Help"}}, {3}}, UPD_CLIST);
}

void Z_LIST() {
  run_list(zip_table(), {5, 32, 18, 18, {{2, 0, "List Zipcodes"}, {17, 0, "F1 for Help"}}, {5}}, UPD_ZLIST);
}

void DR_LIST() {
  run_list(doctor_table(), {7, 7, 12, 16, {{2, 0, "Doctor List"}, {12, 0, " F1 HELP "}}, {6}}, UPD_DRLST);
}

void PRONO_LIST() {
  // The three places are for plan name, provider number and I/G. The order number, first in the
  // table, is not counted.
  run_list(provider_table(),
           {4, 23, 18, 37,
            {{2, 5, "Ins Plan"}, {2, 17, "Provider No"}, {2, 31, "I/G"}, {17, 0, "F1 HELP"}},
            {5, 17, 31}},
           UPD_PRONO);
}

void LIST_CATS() {
  // Thirteen rows from row 4 end at 16, inside a window 17 high. The 14 rows of CAT_LIST would
  // reach the bottom line.
  CodeTableSpec t = dxcat_table("", 13);
  t.form_help.clear();
  // With no form given, this is a pick list: UPD_DX opens it from the category entry to choose a
  // value, not to edit the categories.
  run_list(t, {0, 0, 17, 19, {{2, 0, "Select Category"}}, {8}}, nullptr);
}

void CPTCAT_TBL() {
  // The pick list behind the class entry of UPD_CODE. It is built like LIST_CATS, with no help and
  // no form.
  CodeTableSpec t = cptcat_table("", 15);
  t.form_help.clear();
  run_list(t, {0, 0, 19, 18, {{2, 0, "CPT Catetories"}}, {5}}, nullptr);
}

// Forms.

void UPD_CLMTYPE() {
  CodeTableSpec t = clmtype_table();
  FormSpec f = placed_form(t, {0, 0, 9, 39, "Update Claim\\Acct Types", 0,
                               {{5, 5, "Enter Display Order Number:"}, {6, 4, "Enter Claim or Account Type:"}},
                               {{5, 33}, {6, 33}}, kAcceptEdit, 8, ""});
  run_form(std::move(f));
}

void UPD_DX() {
  // The entry places follow the columns of dx_table: category, diagnosis, code. The category
  // stands first, as category_pick requires, and the pick is added once the placed form exists.
  FormSpec f = placed_form(dx_table(), {0, 0, 10, 36, "Update Diagnosis Codes", 0,
                                        {{5, 4, "Category:"}, {5, 22, "<F5>"}, {6, 4, "Diagnosis:"},
                                         {7, 4, "Diagnosis Code:"}},
                                        {{5, 14}, {6, 15}, {7, 20}}, "Enter to accept; Edit to Esc", 9, " F1 HELP "});
  category_pick(f, DXCAT, "CAT:DX_CAT_KEY", "CAT:DX_CATEGORY", "DXC:CATEGORY", LIST_CATS);
  run_form(std::move(f));
}

void UPD_CAT() {
  run_form(placed_form(dxcat_table(cstm_help("CAT_LIST"), 14),
                       {0, 0, 8, 36, "Update Diagnosis Categories", 0, {{5, 5, " Diagnosis Category"}, {5, 24, ":"}},
                        {{5, 26}}, kAcceptEdit, 7, "F1 HELP"}));
}

void UPD_CODE() {
  FormSpec f = placed_form(code_table(), {0, 0, 14, 40, "Update CPT  Codes", 0,
                                          {{6, 13, "Class:"},
                                           {6, 32, "<F5>"},
                                           {7, 10, "CPT Code:"},
                                           {8, 10, "Modifier:"},
                                           {9, 7, "Description:"},
                                           {10, 12, "Charge:"}},
                                          {{6, 20}, {7, 20}, {8, 20}, {9, 20}, {10, 20}},
                                          "Enter to accept; Esc to exit", 12, " F1 HELP "});
  // Takes CPT:CATEGORY from the picked record into COD:CLASS. The two fields have different names,
  // so both are passed.
  category_pick(f, CPTCAT, "CPT:CPTCAT_KEY", "CPT:CATEGORY", "COD:CLASS", CPTCAT_TBL);
  run_form(std::move(f));
}

void UPD_CPTCAT() {
  run_form(placed_form(cptcat_table(cstm_help("CPT_CAT"), 15), {11, 36, 8, 36, "Update CPT Categories", 0,
                                                     {{5, 7, "CPT Category:"}}, {{5, 21}}, kAcceptEdit, 7, "F1 HELP"}));
}

void UPD_CLIST() {
  CodeTableSpec t = city_table();
  FormSpec f = placed_form(t, {0, 0, 9, 36, "Update City List", 0,
                               {{5, 6, "Enter Display Order:"}, {6, 6, "Enter City:"}}, {{5, 27}, {6, 18}},
                               kAcceptEdit, 8, ""});
  run_form(std::move(f));
}

void UPD_ZLIST() {
  CodeTableSpec t = zip_table();
  FormSpec f = placed_form(t, {0, 0, 9, 36, "Update Zipcode List", 0,
                               {{5, 7, "Enter Order of Dispay:"}, {6, 7, "Enter Zipcode:"}}, {{5, 30}, {6, 22}},
                               "Enter to accept: Esc to edit", 8, ""});
  run_form(std::move(f));
}

void UPD_DRLST() {
  run_form(placed_form(doctor_table(), {8, 23, 9, 36, "Update Doctor List", 0,
                                        {{5, 11, "Display Order:"}, {6, 11, "Doctor:"}}, {{5, 26}, {6, 19}},
                                        kAcceptEdit, 8, "F1 HELP"}));
}

void UPD_PRONO() {
  FormSpec f = placed_form(provider_table(),
                           {0, 0, 12, 38, "Update Provider No List", 0,
                            {{5, 5, "Display Order:"}, {6, 5, "Insurance/Provider:"}, {7, 5, "Provider No:"},
                             {8, 5, "Ind vs Grp:"}},
                            {{5, 20}, {6, 25}, {7, 18}, {8, 21}}, kAcceptEdit, 10, "F1 HELP"});
  // Individual or group: chosen from two items, the text stored.
  FieldSpec& m = f.fields.back().field;
  // The last field is turned into a menu after placing, which relies on PRO:INDVSGRP being the
  // last column of provider_table. A column added behind it would become the menu instead.
  m.kind = FieldKind::kMenu;
  // The picture set for typed entry is dropped, as the value now comes from the items.
  m.picture.clear();
  // Items have screen places of their own, so moving this entry means changing these as well as
  // the last entry place above. The first item stands at that same place, row 8, column 21.
  m.items = {{"Ind", 8, 21}, {"Grp", 8, 25}};
  m.menu_binds_text = true;
  run_form(std::move(f));
}

// HCFA claim types.

void HCFA_LIST() {
  // The heading takes rows 2 and 3, so the first list row is given as 5 instead of the usual 4.
  run_list(hcfa_table(), {7, 17, 13, 15, {{2, 0, "HCFA Form"}, {3, 0, "Claim Types"}, {13, 0, " F1 HELP "}}, {6}, 5},
           UPD_HCFA);
}

void UPD_HCFA() {
  FormSpec f = placed_form(hcfa_table(), {9, 32, 9, 36, "Update HCFA Claim Types", 8,
                                          {{5, 13, "Order:"}, {6, 7, "HCFA Claim Type:"}}, {{5, 20}, {6, 24}},
                                          kAcceptEdit, 8, "F1 HELP"});
  // Checks the type when its entry is completed and refuses it on the spot. The claim type is the
  // last column of hcfa_table, hence the last field.
  f.fields.back().rule = [](RecordForm& form) {
    if (valid_hcfa_type(form.buffer().get_raw("HTY:CLAIMTYPE"))) return true;
    form.refuse(kHcfaTypeRefusal);
    return false;
  };
  // Keeps the blank-key check that placed_form installed. It has to be taken before the next
  // assignment replaces it, or the form would lose that check.
  auto key_check = f.before_write;
  f.before_write = [key_check](RecordForm& form) -> FieldId {
    // A type typed and left by a jump key is checked once more.
    if (!valid_hcfa_type(form.buffer().get_raw("HTY:CLAIMTYPE"))) {
      // The type is tested before the key, so a record failing both shows the type's message
      // first.
      set_form_message(kHcfaTypeRefusal);
      // The claim type is the second entry. Both this index and the rule on the last field depend
      // on the column order in hcfa_table.
      return form.field_of(1);
    }
    // A valid type still has to pass the blank-key check, whose result decides whether the write
    // goes on.
    return key_check(form);
  };
  // Deleting a claim type needs a confirmation of its own. If the user backs out, the beep marks
  // the refusal and false keeps the record.
  f.before_delete = [](RecordForm& form) {
    if (DEL_WARNING()) return true;
    form.runtime().beep();
    return false;
  };
  run_form(std::move(f));
}

// Shows the warning and returns true only if the user accepts at the pause. The window has two
// fields, a hidden one and then the pause, so that leaving by Esc takes two presses.
bool DEL_WARNING() {
  Runtime& rt = runtime();
  ScreenSpec spec;
  spec.window = {6, 11, 15, 60, Frame::kSingle, {}, 7, 0};
  spec.texts = {{3, 5, "You are about to Delete a HCFA"},
                {3, 36, "Claim Type . . ."},
                {5, 5, "These Claim Types are required by the program for "},
                {6, 7, "the insurance processing to work properly."},
                {8, 5, "You should only Delete an entry, if you have changed"},
                {9, 7, "the display order, and now have the same claim type"},
                {10, 7, "at two different positions in the table."}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 13;
  pause.col = 7;
  pause.prompt = " Press Enter to Delete; Press Esc twice to Abort ";
  const FieldId first = spec.add(hidden), pause_field = spec.add(pause);
  EntryScreen scr(rt, spec);
  // Clears the key that led here, so that the key which asked for the deletion is not taken as an
  // answer.
  rt.set_last_key(0);
  scr.open();
  rt.screen().hide_cursor();
  // Starts on the pause, skipping the hidden field. The first Esc steps back to the hidden field
  // and the second ends the loop.
  scr.select(pause_field);
  // Stays false on each way out except acceptance at the pause, so aborting never deletes.
  bool confirmed = false;
  for (;;) {
    // Alerts are set afresh on each pass, before the next key is accepted. Ctrl-Esc then aborts
    // from either field, without the second press that Esc needs.
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    const int k = rt.last_key();
    if (k == key::kCtrlEsc) break;
    if (scr.field() == first) {
      if (k == key::kEsc) break;
      // Any other key on the hidden field returns to the pause, so a single Esc followed by, say,
      // Enter asks again and does not delete.
      scr.select(pause_field);
    } else if (scr.field() == pause_field) {
      if (k == key::kEnter || k == key::kCtrlEnter || k == key::kEditAll) {
        confirmed = true;
        break;
      }
      if (k == key::kEsc) continue;  // back to the hidden first field: a second Esc aborts
      // A key that neither accepts nor backs out is refused with a beep, and the pause is selected
      // again so the question stays open.
      rt.beep();
      scr.select(pause_field);
    }
  }
  scr.close();
  return confirmed;
}

}  // namespace zano::cstm
