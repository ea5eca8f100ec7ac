// batchtool17: compacts every data file of the data directory (the
// compaction job, compactall), after a notice that every station must leave
// the programs first, and reports the job's exit code.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

// There is no quit choice here: the key press at the notice starts the job. The exit code of
// compactall is then tested from 4 down to 1, because each test also holds for higher codes. A
// code of 3 fails the first test and matches the second; were 1 tested first, it would catch 2, 3
// and 4 as well. Code 0 passes all four and reaches the success text. Each outcome jumps to done
// except nothing, which stands last and falls into it, so one wait_key serves them all.
const Script& batchtool17() {
  static const Script s = make_script("batchtool17", {
      to_data_dir(),
      clear(7, 1),
      blank_line(),
      blank_line(),
      blank_line(),
      line("   Every station must leave the programs before the files are compacted."),
      blank_line(),
      line("   Press any key to compact every data file"),
      line("   of the data directory . . ."),
      echo("\xFF"),
      wait_key(),

      clear(7, 1),
      run("compactall"),
      if_errorlevel(4, "failed"),
      if_errorlevel(3, "interrupted"),
      if_errorlevel(2, "in_use"),
      if_errorlevel(1, "nothing"),
      blank_line(),
      line("   Every data file has been compacted and its keys built."),
      blank_line(),
      line("Press any key to continue . . ."),
      go_to("done"),

      label("failed"),
      blank_line(),
      line("   A file could not be compacted: see above."),
      blank_line(),
      line("Press any key to continue . . ."),
      go_to("done"),

      label("interrupted"),
      blank_line(),
      line("   The compaction was interrupted."),
      blank_line(),
      line("Press any key to continue . . . "),
      go_to("done"),

      label("in_use"),
      blank_line(),
      line("   A file is in use at another station: it was left as it was."),
      blank_line(),
      line("Press any key to continue . . ."),
      go_to("done"),

      label("nothing"),
      blank_line(),
      line("Press any key to continue . . ."),

      label("done"),
      wait_key(),
      clear(7, 1),
  });
  return s;
}

}  // namespace zano::batch
