// The sort tool as a program: its entry screen (the parameters under their
// labels), the progress texts and questions on the run time's screen, and
// the same parameters as command-line options. An owner ID is only ever
// asked on the screen, never taken from the command line, where the process
// list would show it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "datasort/sort_tool.h"
#include "runtime/runtime.h"
#include "runtime/settings.h"

namespace zano {

// Labels of the entry screen, in field order.
inline constexpr const char* kSortLabels[] = {"Input           :", "Output          :",
                                             "Sort Key        :", "Compress File   :",
                                             "Retain Deletions:", "Remove Key Files:"};

// The questions of the tool, put on the run time's screen.
class ScreenSortPrompt final : public SortPrompt {
 public:
  explicit ScreenSortPrompt(Runtime& rt) : rt_(rt) {}
  bool can_ask() const override { return true; }
  void progress(std::string_view text) override;
  void show(std::string_view text) override;
  std::optional<std::string> ask_owner_id(std::string_view prompt, std::string_view label) override;
  bool ask_continue(const std::vector<std::string>& lines) override;
  void notice(std::string_view heading, const std::vector<std::string>& lines) override;

 private:
  Runtime& rt_;
};

// Fills `o` on the entry screen. False when the user leaves (Esc on the
// first field or Ctrl-Esc).
bool sort_entry_screen(Runtime& rt, SortToolOptions& o);

// The memory budget of the installation settings (sort_copy_memory,
// sort_run_memory, sort_merge_memory, sort_key_memory).
SortBudget sort_budget_from(const Settings& s);

// The command line: --input=NAMES --output=NAME --key=TEXT --compress
// --retain-deletions --remove-key-files, and the memory budget in bytes
// (--copy-memory, --run-memory, --merge-memory, --key-memory), each in place
// of the figure `o` holds (the settings'). Empty on success, else what is
// wrong.
std::string sort_parse_args(const std::vector<std::string>& args, SortToolOptions& o);

// The program: with no arguments the entry screen on `backend` (nullptr: the
// terminal), else the command line with nobody to ask. The memory budget
// comes from the installation settings unless an option gives it. The exit
// code.
int sort_tool_main(const std::vector<std::string>& args, Backend* backend = nullptr);

}  // namespace zano
