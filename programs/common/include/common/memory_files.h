// The memory files: MEMFILE.DTA to MEMFILE4.DTA in the data directory, each
// the byte image of one settings group (one fixed record, no header, starting
// at the first byte of the file). Each program holds one settings group per
// memory file (below); the rest of the program reads the settings there.
//
// The readers that ZANOTOTS, ZANOSUR and ZANOFIN carry (MEMGET, MEMGET2,
// MEMGET4) report nothing: a missing file leaves an empty group (blank
// strings, zero numbers, never NUL bytes), a short file fills the group's
// first bytes and leaves the rest empty.
//
// ZANOCSTM, which owns the memory files, carries its own procedures of the
// same names in namespace cstm:
//  - cstm::MEMGET...: as the readers, but a missing file is created holding
//    the group's values in force (at start the initial values, so MEMFILE3.DTA
//    then holds "User Option I", "User Option II", "User Option III"), and the
//    group keeps them. Any other open failure goes to the stop service.
//  - cstm::MEMSAVE...: the file gets the group's values.
//  - cstm::MEMCLEAR, MEMCLR2...: the file gets the group's values, then the
//    group is emptied, so the calling screen shows empty fields.
// Every write goes to a new file beside the old one which is then renamed
// over it, so a failure, or a reader at another station, never meets the file
// empty or half written. A write or rename that fails is told to the user
// (notify_user), the old file stays and the group is left as it was; the
// procedures return 0 or the DOS error code.
#pragma once
#include <cstddef>
#include <string>

#include "common/declarations.h"
#include "common/record.h"

namespace zano {

// The program's settings groups. At start they hold the initial values:
// blanks and zeros, MEMFILE3.DTA's group the three default menu names.
UserConfigRecord& user_config();
SelectedPrinterRecord& selected_printer();
PrinterMenuNamesRecord& printer_menu_names();
LaserFlagRecord& laser_flag();
// Puts every group back to its initial values (tests; a program starts so).
void reset_settings_groups();

// Readers. ZANOSUR reads only the first kUserConfigShortLength bytes of
// MEMFILE.DTA: MEMGET(kUserConfigShortLength).
void MEMGET(size_t length = 310);
void MEMGET2();
void MEMGET4();

namespace cstm {
void MEMGET();
void MEMGET2();
void MEMGET3();
void MEMGET4();
[[nodiscard]] int MEMSAVE();
[[nodiscard]] int MEMSAVE2();
[[nodiscard]] int MEMSAVE3();
[[nodiscard]] int MEMSAVE4();
[[nodiscard]] int MEMCLEAR();
[[nodiscard]] int MEMCLR2();
[[nodiscard]] int MEMCLR3();
[[nodiscard]] int MEMCLR4();
}  // namespace cstm

// The building blocks, for any group and its declaration.
// Reads the first `length` bytes of the group's memory file over an empty
// group: 0, or the DOS code of the failed open (the group is then empty).
[[nodiscard]] int memory_file_read(Record& group, size_t length);
// Writes the group's first `length` bytes as the whole new file (new file,
// then renamed over the old one): 0 or the DOS code; nothing is reported.
[[nodiscard]] int memory_file_write(const Record& group, size_t length);

}  // namespace zano
