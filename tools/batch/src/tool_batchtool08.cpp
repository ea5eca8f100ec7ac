// batchtool08: the back-up and restore menu over the back-up and restore
// jobs. Screen A chooses back up, restore or quit; screen B backs every file
// group up to the back-up folder (job 1) or to the drive A folder (job 2);
// screen C asks every station to leave the programs and restores the newest
// archive of every group (job 3). The jobs print what they do; the reports
// here name the outcome by the jobs' exit codes, and say nothing for code 1,
// where the job has said that it found nothing.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

namespace {
const std::string kFrame = "   " + std::string(17, '\xC4');  // 22 stored

// The three jobs: the command and its report, then the screen to go back to.
std::vector<Statement> job(const std::string& name, const std::string& command,
                           const std::string& done, const std::string& then, const char* what) {
  const std::string n = name + "_";
  return {
      label(name),
      clear(7, 1),
      run(command),
      if_errorlevel(4, n + "4"),
      if_errorlevel(3, n + "3"),
      if_errorlevel(2, n + "2"),
      if_errorlevel(1, n + "end"),
      blank_line(),
      line(done),
      go_to(n + "end"),
      label(n + "4"),
      line(std::string("   The ") + what + " failed: see above."),
      go_to(n + "end"),
      label(n + "3"),
      line(std::string("   The ") + what + " was interrupted."),
      go_to(n + "end"),
      label(n + "2"),
      line("   Files are in use at another station: nothing done."),
      label(n + "end"),
      blank_line(),
      line("   Press any key to continue . . ."),
      wait_key(),
      go_to(then),
  };
}
}  // namespace

const Script& batchtool08() {
  static const Script s = make_script("batchtool08", {
      to_data_dir(),

      label("screen_a"),
      clear(7, 1),
      blank_line(),
      blank_line(),
      line("   BACK-UP & RESTORE"),
      blank_line(),
      line(kFrame),
      line("   F2  Back up every file group of the practice's data"),
      line(kFrame),
      blank_line(),
      line(kFrame),
      line("   F3  Restore the newest back-up of every file group ..."),
      line(kFrame),
      blank_line(),
      line(kFrame),
      line("   F4  Quit and go back to the programs"),
      line(kFrame),
      blank_line(),
      label("keys_a"),
      read_key(kKeyReaderFlush, "end"),
      if_errorlevel(kF4 + 1, "keys_a"),
      if_errorlevel(kF4, "end"),
      if_errorlevel(kF3, "screen_c"),
      if_errorlevel(kF2, "screen_b"),
      go_to("keys_a"),

      label("screen_b"),
      clear(7, 1),
      blank_line(),
      line("   BACK UP EVERY FILE GROUP TO . . ."),
      blank_line(),
      line("   Choose the target:"),
      blank_line(),
      line(kFrame),
      line("   F5  The back-up folder of this computer"),
      line(kFrame),
      blank_line(),
      line(kFrame),
      line("   F6  The drive A folder (the removable disk)"),
      line(kFrame),
      blank_line(),
      line(kFrame),
      line("   F7  Go back to the first screen without a back-up"),
      line(kFrame),
      blank_line(),
      label("keys_b"),
      read_key(kKeyReaderFlush, "back_b"),
      if_errorlevel(kF7 + 1, "keys_b"),
      if_errorlevel(kF7, "back_b"),
      if_errorlevel(kF6, "job2"),
      if_errorlevel(kF5, "job1"),
      go_to("keys_b"),
      label("back_b"),
      clear(7, 1),
      go_to("screen_a"),

      label("screen_c"),
      clear(7, 1),
      blank_line(),
      blank_line(),
      blank_line(),
      blank_line(),
      line("   Every station must leave the programs before a restore."),
      blank_line(),
      blank_line(),
      line(kFrame),
      line("   F8  Restore the newest back-up of every file group"),
      line(kFrame),
      blank_line(),
      line(kFrame),
      line("   F9  Go back to the first screen"),
      line(kFrame),
      blank_line(),
      label("keys_c"),
      read_key(kKeyReaderFlush, "back_c"),
      if_errorlevel(kF9 + 1, "keys_c"),
      if_errorlevel(kF9, "back_c"),
      if_errorlevel(kF8, "job3"),
      go_to("keys_c"),
      label("back_c"),
      clear(7, 1),
      go_to("screen_a"),

      job("job1", "zanobackup --all BACKUP --no-key",
          "   The back-up is in the back-up folder.", "screen_b", "back-up"),
      job("job2", "zanobackup --all A --no-key",
          "   The back-up is in the drive A folder.", "screen_b", "back-up"),
      job("job3", "zanorestore --newest --no-key",
          "   The newest back-ups have been restored.", "screen_a", "restore"),

      label("end"),
  });
  return s;
}

}  // namespace zano::batch
