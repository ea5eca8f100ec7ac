// The owner-ID question that the tools opening data files (sort, convert)
// put to the user through their OpenPrompt.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "runtime/runtime.h"

namespace zano {

// A framed window centred on the screen: `prompt` ("Owner ID required for
// NAME", cut to the window) over an entry field labelled `label`. The ID
// typed without the field's trailing blanks; nullopt after Esc or Ctrl-Esc or when nothing was
// typed. The screen is as before when it returns.
std::optional<std::string> ask_owner_id_window(Runtime& rt, std::string_view prompt, std::string_view label);

}  // namespace zano
