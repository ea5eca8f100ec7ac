// Print jobs. A job is the raw bytes of one closed report. It goes to the
// printer file or device of the settings when one is set, else to the
// printer command's standard input (default "lp -o raw", the default CUPS
// queue). A job that cannot be delivered (the command cannot run or fails,
// the file cannot be written) is kept as a file in the spool folder of the
// data directory and the user is told where: nothing printed is lost.
//
// The reports that only send a carriage return to start a target are not
// jobs of their own (each job costs a sheet on a page printer): such a job is
// held and put in front of the next one.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zano {

struct PrintOutcome {
  bool delivered = false;
  bool held = false;         // a lone carriage return waiting for the next job
  std::string spooled_path;  // where the job was kept when not delivered
  std::string reason;        // why it was not delivered
};

// Prints one job (see above). Undelivered jobs are spooled and reported.
PrintOutcome print_job(std::string_view bytes);
// Ends printing: a held carriage return is dropped (it prints nothing).
void printer_finish();

// Delivers one job as it stands, without holding or merging; spools and
// reports a failure.
PrintOutcome deliver_job(std::string_view bytes);

// The words of a command line: blanks separate, single and double quotes
// group, a backslash takes the next character. No shell is involved.
std::vector<std::string> split_command_words(std::string_view command);

}  // namespace zano
