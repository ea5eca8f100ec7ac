// The 80 x 25 text screen as the programs see it: cells of a CP437 character
// and an attribute, windows opened over saved areas, frames, text, colours,
// blanking, scrolling and the cursor. Backends only read it.
//
// Rows and columns count from 1. Drawing calls take positions relative to the
// top window (row 1, column 1 is its top-left corner, the frame included) and
// are clipped to that window; the reading calls take absolute positions.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zano {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// An attribute: foreground (0-15) + 16 x background (0-7), 0x80 blink. The
// colours are the PC's: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8-15 their bright forms.
inline constexpr uint8_t kDefaultAttr = 0x07;
inline constexpr uint8_t kBlink = 0x80;
constexpr uint8_t make_attr(int fg, int bg, bool blink = false) {
  return uint8_t((fg & 15) | ((bg & 7) << 4) | (blink ? kBlink : 0));
}
// Foreground and background swapped, intensity and blink kept in place.
constexpr uint8_t reverse_attr(uint8_t a) {
  return uint8_t((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
}

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = kDefaultAttr;
  bool operator==(const Cell&) const = default;
};

// kDoubleTopBottom: double lines at the top and bottom, single at the sides.
enum class Frame { kNone, kSingle, kDouble, kDoubleTopBottom };

// How the cursor looks: the entry engine shows insert mode as the underline
// and overtype as the block, the way the PC's editors did.
enum class CursorShape { kUnderline, kBlock };

// Where and how a window opens. Row or column 0 centres it on that axis.
// Colours of -1 take the default (light grey on black); the window is blanked
// in its colour unless `blank` is false.
struct WindowSpec {
  int row = 0;
  int col = 0;
  int height = kScreenRows;
  int width = kScreenCols;
  Frame frame = Frame::kNone;
  std::string title;  // CP437, centred in the top frame line
  int fg = -1;
  int bg = -1;
  bool blank = true;
};

class Screen {
 public:
  using Image = std::array<Cell, kScreenRows * kScreenCols>;

  Screen();

  // Windows. Opening saves the covered area and the cursor (place, shape,
  // whether shown); closing restores them. Windows nest: close_window closes the most recent one. The whole
  // screen is the base window and cannot be closed.
  void open_window(const WindowSpec& spec);
  bool close_window();
  int window_depth() const { return int(windows_.size()) - 1; }
  // Absolute place of the top window.
  int window_row() const { return top().row; }
  int window_col() const { return top().col; }
  int window_height() const { return top().height; }
  int window_width() const { return top().width; }

  // Colour for the calls that pass attr -1; -1 here means the window's own.
  void set_colour(int fg, int bg, bool blink = false);
  uint8_t colour() const { return top().colour; }
  uint8_t window_attr() const { return top().base; }

  void text(int row, int col, std::string_view cp437, int attr = -1);
  // Text centred in `width` cells from col (blank padded both sides).
  void text_centred(int row, int col, int width, std::string_view cp437, int attr = -1);
  void fill(int row, int col, int height, int width, uint8_t ch, int attr = -1);
  void blank(int row, int col, int height, int width, int attr = -1);
  void blank_window();
  void paint(int row, int col, int width, uint8_t attr);  // attributes only
  void frame(int row, int col, int height, int width, Frame style, std::string_view title = {},
             int attr = -1);
  void hline(int row, int col, int length, uint8_t ch = 0xC4, int attr = -1);
  void vline(int row, int col, int length, uint8_t ch = 0xB3, int attr = -1);
  // Moves the area's rows up by `lines` (down when negative); rows that come
  // in are blank.
  void scroll(int row, int col, int height, int width, int lines, int attr = -1);

  void place_cursor(int row, int col);  // also shows it
  void hide_cursor();
  void show_cursor();
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_row() const { return cursor_row_; }  // absolute
  int cursor_col() const { return cursor_col_; }
  void set_cursor_shape(CursorShape shape);
  CursorShape cursor_shape() const { return cursor_shape_; }

  // Reading, absolute positions; outside the screen reads a blank cell.
  Cell cell(int row, int col) const;
  std::string text_at(int row, int col, int length) const;
  uint8_t attr_at(int row, int col) const { return cell(row, col).attr; }
  void set_cell(int row, int col, Cell c);  // absolute, unclipped by windows

  Image save() const { return cells_; }
  void restore(const Image& image);
  const Image& cells() const { return cells_; }

  // The screen as UTF-8 rows with row numbers and the cursor place.
  std::string dump() const;
  // Changes with every change of a cell or of the cursor.
  uint64_t generation() const { return generation_; }

 private:
  struct Window {
    int row, col, height, width;
    uint8_t base, colour;
    std::vector<Cell> saved;
    int cursor_row, cursor_col;
    bool cursor_visible;
    CursorShape cursor_shape;
  };
  const Window& top() const { return windows_.back(); }
  uint8_t resolve(int attr) const { return attr < 0 ? top().colour : uint8_t(attr); }
  // Writes one cell given window-relative coordinates; false when clipped.
  bool put(int row, int col, uint8_t ch, uint8_t attr);
  Cell& at(int row, int col) { return cells_[(row - 1) * kScreenCols + (col - 1)]; }

  Image cells_;
  std::vector<Window> windows_;
  int cursor_row_ = 1, cursor_col_ = 1;
  bool cursor_visible_ = true;
  CursorShape cursor_shape_ = CursorShape::kUnderline;
  uint64_t generation_ = 0;
};

}  // namespace zano
