// The file-conversion tool. The new layout is taken from a data file that
// already has it (for example the empty file a program of this system
// creates), so that a file of an older layout is brought to the current one.
//
//   zanoconv                        the entry screen on the terminal
//   zanoconv --layout NEW.DAT [--input OLD.DAT] [--output OUT.DAT] [--replace]
//            [--pair OUT:LABEL=IN:LABEL]... [--list]
//
// Without --output the input is converted in place; an output name without a
// directory lies in the input's directory. Without --input an empty file of
// the layout is created; --replace lets that replace an existing file.
// --pair changes what feeds an output field (an empty input label: nothing);
// --list prints each output field with what feeds it and the decision, and
// converts nothing. On the
// command line nobody is asked anything: every question is answered "no", and
// owner IDs are never taken from it (the process list would show them).
// Exit codes: 0 converted (or listed); 2 wrong usage or a --pair naming no field; 3 the input (or the layout file)
// cannot be opened; 5 a step of the conversion failed or was abandoned.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/convert.h"
#include "runtime/runtime.h"

namespace zano {

inline constexpr int kConvertExitDone = 0;
inline constexpr int kConvertExitUsage = 2;
inline constexpr int kConvertExitNoInput = 3;
inline constexpr int kConvertExitFailed = 5;

struct ConvertToolOptions {
  std::string input;   // empty: no input
  std::string layout;  // the data file whose layout the output takes
  std::string output;  // empty: the input's path
  bool replace = false;
  std::vector<std::pair<std::string, std::string>> pairs;  // output label, input label
  bool list = false;
};

// Parses the options after the program name; nullopt (and a text in *error)
// when they are wrong.
std::optional<ConvertToolOptions> convert_tool_parse(const std::vector<std::string>& args, std::string* error);

// The new layout for `output_path` from the open layout file: every
// descriptor and flag, counts and chain empty, created now.
DataFileControl convert_layout_for(const DataFileControl& layout_file, const std::string& output_path);

// The plan for `in` and `out` by pairing, changed by `pairs` (labels compared
// without trailing blanks, letter case aside); nullopt with a text in *error
// when a label names no field.
std::optional<ConversionPlan> convert_tool_plan(const DataFileControl& in, const DataFileControl& out,
                                               const std::vector<std::pair<std::string, std::string>>& pairs,
                                               std::string* error);

// Runs one conversion with the prompt (nullptr or one that answers no: no
// user); the exit code.
int convert_tool_run(const ConvertToolOptions& o, ConvertPrompt* prompt);

// The prompt of the entry screen: texts in the screen's message lines,
// questions in windows over it.
class ScreenConvertPrompt : public ConvertPrompt {
 public:
  explicit ScreenConvertPrompt(Runtime& rt) : rt_(rt) {}
  void show(std::string_view text) override;
  std::optional<std::string> ask_owner_id(std::string_view prompt, std::string_view label) override;
  bool ask_ctrl_enter(std::string_view text) override;
  bool ask_continue(std::string_view line1, std::string_view line2) override;
  void notify(std::string_view title, std::string_view line1, std::string_view line2) override;
  void progress(std::string_view text) override;
  void clear_messages();

 private:
  int wait_in_window(std::string_view title, std::string_view line1, std::string_view line2);
  Runtime& rt_;
  int64_t last_refresh_ms_ = -1000;
};

// The entry screen: Input, Layout and Output, then the conversion with its
// texts; returns the exit code of the last conversion run (0 when none ran
// and the user left).
int convert_tool_screen(Runtime& rt);

// The tool's main: the entry screen without arguments, else the options.
int convert_tool_main(const std::vector<std::string>& args);

}  // namespace zano
