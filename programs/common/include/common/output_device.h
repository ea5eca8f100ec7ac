// The output device window: before a statement, letter, claim form or report
// is printed, a small framed window asks for PRINTER or DISK and shows where
// the output goes. The target ("LPT1" or a disk file name relative to the
// data directory) is left in OUT_TARGET for the caller's report; the choice
// in OUT_DEVICE stays for the rest of the run, so the next window of any
// instance offers it again.
//
// Every program that prints has instances of this one shape; an instance
// gives its window size and place, its texts and their places, and the rule
// that builds its disk file name. Names built from a patient's record never
// make a path of their own: the parts taken from the record keep only A-Z and
// 0-9 (upper-cased; every other character becomes "_"), so the only
// directory separator is the instance's own "\".
//
// The user chooses the device, then Enter on the prompt completes the window
// (FORM_ACTION 0); Esc steps back and leaves before the choice; Ctrl-Esc
// leaves at once; any other key on the prompt beeps. In every case OUT_TARGET
// holds the target shown last.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/runtime.h"
#include "runtime/screen.h"

namespace zano {

// "PRINTER", "DISK" or blank (7 characters at most) and the target (30).
extern std::string OUT_DEVICE;
extern std::string OUT_TARGET;
inline constexpr size_t kOutTargetLength = 30;

// The printer's target.
inline constexpr std::string_view kPrinterTarget = "LPT1";

// A text of the window at a place relative to it.
struct DeviceText {
  int row = 1;
  int col = 1;
  std::string text;
};

struct OutputDeviceSpec {
  std::string name;  // the procedure's name ("OUTPUT")
  WindowSpec window;  // size, place (0: centred), frame
  DeviceText title{2, 16, "Select Output Device"};
  int rule_row = 3;  // the line under the title: columns 2 to width - 1
  DeviceText prompt{4, 5, "Select Report Device:"};
  int printer_col = 36;  // the menu items on the prompt's row
  int disk_col = 44;
  DeviceText routed{5, 5, "Output Routed To:"};
  int target_row = 5;
  int target_col = 23;
  int target_width = 19;
  DeviceText pause{7, 11, "Press Enter to Print"};
  // The disk target from the caller's record buffers.
  std::function<std::string()> disk_name;
};

// The window of 8 rows and 50 columns with a single-line frame at (row, col)
// (0: centred) that every instance of the accounts program has.
WindowSpec output_device_window(int row = 0, int col = 0);

// Runs one instance. FORM_ACTION becomes 0 only when the window was completed
// through its last field (then true); the callers print in every case.
bool run_output_device(Runtime& rt, const OutputDeviceSpec& spec);

// The target an instance would show now: "LPT1" when OUT_DEVICE is PRINTER,
// else its disk name.
std::string output_target(const OutputDeviceSpec& spec);

// ---- Disk names ----------------------------------------------------------------
// A part of a file name taken from record text: trailing blanks dropped, upper
// case, every character but A-Z and 0-9 made "_".
std::string safe_name_part(std::string_view text);
// The first `count` characters of a stored last name, trailing blanks
// dropped, made safe ("SMITH" -> "SMI", "LI" -> "LI", "A/ B" -> "A_").
std::string last_name_letters(std::string_view last_name, size_t count = 3);
// A patient number in plain decimal digits.
std::string patient_number_text(int64_t id);

// "LEDGER\" + number + three letters of the last name + ".STM".
std::string ledger_statement_name(int64_t id, std::string_view last_name);
// "LEDGER\" + "C1_" (letter 1 to 3) + number + ".CLT".
std::string ledger_letter_name(int letter, int64_t id);

// The instances of the accounts program, on its SERVICE and MASTER buffers as
// the caller left them (the record accessors read them when the window opens).
// OUTPUT: the statement by claim type; DEVICE_1 to DEVICE_3: collection letters.
OutputDeviceSpec output_spec(std::function<int64_t()> patient_id,
                             std::function<std::string()> last_name);
OutputDeviceSpec device_spec(int letter, std::function<int64_t()> patient_id);

}  // namespace zano
