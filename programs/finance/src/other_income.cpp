// Other income: OTH_REV lists the SERVICE records of claim type "OREV";
// ADD_FORM and EDIT_FORM add, change and delete them; SEL_OREV sets the
// claim type listed, GET_IDNO picks the income account (a MASTER record
// whose last name is "INCOME").
#include <memory>

#include "common/pick_lists.h"
#include "finance/help_topics.h"
#include "finance/windows.h"
#include "finance/zanofin.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::finance {

namespace {

constexpr const char* kOtherIncome = "OREV";
constexpr const char* kIncome = "INCOME";

// The last name alone marks an income account: once clipped it must equal INCOME exactly, in
// capitals.
bool is_income(const RecordView& m) { return clip(m.get_raw("MAS:PT_LNAME")) == kIncome; }

// Whether MASTER.DAT holds any income account; the MASTER buffer is kept.
bool income_accounts_exist() {
  DataFile& f = MASTER.file();
  // Only the bytes of the buffer are put back. The file's position stays where the search left it,
  // so a caller has to read by key again, as the account rule below does.
  std::vector<uint8_t> kept(f.data(), f.data() + f.data_length());
  f.clear(-1);
  MASTER.rec().set_string("MAS:PT_LNAME", kIncome);
  (void)f.position_at_value(key_number("MAS:LNAME_KEY"));  // a failure fails the next()
  // The read must succeed before the buffer is looked at. The record found may carry a later name
  // when there is no INCOME, which is_income settles.
  const bool any = f.next() == 0 && is_income(MASTER.rec());
  std::copy(kept.begin(), kept.end(), f.data());
  return any;
}

enum class IncomeForm { kAdd, kEdit };

// One form serves both jobs. Adding asks for the income account and checks the date against today;
// editing shows the account number as plain text, so an existing record stays on its account.
void income_form(IncomeForm which) {
  Runtime& rt = runtime();
  DataFile& f = SERVICE.file();
  const bool adding = which == IncomeForm::kAdd;
  // The form has no entry field for the claim type, so it is set here; without it the record would
  // fall outside the list in OTH_REV.
  SERVICE.rec().set_string("SER:CLAIM_TYPE", kOtherIncome);
  MEM.OR_ROA = 0;
  FormSpec fs;
  fs.file = &f;
  fs.decl = &kServiceFile;
  fs.window = {6, adding ? 11 : 10, 16, 61, Frame::kSingle, {}, 15, 1};
  fs.help = adding ? fin_help("ADFRMHLP") : fin_help("EDFRMHLP");
  fs.texts = {{1, 25, adding ? " Other Income" : " Other Income "},
              {4, 6, "ID_No:"},
              {4, 21, "EncNo:"},
              {4, 36, adding ? "Post_Date:" : "PstgDate:"},
              {6, 6, "Type:"},
              {6, 20, "Dr:"},
              {6, 30, "<F5>"},
              {6, 38, "Where:"},
              {8, 6, "ROA: "},
              {8, 24, "Description:"},
              {10, 6, "Detail:"}};
  fs.first_row = 4;
  fs.first_col = 13;
  fs.message_row = 2;
  fs.message_col = 17;
  if (adding) {
    FormField account = form_field(f, kServiceFile, "SER:ID_NO", 4, 13, "@N5");
    // The typed number is not taken as it stands. It finds the place where the pick list opens,
    // and the account chosen there goes into SER:ID_NO. Backing out of the list returns false and
    // leaves the number unchanged.
    account.rule = [](RecordForm& form) {
      if (!income_accounts_exist()) {
        message_window("There is no income account yet: add a master record with the last name INCOME "
                       "in the accounts program first.");
        return false;
      }
      DataFile& master = MASTER.file();
      master.clear();
      MASTER.rec().set_long("MAS:ID_NO", SERVICE.rec().get_long("SER:ID_NO"));
      // Not found: the pick list opens at the first income account.
      (void)master.get_by_key(key_number("MAS:ID_KEY"));
      bool chosen = false;
      {
        SavedFormAction kept;
        FORM_ACTION = form_action::kPick;
        GET_IDNO();
        // Read inside the block, while FORM_ACTION still holds what GET_IDNO left: 0 means an
        // account was chosen.
        chosen = FORM_ACTION == 0;
      }
      if (!chosen) return false;
      SERVICE.rec().set_long("SER:ID_NO", MASTER.rec().get_long("MAS:ID_NO"));
      form.screen().show();
      return true;
    };
    fs.add(std::move(account));
  }
  const FieldId date = fs.add(form_field(f, kServiceFile, "SER:POSTING_DATE", 4, adding ? 47 : 46, "@D1B"));
  if (adding)
    fs.at(date).rule = [](RecordForm&) {
      // A date other than today sounds a tone but is accepted.
      if (SERVICE.rec().get_long("SER:POSTING_DATE") != today()) short_tone();
      return true;
    };
  const FieldId doctor = fs.add(form_field(f, kServiceFile, "SER:DOCTOR", 6, 24, "@S5"));
  // F5 in the doctor field opens DR_LIST, and the choice is copied from DOC:DOCTOR into the
  // SERVICE record.
  FormPick pick;
  pick.key = key::fn(5);
  pick.file = &DOCTOR.file();
  pick.decl = &kDoctorFile;
  pick.key_label = "DOC:DOC_KEY";
  pick.seed = "DOC:DOCTOR";
  pick.copies = {{"DOC:DOCTOR", "SER:DOCTOR"}};
  pick.list = DR_LIST;
  fs.at(doctor).picks = {pick};
  // Any text but blanks passes; this rule does not look the doctor up in DOCTOR.
  fs.at(doctor).rule = [](RecordForm& form) {
    if (!clip(SERVICE.rec().get_raw("SER:DOCTOR")).empty()) return true;
    form.refuse("A doctor is required (F5)");
    return false;
  };
  FormField where;
  where.label = "SER:WHERE";
  where.field.kind = FieldKind::kMenu;
  where.field.items = {{"OFF", 6, 50}, {"HOS", 6, 54}};
  where.field.menu_binds_text = true;
  where.field.value = bind_field(f, kServiceFile, "SER:WHERE");
  fs.add(std::move(where));
  fs.add(small_money_field(f, kServiceFile, "SER:ROA", 8, 11, "@N(10.2)"));
  fs.add(form_field(f, kServiceFile, "SER:DIAGNOSIS_1", 8, 37, "@S20"));
  static constexpr TextLabel kDetail[] = {"SER:FACIL_1", "SER:FACIL_2", "SER:FACIL_3", "SER:FACIL_4"};
  // The four fields stand on rows 10 to 13, so i = 3 puts SER:FACIL_4 on row 13.
  for (int i = 0; i < 4; ++i) fs.add(form_field(f, kServiceFile, kDetail[i], 10 + i, 14, "@S25"));
  fs.pause_prompt = "Press Enter to accept; Esc to edit";
  fs.pause_row = 15;
  fs.pause_col = 15;
  fs.last_row = 15;
  fs.last_col = 55;
  // Draws the values that have no entry field. When editing, the account number goes to row 4,
  // column 13, where adding has its entry field. The amount is copied to MEM.OR_ROA so that the
  // working value follows the record.
  fs.calculate = [&rt, adding](RecordForm&) {
    Screen& s = rt.screen();
    RecordView r = SERVICE.rec();
    if (!adding) s.text(4, 13, picture_text("@N5", r.get_long("SER:ID_NO")));
    s.text(4, 28, picture_text("@N6", r.get_long("SER:ENC_NO")));
    s.text(6, 12, r.get_raw("SER:CLAIM_TYPE"));
    s.frame(12, 52, 4, 8, Frame::kSingle);
    s.text(13, 53, "  F1  ");
    s.text(14, 53, " HELP ");
    MEM.OR_ROA = r.get_money("SER:ROA");
  };
  RecordForm(rt, std::move(fs)).run();
}

}  // namespace

void ADD_FORM() { income_form(IncomeForm::kAdd); }
void EDIT_FORM() { income_form(IncomeForm::kEdit); }

// Shows the claim type for confirmation before the list opens. Whatever is typed and whichever key
// leaves the window, the SERVICE buffer ends up with OREV.
void SEL_OREV() {
  Runtime& rt = runtime();
  RecordView r = SERVICE.rec();
  r.set_string("SER:CLAIM_TYPE", kOtherIncome);
  ScreenSpec spec;
  spec.window = {10, 17, 6, 48, Frame::kSingle, {}, 15, 1};
  spec.texts = {{3, 9, "Press Enter to Initialize. . ."}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  hidden.row = 5;
  hidden.col = 42;
  FieldSpec type;
  type.kind = FieldKind::kEntry;
  type.row = 5;
  type.col = 42;
  type.picture = "@S5";
  // The field is bound to the record itself, so an entry lands in the SERVICE buffer; the loop
  // below puts OREV back when it differs.
  type.value = bind_field(SERVICE.file(), kServiceFile, "SER:CLAIM_TYPE");
  const FieldId first = spec.add(hidden), entry = spec.add(type), last = spec.add(hidden);
  EntryScreen scr(rt, spec);
  rt.set_last_key(0);
  scr.open();
  scr.show();
  rt.screen().frame(4, 40, 3, 8, Frame::kSingle);
  scr.select(entry);
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    const int k = rt.last_key();
    if (k == key::kCtrlEsc) break;
    if (scr.field() == first) {
      if (k == key::kEsc) break;
    } else if (scr.field() == entry) {
      if (clip(SERVICE.rec().get_raw("SER:CLAIM_TYPE")) != kOtherIncome) {
        SERVICE.rec().set_string("SER:CLAIM_TYPE", kOtherIncome);
        scr.show(entry);
      }
    } else if (scr.field() == last) {
      // Set only when the user goes through to the last field; Esc and Ctrl-Esc leave FORM_ACTION
      // as it was.
      FORM_ACTION = 0;
      break;
    }
  }
  scr.close();
  SERVICE.rec().set_string("SER:CLAIM_TYPE", kOtherIncome);
}

// Lists the income accounts one row at a time. The caller sets FORM_ACTION to kPick first, takes 0
// afterwards as a choice made, and reads the chosen account from the MASTER buffer.
void GET_IDNO() {
  MASTER.rec().set_string("MAS:PT_LNAME", kIncome);
  ListSpec l;
  l.file = &MASTER.file();
  l.decl = &kMasterFile;
  l.key = "MAS:LNAME_KEY";
  l.window = {11, 23, 5, 36, Frame::kSingle, {}, 15, 1};
  l.texts = {{2, 6, "Press Enter to Continue..."}, {3, 2, std::string(34, '\xCD')}};
  l.row = 4;
  l.col = 2;
  l.rows = 1;
  l.width = 34;
  l.columns = {field_column(3, kMasterFile, "MAS:ID_NO", "@N5"),
               text_column(9, 26, [](const RecordView& m) {
                 return fit(clip(m.get_raw("MAS:PT_FNAME")) + " " + clip(m.get_raw("MAS:PT_LNAME")), 26);
               })};
  // range sets the name the list starts from and in_range tells where it stops; together they keep
  // patients' records out of it.
  l.range = [](RecordView& m) { m.set_string("MAS:PT_LNAME", kIncome); };
  l.in_range = [](const RecordView& m) { return is_income(m); };
  ListScreen(runtime(), std::move(l)).run();
}

void OTH_REV() {
  Runtime& rt = runtime();
  SavedFormAction kept;
  SEL_OREV();
  // SEL_OREV may have set FORM_ACTION to 0, so the value from before the call is put back for the
  // list.
  FORM_ACTION = kept.saved();
  ListSpec l;
  l.file = &SERVICE.file();
  l.decl = &kServiceFile;
  l.key = "SER:CLM2_KEY";
  l.window = {3, 4, 21, 74, Frame::kDouble, {}, 15, 1};
  l.help = fin_help("OREVHLP");
  l.texts = {{1, 32, "Other Income"},
             {2, 4, "ID_No"},
             {2, 11, "EncNo"},
             {2, 18, "PstgDate"},
             {2, 28, "Type"},
             {2, 36, "Dr"},
             {2, 44, "Description"},
             {2, 66, "ROA"},
             {20, 4, "<F1> Help "},
             {20, 15, "<Ins> New Record "},
             {20, 33, "<Enter> Change"},
             {20, 49, "<Del> Delete "},
             {20, 63, "<Esc> Exit"}};
  l.row = 4;
  l.col = 2;
  l.rows = 15;
  l.width = 72;
  l.columns = {field_column(4, kServiceFile, "SER:ID_NO", "@N5"),
               field_column(11, kServiceFile, "SER:ENC_NO", "@N6"),
               field_column(18, kServiceFile, "SER:POSTING_DATE", "@D1B", 8),
               text_column(28, 5, [](const RecordView& s) { return s.get_raw("SER:CLAIM_TYPE"); }),
               text_column(35, 5, [](const RecordView& s) { return s.get_raw("SER:DOCTOR"); }),
               text_column(42, 20, [](const RecordView& s) { return s.get_raw("SER:DIAGNOSIS_1"); }),
               field_column(63, kServiceFile, "SER:ROA", "@N(10.2)")};
  l.range = [](RecordView& s) { s.set_string("SER:CLAIM_TYPE", kOtherIncome); };
  l.in_range = [](const RecordView& s) { return clip(s.get_raw("SER:CLAIM_TYPE")) == kOtherIncome; };
  ListNumbering nb;
  nb.key = "SER:ENC_KEY";
  nb.number_field = "SER:ENC_NO";
  // A new record needs its claim type before the form opens, or in_range would leave it out of the
  // list.
  nb.before_form = [](RecordView& s) { s.set_string("SER:CLAIM_TYPE", kOtherIncome); };
  l.numbering = nb;
  // Both adding actions open ADD_FORM, where the account can be picked; any other action gets
  // EDIT_FORM, where it is fixed.
  l.form = [] {
    if (FORM_ACTION == form_action::kEditAdded || FORM_ACTION == form_action::kAdd)
      ADD_FORM();
    else
      EDIT_FORM();
  };
  // Puts the claim type back on each pass, so that work started from the list's buffer stays with
  // OREV.
  l.on_pass = [](ListScreen& ls) { ls.buffer().set_string("SER:CLAIM_TYPE", kOtherIncome); };
  ListScreen(rt, std::move(l)).run();
}

}  // namespace zano::finance
