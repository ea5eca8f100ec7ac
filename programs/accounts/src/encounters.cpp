// FB_TBL and SHO_ENCNTRS: the encounter lists, on the shared list shape, and
// the wiring of the shared encounter form into this program.
#include <string>

#include "accounts/encounters.h"
#include "common/help_topics.h"
#include "accounts/zanotots.h"
#include "common/encounter_form.h"
#include "common/list_screen.h"
#include "common/memory_files.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/notice.h"
#include "runtime/values.h"

namespace zano::tots {
namespace {

EncounterFormContext encounter_context() {
  EncounterFormContext ctx;
  ctx.service = &SERVICE.file();
  ctx.master = &MASTER.file();
  ctx.claim_types = &CLMTYPE.file();
  ctx.doctors = &DOCTOR.file();
  ctx.diagnoses = &DXCODE.file();
  ctx.codes = &CODEFILE.file();
  ctx.clm_list = CLM_LIST;
  ctx.dr_list = DR_LIST;
  ctx.sho_dx = SHO_DX;
  ctx.sho_codes = SHO_CODES;
  ctx.sho_inum = SHO_INUM;
  ctx.prior_balance = PRIOR_BALANCE;
  return ctx;
}

void encounter_form() {
  EncounterFormContext ctx = encounter_context();
  ENCNTR_FRM(runtime(), ctx);
}

bool posting_row(const RecordView& s) {
  return s.get_long("SER:POSTING_DATE") != 0 && s.get_long("SER:DATE_SERV_1") == 0;
}

std::string dots_or(int32_t value, std::string_view picture) {
  return value == 0 ? std::string("........") : picture_text(picture, value);
}

// F5 on a list: print the highlighted encounter and show the same page.
void print_from(zano::ListScreen& ls, int field) {
  if (field == ls.point_field() && ls.read_highlighted() != 0) {
    ls.runtime().beep();
    return;
  }
  PRNT_RECPT();
  ls.same_page();
}

constexpr int kNumberKeyTries = 100;
std::function<void(int64_t)>& number_probe() {
  static std::function<void(int64_t)> probe;
  return probe;
}

zano::ListNumbering encounter_numbering(std::function<void(RecordView&)> before_form) {
  zano::ListNumbering nb;
  nb.key = "SER:ENC_KEY";
  nb.number_field = "SER:ENC_NO";
  nb.before_form = std::move(before_form);
  nb.max_tries = kNumberKeyTries;
  nb.next_number = [](int64_t n) {
    if (number_probe()) number_probe()(n);
    return n;
  };
  return nb;
}

}  // namespace

void set_encounter_number_probe(std::function<void(int64_t)> probe) { number_probe() = std::move(probe); }

void PRNT_RECPT() {
  // Without a printer row the statement lines are the same; the practice's
  // names and addresses come from the settings read at start.
  print_receipt(SERVICE.file(), MASTER.file(), user_config());
}

void FB_TBL() {
  struct State {
    int32_t patient = 0;
    int64_t total = 0;
  };
  auto st = std::make_shared<State>();
  PRIOR_BALANCE = 0;
  st->patient = SERVICE.rec().get_long("SER:ID_NO");

  auto recount = [st] {
    int64_t sum = 0;
    int rc = sum_patient_balance(SERVICE.file(), st->patient, &sum);
    if (rc == 0)
      st->total = sum;
    else  // the total shown stays the last one read whole
      notify_user(std::string("Balance not computed: ") + record_error_text(rc));
  };

  zano::ListSpec l;
  l.file = &SERVICE.file();
  l.decl = &kServiceFile;
  l.key = "SER:ID2_KEY";
  l.help = main_help("FBHLP");
  l.texts = {{1, 10, "ZANOTOTS Version 3.1"},
             {3, 34, "ENCOUNTER FORMS"},
             {6, 10, "EncNo  DateServ PstgDate  Principal Diagnosis"},
             {6, 57, "Dr.   Balance"},
             {21, 11, "<F1> Help"},
             {21, 25, "<Ins> New Form"},
             {21, 42, "<Enter> Edit Form"},
             {22, 11, "<Del> Delete"},
             {22, 25, "<F5> Print Form"},
             {23, 11, "<Esc> Pt List"},
             {23, 25, "<Ctrl-Esc> Exit"},
             {21, 63, "Prior Bal"},
             {25, 1, "Available Memory: "}};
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
  l.form = encounter_form;
  l.numbering = encounter_numbering([st](RecordView& s) { s.set_long("SER:ID_NO", st->patient); });
  l.range = [st](RecordView& s) { s.set_long("SER:ID_NO", st->patient); };
  l.in_range = [st](const RecordView& s) { return s.get_long("SER:ID_NO") == st->patient; };
  l.fill_on_open = false;
  l.keys = {key::fn(5)};
  l.on_key = [](zano::ListScreen& ls, int k, int field) {
    if (k == key::fn(5)) print_from(ls, field);
  };
  l.on_pass = [st](zano::ListScreen& ls) {
    Screen& s = ls.runtime().screen();
    SERVICE.rec().set_long("SER:ID_NO", st->patient);
    s.text(1, 61, picture_text("@D3", today()));
    s.text(2, 65, picture_text("@T3", clock_time()));
    s.hline(3, 2, 78);
    s.text(3, 2, "\x11");
    s.text(3, 79, "\x10");
    s.text(3, 33, " ENCOUNTER FORMS ");
    RecordView m = MASTER.rec();
    s.text(4, 18, picture_text("@N5", st->patient));
    s.text(4, 28, pad(patient_name(m), 29));
    s.text(4, 59, m.get_raw("MAS:ACCT_TYPE"));
    s.hline(22, 62, 11);
    s.text(23, 62, picture_text("@N(10.2)", money_text(st->total)));
    s.text(25, 19, available_memory_text());
    PRIOR_BALANCE = st->total;
  };
  l.on_field = [st, recount, patient_field](zano::ListScreen& ls, int field, int) {
    if (field != patient_field) return;
    // An add that left the list empty ends it.
    if (!ls.records()) {
      ls.leave();
      return;
    }
    DataFile& master = MASTER.file();
    master.clear();
    MASTER.rec().set_long("MAS:ID_NO", st->patient);
    (void)master.get_by_key(key_number("MAS:ID_KEY"));  // missing: the list opens on the nearest name
    int16_t saved = zano::FORM_ACTION;
    zano::FORM_ACTION = 4;
    ALPHA_TAB();
    if (zano::FORM_ACTION != 0) {
      zano::FORM_ACTION = saved;
      ls.screen().select(ls.first_field());  // which then leaves on the pick's Esc
      return;
    }
    zano::FORM_ACTION = saved;
    st->patient = MASTER.rec().get_long("MAS:ID_NO");
    SERVICE.file().clear();
    recount();
    SERVICE.rec().set_long("SER:ID_NO", st->patient);
    ls.set_records(true);
    ls.fill_first_page();
  };
  l.after_form = [recount](zano::ListScreen&, int16_t, bool written) {
    if (written) recount();  // the total follows every add, change and delete
  };
  zano::ListScreen ls(runtime(), std::move(l));
  ls.run();
}

void SHO_ENCNTRS() {
  int32_t locate = 0;
  zano::ListSpec l;
  l.file = &SERVICE.file();
  l.decl = &kServiceFile;
  l.key = "SER:ENC_KEY";
  l.help = main_help("SHOENC");
  l.texts = {{1, 22, "Locate Encounter Form by Enc_No:"},
             {3, 5, "EncNo"},
             {3, 12, "ID_No"},
             {3, 18, "Name: Last"},  // each over its data in the row below
             {3, 33, "First"},
             {3, 44, "Rpt_Date"},
             {3, 53, "PstgDate"},
             {3, 62, "Dr."},
             {22, 11, "<F1> Help"},
             {22, 26, "<ENTER> Edit Form"},
             {22, 48, "<DEL> Delete Form"},
             {23, 29, "<F5> Print Highlited Form"},
             {25, 1, "Available Memory: "}};
  FieldSpec number;
  number.kind = FieldKind::kEntry;
  number.row = 1;
  number.col = 55;
  number.picture = "@N6";
  number.value = bind_int(locate);
  const FieldId number_field = l.add_field(number);
  l.row = 4;
  l.col = 5;
  l.rows = 18;
  l.width = 66;
  l.columns = {zano::text_column(5, 66, [](const RecordView& s) {
    const std::string bar = "\xB3";
    // The patient's names from MASTER.DAT, blank when he is missing.
    DataFile& master = MASTER.file();
    std::vector<uint8_t> kept(master.data(), master.data() + master.data_length());
    master.clear();
    MASTER.rec().set_long("MAS:ID_NO", s.get_long("SER:ID_NO"));
    std::string last, first;
    if (master.get_by_key(key_number("MAS:ID_KEY")) == 0) {
      last = MASTER.rec().get_raw("MAS:PT_LNAME");
      first = MASTER.rec().get_raw("MAS:PT_FNAME");
    }
    std::copy(kept.begin(), kept.end(), master.data());
    return picture_text("@N6", s.get_long("SER:ENC_NO")) + bar + picture_text("@N5", s.get_long("SER:ID_NO")) +
           bar + pad(last, 15) + pad(first, 10) + bar + dots_or(s.get_long("SER:REPORT_DATE"), "@D1") + bar +
           dots_or(s.get_long("SER:POSTING_DATE"), "@D1") + bar + s.get_raw("SER:DOCTOR");
  })};
  // Adds are refused here: an encounter added from this list would have no patient.
  l.form = [] {
    if (zano::FORM_ACTION == zano::form_action::kAdd) {
      runtime().beep();
      return;
    }
    encounter_form();
  };
  l.keys = {key::fn(5)};
  l.on_key = [](zano::ListScreen& ls, int k, int field) {
    if (k == key::fn(5)) print_from(ls, field);
  };
  l.on_pass = [](zano::ListScreen& ls) {
    ls.runtime().screen().text(25, 19, available_memory_text());
  };
  l.on_field = [&locate, number_field](zano::ListScreen& ls, int field, int k) {
    if (field != number_field || k == key::kEsc) return;
    SERVICE.file().clear();
    SERVICE.rec().set_long("SER:ENC_NO", locate);
    ls.locate();
  };
  zano::ListScreen ls(runtime(), std::move(l));
  ls.run();
}

}  // namespace zano::tots
