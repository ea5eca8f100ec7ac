// The closing screen of ZANOTOTS, ZANOSUR and ZANOFIN.
#include <array>
#include <string>

#include "common/frame.h"
#include "runtime/run.h"
#include "runtime/runtime.h"
#include "runtime/screen.h"

namespace zano {
namespace {

// Block letters three cells wide and three rows high, drawn with the single
// line characters of CP437.
struct Glyph {
  char letter;
  std::array<const char*, 3> rows;
};
constexpr Glyph kGlyphs[] = {
    {'A', {"\xDA\xC4\xBF", "\xC3\xC4\xB4", "\xC1 \xC1"}},
    {'B', {"\xDA\xC4\xBF", "\xC3\xC4\xB4", "\xC0\xC4\xD9"}},
    {'F', {"\xDA\xC4\xC4", "\xC3\xC4 ", "\xC1  "}},
    {'I', {"\xC4\xC2\xC4", " \xB3 ", "\xC4\xC1\xC4"}},
    {'K', {"\xC2 \xDA", "\xC3\xC4\xB4", "\xC1 \xC1"}},
    {'L', {"\xC2  ", "\xB3  ", "\xC0\xC4\xC4"}},
    {'N', {"\xDA\xC4\xBF", "\xB3 \xB3", "\xC1 \xC1"}},
    {'O', {"\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"}},
    {'R', {"\xDA\xC4\xBF", "\xC3\xC2\xD9", "\xC1\xC0\xC4"}},
    {'S', {"\xDA\xC4\xC4", "\xC0\xC4\xBF", "\xC4\xC4\xD9"}},
    {'T', {"\xC4\xC2\xC4", " \xB3 ", " \xC1 "}},
    {'U', {"\xC2 \xC2", "\xB3 \xB3", "\xC0\xC4\xD9"}},
    {'Z', {"\xC4\xC4\xBF", "\xDA\xC4\xD9", "\xC0\xC4\xC4"}},
};

// Looks the letter up by a linear scan of the table. A character with no entry comes back as
// itself in the middle row between blanks, so the result is always three cells wide and the
// letters stay aligned.
std::array<std::string, 3> glyph(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.letter == c) return {g.rows[0], g.rows[1], g.rows[2]};
  return {"   ", std::string(" ") + c + " ", "   "};
}

}  // namespace

// Draws the banner in a window of its own, sounds a tone and takes the window away again. Without
// a runtime there is no screen to draw on, so it returns at once.
void ENDLOGO(std::string_view banner) {
  if (!has_runtime()) return;
  Runtime& rt = runtime();
  Screen& s = rt.screen();
  WindowSpec spec;
  spec.row = 1;
  spec.col = 1;
  spec.fg = 15;
  spec.bg = 0;
  s.open_window(spec);
  s.frame(4, 6, 11, 73, Frame::kSingle);
  std::array<std::string, 3> rows;
  for (size_t i = 0; i < banner.size(); ++i) {
    std::array<std::string, 3> g = glyph(banner[i]);
    // One blank goes before every letter but the first, so the eight letters of ZANOTOTS take 8 *
    // 3 + 7 = 31 cells in each row.
    for (int r = 0; r < 3; ++r) rows[r] += (i ? " " : "") + g[r];
  }
  for (int r = 0; r < 3; ++r) s.text_centred(7 + r, 7, 71, rows[r]);
  s.text(12, 63, "version 3.1");
  s.text(19, 34, "HAVE A NICE DAY !!");
  s.hide_cursor();
  // The screen is brought up to date before the tone, so the logo is already showing while it
  // sounds.
  rt.refresh();
  rt.tone(0, 300);
  s.close_window();
  rt.refresh();
}

void hand_endlogo_to_exit(std::string_view banner) {
  // The exit procedure runs after this call has returned, when the caller's text may be gone, so
  // it captures its own copy.
  std::string b(banner);
  register_exit_procedure([b] { ENDLOGO(b); });
}

}  // namespace zano
