/*
 * Keeps a text screen in memory as cells with a stack of windows over it; showing it is left to
 * whoever reads the cells. Drawing calls count rows and columns from 1 inside the top window and
 * pass through put, which drops what falls outside. Opening a window saves the cells and cursor
 * state it covers, and closing it restores them, so windows close in reverse order. generation_
 * goes up when drawing changes a cell or the cursor is set, which lets a reader notice changes.
 */
#include "runtime/screen.h"

#include <algorithm>

#include "runtime/cp437.h"

namespace zano {

Screen::Screen() {
  cells_.fill(Cell{});
  // The bottom window covers the whole screen and has nothing saved. close_window never removes
  // it, so windows_.back() is valid at all times.
  windows_.push_back(Window{1, 1, kScreenRows, kScreenCols, kDefaultAttr, kDefaultAttr, {}, 1, 1, true, CursorShape::kUnderline});
}

void Screen::open_window(const WindowSpec& spec) {
  // The size is clamped before the position, which depends on it. On a screen of 25 rows, a height
  // of 5 with no row given starts at (25 - 5) / 2 + 1 = 11.
  int h = std::clamp(spec.height, 1, kScreenRows);
  int w = std::clamp(spec.width, 1, kScreenCols);
  int r = spec.row > 0 ? spec.row : (kScreenRows - h) / 2 + 1;
  int c = spec.col > 0 ? spec.col : (kScreenCols - w) / 2 + 1;
  // A window never hangs off the screen: it is moved in.
  r = std::clamp(r, 1, kScreenRows - h + 1);
  c = std::clamp(c, 1, kScreenCols - w + 1);
  uint8_t base = make_attr(spec.fg < 0 ? 7 : spec.fg, spec.bg < 0 ? 0 : spec.bg);
  Window win{r, c, h, w, base, base, {}, cursor_row_, cursor_col_, cursor_visible_, cursor_shape_};
  // Cells are saved row by row, the order in which close_window puts them back.
  win.saved.reserve(size_t(h * w));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) win.saved.push_back(at(r + y, c + x));
  windows_.push_back(std::move(win));
  // Blanking and framing come after the push because put clips to the top window; done earlier
  // they would draw in the window below.
  if (spec.blank) blank_window();
  if (spec.frame != Frame::kNone) frame(1, 1, h, w, spec.frame, spec.title);
}

bool Screen::close_window() {
  if (windows_.size() <= 1) return false;
  // win refers into windows_, so the pop has to wait until everything has been read from it.
  const Window& win = windows_.back();
  size_t i = 0;
  for (int y = 0; y < win.height; ++y)
    for (int x = 0; x < win.width; ++x) at(win.row + y, win.col + x) = win.saved[i++];
  cursor_row_ = win.cursor_row;
  cursor_col_ = win.cursor_col;
  cursor_visible_ = win.cursor_visible;
  cursor_shape_ = win.cursor_shape;
  windows_.pop_back();
  ++generation_;
  return true;
}

// A negative colour is taken from the window's base, not from the colour in force, so -1 for both
// returns to the opening colours. The low four bits hold the foreground and the next three the
// background.
void Screen::set_colour(int fg, int bg, bool blink) {
  Window& win = windows_.back();
  int f = fg < 0 ? (win.base & 15) : fg;
  int b = bg < 0 ? ((win.base >> 4) & 7) : bg;
  win.colour = make_attr(f, b, blink);
}

bool Screen::put(int row, int col, uint8_t ch, uint8_t attr) {
  const Window& win = top();
  if (row < 1 || col < 1 || row > win.height || col > win.width) return false;
  Cell& cell = at(win.row + row - 1, win.col + col - 1);
  Cell next{ch, attr};
  // Writing a cell that already holds the same value leaves generation_ alone, so redrawing an
  // unchanged screen does not count as a change.
  if (!(cell == next)) {
    cell = next;
    ++generation_;
  }
  return true;
}

// Each character is clipped by itself: text starting at column -1 shows from its third character
// on.
void Screen::text(int row, int col, std::string_view s, int attr) {
  uint8_t a = resolve(attr);
  for (size_t i = 0; i < s.size(); ++i) put(row, col + int(i), uint8_t(s[i]), a);
}

// Writes the full width, blanks included, so that older text there disappears. "abc" in a width of
// 10 gets 3 blanks before it and 4 after.
void Screen::text_centred(int row, int col, int width, std::string_view s, int attr) {
  if (width <= 0) return;
  if (int(s.size()) > width) s = s.substr(0, size_t(width));
  int left = (width - int(s.size())) / 2;
  std::string line(size_t(width), ' ');
  line.replace(size_t(left), s.size(), s);
  text(row, col, line, attr);
}

void Screen::fill(int row, int col, int height, int width, uint8_t ch, int attr) {
  uint8_t a = resolve(attr);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) put(row + y, col + x, ch, a);
}

void Screen::blank(int row, int col, int height, int width, int attr) {
  fill(row, col, height, width, ' ', attr);
}

// Uses the window's base attribute, so an earlier set_colour has no effect here.
void Screen::blank_window() { fill(1, 1, top().height, top().width, ' ', top().base); }

void Screen::paint(int row, int col, int width, uint8_t attr) {
  const Window& win = top();
  for (int x = 0; x < width; ++x) {
    int c = col + x;
    // Tested before at() reads the cell; the test inside put would come too late for that read.
    if (row < 1 || c < 1 || row > win.height || c > win.width) continue;
    Cell cell = at(win.row + row - 1, win.col + c - 1);
    put(row, c, cell.ch, attr);
  }
}

void Screen::frame(int row, int col, int height, int width, Frame style, std::string_view title,
                   int attr) {
  // A frame needs its four corners, hence at least 2 rows and 2 columns.
  if (style == Frame::kNone || height < 2 || width < 2) return;
  const bool dbl = style == Frame::kDouble, ends = style == Frame::kDoubleTopBottom;
  uint8_t tl = dbl ? 0xC9 : 0xDA, tr = dbl ? 0xBB : 0xBF, bl = dbl ? 0xC8 : 0xC0, br = dbl ? 0xBC : 0xD9,
          hz = dbl ? 0xCD : 0xC4, vt = dbl ? 0xBA : 0xB3;
  if (ends) {  // ╒═╕ │ │ ╘═╛
    tl = 0xD5, tr = 0xB8, bl = 0xD4, br = 0xBE, hz = 0xCD, vt = 0xB3;
  }
  uint8_t a = resolve(attr);
  int bottom = row + height - 1, right = col + width - 1;
  // The edges stop short of the corners, which are written separately below.
  for (int x = col + 1; x < right; ++x) {
    put(row, x, hz, a);
    put(bottom, x, hz, a);
  }
  for (int y = row + 1; y < bottom; ++y) {
    put(y, col, vt, a);
    put(y, right, vt, a);
  }
  put(row, col, tl, a);
  put(row, right, tr, a);
  put(bottom, col, bl, a);
  put(bottom, right, br, a);
  // The title is cut so that it and its two blanks leave both corners free. In a width of 20 at
  // most 16 characters fit; "Menu" takes 6 with its blanks and starts (20 - 6) / 2 = 7 columns in.
  if (!title.empty() && width > 4) {
    std::string t = " " + std::string(title.substr(0, size_t(width - 4))) + " ";
    text(row, col + (width - int(t.size())) / 2, t, a);
  }
}

void Screen::hline(int row, int col, int length, uint8_t ch, int attr) {
  fill(row, col, 1, length, ch, attr);
}

void Screen::vline(int row, int col, int length, uint8_t ch, int attr) {
  fill(row, col, length, 1, ch, attr);
}

// Positive lines move the text up, negative ones down, and the rows left free are blanked. Over
// rows 1 to 5 with lines at 2, rows 3 to 5 move to 1 to 3 and rows 4 and 5 become blank.
void Screen::scroll(int row, int col, int height, int width, int lines, int attr) {
  if (lines == 0 || height <= 0 || width <= 0) return;
  const Window& win = top();
  // Clip the area to the window first, so that rows outside it never move in.
  int r0 = std::max(row, 1), c0 = std::max(col, 1);
  int r1 = std::min(row + height - 1, win.height), c1 = std::min(col + width - 1, win.width);
  if (r0 > r1 || c0 > c1) return;
  int h = r1 - r0 + 1, w = c1 - c0 + 1;
  uint8_t a = resolve(attr);
  auto cell_at = [&](int y, int x) { return at(win.row + y - 1, win.col + x - 1); };
  if (lines >= h || -lines >= h) {
    fill(r0, c0, h, w, ' ', a);
    return;
  }
  if (lines > 0) {
    // Goes from top to bottom, so each source row is read before it is overwritten.
    for (int y = r0; y <= r1 - lines; ++y)
      for (int x = c0; x <= c1; ++x) {
        Cell c = cell_at(y + lines, x);
        put(y, x, c.ch, c.attr);
      }
    fill(r1 - lines + 1, c0, lines, w, ' ', a);
  } else {
    int n = -lines;
    // Moving down has to start at the bottom for the same reason.
    for (int y = r1; y >= r0 + n; --y)
      for (int x = c0; x <= c1; ++x) {
        Cell c = cell_at(y - n, x);
        put(y, x, c.ch, c.attr);
      }
    fill(r0, c0, n, w, ' ', a);
  }
}

// Takes window coordinates but clamps to the screen, so the cursor may stand outside the window.
// Placing it also shows it.
void Screen::place_cursor(int row, int col) {
  const Window& win = top();
  cursor_row_ = std::clamp(win.row + row - 1, 1, kScreenRows);
  cursor_col_ = std::clamp(win.col + col - 1, 1, kScreenCols);
  cursor_visible_ = true;
  ++generation_;
}

void Screen::hide_cursor() {
  cursor_visible_ = false;
  ++generation_;
}

void Screen::set_cursor_shape(CursorShape shape) {
  if (shape == cursor_shape_) return;
  cursor_shape_ = shape;
  ++generation_;
}

void Screen::show_cursor() {
  cursor_visible_ = true;
  ++generation_;
}

// Takes screen coordinates and ignores windows; outside the screen it gives a default cell.
Cell Screen::cell(int row, int col) const {
  if (row < 1 || col < 1 || row > kScreenRows || col > kScreenCols) return Cell{};
  return cells_[(row - 1) * kScreenCols + (col - 1)];
}

// Screen coordinates again: unlike put, this is not clipped to the top window and can change cells
// outside it.
void Screen::set_cell(int row, int col, Cell c) {
  if (row < 1 || col < 1 || row > kScreenRows || col > kScreenCols) return;
  if (!(at(row, col) == c)) {
    at(row, col) = c;
    ++generation_;
  }
}

std::string Screen::text_at(int row, int col, int length) const {
  std::string s;
  for (int i = 0; i < length; ++i) s += char(cell(row, col + i).ch);
  return s;
}

// Replaces the cells only; open windows, their saved contents and the cursor stay as they are.
void Screen::restore(const Image& image) {
  cells_ = image;
  ++generation_;
}

// Gives the screen as UTF-8 text, one numbered row per line between bars, followed by a line with
// the cursor's position and state.
std::string Screen::dump() const {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string num = std::to_string(r);
    out += std::string(3 - num.size(), ' ') + num + " |";
    out += cp437_to_utf8(text_at(r, 1, kScreenCols));
    out += "|\n";
  }
  out += "cursor " + std::to_string(cursor_row_) + "," + std::to_string(cursor_col_) +
         (cursor_visible_ ? " shown" : " hidden") +
         (cursor_shape_ == CursorShape::kBlock ? " block" : "") + "\n";
  return out;
}

}  // namespace zano
