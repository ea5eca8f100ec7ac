// The master file of ZANOTOTS: the patient lists by name and by number (two
// ListScreen instances), the patient form (a RecordForm instance) and the
// balance recalculation (a ListScreen over the patient's encounters).
#include <algorithm>

#include "accounts/zanotots.h"
#include "common/help_topics.h"
#include "common/patient.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::tots {

// Browses, edits and rebalances patient records. SHO_NAME and SHO_ID run one list, built by
// master_list in two key orders, with UPD_MASTER as its form; F10 in that form calls CUR_BAL,
// whose sum comes back through the globals LEDGER_BALANCE and LEDGER_BALANCE_FOR, the second
// naming the patient it belongs to. Lists, forms and rules share the record buffers of MASTER and
// SERVICE, so a look-up in either file disturbs what its buffer held. Specs are filled completely
// before run() is called on them, and hooks keep their state in captured copies or shared
// pointers.
std::string phone_text(std::string_view digits) {
  return picture_text("@P(###)###-####P", clip(digits));
}

std::string date_text(int32_t d) { return picture_text("@D1", d); }

namespace {

const char kIdPicture[] = "@N_5";

// Takes the number from the first record read backwards along the key. A failed read, as on an
// empty file, gives 0, so a caller that adds 1 starts at 1. The file's record buffer is cleared on
// return: do not call this while a record in it is still needed.
int32_t last_number(ProgramDataFile& pf, KeyLabel key, IntegerLabel field) {
  DataFile& f = pf.file();
  f.clear(1);
  (void)f.position_first(key_number(key));  // the read after it reports a failure
  int32_t n = f.previous() == 0 ? pf.rec().get_long(field) : 0;
  f.clear();
  return n;
}

// Looks up one encounter by patient number and leaves the SERVICE buffer cleared, so it must not
// run while an encounter is held there.
bool has_encounters(int32_t id) {
  DataFile& f = SERVICE.file();
  f.clear();
  SERVICE.rec().set_long("SER:ID_NO", id);
  (void)f.position_at_value(key_number("SER:ID2_KEY"));  // the read after it reports a failure
  // The read can land on the next higher number when the patient has none: asked for 12 it may
  // return an encounter of patient 15. Comparing the number read is what turns that into false.
  bool found = f.next() == 0 && SERVICE.rec().get_long("SER:ID_NO") == id;
  f.clear();
  return found;
}

// Builds the spec for both list screens. The flag picks the key, the help, the columns and the way
// to search: a locator on the last name, or an entry field for the number. Numbering, form and
// clock are common to both.
ListSpec master_list(bool by_name) {
  ListSpec l;
  l.file = &MASTER.file();
  l.decl = &MASTER.decl();
  l.key = by_name ? KeyLabel("MAS:LNAME_KEY") : KeyLabel("MAS:ID_KEY");
  l.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 15, 1};
  l.help = by_name ? main_help("SHONAHLP") : main_help("SHOIDHLP");
  l.row = 7;
  // Rows 7 to 21 hold the records; the key hints start on row 23, so a longer page would run into
  // them.
  l.rows = 15;
  l.texts = {{2, 37, "ZANOTOTS"},
             {23, 7, "Ins to Add"},
             {23, 23, "Enter to Change"},
             {23, 44, "Del to Delete"},
             {23, 63, "Esc to Exit"},
             {25, 1, "Available Memory:"}};
  auto name = [](const RecordView& m) { return patient_name(m, 29); };
  auto dob = [](const RecordView& m) { return date_text(m.get_long("MAS:DOB")); };
  auto type = [](const RecordView& m) { return m.get_raw("MAS:ACCT_TYPE"); };
  auto id = [](const RecordView& m) { return picture_text(kIdPicture, m.get_long("MAS:ID_NO")); };
  auto phone = [](const RecordView& m) { return phone_text(m.get_raw("MAS:HOME_PHONE")); };
  if (by_name) {
    l.col = 6;
    l.width = 72;
    l.texts.insert(l.texts.end(), {{3, 4, "Find:"},
                                   {3, 32, "Find Record by Name"},
                                   {5, 18, "Name"},
                                   {5, 38, "DOB"},
                                   {5, 47, "AcctType"},
                                   {5, 56, "ID_No"},
                                   {5, 64, "Home Phone"},
                                   {25, 69, "F1 Help"}});
    l.locator = ListLocator{3, 10, "MAS:PT_LNAME"};
    l.columns = {text_column(6, 29, name), text_column(37, 8, dob), text_column(48, 5, type), text_column(56, 5, id),
                 text_column(64, 13, phone)};
  } else {
    l.col = 5;
    l.width = 73;
    l.texts.insert(l.texts.end(), {{3, 6, "Find ID No:"},
                                   {3, 29, "Find Record by ID Number"},
                                   {5, 5, "ID_No"},  // each over its data
                                   {5, 13, "Name"},
                                   {5, 45, "DOB"},
                                   {5, 55, "AcctType"},
                                   {5, 64, "Home Phone"},
                                   {25, 70, "F1 HELP"}});
    l.columns = {text_column(5, 5, id), text_column(13, 29, name), text_column(45, 8, dob), text_column(55, 5, type),
                 text_column(64, 13, phone)};
    // Held by shared pointer because the spec outlives this function: the field is bound to the
    // integer by reference, and the copy of the pointer in on_field keeps it alive for as long as
    // the list has that hook.
    auto find_id = std::make_shared<int32_t>(0);  // the number typed, the list's own
    FieldSpec f;
    f.kind = FieldKind::kEntry;
    f.row = 3;
    f.col = 18;
    f.picture = kIdPicture;
    f.required = true;
    f.value = bind_long(*find_id);
    const FieldId find = l.add_field(f);
    // The number completed: the page from that patient or the next higher one.
    l.on_field = [find_id, find](ListScreen& ls, int field, int k) {
      // Esc leaves the entry without moving the page, and events of other fields pass by
      // untouched.
      if (field != find || k == key::kEsc) return;
      // Cleared first so that nothing of the highlighted record remains in the buffer; the number
      // is then the one value locate() has to go by.
      ls.file().clear();
      ls.buffer().set_long("MAS:ID_NO", *find_id);
      ls.locate();
    };
  }
  l.form = UPD_MASTER;
  ListNumbering n;
  n.key = "MAS:ID_KEY";
  n.number_field = "MAS:ID_NO";
  // Past the numbers of encounters left behind by deleted patients too.
  n.next_number = [](int64_t proposed) {
    // With patients up to 40 on file the list may propose 41; if an encounter is still filed under
    // 57, the result is 58. Without this a new patient could inherit the encounters of a deleted
    // one. With no encounters the look-up gives 0, and the proposal stands from 1 upwards.
    return std::max<int64_t>(proposed, last_number(SERVICE, "SER:ID_KEY", "SER:ID_NO") + 1);
  };
  // Tells a record added merely to reserve its number from a real patient: the number must be the
  // reserved one and both names must still be empty. One name filled in is enough to make it a
  // real record.
  n.is_placeholder = [](const RecordView& m, int64_t number) {
    return m.get_long("MAS:ID_NO") == number && m.get_string("MAS:PT_LNAME").empty() &&
           m.get_string("MAS:PT_FNAME").empty();
  };
  l.numbering = n;
  // Date, time and free memory change while the list is open, so they are drawn on each pass and
  // not placed among the fixed texts.
  l.on_pass = [](ListScreen& ls) {
    Screen& s = ls.runtime().screen();
    s.frame(1, 1, 24, 80, Frame::kDouble);
    s.text(2, 37, "ZANOTOTS");
    s.text(2, 57, picture_text("@D4", today()));
    s.text(3, 57, picture_text("@T3", clock_time()));
    s.text(25, 20, available_memory_text());
  };
  return l;
}

}  // namespace

// Looks at both files, as the list numbering does: highest patient 120 and highest encounter
// patient 125 give 126, and two empty files give 1. Both record buffers are cleared on the way, so
// take the number before filling a new record.
int32_t next_patient_number() {
  int32_t m = last_number(MASTER, "MAS:ID_KEY", "MAS:ID_NO");
  int32_t s = last_number(SERVICE, "SER:ID_KEY", "SER:ID_NO");
  return std::max(m, s) + 1;
}

void SHO_NAME() { ListScreen(runtime(), master_list(true)).run(); }

void SHO_ID() { ListScreen(runtime(), master_list(false)).run(); }

namespace {

const char kHasEncounters[] = "ID NO HAS ENCOUNTERS";

// Ties an entry field to the MASTER buffer, so the fields of the patient form differ in place,
// picture and label alone.
FormField entry(int row, int col, std::string_view pic, FieldLabel label, bool required = false) {
  return form_field(MASTER.file(), MASTER.decl(), label, row, col, pic, required);
}

// Returns false so that a rule can be written as a condition followed by "|| refuse(...)": the
// message is given when the condition fails, and the same expression is the rule's result.
bool refuse(RecordForm& form, std::string_view why) {
  form.refuse(why);
  return false;
}

// Refused with the field emptied.
bool refuse_cleared(RecordForm& form, FieldId field, TextLabel label, std::string_view why) {
  // The buffer is emptied before the field is shown again; in the other order the screen would
  // keep the refused value.
  form.buffer().set_string(label, "");
  form.screen().show(field);
  return refuse(form, why);
}

// Describes an F5 pick: the field of the list file serves as the seed and is also the value copied
// into the patient field, so both labels must name fields of matching content.
FormPick pick(ProgramDataFile& list_file, KeyLabel key, FieldLabel field, FieldLabel to, void (*list)()) {
  FormPick p;
  p.key = key::fn(5);
  p.file = &list_file.file();
  p.decl = &list_file.decl();
  p.key_label = key;
  p.seed = field;
  p.copies = {{field, to}};
  p.list = list;
  return p;
}

}  // namespace

// Runs the form on the record already in the MASTER buffer, with FORM_ACTION telling what is being
// done to it. Both are read before the form starts, because the rules need the state as it was on
// opening.
void UPD_MASTER() {
  Runtime& rt = runtime();
  // A reserved record has no history yet, so its number may be changed freely; the rule on the
  // number uses this flag.
  const bool placeholder = FORM_ACTION == form_action::kEditAdded;
  // The number before any editing. The rule compares with it and restores it, which the buffer
  // alone could not provide once the field has been typed over.
  const int32_t opening_id = MASTER.rec().get_long("MAS:ID_NO");
  // No balance belongs to the form yet. A value left by an earlier patient could otherwise pass
  // for one computed here.
  LEDGER_BALANCE_FOR = -1;

  FormSpec fs;
  fs.file = &MASTER.file();
  fs.decl = &MASTER.decl();
  fs.window = {1, 1, kScreenRows, kScreenCols, Frame::kDouble, {}, 15, 1};
  fs.help = main_help("MASTR");
  fs.texts = {{1, 32, "MASTER FILE RECORD"},
              {2, 7, "F1 for Help"},
              {2, 60, "Dr:"},
              {3, 60, "F5 for Dr"},
              {4, 13, "Patient Name"},
              {5, 7, "Last:"},
              {5, 29, "First:"},
              {5, 47, "Middle:"},
              {5, 63, "ID No"},
              {7, 3, "Male:"},
              {7, 11, "Female:"},
              {7, 21, "DOB:"},
              {7, 36, "Acct Type:"},
              {8, 40, "F5 Acct"},
              {7, 63, "SSN:"},
              {9, 3, "Street:"},
              {9, 32, "City:"},
              {9, 54, "State:"},
              {9, 64, "ZIP:"},
              {10, 11, "Phone:"},
              {12, 3, "Mother Last Name:"},
              {12, 37, "First:"},
              {12, 62, "SSN:"},
              {13, 3, "Emp:"},
              {13, 26, "Add:"},
              {13, 62, "Ph:"},
              {15, 3, "Father Last Name:"},
              {15, 37, "First:"},
              {15, 62, "SSN:"},
              {16, 3, "Emp:"},
              {16, 26, "Add:"},
              {16, 62, "Ph:"},
              {18, 3, "Insured:"},
              {18, 33, "Ins Co:"},
              {19, 3, "Policy No:"},
              {19, 35, "Grp Name:"},
              {19, 58, "Grp No:"},
              {20, 3, "Ins Info:"},
              {20, 53, "Medicaid No:"},
              {22, 3, "Prof Disc (%):"},
              {22, 25, "C-Status:"},
              {22, 42, "F10"},
              {22, 47, "for Updated Balance:"}};
  fs.first_row = 22;
  fs.first_col = 78;
  const char* ssn = "@P###-##-####P";
  const char* phone = "@P(###)###-####P";

  FormField dr = entry(2, 64, "@S5", "MAS:DOCTOR");
  dr.rule = [](RecordForm& f) {
    return !f.buffer().get_string("MAS:DOCTOR").empty() || refuse(f, "Doctor may not be blank");
  };
  const FieldId dr_field = fs.add(dr);
  fs.add(entry(5, 13, "@S15", "MAS:PT_LNAME", true));
  fs.add(entry(5, 36, "@S10", "MAS:PT_FNAME", true));
  fs.add(entry(5, 55, "@S8", "MAS:PT_MNAME"));
  FormField id = entry(5, 69, kIdPicture, "MAS:ID_NO", true);
  id.unique = true;
  const FieldId id_field = fs.add(id);
  // A number that encounters are filed under stays: they would lose their patient.
  fs.at(id_field).rule = [placeholder, opening_id, id_field](RecordForm& f) {
    RecordView m = f.buffer();
    int32_t now = m.get_long("MAS:ID_NO");
    // Allowed for a reserved record, a record that opened with number 0, an unchanged number, or a
    // patient with no encounters. The file look-up comes last, so it is skipped whenever one of
    // the cheaper tests settles the matter.
    if (placeholder || opening_id == 0 || now == opening_id || !has_encounters(opening_id)) return true;
    // Opened as 120 with encounters and typed over with 130, the buffer and the screen both go
    // back to 120 before the message appears.
    m.set_long("MAS:ID_NO", opening_id);
    f.screen().show(id_field);
    return refuse(f, kHasEncounters);
  };
  FormField male = entry(7, 9, "@S1", "MAS:MALE");
  male.mark = true;
  fs.add(male);
  FormField female = entry(7, 19, "@S1", "MAS:FEMALE");
  female.mark = true;
  const FieldId female_field = fs.add(female);
  // Sits on the second of the two marks, where both can be judged together. Neither marked and
  // both marked make the two flags equal, and each case is refused with Female emptied.
  fs.at(female_field).rule = [female_field](RecordForm& f) {
    RecordView m = f.buffer();
    bool is_male = m.get_string("MAS:MALE") == "X", is_female = m.get_string("MAS:FEMALE") == "X";
    return is_male != is_female || refuse_cleared(f, female_field, "MAS:FEMALE", "Mark one of Male and Female");
  };
  fs.add(entry(7, 26, "@D1", "MAS:DOB", true));
  FormField acct = entry(7, 47, "@S5", "MAS:ACCT_TYPE");
  acct.rule = [](RecordForm& f) {
    return !f.buffer().get_string("MAS:ACCT_TYPE").empty() || refuse(f, "Account type may not be blank");
  };
  const FieldId acct_field = fs.add(acct);
  fs.add(entry(7, 68, ssn, "MAS:PT_SSN"));
  fs.add(entry(9, 11, "@S20", "MAS:STREET_ADD"));
  const FieldId city_field = fs.add(entry(9, 38, "@S15", "MAS:CITY"));
  fs.add(entry(9, 61, "@S2", "MAS:STATE"));
  const FieldId zip_field = fs.add(entry(9, 69, "@S10", "MAS:ZIP"));
  fs.add(entry(10, 18, phone, "MAS:HOME_PHONE"));
  fs.add(entry(12, 21, "@S15", "MAS:MOTH_LNAME"));
  fs.add(entry(12, 44, "@S9", "MAS:MOTH_FNAME"));
  fs.add(entry(12, 67, ssn, "MAS:MOTH_SSN"));
  fs.add(entry(13, 8, "@S17", "MAS:EMPLY_MOTH"));
  fs.add(entry(13, 31, "@S30", "MAS:E_ADD_MOTH"));
  fs.add(entry(13, 66, phone, "MAS:E_PH_MOTH"));
  fs.add(entry(15, 21, "@S15", "MAS:FATH_LNAME"));
  fs.add(entry(15, 44, "@S9", "MAS:FATH_FNAME"));
  fs.add(entry(15, 67, ssn, "MAS:FATH_SSN"));
  fs.add(entry(16, 8, "@S17", "MAS:EMPLY_FATH"));
  fs.add(entry(16, 31, "@S30", "MAS:E_ADD_FATH"));
  fs.add(entry(16, 66, phone, "MAS:E_PH_FATH"));
  fs.add(entry(18, 12, "@S20", "MAS:INSURED"));
  fs.add(entry(18, 41, "@S23", "MAS:INSUR_CO"));
  fs.add(entry(19, 14, "@S20", "MAS:POLICY_NO"));
  fs.add(entry(19, 45, "@S12", "MAS:GROUP_NAME"));
  fs.add(entry(19, 66, "@S9", "MAS:GROUP_NO"));
  fs.add(entry(20, 13, "@S24", "MAS:INS_INFO"));
  fs.add(entry(20, 66, "@S12", "MAS:MCAID_NO"));
  const FieldId disc_field = fs.add(entry(22, 18, "@N3B", "MAS:PROF_DISC"));
  fs.at(disc_field).rule = [disc_field](RecordForm& f) {
    // Works on the text as typed, not on the buffer, so that letters, signs and points can be
    // refused by name. An empty field leaves the value at 0 and passes.
    std::string t = clip(f.screen().field_text(disc_field));
    long v = 0;
    for (char c : t) {
      if (c == ' ') continue;
      if (c < '0' || c > '9') return refuse(f, "Discount in whole percent");
      // Typing 75 runs through 7 and then 75 and is accepted; 101 is refused below. The cap at
      // 1000 keeps the multiplication far from overflow while staying above the limit of 100.
      v = std::min(v * 10 + (c - '0'), 1000L);
    }
    return v <= 100 || refuse(f, "Discount beyond 100 refused");
  };

  // F5 picks from the code tables; the field stays selected, showing the value picked.
  fs.at(dr_field).picks = {pick(DOCTOR, "DOC:DOC_KEY", "DOC:DOCTOR", "MAS:DOCTOR", DOC_LIST)};
  fs.at(acct_field).picks = {pick(CLMTYPE, "CLM:CLM_TYPE_KEY", "CLM:CLM_TYPE", "MAS:ACCT_TYPE", ACCT_LIST)};
  fs.at(city_field).picks = {pick(CITY, "CIT:CITY_KEY", "CIT:CITY", "MAS:CITY", CIT_LIST)};
  fs.at(zip_field).picks = {pick(ZIPCODE, "ZIP:ZIP_KEY", "ZIP:ZIPCODE", "MAS:ZIP", ZIP_TABL)};

  fs.pause_prompt = " Press Enter to accept; Esc to edit; Ctrl-Esc to abort ";
  fs.pause_row = 24;
  fs.pause_col = 14;
  fs.last_row = 24;
  fs.last_col = 69;
  fs.message_row = 2;
  fs.message_col = 26;
  // F10: the balance from the encounter records; it is taken into the record
  // only when CUR_BAL computed it for this patient.
  fs.keys = {{key::fn(10), [](RecordForm& f) {
                EntryScreen& e = f.screen();
                int field = e.field();
                // Stores what is being typed in the current field before another window opens, so
                // that CUR_BAL reads an up-to-date patient number from the buffer.
                e.update(field);
                {
                  SavedFormAction saved;
                  // Reset for each press of F10: if the user leaves the window without a completed
                  // sum, the comparison below fails and the record keeps its former balance.
                  LEDGER_BALANCE_FOR = -1;
                  CUR_BAL();
                }
                if (LEDGER_BALANCE_FOR == f.buffer().get_long("MAS:ID_NO"))
                  f.buffer().set_money("MAS:UNOFF_BAL", LEDGER_BALANCE);
                // Puts the user back in the field from which F10 was pressed.
                e.select(field);
              }}};
  fs.calculate = [](RecordForm& f) {
    Screen& s = f.runtime().screen();
    RecordView m = f.buffer();
    std::string status = m.get_raw("MAS:COL_STATUS");
    // A blank status is displayed as OK, but the record itself stays blank.
    s.text(22, 35, clip(status).empty() ? std::string("OK") : status);
    s.text(22, 68, picture_text("@N-10.2", field_value(m, "MAS:UNOFF_BAL")));
  };
  RecordForm(rt, std::move(fs)).run();
}

// Opens a small window that sums one patient's encounters. It uses the list screen for its entry
// field and hooks; the result goes into the globals and not into the patient record, which the
// caller updates.
void CUR_BAL() {
  // The window's number and sum, owned by this call and shared by its hooks.
  struct State {
    int32_t id = 0;
    int64_t total = 0;
  };
  auto st = std::make_shared<State>();
  st->id = MASTER.rec().get_long("MAS:ID_NO");
  // A separate copy, since the entry field writes into the shared state and the number typed may
  // differ from the patient the window was opened for.
  const int32_t patient = st->id;
  ListSpec l;
  l.file = &SERVICE.file();
  l.decl = &SERVICE.decl();
  l.key = "SER:ID2_KEY";
  l.window = {0, 0, 9, 17, Frame::kDoubleTopBottom, {}, 15, 4};
  l.help = main_help("CURBAL");
  l.texts = {{2, 2, "Press Enter for"}, {3, 2, "Current Balance"}, {8, 2, "Esc to Continue"}};
  // A one-row list that is not meant to be read.
  l.row = 6;
  l.col = 2;
  l.rows = 1;
  l.width = 1;
  // The range hook sets the patient number to start from, and in_range tests the records read;
  // both read the shared number, so they move together when it changes.
  l.range = [st](RecordView& r) { r.set_long("SER:ID_NO", st->id); };
  l.in_range = [st](const RecordView& r) { return r.get_long("SER:ID_NO") == st->id; };
  FieldSpec f;
  f.kind = FieldKind::kEntry;
  f.row = 4;
  f.col = 7;
  f.picture = kIdPicture;
  f.required = true;
  f.value = bind_long(st->id);
  const FieldId number = l.add_field(f);
  l.on_field = [st, patient, number](ListScreen& ls, int field, int k) {
    // Esc means leave and not compute, so the globals stay as they were.
    if (field != number || k == key::kEsc) return;
    ls.screen().update(number);
    // Opened for patient 120 and given 130, the window returns to 120, says so, and then goes on
    // to compute the balance of 120.
    if (st->id != patient) {
      st->id = patient;
      ls.screen().show(number);
      ls.runtime().message_box("The balance is for patient " + std::to_string(patient) + " only");  // beeps itself
    }
    int64_t sum = 0;
    int rc = sum_patient_balance(SERVICE.file(), st->id, &sum);
    // The summing has moved through the encounters, so the buffer is cleared before success or
    // failure is looked at, and both ways out leave it in the same state.
    SERVICE.file().clear();
    if (rc != 0) {
      // A sum not read whole is neither shown nor taken into the record.
      ls.runtime().beep();
      ls.runtime().message_box(std::string("Balance not computed: ") + record_error_text(rc));
      return;
    }
    // Reached after a complete sum. The amount and its owner are set together, since the form
    // trusts the amount solely by comparing the owner; after a failure both globals keep what they
    // held.
    st->total = sum;
    LEDGER_BALANCE = sum;
    LEDGER_BALANCE_FOR = st->id;
  };
  // Draws the total held in the state, which is 0 until Enter has produced a sum.
  l.on_pass = [st](ListScreen& ls) {
    ls.runtime().screen().text(7, 5, picture_text("@N-10.2", money_text(st->total)));
  };
  ListScreen(runtime(), std::move(l)).run();
}

}  // namespace zano::tots
