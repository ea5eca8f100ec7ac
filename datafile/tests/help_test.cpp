// The help-file format pieces: stream decoding, topic bytes, placement,
// attributes, composition and link neighbours.
#include "datafile/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/bytes.h"

namespace zano {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes decode(HelpForm form, const Bytes& coded, size_t window) {
  // Guard bytes after the window catch a decoder that writes past it.
  Bytes out(window + 8, 0xEE);
  size_t n = help_rle_decode(form, coded.data(), coded.size(), out.data(), window);
  for (size_t i = window; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "wrote past the window";
  out.resize(n);
  return out;
}

TEST(HelpRle, DecodesBothForms) {
  struct Case {
    const char* what;
    HelpForm form;
    Bytes coded;
    size_t window;
    Bytes want;
  } cases[] = {
      {"older escape FF 41 07 05: five cells A in 07", HelpForm::kOlder, {0xFF, 'A', 0x07, 5}, 100,
       {'A', 7, 'A', 7, 'A', 7, 'A', 7, 'A', 7}},
      {"older plain units around an escape", HelpForm::kOlder, {'x', 1, 0xFF, 'y', 2, 2, 'z', 3}, 100,
       {'x', 1, 'y', 2, 'y', 2, 'z', 3}},
      {"older escape with count 0", HelpForm::kOlder, {0xFF, 'A', 7, 0, 'b', 1}, 100, {'b', 1}},
      {"older escape cut off by the end is dropped", HelpForm::kOlder, {'a', 1, 0xFF, 'A', 7}, 100, {'a', 1}},
      {"older odd last byte is copied", HelpForm::kOlder, {'a', 1, 'b'}, 100, {'a', 1, 'b'}},
      {"newer plain: 0x00 is data", HelpForm::kNewer, {0, 0, 5, 0, 0xFF}, 100, {0, 5, 0, 0xFF}},
      {"newer escapes", HelpForm::kNewer, {1, 'a', 0, 'b', 4, 'c'}, 100, {'a', 'b', 'b', 'b', 'b', 'c'}},
      {"newer escape of zeros", HelpForm::kNewer, {9, 0, 0, 3}, 100, {0, 0, 0}},
      {"newer escape cut off is dropped", HelpForm::kNewer, {1, 'a', 0, 'b'}, 100, {'a'}},
      {"newer empty stream", HelpForm::kNewer, {}, 100, {}},
      {"newer switch byte only", HelpForm::kNewer, {1}, 100, {}},
      {"escape longer than the window stops at it", HelpForm::kNewer, {1, 0, 'q', 255}, 7, Bytes(7, 'q')},
      {"older escape longer than the window", HelpForm::kOlder, {0xFF, 'A', 7, 200}, 5, {'A', 7, 'A', 7, 'A'}},
      {"plain data longer than the window", HelpForm::kNewer, {0, 1, 2, 3, 4, 5}, 3, {1, 2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.form, c.coded, c.window), c.want) << c.what;
}

Bytes topic_bytes(uint8_t link_count, size_t link_bytes, Bytes s1, Bytes s2) {
  Bytes b(11, 0);
  put_u16(b.data(), uint16_t(s1.size()));
  put_u16(b.data() + 2, uint16_t(s2.size()));
  b[6] = 2;   // height
  b[7] = 3;   // width
  b[8] = 0x85;
  b[9] = 40;
  b[10] = link_count;
  for (size_t i = 0; i < link_bytes; ++i) b.push_back(uint8_t(0x30 + i));
  b.insert(b.end(), s1.begin(), s1.end());
  b.insert(b.end(), s2.begin(), s2.end());
  return b;
}

TEST(HelpTopicBytes, ShortAndFullLinks) {
  HelpTopic t;
  // One short link of 10 bytes: flags, hot key, target.
  ASSERT_TRUE(help_parse_topic(topic_bytes(1, 10, {1, 2}, {3}).data(), 11 + 10 + 3, &t));
  ASSERT_EQ(t.links.size(), 1u);
  EXPECT_FALSE(t.links[0].placed);
  EXPECT_EQ(t.links[0].flags, 0x30);
  EXPECT_EQ(t.links[0].hot_key, 0x31);
  EXPECT_EQ(help_name_text(t.links[0].target), "23456789");
  EXPECT_EQ(t.stream1, (Bytes{1, 2}));
  EXPECT_EQ(t.stream2, (Bytes{3}));
  EXPECT_EQ(t.header.height, 2);
  EXPECT_EQ(t.header.width, 3);
  EXPECT_EQ(t.header.row, 0x85);
  // Link count 3: two full links of 14 bytes.
  Bytes b = topic_bytes(3, 28, {9}, {});
  ASSERT_TRUE(help_parse_topic(b.data(), b.size(), &t));
  ASSERT_EQ(t.links.size(), 2u);
  EXPECT_TRUE(t.links[1].placed);
  EXPECT_EQ(t.links[1].row, 0x30 + 14);
  EXPECT_EQ(t.links[1].column, 0x30 + 15);
  EXPECT_EQ(t.links[1].length, 0x30 + 16);
  EXPECT_EQ(t.links[1].selected_attr, 0x30 + 17);
  EXPECT_EQ(t.links[1].flags, 0x30 + 18);
  EXPECT_EQ(t.links[1].hot_key, 0x30 + 19);
  EXPECT_EQ(t.links[1].target[7], char(0x30 + 27));
  EXPECT_EQ(t.stream1, (Bytes{9}));
  // Every cut short of the announced bytes is refused.
  for (size_t n = 0; n < b.size(); ++n) EXPECT_FALSE(help_parse_topic(b.data(), n, &t)) << n;
}

TEST(HelpTopicBytes, HeaderAndIndex) {
  Bytes f = {0xE0, 0x49, 7, 0, 0, 0};
  HelpFileHeader h;
  ASSERT_TRUE(help_parse_header(f.data(), f.size(), &h));
  EXPECT_EQ(h.signature, kHelpSignatureNewer);
  EXPECT_EQ(h.index_offset, 7u);
  EXPECT_FALSE(help_parse_header(f.data(), 5, &h));
  Bytes idx = {'A', 'B', ' ', ' ', ' ', ' ', ' ', ' ', 0x10, 0, 0, 0, 'Z', 'Z'};
  auto e = help_parse_index(idx.data(), idx.size());
  ASSERT_EQ(e.size(), 1u);  // the partial second entry is ignored
  EXPECT_EQ(help_name_text(e[0].name), "AB      ");
  EXPECT_EQ(e[0].offset, 0x10u);
}

TEST(HelpPlacement, NextToTheFieldAndClamped) {
  struct Case {
    int h, w, row, col;  // window size and header row/column bytes
    int fr, fc, fw;      // the field
    int want_row, want_col;
  } cases[] = {
      {10, 20, 0, 0, 24, 10, 5, 14, 15},   // no room below: above the field
      {10, 20, 0, 0, 5, 10, 5, 6, 15},     // below the field, right of it
      {10, 20, 0, 0, 12, 70, 5, 13, 50},   // no room right: left of the field
      {20, 60, 0, 0, 12, 30, 5, 3, 11},    // neither side nor above/below: centred
      {10, 20, 0, 0, 0, 0, 0, 2, 1},       // field outside the screen counts as 1, 1
      {10, 20, 0, 0, 30, 99, 3, 2, 4},
      {25, 80, 0, 0, 10, 10, 1, 1, 1},     // full screen
      {30, 100, 0, 0, 10, 10, 1, 1, 1},    // larger than the screen starts at 1, 1
      {5, 10, 0x80 | 3, 7, 24, 70, 5, 3, 7},   // fixed place
      {5, 10, 0x80 | 24, 78, 1, 1, 1, 21, 71},  // fixed place clamped onto the screen
      {5, 10, 0x80 | 0, 0, 1, 1, 1, 1, 1},      // fixed at row 0, column 0
      {25, 80, 0x80 | 10, 50, 1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    HelpTopicHeader h;
    h.height = uint8_t(c.h);
    h.width = uint8_t(c.w);
    h.row = uint8_t(c.row);
    h.column = uint8_t(c.col);
    HelpPlace p = help_place_window(h, c.fr, c.fc, c.fw);
    EXPECT_EQ(p.row, c.want_row) << c.h << "x" << c.w << " field " << c.fr << "," << c.fc;
    EXPECT_EQ(p.col, c.want_col) << c.h << "x" << c.w << " field " << c.fr << "," << c.fc;
    EXPECT_GE(p.row, 1);
    EXPECT_GE(p.col, 1);
    if (c.h <= 25) {
      EXPECT_LE(p.row + c.h - 1, 25);
    }
    if (c.w <= 80) {
      EXPECT_LE(p.col + c.w - 1, 80);
    }
  }
}

TEST(HelpAttributes, FlagsSwapAndSelection) {
  EXPECT_EQ(help_swap_attribute(0x1E), 0x69);  // colours 6 and 1 swap, intensity stays
  EXPECT_EQ(help_swap_attribute(0x9A), 0xA9);  // blink and intensity stay
  EXPECT_EQ(help_cell_attribute(0x17, kHelpAttrIntense), 0x1F);
  EXPECT_EQ(help_cell_attribute(0x17, kHelpAttrBlink), 0x97);
  EXPECT_EQ(help_cell_attribute(0x17, kHelpAttrSwap), 0x71);
  EXPECT_EQ(help_cell_attribute(0x17, kHelpAttrSwap | kHelpAttrIntense), 0x79);
  HelpLink l;
  l.flags = kHelpLinkKeepSelected;
  l.selected_attr = 0x4E;
  EXPECT_EQ(help_link_selected_attribute(l, 0x1F, false), 0x4E);
  l.selected_attr = 0x1F;  // equal to the screen's: the swapped screen attribute
  EXPECT_EQ(help_link_selected_attribute(l, 0x1F, false), 0x79);
  l.flags = kHelpAttrIntense;
  EXPECT_EQ(help_link_selected_attribute(l, 0x17, false), 0x1F);
  EXPECT_EQ(help_link_selected_attribute(l, 0x1F, false), 0x79);  // no change: swapped
  EXPECT_EQ(help_mono_attribute(0x1E), 0x78);
  EXPECT_EQ(help_mono_attribute(0x0C), 0x0F);
  EXPECT_EQ(help_mono_attribute(0x80), 0x80);
  EXPECT_EQ(help_mono_flags(0x10 | 0x20 | 0x08 | 0x40), 0x04 | 0x08 | 0x01 | 0x02);
}

HelpScreenImage screen_of(uint8_t ch, uint8_t attr) {
  HelpScreenImage s;
  s.fill(HelpCell{ch, attr});
  return s;
}

TEST(HelpCompose, NewerFormCellFlags) {
  // A 3 x 1 window: a plain cell, a blank that shows the screen's character
  // with an attribute from the screen's (intensity added), and a cell that
  // keeps its own attribute.
  HelpTopic t;
  t.header.width = 3;
  t.header.height = 1;
  t.stream1 = {0, 'A', ' ', ' ', 0x1E, 0x1E, 0x2E};
  t.stream2 = {0, 0x00, kHelpCellFromScreen | kHelpAttrIntense, kHelpCellFromScreen | kHelpCellKeepAttr};
  HelpScreenImage under = screen_of('s', 0x41);
  auto img = help_compose_image(HelpForm::kNewer, t, {5, 5}, under, false);
  ASSERT_EQ(img.size(), 3u);
  EXPECT_EQ(img[0], (HelpCell{'A', 0x1E}));
  EXPECT_EQ(img[1], (HelpCell{'s', 0x49}));
  EXPECT_EQ(img[2], (HelpCell{'s', 0x2E}));
  // Monochrome: stored attributes are mapped.
  img = help_compose_image(HelpForm::kNewer, t, {5, 5}, under, true);
  EXPECT_EQ(img[0], (HelpCell{'A', 0x78}));
  EXPECT_EQ(img[2], (HelpCell{'s', 0x78}));
}

TEST(HelpCompose, OlderFormAndShortStreams) {
  HelpTopic t;
  t.header.width = 2;
  t.header.height = 2;
  t.stream1 = {0xFF, 'A', 0x1E, 3};  // three cells; the fourth stays blank
  t.stream2 = {0x08, 0x10};          // used only in monochrome
  HelpScreenImage under = screen_of('s', 0x07);
  auto img = help_compose_image(HelpForm::kOlder, t, {1, 1}, under, false);
  ASSERT_EQ(img.size(), 4u);
  EXPECT_EQ(img[0], (HelpCell{'A', 0x1E}));
  EXPECT_EQ(img[2], (HelpCell{'A', 0x1E}));
  EXPECT_EQ(img[3], (HelpCell{0, 0}));
  img = help_compose_image(HelpForm::kOlder, t, {1, 1}, under, true);
  EXPECT_EQ(img[0].attr, 0x78);  // 0x08: the stored attribute, made monochrome
  EXPECT_EQ(img[1].attr, 0x0F);  // 0x10: intensity over light grey
  EXPECT_EQ(img[2].attr, 0x07);
}

HelpScreenLink at(int row, int col, int len) {
  HelpScreenLink l;
  l.row = row;
  l.col = col;
  l.length = len;
  return l;
}

TEST(HelpNeighbours, RowsColumnsAndFallbacks) {
  EXPECT_EQ(help_link_distance(10, 5, 13, 9), 9 * 9 + 16);  // 3 * 80 / 25 = 9
  EXPECT_EQ(help_link_distance(10, 5, 11, 5), 9);           // 80 / 25 = 3
  //   0: row 5 col 10    1: row 5 col 30    2: row 5 col 50
  //   3: row 8 col 12    4: row 8 col 28
  //   5: row 12 col 70 (overlaps nobody's columns)
  std::vector<HelpScreenLink> v = {at(5, 10, 8), at(5, 30, 8), at(5, 50, 8),
                                   at(8, 12, 6), at(8, 28, 6), at(12, 70, 5)};
  help_link_neighbours(v);
  // Same row, with the wrap to the far end.
  EXPECT_EQ(v[0].right, 1);
  EXPECT_EQ(v[1].right, 2);
  EXPECT_EQ(v[2].right, 0);
  EXPECT_EQ(v[0].left, 2);
  EXPECT_EQ(v[1].left, 0);
  // Down among overlapping columns; up back.
  EXPECT_EQ(v[0].down, 3);
  EXPECT_EQ(v[1].down, 4);
  EXPECT_EQ(v[3].up, 0);
  EXPECT_EQ(v[4].up, 1);
  // Link 2 overlaps nothing below: the nearest lying lower by distance.
  EXPECT_EQ(v[2].down, 4);  // 9^2 + 22^2 = 565 against 9^2 + 38^2 and 22^2 + 20^2
  // Nothing above the first row.
  EXPECT_EQ(v[0].up, -1);
  EXPECT_EQ(v[5].down, -1);
  // Link 5 is alone on its row: left is the nearest lying left (link 2 at
  // 22^2 + 20^2 = 884 against link 4 at 12^2 + 42^2 = 1,908).
  EXPECT_EQ(v[5].left, 2);
  // Right of link 5 nothing lies: the nearest of all.
  EXPECT_EQ(v[5].right, 2);
  EXPECT_EQ(v[5].up, 2);
}

TEST(HelpNeighbours, TiesAtEqualRowDistance) {
  // Below link 0 two links overlap it at the same row, equally far from its
  // start column: down takes the one to the right; from below, up takes the
  // one to the left.
  std::vector<HelpScreenLink> v = {at(5, 20, 10), at(7, 16, 6), at(7, 24, 6), at(3, 16, 6), at(3, 24, 6)};
  help_link_neighbours(v);
  EXPECT_EQ(v[0].down, 2);
  EXPECT_EQ(v[0].up, 3);
  // Nearer in columns wins over the side.
  std::vector<HelpScreenLink> w = {at(5, 20, 10), at(7, 17, 6), at(7, 25, 6)};
  help_link_neighbours(w);
  EXPECT_EQ(w[0].down, 1);
}

TEST(HelpNeighbours, SingleAndUnplacedLinks) {
  std::vector<HelpScreenLink> v = {at(5, 10, 3)};
  help_link_neighbours(v);
  EXPECT_EQ(v[0].left, -1);
  EXPECT_EQ(v[0].right, -1);
  HelpScreenLink u;
  u.placed = false;
  std::vector<HelpScreenLink> w = {at(5, 10, 3), u};
  help_link_neighbours(w);
  EXPECT_EQ(w[0].right, -1);
  EXPECT_EQ(w[1].up, -1);
}

}  // namespace
}  // namespace zano
