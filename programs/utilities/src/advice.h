// The one-field confirmation windows of the utility program (USER_ADV ...
// USER_ADV6): texts over a pause line. Ctrl-Esc, or Esc back to the hidden
// first field, leaves at once; on the pause line any key but Enter (or
// Ctrl-Enter, or the edit-all pass) beeps and stays; Enter reaches the hidden
// last field, which sets FORM_ACTION to 0 and leaves.
#pragma once
#include <string>
#include <vector>

#include "runtime/entry.h"

namespace zano::utilities {

struct AdviceSpec {
  WindowSpec window;
  std::vector<ScreenText> texts;
  int pause_row = 1;
  int pause_col = 1;
  std::string prompt;
  std::string help;
};

// True when the window was completed with Enter (FORM_ACTION is then 0).
bool advice_window(const AdviceSpec& spec);

// A message window of ours: the lines centred, "Press any key to continue"
// under them, until a key.
void message_window(const std::vector<std::string>& lines);

// Printing: a Ctrl-Esc among the keys typed meanwhile (others are dropped),
// and the lone carriage return that starts a printer or disk target.
bool printing_broken_off();
bool start_target(const std::string& target);

}  // namespace zano::utilities

namespace zano {
class DataFile;
struct Binding;
}  // namespace zano

namespace zano::utilities {
// The memo buffer of a data file as the text of a text box (its bytes).
Binding bind_memo(DataFile& file);
}  // namespace zano::utilities
