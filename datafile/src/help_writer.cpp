// The help-file writer and the compiler of help sources.
#include "datafile/help_writer.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "datafile/bytes.h"
#include "datafile/collate.h"
#include "datafile/fileio.h"

namespace zano {

// Codes one stream. The older form works on byte pairs and has no marker. The newer form works on
// single bytes and starts with a marker, 1 for coded and 0 for plain, so its result is never
// longer than n + 1 bytes.
std::vector<uint8_t> help_rle_encode(HelpForm form, const uint8_t* data, size_t n) {
  std::vector<uint8_t> out;
  if (form == HelpForm::kOlder) {
    std::vector<uint8_t> units(data, data + n);
    // An odd stream gets a zero byte, so that units[i + 1] exists for the last pair too.
    if (units.size() % 2 != 0) units.push_back(0);
    size_t i = 0;
    while (i < units.size()) {
      uint8_t a = units[i], b = units[i + 1];
      size_t run = 1;
      // A run stops at 255 because its count is one byte; 300 equal pairs become runs of 255 and
      // 45.
      while (i + 2 * run < units.size() && run < 255 && units[i + 2 * run] == a && units[i + 2 * run + 1] == b)
        ++run;
      // A unit that starts with 0xFF must be escaped; a run of three pays off.
      if (a == 0xFF || run >= 3) {
        // Three equal pairs take 6 bytes plain and 4 coded; two pairs take 4 either way, so they
        // stay plain unless the pair starts with 0xFF.
        out.insert(out.end(), {0xFF, a, b, uint8_t(run)});
      } else {
        for (size_t k = 0; k < run; ++k) out.insert(out.end(), {a, b});
      }
      i += 2 * run;
    }
    return out;
  }
  // The marker is in place from the start, so coded.size() below already counts it.
  std::vector<uint8_t> coded{1};
  size_t i = 0;
  while (i < n) {
    uint8_t b = data[i];
    size_t run = 1;
    while (i + run < n && run < 255 && data[i + run] == b) ++run;
    // Byte 0 is the escape, so it is always coded as one.
    if (b == 0 || run >= 4) coded.insert(coded.end(), {0x00, b, uint8_t(run)});
    else coded.insert(coded.end(), run, b);
    i += run;
  }
  // A lone zero byte costs three bytes, so a stream with many of them can grow; then the plain
  // copy is returned instead. A tie keeps the coded form.
  if (coded.size() <= n + 1) return coded;
  out.reserve(n + 1);
  out.push_back(0);
  out.insert(out.end(), data, data + n);
  return out;
}

namespace {

// Accepts bytes 0x21 to 0x7E. The casts keep bytes from 0x80 up from comparing as negative where
// char is signed.
bool valid_name(std::string_view name) {
  if (name.empty() || name.size() > kHelpNameSize) return false;
  for (char c : name)
    if (uint8_t(c) <= ' ' || uint8_t(c) >= 0x7F) return false;
  return true;
}

// A topic without a positive source_line is reported by name alone.
std::string where(const HelpTopicImage& t) {
  std::string s = "topic " + t.name;
  if (t.source_line > 0) s = "line " + std::to_string(t.source_line) + ": " + s;
  return s;
}

}  // namespace

// Builds the file in memory as header, topics, then index. *out is set only at the end, so a
// refused topic leaves it unchanged. error may be null.
bool help_write_file(const std::vector<HelpTopicImage>& topics, HelpForm form,
                     std::vector<uint8_t>* out, std::string* error) {
  auto fail = [&](const HelpTopicImage& t, const std::string& why) {
    if (error) *error = where(t) + ": " + why;
    return false;
  };
  // The header space is reserved now and filled in last, when the start of the index is known.
  std::vector<uint8_t> file(kHelpHeaderSize, 0);
  std::vector<HelpIndexEntry> index;
  std::set<std::string> names;
  for (const HelpTopicImage& t : topics) {
    if (!valid_name(t.name)) return fail(t, "a topic name is 1 to 8 characters without blanks");
    HelpName name = help_name(t.name);
    // Names are compared as help_name() stores them, so two spellings that give the same stored
    // name count as duplicates.
    if (!names.insert(help_name_text(name)).second) return fail(t, "the topic is named twice");
    if (t.width < 0 || t.width > 255 || t.height < 0 || t.height > 255)
      return fail(t, "a window is at most 255 by 255");
    // Width and height were checked first, so the product is at most 65,025.
    const size_t cells = size_t(t.width) * size_t(t.height);
    if (t.cells.size() != cells) return fail(t, "the cells do not fill the window");
    if (!t.flags.empty() && t.flags.size() != cells) return fail(t, "the flags do not fill the window");
    if (t.fixed && (t.row < 0 || t.row > 127 || t.col < 0 || t.col > 255))
      return fail(t, "a fixed place is a row up to 127 and a column up to 255");
    // A single unplaced link has a form of its own, without position bytes. The reader can tell it
    // only by the link code in header byte 10.
    const bool short_link = t.links.size() == 1 && !t.links[0].placed;
    if (!short_link) {
      // The code for placed links is their number plus one and must fit a byte: 254 links give
      // 255.
      if (t.links.size() > 254) return fail(t, "a topic holds at most 254 links");
      for (const HelpLink& l : t.links)
        if (!l.placed) return fail(t, "only a topic's single link may be unplaced");
    }
    // s1 holds characters and attributes, s2 the flags. Cells A and B with attribute 0x1F give 41
    // 1F 42 1F in the older form and 41 42 1F 1F in the newer one, where equal attributes lie side
    // by side and form runs.
    std::vector<uint8_t> s1(cells * 2), s2(cells, 0);
    for (size_t k = 0; k < cells; ++k) {
      if (form == HelpForm::kOlder) {
        s1[2 * k] = t.cells[k].ch;
        s1[2 * k + 1] = t.cells[k].attr;
      } else {
        s1[k] = t.cells[k].ch;
        s1[cells + k] = t.cells[k].attr;
      }
      // Without flags s2 stays all zero, but it is still coded and written, so each topic has both
      // streams.
      if (!t.flags.empty()) s2[k] = t.flags[k];
    }
    std::vector<uint8_t> c1 = help_rle_encode(form, s1.data(), s1.size());
    std::vector<uint8_t> c2 = help_rle_encode(form, s2.data(), s2.size());
    // The topic header has 16 bits for each coded size; a larger one would be cut short and the
    // reader would lose its place.
    if (c1.size() > 0xFFFF || c2.size() > 0xFFFF) return fail(t, "a stream codes to more than 65,535 bytes");

    HelpIndexEntry e;
    e.name = name;
    // Taken before anything of the topic is appended, so it points at the topic's header.
    e.offset = uint32_t(file.size());
    index.push_back(e);
    uint8_t head[kHelpTopicHeaderSize] = {};
    put_u16(head, uint16_t(c1.size()));
    put_u16(head + 2, uint16_t(c2.size()));
    head[6] = uint8_t(t.height);
    head[7] = uint8_t(t.width);
    // The row shares its byte with kHelpFixedPlace, hence the limit of 127 above. A topic that is
    // not fixed has zero in both place bytes.
    head[8] = t.fixed ? uint8_t(kHelpFixedPlace | t.row) : 0;
    head[9] = t.fixed ? uint8_t(t.col) : 0;
    // 0 is no link, 1 the single unplaced link, n + 1 stands for n placed links: one placed link
    // is 2, three are 4.
    head[10] = short_link ? 1 : t.links.empty() ? 0 : uint8_t(t.links.size() + 1);
    file.insert(file.end(), head, head + sizeof head);
    for (const HelpLink& l : t.links) {
      // The four position bytes come first and only for placed links; flags, hot key and target
      // follow in both cases.
      if (l.placed) file.insert(file.end(), {l.row, l.column, l.length, l.selected_attr});
      file.insert(file.end(), {l.flags, l.hot_key});
      file.insert(file.end(), l.target.begin(), l.target.end());
    }
    file.insert(file.end(), c1.begin(), c1.end());
    file.insert(file.end(), c2.begin(), c2.end());
    // Checked after each topic, so the next topic's offset and the start of the index still fit 32
    // bits.
    if (file.size() > 0xFFFFFFF0u) return fail(t, "the file grows past 4 GB");
  }
  // The index must start at offset 7 or later, also in a file without topics.
  if (file.size() < kHelpMinIndexOffset) file.resize(kHelpMinIndexOffset, 0);
  // HelpViewer::find() does a binary search with the same comparison; in another order it would
  // miss topics that are in the file.
  std::sort(index.begin(), index.end(), [](const HelpIndexEntry& a, const HelpIndexEntry& b) {
    return collated_compare(a.name.data(), kHelpNameSize, b.name.data(), kHelpNameSize) < 0;
  });
  put_u16(file.data(), form == HelpForm::kOlder ? kHelpSignatureOlder : kHelpSignatureNewer);
  // At this point the file ends where the index will begin, so its size is the index offset. This
  // must happen before the loop below appends entries.
  put_u32(file.data() + 2, uint32_t(file.size()));
  for (const HelpIndexEntry& e : index) {
    file.insert(file.end(), e.name.begin(), e.name.end());
    uint8_t off[4];
    put_u32(off, e.offset);
    file.insert(file.end(), off, off + 4);
  }
  *out = std::move(file);
  return true;
}

// ---- Help sources ---------------------------------------------------------

namespace {

// Code points of CP437 bytes 0x80-0xFF.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

enum class Frame { kNone, kSingle, kDouble };

// A link within one line. col and length count cells of Line::text, not bytes of the source.
struct Span {
  size_t col = 0, length = 0;
  std::string target;
};

// text and bright run in parallel, one element per cell, and the markup itself is in neither. Code
// that cuts one must cut the other at the same place.
struct Line {
  std::vector<uint8_t> text;
  std::vector<bool> bright;
  std::vector<Span> links;
};

// A topic while its source is being read. finish() turns it into image. lines and line_numbers run
// in parallel, so that an error can name the source line even after wrapping.
struct Draft {
  HelpTopicImage image;
  std::vector<uint8_t> title;
  uint8_t colour = 0x1F;
  uint8_t link_colour = 0x1E;
  Frame frame = Frame::kSingle;
  int min_width = 0;
  std::vector<Line> lines;
  std::vector<int> line_numbers;
  // Set by the first line that is not a setting, even an empty one; from then on "@" is ordinary
  // text.
  bool body_started = false;
};

// UTF-8 text into CP437 bytes; false at a byte sequence that is not UTF-8 or
// a character CP437 lacks.
bool to_cp437(std::string_view s, std::vector<uint8_t>* out) {
  // Each character becomes one byte, so later code can take byte positions as screen columns. On
  // failure, out keeps what was converted before the bad character.
  for (size_t i = 0; i < s.size();) {
    uint8_t b = uint8_t(s[i]);
    if (b < 0x80) {
      out->push_back(b);
      ++i;
      continue;
    }
    // The lead byte gives the length. A continuation byte in first place gives 0 and is refused,
    // as is a sequence cut off by the end of the text.
    int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) return false;
    // Keeps the payload bits of the lead byte. For C3 A9, C3 & 1F is 3, and (3 << 6) | 29 hex is
    // E9, which the table holds as byte 0x82.
    uint32_t cp = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      uint8_t c = uint8_t(s[i + size_t(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    int v = help_cp437_from_unicode(cp);
    if (v < 0) return false;
    out->push_back(uint8_t(v));
    i += size_t(len);
  }
  return true;
}

// Takes exactly two digits of either case: "1f" gives 1 * 16 + 15 = 31. *out is unchanged on
// failure.
bool parse_hex_attr(std::string_view s, uint8_t* out) {
  if (s.size() != 2) return false;
  int v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v * 16 + d;
  }
  *out = uint8_t(v);
  return true;
}

// Four digits at most, so the value ends at 9999 and cannot overflow. A sign is refused, so
// callers need no test for negative numbers.
bool parse_int(std::string_view s, int* out) {
  if (s.empty() || s.size() > 4) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

// The words are views into s and are valid only as long as its text. Several blanks in a row give
// no empty words.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// One body line: [text](TOPIC) links, *text* bright, "\" takes the next
// character as it stands.
bool parse_body(std::string_view raw, Line* line, std::string* why) {
  // Converted before the markup is read, so that link columns count cells even behind accented
  // letters.
  std::vector<uint8_t> bytes;
  if (!to_cp437(raw, &bytes)) {
    *why = "a character that is not UTF-8 or has no CP437 form";
    return false;
  }
  bool bright = false;
  bool in_link = false;
  Span span;
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t c = bytes[i];
    if (c == '\t') {
      *why = "a tab (write blanks)";
      return false;
    }
    if (c == '\\') {
      if (i + 1 >= bytes.size()) {
        *why = "a \\ at the end of the line";
        return false;
      }
      line->text.push_back(bytes[++i]);
      line->bright.push_back(bright);
      continue;
    }
    // The star switches brightness and takes no cell. It works inside link text too.
    if (c == '*') {
      bright = !bright;
      continue;
    }
    // A second [ inside a link falls through as text: [a[b](TOPIC) shows a[b.
    if (c == '[' && !in_link) {
      in_link = true;
      span = Span{line->text.size(), 0, {}};
      continue;
    }
    // A ] outside a link is ordinary text as well.
    if (c == ']' && in_link) {
      in_link = false;
      if (i + 1 >= bytes.size() || bytes[i + 1] != '(') {
        *why = "a link is written [text](TOPIC)";
        return false;
      }
      size_t close = i + 2;
      while (close < bytes.size() && bytes[close] != ')') ++close;
      if (close >= bytes.size()) {
        *why = "a link's topic has no closing )";
        return false;
      }
      span.target.assign(bytes.begin() + long(i + 2), bytes.begin() + long(close));
      // In "See [Index](MAIN)" the link opens at column 4, and the text has 9 cells when ] is
      // reached, so the length is 5.
      span.length = line->text.size() - span.col;
      if (span.length == 0) {
        *why = "a link without text";
        return false;
      }
      if (!valid_name(span.target)) {
        *why = "a link's topic is 1 to 8 characters without blanks";
        return false;
      }
      line->links.push_back(span);
      // Leaves i on the closing parenthesis; the loop's own step moves past it.
      i = close;
      continue;
    }
    line->text.push_back(c);
    line->bright.push_back(bright);
  }
  // Links and bright text cannot run on to the next line, since each line starts with fresh state.
  if (in_link) {
    *why = "a [ without its ](TOPIC)";
    return false;
  }
  if (bright) {
    *why = "a * without its closing *";
    return false;
  }
  return true;
}

// A carriage return is dropped only at the end, blanks at both ends.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// A line longer than `room` split at its last blank that fits, the rest on
// lines of its own indented as the line is; a link is never split (the break
// goes before it). False when no blank allows a break (a word, or a link,
// wider than the room).
bool wrap_line(const Line& line, size_t room, std::vector<Line>* out) {
  // Measured once on the whole line; each later part gets the same indent.
  size_t indent = 0;
  while (indent < line.text.size() && line.text[indent] == ' ') ++indent;
  Line rest = line;
  // With room 10, "  alpha beta gamma" has no blank at 10, 9 or 8 and breaks at 7, giving "
  // alpha". The rest, "  beta gamma", has 12 cells and breaks again into "  beta" and "  gamma".
  while (rest.text.size() > room) {
    auto inside_link = [&](size_t at) {
      for (const Span& sp : rest.links)
        if (at > sp.col && at < sp.col + sp.length) return true;
      return false;
    };
    // Starting at room itself is in range, as the text is longer than that; a blank there leaves a
    // first part of exactly room cells.
    size_t brk = room;  // the blank ending the first part
    while (brk > indent && (rest.text[brk] != ' ' || inside_link(brk))) --brk;
    // A break within the indent would give an empty first part and a rest no shorter than before,
    // so the loop would not end.
    if (brk <= indent) return false;
    size_t next = brk;
    while (next < rest.text.size() && rest.text[next] == ' ') ++next;
    Line head, tail;
    size_t end = brk;
    while (end > 0 && rest.text[end - 1] == ' ') --end;
    head.text.assign(rest.text.begin(), rest.text.begin() + long(end));
    head.bright.assign(rest.bright.begin(), rest.bright.begin() + long(end));
    tail.text.assign(indent, ' ');
    tail.bright.assign(indent, false);
    tail.text.insert(tail.text.end(), rest.text.begin() + long(next), rest.text.end());
    tail.bright.insert(tail.bright.end(), rest.bright.begin() + long(next), rest.bright.end());
    for (const Span& sp : rest.links) {
      if (sp.col + sp.length <= end) {
        head.links.push_back(sp);
      } else {
        Span moved = sp;
        // The rest loses its first next cells and gains the indent. In the example above a link on
        // "beta" moves from column 8 to 8 - 8 + 2 = 2.
        moved.col = sp.col - next + indent;
        tail.links.push_back(moved);
      }
    }
    out->push_back(std::move(head));
    rest = std::move(tail);
    if (rest.text.size() <= indent) return false;  // nothing but blanks after the break
  }
  out->push_back(std::move(rest));
  return true;
}

// Turns a draft into its finished image: drop blank edges, wrap, measure, draw, then place the
// links. The order matters because wrapping changes both the height and the link positions.
// d.lines is left wrapped, and help_compile_source() reads its links afterwards.
bool finish(Draft& d, std::string* error) {
  auto fail = [&](int line, const std::string& why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  // Errors about the whole window are reported at the topic's == line.
  const int header_line = d.image.source_line;
  // Blank lines before and after the text are dropped.
  while (!d.lines.empty() && d.lines.back().text.empty() && d.lines.back().links.empty()) {
    d.lines.pop_back();
    d.line_numbers.pop_back();
  }
  while (!d.lines.empty() && d.lines.front().text.empty() && d.lines.front().links.empty()) {
    d.lines.erase(d.lines.begin());
    d.line_numbers.erase(d.line_numbers.begin());
  }
  const bool framed = d.frame != Frame::kNone;
  // Text too wide for the screen wraps at word boundaries: the window holds
  // the text, a blank on each side and the frame.
  const size_t room = size_t(kHelpScreenCols) - 2 - (framed ? 2 : 0);
  {
    std::vector<Line> lines;
    std::vector<int> numbers;
    for (size_t i = 0; i < d.lines.size(); ++i) {
      if (d.lines[i].text.size() <= room) {
        lines.push_back(std::move(d.lines[i]));
        numbers.push_back(d.line_numbers[i]);
        continue;
      }
      // All parts of a wrapped line get the number of the source line they came from, which keeps
      // line_numbers as long as lines.
      size_t before = lines.size();
      if (!wrap_line(d.lines[i], room, &lines))
        return fail(d.line_numbers[i], "a word wider than " + std::to_string(room) +
                                           " columns: the window must fit 80 columns by 25 rows");
      numbers.insert(numbers.end(), lines.size() - before, d.line_numbers[i]);
    }
    d.lines = std::move(lines);
    d.line_numbers = std::move(numbers);
  }
  size_t longest = 0;
  for (const Line& l : d.lines) longest = std::max(longest, l.text.size());
  // Two columns are the blanks beside the text. With a longest line of 20 cells and a frame, inner
  // is 22 and w is 24.
  size_t inner = std::max(longest + 2, size_t(d.min_width));
  if (framed && !d.title.empty()) inner = std::max(inner, d.title.size() + 2);
  const size_t w = inner + (framed ? 2 : 0);
  const size_t h = d.lines.size() + (framed ? 2 : 0);
  // Wrapping bounds the text but not the title or the set width: @width 80 with a frame gives 82
  // columns and is refused here.
  if (w > size_t(kHelpScreenCols) || h > size_t(kHelpScreenRows))
    return fail(header_line, "the window is " + std::to_string(w) + " by " + std::to_string(h) +
                                 "; it must fit 80 columns by 25 rows");
  HelpTopicImage& t = d.image;
  t.width = int(w);
  t.height = int(h);
  // Each cell starts as a blank in the topic's colour, so short lines need no filling up.
  t.cells.assign(w * h, HelpCell{' ', d.colour});
  auto at = [&](size_t r, size_t c) -> HelpCell& { return t.cells[r * w + c]; };
  if (framed && h >= 2) {
    const bool dbl = d.frame == Frame::kDouble;
    uint8_t hz = dbl ? 0xCD : 0xC4, vt = dbl ? 0xBA : 0xB3;
    // The sides stop short of the corners, which get characters of their own below.
    for (size_t c = 1; c + 1 < w; ++c) at(0, c).ch = at(h - 1, c).ch = hz;
    for (size_t r = 1; r + 1 < h; ++r) at(r, 0).ch = at(r, w - 1).ch = vt;
    at(0, 0).ch = dbl ? 0xC9 : 0xDA;
    at(0, w - 1).ch = dbl ? 0xBB : 0xBF;
    at(h - 1, 0).ch = dbl ? 0xC8 : 0xC0;
    at(h - 1, w - 1).ch = dbl ? 0xBC : 0xD9;
    if (!d.title.empty()) {
      // Centres the title with a blank on each side. With w = 24 and a title of 6, start is 8, the
      // title takes columns 9 to 14 and the blanks 8 and 15. Since inner has room for the title
      // and both blanks, start is at least 1 and the corners stay whole.
      size_t start = (w - d.title.size() - 2) / 2;
      at(0, start).ch = ' ';
      for (size_t i = 0; i < d.title.size(); ++i) at(0, start + 1 + i).ch = d.title[i];
      at(0, start + 1 + d.title.size()).ch = ' ';
    }
  }
  // The text begins after the frame, if there is one, and one blank column.
  const size_t top = framed ? 1 : 0, left = framed ? 2 : 1;
  for (size_t i = 0; i < d.lines.size(); ++i) {
    const Line& l = d.lines[i];
    for (size_t k = 0; k < l.text.size(); ++k) {
      HelpCell& c = at(top + i, left + k);
      c.ch = l.text[k];
      // Flips one bit of the attribute, so marked text differs from the rest whatever the colour:
      // 0x1F becomes 0x17 and 0x17 becomes 0x1F.
      c.attr = l.bright[k] ? uint8_t(d.colour ^ 0x08) : d.colour;
    }
    for (const Span& s : l.links) {
      // Done after the text is drawn, so a link keeps its own colour even where it is marked
      // bright.
      for (size_t k = 0; k < s.length; ++k) at(top + i, left + s.col + k).attr = d.link_colour;
      HelpLink link;
      // Rows and columns count from 0 at the window's corner, frame included. They fit a byte
      // because the window was held to the screen size above.
      link.row = uint8_t(top + i);
      link.column = uint8_t(left + s.col);
      link.length = uint8_t(s.length);
      link.flags = kHelpAttrSwap;  // selected: the link's colours swapped
      link.hot_key = ' ';          // the viewer takes the first letter of the text
      link.target = help_name(s.target);
      t.links.push_back(link);
    }
  }
  if (t.links.size() > 254) return fail(header_line, "a topic holds at most 254 links");
  return true;
}

}  // namespace

// Codes below 0x80 are the same in both sets. The others are searched for in the table, whose
// index plus 0x80 is the byte; -1 means there is none.
int help_cp437_from_unicode(uint32_t cp) {
  if (cp < 0x80) return int(cp);
  for (int i = 0; i < 128; ++i)
    if (kCp437High[i] == cp) return 0x80 + i;
  return -1;
}

// Works in two passes: all lines are read into drafts first, then each draft is finished and its
// links are checked, so a link may name a topic further down. *topics is set only when everything
// passed; error must not be null.
bool help_compile_source(std::string_view text, std::vector<HelpTopicImage>* topics,
                         std::string* error) {
  std::vector<HelpTopicImage> out;
  std::vector<Draft> drafts;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // The last line needs no line feed; without one, pos goes to the end of the text and the loop
    // stops.
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Comment lines are skipped within a body too, and leave no blank line there. A text line that
    // should start with # is written with \# instead.
    if (!line.empty() && line[0] == '#') continue;
    if (line.substr(0, 2) == "==") {
      // "== MAIN  Main menu" gives the name MAIN and the title "Main menu". Trimming first means
      // the first blank found is the one behind the name.
      std::string_view rest = trim(line.substr(2));
      size_t sp = rest.find(' ');
      std::string_view name = rest.substr(0, sp);
      std::string_view title = sp == std::string_view::npos ? std::string_view() : trim(rest.substr(sp));
      if (!valid_name(name)) return fail("a topic name is 1 to 8 characters without blanks");
      Draft d;
      d.image.name = std::string(name);
      d.image.source_line = number;
      if (!to_cp437(title, &d.title)) return fail("a character that is not UTF-8 or has no CP437 form");
      drafts.push_back(std::move(d));
      continue;
    }
    // Blank lines before the first topic are allowed, as there is no draft yet to hold them.
    if (drafts.empty()) {
      if (trim(line).empty()) continue;
      return fail("text before the first topic (a topic starts with == NAME)");
    }
    // The reference holds for the rest of this pass, since drafts grows only in the == branch,
    // which ends with continue.
    Draft& d = drafts.back();
    // Settings count only between the == line and the first body line.
    if (!d.body_started && !line.empty() && line[0] == '@') {
      std::vector<std::string_view> w = words(line.substr(1));
      if (w.empty()) return fail("an empty setting");
      std::string_view key = w[0];
      // A known key with the wrong number of values fails all these tests and is reported as
      // unknown.
      if ((key == "colour" || key == "color") && w.size() == 2) {
        if (!parse_hex_attr(w[1], &d.colour)) return fail("a colour is two hex digits");
      } else if (key == "link-colour" && w.size() == 2) {
        if (!parse_hex_attr(w[1], &d.link_colour)) return fail("a colour is two hex digits");
      } else if (key == "frame" && w.size() == 2) {
        if (w[1] == "single") d.frame = Frame::kSingle;
        else if (w[1] == "double") d.frame = Frame::kDouble;
        else if (w[1] == "none") d.frame = Frame::kNone;
        else return fail("a frame is single, double or none");
      } else if (key == "at" && w.size() == 3) {
        int r = 0, c = 0;
        // Row and column count from 1 here and are stored as given; these limits lie within what
        // help_write_file() accepts for a fixed place.
        if (!parse_int(w[1], &r) || !parse_int(w[2], &c) || r < 1 || r > kHelpScreenRows || c < 1 ||
            c > kHelpScreenCols)
          return fail("@at takes a row 1-25 and a column 1-80");
        d.image.fixed = true;
        d.image.row = r;
        d.image.col = c;
      } else if (key == "width" && w.size() == 2) {
        // A minimum only: finish() makes the window wider when the text or title needs it.
        if (!parse_int(w[1], &d.min_width) || d.min_width > kHelpScreenCols)
          return fail("@width takes a number up to 80");
      } else {
        return fail("unknown setting @" + std::string(key));
      }
      continue;
    }
    d.body_started = true;
    Line l;
    std::string why;
    if (!parse_body(line, &l, &why)) return fail(why);
    d.lines.push_back(std::move(l));
    d.line_numbers.push_back(number);
  }
  std::set<std::string> names;
  // Collected before the loop below moves the images, and with them the names, out of the drafts.
  for (Draft& d : drafts) names.insert(help_name_text(help_name(d.image.name)));
  for (Draft& d : drafts) {
    if (!finish(d, error)) return false;
    // These are the wrapped lines. Each link is in exactly one of them, and line_numbers still
    // leads to its source line.
    for (size_t i = 0; i < d.lines.size(); ++i) {
      for (const Span& s : d.lines[i].links) {
        std::string target = help_name_text(help_name(s.target));
        // A link to RETURN leaves the help when the file has no such topic.
        if (!names.count(target) && target != "RETURN  ") {
          *error = "line " + std::to_string(d.line_numbers[i]) + ": a link to " + s.target +
                   ", which is no topic of this file";
          return false;
        }
      }
    }
    out.push_back(std::move(d.image));
  }
  *topics = std::move(out);
  return true;
}

// Compiles in memory first and writes to a file beside the target, which replaces it only when
// complete. An error in the source or a failed write thus leaves an existing help file as it was.
bool help_compile_file(std::string_view source_path, std::string_view target_path,
                       std::string* error) {
  FileHandle in = file_open(source_path, kOpenRead);
  if (in == kNoFile) {
    *error = std::string(source_path) + ": cannot be opened (DOS error " + std::to_string(file_last_error()) + ")";
    return false;
  }
  std::string text;
  char buf[8192];
  for (;;) {
    // A read may return less than the buffer holds; only 0 means the end of the file.
    long n = file_read(in, buf, sizeof buf);
    if (n < 0) {
      file_close(in);
      *error = std::string(source_path) + ": read failed";
      return false;
    }
    if (n == 0) break;
    text.append(buf, size_t(n));
  }
  file_close(in);
  std::vector<HelpTopicImage> topics;
  std::string why;
  if (!help_compile_source(text, &topics, &why)) {
    *error = std::string(source_path) + ":" + why;
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!help_write_file(topics, HelpForm::kNewer, &bytes, &why)) {
    *error = std::string(source_path) + ":" + why;
    return false;
  }
  FileStat target;
  // Checked before the temporary file is created, so this error leaves nothing to clean up. A
  // target that does not exist yet is fine.
  if (file_stat(target_path, &target) == 0 && target.is_dir) {
    *error = std::string(target_path) + ": is a directory, not a file the help can be written to";
    return false;
  }
  std::string tmp = std::string(target_path) + ".tmp";
  FileHandle out = file_create(tmp);
  if (out == kNoFile) {
    *error = tmp + ": cannot be created (DOS error " + std::to_string(file_last_error()) + ")";
    return false;
  }
  // The error code is the failing step's, not a later step's.
  bool ok = file_write(out, bytes.data(), bytes.size()) == 0;
  // Fetched before the file is closed, because the close may set a new error code.
  uint16_t err = ok ? 0 : file_last_error();
  // The close stands first in the condition so that it runs after a failed write as well. Its own
  // failure counts only if the write succeeded.
  if (file_close(out) != 0 && ok) {
    ok = false;
    err = file_last_error();
  }
  // Comes after the close, so that the complete file takes the target's place.
  if (ok && file_replace(tmp, target_path) != 0) {
    ok = false;
    err = file_last_error();
  }
  if (!ok) {
    // The temporary file is removed whichever step failed.
    file_delete(tmp);
    *error = std::string(target_path) + ": cannot be written (DOS error " + std::to_string(err) + ")";
    return false;
  }
  return true;
}

}  // namespace zano
