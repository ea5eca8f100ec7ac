// batchtool18: deletes the claim files mcaid.asc and mcare.asc of the data
// directory, written by the practice's electronic-claims software, once they
// have been sent, after asking.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

namespace {
const std::string kFrame = "   " + std::string(11, '\xC4');  // 16 stored
}  // namespace

const Script& batchtool18() {
  static const Script s = make_script("batchtool18", {
      to_data_dir(),
      clear(7, 1),
      if_exist("mc???.asc", "present"),

      clear(7, 1),
      blank_line(),
      blank_line(),
      blank_line(),
      line("   No claim file was found."),
      blank_line(),
      blank_line(),
      line("Press any key to continue . . ."),
      wait_key(),
      clear(7, 1),
      end(),

      label("present"),
      blank_line(),
      blank_line(),
      blank_line(),
      line("   Delete the claim files mcaid.asc and mcare.asc?"),
      blank_line(),
      line(kFrame),
      line("   F4  Yes: they have been sent"),
      line(kFrame),
      blank_line(),
      line(kFrame),
      line("   F5  No: keep them"),
      line(kFrame),
      blank_line(),
      label("keys"),
      read_key(kKeyReader, "keep"),
      if_errorlevel(kF5 + 1, "keys"),
      if_errorlevel(kF5, "keep"),
      if_errorlevel(kF4, "delete"),
      go_to("keys"),

      label("delete"),
      clear(7, 1),
      run("del mcaid.asc"),
      run("del mcare.asc"),
      clear(7, 1),
      end(),

      label("keep"),
      clear(7, 1),
  });
  return s;
}

}  // namespace zano::batch
