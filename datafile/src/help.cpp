// Help-file bytes, stream decoding, window placement and composition, links.
#include <algorithm>
#include <cstring>

#include "datafile/bytes.h"
#include "datafile/collate.h"
#include "datafile/help.h"

namespace zano {

// Names have a fixed size: longer topics are cut, shorter ones padded with blanks, and letters
// raised, so equal topics give equal arrays.
HelpName help_name(std::string_view topic) {
  HelpName n;
  n.fill(' ');
  for (size_t i = 0; i < kHelpNameSize && i < topic.size(); ++i) n[i] = char(upper_char(uint8_t(topic[i])));
  return n;
}

std::string help_name_text(const HelpName& name) { return std::string(name.data(), name.size()); }

bool help_parse_header(const uint8_t* data, size_t size, HelpFileHeader* out) {
  if (data == nullptr || size < kHelpHeaderSize) return false;
  out->signature = get_u16(data);
  out->index_offset = get_u32(data + 2);
  return true;
}

// An incomplete entry at the end is dropped, and the count is capped however large the data is.
std::vector<HelpIndexEntry> help_parse_index(const uint8_t* data, size_t size) {
  std::vector<HelpIndexEntry> out;
  if (data == nullptr) return out;
  size_t count = std::min(size / kHelpIndexEntrySize, kHelpMaxIndexEntries);
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = data + i * kHelpIndexEntrySize;
    HelpIndexEntry e;
    std::memcpy(e.name.data(), p, kHelpNameSize);
    e.offset = get_u32(p + kHelpNameSize);
    out.push_back(e);
  }
  return out;
}

// The stored count is one more than the number of full links, except that 1 stands for a single
// short link: 3 means two full links, and 0 means none.
size_t help_links_size(uint8_t link_count) {
  if (link_count == 0) return 0;
  if (link_count == 1) return kHelpShortLinkSize;
  return size_t(link_count - 1) * kHelpLinkSize;
}

// Reads the header, links and two streams in file order. Before each part the remaining bytes are
// compared as size - pos, which cannot wrap because pos never passes size. The caller's topic is
// written only once everything fits, so a false result leaves it unchanged.
bool help_parse_topic(const uint8_t* data, size_t size, HelpTopic* out) {
  if (data == nullptr || size < kHelpTopicHeaderSize) return false;
  HelpTopic t;
  HelpTopicHeader& h = t.header;
  h.stream1_size = get_u16(data);
  h.stream2_size = get_u16(data + 2);
  h.skipped = {data[4], data[5]};
  h.height = data[6];
  h.width = data[7];
  h.row = data[8];
  h.column = data[9];
  h.link_count = data[10];
  size_t pos = kHelpTopicHeaderSize;
  size_t links = help_links_size(h.link_count);
  if (size - pos < links) return false;
  if (h.link_count == 1) {
    // The short form: the last 10 bytes of a full link.
    HelpLink l;
    l.placed = false;
    l.flags = data[pos];
    l.hot_key = data[pos + 1];
    std::memcpy(l.target.data(), data + pos + 2, kHelpNameSize);
    t.links.push_back(l);
  } else {
    for (size_t i = 0; i + 1 < h.link_count; ++i) {
      const uint8_t* p = data + pos + i * kHelpLinkSize;
      HelpLink l;
      l.row = p[0];
      l.column = p[1];
      l.length = p[2];
      l.selected_attr = p[3];
      l.flags = p[4];
      l.hot_key = p[5];
      std::memcpy(l.target.data(), p + 6, kHelpNameSize);
      t.links.push_back(l);
    }
  }
  pos += links;
  if (size - pos < size_t(h.stream1_size)) return false;
  t.stream1.assign(data + pos, data + pos + h.stream1_size);
  pos += h.stream1_size;
  if (size - pos < size_t(h.stream2_size)) return false;
  t.stream2.assign(data + pos, data + pos + h.stream2_size);
  *out = std::move(t);
  return true;
}

// Expands runs into out and returns the bytes written; output beyond out_size is dropped and
// unwritten bytes keep their value. The older form works in pairs: FF 41 07 03 gives 41 07 three
// times. The other form repeats single bytes: after a nonzero first byte, 00 20 05 gives five 20s.
size_t help_rle_decode(HelpForm form, const uint8_t* coded, size_t n, uint8_t* out,
                       size_t out_size) {
  size_t w = 0;
  auto put = [&](uint8_t b) {
    if (w < out_size) out[w++] = b;
  };
  if (coded == nullptr || out == nullptr) return 0;
  size_t i = 0;
  if (form == HelpForm::kOlder) {
    while (i < n && w < out_size) {
      if (coded[i] == 0xFF) {
        // A run cut off by the end of the data stops decoding; what was written so far stands.
        if (n - i < 4) break;
        for (int k = 0; k < coded[i + 3] && w < out_size; ++k) {
          put(coded[i + 1]);
          put(coded[i + 2]);
        }
        i += 4;
      } else {
        put(coded[i]);
        if (i + 1 < n) put(coded[i + 1]);
        i += 2;
      }
    }
    return w;
  }
  if (n == 0) return 0;
  // The first byte is a switch, not data. When it is zero, the rest is copied plainly and 00 is an
  // ordinary byte.
  bool escapes = coded[0] != 0;
  i = 1;
  while (i < n && w < out_size) {
    if (escapes && coded[i] == 0x00) {
      if (n - i < 3) break;
      for (int k = 0; k < coded[i + 2] && w < out_size; ++k) put(coded[i + 1]);
      i += 3;
    } else {
      put(coded[i++]);
    }
  }
  return w;
}

// Exchanges the two colour fields and leaves the intensity and blink bits in place: 1E becomes 69.
uint8_t help_swap_attribute(uint8_t a) { return uint8_t((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07)); }

uint8_t help_cell_attribute(uint8_t screen_attr, uint8_t flags) {
  uint8_t a = screen_attr;
  if (flags & kHelpAttrIntense) a |= 0x08;
  if (flags & kHelpAttrBlink) a |= 0x80;
  if (flags & kHelpAttrSwap) a = help_swap_attribute(a);
  return a;
}

// Reduces colours to 70, 07 or 00, keeping intensity and blink. Any background colour wins over
// the foreground: 1E becomes 78, while 0E becomes 0F.
uint8_t help_mono_attribute(uint8_t attr) {
  int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  uint8_t base = bg != 0 ? 0x70 : (fg != 0 ? 0x07 : 0x00);
  return uint8_t(base | (attr & 0x88));
}

// Translates the flag bits of the older form's second stream into the kHelp constants, so
// help_compose_image can pass them to help_cell_attribute.
uint8_t help_mono_flags(uint8_t f) {
  uint8_t out = 0;
  if (f & 0x10) out |= kHelpAttrIntense;
  if (f & 0x20) out |= kHelpAttrBlink;
  if (f & 0x08) out |= kHelpLinkKeepSelected;
  if (f & 0x40) out |= kHelpAttrSwap;
  return out;
}

namespace {

int clamp_start(int start, int size, int screen) {
  // As much of the window as fits lies on the screen; a window larger than
  // the screen starts at its first row or column; an empty one stays on it.
  if (size < 1) size = 1;
  // The lower limit must come last. For size 30 on 80 columns, a start of 60 becomes 51; for size
  // 90 it first becomes -9 and then 1.
  if (start > screen - size + 1) start = screen - size + 1;
  if (start < 1) start = 1;
  return start;
}

}  // namespace

// Places the window clear of a field at row r, column k, of length f. It goes right of the field
// if it fits, else left, else in the middle; rows likewise try below, then above. With k 70, f 8
// and width 20, the right side would end at 97, so it takes columns 50 to 69.
HelpPlace help_place_window(const HelpTopicHeader& h, int r, int k, int f) {
  int w = h.width, ht = h.height;
  HelpPlace p;
  if (h.row & kHelpFixedPlace) {
    p.row = h.row & 0x7F;
    p.col = h.column;
  } else {
    if (r < 1 || r > kHelpScreenRows) r = 1;
    if (k < 1 || k > kHelpScreenCols) k = 1;
    if (f < 0) f = 0;
    if (f > kHelpScreenCols) f = kHelpScreenCols;
    if (k + f + w - 1 <= kHelpScreenCols) p.col = k + f;
    else if (k - w < 1) p.col = 41 - w / 2;
    else p.col = k - w;
    if (r + ht <= kHelpScreenRows) p.row = r + 1;
    else if (r - ht < 1) p.row = 13 - ht / 2;
    else p.row = r - ht;
  }
  p.row = clamp_start(p.row, ht, kHelpScreenRows);
  p.col = clamp_start(p.col, w, kHelpScreenCols);
  return p;
}

std::vector<HelpCell> help_compose_image(HelpForm form, const HelpTopic& topic, HelpPlace place,
                                         const HelpScreenImage& under, bool mono) {
  const size_t w = topic.header.width, h = topic.header.height, cells = w * h;
  // Zero-filled, so cells that a short stream does not reach hold character 0, attribute 0 and no
  // flags.
  std::vector<uint8_t> s1(cells * 2, 0), s2(cells, 0);
  help_rle_decode(form, topic.stream1.data(), topic.stream1.size(), s1.data(), s1.size());
  help_rle_decode(form, topic.stream2.data(), topic.stream2.size(), s2.data(), s2.size());
  std::vector<HelpCell> out(cells);
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      size_t k = y * w + x;
      int sr = place.row + int(y), sc = place.col + int(x);
      HelpCell below;
      if (sr >= 1 && sr <= kHelpScreenRows && sc >= 1 && sc <= kHelpScreenCols)
        below = under[size_t(sr - 1) * kHelpScreenCols + size_t(sc - 1)];
      HelpCell c;
      uint8_t f = s2[k];
      if (form == HelpForm::kOlder) {
        // The older form stores character and attribute side by side; the other form, below,
        // stores all characters first and then all attributes.
        c.ch = s1[2 * k];
        c.attr = s1[2 * k + 1];
        if (mono) {
          uint8_t nf = help_mono_flags(f);
          c.attr = (nf & kHelpLinkKeepSelected) ? help_mono_attribute(c.attr)
                                                : help_cell_attribute(0x07, nf);
        }
      } else {
        c.ch = s1[k];
        c.attr = s1[cells + k];
        // Only a blank lets the character underneath show through. The attribute is taken from the
        // screen on the flag alone, unless the keep flag holds it back.
        if ((f & kHelpCellFromScreen) && c.ch == ' ') c.ch = below.ch;
        if ((f & kHelpCellFromScreen) && !(f & kHelpCellKeepAttr))
          c.attr = help_cell_attribute(below.attr, f);
        else if (mono)
          c.attr = help_mono_attribute(c.attr);
      }
      out[k] = c;
    }
  }
  return out;
}

// Scales rows to column units, since a screen row is taller than a column is wide; integer
// division makes 1 row count 3 and 2 rows 6. The square suffices, because distances are only
// compared.
long help_link_distance(int r1, int c1, int r2, int c2) {
  long dr = long(std::abs(r1 - r2)) * 80 / 25;
  long dc = long(c1) - long(c2);
  return dr * dr + dc * dc;
}

uint8_t help_link_selected_attribute(const HelpLink& link, uint8_t normal, bool mono) {
  uint8_t sel;
  if (link.flags & kHelpLinkKeepSelected) sel = mono ? help_mono_attribute(link.selected_attr) : link.selected_attr;
  else sel = help_cell_attribute(normal, link.flags);
  // A selected link must stand out, so an attribute equal to the normal one has its colours
  // exchanged: 70 becomes 07.
  if (sel == normal) sel = help_swap_attribute(normal);
  return sel;
}

// Fills in, for each placed link, the index of the link each arrow key leads to, or -1. Later
// rules only fill directions the earlier ones left empty. Indexes refer to this vector, so
// reordering it means calling this again.
void help_link_neighbours(std::vector<HelpScreenLink>& links) {
  const int n = int(links.size());
  for (int i = 0; i < n; ++i) {
    HelpScreenLink& L = links[size_t(i)];
    L.up = L.down = L.left = L.right = -1;
    if (!L.placed) continue;
    // E is the last column covered; a link of length 0 counts as one column wide.
    const int R = L.row, C = L.col, E = L.col + std::max(L.length, 1) - 1;
    // 1. Same row.
    int right = -1, right_wrap = -1, left = -1, left_wrap = -1;
    // Looks for the closest link on each side and, for wrapping, the one farthest the other way.
    // With columns 5, 20 and 40, right from 40 wraps to 5 and left from 5 wraps to 40.
    for (int j = 0; j < n; ++j) {
      const HelpScreenLink& M = links[size_t(j)];
      if (j == i || !M.placed || M.row != R) continue;
      int d = M.col - C;
      if (d > 0 && (right < 0 || d < links[size_t(right)].col - C)) right = j;
      if (right_wrap < 0 || d < links[size_t(right_wrap)].col - C) right_wrap = j;
      int e = C - M.col;
      if (e > 0 && (left < 0 || e < C - links[size_t(left)].col)) left = j;
      if (left_wrap < 0 || e < C - links[size_t(left_wrap)].col) left_wrap = j;
    }
    L.right = right >= 0 ? right : right_wrap;
    L.left = left >= 0 ? left : left_wrap;
    // 2. Up and down among the links whose columns overlap.
    int down = -1, up = -1;
    // The nearest row wins, then the nearest starting column. On a tie, down takes the link to the
    // right and up the one to the left.
    for (int j = 0; j < n; ++j) {
      const HelpScreenLink& M = links[size_t(j)];
      if (j == i || !M.placed) continue;
      int e = M.col + std::max(M.length, 1) - 1;
      if (M.col > E || e < C) continue;
      int dc = std::abs(M.col - C);
      if (M.row > R) {
        if (down < 0) {
          down = j;
          continue;
        }
        const HelpScreenLink& B = links[size_t(down)];
        int bdc = std::abs(B.col - C);
        if (M.row - R < B.row - R || (M.row == B.row && (dc < bdc || (dc == bdc && M.col > B.col))))
          down = j;
      } else if (M.row < R) {
        if (up < 0) {
          up = j;
          continue;
        }
        const HelpScreenLink& B = links[size_t(up)];
        int bdc = std::abs(B.col - C);
        if (R - M.row < R - B.row || (M.row == B.row && (dc < bdc || (dc == bdc && M.col < B.col))))
          up = j;
      }
    }
    L.down = down;
    L.up = up;
    // 3. The nearest link lying that way, and 4. the nearest of all for left and right.
    auto nearest = [&](auto lies) {
      int best = -1;
      long bd = 0;
      for (int j = 0; j < n; ++j) {
        const HelpScreenLink& M = links[size_t(j)];
        if (j == i || !M.placed || !lies(M)) continue;
        long d = help_link_distance(M.row, M.col, R, C);
        // The strict comparison keeps the lowest index when distances are equal.
        if (best < 0 || d < bd) {
          best = j;
          bd = d;
        }
      }
      return best;
    };
    // Up and down may stay -1 at the edge, but left and right end up at some link whenever another
    // one is placed.
    if (L.up < 0) L.up = nearest([&](const HelpScreenLink& M) { return M.row < R; });
    if (L.down < 0) L.down = nearest([&](const HelpScreenLink& M) { return M.row > R; });
    if (L.left < 0) L.left = nearest([&](const HelpScreenLink& M) { return M.col < C; });
    if (L.right < 0) L.right = nearest([&](const HelpScreenLink& M) { return M.col > C; });
    if (L.left < 0) L.left = nearest([](const HelpScreenLink&) { return true; });
    if (L.right < 0) L.right = nearest([](const HelpScreenLink&) { return true; });
  }
}

}  // namespace zano
