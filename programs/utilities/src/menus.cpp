// The main menu of ZANOUTIL and its two submenus, as MenuScreen instances.
#include "common/menu_screen.h"
#include "common/texts.h"
#include "runtime/runtime.h"
#include "utilities/direct.h"
#include "utilities/zanoutil.h"

namespace zano::utilities {


void START_UP() {
  Runtime& rt = runtime();
  MenuSpec m;
  m.window = {1, 1, kScreenRows, kScreenCols, Frame::kDouble, {}, 15, 1};
  m.help = util_help("STARTHLP");
  m.texts = {{1, 26, " ZANOTOTS: File Utility Module "}, {2, 68, "Version 3.1"}, {25, 27, "available memory: "}};
  // Each entry runs a procedure without arguments, so the two external programs are wrapped in
  // lambdas that supply their file names.
  m.items = {{"Print Current Patient List", 5, 28, PRNTMENU},
             {"Enter Balance Forward/Delete Records", 7, 23, PCKRECORD},
             {"Inactive Database", 9, 33, INAMENU},
             {"Compact Data Files", 11, 32, [] { G_RUNPROC("COMPACT.EXE"); }},
             {"Special Database", 13, 33, VS_LST},
             {"Perform Database Search", 15, 30, [] { G_RUNPROC("SEARCH.EXE"); }},
             {"Manage DOS Files & Reports", 17, 28, DIRECT},
             {"Exit Utility Program", 19, 31, nullptr}};
  // Esc doesn't leave this menu; the way out is the last item, which has no procedure.
  m.esc_returns = false;
  m.ctrl_enter = true;
  // The figure is written again on each pass, since free memory may change between choices. Column
  // 45 directly follows the 18-character label that starts at 27.
  m.on_pass = [&rt](MenuScreen&) { rt.screen().text(25, 45, available_memory_text()); };
  MenuScreen(rt, std::move(m)).run();
}

}  // namespace zano::utilities
