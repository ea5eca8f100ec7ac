/*
 * Lets the help viewer work on the runtime's screen. The host passes cell access, screen images,
 * key waits and tones to a Runtime, converting between two cell types that both hold a character
 * and an attribute. install_help() registers a handler that opens topics through
 * show_help_on_screen(), which hides the cursor around the viewer and refreshes at the end.
 */
#include "runtime/help_screen.h"

#include "runtime/paths.h"

namespace zano {

HelpCell RuntimeHelpHost::cell(int row, int col) const {
  Cell c = rt_.screen().cell(row, col);
  return {c.ch, c.attr};
}

void RuntimeHelpHost::put_cell(int row, int col, HelpCell c) {
  rt_.screen().set_cell(row, col, {c.ch, c.attr});
}

HelpScreenImage RuntimeHelpHost::save_screen() const {
  HelpScreenImage image;
  const Screen::Image& cells = rt_.screen().cells();
  for (size_t i = 0; i < image.size(); ++i) image[i] = {cells[i].ch, cells[i].attr};
  return image;
}

void RuntimeHelpHost::restore_screen(const HelpScreenImage& image) {
  Screen::Image cells;
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = {image[i].ch, image[i].attr};
  rt_.screen().restore(cells);
}

int RuntimeHelpHost::read_key() { return rt_.wait_key(); }

void RuntimeHelpHost::tone(int hertz, int milliseconds) {
  // Refreshed first, so that what has been drawn is shown before the tone sounds.
  rt_.refresh();
  rt_.backend().tone(hertz, milliseconds);
}

int show_help_on_screen(Runtime& rt, HelpViewer& viewer, std::string_view topic, int row, int col,
                        int width) {
  Screen& s = rt.screen();
  bool cursor = s.cursor_visible();
  s.hide_cursor();
  RuntimeHelpHost host(rt);
  int result = help_show(viewer, host, topic, row, col, width);
  if (cursor) s.show_cursor();  // the viewer put the cells back; the cursor too
  rt.refresh();
  return result;
}

void install_help(Runtime& rt, HelpViewer& viewer, bool settings_dirs) {
  if (settings_dirs) viewer.set_search_dirs(help_search_dirs());
  // The handler holds references, so both rt and viewer must outlive its registration.
  rt.set_help_handler([&rt, &viewer](std::string_view topic, int row, int col, int width) {
    return show_help_on_screen(rt, viewer, topic, row, col, width);
  });
}

}  // namespace zano
