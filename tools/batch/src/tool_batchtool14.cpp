// batchtool14: the end-of-day back-up. The folders of disk copies (LEDGER,
// BKLDGR, FINANCE, INSFRM and the spool folder) are staged in BACKUP\STAGE,
// every file group and the staging folder are backed up to the drive A
// folder (the spool folder belongs to no group: the staged copies are its
// only back-up) and the outcome reported, and then the staged copies, and
// only they, are deleted.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

namespace {
const std::string kFrame = "   " + std::string(29, '\xC4');  // 34 stored
}  // namespace

const Script& batchtool14() {
  static const Script s = make_script("batchtool14", {
      to_data_dir(),
      clear(7, 1),
      line(""),
      line(""),
      line(""),
      line(""),
      blank_line(),
      blank_line(),
      line("   END OF DAY: back up every file to the drive A folder"),
      blank_line(),
      line(""),
      line(kFrame),
      line("   F2  Back up now      F3  Quit"),
      line(kFrame),
      label("keys"),
      read_key(kKeyReaderFlush, "end"),
      if_errorlevel(kF3 + 1, "keys"),
      if_errorlevel(kF3, "end"),
      if_errorlevel(kF2, "go"),
      go_to("keys"),

      label("go"),
      clear(7, 1),
      run("copy LEDGER\\*.* BACKUP\\STAGE /v"),
      run("copy BKLDGR\\*.* BACKUP\\STAGE /v"),
      run("copy FINANCE\\*.* BACKUP\\STAGE /v"),
      run("copy INSFRM\\*.* BACKUP\\STAGE /v"),
      run("copy SPOOL\\*.* BACKUP\\STAGE /v"),

      clear(7, 1),
      run("zanobackup --all --with BACKUP\\STAGE A --no-key"),
      if_errorlevel(4, "failed"),
      if_errorlevel(3, "interrupted"),
      if_errorlevel(2, "in_use"),
      if_errorlevel(1, "nothing"),
      blank_line(),
      line("   The back-up of every file is in the drive A folder."),
      blank_line(),
      line("Press any key to continue . . ."),
      go_to("reported"),

      label("failed"),
      blank_line(),
      line("   The back-up failed: see above."),
      blank_line(),
      line("Press any key to continue . . ."),
      go_to("reported"),

      label("interrupted"),
      blank_line(),
      line("   The back-up was interrupted."),
      blank_line(),
      line("Press any key to continue . . . "),
      go_to("reported"),

      label("in_use"),
      blank_line(),
      line("   Files are in use at another station: nothing written."),
      blank_line(),
      line("Press any key to continue . . ."),
      go_to("reported"),

      label("nothing"),
      blank_line(),
      line("Press any key to continue . . ."),

      label("reported"),
      wait_key(),
      clear(7, 1),
      // Only the staged copies go: statements and letters, ledger copies,
      // claim forms, then what is left (finance reports, print jobs).
      run("del BACKUP\\STAGE\\*.STM"),
      run("del BACKUP\\STAGE\\*.CLT"),
      run("del BACKUP\\STAGE\\*.LGR"),
      run("del BACKUP\\STAGE\\*.INS"),
      run("del BACKUP\\STAGE\\*.*"),
      clear(7, 1),
      label("end"),
  });
  return s;
}

}  // namespace zano::batch
