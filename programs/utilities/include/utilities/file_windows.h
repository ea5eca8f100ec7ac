// The file manager's small windows: the name and command entries, the sort
// window and the error window.
#pragma once
#include <string>
#include <string_view>

namespace zano::utilities {

enum class NameWindow {
  kCommand,    // "DOS Command:" over the manager's bottom rows
  kDirectory,  // "Enter Directory name:", centred
  kFilespec,   // "Enter Filename to view:" over the manager's bottom rows
  kPrint,      // "Filename to Print:", drawn over the manager without clearing it
};
// The entry's longest value: 127 for a command line, 30 for the printer's
// OUT_TARGET, 128 for the others.
size_t name_window_limit(NameWindow w);

// Asks for a name, starting from *value; false on Esc or Ctrl-Esc (then
// *value is as it was).
bool ask_name(NameWindow w, std::string* value);

// 0 on Esc, else the field chosen (1 name, 2 extension, 3 size, 4 date, 5 time).
int ask_sort_field();

// Rings the bell and shows the error text of the code with " - Press any
// key" centred in the manager's bottom window; waits for a key.
void error_window(int code);

}  // namespace zano::utilities
