// batchtool09: the first set-up guide. Three framed instruction screens; in
// between, the folders that the programs write their disk copies into and
// that no program makes: BACKUP (with its staging folder STAGE), LEDGER,
// INSFRM, FINANCE and BKLDGR of the data directory.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

namespace {
// After each tagged line: a new line, and the colours back to the screen's.
std::vector<Statement> tagged(int col, int row, std::string text) {
  return {locate(col, row), print_tagged(std::move(text)), echo("\r\n"), reset_colours()};
}
}  // namespace

const Script& batchtool09() {
  static const Script s = make_script("batchtool09", {
      to_data_dir(),

      // Screen 1: what the guide does.
      clear(15, 1),
      draw_box(1, 15, 1, 13, 58, 12, 5),
      tagged(14, 6, "<yellow>FIRST SET-UP OF A PRACTICE<normal>"),
      tagged(14, 8, "This guide makes the folders of the data directory"),
      tagged(14, 9, "that the programs keep their disk copies in:"),
      tagged(14, 11, "<bright cyan>LEDGER<normal> statements, <bright cyan>INSFRM<normal> claims,"),
      tagged(14, 12, "<bright cyan>FINANCE<normal> finance reports,"),
      tagged(14, 14, "<bright cyan>BKLDGR<normal> ledger copies, <bright cyan>BACKUP<normal> back-ups."),
      tagged(14, 16, "Press <bold>any key<normal> to go on . . ."),
      echo("\xFF"),
      wait_key(),

      // The back-up folder first; "cd" shows where the folders go.
      clear(15, 1),
      run("cd"),
      run("md BACKUP"),

      // Screen 2, under the directory that "cd" showed.
      draw_box(1, 15, 1, 8, 58, 9, 6),
      tagged(11, 7, "The folders go into the data directory shown above."),
      tagged(11, 8, "A folder that is there already is kept as it is."),
      tagged(11, 10, "<yellow>Press any key<normal>"),
      tagged(11, 12, "to make the folders . . ."),
      echo("\xFF"),
      wait_key(),

      clear(15, 1),
      run("md BACKUP\\STAGE"),
      run("md LEDGER"),
      run("md INSFRM"),
      run("md FINANCE"),
      run("md BKLDGR"),

      // Screen 3: what comes next.
      clear(15, 1),
      draw_box(1, 15, 1, 16, 67, 8, 4),
      tagged(10, 5, "<yellow>THE FOLDERS ARE READY.<normal>  What comes next:"),
      tagged(10, 6, "Start the customization program and enter:"),
      tagged(12, 8, "<bright cyan>1.<normal> the practice configuration,"),
      tagged(12, 10, "<bright cyan>2.<normal> the CPT codes, diagnoses, claim and account types,"),
      tagged(12, 12, "<bright cyan>3.<normal> the doctors, cities, zip codes and provider numbers,"),
      tagged(12, 13, "   and the HCFA claim types;"),
      tagged(12, 15, "<bright cyan>4.<normal> the printer, chosen from the printer table, and"),
      tagged(12, 16, "   the laser-printer flag.  Then the practice can begin."),
      tagged(10, 18, "Press any key to finish . . ."),
      echo("\xFF"),
      wait_key(),

      clear(15, 1),
  });
  return s;
}

}  // namespace zano::batch
