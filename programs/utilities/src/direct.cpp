// DIRECT, the file manager of the utility program.
#include "utilities/direct.h"

#include "common/frame.h"
#include "runtime/entry.h"
#include "runtime/keys.h"
#include "runtime/records.h"
#include "runtime/runtime.h"
#include "utilities/dos_routines.h"
#include "utilities/file_help.h"
#include "utilities/file_manager.h"
#include "utilities/file_viewer.h"
#include "utilities/file_windows.h"

namespace zano::utilities {
namespace {

// The list takes rows 6 to 20, between the rules that draw_frame puts on rows 5 and 21.
constexpr int kFirstRow = 6;
constexpr int kPageRows = 15;
constexpr int kBarCol = 15;
constexpr int kBarWidth = 52;

class Manager {
 public:
  explicit Manager(Runtime& rt) : rt_(rt) {
    ScreenSpec s;
    s.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 15, 1};
    s.help = std::string(kDirectoryHelp);
    FieldSpec bar;
    bar.kind = FieldKind::kPointBar;
    bar.row = kFirstRow;
    bar.col = kBarCol;
    bar.height = kPageRows;
    bar.width = kBarWidth;
    bar_ = s.add(bar);
    screen_ = std::make_unique<EntryScreen>(rt, std::move(s));
  }

  // Each pass draws the page, waits for a key on the bar, lets act() handle it and then hands the
  // same key to SCROLLIT, which works on the scroll state. The page is drawn at the top of the
  // loop, so the branches of act() need only change the listing or the state.
  void run() {
    screen_->open();
    draw_frame();
    if (!load()) {
      screen_->close();
      return;
    }
    for (;;) {
      draw_page();
      Screen& s = rt_.screen();
      s.hide_cursor();
      screen_->set_point(bar_, state_.line);
      screen_->select(bar_);
      screen_->accept();
      const int k = rt_.last_key();
      if (k == key::kEsc || k == key::kCtrlEsc) break;
      if (!act(k)) break;
      SCROLLIT(state_, k);
    }
    screen_->close();
  }

 private:
  void draw_frame() {
    Screen& s = rt_.screen();
    s.blank_window();
    s.frame(1, 14, kScreenRows, 54, Frame::kDouble);
    s.text(2, 17, "Current directory:");
    s.text(4, 18, "Filename        Size       Date     Time    Attr");
    s.hline(5, 15, 52);
    s.hline(21, 15, 52);
    s.text(22, 19, "Total Size:");
    s.text(22, 47, "Total Files:");
    s.text(24, 24, "F1 = Help");
    s.text(24, 46, "\x18\x19");
    s.text(24, 50, "to select");
  }

  void draw_totals() {
    Screen& s = rt_.screen();
    std::string path = path_tail(manager_shell().current_dir(), 30);
    // Padding to the full 30 columns wipes what a longer path left on the screen.
    path.resize(30, ' ');
    s.text(2, 36, path);
    s.text(22, 31, comma_number(listing_.total_size, 11));
    // The field is three columns wide, so a count of 1000 or more shows as ###.
    s.text(22, 60, listing_.files() > 999 ? std::string("###") : comma_number(listing_.files(), 3));
  }

  // The listing of the manager's directory; false when an empty root leaves.
  bool load() {
    // Reading a directory ends with kNoMoreFiles in the normal case. Another code is shown, but
    // the entries gathered so far are still listed.
    int code = load_listing(&listing_);
    if (code != record_error::kNoMoreFiles) error_window(code);
    // The scroll state is rebuilt because the old position refers to the previous listing.
    // SCROLLIT is then called with key 0, before draw_page uses the state.
    state_ = ScrollState{};
    state_.count = int(listing_.table.count());
    SCROLLIT(state_, 0);
    draw_totals();
    return !(listing_.entries == 0 && listing_.root);
  }

  void draw_page() {
    Screen& s = rt_.screen();
    for (int line = 1; line <= kPageRows; ++line) {
      const DirEntry* e = line <= state_.page ? listing_.table.get(size_t(state_.first + line - 1)) : nullptr;
      s.text(kFirstRow + line - 1, kBarCol, std::string(kBarWidth, ' '));
      if (e) s.text(kFirstRow + line - 1, 16, entry_line(*e));
    }
  }

  const DirEntry* highlighted() const { return listing_.table.get(size_t(state_.entry())); }

  // Acts on a key; false when the manager leaves (an empty root).
  bool act(int k) {
    // The pointer leads into the listing's table, so it must not be used after load() or a sort.
    // It is null when nothing is highlighted, and the branches that use it test for that.
    const DirEntry* e = highlighted();
    switch (k) {
      case key::ctrl('g'): {
        if (!e || !e->is_directory()) {
          rt_.beep();
          return true;
        }
        // The parent entry carries its own type text, and is turned into \"..\" instead of using
        // its name. If the change fails, the old listing stays on the screen.
        int code = manager_shell().change_dir(e->type == "<PRE DIR>" ? std::string("..") : e->full_name);
        if (code != 0) {
          error_window(code);
          return true;
        }
        return load();
      }
      case key::ctrl('m'):
      // Ctrl-M and Enter are separate key codes here; otherwise the two cases of this switch would
      // clash.
      case key::ctrl('r'): {
        std::string name;
        if (!ask_name(NameWindow::kDirectory, &name)) return true;
        if (k == key::ctrl('m'))
          MAKEDIR(name);
        else
          REMOVEDIR(name);
        // The error code must be read before another call of the DOS routine module, since those
        // calls reset it.
        if (ERRORCODE() != 0) {
          error_window(ERRORCODE());
          return true;
        }
        return load();
      }
      case key::ctrl('s'): {
        int field = ask_sort_field();
        if (field > 0) {
          sort_listing(&listing_, SortField(field));
          // Sorting moves the entries, so the bar goes back to the top of the first page.
          state_.first = state_.line = 1;
        }
        return true;
      }
      case key::ctrl('x'): {
        std::string line;
        if (!ask_name(NameWindow::kCommand, &line)) return true;
        run_command(line);
        // A command can change the directory or its files, so the listing is read again after the
        // frame is redrawn.
        draw_frame();
        return load();
      }
      case key::ctrl('v'):
        // The highlighted file name is passed on through this global; on a directory or an empty
        // list it is cleared, so that no earlier name remains.
        FILESPEC_PREFILL = e && !e->is_directory() ? e->full_name : std::string();
        FILESPEC();
        return true;
      case key::ctrl('p'):
        PRN2CON();
        draw_frame();
        draw_totals();
        return true;
      case key::kEnter:
      case key::kIns:
        rt_.beep();
        return true;
      default:
        return true;
    }
  }

  // Runs a command line on a blank screen. An outside command closes the
  // data files: they are opened again, as after every program run.
  void run_command(const std::string& line) {
    Screen& s = rt_.screen();
    s.open_window({1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 7, 0});
    s.place_cursor(1, 1);
    // The blank window has to reach the terminal before the command starts writing there.
    rt_.refresh();
    manager_shell().run(line);
    if (has_program()) G_OPENFILES();
    s.close_window();
  }

  Runtime& rt_;
  std::unique_ptr<EntryScreen> screen_;
  FieldId bar_;
  Listing listing_;
  ScrollState state_;
};

}  // namespace

void DIRECT() {
  // The help file by its installed path: the manager's directory is not the
  // data directory.
  name_help_file("C:\\ZANODIR\\ZANOUTIL.HLP");
  // The current directory is kept in manager_shell(), not in this object, so a directory chosen
  // here outlives the Manager.
  Manager(runtime()).run();
}

}  // namespace zano::utilities
