// Compiling picture texts into cell layouts.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "datafile/picture.h"

namespace zano {

namespace {

// The order matters: picture_compile() switches on the index, so N is 0 and P is 5.
constexpr std::string_view kTypeLetters = "NEDTSP";

// Position of the type letter in "NEDTSP", or -1.
int picture_kind_index(char c) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  size_t k = kTypeLetters.find(c);
  return (c == 0 || k == std::string_view::npos) ? -1 : int(k);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What a separator written in a picture shows.
char picture_separator_char(char c) {
  switch (c) {
    case '.': return '.';
    case '`': return ',';
    case '_': return ' ';
    case '-': return '-';
    default: return 0;
  }
}

// The hyphen is left out although dates and times accept it as a separator: after a number's width
// it means a trailing sign.
bool is_number_separator(char c) { return c == '.' || c == '`' || c == '_'; }

// Grouping cells among n integer cells: one in four, counted from the units
// digit, never the leftmost.
int picture_group_count(int n) { return n / 4 - (n > 0 && n % 4 == 0 ? 1 : 0); }

// Reads up to max_digits digits at t[i]; returns false when none are there.
// The value is bounded so that long digit runs cannot overflow.
bool picture_number(std::string_view t, size_t& i, int& value, size_t max_digits = 3) {
  size_t start = i;
  long v = 0;
  while (i < t.size() && is_digit(t[i]) && i - start < max_digits) {
    // The cap lies far above 255, so a clamped value still fails the callers' range checks.
    v = std::min(v * 10 + (t[i] - '0'), 100000L);
    ++i;
  }
  value = int(v);
  return i > start;
}

// Parses one picture and fills p. Each kind's method reads its text from left to right, calls
// finish(), and then lays out the cells, returning 0 or a reject code. The view t must outlive the
// compiler, and p may be partly written when a method fails.
struct Compiler {
  std::string_view t;
  CompiledPicture& p;
  size_t i = 1;  // index after the type letter

  // The code is the position of the offending character counted from 1, which leaves 0 free to
  // mean success.
  uint16_t reject() const { return uint16_t(i + 1); }
  bool at(char c) const { return i < t.size() && t[i] == c; }
  bool at_blank_letter() const { return i < t.size() && (t[i] == 'B' || t[i] == 'b'); }

  // Cells are laid out from the right: cells[pos] with pos counting down.
  int pos = 0;
  // Callers set pos to the width first and must put exactly that many cells; one too many would
  // index before the array. Afterwards pos + 1 is the cell's number counted from 1, so that 0 can
  // mean "no such cell".
  void put(char ch, uint8_t cls) {
    --pos;
    p.cells[pos].ch = ch;
    p.cells[pos].cls = cls;
  }

  // Optional "B", then the end of the text.
  uint16_t finish() {
    if (at_blank_letter()) {
      p.kind_flags |= kPictureBlankWhenZero;
      ++i;
    }
    return i < t.size() ? reject() : 0;
  }

  // "$" or "~text~" (at most 7 characters). Returns 0 or the reject code.
  uint16_t currency(bool& seen, int& len) {
    // numeric() calls this before and after the number and passes the same flag, which is how a
    // second currency is refused.
    if (at('$')) {
      if (seen) return reject();
      seen = true;
      p.currency[0] = '$';
      len = 1;
      ++i;
      return 0;
    }
    if (!at('~')) return 0;
    if (seen) return reject();
    seen = true;
    ++i;
    len = 0;
    while (i < t.size() && t[i] != '~') {
      // Tested before storing, so seven characters pass and an eighth is rejected at its own
      // position. The length must also fit the low bits of numeric_flags.
      if (len == 7) return reject();
      p.currency[len++] = t[i++];
    }
    if (i >= t.size() || len == 0) return reject();
    ++i;
    return 0;
  }

  // One or two separators; sets the decimal point and grouping characters.
  // Returns the number of separators read.
  int separators(char& point, char& group) {
    int n = 0;
    char s[2];
    while (n < 2 && i < t.size() && is_number_separator(t[i])) s[n++] = t[i++];
    // A single separator is the decimal point, and the grouping character is chosen to differ from
    // it: "`" gives a ',' point with '.' groups. With two, the first groups and the second is the
    // point.
    if (n == 1) {
      point = picture_separator_char(s[0]);
      group = s[0] == '`' ? '.' : ',';
    } else if (n == 2) {
      group = picture_separator_char(s[0]);
      point = picture_separator_char(s[1]);
    }
    return n;
  }

  // Reads [currency][sign][fill]width[separators[decimals]][sign][currency][B]. The width counts
  // all cells, so the integer part gets what the other elements leave over.
  uint16_t numeric() {
    bool cur_seen = false, cur_front = false;
    int cur_len = 0;
    if (uint16_t r = currency(cur_seen, cur_len)) return r;
    cur_front = cur_seen;
    char lead = 0;
    if (at('-') || at('(')) lead = t[i++];
    char fill = 0;
    // A zero here is the fill character and not part of the width: "N010" is ten cells wide with
    // '0' as fill.
    if (at('0') || at('*') || at('_')) fill = t[i++];
    int width = 0;
    size_t wstart = i;
    if (!picture_number(t, i, width, 255) || width < 1 || width > 255) {
      i = wstart;
      return reject();
    }
    char point = '.', group = ',';
    int nsep = separators(point, group);
    int decimals = 0;
    if (nsep > 0) {
      size_t dstart = i;
      // Missing digits after the separator are fine and leave decimals at 0, so "N10." compiles.
      if (picture_number(t, i, decimals, 255) && decimals > 255) {
        i = dstart;
        return reject();
      }
    }
    // A fill character switches grouping off unless two separators ask for it: "N010.2" has no
    // groups, "N010`.2" has.
    bool grouping = fill == 0 || nsep == 2;
    if (nsep == 0) grouping = fill == 0;
    char trail = 0;
    // A leading sign excludes a trailing '-', and parentheses must come as a pair.
    if (at('-')) {
      if (lead == '-') return reject();
      if (lead == '(') return reject();
      trail = t[i++];
    } else if (at(')')) {
      if (lead != '(') return reject();
      trail = t[i++];
    } else if (lead == '(') {
      return reject();
    }
    if (!cur_seen) {
      if (uint16_t r = currency(cur_seen, cur_len)) return r;
    } else if (at('$') || at('~')) {
      return reject();
    }
    if (uint16_t r = finish()) return r;

    int signs = (lead ? 1 : 0) + (trail ? 1 : 0);
    // n counts integer cells including grouping. For "N$-10.2" it is 10 - 1 - 3 - 1 = 5, of which
    // one is a separator, so count becomes 4 and the cells read "$-9,999.99".
    int n = width - cur_len - (decimals > 0 ? decimals + 1 : 0) - signs;
    // No integer cells is acceptable as long as there are decimals: "N3.2" is just a point and two
    // digits.
    if (n < 0 || n + decimals == 0) return 1;
    int g = grouping ? picture_group_count(n) : 0;

    p.width = uint8_t(width);
    p.kind_flags |= kPictureNumeric | kPicturePlainEntry;
    p.count = uint8_t(n - g);
    p.setting = uint8_t(decimals);
    p.fill_char = fill;
    uint16_t nf = uint16_t(cur_len);
    // Sign and front currency move up against the number unless '0' or '*' fills the gap; a '_'
    // fill still lets them float.
    if (fill != '0' && fill != '*') nf |= kNumFloating;
    if (cur_seen && cur_front) nf |= kNumCurrencyFront;
    if (lead) nf |= kNumLeadingSign;
    if (trail) nf |= kNumTrailingSign;
    if (fill) nf |= kNumFill;
    p.numeric_flags = nf;

    pos = width;
    // Layout runs from right to left, so a trailing currency comes first and its characters are
    // taken from last to first.
    if (cur_seen && !cur_front)
      for (int k = cur_len - 1; k >= 0; --k) put(p.currency[k], kCellLiteral);
    if (trail) {
      put(trail, kCellTrailingSign);
      p.trail_sign_char = trail;
      p.trail_sign_cell = uint8_t(pos + 1);
    }
    for (int k = 0; k < decimals; ++k) put(0, kCellDigit);
    if (decimals > 0) {
      put(point, kCellDecimalPoint);
      p.point_char = point;
      p.point_cell = uint8_t(pos + 1);
    }
    // Leading zeros are blanked except in the units cell, so that zero still shows one digit. With
    // '0' or '*' as fill no cell gets the flag.
    uint8_t zb = (fill == '0' || fill == '*') ? 0 : kCellZeroBlank;
    for (int k = 1; k <= n; ++k) {
      // The test on n keeps a separator from standing leftmost. With n = 8, k = 4 is a separator
      // but k = 8 is a digit, matching the one group counted above.
      if (grouping && k % 4 == 0 && k != n)
        put(group, kCellGrouping);
      else
        put(0, uint8_t(kCellDigit | (k == 1 ? kCellUnits : zb)));
    }
    if (lead) {
      put(lead, kCellLeadingSign);
      p.lead_sign_char = lead;
      p.lead_sign_cell = uint8_t(pos + 1);
    }
    if (cur_seen && cur_front)
      for (int k = cur_len - 1; k >= 0; --k) put(p.currency[k], kCellCurrency);
    // point_cell stays 0 here, yet the chosen point character is still recorded.
    if (decimals == 0) p.point_char = point;
    return 0;
  }

  uint16_t scientific() {
    int width = 0;
    size_t wstart = i;
    if (!picture_number(t, i, width, 255) || width < 1 || width > 255) {
      i = wstart;
      return reject();
    }
    char point = '.', group = ',';
    int nsep = separators(point, group);
    int m = 0;
    if (nsep > 0) {
      size_t mstart = i;
      if (picture_number(t, i, m, 255) && m > 255) {
        i = mstart;
        return reject();
      }
    }
    if (uint16_t r = finish()) return r;
    int g = m > 0 ? (m - 1) / 3 : 0;
    // Six cells are fixed: the mantissa sign, the E, the exponent's sign and its three digits. L
    // is what remains for the point and the fraction: "E12.1" gives 12 - 6 - 1 - 0 = 5, a point
    // and four digits.
    int L = width - 6 - m - g;
    if (L < 0 || (L == 0 && m == 0)) return 1;
    int frac = L > 0 ? L - 1 : 0;

    p.width = uint8_t(width);
    p.kind_flags |= kPictureScientific | kPicturePlainEntry;
    p.count = uint8_t(m);
    p.setting = uint8_t(frac);
    p.point_char = point;
    pos = width;
    for (int k = 0; k < 3; ++k) put(0, kCellExponentDigit);
    put('+', kCellExponentSign);
    put('E', kCellExponentLetter);
    for (int k = 0; k < frac; ++k) put(0, kCellDigit);
    if (L >= 1) {
      put(point, kCellDecimalPoint);
      p.point_cell = uint8_t(pos + 1);
    }
    int placed = 0;
    // k counts cells and placed counts digits. Ending on the digit count means no separator is put
    // left of the last digit: m = 4 takes five cells, as g foresaw.
    for (int k = 1; placed < m; ++k) {
      if (k % 4 == 0) {
        put(group, kCellGrouping);
      } else {
        put(0, uint8_t(kCellDigit | (k == 1 ? kCellUnits : kCellZeroBlank)));
        ++placed;
      }
    }
    put(' ', kCellTrailingSign);  // the mantissa sign
    return 0;
  }

  // Fixed layouts: 'z' digit whose leading zero is blank, '9' digit, 'S'
  // separator, 'n' month name cell, 'a' first and 'm' second letter of the
  // AM/PM word, ' ' literal blank.
  uint16_t fixed_layout(PictureKind kind, int max_number, const char* const* layouts,
                        const char* default_seps, bool (*plain)(int), bool (*sep_allowed)(int)) {
    int number = 0;
    size_t nstart = i;
    // At most two digits are read, so in "D123" the 3 is left over and finish() rejects it.
    if (!picture_number(t, i, number, 2) || number < 1 || number > max_number) {
      i = nstart;
      return reject();
    }
    char sep = 0;
    if (i < t.size() && picture_separator_char(t[i]) != 0) {
      if (!sep_allowed(number)) return reject();
      sep = picture_separator_char(t[i++]);
    }
    if (uint16_t r = finish()) return r;
    std::string_view layout = layouts[number - 1];
    p.width = uint8_t(layout.size());
    p.kind_flags |= kind | (plain(number) ? kPicturePlainEntry : 0);
    p.count = uint8_t(number);
    // Holds just a separator that was written; 0 says that the default is being shown.
    p.setting = uint8_t(sep);
    char shown_sep = sep ? sep : default_seps[number - 1];
    for (size_t k = 0; k < layout.size(); ++k) {
      PictureCell& c = p.cells[k];
      switch (layout[k]) {
        case 'z': c = {0, uint8_t(kCellDigit | kCellZeroBlank)}; break;
        case '9': c = {0, kCellDigit}; break;
        case 'S': c = {shown_sep, kCellLiteral}; break;
        case 'a': c = {' ', kCellAmPm}; break;
        // Month name cells and the second AM/PM letter become blanks here; the formatter writes
        // the words over them.
        default: c = {' ', kCellLiteral}; break;
      }
    }
    return 0;
  }

  uint16_t date() {
    static const char* const layouts[12] = {
        "z9S99S99",  "z9S99S9999", "nnn z9S9999", "nnnnnnnnn z9S 9999   ",
        "z9S99S99",  "z9S99S9999", "z9SnnnS99",   "z9SnnnS9999",
        "99S99S99",  "9999S99S99", "999999",      "99999999"};
    static const char seps[12] = {'/', '/', ',', ',', '/', '/', ' ', ' ', '/', '/', 0, 0};
    // Layouts 3, 4, 7 and 8 contain a month name and so are not marked as plain entry. A separator
    // is accepted with any number, though 11 and 12 have no cell to show it.
    return fixed_layout(
        kPictureDate, 12, layouts, seps,
        [](int n) { return n != 3 && n != 4 && n != 7 && n != 8; },
        [](int) { return true; });
  }

  uint16_t time() {
    static const char* const layouts[4] = {"z9S99", "9999", "z9S99am", "z9S99S99"};
    static const char seps[4] = {':', 0, ':', ':'};
    // Layout 2 has no separator cell and refuses one; layout 3 carries the AM/PM word and is not
    // plain entry.
    return fixed_layout(
        kPictureTime, 4, layouts, seps, [](int n) { return n != 3; },
        [](int n) { return n != 2; });
  }

  uint16_t string() {
    int width = 0;
    size_t wstart = i;
    if (!picture_number(t, i, width, 3) || width < 1 || width > 255) {
      i = wstart;
      return reject();
    }
    if (uint16_t r = finish()) return r;
    p.width = uint8_t(width);
    p.kind_flags |= kPictureString | kPicturePlainEntry;
    for (int k = 0; k < width; ++k) p.cells[k] = {' ', kCellNone};
    return 0;
  }

  uint16_t pattern() {
    // The closing mark is the type letter exactly as typed, so a pattern opened with 'p' may
    // contain 'P' as a literal.
    char close = t[0];
    size_t start = i;
    while (i < t.size() && t[i] != close) {
      // The limit keeps the length within the 8-bit width: 255 characters pass if the closing
      // letter follows.
      if (i - start == 255) return reject();
      ++i;
    }
    if (i >= t.size()) return reject();
    size_t len = i - start;
    if (len == 0) return 2;
    ++i;
    if (uint16_t r = finish()) return r;
    p.width = uint8_t(len);
    p.kind_flags |= kPicturePattern | kPicturePlainEntry;
    for (size_t k = 0; k < len; ++k) {
      char c = t[start + k];
      // Both marks are digit cells and differ for leading zeros: '#' shows them, '<' blanks them.
      // "P(###)###-####P" gives 13 cells, 10 of them digits.
      if (c == '#')
        p.cells[k] = {0, kCellDigit};
      else if (c == '<')
        p.cells[k] = {0, uint8_t(kCellDigit | kCellZeroBlank)};
      else
        p.cells[k] = {c, kCellLiteral};
    }
    return 0;
  }
};

// First, last and number of digit cells.
void note_digit_cells(CompiledPicture& p) {
  // Cell numbers count from 1, and 0 means there is no digit cell. The mask removes flags such as
  // zero-blank before the class is compared.
  for (int k = 0; k < p.width; ++k) {
    uint8_t cls = p.cells[k].cls & kCellClassMask;
    if (cls != kCellDigit) continue;
    if (p.first_digit == 0) p.first_digit = uint8_t(k + 1);
    p.last_digit = uint8_t(k + 1);
    ++p.digit_cells;
  }
  // Patterns get their units mark here because the last digit cell is known only after the scan;
  // the number layouts set it while placing cells.
  if (p.kind() == kPicturePattern && p.last_digit)
    p.cells[p.last_digit - 1].cls |= kCellUnits;
}

}  // namespace

// Returns 0, or a nonzero code with out left empty. Its zero width then makes picture_format()
// produce an empty text.
uint16_t picture_compile(std::string_view text, CompiledPicture& out) {
  out = CompiledPicture();
  size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return 1;
  int kind = picture_kind_index(text[0]);
  if (kind < 0) return 2;
  // A second type letter is refused, as in "NE5". Patterns are exempt because their first
  // character may be any literal.
  if (kind != 5 && text.size() > 1 && picture_kind_index(text[1]) >= 0) return 2;

  // The work is done on a local picture, since a failing parse may already have stored a currency
  // or flags; out receives it on success.
  CompiledPicture p;
  Compiler c{text, p};
  uint16_t r = 0;
  switch (kind) {
    case 0: r = c.numeric(); break;
    case 1: r = c.scientific(); break;
    case 2: r = c.date(); break;
    case 3: r = c.time(); break;
    case 4: r = c.string(); break;
    case 5: r = c.pattern(); break;
  }
  if (r != 0) return r;
  note_digit_cells(p);
  out = p;
  return 0;
}

// One leading '@' is dropped before compiling, so reject positions count from the character after
// it.
uint16_t picture_compile_stored(std::string_view text, CompiledPicture& out) {
  if (!text.empty() && text[0] == '@') text.remove_prefix(1);
  return picture_compile(text, out);
}

}  // namespace zano
