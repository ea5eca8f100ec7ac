// The repeated groups of a SERVICE record, in one table each: the six
// procedure lines and two extra charges (code, modifier, explanation,
// charge), and the four diagnoses with their codes. The encounter form, the
// statement, the claims and the ledgers all walk these.
#pragma once
#include "common/labels.h"

namespace zano {

struct ServiceLine {
  TextLabel code;         // CPT code
  TextLabel modifier;
  TextLabel explanation;  // the service's text
  DecimalLabel charge;
};

inline constexpr int kServiceLines = 8;  // six lines and two extra charges
inline constexpr ServiceLine kServiceLine[kServiceLines] = {
    {"SER:CPT_CODE_1", "SER:CPT_MOD1", "SER:EXP_1", "SER:CHARGE_1"},
    {"SER:CPT_CODE_2", "SER:CPT_MOD2", "SER:EXP_2", "SER:CHARGE_2"},
    {"SER:CPT_CODE_3", "SER:CPT_MOD3", "SER:EXP_3", "SER:CHARGE_3"},
    {"SER:CPT_CODE_4", "SER:CPT_MOD4", "SER:EXP_4", "SER:CHARGE_4"},
    {"SER:CPT_CODE_5", "SER:CPT_MOD5", "SER:EXP_5", "SER:CHARGE_5"},
    {"SER:CPT_CODE_6", "SER:CPT_MOD6", "SER:EXP_6", "SER:CHARGE_6"},
    {"SER:CPT_XTRA1", "SER:CPT_XTRAMOD1", "SER:EXP_XTRA1", "SER:CHG_XTRA1"},
    {"SER:CPT_XTRA2", "SER:CPT_XTRAMOD2", "SER:EXP_XTRA2", "SER:CHG_XTRA2"},
};

struct ServiceDiagnosis {
  TextLabel diagnosis;
  TextLabel code;
};

inline constexpr int kServiceDiagnoses = 4;
inline constexpr ServiceDiagnosis kServiceDiagnosis[kServiceDiagnoses] = {
    {"SER:DIAGNOSIS_1", "SER:DCODE_1"},
    {"SER:DIAGNOSIS_2", "SER:DCODE_2"},
    {"SER:DIAGNOSIS_3", "SER:DCODE_3"},
    {"SER:DIAGNOSIS_4", "SER:DCODE_4"},
};

}  // namespace zano
