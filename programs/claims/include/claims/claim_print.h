// The HCFA 1500 claim as it is printed onto the pre-printed form: values at
// fixed rows and columns, "X" marks in the check boxes, no form text.
//
// The stream of one claim, as a printer or an INSFRM file receives it:
//   CR                      the pre-report, which starts a disk file anew
//   CR                      the claim report's page header
//   the form band           rows 1 to 64: each row that carries values is CR,
//                           its characters up to the last non-blank one (a
//                           row whose values are all blank is a lone CR), then
//                           one LF per layout row to the next value row; after
//                           row 61 CR LF LF LF
//   CR                      the closing band
//   CR LF LF CR FF CR       the page footer
// The line feeds follow the layout rows, never the content, so the form
// always fills one 66-line form and the report's page length (63) never
// splits it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/output_device.h"
#include "common/record.h"

namespace zano::claims {

// What the claim takes besides its records: the settings of this run.
struct ClaimSettings {
  std::string field31_name;   // box 31
  int32_t field31_date = 0;   // StandardDate; 0 blank
  std::string prov_number;    // box 33
  std::string prov_indvsgrp;  // "Ind": PIN#; "Grp": GRP#; else none
};

// The value formats of the form.
std::string mark(bool on);                       // "X" or " "
std::string claim_date(int64_t mmddyy);          // "01 05 95"; 8 blanks for 0
std::string claim_phone(std::string_view text);  // "217 555-0101"; 12 blanks without digits
std::string money6(int64_t cents);               // "  5.50"; blanks for 0
std::string money7(int64_t cents);               // "   0.00"
std::string money8(int64_t cents);               // "  -12.50"

// Total charge (the six line charges) and balance due (total - amount paid).
int64_t claim_total(const RecordView& ser);
int64_t claim_balance(const RecordView& ser);

// The form band's bytes for the SERVICE record, the patient's MASTER record
// (blank when he has none), the practice settings group and the run's
// settings.
std::string claim_form_band(const RecordView& ser, const RecordView& mas, const RecordView& config,
                            const ClaimSettings& settings);
// The whole stream of one claim (see above).
std::string claim_stream(const RecordView& ser, const RecordView& mas, const RecordView& config,
                         const ClaimSettings& settings);

// The disk target: "INSFRM\" + the encounter number in six digits (all of
// them when it has more) + the first two letters of the last name, made
// safe + ".INS".
std::string claim_file_name(int64_t enc_no, std::string_view last_name);

// The instance DEVICE of the output device window, its disk name from the
// SERVICE and MASTER buffers as the caller left them.
OutputDeviceSpec device_window_spec();

// The run's settings as the program holds them now.
ClaimSettings current_claim_settings();

// Prints the claim of the SERVICE buffer to `target` (OUT_TARGET's form):
// the pre-report, then the claim report added to it. Reads the patient into
// the MASTER buffer (cleared when missing). A target that cannot be opened
// or written shows the report service's message once and prints nothing
// more. True when the whole claim was printed.
bool print_claim(const std::string& target);

}  // namespace zano::claims
