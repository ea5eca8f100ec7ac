// The encounter form ENCNTR_FRM, which the accounts and the claims programs
// both carry: one visit's report date, place, claim type, doctor, four
// diagnoses, six procedure lines and two extra charges, payment and
// adjustment. It shows the fee after the patient's professional discount, the
// amount due with the prior balance and the new balance while the user types,
// and on acceptance writes the SERVICE record (add, change or delete under
// the forms' write protocol) and then, under a hold of its own, the patient's
// balance into MASTER.DAT. No hold spans the two files.
//
// Money is integer cents throughout. The fee is the total less the discount,
// rounded half away from zero on the exact value (1 % of 0.50 leaves 0.50).
//
// The balance stored in MAS:UNOFF_BAL after any write is the patient's whole
// balance recomputed from SERVICE.DAT (the sum of the row balances of his
// records), read while the master record is held; the form's own figures
// are only shown. The master record re-read for that write must still be the
// patient's; otherwise, or when a read or the write fails, or when the
// balance does not fit the field, nothing is written to MASTER.DAT and the
// user is told.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/patient.h"
#include "common/record.h"
#include "common/service_lines.h"
#include "runtime/records.h"
#include "runtime/runtime.h"

namespace zano {

// ---- The calculation step ------------------------------------------------------
inline constexpr int kEncounterCharges = kServiceLines;

// What the calculation takes from the SERVICE record and the patient.
struct EncounterInputs {
  std::array<int64_t, kEncounterCharges> charges{};
  int discount = 0;           // MAS:PROF_DISC, percent
  int64_t entr_prevbal = 0;   // SER:ENTR_PREVBAL as the record holds it now
  int64_t prior_balance = 0;  // PRIOR_BALANCE left by the encounter list
  bool adding = false;        // FORM_ACTION 1 (an add, also a placeholder's)
  int64_t amt_paid = 0;
  int64_t roa = 0;
  int64_t adj_off = 0;
};

// The figures the form shows and what it stores back into the record.
struct EncounterFigures {
  int64_t total_fee = 0;
  int discount = 0;
  int64_t fee = 0;            // also SER:HLD_CHG
  int64_t prior_balance = 0;  // shown: SER:ENTR_PREVBAL before this pass stores it
  int64_t amount_due = 0;
  int64_t roa = 0;
  int64_t balance = 0;
  int64_t stored_prior = 0;   // becomes SER:ENTR_PREVBAL
};

// total - total x discount / 100, rounded half away from zero on the exact value.
int64_t discounted_fee(int64_t total_cents, int discount_percent);
EncounterFigures calculate_encounter(const EncounterInputs& in);

// The inputs read from a SERVICE record (the charges, ENTR_PREVBAL, paid,
// ROA, adjustment); discount, prior balance and the add flag are the caller's.
EncounterInputs encounter_inputs(const RecordView& ser);
// Stores SER:ENTR_PREVBAL := stored prior and SER:HLD_CHG := fee; false when
// a value does not fit its field (the field is then left).
bool store_figures(RecordView& ser, const EncounterFigures& f);

// ---- The master write ----------------------------------------------------------
enum class BalanceStore {
  kWritten,
  kNoPatient,     // the patient was not found when the form read him
  kReadFailed,    // the re-read at the record's position failed
  kReplaced,      // the record there is another patient's now
  kSumFailed,     // SERVICE.DAT could not be read for the balance
  kOutOfRange,    // beyond what MAS:UNOFF_BAL holds
  kWriteFailed,
};

struct BalanceResult {
  BalanceStore outcome = BalanceStore::kWritten;
  int error = 0;          // the run-time code of a failed read or write
  int64_t balance = 0;    // the recomputed balance (when it was computed)
  std::string message;    // what the user is told; empty when written
};

// Holds the master record at `master_record` (0.1 s; when another station
// holds it, once more under the wait of 120 s), reads it again, checks it is
// still patient `id`, computes his balance from SERVICE.DAT while it is held
// and puts it with only MAS:UNOFF_BAL changed. Every failure releases the
// hold. SERVICE.DAT's record buffer and current record are restored after
// the reads (`service_record` 0: only the buffer, the record was deleted).
BalanceResult store_patient_balance(DataFile& master, uint32_t master_record, int32_t id,
                                    DataFile& service, uint32_t service_record);

// ---- The form ------------------------------------------------------------------
// What a program hands the form: its files and pick lists. Each pick list runs
// on its own file's buffer with FORM_ACTION set to 4 (the form saves, sets and
// restores it) and leaves FORM_ACTION 0 when a record was picked.
struct EncounterFormContext {
  DataFile* service = nullptr;
  DataFile* master = nullptr;
  DataFile* claim_types = nullptr;  // CLMTYPE.DAT
  DataFile* doctors = nullptr;      // DOCTOR.DAT
  DataFile* diagnoses = nullptr;    // DXCODE.DAT
  DataFile* codes = nullptr;        // CODEFILE.DAT
  std::function<void()> clm_list;   // F5
  std::function<void()> dr_list;    // F6
  std::function<void()> sho_dx;     // F9
  std::function<void()> sho_codes;  // F10
  std::function<void()> sho_inum;   // F4
  int64_t prior_balance = 0;        // PRIOR_BALANCE
  // The stop service for a failed SERVICE write; zano::stop when empty. When
  // it returns the form stays open and nothing reaches MASTER.DAT.
  std::function<void(std::string_view)> stop;
  // Tells the user why the balance was not stored; notify_user when empty.
  std::function<void(std::string_view)> notice;
};

// Runs the form on the SERVICE record in the buffer with FORM_ACTION 1, 2, 3
// or 5; FORM_ACTION is 0 on return when the record was written. For an add
// the new record is SERVICE.DAT's current record on return; the master buffer
// holds the patient's record.
void ENCNTR_FRM(Runtime& rt, EncounterFormContext& ctx);

}  // namespace zano
