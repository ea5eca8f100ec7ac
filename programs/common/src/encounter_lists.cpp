// The encounter list and the patient table of the accounts and the claims
// programs.
#include "common/encounter_lists.h"

#include <memory>
#include <string>

#include "common/frame.h"
#include "common/form_action.h"
#include "common/patient.h"
#include "common/pick_lists.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/notice.h"
#include "runtime/values.h"

namespace zano {

namespace {

// A row counts as a posting when it has a posting date but no date of service. The list then shows
// the posting date and "payment" in place of a diagnosis.
bool posting_row(const RecordView& s) {
  return s.get_long("SER:POSTING_DATE") != 0 && s.get_long("SER:DATE_SERV_1") == 0;
}

std::string dots_or(int32_t value, std::string_view picture) {
  return value == 0 ? std::string("........") : picture_text(picture, value);
}

constexpr int kNumberKeyTries = 100;
// Returned by reference so that the setter can replace the function. It starts out empty, and
// encounter_numbering() tests for that before each call.
std::function<void(int64_t)>& number_probe() {
  static std::function<void(int64_t)> probe;
  return probe;
}

}  // namespace

// The ProgramDataFile temporaries end with their statements while the pointers stay in ctx, so
// file() must refer to a file that outlives them. The notice is not set here, so a balance that
// could not be stored is reported through notify_user().
EncounterFormContext program_encounter_context(int64_t prior_balance) {
  EncounterFormContext ctx;
  ctx.service = &ProgramDataFile{"SERVICE"}.file();
  ctx.master = &ProgramDataFile{"MASTER"}.file();
  ctx.claim_types = &ProgramDataFile{"CLMTYPE"}.file();
  ctx.doctors = &ProgramDataFile{"DOCTOR"}.file();
  ctx.diagnoses = &ProgramDataFile{"DXCODE"}.file();
  ctx.codes = &ProgramDataFile{"CODEFILE"}.file();
  ctx.clm_list = CLM_LIST;
  ctx.dr_list = DR_LIST;
  ctx.sho_dx = SHO_DX;
  ctx.sho_codes = SHO_CODES;
  ctx.sho_inum = SHO_INUM;
  ctx.prior_balance = prior_balance;
  return ctx;
}

ListNumbering encounter_numbering(std::function<void(RecordView&)> before_form) {
  ListNumbering nb;
  nb.key = "SER:ENC_KEY";
  nb.number_field = "SER:ENC_NO";
  nb.before_form = std::move(before_form);
  nb.max_tries = kNumberKeyTries;
  // The number is handed back unchanged; this step only lets a probe see it. The probe is looked
  // up at each call, so one set after the list was built still takes effect.
  nb.next_number = [](int64_t n) {
    if (number_probe()) number_probe()(n);
    return n;
  };
  return nb;
}

// Passing an empty function removes the probe.
void set_encounter_number_probe(std::function<void(int64_t)> probe) { number_probe() = std::move(probe); }

// Lists one patient's encounters. The hidden first field opens the patient table; a pick there
// sets the patient, recomputes the total and fills the page, and the total then travels through
// prior_balance into each form opened from the list.
void encounter_list(const EncounterListOptions& options) {
  struct State {
    int32_t patient = 0;
    int64_t total = 0;
  };
  ProgramDataFile service{"SERVICE"}, master_file{"MASTER"};
  // The callbacks share this state through the pointer they each copy, so a patient chosen in one
  // is seen by all the others.
  auto st = std::make_shared<State>();
  if (options.prior_balance) *options.prior_balance = 0;
  st->patient = service.rec().get_long("SER:ID_NO");

  // Sums through the service file's own buffer, so whatever was in that buffer has to be set again
  // afterwards.
  auto recount = [st, service] {
    int64_t sum = 0;
    int rc = sum_patient_balance(service.file(), st->patient, &sum);
    if (rc == 0)
      st->total = sum;
    else  // the total shown stays the last one read whole
      notify_user(std::string("Balance not computed: ") + record_error_text(rc));
  };

  zano::ListSpec l;
  l.file = &service.file();
  l.decl = &service.decl();
  l.key = "SER:ID2_KEY";
  l.help = options.help;
  l.texts = {{1, 10, "ZANOTOTS Version 3.1"},
             {3, 34, "ENCOUNTER FORMS"},
             {6, 10, "EncNo  DateServ PstgDate  Principal Diagnosis"},
             {6, 57, "Dr.   Balance"},
             {21, 63, "Prior Bal"},
             {25, 1, "Available Memory: "}};
  l.texts.insert(l.texts.end(), options.prompts.begin(), options.prompts.end());
  FieldSpec selector;
  selector.kind = FieldKind::kHidden;
  selector.row = 4;
  selector.col = 18;
  const FieldId patient_field = l.add_field(selector);
  l.row = 8;
  l.col = 10;
  l.rows = 12;
  l.width = 63;
  l.columns = {zano::text_column(10, 63, [](const RecordView& s) {
    std::string row(63, ' ');
    // The column numbers are screen columns: 17 goes to index 17 - 10 = 7 of the row. Text past
    // the 63 characters is cut, and later puts overwrite earlier ones, so the doctor at 57 covers
    // any diagnosis longer than 21 characters.
    auto put = [&row](int col, const std::string& t) {
      for (size_t i = 0; i < t.size() && size_t(col - 10) + i < row.size(); ++i) row[size_t(col - 10) + i] = t[i];
    };
    bool posting = posting_row(s);
    put(10, picture_text("@N6", s.get_long("SER:ENC_NO")));
    put(17, dots_or(s.get_long("SER:DATE_SERV_1"), "@P##/##/##P"));
    put(26, posting ? picture_text("@D1", s.get_long("SER:POSTING_DATE")) : std::string("........"));
    put(36, posting ? std::string("  payment") : s.get_raw("SER:DIAGNOSIS_1"));
    put(57, s.get_raw("SER:DOCTOR"));
    put(63, picture_text("@N(10.2)", money_text(row_balance(s))));
    return row;
  })};
  int64_t* prior = options.prior_balance;
  // The prior balance is read when the form opens, not when the list is built, so it is the total
  // left by the last pass. Without a pointer the form gets 0.
  l.form = [prior] {
    EncounterFormContext ctx = program_encounter_context(prior ? *prior : 0);
    ENCNTR_FRM(runtime(), ctx);
  };
  l.numbering = encounter_numbering([st](RecordView& s) { s.set_long("SER:ID_NO", st->patient); });
  // The key is positioned by patient number and in_range stops at the first record of another
  // patient; the two must use the same field or the list would run on.
  l.range = [st](RecordView& s) { s.set_long("SER:ID_NO", st->patient); };
  l.in_range = [st](const RecordView& s) { return s.get_long("SER:ID_NO") == st->patient; };
  // No page is read at the start, because the patient is still to be picked; on_field fills the
  // first page after that.
  l.fill_on_open = false;
  if (options.print) {
    l.keys = {key::fn(5)};
    l.on_key = [print = options.print](zano::ListScreen& ls, int k, int field) {
      if (k != key::fn(5)) return;
      // From the list itself the highlighted record must be read before printing, and a failed
      // read beeps and prints nothing. From another field print() runs without that read.
      if (field == ls.point_field() && ls.read_highlighted() != 0) {
        ls.runtime().beep();
        return;
      }
      print();
      ls.same_page();
    };
  }
  l.on_pass = [st, prior, service, master_file](zano::ListScreen& ls) {
    Screen& s = ls.runtime().screen();
    // Puts the patient number back into the service buffer on each pass, since reading rows or
    // summing may have left another record there.
    service.rec().set_long("SER:ID_NO", st->patient);
    s.text(1, 61, picture_text("@D3", today()));
    s.text(2, 65, picture_text("@T3", clock_time()));
    s.hline(3, 2, 78);
    s.text(3, 2, "\x11");
    s.text(3, 79, "\x10");
    s.text(3, 33, " ENCOUNTER FORMS ");
    RecordView m = master_file.rec();
    s.text(4, 18, picture_text("@N5", st->patient));
    s.text(4, 28, pad(patient_name(m), 29));
    s.text(4, 59, m.get_raw("MAS:ACCT_TYPE"));
    s.hline(22, 62, 11);
    s.text(23, 62, picture_text("@N(10.2)", money_text(st->total)));
    s.text(25, 19, available_memory_text());
    if (prior) *prior = st->total;
  };
  l.on_field = [st, recount, patient_field, service, master_file,
                table = options.patient_table](zano::ListScreen& ls, int field, int) {
    if (field != patient_field) return;
    // An add that left the list empty ends it.
    if (!ls.records()) {
      ls.leave();
      return;
    }
    DataFile& master = master_file.file();
    master.clear();
    master_file.rec().set_long("MAS:ID_NO", st->patient);
    (void)master.get_by_key(key_number("MAS:ID_KEY"));  // missing: the list opens on the nearest name
    int16_t saved = zano::FORM_ACTION;
    // A value other than 0 is set before the table opens, so finding 0 afterwards shows that a
    // patient was picked. The caller's action is restored on both paths.
    zano::FORM_ACTION = 4;
    table();
    if (zano::FORM_ACTION != 0) {
      zano::FORM_ACTION = saved;
      ls.screen().select(ls.first_field());  // which then leaves on the pick's Esc
      return;
    }
    zano::FORM_ACTION = saved;
    st->patient = master_file.rec().get_long("MAS:ID_NO");
    // The id is set after recount(), not before, because the sum reads through this same buffer
    // and would overwrite it.
    service.file().clear();
    recount();
    service.rec().set_long("SER:ID_NO", st->patient);
    // Marks the list as having records again before the page is filled; the test at the top of
    // this handler would otherwise leave the list.
    ls.set_records(true);
    ls.fill_first_page();
  };
  l.after_form = [recount](zano::ListScreen&, int16_t, bool written) {
    if (written) recount();  // the total follows every add, change and delete
  };
  zano::ListScreen ls(runtime(), std::move(l));
  ls.run();
}

// The layout comes from the options, and a zero switches a part off: no status column, no date or
// no time. The rows follow the last-name key.
void patient_table(const PatientTableOptions& o) {
  ProgramDataFile master{"MASTER"};
  ListSpec l;
  l.file = &master.file();
  l.decl = &master.decl();
  l.key = "MAS:LNAME_KEY";
  l.window = {1, 1, 25, 80, Frame::kDouble, {}, 15, 1};
  l.help = o.help;
  l.texts = o.texts;
  l.row = 4;
  l.col = o.name_col;
  l.rows = 19;
  // With the name at column 2 the width is 77, so the rows end at column 78, inside the frame at
  // column 80.
  l.width = 79 - o.name_col;
  l.locator = o.locator;
  l.columns = {
      text_column(o.name_col, 29, [](const RecordView& m) { return patient_name(m, 29); }),
      text_column(o.dob_col, 8, [](const RecordView& m) { return picture_text("@D1", m.get_long("MAS:DOB")); }),
      text_column(o.id_col, 5, [](const RecordView& m) { return picture_text("@N_5", m.get_long("MAS:ID_NO")); }),
      text_column(o.type_col, 5, [](const RecordView& m) { return m.get_raw("MAS:ACCT_TYPE"); }),
      text_column(o.doctor_col, 5, [](const RecordView& m) { return m.get_raw("MAS:DOCTOR"); })};
  if (o.status_col)
    l.columns.push_back(text_column(o.status_col, 2, [](const RecordView& m) {
      // A blank collection status is shown as OK; any other value appears as stored.
      std::string c = m.get_raw("MAS:COL_STATUS");
      return clip(c).empty() ? std::string("OK") : c;
    }));
  l.keys = o.keys;
  if (o.on_key)
    l.on_key = [on_key = o.on_key](ListScreen& ls, int k, int field) {
      // The list comes back to its page in any case (same_page below).
      if (field == ls.point_field()) (void)ls.read_highlighted();
      {
        // The highlighted record is read before this block, so the callback finds it in the master
        // buffer. The braces end the saved action's life before same_page() runs, so whatever
        // on_key does to FORM_ACTION stays within the block.
        SavedFormAction saved;
        FORM_ACTION = form_action::kDone;
        on_key(k);
      }
      ls.same_page();
    };
  l.on_pass = [o](ListScreen& ls) {
    Screen& s = ls.runtime().screen();
    if (o.date_row) s.text(o.date_row, o.date_col, picture_text("@D3", today()));
    if (o.time_row) s.text(o.time_row, o.time_col, picture_text("@T3", clock_time()));
  };
  ListScreen(runtime(), std::move(l)).run();
}

}  // namespace zano
