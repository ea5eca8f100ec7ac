// batchtool15: files the claim forms of INSFRM (*.INS) away in the back-up
// folder, deleting them from INSFRM only after a verified copy.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

namespace {
const std::string kRule = "   " + std::string(73, '\xCD');
// The frame is drawn above and below each choice, so one constant keeps the F4 and F5 boxes alike.
const std::string kFrame = "        " + std::string(15, '\xC4');
}  // namespace

// The order copy, if_errorlevel, del is what protects the forms: a copy that ends with 1 or more
// jumps to not_copied and skips the del, while 0 falls through to it. Nothing may be put between
// the copy and its test that would set a new exit code. After a failure the del has not run for
// any form, so a later run takes the whole *.INS group again. The end() after the success message
// keeps that path from running on into the failure text. Both outcomes return from INSFRM with
// cd.. after the key press.
const Script& batchtool15() {
  // The labels are looked up by their text, so a renamed label must be changed in its jumps too,
  // such as not_copied here.
  static const Script s = make_script("batchtool15", {
      to_data_dir(),
      clear(7, 1),
      blank_line(),
      blank_line(),
      line(kRule),
      line("                    FILE THE CLAIM FORMS IN THE BACK-UP FOLDER"),
      line(kRule),
      line("   Once the claim forms in INSFRM (*.INS) have printed or have been sent,"),
      line("   this copies them into the BACKUP folder of the data directory,"),
      line("   checking each copy, and then deletes them from INSFRM so that the"),
      line("   next batch starts empty.  When the copy fails nothing is deleted."),
      line("   A claim form filed away can be printed again from BACKUP with the"),
      line("   file manager of the utility program."),
      line(kRule),
      blank_line(),
      blank_line(),
      line(kFrame),
      line("        F4  File the claim forms of INSFRM in BACKUP and clear INSFRM"),
      line(kFrame),
      blank_line(),
      line(kFrame),
      line("        F5  Quit and leave the claim forms where they are"),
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
      run("cd INSFRM"),
      if_exist("*.INS", "found"),

      run("cd.."),
      blank_line(),
      blank_line(),
      line("   There are no claim forms in INSFRM to file."),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
      end(),

      label("found"),
      run("copy *.INS ..\\BACKUP /v"),
      if_errorlevel(1, "not_copied"),
      run("del *.INS"),
      clear(7, 1),
      blank_line(),
      blank_line(),
      line("   The claim forms are in BACKUP."),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
      run("cd.."),
      end(),

      label("not_copied"),
      clear(7, 1),
      blank_line(),
      blank_line(),
      line("   The copy into BACKUP failed: the claim forms stay in INSFRM."),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
      run("cd.."),
  });
  return s;
}

}  // namespace zano::batch
