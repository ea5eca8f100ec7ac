// EFRM_HCFA, the claim list of one patient, and INSFRM_ID, its patient pick
// list, on the list shape.
#include <memory>

#include "claims/claim_print.h"
#include "claims/zanosur.h"
#include "common/help_topics.h"
#include "common/form_action.h"
#include "common/list_screen.h"
#include "common/patient.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::claims {

namespace {

// Pads but never cuts: 123 becomes "000123", while a number of seven digits stays whole.
std::string six_digits(int64_t n) {
  std::string s = std::to_string(n);
  if (s.size() < 6) s.insert(0, 6 - s.size(), '0');
  return s;
}

// The padding restores the leading zero that the number lost: 10595 becomes "010595" and then
// "01/05/95".
std::string mmddyy_or_dots(int64_t v) {
  if (v == 0) return "........";
  std::string d = six_digits(v);
  return d.substr(0, 2) + "/" + d.substr(2, 2) + "/" + d.substr(4, 2);
}

// Leaves either the patient's record in the MASTER buffer or, when the read fails, a cleared one,
// so the name of an earlier patient cannot stay behind on the screen.
void read_patient(int32_t id) {
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  if (MASTER.file().get_by_key(key_number("MAS:ID_KEY")) != 0) MASTER.file().clear();
}

// The list hands the claim forms their work: a change to HCFA_FRM, every
// other action (the new claim of Ins, a deletion) to TEMP_FRM.
void claim_form() {
  if (FORM_ACTION == form_action::kChange)
    HCFA_FRM();
  else
    TEMP_FRM();
}

}  // namespace

// Builds the row as 66 characters, and put turns a screen column into an index by taking off 8:
// column 18 is index 10. Text that would run past the end is cut, so the row keeps its width.
std::string claim_row(const RecordView& s) {
  std::string row(66, ' ');
  auto put = [&row](int col, const std::string& t) {
    for (size_t i = 0; i < t.size() && size_t(col - 8) + i < row.size(); ++i) row[size_t(col - 8) + i] = t[i];
  };
  // A posting date without a date of service marks a payment, which shows as such in place of a
  // diagnosis.
  const bool payment = s.get_long("SER:POSTING_DATE") != 0 && s.get_long("SER:DATE_SERV_1") == 0;
  put(8, six_digits(s.get_long("SER:ENC_NO")));
  put(18, mmddyy_or_dots(s.get_long("SER:DATE_SERV_1")));
  put(30, payment ? std::string("   payment") : s.get_raw("SER:DIAGNOSIS_1"));
  put(54, s.get_raw("SER:CLAIM_TYPE"));
  put(62, s.get_raw("SER:DOCTOR"));
  put(71, s.get_string("SER:HCFA_TYPE").empty() ? std::string("   ") : std::string("yes"));
  return row;
}

// The caller chooses the first patient by leaving his number in SER:ID_NO. The list then shows
// that patient's records only, and its hidden field opens the patient list to change to another
// one.
void EFRM_HCFA() {
  struct State {
    int32_t patient = 0;
  };
  // The callbacks below hold this one state together, so a newly picked patient reaches the range,
  // the numbering and the heading at once.
  auto st = std::make_shared<State>();
  st->patient = SERVICE.rec().get_long("SER:ID_NO");

  ListSpec l;
  l.file = &SERVICE.file();
  l.decl = &SERVICE.decl();
  l.key = "SER:ID2_KEY";
  l.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 7, 0};
  l.help = main_help("EHCFA");
  l.texts = {{1, 27, "INSURANCE BILLING: HCFA 1500"},
             {3, 7, "Patient ID_No:"},
             {5, 8, "Enc_No"},
             {5, 17, "Date Serv"},
             {5, 30, "Principal Diagnosis"},
             {5, 53, "ClmType"},
             {5, 63, "Dr."},
             {5, 68, "InsFrm"},
             {22, 8, "<Ins> Create New Insurance Form"},
             {22, 44, "<Enter> Process Insurance Form"},
             {23, 10, "<F1>  Help"},
             {23, 27, "<Ctrl_Esc> Exit"},
             {23, 48, "<F5> Print Insurance Form"},
             {25, 2, "Available Memory:"}};
  // This field shows nothing itself. Reaching it runs on_field, which opens the patient list; the
  // number seen at this place is written by on_pass.
  FieldSpec patient;
  patient.kind = FieldKind::kHidden;
  patient.row = 3;
  patient.col = 22;
  const FieldId patient_field = l.add_field(patient);
  l.row = 6;
  l.col = 8;
  // Sixteen rows from row 6 end at row 21, just above the key texts on row 22.
  l.rows = 16;
  l.width = 66;
  l.columns = {text_column(8, 66, claim_row)};
  l.form = claim_form;
  ListNumbering nb;
  nb.key = "SER:ENC_KEY";
  nb.number_field = "SER:ENC_NO";
  // A new claim gets the patient of the list here; without it the record would fall outside the
  // range tested below.
  nb.before_form = [st](RecordView& s) { s.set_long("SER:ID_NO", st->patient); };
  l.numbering = nb;
  l.range = [st](RecordView& s) { s.set_long("SER:ID_NO", st->patient); };
  l.in_range = [st](const RecordView& s) { return s.get_long("SER:ID_NO") == st->patient; };
  // The first page waits for the patient to be picked; on_field fills it then.
  l.fill_on_open = false;
  l.keys = {key::fn(5)};
  l.on_key = [](ListScreen& ls, int k, int field) {
    if (k != key::fn(5)) return;
    // Only the highlighted claim prints: elsewhere the buffer holds no claim.
    if (field != ls.point_field() || ls.page().empty() || ls.read_highlighted() != 0) {
      ls.runtime().beep();
      return;
    }
    // Noted before printing, so that the way back to the highlighted claim does not depend on what
    // the SERVICE buffer holds afterwards.
    const uint32_t rec = SERVICE.file().record_number();
    PRNT_INSFRM();
    ls.find(ls.position_of(rec));
  };
  l.on_pass = [st](ListScreen& ls) {
    SERVICE.rec().set_long("SER:ID_NO", st->patient);
    read_patient(st->patient);
    Screen& s = ls.runtime().screen();
    RecordView m = MASTER.rec();
    s.text(3, 22, picture_text("@N5", st->patient));
    s.text(3, 49, m.get_raw("MAS:PT_LNAME"));
    s.text(3, 65, m.get_raw("MAS:PT_FNAME"));
    s.text(25, 20, available_memory_text());
  };
  l.on_field = [st, patient_field](ListScreen& ls, int field, int) {
    if (field != patient_field) return;
    // An empty list that stayed empty after the add form ends the list.
    if (!ls.records()) {
      ls.leave();
      return;
    }
    read_patient(st->patient);
    // INSFRM_ID reports through FORM_ACTION, where kDone means a patient was picked. The list's
    // own action is therefore kept here and put back on both ways out.
    int16_t saved = FORM_ACTION;
    FORM_ACTION = form_action::kPick;
    INSFRM_ID();
    if (FORM_ACTION != form_action::kDone) {
      FORM_ACTION = saved;
      // A patient list that closed without a key had no patient to show:
      // said once, then the claims list ends (as after Esc there), rather
      // than opening the empty list again and again without a key.
      const int k = ls.runtime().last_key();
      if (k != key::kEsc && k != key::kCtrlEsc) {
        ls.runtime().message_box("No patients in the patient file");
        ls.leave();
        return;
      }
      // Leaving the patient list with Esc or Ctrl-Esc changes no patient: the claim list goes on
      // with the one it had.
      ls.screen().select(ls.first_field());
      return;
    }
    FORM_ACTION = saved;
    const int32_t picked = MASTER.rec().get_long("MAS:ID_NO");
    // The page must also hold rows. On the first pass it is still empty, so even picking the
    // patient already set has to fill it.
    const bool same = picked == st->patient && !ls.page().empty();
    st->patient = picked;
    SERVICE.rec().set_long("SER:ID_NO", st->patient);
    // The test at the head of this handler ends the list when records() is false, so the flag is
    // set anew for the picked patient.
    ls.set_records(true);
    if (same)
      ls.same_page();
    else {
      // Cleared so that nothing but the patient number is left in the buffer when the first page
      // is looked up.
      SERVICE.file().clear();
      SERVICE.rec().set_long("SER:ID_NO", st->patient);
      ls.fill_first_page();
    }
  };
  ListScreen(runtime(), std::move(l)).run();
}

// Hands its result back in shared state: the picked patient in the MASTER buffer and the outcome
// in FORM_ACTION, which the caller sets to kPick beforehand.
void INSFRM_ID() {
  ListSpec l;
  l.file = &MASTER.file();
  l.decl = &MASTER.decl();
  l.key = "MAS:LNAME_KEY";
  l.window = {1, 11, 25, 60, Frame::kDouble, {}, 15, 1};
  l.help = main_help("EHCFA");
  l.texts = {{2, 3, "Patient Name"},
             {2, 35, "DOB"},
             {2, 42, "Type  ID_No  Dr."},
             {24, 17, "Press Enter to Select Patient"}};
  l.row = 4;
  l.col = 3;
  l.rows = 19;
  l.width = 56;
  l.locator = ListLocator{2, 16, "MAS:PT_LNAME"};
  // The columns must stay within the row of 56 that starts at column 3, so up to column 58: the
  // last one starts at 54 and is 5 wide, which just fits.
  l.columns = {
      text_column(3, 29, [](const RecordView& m) { return patient_name(m, 29); }),
      text_column(33, 8, [](const RecordView& m) { return picture_text("@D1B", m.get_long("MAS:DOB")); }),
      text_column(42, 5, [](const RecordView& m) { return m.get_raw("MAS:ACCT_TYPE"); }),
      text_column(48, 5, [](const RecordView& m) { return picture_text("@N_5", m.get_long("MAS:ID_NO")); }),
      text_column(54, 5, [](const RecordView& m) { return m.get_raw("MAS:DOCTOR"); })};
  ListScreen(runtime(), std::move(l)).run();
}

}  // namespace zano::claims
