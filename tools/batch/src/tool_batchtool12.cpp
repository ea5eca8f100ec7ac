// batchtool12: prints the statements (*.STM) and collection letters (*.CLT)
// waiting in the LEDGER folder. Its twin batchtool16 removes them.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

namespace {
// 0xCD is the double horizontal line of the DOS code page, stored as one raw byte per column. The
// count comes first in this std::string constructor; with the two arguments swapped it would still
// compile, but give a different string.
const std::string kRule = "   " + std::string(73, '\xCD');       // banner edge, 75 stored
// 0xC4 is the single horizontal line of the same code page, which sets the choices apart from the
// double-ruled banner.
const std::string kFrame = "        " + std::string(15, '\xC4');  // choice frame, 25 stored
}  // namespace

// if_errorlevel follows the DOS rule and holds for its number and anything above, so the tests run
// from high to low. F3 fails the kF3 + 1 test and leaves by quit; F2 fails both and reaches go; a
// lower code falls through to go_to and the keys are read again. One *.STM or one *.CLT file is
// enough to reach found, where both patterns are typed.
const Script& batchtool12() {
  // Built on the first call, after the constants above are ready, and shared by later calls.
  static const Script s = make_script("batchtool12", {
      to_data_dir(),
      clear(7, 1),
      blank_line(),
      blank_line(),
      line(kRule),
      line("                 PRINT THE STATEMENTS AND COLLECTION LETTERS"),
      line(kRule),
      line("   The statements and collection letters that the accounts program wrote"),
      line("   to disk wait in the LEDGER folder of the data directory (*.STM for"),
      line("   statements, *.CLT for letters).  This prints every one of them on the"),
      line("   printer, statements first.  Make sure the printer is on and has"),
      line("   paper.  The files stay in LEDGER; batchtool16 removes them once they"),
      line("   have printed well."),
      line(kRule),
      blank_line(),
      blank_line(),
      line(kFrame),
      line("        F2  Print every statement and letter in LEDGER now"),
      line(kFrame),
      blank_line(),
      line(kFrame),
      line("        F3  Quit without printing anything"),
      line(kFrame),

      label("keys"),
      read_key(kKeyReader, "quit"),
      if_errorlevel(kF3 + 1, "keys"),
      if_errorlevel(kF3, "quit"),
      if_errorlevel(kF2, "go"),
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
      line("   There are no statements or letters in LEDGER to print."),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
      end(),

      label("found"),
      run_redirected("type *.STM", "PRN"),
      run_redirected("type *.CLT", "PRN"),
      clear(7, 1),
      blank_line(),
      blank_line(),
      blank_line(),
      line("   The statements and letters in LEDGER have gone to the printer."),
      blank_line(),
      line("\xFF\xFF"),
      line("Press any key to continue . . . "),
      wait_key(),
      clear(7, 1),
      run("cd.."),
  });
  return s;
}

}  // namespace zano::batch
