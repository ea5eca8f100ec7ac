// Help topics for the tests of the help file reader and writer.
#pragma once
#include <string>
#include <vector>

#include "datafile/help.h"
#include "datafile/help_writer.h"

namespace zano {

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
