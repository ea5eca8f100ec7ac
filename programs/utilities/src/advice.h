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

}  // namespace zano::utilities
