// The plain terminal side of the back-up and restore programs: report lines
// on standard output, Ctrl-C, hang-up and termination turned into a flag the
// jobs poll, and the closing key.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "backup/jobs.h"

namespace zano::backup {

// Catches SIGINT, SIGHUP and SIGTERM into the flag; SIGPIPE is ignored.
void install_interrupt_handlers();
bool interrupt_requested();

// Options whose report goes to standard output and whose interrupt is the flag.
JobOptions console_options(double wait_seconds);

// "Press any key to continue" and one key, when standard input is a
// terminal; nothing otherwise.
void wait_for_key();
// A line typed at the terminal (trailing newline dropped); false at the end of input.
bool read_line(std::string* line);

// Reads "--wait SECONDS" and "--no-key" out of the arguments; false with a
// message when the wait is no number.
struct CommonFlags {
  double wait_seconds = 10.0;
  bool no_key = false;
};
bool take_common_flags(std::vector<std::string>* args, CommonFlags* flags, std::string* problem);

int backup_main(std::string_view argv0, std::vector<std::string> args);
int restore_main(std::vector<std::string> args);

}  // namespace zano::backup
