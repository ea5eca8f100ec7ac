// The HCFA columns of the six service lines of a SERVICE record (box 24),
// beside the procedure lines of common/service_lines.h: line 1's from date
// is the encounter's date of service.
#pragma once
#include "common/labels.h"

namespace zano::claims {

struct ClaimLine {
  IntegerLabel from;
  IntegerLabel to;
  TextLabel pos, tos, dx, units, epsdt, emg, cob, res;
};

inline constexpr int kClaimLines = 6;
inline constexpr ClaimLine kClaimLine[kClaimLines] = {
    {"SER:DATE_SERV_1", "SER:DOS1_TO", "SER:POS1", "SER:TOS1", "SER:DX1", "SER:UNITS1", "SER:EPSDT1",
     "SER:EMG1", "SER:COB1", "SER:RES1"},
    {"SER:DOS2_FR", "SER:DOS2_TO", "SER:POS2", "SER:TOS2", "SER:DX2", "SER:UNITS2", "SER:EPSDT2",
     "SER:EMG2", "SER:COB2", "SER:RES2"},
    {"SER:DOS3_FR", "SER:DOS3_TO", "SER:POS3", "SER:TOS3", "SER:DX3", "SER:UNITS3", "SER:EPSDT3",
     "SER:EMG3", "SER:COB3", "SER:RES3"},
    {"SER:DOS4_FR", "SER:DOS4_TO", "SER:POS4", "SER:TOS4", "SER:DX4", "SER:UNITS4", "SER:EPSDT4",
     "SER:EMG4", "SER:COB4", "SER:RES4"},
    {"SER:DOS5_FR", "SER:DOS5_TO", "SER:POS5", "SER:TOS5", "SER:DX5", "SER:UNITS5", "SER:EPSDT5",
     "SER:EMG5", "SER:COB5", "SER:RES5"},
    {"SER:DOS6_FR", "SER:DOS6_TO", "SER:POS6", "SER:TOS6", "SER:DX6", "SER:UNITS6", "SER:EPSDT6",
     "SER:EMG6", "SER:COB6", "SER:RES6"},
};

}  // namespace zano::claims
