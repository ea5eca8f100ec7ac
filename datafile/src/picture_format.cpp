// Formatting a value text into the display text of a compiled picture.
#include <algorithm>
#include <cstring>
#include <string>

#include "datafile/dates.h"
#include "datafile/picture.h"
#include "picture_internal.h"

namespace zano {

namespace {

using picture_detail::am_word;
using picture_detail::long_month_name;
using picture_detail::pm_word;
using picture_detail::short_month_name;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A decimal number as sign, significant digits and point position:
// value = 0.digits x 10^point. Zero has no digits.
struct Number {
  bool negative = false;
  std::string digits;
  long point = 0;
};

// Exponents are clamped far beyond any display, so huge ones cannot overflow.
constexpr long kExponentClamp = 100000;

// Reads [blanks][sign]digits[.digits][E[sign]digits][blanks]; false when the
// text is not such a number.
bool number_text_scan(std::string_view s, Number& out) {
  size_t i = 0, n = s.size();
  while (i < n && is_blank(s[i])) ++i;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  std::string digits;
  long int_digits = 0;
  bool any = false, point = false;
  for (; i < n; ++i) {
    char c = s[i];
    if (is_digit(c)) {
      digits.push_back(c);
      if (!point) ++int_digits;
      any = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  long exp = 0;
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool eneg = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) eneg = s[i++] == '-';
    if (i >= n || !is_digit(s[i])) return false;
    for (; i < n && is_digit(s[i]); ++i) exp = std::min(exp * 10 + (s[i] - '0'), kExponentClamp);
    if (eneg) exp = -exp;
  }
  while (i < n && is_blank(s[i])) ++i;
  if (i != n) return false;
  // number_text_normalise: drop leading and trailing zeros.
  size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    out = Number();
    return true;
  }
  size_t last = digits.find_last_not_of('0');
  out.negative = neg;
  out.digits = digits.substr(lead, last - lead + 1);
  out.point = int_digits - long(lead) + exp;
  return true;
}

// round(|value| x 10^places), half up, as a digit text without leading zeros
// ("" for 0). `limit` bounds the result's length: longer results are not
// built, *too_long is set instead.
std::string digits_round(const Number& v, int places, size_t limit, bool* too_long) {
  *too_long = false;
  if (v.digits.empty()) return "";
  long total = v.point + places;
  if (total < 0) return "";
  if (total > long(limit)) {
    *too_long = true;
    return "";
  }
  std::string r;
  for (long k = 0; k < total; ++k) r.push_back(size_t(k) < v.digits.size() ? v.digits[k] : '0');
  if (size_t(total) < v.digits.size() && v.digits[total] >= '5') {
    long k = long(r.size()) - 1;
    while (k >= 0 && r[k] == '9') r[k--] = '0';
    if (k >= 0)
      ++r[k];
    else
      r.insert(r.begin(), '1');
  }
  size_t lead = r.find_first_not_of('0');
  return lead == std::string::npos ? "" : r.substr(lead);
}

// Common first step: separators, signs, literals and currency show their
// character; digit cells show a blank.
void picture_literal_fill(const CompiledPicture& p, char* d) {
  for (int k = 0; k < p.width; ++k) {
    uint8_t cls = p.cells[k].cls & kCellClassMask;
    switch (cls) {
      case kCellGrouping: case kCellLiteral: case kCellTrailingSign: case kCellExponentLetter:
      case kCellExponentSign: case kCellDecimalPoint: case kCellLeadingSign: case kCellCurrency:
      case kCellAmPm:
        d[k] = p.cells[k].ch ? p.cells[k].ch : ' ';
        break;
      default:
        d[k] = ' ';
    }
  }
}

void picture_fill_blanks(const CompiledPicture& p, char* d) { std::memset(d, ' ', p.width); }
void picture_fill_stars(const CompiledPicture& p, char* d) { std::memset(d, '*', p.width); }

bool is_digit_cell(const CompiledPicture& p, int k) {
  return (p.cells[k].cls & kCellClassMask) == kCellDigit;
}

// Places digits from the right into the digit cells in [from, to); returns the
// index of the leftmost cell written, or `to` when none was.
int picture_digits_place(const CompiledPicture& p, char* d, std::string_view digits, int from,
                         int to) {
  int k = to - 1, left = to;
  for (size_t j = digits.size(); j > 0 && k >= from; --k) {
    if (!is_digit_cell(p, k)) continue;
    d[k] = digits[--j];
    left = k;
  }
  return left;
}

void format_numeric(std::string_view value, const CompiledPicture& p, char* d) {
  picture_literal_fill(p, d);
  Number v;
  if (!number_text_scan(value, v)) v = Number();
  if (v.digits.empty() && p.blank_when_zero()) return picture_fill_blanks(p, d);
  const int places = p.setting;
  const int int_cells = p.count;
  bool too_long = false;
  std::string r = digits_round(v, places, size_t(int_cells) + places, &too_long);
  if (too_long) return picture_fill_stars(p, d);
  bool negative = v.negative;
  if (r.empty()) {
    if (p.blank_when_zero()) return picture_fill_blanks(p, d);
    negative = false;
  }
  if (r.size() < size_t(places)) r = std::string(size_t(places) - r.size(), '0') + r;
  std::string int_part = r.substr(0, r.size() - places);
  std::string frac = r.substr(r.size() - places);
  if (int_part.size() > size_t(int_cells)) return picture_fill_stars(p, d);
  if (int_part.empty() && int_cells > 0) int_part.push_back('0');

  // The integer area runs from after the leading sign and prefix currency up
  // to the decimal point (or the trailing sign, suffix currency, end).
  int area_to = p.point_cell ? p.point_cell - 1 : p.width;
  if (!p.point_cell) {
    area_to = p.width;
    while (area_to > 0 && !is_digit_cell(p, area_to - 1)) --area_to;
  }
  if (p.point_cell) picture_digits_place(p, d, frac, p.point_cell, p.width);
  int area_from = 0;
  while (area_from < area_to && !is_digit_cell(p, area_from) &&
         (p.cells[area_from].cls & kCellClassMask) != kCellGrouping)
    ++area_from;
  int left = picture_digits_place(p, d, int_part, area_from, area_to);
  if (int_part.empty()) left = p.point_cell - 1;  // the number starts at its point
  // Grouping cells left of the number carry no digits.
  for (int k = area_from; k < left; ++k) d[k] = ' ';
  const uint16_t nf = p.numeric_flags;
  if (nf & kNumFill) {
    char fc = p.fill_char == '_' ? ' ' : p.fill_char;
    for (int k = area_from; k < left; ++k) d[k] = fc;
  }
  if (nf & kNumFloating) {
    int k = left - 1;
    if (negative && (nf & kNumLeadingSign)) d[k--] = p.lead_sign_char;
    if (nf & kNumCurrencyFront) {
      int len = nf & kNumCurrencyLengthMask;
      for (int c = len - 1; c >= 0 && k >= 0; --c) d[k--] = p.currency[c];
    }
    for (; k >= 0; --k) d[k] = ' ';
  } else if (nf & kNumLeadingSign) {
    d[p.lead_sign_cell - 1] = negative ? p.lead_sign_char : ' ';
  }
  if (nf & kNumTrailingSign) d[p.trail_sign_cell - 1] = negative ? p.trail_sign_char : ' ';
}

void format_scientific(std::string_view value, const CompiledPicture& p, char* d) {
  picture_literal_fill(p, d);
  Number v;
  if (!number_text_scan(value, v)) return picture_fill_blanks(p, d);
  if (v.digits.empty() && p.blank_when_zero()) return picture_fill_blanks(p, d);
  const int m = p.count, frac = p.setting;
  const size_t shown = size_t(m) + frac;
  std::string mant;
  long exp = 0;
  if (v.digits.empty()) {
    mant.assign(shown, '0');
  } else {
    exp = v.point - m;
    mant = v.digits.substr(0, std::min(shown, v.digits.size()));
    mant.resize(shown, '0');
    if (shown < v.digits.size() && v.digits[shown] >= '5') {
      long k = long(mant.size()) - 1;
      while (k >= 0 && mant[k] == '9') mant[k--] = '0';
      if (k >= 0) {
        ++mant[k];
      } else {
        // Rounding added a digit: shift once more.
        mant.insert(mant.begin(), '1');
        mant.pop_back();
        ++exp;
      }
    }
  }
  if (exp > 999 || exp < -999) return picture_fill_stars(p, d);
  // Mantissa digit cells are every digit cell left of the exponent letter.
  int e_cell = 0;
  while (e_cell < p.width && (p.cells[e_cell].cls & kCellClassMask) != kCellExponentLetter) ++e_cell;
  picture_digits_place(p, d, mant, 0, e_cell);
  int first = 1;  // the sign cell is the leftmost
  d[first - 1] = v.negative && !v.digits.empty() ? '-' : ' ';
  std::string ed = std::to_string(exp < 0 ? -exp : exp);
  ed.insert(0, 3 - ed.size(), '0');
  int k = p.width - 1;
  for (int j = 2; j >= 0; --j) d[k--] = ed[j];
  d[k] = exp < 0 ? '-' : '+';
}

long parse_long(std::string_view value, bool* ok) {
  Number v;
  *ok = number_text_scan(value, v);
  if (!*ok || v.digits.empty()) return 0;
  if (v.point > 10 || v.point <= 0) {
    *ok = v.point <= 0;  // a fraction below 1 reads as 0
    return 0;
  }
  long r = 0;
  for (long k = 0; k < v.point; ++k) r = r * 10 + (size_t(k) < v.digits.size() ? v.digits[k] - '0' : 0);
  return v.negative ? -r : r;
}

// Copies text into cells [at, at + text.size()).
void put_text(char* d, int at, std::string_view text) {
  if (!text.empty()) std::memcpy(d + at, text.data(), text.size());
}

// Moves d[from..width) left over its leading blanks, padding with blanks.
void squeeze_left(char* d, int from, int width) {
  int k = from;
  while (k < width && d[k] == ' ') ++k;
  if (k == from) return;
  std::memmove(d + from, d + k, size_t(width - k));
  std::memset(d + width - (k - from), ' ', size_t(k - from));
}

void format_date(std::string_view value, const CompiledPicture& p, char* d) {
  picture_literal_fill(p, d);
  bool ok = false;
  long date = parse_long(value, &ok);
  if (date == 0 && p.blank_when_zero()) return picture_fill_blanks(p, d);
  uint16_t month = 0, day = 0, year = 0;
  if (!ok || date < kDateFirst || date > kDateLast || date_to_parts(StandardDate(date), month, day, year) != 0)
    return;
  long y2 = year % 100, digits = 0;
  switch (p.count) {
    case 1: digits = month * 10000L + day * 100L + y2; break;
    case 2: digits = month * 1000000L + day * 10000L + year; break;
    case 3: case 4: case 8: digits = day * 10000L + year; break;
    case 5: digits = day * 10000L + month * 100L + y2; break;
    case 6: digits = day * 1000000L + month * 10000L + year; break;
    case 7: digits = day * 100L + y2; break;
    case 9: case 11: digits = y2 * 10000L + month * 100L + day; break;
    case 10: case 12: digits = year * 10000L + month * 100L + day; break;
  }
  std::string text = std::to_string(digits);
  if (p.count == 9 || p.count == 11) text.insert(0, 6 - std::min<size_t>(6, text.size()), '0');
  picture_digits_place(p, d, text, 0, p.width);
  switch (p.count) {
    case 3: put_text(d, 0, short_month_name(month)); break;
    case 7: case 8: put_text(d, 3, short_month_name(month)); break;
    case 4: {
      std::string_view name = long_month_name(month).substr(0, 9);
      std::memset(d, ' ', 9);
      put_text(d, 9 - int(name.size()), name);
      if (d[12] == ' ') {
        // A blank separator: the year follows the day after one blank.
        squeeze_left(d, 13, p.width);
      }
      squeeze_left(d, 10, p.width);
      squeeze_left(d, 0, p.width);
      break;
    }
  }
}

void format_time(std::string_view value, const CompiledPicture& p, char* d) {
  picture_literal_fill(p, d);
  bool ok = false;
  long t = parse_long(value, &ok);
  if (t == 0 && p.blank_when_zero()) return picture_fill_blanks(p, d);
  uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
  if (!ok || t < kTimeFirst || t > kTimeLast ||
      time_to_parts(StandardTime(t), hour, minute, second, hundredths) != 0)
    return;
  long digits = 0;
  std::string_view word;
  switch (p.count) {
    case 1: case 2:
      if (hour == 0 && minute == 0) hour = 24;
      digits = hour * 100L + minute;
      break;
    case 4:
      if (hour == 0 && minute == 0 && second == 0) hour = 24;
      digits = hour * 10000L + minute * 100L + second;
      break;
    case 3:
      if (hour < 12) {
        word = am_word();
      } else {
        word = pm_word();
        hour -= 12;
      }
      if (hour == 0) hour = 12;
      digits = hour * 100L + minute;
      break;
  }
  std::string text = std::to_string(digits);
  picture_digits_place(p, d, text, 0, p.width);
  // Blank digit cells up to the first digit show "0" (the hour's tens stay
  // blank except in T2).
  for (int k = p.count == 2 ? 0 : 1; k < p.width; ++k) {
    if (!is_digit_cell(p, k)) continue;
    if (d[k] != ' ') break;
    d[k] = '0';
  }
  if (p.count == 3) {
    std::string_view w = word.substr(0, 2);
    put_text(d, p.width - 2, w);
  }
}

void format_string(std::string_view value, const CompiledPicture& p, char* d) {
  picture_fill_blanks(p, d);
  size_t nul = value.find('\0');
  if (nul != std::string_view::npos) value = value.substr(0, nul);
  if (!value.empty()) std::memcpy(d, value.data(), std::min<size_t>(value.size(), p.width));
}

void format_pattern(std::string_view value, const CompiledPicture& p, char* d) {
  picture_literal_fill(p, d);
  // The value's digits: non-digits dropped, fraction cut at the point; an
  // exponent E[sign]digits scales the digits (a negative one gives 0).
  std::string whole, fraction;
  bool point = false;
  long exp = 0;
  bool exp_negative = false;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (is_digit(c)) {
      (point ? fraction : whole).push_back(c);
    } else if (c == '.') {
      point = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < value.size()) {
      size_t j = i + 1;
      bool neg = false;
      if (value[j] == '-' || value[j] == '+') neg = value[j++] == '-';
      if (j >= value.size() || !is_digit(value[j])) continue;
      for (; j < value.size() && is_digit(value[j]); ++j)
        exp = std::min(exp * 10 + (value[j] - '0'), kExponentClamp);
      exp_negative = neg;
      i = j - 1;
      break;
    }
  }
  if (exp_negative) {
    whole.clear();
  } else if (exp > 0) {
    size_t need = size_t(exp);
    if (whole.size() + need > 1024) {
      whole.assign(1024, '1');  // far more than any display holds
    } else {
      fraction.resize(std::max(fraction.size(), need), '0');
      whole += fraction.substr(0, need);
    }
  }
  size_t lead = whole.find_first_not_of('0');
  std::string digits = lead == std::string::npos ? "" : whole.substr(lead);
  if (digits.size() > p.digit_cells) return picture_fill_stars(p, d);
  if (digits.empty() && p.blank_when_zero()) return picture_fill_blanks(p, d);
  picture_digits_place(p, d, digits, 0, p.width);
  // In each run of digit cells, the cells before the first non-zero digit
  // show "0" in a "#" cell and a blank in a "<" cell.
  bool leading = true;
  for (int k = 0; k < p.width; ++k) {
    if (!is_digit_cell(p, k)) {
      leading = true;
      continue;
    }
    if (!leading) continue;
    if (d[k] != ' ' && d[k] != '0') {
      leading = false;
      continue;
    }
    d[k] = (p.cells[k].cls & kCellZeroBlank) ? ' ' : '0';
  }
}

}  // namespace

void picture_format(std::string_view value, const CompiledPicture& picture, char* display) {
  char* d = display;
  if (picture.width == 0) {  // a picture that failed to compile shows nothing
    d[0] = '\0';
    return;
  }
  switch (picture.kind()) {
    case kPictureNumeric: format_numeric(value, picture, d); break;
    case kPictureScientific: format_scientific(value, picture, d); break;
    case kPictureDate: format_date(value, picture, d); break;
    case kPictureTime: format_time(value, picture, d); break;
    case kPicturePattern: format_pattern(value, picture, d); break;
    case kPictureString: format_string(value, picture, d); break;
    default: picture_fill_blanks(picture, d); break;
  }
  d[picture.width] = '\0';
}

std::string picture_format(std::string_view value, const CompiledPicture& picture) {
  char buf[256];
  picture_format(value, picture, buf);
  return std::string(buf, picture.width);
}

}  // namespace zano
