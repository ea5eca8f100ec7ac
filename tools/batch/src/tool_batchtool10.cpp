// batchtool10: the disk copies that no menu prints, in four pairs: ledger
// copies (BKLDGR\*.LGR), A/R reports (FINANCE\*.ACT), cash summaries
// (FINANCE\*.CSH) and print jobs the printer refused (SPOOL\*.PRN). One key
// of a pair prints the kind; its twin prints it, files it in the back-up
// folder with verified copies and then deletes the originals, but only
// when both copies succeeded.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

namespace {
// One blank and 76 solid blocks make 77 columns, the width of the rows between the banners: 1 + 2
// + 72 + 2. Change them together, or the right-hand side no longer lines up.
const std::string kBanner = " " + std::string(76, '\xDB');  // 78 stored
const std::string kFrame18 = "   " + std::string(17, '\xC4');
const std::string kFrame20 = "   " + std::string(17, '\xC4');

// Print one kind.
std::vector<Statement> print_kind(const std::string& name, const std::string& files) {
  // The /b switch copies the files as binary data, so a Ctrl-Z byte does not end the copy early.
  // The errorlevel is not tested because nothing is deleted here: success or failure, the menu
  // comes back.
  return {label(name), run("copy /b " + files + " PRN"), go_to("actions")};
}
// Print, file away, delete: the delete only after two copies that succeeded.
std::vector<Statement> print_and_file(const std::string& name, const std::string& files,
                                      const std::string& folder) {
  // For the ledger copies this prints BKLDGR\*.LGR, copies the same files to BACKUP with /v to
  // verify them, and then deletes them. An errorlevel of 1 or more after either copy goes straight
  // back to the menu and skips what is left, so the order of the steps and both tests must stay.
  // The names are relative and depend on the change to the data directory at the start of the
  // script. The script that uses this piece must have a label "actions".
  return {
      label(name),
      run("copy /b " + files + " PRN"),
      if_errorlevel(1, "actions"),
      run("copy " + files + " " + folder + " /v"),
      if_errorlevel(1, "actions"),
      run("del " + files),
      go_to("actions"),
  };
}
}  // namespace

// The script is built at the first call and kept until the program ends, so later calls return the
// same object.
const Script& batchtool10() {
  // An errorlevel test is also true for higher values, so the keys are tested from F10 down to F2,
  // after a first test that turns away anything above F10. F4 fails the tests for F10 to F5 and
  // stops at "ar_print". A new key must go in at its place in that order. Codes below F2 reach the
  // go_to, which reads again without redrawing, as "action_keys" stands after the menu text. The
  // print pieces follow that go_to and each ends with its own, so none runs on into the next or
  // into "quit".
  static const Script s = make_script("batchtool10", {
      to_data_dir(),
      clear(7, 1),
      blank_line(),
      line(kBanner),
      line(" \xDB\xDB" + std::string(72, ' ') + "\xDB\xDB"),
      line(" \xDB\xDB                           DISK COPIES                                  \xDB\xDB"),
      line(" \xDB\xDB" + std::string(72, ' ') + "\xDB\xDB"),
      line(" \xDB\xDB     Ledger copies, A/R reports, cash summaries and print jobs that     \xDB\xDB"),
      line(" \xDB\xDB     the printer refused wait on disk in the data directory.  Print     \xDB\xDB"),
      line(" \xDB\xDB     them here, and once printed, file them in the back-up folder.      \xDB\xDB"),
      line(" \xDB\xDB" + std::string(72, ' ') + "\xDB\xDB"),
      line(" \xDB\xDB     Files are deleted only after a verified copy in BACKUP.            \xDB\xDB"),
      line(" \xDB\xDB" + std::string(72, ' ') + "\xDB\xDB"),
      line(kBanner),
      blank_line(),
      line("   Print or file the disk copies?"),
      blank_line(),
      line(kFrame18),
      line("   F2  Go on to the disk copies"),
      line(kFrame20),
      blank_line(),
      line(kFrame18),
      line("   F3  Quit"),
      line(kFrame20),
      label("title_keys"),
      read_key(kKeyReader, "quit"),
      if_errorlevel(kF3 + 1, "title_keys"),
      if_errorlevel(kF3, "quit"),
      if_errorlevel(kF2, "actions"),
      go_to("title_keys"),

      label("actions"),
      clear(7, 1),
      blank_line(),
      line("   DISK COPIES"),
      blank_line(),
      line("   F2  Print the ledger copies in BKLDGR"),
      line("       (BKLDGR\\*.LGR, written by the utility program)"),
      line("   F3  Print them, file them in BACKUP, clear BKLDGR"),
      blank_line(),
      line("   F4  Print the A/R reports in FINANCE"),
      line("       (FINANCE\\*.ACT, written by the finance program)"),
      line("   F5  Print them, file them in BACKUP, delete them"),
      blank_line(),
      line("   F6  Print the cash summaries in FINANCE"),
      line("       (FINANCE\\*.CSH, written by the finance program)"),
      line("   F7  Print them, file them in BACKUP, delete them"),
      blank_line(),
      line("   F8  Print the jobs the printer refused"),
      line("       (SPOOL\\*.PRN, kept when the printer could not take them)"),
      line("   F9  Print them, file them in BACKUP, delete them"),
      blank_line(),
      line("   The printer must be on and ready.  A copy that fails deletes nothing."),
      line("   The filed copies stay in BACKUP, where the file manager of the"),
      line("   utility program can view or print them again."),
      line("   Keys other than F2 to F10 do nothing."),
      line("   F10 Quit"),
      label("action_keys"),
      read_key(kKeyReader, "quit"),
      if_errorlevel(kF10 + 1, "action_keys"),
      if_errorlevel(kF10, "quit"),
      if_errorlevel(kF9, "spool_file"),
      if_errorlevel(kF8, "spool_print"),
      if_errorlevel(kF7, "cash_file"),
      if_errorlevel(kF6, "cash_print"),
      if_errorlevel(kF5, "ar_file"),
      if_errorlevel(kF4, "ar_print"),
      if_errorlevel(kF3, "ledger_file"),
      if_errorlevel(kF2, "ledger_print"),
      go_to("action_keys"),

      print_kind("ledger_print", "BKLDGR\\*.LGR"),
      print_and_file("ledger_file", "BKLDGR\\*.LGR", "BACKUP"),
      print_kind("ar_print", "FINANCE\\*.ACT"),
      print_and_file("ar_file", "FINANCE\\*.ACT", "BACKUP"),
      print_kind("cash_print", "FINANCE\\*.CSH"),
      print_and_file("cash_file", "FINANCE\\*.CSH", "BACKUP"),
      print_kind("spool_print", "SPOOL\\*.PRN"),
      print_and_file("spool_file", "SPOOL\\*.PRN", "BACKUP"),

      label("quit"),
      clear(7, 1),
  });
  return s;
}

}  // namespace zano::batch
