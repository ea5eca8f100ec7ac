// The help window's key loop: a topic drawn through a HelpHost, its links
// followed, the history kept, the function keys handed to the program.
#include <string>
#include <vector>

#include "datafile/collate.h"
#include "datafile/options.h"
#include "runtime/help_screen.h"

namespace zano {
namespace {

// Blank-padded to the full length, since it is compared whole with the names from help_name().
const HelpName kReturnTopic = {'R', 'E', 'T', 'U', 'R', 'N', ' ', ' '};

bool on_screen(int row, int col) {
  return row >= 1 && row <= kHelpScreenRows && col >= 1 && col <= kHelpScreenCols;
}

}  // namespace

// Rows and columns count from 1, the image from 0 row by row, so cell (2, 1) lands at index
// kHelpScreenCols. restore_screen() uses the same formula.
HelpScreenImage HelpHost::save_screen() const {
  HelpScreenImage img;
  for (int r = 1; r <= kHelpScreenRows; ++r)
    for (int c = 1; c <= kHelpScreenCols; ++c) img[size_t(r - 1) * kHelpScreenCols + size_t(c - 1)] = cell(r, c);
  return img;
}

void HelpHost::restore_screen(const HelpScreenImage& img) {
  for (int r = 1; r <= kHelpScreenRows; ++r)
    for (int c = 1; c <= kHelpScreenCols; ++c) put_cell(r, c, img[size_t(r - 1) * kHelpScreenCols + size_t(c - 1)]);
}

const HelpKeys& HelpHost::keys() const {
  static const HelpKeys k;
  return k;
}

int help_show_remembered(HelpViewer& v, HelpHost& host) {
  return help_show(v, host, help_name_text(v.topic()), v.topic_row(), v.topic_col(), v.topic_width());
}

// Each pass of the outer loop draws one topic or message box, then runs a key loop that ends with
// a choice of what comes next. The result is 0 unless a function key closed the window; then it is
// whatever the host's function_key() returns.
int help_show(HelpViewer& v, HelpHost& host, std::string_view topic, int row, int col, int width) {
  const HelpKeys& K = host.keys();
  const bool mono = host.monochrome();
  // Held for the whole call, so each way out has to release them.
  host.hold_key_handlers();
  const HelpName first = help_name(topic);
  if (first == kReturnTopic) {
    v.close_file();  // an index loaded beforehand leaves its file open
    host.release_key_handlers();
    return 0;
  }
  std::string message;
  // The index is loaded once and later calls only reopen the file. A failure is kept as a message
  // for the loop to show, not returned.
  if (v.index_loaded()) {
    if (!v.reopen()) message = options().help_file_missing();
  } else if (v.load_index() != 0) {
    message = options().help_none();
  }

  // Taken once, before anything is drawn, so that each window is composed over the caller's screen
  // and not over the window before it.
  const HelpScreenImage saved = host.save_screen();
  // The topics left by following links, oldest first; the current one is not in it.
  std::vector<HelpName> history;
  HelpName current = first;
  enum class Next { kLeave, kFollow, kBack, kFirst, kHandler };
  int handler_key = 0;

  for (;;) {
    host.restore_screen(saved);
    std::vector<HelpScreenLink> links;
    int entry = -1;
    // These stay 0 for a message box, so visible() is then false everywhere.
    int win_row = 0, win_col = 0, win_h = 0, win_w = 0;  // the window links are clipped to
    auto visible = [&](int r, int c) {
      return on_screen(r, c) && r >= win_row && r < win_row + win_h && c >= win_col && c < win_col + win_w;
    };
    HelpTopic t;
    if (message.empty()) {
      entry = v.find(current);
      // A link to this name closes the window, but find() is asked first, so a topic in the file
      // with the same name is shown instead.
      if (entry < 0 && current == kReturnTopic) break;
      // The order of the tests matters: a negative entry must not reach the index.
      if (entry < 0 || !v.read_topic(v.index()[size_t(entry)].offset, &t)) message = options().help_no_topic();
    }
    if (message.empty()) {
      // The window.
      HelpPlace place = help_place_window(t.header, row, col, width);
      std::vector<HelpCell> img = help_compose_image(v.form(), t, place, saved, mono);
      const int w = t.header.width, h = t.header.height;
      win_row = place.row, win_col = place.col, win_h = h, win_w = w;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (on_screen(place.row + y, place.col + x))
            host.put_cell(place.row + y, place.col + x, img[size_t(y) * size_t(w) + size_t(x)]);
      // Its links, in screen co-ordinates and clipped to the visible window.
      for (const HelpLink& l : t.links) {
        HelpScreenLink s;
        s.placed = l.placed;
        s.target = l.target;
        // 0 stands for no hot key. A blank one is filled in below from the link's own text.
        s.hot_key = l.hot_key == ' ' ? 0 : upper_char(l.hot_key);
        if (l.placed) {
          s.row = place.row + l.row;
          s.col = place.col + l.column;
          s.length = l.length;
          // Kept only when no cell of the link is visible.
          uint8_t normal = 0x07;
          bool have_normal = false;
          uint8_t first_char = 0;
          for (int c = s.col; c < s.col + s.length; ++c) {
            if (!visible(s.row, c)) continue;
            HelpCell under = host.cell(s.row, c);
            // The first visible cell decides the colour for the whole link when it is not
            // selected.
            if (!have_normal) normal = under.attr, have_normal = true;
            if (first_char == 0 && under.ch != ' ' && under.ch != 0) first_char = under.ch;
          }
          // A link that shows "next" gets the hot key N.
          if (l.hot_key == ' ') s.hot_key = first_char == 0 ? 0 : upper_char(first_char);
          s.normal_attr = normal;
          s.selected_attr = help_link_selected_attribute(l, normal, mono);
        }
        // Links without a place are kept as well, so that positions here match the link numbers
        // remembered in the index.
        links.push_back(s);
      }
      help_link_neighbours(links);
    } else {
      // A message box in place of a window.
      const int r0 = kHelpMessageRow, c0 = kHelpMessageCol, hh = kHelpMessageHeight, ww = kHelpMessageWidth;
      for (int y = 0; y < hh; ++y) {
        for (int x = 0; x < ww; ++x) {
          uint8_t ch = ' ';
          bool top = y == 0, bottom = y == hh - 1, l = x == 0, r = x == ww - 1;
          // Single-line box characters of code page 437: edges first, then the four corners. The
          // inside stays blank.
          if ((top || bottom) && !l && !r) ch = 0xC4;
          else if ((l || r) && !top && !bottom) ch = 0xB3;
          else if (top && l) ch = 0xDA;
          else if (top && r) ch = 0xBF;
          else if (bottom && l) ch = 0xC0;
          else if (bottom && r) ch = 0xD9;
          host.put_cell(r0 + y, c0 + x, {ch, kHelpMessageAttr});
        }
      }
      std::string_view text = message;
      const size_t room = size_t(ww - 2);
      if (text.size() > room) text = text.substr(0, room);
      // Centres the text; an odd blank goes to the right, so 5 spare columns split into 2 and 3.
      int start = c0 + 1 + int(room - text.size()) / 2;
      for (size_t i = 0; i < text.size(); ++i)
        host.put_cell(r0 + 1, start + int(i), {uint8_t(text[i]), kHelpMessageAttr});
      host.tone(kHelpToneHertz, kHelpToneMs);
      // Cleared so that going back from a missing topic draws the earlier topic and not this box
      // again.
      message.clear();
    }

    // The key loop of this window.
    const int n = int(links.size());
    int cur = 0;
    if (entry >= 0) {
      int last = v.index()[size_t(entry)].last_link;
      // Remembered links count from 1, so 3 selects index 2. A number outside 1 to n leaves the
      // first link selected.
      if (last >= 1 && last <= n) cur = last - 1;
    }
    auto draw_link = [&](int i, bool selected) {
      if (i < 0 || i >= n || !links[size_t(i)].placed) return;
      const HelpScreenLink& s = links[size_t(i)];
      for (int c = s.col; c < s.col + s.length; ++c) {
        if (!visible(s.row, c)) continue;
        HelpCell cell = host.cell(s.row, c);
        cell.attr = selected ? s.selected_attr : s.normal_attr;
        host.put_cell(s.row, c, cell);
      }
    };
    auto neighbour = [&](int i, int dir) {
      const HelpScreenLink& s = links[size_t(i)];
      return dir == 0 ? s.up : dir == 1 ? s.down : dir == 2 ? s.left : s.right;
    };
    Next next = Next::kLeave;
    for (bool done = false; !done;) {
      // The highlight is on only while waiting for a key. Taking it off before the key is handled
      // lets the branches below change cur freely.
      draw_link(cur, true);
      int key = host.read_key();
      draw_link(cur, false);
      auto tone = [&] { host.tone(kHelpToneHertz, kHelpToneMs); };
      // Opposite directions differ only in the lowest bit (up 0 and down 1, left 2 and right 3),
      // which the dir ^ 1 below relies on.
      int dir = key == K.up ? 0 : key == K.down ? 1 : key == K.left ? 2 : key == K.right ? 3 : -1;
      if (key == K.enter || key == K.ctrl_enter || key == K.pg_dn) {
        // With no links, as in a message box, these keys close the window.
        next = n > 0 ? Next::kFollow : Next::kLeave;
        done = true;
      } else if (key == K.pg_up) {
        if (!history.empty()) next = Next::kBack, done = true;
      } else if (key == K.tab) {
        if (n > 0) cur = (cur + 1) % n;
      } else if (key == K.shift_tab) {
        // Adding n keeps the remainder from going negative: with 4 links, 0 steps back to 3.
        if (n > 0) cur = (cur + n - 1) % n;
      } else if (key == K.home) {
        if (n > 0) cur = 0;
      } else if (key == K.end) {
        if (n > 0) cur = n - 1;
      } else if (dir >= 0) {
        if (n > 0) {
          int to = neighbour(cur, dir);
          if (to < 0) {
            // None that way: as far as possible the opposite way.
            int back = dir ^ 1;
            to = cur;
            // Walks back to the far end, so Down on the lowest of three stacked links goes 2, 1, 0
            // and selects the top one. The step limit ends the walk if neighbours form a ring.
            for (int steps = 0; steps < n; ++steps) {
              int b = neighbour(to, back);
              if (b < 0 || b == cur) break;
              to = b;
            }
          }
          cur = to;
        }
      } else if (key == K.esc || key == K.ctrl_q) {
        next = Next::kLeave;
        done = true;
      } else if (key == K.f1 || key == K.shift_f1) {
        // An empty history means the first topic is already showing.
        if (!history.empty()) next = Next::kFirst, done = true;
        else tone();
      } else if (key >= K.function_first && key <= K.function_last) {
        if (host.has_function_key_handler()) {
          next = Next::kHandler;
          // Only noted here; the call waits until the screen and file are put back.
          handler_key = key;
          done = true;
        } else {
          tone();
        }
      } else if (n >= 2) {
        if (key >= 32 && key <= 255) {
          uint8_t want = upper_char(uint8_t(key));
          int found = -1;
          // Starts after the current link and wraps round to it last, so repeated presses cycle
          // through links that share a hot key. This moves the selection without following the
          // link.
          for (int step = 1; step <= n && found < 0; ++step) {
            int i = (cur + step) % n;
            if (links[size_t(i)].hot_key != 0 && links[size_t(i)].hot_key == want) found = i;
          }
          if (found >= 0) cur = found;
          else tone();
        } else {
          tone();
        }
      }
    }

    if (next == Next::kFollow) {
      // A full history drops its oldest topic to make room.
      if (history.size() >= kHelpHistoryMax) history.erase(history.begin());
      history.push_back(current);
      // Stored counting from 1, so that coming back to this topic selects the link that was
      // followed.
      v.remember_link(entry, cur + 1);
      current = links[size_t(cur)].target;
    } else if (next == Next::kBack) {
      current = history.back();
      history.pop_back();
    } else if (next == Next::kFirst) {
      history.clear();
      current = first;
    } else {
      break;
    }
  }

  host.restore_screen(saved);
  v.close_file();
  host.release_key_handlers();
  // Runs last, so the program's handler finds its own screen restored, the help file closed and
  // its key handlers released.
  if (handler_key != 0) return host.function_key(handler_key);
  return 0;
}

int help_show(HelpHost& host, std::string_view topic, int row, int col, int width) {
  return help_show(help_viewer(), host, topic, row, col, width);
}

}  // namespace zano
