// The inactive-patient database: INAMENU and its steps, FIND_PAT (choose the
// patient), the list INACTIVE with its forms UPD_INACTIVE (add, checked
// against the chosen patient's record) and UPD23 (change, delete), the
// removal SELECT_DEL / DELCHILD / DELPARENT and the report ASKPRNT2 /
// PRNT_INACT.
//
// Removal: DELCHILD deletes the encounters only when DELPARENT deleted the
// patient's master record; a failed delete is shown in a message window (the
// master's, and each encounter's) and the program goes on.
#include <algorithm>

#include "advice.h"
#include "common/list_screen.h"
#include "common/menu_screen.h"
#include "common/output_device.h"
#include "common/patient.h"
#include "common/record_form.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/report.h"
#include "runtime/values.h"
#include "utilities/zanoutil.h"

namespace zano::utilities {

namespace {

constexpr int kInactivePageLength = 59;

// Leaves MASTER holding either the patient's record or a cleared buffer, so callers can show its
// name and birth date without testing a result: an unknown number simply gives blanks.
void read_master(int32_t id) {
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  // The second clear also removes the number set as the key; without it an id that was not found
  // would look like a loaded patient.
  if (MASTER.file().get_by_key(key_number("MAS:ID_KEY")) != 0) MASTER.file().clear();
}

// "LAST, FIRST" in 27 characters; blank for a record without names.
std::string short_name(const RecordView& r, FieldLabel last, FieldLabel first) {
  // The comma is written as soon as one of the two names is there; only when both are empty is the
  // whole text blank.
  const std::string l = clip(field_value(r, last)), f = clip(field_value(r, first));
  return fit(l.empty() && f.empty() ? std::string() : l + ", " + f, 27);
}

// The columns belong to kInactiveReasons in order, one for each reason used, so cols must not hold
// more values than that table has texts.
FormField reason_menu(int row, int col, std::initializer_list<int> cols) {
  FormField f;
  f.label = "INA:REASON";
  f.field.kind = FieldKind::kMenu;
  f.field.row = row;
  f.field.col = col;
  size_t i = 0;
  for (int c : cols) f.field.items.push_back({std::string(kInactiveReasons[i++]), row, c});
  f.field.menu_binds_text = true;
  f.field.value = bind_field(INACTIVE.file(), INACTIVE.decl(), "INA:REASON");
  return f;
}

FormField remarks(int row, int col) {
  FormField f;
  f.field.kind = FieldKind::kTextBox;
  f.field.row = row;
  f.field.col = col;
  f.field.height = 4;
  f.field.width = 50;
  // The remarks are the file's memo and not a field of the record, hence bind_memo here where the
  // other entries bind a named field.
  f.field.value = bind_memo(INACTIVE.file());
  return f;
}

// The patient of the typed name confirmed in SEL_MASTR: the names copied
// (the first name only when `first_only`).
bool confirm_name(RecordForm& form, bool first_only) {
  // The typed name must be in the INACTIVE record before it is read as the search key below.
  form.screen().update();
  RecordView m = MASTER.rec(), ina = INACTIVE.rec();
  // Only the name just typed is put into MASTER; the other one stays as the last lookup left it.
  if (first_only) m.set_string("MAS:PT_FNAME", ina.get_string("INA:PT_FNAME"));
  else m.set_string("MAS:PT_LNAME", ina.get_string("INA:PT_LNAME"));
  (void)MASTER.file().get_by_key(key_number("MAS:LNAME_KEY"));
  bool confirmed;
  {
    // The guard puts the caller's FORM_ACTION back at the end of this block, so SEL_MASTR's answer
    // has to be copied into confirmed inside it.
    SavedFormAction saved;
    FORM_ACTION = form_action::kPick;
    SEL_MASTR();
    confirmed = FORM_ACTION == form_action::kDone;
  }
  // Without a confirmed patient the INACTIVE names stay as typed, and the calling rule sends the
  // user back to an earlier field.
  if (!confirmed) return false;
  if (!first_only) ina.set_string("INA:PT_LNAME", m.get_string("MAS:PT_LNAME"));
  ina.set_string("INA:PT_FNAME", m.get_string("MAS:PT_FNAME"));
  // The names were changed in the record behind the screen's back, so the fields are drawn again.
  form.screen().show();
  return true;
}

// The common start of the add form and the change form. The spec holds pointers to the
// program-wide INACTIVE objects, so it may be moved or outlive this call.
FormSpec inactive_form() {
  FormSpec fs;
  fs.file = &INACTIVE.file();
  fs.decl = &INACTIVE.decl();
  return fs;
}

}  // namespace

// UPD_INACTIVE shows this when an add starts with no patient chosen. It only informs: the form
// opens afterwards all the same.
void USER_ADV3() {
  advice_window({{8, 16, 12, 53, Frame::kDouble, {}, 15, 4},
                 {{2, 6, "You must first select the patient before"},
                  {3, 6, "adding he or she to the Inactive Database."},
                  {5, 6, "Go back to the menu item, \"Get Patient"},
                  {6, 6, "to Inactivate\". Then return here and add"},
                  {7, 6, "patient to database."}},
                 10, 17, "Press Esc to abort", std::string(util_help("UINHLP"))});
}

// The counterpart of USER_ADV3 for SELECT_DEL, shown when INACT_ID is 0 as the delete list is
// about to open.
void USER_ADV5() {
  advice_window({{9, 22, 10, 39, Frame::kDouble, {}, 15, 4},
                 {{2, 5, "You must first select a patient"},
                  {3, 5, "before deleting any Forms."},
                  {5, 5, "Go back to the menu item,"},
                  {6, 5, "\"Get Patient to Inactivate\"."}},
                 8, 5, "Press Esc to return to menu...", std::string(util_help("DELHLP"))});
}

// Leaves the chosen patient's number in INACT_ID, which UPD_INACTIVE checks against and SELECT_DEL
// deletes by. The old choice is dropped on entry, even if the window is left at once. A typed
// number is only a starting point; the choice counts when ALPHA_TBL reports a pick.
void FIND_PAT() {
  Runtime& rt = runtime();
  INACT_ID = 0;
  ScreenSpec spec;
  spec.window = {12, 18, 9, 50, Frame::kDouble, {}, 15, 1};
  spec.help = util_help("INAHLP");
  spec.texts = {{3, 7, "Patient ID_No to be Inactivated:"}};
  // One hidden field stands before the visible ones and one after them. Arriving on the first
  // tells the loop that the user stepped back out, arriving on the last that everything was
  // passed.
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec number;
  number.row = 3;
  number.col = 40;
  number.picture = "@N_5";
  number.value = bind_long(INACT_ID);
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 7;
  pause.col = 7;
  pause.prompt = "Press Enter to continue; Esc to abort";
  // The order of these calls is the order in which the entry walks through the fields.
  const FieldId first = spec.add(hidden), number_field = spec.add(number), pause_field = spec.add(pause),
                last = spec.add(hidden);
  rt.set_last_key(0);
  EntryScreen scr(rt, spec);
  scr.open();
  scr.select(number_field);
  // Starts with no patient, so the name line drawn in the first round is blank.
  MASTER.file().clear();
  for (;;) {
    // The number is drawn again in each round because the loop itself changes INACT_ID after a
    // pick or a refusal.
    scr.show(number_field);
    rt.screen().text(5, 13, short_name(MASTER.rec(), "MAS:PT_LNAME", "MAS:PT_FNAME"));
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    const int k = rt.last_key();
    // Ctrl-Esc leaves from whichever field is current, and FORM_ACTION is not set to done on this
    // way out.
    if (scr.alerted() && k == key::kCtrlEsc) break;
    if (scr.field() == first) {
      if (k == key::kEsc) break;
    } else if (scr.field() == number_field) {
      // Loads the record of the typed number before ALPHA_TBL opens; an unknown number leaves
      // MASTER cleared.
      read_master(INACT_ID);
      bool picked;
      {
        // The answer must be read before this guard goes out of scope and restores FORM_ACTION.
        SavedFormAction saved;
        FORM_ACTION = form_action::kPick;
        ALPHA_TBL();
        picked = FORM_ACTION == form_action::kDone;
      }
      if (picked) {
        // The number comes from the record that was picked, which may be another patient than the
        // one typed.
        INACT_ID = MASTER.rec().get_long("MAS:ID_NO");
      } else {
        // Without a pick the typed number must not survive, since the other menu steps take any
        // non-zero INACT_ID as a chosen patient. Number and name go blank and the entry starts
        // over.
        INACT_ID = 0;
        MASTER.file().clear();
        scr.select(number_field);
      }
    } else if (scr.field() == pause_field) {
      // Any key but these three beeps and selects the pause again, so the last field is not
      // reached by accident.
      if (k != key::kEnter && k != key::kCtrlEnter && k != key::kEditAll) {
        rt.beep();
        scr.select(pause_field);
      }
    } else if (scr.field() == last) {
      FORM_ACTION = form_action::kDone;
      break;
    }
  }
  scr.close();
}

void UPD_INACTIVE() {
  Runtime& rt = runtime();
  if (INACT_ID == 0 && FORM_ACTION == form_action::kAdd) {
    // The guard keeps FORM_ACTION at add while the advice is shown; the test further down and the
    // form itself still depend on it.
    SavedFormAction saved;
    USER_ADV3();
  }
  DataFile& f = INACTIVE.file();
  const FileDecl& d = INACTIVE.decl();
  // The chosen number is already in the record when the form opens, so the user need not type it.
  if (FORM_ACTION == form_action::kAdd && INACT_ID != 0) INACTIVE.rec().set_long("INA:ID_NO", INACT_ID);
  FormSpec fs = inactive_form();
  fs.window = {5, 7, 17, 68, Frame::kDouble, {}, 15, 1};
  fs.help = util_help("UINHLP");
  fs.texts = {{2, 25, "Update Inactive File"}, {5, 6, "Enter ID_No"}, {5, 23, ":"},
              {6, 6, "Name Last:"},           {6, 33, "First:"},     {7, 6, "Enter DOB"},
              {7, 24, ":"},                   {8, 6, "Today's Date:"}, {9, 6, "Reason:"},
              {11, 6, "Remarks:"},            {16, 2, "  F1 HELP "}};
  fs.message_row = 3;
  fs.message_col = 20;
  // The ids are kept because the rules below send the entry to particular fields; they capture
  // them by value.
  const FieldId id = fs.add(form_field(f, d, "INA:ID_NO", 5, 25, "@N_5"));
  const FieldId last = fs.add(form_field(f, d, "INA:PT_LNAME", 6, 17, "@S15"));
  const FieldId first = fs.add(form_field(f, d, "INA:PT_FNAME", 6, 40, "@S10"));
  const FieldId dob = fs.add(form_field(f, d, "INA:DOB", 7, 26, "@D1"));
  fs.add(reason_menu(9, 14, {21, 26, 32, 37, 43}));
  fs.add(remarks(11, 15));
  // With patient 120 chosen, typing 121 zeroes the field, redraws it and shows the message. When
  // no patient was chosen INACT_ID is 0 and there is nothing to compare with, so any number
  // passes.
  fs.at(id).rule = [id](RecordForm& form) {
    if (INACT_ID == 0 || INACTIVE.rec().get_long("INA:ID_NO") == INACT_ID) return true;
    INACTIVE.rec().set_long("INA:ID_NO", 0);
    form.screen().show(id);
    form.refuse("Not the patient chosen");
    return false;
  };
  // The rule accepts in both cases and steers by selecting. A confirmed patient has filled in both
  // names, so the first name is skipped and the birth date comes next; otherwise entry goes back
  // to the number.
  fs.at(last).rule = [id, dob](RecordForm& form) {
    if (confirm_name(form, false)) form.screen().select(dob);
    else form.screen().select(id);
    return true;
  };
  // Used when the user goes to the first name after all. Here a refusal leads back to the last
  // name, one field earlier, and not to the number.
  fs.at(first).rule = [last, dob](RecordForm& form) {
    if (confirm_name(form, true)) form.screen().select(dob);
    else form.screen().select(last);
    return true;
  };
  // Compares with whatever record MASTER holds, which is the one calculate read by number or
  // confirm_name got from the pick. The dates are compared as stored numbers, so the way they are
  // typed does not matter.
  fs.at(dob).rule = [dob](RecordForm& form) {
    if (INACTIVE.rec().get_long("INA:DOB") == MASTER.rec().get_long("MAS:DOB")) return true;
    INACTIVE.rec().set_long("INA:DOB", 0);
    form.screen().show(dob);
    form.refuse("Not the patient's birth date");  // the message line holds 30
    return false;
  };
  fs.pause_prompt = "Enter to accept; Esc to edit";
  fs.pause_row = 16;
  fs.pause_col = 21;
  // Reads the master record for the number now in the form, so the name and birth date checks work
  // on that patient. It must not leave MASTER on another record, since the rule for the birth date
  // relies on it.
  fs.calculate = [&rt](RecordForm&) {
    read_master(INACTIVE.rec().get_long("INA:ID_NO"));
    Screen& s = rt.screen();
    // The birth date on file is shown beside the entry, and the chosen number beside the ID field,
    // for the user to compare while typing.
    s.text(7, 16, date_text(MASTER.rec().get_long("MAS:DOB")));
    s.text(5, 18, picture_text("@N_5", INACT_ID));
    s.text(8, 20, date_text(today()));
    // The date of inactivation has no entry field in this form; it is set here, and can be edited
    // later in UPD23.
    INACTIVE.rec().set_long("INA:INACT_DT", today());
  };
  RecordForm(rt, std::move(fs)).run();
}

// INACTIVE_LIST uses this for every action but add. It has no rules and does not touch MASTER: the
// comparison with the patient's record belongs to the add form, and the inactive record may well
// outlive the master record once SELECT_DEL has run.
void UPD23() {
  Runtime& rt = runtime();
  DataFile& f = INACTIVE.file();
  const FileDecl& d = INACTIVE.decl();
  FormSpec fs = inactive_form();
  fs.window = {6, 9, 16, 65, Frame::kDouble, {}, 15, 1};
  fs.help = util_help("UPD23HLP");
  fs.texts = {{2, 24, "Update Inactive File"}, {5, 4, "ID_No:"}, {5, 19, "Name Last:"}, {5, 46, "First:"},
              {6, 4, "DOB:"}, {6, 19, "Date Inactivated:"}, {8, 4, "Reason:"}, {10, 4, "Remarks:"},
              {14, 4, "F1"}, {15, 3, "HELP"}};
  fs.message_row = 3;
  fs.message_col = 19;
  fs.add(form_field(f, d, "INA:ID_NO", 5, 11, "@N_5"));
  fs.add(form_field(f, d, "INA:PT_LNAME", 5, 30, "@S15"));
  fs.add(form_field(f, d, "INA:PT_FNAME", 5, 53, "@S10"));
  fs.add(form_field(f, d, "INA:DOB", 6, 9, "@D1"));
  fs.add(form_field(f, d, "INA:INACT_DT", 6, 37, "@D1"));
  fs.add(reason_menu(8, 12, {19, 24, 30, 35, 41}));
  fs.add(remarks(10, 13));
  fs.pause_prompt = "Press Enter to accept";
  fs.pause_row = 15;
  fs.pause_col = 23;
  RecordForm(rt, std::move(fs)).run();
}

void INACTIVE_LIST() {
  ListSpec l;
  l.file = &INACTIVE.file();
  l.decl = &INACTIVE.decl();
  // The list runs in the order of this key, and the locator below takes the same last name.
  l.key = "INA:PT_LNAME_KEY";
  l.window = {1, 13, 25, 57, Frame::kDouble, {}, 15, 1};
  l.help = util_help("INACTIVE");
  l.texts = {{1, 18, "INACTIVE PATIENT LISTING"},
             {2, 3, "Pt Name:"},
             {2, 41, "Date"},
             {3, 6, "Last         First       DOB       Inactive   Why"},
             {24, 3, "<F1> Help"},
             {24, 15, "<Ins> Add"},
             {24, 27, "<Enter> Change"},
             {24, 44, "<Del> Delete"}};
  l.row = 5;
  l.col = 2;
  // Eighteen rows from row 5 end at row 22, clear of the key help in row 24; the width of 55 is
  // the window's 57 less its two borders.
  l.rows = 18;
  l.width = 55;
  l.locator = ListLocator{2, 12, "INA:PT_LNAME"};
  l.columns = {text_column(3, 15, [](const RecordView& r) { return r.get_raw("INA:PT_LNAME"); }),
               text_column(19, 10, [](const RecordView& r) { return r.get_raw("INA:PT_FNAME"); }),
               text_column(31, 8, [](const RecordView& r) { return date_text(r.get_long("INA:DOB")); }),
               text_column(41, 8, [](const RecordView& r) { return date_text(r.get_long("INA:INACT_DT")); }),
               text_column(51, 5, [](const RecordView& r) { return r.get_raw("INA:REASON"); })};
  // FORM_ACTION tells which form is meant, so it has to be set before this is called. The add form
  // has the checks against the chosen patient; change and delete share the other one.
  l.form = [] {
    if (FORM_ACTION == form_action::kAdd) UPD_INACTIVE();
    else UPD23();
  };
  ListScreen(runtime(), std::move(l)).run();
}

// ---- Removing the patient -----------------------------------------------------------

namespace {
// Carries the outcome from DELPARENT to DELCHILD. It is reset at the start of each DELPARENT and
// becomes true only in after_write.
bool g_master_deleted = false;
}  // namespace

// Asks for confirmation and deletes the record now in MASTER. The form has no entry fields, only
// the pause, so the caller must have read the right record and set FORM_ACTION to delete
// beforehand.
void DELPARENT() {
  Runtime& rt = runtime();
  g_master_deleted = false;
  // The callbacks below hold this by reference, which works because the form finishes running
  // before the function returns.
  bool failed = false;
  FormSpec fs;
  fs.file = &MASTER.file();
  fs.decl = &MASTER.decl();
  fs.window = {15, 19, 8, 48, Frame::kDouble, {}, 15, 4};
  fs.help = util_help("DELHLP");
  fs.texts = {{2, 7, "Delete All Records for this Patient?"}, {4, 4, "ID No:"}};
  fs.message_row = 6;
  fs.message_col = 10;
  fs.pause_prompt = "Press Esc to Abort";
  fs.pause_row = 7;
  fs.pause_col = 16;
  fs.calculate = [&rt, &failed](RecordForm& form) {
    if (failed) form.leave();  // the failure was shown: FORM_ACTION stays 3
    rt.screen().text(4, 11, picture_text("@N_5", MASTER.rec().get_long("MAS:ID_NO")));
    rt.screen().text(4, 19, short_name(MASTER.rec(), "MAS:PT_LNAME", "MAS:PT_FNAME"));
  };
  // A failed delete arrives here with its message. Showing it and setting the flag is all that
  // happens at this point; the form is left when calculate next runs and sees the flag.
  fs.stop = [&failed](std::string_view message) {
    message_window({std::string(message)});
    failed = true;
  };
  // Reached only after the write went through, so an Esc or a failed delete leaves the flag false.
  fs.after_write = [](RecordForm&) { g_master_deleted = true; };
  RecordForm(rt, std::move(fs)).run();
}

void DELCHILD() {
  // Action and number are copied first because DELPARENT changes FORM_ACTION and works on the
  // MASTER buffer; the number is still needed afterwards to find the encounters.
  const int16_t action = FORM_ACTION;
  const int32_t id = MASTER.rec().get_long("MAS:ID_NO");
  DELPARENT();
  // All three must hold: a delete was asked for, the form ended as done, and the record was really
  // removed. Otherwise the encounters stay, so a patient who is still on file does not lose them.
  if (action != form_action::kDelete || FORM_ACTION != form_action::kDone || !g_master_deleted) return;
  Screen& s = runtime().screen();
  s.open_window({10, 16, 5, 51, Frame::kSingle, {}, 15, 4});
  s.text(3, 4, "Deleting all associated Encounter Forms . . .", make_attr(15, 4, true));
  // Brings the notice to the screen before the loop, which does not wait for a key unless a delete
  // fails.
  runtime().refresh();
  DataFile& f = SERVICE.file();
  RecordView ser = SERVICE.rec();
  f.clear(-1);
  // The search starts from this patient with encounter number 0, ahead of the forms to be deleted;
  // the loop then reads forward along the key.
  ser.set_long("SER:ID_NO", id);
  ser.set_long("SER:ENC_NO", 0);
  int rc = f.position_at_value(key_number("SER:ID2_KEY"));
  size_t failed = 0, meant = 0;
  while (rc == 0) {
    rc = f.next();
    // The key keeps a patient's forms together, so the first record with another number ends the
    // work. Without this test the loop would run on into the next patient's encounters.
    if (rc != 0 || ser.get_long("SER:ID_NO") != id) break;
    ++meant;
    // Taken before the delete, because the message needs the number after the record may be gone.
    const int32_t enc = ser.get_long("SER:ENC_NO");
    // The result has its own variable, so a failure is counted and shown but does not end the
    // loop, which depends on rc alone.
    if (int d = f.del(); d != 0) {
      ++failed;
      message_window({"Encounter " + std::to_string(enc) + " not deleted:", record_error_text(d)});
    }
  }
  s.close_window();
  // Nothing is said when all went well. With one failure among twelve the text reads "1 of the 12
  // encounter forms to delete remains".
  if (failed != 0)
    message_window({std::to_string(failed) + " of the " + std::to_string(meant) + " encounter forms to delete " +
                    (failed == 1 ? "remains" : "remain")});
}

void SELECT_DEL() {
  Runtime& rt = runtime();
  // Restores the caller's FORM_ACTION on return, whatever the list and the delete steps set it to.
  SavedFormAction saved;
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", INACT_ID);
  // The list still opens after the advice, but in_range refuses every record when the number is 0,
  // so there is no row to delete.
  if (INACT_ID == 0) {
    SavedFormAction inner;
    USER_ADV5();
  }
  // The callbacks capture this copy, so the list stays on one patient for as long as it runs.
  const int32_t id = INACT_ID;
  ListSpec l;
  l.file = &MASTER.file();
  l.decl = &MASTER.decl();
  l.key = "MAS:ID_KEY";
  l.window = {3, 11, 21, 61, Frame::kDouble, {}, 15, 1};
  l.help = util_help("DELHLP");
  l.texts = {{2, 6, "Patient                      DOB     ID_No Type   Dr."},
             {6, 7, "You have elected to remove this patient from the"},
             {7, 7, "regular database, and place she or he in the"},
             {8, 7, "Inactive Database."},
             {10, 7, "At this point, you should have already selected"},
             {11, 7, "the patient, entered he or she in the Inactive"},
             {12, 7, "Database, and printed the original ledger record."},
             {13, 7, "If not, go back to the previous menu and do so."},
             {15, 7, "YOU ARE ABOUT TO DELETE THE PATIENT'S MASTER"},
             {16, 7, "RECORD AND ALL ASSOCIATED ENCOUNTER FORMS."},
             {17, 7, "Be sure this is what you want to do."},
             {20, 11, "Press Del to delete records; Esc to abort"}};
  l.row = 3;
  l.col = 2;
  // A single row is enough: the range allows only the chosen patient, and the space below it holds
  // the warning.
  l.rows = 1;
  l.width = 59;
  // range sets the number from which the list starts reading and in_range says where it stops.
  // Both must use the same id, or other patients could appear under the delete key.
  l.range = [id](RecordView& m) { m.set_long("MAS:ID_NO", id); };
  l.in_range = [id](const RecordView& m) { return id != 0 && m.get_long("MAS:ID_NO") == id; };
  l.columns = {text_column(3, 29, [](const RecordView& m) { return patient_name(m, 29); }),
               text_column(33, 8, [](const RecordView& m) { return date_text(m.get_long("MAS:DOB")); }),
               text_column(43, 5, [](const RecordView& m) { return picture_text("@N_5", m.get_long("MAS:ID_NO")); }),
               text_column(49, 5, [](const RecordView& m) { return m.get_raw("MAS:ACCT_TYPE"); }),
               text_column(55, 5, [](const RecordView& m) { return m.get_raw("MAS:DOCTOR"); })};
  // These keys go to on_key, which acts on Del alone. Insert and the Enter keys are included so
  // that they beep here, as this list has no form to open.
  l.keys = {key::kDel, key::kIns, key::kEnter, key::kCtrlEnter};
  l.on_key = [&rt](ListScreen& ls, int k, int field) {
    if (field != ls.point_field() || k != key::kDel) {
      rt.beep();
      return;
    }
    // The record is read again so that MASTER holds the highlighted patient when the delete form
    // takes it from there. If that fails the page is drawn again and nothing is deleted.
    if (ls.read_highlighted() != 0) {
      ls.same_page();
      return;
    }
    // Must be set before the call, since DELCHILD copies it on entry and touches no encounter
    // under any other action.
    FORM_ACTION = form_action::kDelete;
    DELCHILD();
    // The patient is gone after a completed delete, so the row has to be read anew; after an abort
    // the page is still right as it stands.
    if (FORM_ACTION == form_action::kDone) ls.fill_first_page();
  };
  ListScreen(rt, std::move(l)).run();
}

// ---- The report ------------------------------------------------------------------------

void PRNT_INACT() {
  DataFile& f = INACTIVE.file();
  // The report reads through the same file and buffer that the caller uses, so both the position
  // and the bytes are saved here and put back on each way out after reading has begun.
  const uint32_t kept = f.record_number();
  const std::vector<uint8_t> bytes(f.data(), f.data() + f.data_length());
  auto restore = [&] {
    // The record is fetched first for the position alone; the saved bytes go over it afterwards
    // and so bring back changes that were not yet written. A number of 0 means there was no record
    // to return to.
    if (kept != 0) (void)f.get(kept);
    std::copy(bytes.begin(), bytes.end(), f.data());
  };
  // Nothing has been read yet at this point, so this exit needs no restore.
  if (!start_target(std::string(kPrinterTarget))) return;
  (void)f.position_first(key_number("INA:PT_LNAME_KEY"));
  RecordView r = INACTIVE.rec();
  // The first record is read ahead. In an empty file more is false at once and the loop prints no
  // patient line.
  bool more = f.next() == 0;
  // Formatted once and copied into the header callback, so every page shows the same date even if
  // printing runs past midnight.
  const std::string date = picture_text("@D3", today());
  ReportLayout layout;
  layout.page_length = kInactivePageLength;
  layout.header = [date](const Report&) {
    Band b;
    b.at(11, "INACTIVE DATABASE").at(48, "Date Printed:").at(62, fit(date, 11)).next_line();
    b.at(11, "-----------------").at(48, "-------------------------").next_line();
    b.at(57, "Date").next_line();
    b.at(11, "ID_No     Name                       DOB      Inactive  Reason").next_line();
    b.at(11, std::string(63, '-')).next_line();
    return b;
  };
  layout.footer = [](const Report& rep) {
    Band b;
    // The form feed ends the page as part of the footer, so the patient lines below need not care
    // about page breaks.
    b.at(37, "Page").at(42, picture_text("@N3", rep.page())).next_line().ff();
    return b;
  };
  Report report;
  // The first record is already in the buffer by now, which is why this exit has to restore.
  if (!report.open(kPrinterTarget, std::move(layout))) {
    restore();
    return;
  }
  bool ok = true;
  // r looks into the file's record buffer, so each next() at the end of the loop changes what it
  // returns; a line must be printed before the file moves on.
  while (ok && more) {
    Band b;
    b.at(11, picture_text("@N_5", r.get_long("INA:ID_NO")))
        .at(18, short_name(r, "INA:PT_LNAME", "INA:PT_FNAME"))
        .at(47, date_text(r.get_long("INA:DOB")))
        .at(57, date_text(r.get_long("INA:INACT_DT")))
        .at(67, r.get_raw("INA:REASON"))
        .next_line();
    ok = report.print(b);
    // Asked after each line, so a break takes effect within one patient. The report is closed
    // without its last band.
    if (ok && printing_broken_off()) {
      report.close();
      restore();
      return;
    }
    more = f.next() == 0;
  }
  // Skipped after a failed print, when the output takes no more; closing and restoring are still
  // done.
  if (ok) report.print(Band().cr());
  report.close();
  restore();
}

// Printing happens only on F5. Enter passes the pause to the last hidden field and leaves, and Esc
// steps back to the first one; the loop tells these ways apart by the field it finds itself on.
void ASKPRNT2() {
  Runtime& rt = runtime();
  ScreenSpec spec;
  spec.window = {11, 20, 11, 46, Frame::kDouble, {}, 15, 1};
  spec.help = util_help("INAHLP");
  spec.texts = {{2, 8, "-=< PRINT INACTIVE DATABASE >=-"},
                {4, 4, "You are about to print out a listing of"},
                {5, 4, "patients in the Inactive Database."},
                {7, 4, "Be sure your printer is on-line, and has"},
                {8, 4, "sufficient paper loaded."}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 10;
  pause.col = 4;
  pause.prompt = "Press F5 to print report; Esc to abort.";
  const FieldId first = spec.add(hidden), pause_field = spec.add(pause), last = spec.add(hidden);
  rt.set_last_key(0);
  EntryScreen scr(rt, spec);
  scr.open();
  rt.screen().hide_cursor();
  scr.select(pause_field);
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.alert(key::fn(5));
    scr.accept();
    const int k = rt.last_key();
    if (scr.alerted() && k == key::kCtrlEsc) break;
    // Tested before the fields because an alerted key can come while any of them is current; the
    // continue keeps the same key from being judged again as an answer to the pause.
    if (scr.alerted() && k == key::fn(5)) {
      scr.update();
      {
        // Whatever FORM_ACTION becomes during the report, the window goes on with the value it
        // had.
        SavedFormAction saved;
        PRNT_INACT();
      }
      // The window stays open after a report, so another copy can be printed or the user can
      // leave.
      scr.select(pause_field);
      continue;
    }
    if (scr.field() == first) {
      if (k == key::kEsc) break;
      // Coming back to the first field by another key than Esc does not leave; the pause is
      // offered again.
      scr.select(pause_field);
    } else if (scr.field() == pause_field) {
      if (k != key::kEnter && k != key::kCtrlEnter && k != key::kEditAll) {
        rt.beep();
        scr.select(pause_field);
      }
    } else if (scr.field() == last) {
      FORM_ACTION = form_action::kDone;  // Enter leaves without printing
      break;
    }
  }
  scr.close();
}

// The steps depend on each other through INACT_ID. "Get Patient to Inactivate" sets it, adding in
// "Inactive Database" checks against it and the delete step looks the patient up by it, so that
// choice has to come before the other two.
void INAMENU() {
  MenuSpec m;
  m.window = {4, 23, 18, 41, Frame::kDouble, {}, 15, 1};
  m.help = util_help("INAHLP");
  m.texts = {{2, 10, "Inactive Database Menu"}, {3, 11, "Press <F1> for Help"}};
  // Each item names the procedure it runs; the last has none, which is how the menu is left.
  m.items = {{"Print Inactive Database", 6, 10, ASKPRNT2},
             {"Get Patient to Inactivate", 8, 9, FIND_PAT},
             {"Inactive Database", 10, 13, INACTIVE_LIST},
             {"Print Ledger Record", 12, 12, PRNT_ORG1},
             {"Delete Master & Encounter Forms", 14, 6, SELECT_DEL},
             {"Return to Main Menu", 16, 12, nullptr}};
  m.ctrl_enter = true;
  MenuScreen(runtime(), std::move(m)).run();
}

}  // namespace zano::utilities
