// What the two claim forms (HCFA_FRM on an encounter, TEMP_FRM without one)
// share: the rules of a service line and the function keys that open the
// supplement windows.
#pragma once
#include <functional>
#include <string_view>

#include "common/record.h"
#include "common/record_form.h"

namespace zano::claims {

// A line (0 to 5) with a from date needs a place of service.
bool place_ok(const RecordView& ser, int line);
// A line's diagnosis code: blank on a line without a procedure code, else
// one of the encounter's non-blank codes SER:DCODE_1 to SER:DCODE_4.
bool diagnosis_ok(const RecordView& ser, int line);
// The tone of a missing place of service.
void place_tone();

// Why a value is refused, for the forms' message line (24, 9).
inline constexpr int kClaimMessageRow = 24;
inline constexpr int kClaimMessageCol = 9;
inline constexpr std::string_view kPlaceNeeded = "Place of service needed";
inline constexpr std::string_view kHcfaTypeNeeded = "HCFA type may not be blank";
// The reason a line's diagnosis code is refused ("" when diagnosis_ok).
std::string_view diagnosis_refusal(const RecordView& ser, int line);
// The first service line (0 to 5) that breaks a line rule, with its field's
// kind: false when every line is sound.
struct LineFault {
  int line = -1;
  bool place = false;  // else the diagnosis code
};
bool line_fault(const RecordView& ser, LineFault* fault);

// A date of the claim, typed mm/dd/yy and kept as the number mmddyy: none
// (0) or a real month and day, so no impossible date reaches the form.
bool claim_date_ok(int32_t mmddyy);
inline constexpr std::string_view kDateRefused = "Not a date (mm/dd/yy)";
// The rule of such a field on the SERVICE buffer.
std::function<bool(RecordForm&)> claim_date_rule(IntegerLabel label);

// F2 to F8: the supplement windows; each takes the current field's value
// from the screen first, keeps FORM_ACTION and selects the field again.
std::vector<FormKey> supplement_keys();
// The key of the supplement window n (2 to 8) and the window.
std::function<void()> supplement_window(int fn);

}  // namespace zano::claims
