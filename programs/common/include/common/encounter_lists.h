// The encounter list of one patient (FB_TBL) and the patient table by last
// name from which it picks him (ALPHA_TAB), which the accounts and the claims
// programs both carry: one implementation, the programs' differences as
// options. Both run on the current program's MASTER and SERVICE files and the
// shared pick lists (common/pick_lists.h).
//
// The encounter list shows the patient's encounters and postings by
// SER:ID2_KEY with each row's balance and his total, which it leaves in the
// program's prior balance for the encounter form; Ins adds a numbered
// placeholder and opens ENCNTR_FRM on it (removed again when the form writes
// nothing), Enter changes, Del deletes, F5 prints where the program offers it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/encounter_form.h"
#include "common/list_screen.h"
#include "runtime/entry.h"

namespace zano {

// The encounter form's context on the current program's files and the shared
// pick lists, with this prior balance.
EncounterFormContext program_encounter_context(int64_t prior_balance);

// The numbering add of the encounter lists (SER:ENC_KEY plus 1).
ListNumbering encounter_numbering(std::function<void(RecordView&)> before_form);
// Tests: runs when a list has proposed a new encounter number, just before
// the placeholder is added (where another station may take it first).
void set_encounter_number_probe(std::function<void(int64_t)> probe);

struct EncounterListOptions {
  std::string help = "FBHLP";
  std::vector<ScreenText> prompts;  // the key prompts of rows 21 to 23
  std::function<void()> print;      // F5 on the highlighted row; none: F5 is not offered
  std::function<void()> patient_table;  // the program's ALPHA_TAB
  int64_t* prior_balance = nullptr;     // where the list leaves the patient's total
};
void encounter_list(const EncounterListOptions& options);

struct PatientTableOptions {
  std::string help;
  std::vector<ScreenText> texts;  // banner, heads, key prompts
  ListLocator locator;
  int name_col = 20, dob_col = 50, id_col = 59, type_col = 65, doctor_col = 71;
  int status_col = 0;  // the collection status column; 0: none
  int date_row = 0, date_col = 0, time_row = 0, time_col = 0;  // today and the time
  std::vector<int> keys;  // alerted keys, run with the highlighted patient current
  std::function<void(int key)> on_key;
};
void patient_table(const PatientTableOptions& options);

}  // namespace zano
