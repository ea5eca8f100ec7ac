// A help host for tests: an 80 x 25 screen in memory, keys from a list (Esc
// once they run out), and a record of tones and function-key calls.
#pragma once
#include <string>
#include <vector>

#include "datafile/help.h"
#include "datafile/help_writer.h"
#include "runtime/help_screen.h"

namespace zano {

class FakeHelpHost : public HelpHost {
 public:
  FakeHelpHost() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) screen[idx(r, c)] = {uint8_t('a' + (r + c) % 26), 0x07};
  }
  static size_t idx(int r, int c) { return size_t(r - 1) * 80 + size_t(c - 1); }
  HelpCell cell(int r, int c) const override {
    if (r < 1 || r > 25 || c < 1 || c > 80) {
      ++out_of_range;
      return {};
    }
    return screen[idx(r, c)];
  }
  void put_cell(int r, int c, HelpCell x) override {
    if (r < 1 || r > 25 || c < 1 || c > 80) {
      ++out_of_range;
      return;
    }
    screen[idx(r, c)] = x;
  }
  int read_key() override {
    snapshots.push_back(screen);
    if (next >= keys_in.size()) return keys().esc;
    return keys_in[next++];
  }
  void tone(int hz, int ms) override { tones.push_back(hz * 1000 + ms); }
  bool monochrome() const override { return mono; }
  void hold_key_handlers() override { ++held; }
  void release_key_handlers() override { --held; }
  bool has_function_key_handler() const override { return handler; }
  int function_key(int key) override {
    handled.push_back(key);
    return 77;
  }
  // The text of row r from column c, n cells.
  std::string text(int r, int c, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(screen[idx(r, c + i)].ch);
    return s;
  }

  HelpScreenImage screen;
  std::vector<int> keys_in;
  size_t next = 0;
  std::vector<HelpScreenImage> snapshots;  // the screen at each key wait
  std::vector<int> tones;
  std::vector<int> handled;
  bool mono = false;
  bool handler = false;
  int held = 0;
  mutable int out_of_range = 0;
};

// A topic of w x h cells of one character and attribute, with links.
inline HelpTopicImage plain_topic(std::string name, int w, int h, uint8_t ch = '.', uint8_t attr = 0x1F) {
  HelpTopicImage t;
  t.name = std::move(name);
  t.width = w;
  t.height = h;
  t.cells.assign(size_t(w) * size_t(h), HelpCell{ch, attr});
  return t;
}

// A placed link at (row, col) of the window, `len` cells, to `target`; the
// cells under it get the text `label`.
inline void add_link(HelpTopicImage& t, int row, int col, std::string label, std::string target,
                     uint8_t hot = ' ') {
  HelpLink l;
  l.row = uint8_t(row);
  l.column = uint8_t(col);
  l.length = uint8_t(label.size());
  l.flags = kHelpAttrSwap;
  l.hot_key = hot;
  l.target = help_name(target);
  for (size_t i = 0; i < label.size(); ++i)
    t.cells[size_t(row) * size_t(t.width) + size_t(col) + i] = {uint8_t(label[i]), 0x1E};
  t.links.push_back(l);
}

}  // namespace zano
