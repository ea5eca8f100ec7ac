// The encounter form's arithmetic and its write of the patient's balance.
#include <climits>
#include <vector>

#include "common/encounter_form.h"
#include "common/form_action.h"

namespace zano {
namespace {

// num / den rounded half away from zero (den > 0).
int64_t divide_rounded(int64_t num, int64_t den) {
  int64_t q = num / den, r = num % den;
  if (2 * (r < 0 ? -r : r) >= den) q += num < 0 ? -1 : 1;
  return q;
}

}  // namespace

int64_t discounted_fee(int64_t total_cents, int discount_percent) {
  // The exact fee is total x (100 - d) / 100; rounding the discount first
  // would take a cent too much off a half.
  return divide_rounded(total_cents * (100 - int64_t(discount_percent)), 100);
}

EncounterFigures calculate_encounter(const EncounterInputs& in) {
  EncounterFigures f;
  for (int64_t c : in.charges) f.total_fee += c;
  f.discount = in.discount;
  f.fee = discounted_fee(f.total_fee, in.discount);
  f.prior_balance = in.entr_prevbal;
  f.amount_due = f.fee + in.entr_prevbal;
  f.roa = in.roa;
  if (in.adding)
    f.balance = f.amount_due - (in.amt_paid + in.adj_off);
  else
    f.balance = f.fee - (in.amt_paid + in.roa + in.adj_off);
  f.stored_prior = in.adding ? in.prior_balance : in.entr_prevbal;
  return f;
}

EncounterInputs encounter_inputs(const RecordView& ser) {
  EncounterInputs in;
  for (int i = 0; i < kEncounterCharges; ++i) in.charges[size_t(i)] = ser.get_money(kServiceLine[i].charge);
  in.entr_prevbal = ser.get_money("SER:ENTR_PREVBAL");
  in.amt_paid = ser.get_money("SER:AMT_PAID");
  in.roa = ser.get_money("SER:ROA");
  in.adj_off = ser.get_money("SER:ADJ_OFF");
  return in;
}

bool store_figures(RecordView& ser, const EncounterFigures& f) {
  bool a = ser.set_money("SER:ENTR_PREVBAL", f.stored_prior);
  bool b = ser.set_money("SER:HLD_CHG", f.fee);
  return a && b;
}

BalanceResult store_patient_balance(DataFile& master, uint32_t master_record, int32_t id,
                                    DataFile& service, uint32_t service_record) {
  BalanceResult r;
  if (master_record == 0) {
    r.outcome = BalanceStore::kNoPatient;
    r.message = "Patient not on file: balance not stored";
    return r;
  }
  RecordView mas(kMasterFile, master.data(), master.data_length());
  int rc = hold_and_read(master, master_record);
  if (rc != 0) {
    r.outcome = BalanceStore::kReadFailed;
    r.error = rc;
    r.message = std::string("Balance not stored: ") + record_error_text(rc);
    return r;
  }
  if (mas.get_long("MAS:ID_NO") != id) {
    master.release();
    r.outcome = BalanceStore::kReplaced;
    r.message = "Patient record changed by another station: balance not stored";
    return r;
  }

  // The sum reads SERVICE.DAT through its own buffer: keep the record the
  // form wrote there and make it current again afterwards.
  std::vector<uint8_t> kept(service.data(), service.data() + service.data_length());
  int64_t balance = 0;
  rc = sum_patient_balance(service, id, &balance);
  // The record just written is made current again; its bytes come back below in any case.
  if (service_record != 0) (void)service.get(service_record);
  std::copy(kept.begin(), kept.end(), service.data());
  if (rc != 0) {
    master.release();
    r.outcome = BalanceStore::kSumFailed;
    r.error = rc;
    r.message = std::string("Balance not stored: ") + record_error_text(rc);
    return r;
  }
  r.balance = balance;
  if (!mas.set_money("MAS:UNOFF_BAL", balance)) {
    master.release();
    r.outcome = BalanceStore::kOutOfRange;
    r.message = "Balance beyond 99,999.99: not stored";
    return r;
  }
  rc = master.put();
  if (rc != 0) {
    master.release();
    r.outcome = BalanceStore::kWriteFailed;
    r.error = rc;
    r.message = std::string("Balance not stored: ") + record_error_text(rc);
    return r;
  }
  return r;
}

}  // namespace zano
