// claimeof: ends the Medicaid claim file mcaid.asc of the current directory
// with the DOS end-of-file character, through the holding folder holdmcd.
// It stops at the first step that fails and says which; the claim file is
// replaced only by a verified copy, and holdmcd is removed only when this
// run made it.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

const Script& claimeof() {
  static const Script s = make_script("claimeof", {
      clear(7, 1),
      if_not_exist("mcaid.asc", "missing"),

      run("md holdmcd"),
      if_errorlevel(1, "no_folder"),
      run("copy mcaid.asc holdmcd /a/v"),
      if_errorlevel(1, "no_copy"),
      run("cd holdmcd"),
      if_errorlevel(1, "no_enter"),
      run("copy mcaid.asc ../v"),
      if_errorlevel(1, "no_copy_back"),
      run("del mcaid.asc"),
      if_errorlevel(1, "no_delete"),
      run("cd .."),
      if_errorlevel(1, "no_return"),
      run("rd holdmcd"),
      if_errorlevel(1, "no_remove"),

      clear(7, 1),
      blank_line(),
      blank_line(),
      line("End-of-file marker has been added . . ."),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
      end(),

      label("missing"),
      clear(7, 1),
      blank_line(),
      blank_line(),
      line("No Medicaid claim file can be found . . ."),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
      end(),

      // A step failed: what this run made is taken away again where that
      // cannot touch the claim file, and the user is told which step.
      label("no_folder"),
      clear(7, 1),
      blank_line(),
      line("The holding folder holdmcd could not be made (is there one already?)."),
      line("The claim file mcaid.asc is unchanged . . ."),
      go_to("failed"),

      label("no_copy"),
      run("del holdmcd\\mcaid.asc"),
      run("rd holdmcd"),
      clear(7, 1),
      blank_line(),
      line("The claim file could not be copied into holdmcd."),
      line("The claim file mcaid.asc is unchanged . . ."),
      go_to("failed"),

      label("no_enter"),
      run("del holdmcd\\mcaid.asc"),
      run("rd holdmcd"),
      clear(7, 1),
      blank_line(),
      line("The holding folder holdmcd could not be entered."),
      line("The claim file mcaid.asc is unchanged . . ."),
      go_to("failed"),

      label("no_copy_back"),
      run("cd .."),
      clear(7, 1),
      blank_line(),
      line("The marked copy could not be copied back over mcaid.asc."),
      line("The marked copy is kept in holdmcd\\mcaid.asc . . ."),
      go_to("failed"),

      label("no_delete"),
      run("cd .."),
      clear(7, 1),
      blank_line(),
      line("The end-of-file marker has been added, but the copy in holdmcd"),
      line("could not be deleted . . ."),
      go_to("failed"),

      label("no_return"),
      clear(7, 1),
      blank_line(),
      line("The end-of-file marker has been added, but the tool could not"),
      line("leave the holding folder holdmcd . . ."),
      go_to("failed"),

      label("no_remove"),
      clear(7, 1),
      blank_line(),
      line("The end-of-file marker has been added, but the holding folder"),
      line("holdmcd could not be removed . . ."),
      go_to("failed"),

      label("failed"),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
  });
  return s;
}

}  // namespace zano::batch
