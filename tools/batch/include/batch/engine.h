// The batch tools' run time: the operations a script uses and the loop that
// runs a script's statements against a console, standard output and a
// command runner.
//
// - errorlevel: the exit code of the last command run, 0 at start; a test
//   holds when it is at least the test's number (unsigned).
// - Colours: clear_screen sets the screen's colours; print_tagged writes in
//   the text colours, which its tags change and which return to the
//   screen's after each line.
// - A key reader that cannot run, or that ends with 255 (its terminal is
//   gone), counts as the screen's leave key, so no menu reads keys without
//   end once the terminal has gone.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "batch/commands.h"
#include "batch/console.h"
#include "batch/output.h"
#include "batch/script.h"

namespace zano::batch {

inline constexpr std::string_view kUnableToRun = "Unable to run ";

class Engine {
 public:
  Engine(Console& console, StandardOutput& out, CommandRunner& runner);

  // Runs the script to its end (or an end statement).
  void run(const Script& script);

  // The operations.
  void clear_screen(int fg, int bg);
  void draw_box(int style, int fg, int bg, int height, int width, int col, int row);
  void locate(int col, int row);
  void print_tagged(std::string_view text);
  void reset_colours();
  void echo_text(std::string_view text);
  void wait_key();
  void run_command(std::string_view line);
  // Runs the key reader; false when no key could be read (the leave key).
  bool read_key(std::string_view line);
  bool file_exists(std::string_view name) const;
  void redirect_output(std::string_view target);
  void end_redirect();
  // Changes to the data directory of the run time.
  void to_data_dir();

  uint16_t errorlevel() const { return errorlevel_; }
  void set_errorlevel(uint16_t v) { errorlevel_ = v; }
  uint8_t screen_attr() const { return screen_attr_; }
  uint8_t text_attr() const { return text_attr_; }

 private:
  Console& console_;
  StandardOutput& out_;
  CommandRunner& runner_;
  uint16_t errorlevel_ = 0;
  uint8_t screen_attr_ = 0x07;
  uint8_t text_attr_ = 0x07;
};

// The colour of a tag name (compared without case): 0-15, or -1 when the
// name is not a colour.
int colour_of_tag(std::string_view name);

}  // namespace zano::batch
