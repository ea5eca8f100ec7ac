// Help on the screen: the window of a topic of the program's help file
// (datafile/help.h reads it) and its key loop over links, the history and
// the function keys, drawn through a HelpHost (cells, the saved screen, keys,
// tones), which is the Runtime's on a terminal and a fake one in tests.
// install_help makes F1 (and Shift-F1) in every entry screen show the topic
// of the field or screen; the viewer's messages ("No help is available",
// ...) and its error tone come out the same way.
#pragma once
#include <string_view>

#include "datafile/help.h"
#include "runtime/runtime.h"

namespace zano {

// Key codes the viewer compares. The defaults are the run time's codes.
struct HelpKeys {
  int esc = 256;
  int enter = 257;
  int tab = 259;
  int shift_tab = 260;
  int home = 261;
  int up = 262;
  int pg_up = 263;
  int left = 265;
  int right = 266;
  int end = 268;
  int down = 269;
  int pg_dn = 270;
  int ctrl_enter = 280;
  int ctrl_q = 576 + 17;
  int f1 = 2049;
  int shift_f1 = 2061;
  // Every code in [function_first, function_last] is a function key.
  int function_first = 2049;
  int function_last = 2072;
};

// What the viewer needs from the program's screen. Rows 1-25, columns 1-80;
// the viewer passes no others.
class HelpHost {
 public:
  virtual ~HelpHost() = default;
  virtual HelpCell cell(int row, int col) const = 0;
  virtual void put_cell(int row, int col, HelpCell c) = 0;
  // The whole screen, and putting it back; by default cell by cell.
  virtual HelpScreenImage save_screen() const;
  virtual void restore_screen(const HelpScreenImage& image);
  // Waits for a key (showing the screen first). A host with no user behind
  // it returns Esc.
  virtual int read_key() = 0;
  virtual void tone(int hertz, int milliseconds) = 0;
  virtual bool monochrome() const { return false; }
  virtual const HelpKeys& keys() const;
  // The program's own key handlers are held back while the viewer runs.
  virtual void hold_key_handlers() {}
  virtual void release_key_handlers() {}
  // The program's function-key handler, called after the viewer has left.
  virtual bool has_function_key_handler() const { return false; }
  virtual int function_key(int key) { return 0; }
};

// The error tone: 150 Hz for 160 ms (three timer ticks of 55 ms on the PC).
inline constexpr int kHelpToneHertz = 150;
inline constexpr int kHelpToneMs = 160;
// The message box: 3 rows by 40 columns at row 9, column 20.
inline constexpr int kHelpMessageRow = 9, kHelpMessageCol = 20;
inline constexpr int kHelpMessageHeight = 3, kHelpMessageWidth = 40;
inline constexpr uint8_t kHelpMessageAttr = 0x4F;
// The history of topics followed keeps at most 100 bytes of names (12
// names; the oldest drops first).
inline constexpr size_t kHelpHistoryBytes = 100;
inline constexpr size_t kHelpHistoryMax = kHelpHistoryBytes / kHelpNameSize;

// Shows `topic` of the viewer's file in a window placed for the field at
// (row, col, width) and follows links until the user leaves, then puts the
// screen back and closes the file. 0, or what the program's function-key
// handler returned for the key that left. Never writes outside 80 x 25.
int help_show(HelpViewer& viewer, HelpHost& host, std::string_view topic, int row, int col, int width);
// The same with the topic and place the viewer remembers (F1, Shift-F1).
int help_show_remembered(HelpViewer& viewer, HelpHost& host);
// help_show on the program's help file (help_viewer()).
int help_show(HelpHost& host, std::string_view topic, int row, int col, int width);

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
