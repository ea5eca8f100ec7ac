/*
 * Checks the service lines and dates of a claim and supplies the key actions that open the
 * supplement windows. The line rules read the record they are given and change nothing; line_fault
 * runs them over the six lines, and diagnosis_refusal turns a failed diagnosis check into a
 * message. The date rule instead works on the shared SERVICE buffer, which it first brings up to
 * date from the form's screen.
 */
#include "claims/claim_forms.h"

#include "claims/claim_lines.h"
#include "claims/zanosur.h"
#include "common/service_lines.h"
#include "runtime/keys.h"

namespace zano::claims {

// The rule works one way only: a place of service without a from date passes. The line indexes the
// table unchecked, so it must be 0 to 5.
bool place_ok(const RecordView& ser, int line) {
  return ser.get_long(kClaimLine[line].from) == 0 || !ser.get_string(kClaimLine[line].pos).empty();
}

bool diagnosis_ok(const RecordView& ser, int line) {
  const std::string cpt = ser.get_string(kServiceLine[line].code);
  const std::string dx = ser.get_string(kClaimLine[line].dx);
  if (cpt.empty()) return dx.empty();
  // Refused before the search, as a blank code would otherwise match any of the encounter's four
  // codes that is blank.
  if (dx.empty()) return false;
  for (const ServiceDiagnosis& d : kServiceDiagnosis)
    if (ser.get_string(d.code) == dx) return true;
  return false;
}

void place_tone() { runtime().tone(125, 50); }

std::string_view diagnosis_refusal(const RecordView& ser, int line) {
  if (diagnosis_ok(ser, line)) return {};
  if (ser.get_string(kServiceLine[line].code).empty()) return "No Dx code without a CPT code";
  return "Dx code not one of the four";
}

bool line_fault(const RecordView& ser, LineFault* fault) {
  // The place is tested first, so a second line with both faults gives {1, true}. Without a fault
  // the caller's struct keeps its old content.
  for (int n = 0; n < kClaimLines; ++n) {
    const bool place = !place_ok(ser, n);
    if (place || !diagnosis_ok(ser, n)) {
      *fault = {n, place};
      return true;
    }
  }
  return false;
}

bool claim_date_ok(int32_t v) {
  if (v == 0) return true;
  if (v < 0 || v > 999999) return false;
  // 22995 splits into month 2, day 29, year 95. The day passes the table, which allows 29 in
  // February, but 95 is not divisible by 4, so the last test refuses it; 22996 passes.
  const int mm = v / 10000, dd = v / 100 % 100, yy = v % 100;
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mm < 1 || mm > 12 || dd < 1 || dd > kDays[mm - 1]) return false;
  return !(mm == 2 && dd == 29 && yy % 4 != 0);
}

std::function<bool(RecordForm&)> claim_date_rule(IntegerLabel label) {
  return [label](RecordForm& f) {
    f.screen().update();
    if (claim_date_ok(SERVICE.rec().get_long(label))) return true;
    f.refuse(kDateRefused);
    return false;
  };
}

std::function<void()> supplement_window(int fn) {
  switch (fn) {
    case 2: return INSD_INF;
    case 3: return PT_STATUS;
    case 4: return CONDITION;
    case 5: return HCFA_MID;
    case 6: return MISCL_HCFA;
    case 7: return OINS_FRM;
    case 8: return FAC_NAME;
    default: return {};
  }
}

std::vector<FormKey> supplement_keys() {
  std::vector<FormKey> keys;
  for (int n = 2; n <= 8; ++n) {
    keys.push_back({key::fn(n), [n](RecordForm& f) {
                      // The field number is taken before the window opens, so that the same field
                      // can be selected afterwards. The inner block ends the saved form action
                      // before this form is shown again.
                      const int field = f.screen().field();
                      f.screen().update(field);
                      {
                        SavedFormAction saved;
                        supplement_window(n)();
                      }
                      f.screen().show();
                      f.screen().select(field);
                    }});
  }
  return keys;
}

}  // namespace zano::claims
