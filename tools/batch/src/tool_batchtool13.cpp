// batchtool13: prints the claim forms (*.INS) that the claims program wrote to
// the INSFRM folder. Its twin batchtool15 archives them.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

namespace {
// The edge starts three columns in, level with the explanatory text between the rules.
const std::string kRule = "   " + std::string(73, '\xCD');
// Eight spaces put the frame level with the F2 and F3 lines, which carry the same indent in their
// own text.
const std::string kFrame = "        " + std::string(15, '\xC4');
}  // namespace

// The quit block stands before go and closes with end(); without that, F3 would run on into go and
// print the forms. The pattern *.INS carries no folder, so cd INSFRM has to come before both the
// if_exist test and the type command. From there each path, empty or found, steps back with cd..
// before it finishes. The type command is reached only by the jump to found, since the empty
// branch has its own end().
const Script& batchtool13() {
  static const Script s = make_script("batchtool13", {
      to_data_dir(),
      clear(7, 1),
      blank_line(),
      blank_line(),
      line(kRule),
      line("                        PRINT THE CLAIM FORMS ON DISK"),
      line(kRule),
      line("   The claims program can write HCFA 1500 claim forms to disk instead of"),
      line("   the printer; they wait in the INSFRM folder of the data directory"),
      line("   (*.INS).  This prints every one of them.  Put the claim form paper in"),
      line("   the printer and line it up first: the forms print one after the"),
      line("   other without a stop."),
      line("   The files stay in INSFRM; batchtool15 files them away in the back-up"),
      line("   folder."),
      line(kRule),
      blank_line(),
      blank_line(),
      line(kFrame),
      line("        F2  Print every claim form in INSFRM on the claim form paper"),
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
      run("cd INSFRM"),
      if_exist("*.INS", "found"),

      run("cd.."),
      blank_line(),
      blank_line(),
      line("   There are no claim forms in INSFRM to print."),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
      end(),

      label("found"),
      run_redirected("type *.INS", "PRN"),
      clear(7, 1),
      blank_line(),
      blank_line(),
      blank_line(),
      line("   The claim forms have printed."),
      blank_line(),
      line("\xFF\xFF"),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
      run("cd.."),
  });
  // A reference to the static script stays valid after the return, so callers may keep its
  // address.
  return s;
}

}  // namespace zano::batch
