// Help on the run time's screen: the help viewer of datafile/help.h drawn
// through a Runtime (its cells, the saved screen, its keys and its tones).
// install_help makes F1 (and Shift-F1) in every entry screen show the topic
// of the field or screen from the program's help file; the viewer's messages
// ("No help is available", ...) and its error tone come out the same way.
#pragma once
#include <string_view>

#include "datafile/help.h"
#include "runtime/runtime.h"

namespace zano {

class RuntimeHelpHost : public HelpHost {
 public:
  explicit RuntimeHelpHost(Runtime& rt) : rt_(rt) {}
  HelpCell cell(int row, int col) const override;
  void put_cell(int row, int col, HelpCell c) override;
  HelpScreenImage save_screen() const override;
  void restore_screen(const HelpScreenImage& image) override;
  int read_key() override;
  void tone(int hertz, int milliseconds) override;

 private:
  Runtime& rt_;
};

// Shows a topic for a field at (row, col, width) on the run time's screen,
// the cursor hidden meanwhile; returns what help_show returns.
int show_help_on_screen(Runtime& rt, HelpViewer& viewer, std::string_view topic, int row, int col,
                        int width);

// Routes the run time's help (F1 in entry screens) to the viewer, by default
// the program's own (help_viewer(), whose file help_set_file names), and
// gives it the help search directories of the settings (the data directory,
// then the installation directory, unless the settings say otherwise).
void install_help(Runtime& rt, HelpViewer& viewer = help_viewer(), bool settings_dirs = true);

}  // namespace zano
