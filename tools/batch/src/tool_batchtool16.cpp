// batchtool16: removes the statements (*.STM) and collection letters (*.CLT)
// of the LEDGER folder once they have been printed (batchtool12 prints them).
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

namespace {
const std::string kRule = "   " + std::string(73, '\xCD');
// Same width for both choices, however long their text is.
const std::string kFrame = "        " + std::string(15, '\xC4');
}  // namespace

// The deletion is tied to F4 and quitting to F5. A code above kF5 goes back to keys, kF5 quits,
// kF4 reaches go, and F2 or F3, being lower, only leads to another read. The del patterns name no
// folder, so they act on the current directory and must stay after cd LEDGER. Either kind of file
// alone leads to found, and both del commands then run; with neither present the script reports
// that and ends before them.
const Script& batchtool16() {
  // The braces are a list of statements run from top to bottom, so the position of a label decides
  // what falls into it.
  static const Script s = make_script("batchtool16", {
      to_data_dir(),
      clear(7, 1),
      blank_line(),
      blank_line(),
      line(kRule),
      line("                REMOVE THE PRINTED STATEMENTS AND COLLECTION LETTERS"),
      line(kRule),
      line("   This deletes every statement (*.STM) and collection letter (*.CLT)"),
      line("   in the LEDGER folder of the data directory.  Run it only after"),
      line("   batchtool12 has printed them and the printout has been checked:"),
      line("   a deleted statement can only be printed again from the accounts"),
      line("   program."),
      line(kRule),
      blank_line(),
      blank_line(),
      line(kFrame),
      line("        F4  Delete the statements and letters in LEDGER"),
      line(kFrame),
      blank_line(),
      line(kFrame),
      line("        F5  Quit without deleting anything"),
      line(kFrame),

      label("keys"),
      read_key(kKeyReader, "quit"),
      if_errorlevel(kF5 + 1, "keys"),
      if_errorlevel(kF5, "quit"),
      if_errorlevel(kF4, "go"),
      go_to("keys"),

      label("quit"),
      clear(7, 1),
      end(),

      label("go"),
      clear(7, 1),
      run("cd LEDGER"),
      if_exist("*.STM", "found"),
      if_exist("*.CLT", "found"),

      run("cd.."),
      blank_line(),
      blank_line(),
      line("   LEDGER holds nothing to delete."),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
      end(),

      label("found"),
      run("del *.STM"),
      run("del *.CLT"),
      blank_line(),
      blank_line(),
      line("   The statements and letters in LEDGER have been deleted."),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 0),
      run("cd.."),
  });
  return s;
}

}  // namespace zano::batch
