// The whole work of the sort tool for one set of parameters: opening the
// inputs, the copy, the sort, the live bounds and the key files, with the
// tool's texts and exit codes. Screens and command lines live above this.
#pragma once
#include <string>
#include <string_view>

#include "datasort/combine.h"

namespace zano {

struct SortToolOptions {
  std::string inputs;    // one name, several joined by "+", or one name with * or ?
  std::string output;    // empty: each input in place (one input, or a wildcard)
  std::string sort_key;  // empty: no sort
  bool compress = false;
  bool retain_deletions = false;
  bool remove_key_files = false;
  SortBudget budget;
};

// The outcome: the exit code (0 done; 1 no memory; 3 an input cannot be
// used or a wildcard in a "+" list; 4 inputs that do not fit together, an
// owner ID missing or wrong, a sort key refused; 5 a stage failed) and the
// text the tool shows for it (empty on success).
struct SortToolResult {
  int exit_code = 0;
  int code = 0;  // the code of opening the inputs (sort_code), or of the failed stage
  std::string text;
  int files = 0;  // outputs written
};

SortToolResult sort_tool_run(const SortToolOptions& options, SortPrompt& prompt);

// Texts and exit codes for the failed stages.
inline constexpr int kSortExitNoMemory = 1;
inline constexpr int kSortExitBadInput = 3;
inline constexpr int kSortExitMismatch = 4;
inline constexpr int kSortExitStageFailed = 5;

}  // namespace zano
