// FB_TBL and SHO_ENCNTRS: the encounter lists, on the shared list shape, and
// the wiring of the shared encounter form into this program.
#include <string>

#include "accounts/encounters.h"
#include "common/help_topics.h"
#include "accounts/zanotots.h"
#include "common/encounter_form.h"
#include "common/encounter_lists.h"
#include "common/list_screen.h"
#include "common/memory_files.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/notice.h"
#include "runtime/values.h"

namespace zano::tots {
namespace {

void encounter_form() {
  EncounterFormContext ctx = program_encounter_context(PRIOR_BALANCE);
  ENCNTR_FRM(runtime(), ctx);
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

}  // namespace

void PRNT_RECPT() {
  // Without a printer row the statement lines are the same; the practice's
  // names and addresses come from the settings read at start.
  print_receipt(SERVICE.file(), MASTER.file(), user_config());
}

void FB_TBL() {
  EncounterListOptions o;
  o.help = main_help("FBHLP");
  o.prompts = {{21, 11, "<F1> Help"},     {21, 25, "<Ins> New Form"}, {21, 42, "<Enter> Edit Form"},
               {22, 11, "<Del> Delete"},  {22, 25, "<F5> Print Form"}, {23, 11, "<Esc> Pt List"},
               {23, 25, "<Ctrl-Esc> Exit"}};
  o.print = PRNT_RECPT;
  o.patient_table = ALPHA_TAB;
  o.prior_balance = &PRIOR_BALANCE;
  encounter_list(o);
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
      runtime().message_box("Add encounters from Create/Edit/Delete Encounter Form");  // beeps itself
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
