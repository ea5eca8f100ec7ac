// batchtool20: ends the Medicare claim file mcare.asc of the current directory
// with the DOS end-of-file character, through the holding folder holdmcr.
// It stops at the first step that fails and says which; the claim file is
// replaced only by a verified copy, and holdmcr is removed only when this
// run made it.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

const Script& batchtool20() {
  static const Script s = make_script("batchtool20", {
      clear(7, 1),
      if_not_exist("mcare.asc", "missing"),

      run("md holdmcr"),
      if_errorlevel(1, "no_folder"),
      run("copy mcare.asc holdmcr /a/v"),
      if_errorlevel(1, "no_copy"),
      run("cd holdmcr"),
      if_errorlevel(1, "no_enter"),
      run("copy mcare.asc ../v"),
      if_errorlevel(1, "no_copy_back"),
      run("del mcare.asc"),
      if_errorlevel(1, "no_delete"),
      run("cd .."),
      if_errorlevel(1, "no_return"),
      run("rd holdmcr"),
      if_errorlevel(1, "no_remove"),

      clear(7, 1),
      blank_line(),
      blank_line(),
      line("The Medicare claim file is marked . . ."),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
      end(),

      label("missing"),
      clear(7, 1),
      blank_line(),
      blank_line(),
      line("No Medicare claim file was found . . ."),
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
      line("The holding folder holdmcr could not be made (is there one already?)."),
      line("The claim file mcare.asc is unchanged . . ."),
      go_to("failed"),

      label("no_copy"),
      run("del holdmcr\\mcare.asc"),
      run("rd holdmcr"),
      clear(7, 1),
      blank_line(),
      line("The claim file could not be copied into holdmcr."),
      line("The claim file mcare.asc is unchanged . . ."),
      go_to("failed"),

      label("no_enter"),
      run("del holdmcr\\mcare.asc"),
      run("rd holdmcr"),
      clear(7, 1),
      blank_line(),
      line("The holding folder holdmcr could not be entered."),
      line("The claim file mcare.asc is unchanged . . ."),
      go_to("failed"),

      label("no_copy_back"),
      run("cd .."),
      clear(7, 1),
      blank_line(),
      line("The marked copy could not be copied back over mcare.asc."),
      line("The marked copy is kept in holdmcr\\mcare.asc . . ."),
      go_to("failed"),

      label("no_delete"),
      run("cd .."),
      clear(7, 1),
      blank_line(),
      line("The end-of-file marker has been added, but the copy in holdmcr"),
      line("could not be deleted . . ."),
      go_to("failed"),

      label("no_return"),
      clear(7, 1),
      blank_line(),
      line("The end-of-file marker has been added, but the tool could not"),
      line("leave the holding folder holdmcr . . ."),
      go_to("failed"),

      label("no_remove"),
      clear(7, 1),
      blank_line(),
      line("The end-of-file marker has been added, but the holding folder"),
      line("holdmcr could not be removed . . ."),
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
