// Kept apart: term.h defines macros (lines, columns) that clash with C++ names.
#include <term.h>

namespace zano::batch {

// The number of colours terminfo gives the terminal on `fd`; -1 unknown.
int terminal_colour_count(int fd) {
  int err = 0;
  if (setupterm(nullptr, fd, &err) != 0) return -1;
  int n = tigetnum(const_cast<char*>("colors"));
  del_curterm(cur_term);
  return n;
}

}  // namespace zano::batch
