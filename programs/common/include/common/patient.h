// What every program needs of a patient: his name as screens and reports
// show it, and his balance summed over his SERVICE records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/record.h"
#include "runtime/records.h"

namespace zano {

// Last name, ", ", first name, one blank and the middle initial, trailing
// blanks dropped and cut to `width` (not padded); "" for a record without a
// name, so that a missing patient shows blank.
std::string patient_name(const RecordView& mas, size_t width = 29);

// A SERVICE record's balance: BAL_FWD + HLD_CHG - (AMT_PAID + ROA + ADJ_OFF).
int64_t row_balance(const RecordView& ser);

// The patient's whole balance, the sum of the row balances of his SERVICE
// records read by SER:ID2_KEY: 0 with the sum in *cents, or the first read
// error with *cents 0, never a partial sum. The file's record buffer and
// position are left where the reads end. The one sum that CUR_BAL, the
// encounter form's master write and every posting store.
[[nodiscard]] int sum_patient_balance(DataFile& service, int32_t id, int64_t* cents);

}  // namespace zano
