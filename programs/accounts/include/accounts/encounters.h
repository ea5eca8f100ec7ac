// The encounter lists of the accounts program and the attending physician's
// statement:
//  - FB_TBL: picks a patient (ALPHA_TAB), then lists his encounters and
//    postings by SER:ID2_KEY with each row's balance and his total, the
//    "Prior Bal" that the encounter form takes for a new encounter; Ins adds
//    a numbered placeholder and opens ENCNTR_FRM on it (removed again when
//    the form writes nothing), Enter changes, Del deletes, F5 prints.
//  - SHO_ENCNTRS: every encounter by encounter number with a number
//    locator; Enter changes, Del deletes, F5 prints. Ins is refused: an
//    encounter added there would belong to no patient.
//  - PRNT_RECPT: the statement of the encounter in the SERVICE buffer on the
//    printer, with the fee as stored with the encounter (SER:HLD_CHG).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "common/encounter_lists.h"
#include "common/record.h"
#include "datafile/dates.h"
#include "runtime/records.h"

namespace zano::tots {

void FB_TBL();
// (set_encounter_number_probe: common/encounter_lists.h)
void SHO_ENCNTRS();
void PRNT_RECPT();

// The bytes of the statement report: the title band and the statement band,
// each line ending in a line feed and a carriage return with nothing after
// its last value, then the form feed that ends the page.
std::string physicians_statement(const RecordView& ser, const RecordView& mas,
                                 const RecordView& config, StandardDate today);
// Prints the encounter in `service`'s buffer: a lone carriage return first,
// then the statement on the printer; reads the patient into `master`'s
// buffer (cleared when missing). False when the report could not be printed.
bool print_receipt(DataFile& service, DataFile& master, const RecordView& config);

}  // namespace zano::tots
