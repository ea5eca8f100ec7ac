// The encounter deletion table PCKRECORD with its small delete procedures
// and advice windows, the balance-forward form ENTER_BAL and the stored
// balance UPD_UOB3.
//
// Deleting goes on past a record that cannot be deleted (held at another
// station, a failed write): each failure is shown in a message window, DEL_AMT
// is the sum actually deleted, and the user is told how many of the records
// to delete remain. A mark holds the encounter's number and patient with its
// record position; a mark whose record no longer carries them (the place was
// reused) is skipped, and marks are cleared when another patient is picked.
#include <algorithm>
#include <vector>

#include "advice.h"
#include "common/encounter_form.h"
#include "common/list_screen.h"
#include "common/patient.h"
#include "common/record_form.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/values.h"
#include "utilities/zanoutil.h"

namespace zano::utilities {

namespace {

constexpr char kCheckMark = '\xFB';
constexpr char kBar = '\xB3';

struct Mark {
  uint32_t record = 0;
  int32_t enc = 0;
  int32_t id = 0;
};

// The table's state while PCKRECORD runs.
struct Table {
  int32_t patient = 0;
  int32_t typed = 0;     // the number field
  bool chosen = false;   // picked through the number field in this run
  std::vector<Mark> marks;  // ascending record position
  int64_t present = 0;   // the balance of all the patient's records
  int64_t to_delete = 0; // the marked amount, or after a deletion the sum deleted
  uint32_t one_shot = 0; // a new balance-forward record not yet in the totals
};
// The list's range and column functions reach the running table through this pointer. PCKRECORD
// sets it and puts the outer one back at the end, so a nested run does not disturb the first.
Table* g_table = nullptr;

// The search is binary, so the marks must stay in ascending record order. The encounter and
// patient numbers are compared as well, because a position alone may by now belong to another
// record.
bool is_marked(const Table& t, uint32_t record, const RecordView& ser) {
  auto it = std::lower_bound(t.marks.begin(), t.marks.end(), record,
                             [](const Mark& m, uint32_t r) { return m.record < r; });
  return it != t.marks.end() && it->record == record && it->enc == ser.get_long("SER:ENC_NO") &&
         it->id == ser.get_long("SER:ID_NO");
}

// When the patient is not found the buffer is left cleared, so nobody else's name or number is
// shown. Callers that need to know must compare MAS:ID_NO.
void read_master(int32_t id) {
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  if (MASTER.file().get_by_key(key_number("MAS:ID_KEY")) != 0) MASTER.file().clear();
}

// The totals over every SERVICE record of the patient; false (with the
// reason shown) when the file cannot be read to the end.
bool compute_totals(Table& t) {
  DataFile& f = SERVICE.file();
  RecordView ser = SERVICE.rec();
  int64_t present = 0, marked = 0;
  f.clear(-1);
  ser.set_long("SER:ID_NO", t.patient);
  int rc = f.position_at_value(key_number("SER:ID2_KEY"));
  while (rc == 0) {
    rc = f.next();
    // Meeting another patient ends the loop with rc still 0, which counts as success, just like
    // the end of the file.
    if (rc != 0 || ser.get_long("SER:ID_NO") != t.patient) break;
    int64_t b = row_balance(ser);
    present += b;
    if (is_marked(t, f.record_number(), ser)) marked += b;
  }
  // The sum already covers a new balance-forward record, so drawing its row must not add it a
  // second time.
  t.one_shot = 0;
  if (rc != 0 && rc != record_error::kNoRecord && rc != record_error::kNotFound) {
    message_window({std::string("SERVICE.DAT cannot be read: ") + record_error_text(rc)});
    return false;
  }
  t.present = present;
  t.to_delete = marked;
  return true;
}

// Whether any record of the patient is left.
bool any_left(int32_t id) {
  DataFile& f = SERVICE.file();
  f.clear(-1);
  SERVICE.rec().set_long("SER:ID_NO", id);
  // If the file cannot be positioned, the answer is that records are left. ALL_DELETED then stays
  // 0, and the balance checks do not assume an empty account.
  if (f.position_at_value(key_number("SER:ID2_KEY")) != 0) return true;
  return f.next() == 0 && SERVICE.rec().get_long("SER:ID_NO") == id;
}

// One delete; a failure is shown. True when the record is gone.
bool delete_current(int64_t* deleted) {
  DataFile& f = SERVICE.file();
  // Balance and encounter number are taken before the delete, while the buffer surely holds the
  // record. The balance joins the sum only after del() succeeded, so the sum never includes a
  // record that stayed.
  const int64_t b = row_balance(SERVICE.rec());
  const int32_t enc = SERVICE.rec().get_long("SER:ENC_NO");
  int rc = f.del();
  if (rc != 0) {
    message_window({"Encounter " + std::to_string(enc) + " not deleted:", record_error_text(rc)});
    return false;
  }
  *deleted += b;
  return true;
}

// One failure among three gives \"1 of the 3 records to delete remains\". Marks skipped as gone or
// reused are in neither count.
void tell_remaining(size_t failed, size_t meant) {
  if (failed == 0) return;
  message_window({std::to_string(failed) + " of the " + std::to_string(meant) +
                  (meant == 1 ? " record" : " records") + " to delete " + (failed == 1 ? "remains" : "remain")});
}

// The caller has to close this window after its deletes. A failure message opens above it and
// closes itself first, so the windows come off in the right order.
void deleting_window() {
  Screen& s = runtime().screen();
  s.open_window({0, 0, 5, 30, Frame::kSingle, {}, 15, 4});
  s.text_centred(3, 2, 28, "Deleting Records . . .", make_attr(15, 4, true));
  runtime().refresh();
}

std::string row_date(const RecordView& ser) {
  int32_t served = ser.get_long("SER:DATE_SERV_1");
  if (served != 0) return picture_text("@P##/##/##P", served);  // mmddyy digits, not a day count
  return date_text(ser.get_long("SER:POSTING_DATE"));
}

std::string row_diagnosis(const RecordView& ser) {
  if (ser.get_long("SER:DATE_SERV_1") == 0 && ser.get_long("SER:POSTING_DATE") != 0) return "  posting entry";
  return ser.get_raw("SER:DIAGNOSIS_1");
}

// The next encounter number: one past the last by SER:ENC_KEY.
int32_t next_encounter() {
  DataFile& f = SERVICE.file();
  f.clear(1);
  (void)f.position_at_value(key_number("SER:ENC_KEY"));
  if (f.previous() != 0) return 1;
  return SERVICE.rec().get_long("SER:ENC_NO") + 1;
}

// Tells that the balance-forward record is on disk, even if the stored balance could not be
// updated afterwards. ENTER_BAL only sets it, so it is cleared before the form is opened.
bool g_bal_fwd_written = false;

// F2: a placeholder with the next encounter number, then ENTER_BAL on it.
void enter_balance_forward(ListScreen& ls, Table& t) {
  if (!t.chosen) {
    runtime().beep();
    message_window({"Pick a patient first"});
    ls.screen().select(ls.first_field().number + 1);
    return;
  }
  DataFile& f = SERVICE.file();
  int32_t enc = next_encounter();
  int rc = 0;
  // A number taken in the meantime gives a duplicate key, and the next one is tried: 4712, then
  // 4713, up to 100 times. Any other result ends the loop, and a failure that remains is shown.
  for (int tries = 0; tries < 100; ++tries, ++enc) {
    f.clear();
    SERVICE.rec().set_long("SER:ENC_NO", enc);
    rc = f.add();
    if (rc != record_error::kDuplicateKey) break;
  }
  if (rc != 0) {
    message_window({std::string("No balance forward added: ") + record_error_text(rc)});
    ls.same_page();
    return;
  }
  const uint32_t placeholder = f.record_number();
  // These are the bytes as added, copied before the patient number goes into the buffer. They
  // serve later to tell an untouched placeholder from a record that was written.
  const std::vector<uint8_t> added(f.data(), f.data() + f.data_length());
  t.one_shot = placeholder;
  SERVICE.rec().set_long("SER:ID_NO", t.patient);
  g_bal_fwd_written = false;
  {
    FORM_ACTION = form_action::kEditAdded;
    ENTER_BAL();
  }
  // FORM_ACTION alone is not enough: if the stored balance failed, it is not kDone although the
  // record was written, and the record must then be kept.
  const bool written = FORM_ACTION == form_action::kDone || g_bal_fwd_written;
  if (written) {
    // The patient has a record again, so the rule for a fully deleted account no longer applies.
    ALL_DELETED = 0;
    ls.find(ls.position_of(placeholder));
    return;
  }
  // Left without writing: the placeholder goes, if it still is one.
  t.one_shot = 0;
  // The record is held and read again before the comparison, so that it cannot change between the
  // check and the delete. If it differs from what was added, it is left alone.
  if (hold_and_read(f, placeholder) == 0) {
    if (std::equal(added.begin(), added.end(), f.data())) (void)f.del();
    f.release();
  }
  ls.fill_first_page();
}

void pick_patient(ListScreen& ls, Table& t) {
  // The typed number is looked up first, so MASTER holds that patient, or a cleared record, when
  // the pick list opens.
  read_master(t.typed);
  {
    SavedFormAction saved;
    FORM_ACTION = form_action::kPick;
    ALPHA_TBL();
    if (FORM_ACTION != form_action::kDone) {
      // No patient picked: back on the number (Esc from there leaves).
      ls.screen().select(ls.first_field().number + 1);
      return;
    }
  }
  t.patient = t.typed = MASTER.rec().get_long("MAS:ID_NO");
  t.chosen = true;
  // Marks belong to the patient shown before. They go before the totals are computed, so the new
  // patient starts with nothing to delete.
  t.marks.clear();
  ALL_DELETED = 0;
  ls.set_records(true);
  compute_totals(t);
  ls.fill_first_page();
  ls.screen().select(ls.before_point_field());
}

void delete_marked(ListScreen& ls, Table& t) {
  if (t.marks.empty()) {
    runtime().beep();
    return;
  }
  if (!compute_totals(t)) return;
  // This is the balance before the deletion. t.present is not lowered afterwards, and each pass
  // copies it to ORIG_BAL again, so the balance-forward form can compare against the original
  // amount.
  ORIG_BAL = t.present;
  DataFile& f = SERVICE.file();
  int64_t deleted = 0;
  size_t meant = 0, failed = 0;
  deleting_window();
  for (const Mark& m : t.marks) {
    if (f.get(m.record) != 0) continue;  // gone meanwhile
    RecordView ser = SERVICE.rec();
    if (ser.get_long("SER:ENC_NO") != m.enc || ser.get_long("SER:ID_NO") != m.id) continue;  // the place was reused
    ++meant;
    if (!delete_current(&deleted)) ++failed;
  }
  runtime().screen().close_window();
  // All marks go, also those of records that could not be deleted; these must be marked again for
  // another try.
  t.marks.clear();
  // From here on the field holds what was really deleted. The next pass copies it into DEL_AMT,
  // which the balance-forward form uses.
  t.to_delete = deleted;
  ALL_DELETED = any_left(t.patient) ? 0 : 1;
  tell_remaining(failed, meant);
  ls.fill_first_page();
}

}  // namespace

// Works on the record now in the SERVICE buffer. DEL_AMT becomes its balance, or 0 if it could not
// be deleted.
void DELPCK() {
  int64_t deleted = 0;
  deleting_window();
  (void)delete_current(&deleted);
  runtime().screen().close_window();
  DEL_AMT = deleted;
}

// Deletes from the current record to the patient's last in SER:ID2_KEY order; records before it
// stay. Started on the third of five, it deletes three, leaves two and sets ALL_DELETED to 0. The
// SERVICE buffer must hold the starting record on entry, since both the patient and the key
// position are taken from it.
void DELREC() {
  DataFile& f = SERVICE.file();
  RecordView ser = SERVICE.rec();
  const int32_t id = ser.get_long("SER:ID_NO");
  const uint32_t from = f.record_number();
  int64_t deleted = 0;
  size_t meant = 0, failed = 0;
  deleting_window();
  // Positioned just before the highlighted record in SER:ID2_KEY order.
  int rc = f.position_at_value(key_number("SER:ID2_KEY"));
  bool reached = false;
  while (rc == 0) {
    rc = f.next();
    if (rc != 0 || ser.get_long("SER:ID_NO") != id) break;
    // Several records can share the same key values, so those met before the starting record are
    // passed over by position. If that record never turns up, nothing is deleted.
    if (!reached && f.record_number() != from) continue;
    reached = true;
    ++meant;
    if (!delete_current(&deleted)) ++failed;
  }
  runtime().screen().close_window();
  DEL_AMT = deleted;
  ALL_DELETED = any_left(id) ? 0 : 1;
  tell_remaining(failed, meant);
}

void USER_ADV() {
  advice_window({{0, 0, 12, 56, Frame::kDouble, {}, 15, 1},
                 {{2, 5, "This option will allow you to enter a Balance"},
                  {3, 5, "Forward and/or delete Encounter Forms for any"},
                  {4, 5, "patient in the database."},
                  {6, 5, "To do this, a record for the patient must first"},
                  {7, 5, "exist in the Master file. If necessary, exit"},
                  {8, 5, "to the Main module to create a Master record."}},
                 10, 10, "Press ENTER to continue; ESC to exit", std::string(util_help("PCKHLP"))});
}

// The window's result is not returned. The caller learns the answer from the last key, so it must
// look at that before another key is read.
void USER_ADV4() {
  advice_window({{0, 0, 12, 74, Frame::kDouble, {}, 15, 4},
                 {{2, 4, "You are about to Delete ALL Encounter Forms for this Patient."},
                  {3, 4, "Are you sure this is what you want to do?"},
                  {5, 4, "If so, the cursor should be set at the first entry in the table."},
                  {6, 4, "Also, you should have already printed out the patient ledger record."},
                  {8, 4, "Press [Esc] to abort or to reposition the cursor."}},
                 10, 20, "Press [Enter] to delete Encounter Forms.", std::string(util_help("PCKHLP"))});
}

void USER_ADV6() {
  advice_window({{5, 9, 14, 44, Frame::kDouble, {}, 15, 4},
                 {{2, 16, "*** WARNING ***"},
                  {4, 4, "The resulting patient balance will be"},
                  {5, 4, "different from the Original Balance."},
                  {7, 4, "Generally the entered Balance Forward"},
                  {8, 4, "will equal the Amount Deleted, thereby"},
                  {9, 4, "leaving the Original Balance unchanged."},
                  {10, 4, "Check for possible error."}},
                 12, 8, "Press Enter or Esc to continue", std::string(util_help("EBFHLP"))});
}

// The table opens on the patient of the current SERVICE record, but t.chosen stays false until a
// patient is picked through the number field, and F2 refuses until then. The state lives in t:
// on_key changes it, on_pass publishes it to ORIG_BAL and DEL_AMT, and the columns read it.
void PCKRECORD() {
  Runtime& rt = runtime();
  SavedFormAction saved;
  Table t;
  Table* outer = g_table;
  g_table = &t;
  t.patient = t.typed = SERVICE.rec().get_long("SER:ID_NO");
  ORIG_BAL = DEL_AMT = 0;

  ListSpec l;
  l.file = &SERVICE.file();
  l.decl = &SERVICE.decl();
  l.key = "SER:ID2_KEY";
  l.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 15, 1};
  l.help = util_help("PCKHLP");
  l.texts = {{1, 3, "ID: "},
             {1, 17, "Delete Records & Enter Balance Forward"},
             {1, 64, "ZanoTots Ver 3.1"},
             {3, 3, "EncNo   Date       Diagnosis         Balance"},
             {3, 51, "Picked"},
             {20, 4, "Check initial balance <F10> before deleting any records!"},
             {3, 66, "F1"},       {4, 66, "Help"},
             {5, 66, "Ctrl-M"},   {6, 66, "Mark"},          {7, 66, "Record"},
             {8, 66, "Ctrl-U"},   {9, 66, "Unmark Record"},
             {10, 66, "Ctrl-Emter"}, {11, 66, "Delete Marked"}, {12, 66, "Records"},
             {13, 66, "F10"},     {14, 66, "Balance &"},     {15, 66, "Amt to Delete"},
             {16, 66, "F2"},      {17, 66, "Enter B/F"},
             {18, 66, "F4"},      {19, 66, " Print Ldgr"},
             {20, 66, "F5"},      {21, 66, "Delete All"},
             {22, 66, "Ctrl-Esc"}, {23, 66, "Exit"}};
  FieldSpec number;
  number.row = 1;
  number.col = 7;
  number.picture = "@N_5";
  number.value = bind_long(t.typed);
  const FieldId number_field = l.add_field(number);
  l.row = 5;
  l.col = 2;
  l.rows = 14;
  l.width = 60;
  l.range = [](RecordView& ser) { ser.set_long("SER:ID_NO", g_table->patient); };
  l.in_range = [](const RecordView& ser) { return ser.get_long("SER:ID_NO") == g_table->patient; };
  auto marked = [](const RecordView& ser) { return is_marked(*g_table, SERVICE.file().record_number(), ser); };
  l.columns = {
      text_column(2, 1, [marked](const RecordView& ser) { return std::string(1, marked(ser) ? kCheckMark : ' '); }),
      text_column(3, 6, [](const RecordView& ser) { return picture_text("@N_6", ser.get_long("SER:ENC_NO")); }),
      text_column(10, 8, row_date),
      text_column(19, 20, row_diagnosis),
      text_column(39, 9, [](const RecordView& ser) {
        Table& t = *g_table;
        // The first drawing of a new balance-forward row adds its balance to the present total.
        // one_shot is cleared at once, so that later redraws do not add it again.
        if (t.one_shot != 0 && SERVICE.file().record_number() == t.one_shot) {
          t.present += row_balance(ser);
          t.one_shot = 0;
        }
        return money_text(row_balance(ser), 9);
      }),
      text_column(48, 1, [](const RecordView&) { return std::string(1, kBar); }),
      text_column(49, 3, [marked](const RecordView& ser) { return std::string(marked(ser) ? "YES" : "No"); }),
      text_column(52, 9, [marked](const RecordView& ser) {
        return marked(ser) ? money_text(row_balance(ser), 9) : std::string(9, ' ');
      })};
  l.keys = {key::ctrl('M'), key::ctrl('U'), key::kCtrlEnter, key::fn(2), key::fn(4), key::fn(5), key::fn(10)};
  l.on_pass = [&t, &rt, number_field](ListScreen& ls) {
    SERVICE.rec().set_long("SER:ID_NO", t.patient);
    // The globals are rewritten from t on every pass. A handler must therefore store its result in
    // t, or the next pass overwrites it.
    ORIG_BAL = t.present;
    DEL_AMT = t.to_delete;
    t.typed = t.patient;
    read_master(t.patient);
    Screen& s = rt.screen();
    RecordView m = MASTER.rec();
    s.text(2, 17, fit(patient_name(m, 29), 29));
    s.text(2, 48, fit(m.get_raw("MAS:ACCT_TYPE"), 5));
    ls.screen().show(number_field);
    // The area is blanked first, so the two amounts stay visible only on the pass that follows
    // F10.
    s.blank(22, 2, 3, 30);
    if (rt.last_key() == key::fn(10)) {
      s.text(22, 5, "Present");
      s.text(23, 5, "Balance");
      s.text(22, 18, "Amt to be");
      s.text(23, 19, "Deleted");
      s.text(24, 2, money_text(t.present, 9));
      s.text(24, 16, money_text(t.to_delete, 9));
    }
    // Reaching an empty table adds a balance forward at once.
    if (ls.screen().next_field() == ls.point_field() && ls.page().empty()) {
      enter_balance_forward(ls, t);
      // If the form was left without writing, the table is still empty. Moving to the number field
      // keeps the next pass from adding another placeholder.
      if (ls.page().empty()) ls.screen().select(number_field);
    }
  };
  l.on_field = [&t](ListScreen& ls, int field, int k) { pick_patient(ls, t); };
  l.on_key = [&t](ListScreen& ls, int k, int field) {
    const bool in_table = field == ls.point_field();
    if (k == key::fn(10)) {
      read_master(t.patient);
      // The totals are not kept up to date while marking; F10 computes them afresh from the file
      // and the current marks.
      compute_totals(t);
      ls.fill_first_page();
    } else if (k == key::ctrl('M')) {
      // Reading the highlighted row makes it the current record, so the position and numbers below
      // belong to that row.
      if (!in_table || ls.read_highlighted() != 0) return;
      DataFile& f = SERVICE.file();
      Mark m{f.record_number(), SERVICE.rec().get_long("SER:ENC_NO"), SERVICE.rec().get_long("SER:ID_NO")};
      // Inserting at the lower bound keeps the order that is_marked needs: with marks at 5 and 9,
      // record 7 goes between them. A mark already at this position is replaced, which also renews
      // one whose place was reused.
      auto it = std::lower_bound(t.marks.begin(), t.marks.end(), m.record,
                                 [](const Mark& a, uint32_t r) { return a.record < r; });
      if (it == t.marks.end() || it->record != m.record) t.marks.insert(it, m);
      else *it = m;  // marking a marked row changes nothing
      ls.same_page();
    } else if (k == key::ctrl('U')) {
      if (!in_table || ls.read_highlighted() != 0) return;
      uint32_t r = SERVICE.file().record_number();
      // Only the position is compared, so a mark left from an earlier record in this place is
      // removed too.
      t.marks.erase(std::remove_if(t.marks.begin(), t.marks.end(), [r](const Mark& m) { return m.record == r; }),
                    t.marks.end());
      ls.same_page();
    } else if (k == key::kCtrlEnter) {
      delete_marked(ls, t);
    } else if (k == key::fn(5)) {
      if (!in_table) return;
      if (ls.read_highlighted() != 0) {
        ls.same_page();
        return;
      }
      // Computing the totals walks through the file. The position is kept so that the starting
      // record can be read again before DELREC relies on it.
      const uint32_t from = SERVICE.file().record_number();
      USER_ADV4();
      if (runtime().last_key() == key::kEnter) {
        // The totals must come before the deletion, since t.present becomes the original balance.
        // If they cannot be computed or the record is gone, nothing is deleted.
        if (compute_totals(t) && SERVICE.file().get(from) == 0) {
          t.marks.clear();
          DELREC();
          // Without this copy the next pass would set DEL_AMT back to the marked amount.
          t.to_delete = DEL_AMT;
        }
      }
      ls.fill_first_page();
    } else if (k == key::fn(2)) {
      enter_balance_forward(ls, t);
    } else if (k == key::fn(4)) {
      if (in_table) (void)ls.read_highlighted();
      // Set after the read, so the buffer names the patient even when no row was highlighted or
      // the read failed.
      SERVICE.rec().set_long("SER:ID_NO", t.patient);
      PRNT_ORG();
      ls.same_page();
    }
  };
  USER_ADV();
  ListScreen(rt, std::move(l)).run();
  g_table = outer;
}

// ---- The balance forward -------------------------------------------------------------

void ENTER_BAL() {
  // On entry the SERVICE buffer must hold the record to fill in, MASTER the patient, and ORIG_BAL,
  // DEL_AMT and ALL_DELETED the state after any deletion. A write runs after_write, which calls
  // UPD_UOB3; FORM_ACTION is kDone only when the stored balance was written too.
  Runtime& rt = runtime();
  DataFile& f = SERVICE.file();
  FormSpec fs;
  fs.file = &f;
  fs.decl = &SERVICE.decl();
  fs.window = {4, 7, 16, 48, Frame::kDouble, {}, 15, 1};
  fs.help = util_help("EBFHLP");
  fs.texts = {{2, 7, "Balance Forward will be Added"},
              {2, 42, "  F1  "},
              {3, 42, " HELP "},
              {3, 4, "ID No:"},
              {3, 19, "Enc_No:"},
              {4, 4, "Name:"},
              {6, 4, "  Balance"},
              {6, 14, "before deletions:"},
              {7, 10, "Total amount deleted:"},
              {9, 5, "Acct Type:"},
              {9, 22, "<F6> for Acct Type List"},
              {11, 5, "Date Bal_Fwd Entered:"},
              {13, 6, "Amt Bal_Fwd:"}};
  FieldId type = fs.add(form_field(f, SERVICE.decl(), "SER:CLAIM_TYPE", 9, 16, "@S5"));
  fs.at(type).rule = [](RecordForm& form) {
    if (!clip(SERVICE.rec().get_raw("SER:CLAIM_TYPE")).empty()) return true;
    form.refuse("An account type is needed");
    return false;
  };
  FormPick pick;
  pick.key = key::fn(6);
  pick.file = &CLMTYPE.file();
  pick.decl = &CLMTYPE.decl();
  pick.key_label = "CLM:CLM_TYPE_KEY";
  pick.seed = "CLM:CLM_TYPE";
  pick.copies = {{"CLM:CLM_TYPE", "SER:CLAIM_TYPE"}};
  pick.list = ACCT_TYPE;
  fs.at(type).picks = {pick};
  fs.add(form_field(f, SERVICE.decl(), "SER:REPORT_DATE", 11, 27, "@D1"));
  FieldId amount = fs.add(form_field(f, SERVICE.decl(), "SER:BAL_FWD", 13, 19, "@N-10.2"));
  fs.at(amount).rule = [](RecordForm&) {
    const int64_t bf = SERVICE.rec().get_money("SER:BAL_FWD");
    // With 175.00 original and 50.00 deleted, a balance forward of 50.00 restores 175.00 and
    // passes quietly, while 40.00 gives 165.00 and brings the warning. When everything was
    // deleted, the amount must equal the original balance itself. The rule returns true either
    // way: it warns but does not refuse.
    const bool differs = ALL_DELETED ? bf != ORIG_BAL : ORIG_BAL - DEL_AMT + bf != ORIG_BAL;
    if (differs) {
      SavedFormAction saved;
      USER_ADV6();
    }
    return true;
  };
  fs.pause_prompt = "Enter to accept; Esc to edit";
  fs.pause_row = 15;
  fs.pause_col = 12;
  fs.calculate = [&rt](RecordForm&) {
    RecordView ser = SERVICE.rec();
    Screen& s = rt.screen();
    s.text(3, 11, picture_text("@N_5", ser.get_long("SER:ID_NO")));
    s.text(3, 27, picture_text("@N_6", ser.get_long("SER:ENC_NO")));
    s.text(4, 10, fit(patient_name(MASTER.rec(), 29), 29));
    s.text(6, 32, money_text(ORIG_BAL, 10));
    s.text(7, 32, ALL_DELETED ? std::string("       All") : money_text(DEL_AMT, 10));
    // The text is rebuilt from the date on each calculation, so the diagnosis stored with the
    // record follows a changed date.
    ser.set_string("SER:DIAGNOSIS_1", "Bal_Fwd " + date_text(ser.get_long("SER:REPORT_DATE")));
  };
  // A failed write is shown and the form stays open: the encounters may be
  // deleted already, so the program must not end here.
  fs.stop = [](std::string_view message) { message_window({std::string(message)}); };
  fs.after_write = [](RecordForm& form) {
    // Set before the balance update, because the record is already on disk whatever that update
    // does.
    g_bal_fwd_written = true;
    // A value other than kDone is put in first, so that kDone afterwards can come only from
    // UPD_UOB3. Without it, the form stays open on the pause field and the user can try again.
    FORM_ACTION = form_action::kChange;
    UPD_UOB3();
    if (FORM_ACTION != form_action::kDone) form.stay_open(form.pause_field());
  };
  RecordForm form(rt, std::move(fs));
  form.run();
  if (g_bal_fwd_written && FORM_ACTION != form_action::kDone)
    message_window({"The balance forward is written;", "the stored balance is unchanged."});
}

void UPD_UOB3() {
  Runtime& rt = runtime();
  const int32_t id = SERVICE.rec().get_long("SER:ID_NO");
  // This amount is for display only: 175.00 less 50.00 deleted plus 50.00 forward shows 175.00.
  // What gets stored is summed from the records, and can differ from it.
  const int64_t shown = ALL_DELETED ? SERVICE.rec().get_money("SER:BAL_FWD")
                                    : ORIG_BAL - DEL_AMT + SERVICE.rec().get_money("SER:BAL_FWD");
  Screen& s = rt.screen();
  s.open_window({9, 24, 7, 35, Frame::kDouble, {}, 15, 1});
  s.text(2, 6, "Updating Stored Balance...");
  s.text(4, 13, "ID No:");
  s.text(4, 20, picture_text("@N_5", id));
  s.text(6, 3, "Balance Transferred:");
  s.text(6, 24, money_text(shown, 10));
  s.hide_cursor();
  rt.refresh();
  // The patient's record, read again under the hold, gets the balance summed
  // from SERVICE.DAT; the SERVICE record just written stays current.
  read_master(id);
  const uint32_t master_record = MASTER.file().record_number();
  // read_master leaves a cleared buffer when it finds nothing, so the number is compared before
  // the position is used. Position 0 tells store_patient_balance that there is no such record.
  const bool found = MASTER.rec().get_long("MAS:ID_NO") == id && master_record != 0;
  BalanceResult r = store_patient_balance(MASTER.file(), found ? master_record : 0, id, SERVICE.file(),
                                          SERVICE.file().record_number());
  s.close_window();
  if (r.outcome != BalanceStore::kWritten) {
    message_window({r.message});
    return;  // FORM_ACTION stays: the balance-forward form stays open
  }
  MASTER.file().release();
  FORM_ACTION = form_action::kDone;
}

}  // namespace zano::utilities
