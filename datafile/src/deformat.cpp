// Reading display text back into value texts, and number texts.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

#include "datafile/collate.h"
#include "datafile/dates.h"
#include "datafile/picture.h"
#include "picture_internal.h"

namespace zano {

namespace {

using picture_detail::compare_nocase;
using picture_detail::is_upper_letter;

constexpr size_t kMaxDisplay = 300;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool has_digit(std::string_view s) { return std::any_of(s.begin(), s.end(), is_digit); }

// Drops a dangling exponent letter (and its sign) so the text stays a number.
void drop_open_exponent(std::string& s) {
  // The sign goes first so that the E before it becomes the last character: "12E-" turns into
  // "12E" and then "12".
  if (!s.empty() && (s.back() == '-' || s.back() == '+') && s.size() >= 2 && s[s.size() - 2] == 'E')
    s.pop_back();
  if (!s.empty() && s.back() == 'E') s.pop_back();
}

// Picks a number out of loosely typed text in one pass, with flags telling whether a sign, point
// or E is still allowed. Blanks, commas, $ and + are skipped, so "$1,234.50" gives "1234.50". An
// unexpected character makes the status invalid but reading goes on: "12a3" still gives "123".
DeformatResult free_number(std::string_view s) {
  DeformatResult r;
  std::string out;
  bool sign = false, point = false, digit = false, exp = false, exp_sign = false,
       exp_digit = false;
  for (char c : s) {
    if (c == '-' && !exp && !sign && !digit && !point) {
      out.push_back('-');
      sign = true;
    } else if (c == '-' && exp && !exp_sign && !exp_digit) {
      out.push_back('-');
      exp_sign = true;
    } else if (c == '.' && !point && !exp) {
      out.push_back('.');
      point = true;
    } else if (c == '0' && !digit && !point) {
      // a leading zero
    } else if ((c == 'E' || c == 'e') && digit && !exp) {
      out.push_back('E');
      exp = true;
    } else if (is_digit(c)) {
      out.push_back(c);
      (exp ? exp_digit : digit) = true;
    } else if (c != ' ' && c != ',' && c != '$' && c != '+') {
      r.status = DeformatStatus::invalid;
    }
  }
  if (!has_digit(out)) {
    // Leading zeros alone ("000") are a plain 0; anything else was unreadable.
    out = sign ? "-0" : "0";
  } else {
    drop_open_exponent(out);
  }
  r.value = std::move(out);
  return r;
}

// Reads the display by position: the class of the picture's cell k decides how character k is
// treated. That needs s to be no longer than the picture's width, which picture_deformat ensures.
// A minus or opening parenthesis is remembered and becomes a leading minus at the end.
DeformatResult numeric_text(std::string_view s, const CompiledPicture& p) {
  DeformatResult r;
  std::string out;
  bool negative = false, drop_zeros = true, point = false, exp = false, digit = false;
  std::string_view currency(p.currency, p.numeric_flags & kNumCurrencyLengthMask);
  if (p.kind() != kPictureNumeric) currency = {};
  for (size_t k = 0; k < s.size(); ++k) {
    char c = s[k];
    if (c == '*') r.status = DeformatStatus::invalid;
    switch (p.cells[k].cls & kCellClassMask) {
      case kCellGrouping: case kCellLeadingSign: case kCellTrailingSign:
        if (c == '-' || c == '(') negative = true;
        break;
      case kCellDigit: case kCellExponentDigit:
        if (c == '-' || c == '(') {
          negative = true;
          break;
        }
        if (c == ' ') c = '0';
        if (!is_digit(c)) {
          bool expected = c == ')' || c == '+' || c == p.point_char ||
                          currency.find(c) != std::string_view::npos ||
                          (c == ',' || c == '.');
          if (!expected) r.status = DeformatStatus::invalid;
          break;
        }
        // Zeros and blanks vanish until a nonzero digit or the decimal point is met, so "  07"
        // gives "7".
        if (c == '0' && drop_zeros) break;
        drop_zeros = false;
        out.push_back(c);
        if (!exp) digit = true;
        break;
      case kCellDecimalPoint:
        if (exp) break;
        // The point comes from the picture, whatever character stands there. With no digit before
        // it a 0 is put in, and the zeros after it are kept, so a blank, the point and 05 become
        // "0.05".
        if (!digit) out.push_back('0');
        out.push_back('.');
        point = true;
        drop_zeros = false;
        digit = true;
        break;
      case kCellExponentLetter:
        if (exp) break;
        if (!digit) out.push_back('0');
        // Trimming has to come before the E is added, because trim_fraction_zeros leaves text with
        // an exponent alone: 1.50 becomes "1.5E" here.
        if (point) trim_fraction_zeros(out);
        out.push_back('E');
        exp = true;
        drop_zeros = true;
        break;
      case kCellExponentSign:
        if (exp && (c == '-' || c == '+')) out.push_back(c);
        break;
      default:
        break;
    }
  }
  if (!has_digit(out)) {
    out = "0";
  } else if (exp) {
    // Exponent digits that were all zeros.
    if (!is_digit(out.back())) out.push_back('0');
  }
  if (!exp) trim_fraction_zeros(out);
  if (negative) out.insert(out.begin(), '-');
  r.value = std::move(out);
  return r;
}

// The next digit run at or after `pos`: its value (text_to_long) and length.
struct Run {
  long value = 0;
  size_t digits = 0;
  size_t end = 0;
  bool error = false;
};

// Leaves pos just after the digits found, so repeated calls walk through the parts of a date or
// time whatever separates them. A run holds digits alone, so text_to_long reads it as decimal and
// reports an error just for values above 2147483647.
bool next_run(std::string_view s, size_t& pos, Run& run) {
  while (pos < s.size() && !is_digit(s[pos])) ++pos;
  if (pos >= s.size()) return false;
  size_t start = pos;
  while (pos < s.size() && is_digit(s[pos])) ++pos;
  run.digits = pos - start;
  run.end = pos;
  run.value = text_to_long(s.substr(start, run.digits), &run.error);
  return true;
}

// A typed year: one or two digits fall in the 100 years ending ten years
// after the reference year; longer years stand as typed.
long windowed_year(long year, size_t digits, int reference_year) {
  if (digits > 2) return year;
  long end = long(reference_year) + 10;
  // With reference year 2024 the window ends at 2034: 34 gives back = 0 and so 2034, while 35
  // gives back = 99 and so 1935. The added 100 keeps the remainder from being negative.
  long back = ((end - year) % 100 + 100) % 100;
  return end - back;
}

DeformatResult date_from_values(long month, long day, long year, size_t year_digits,
                                int reference_year) {
  DeformatResult r{"0", DeformatStatus::invalid};
  long y = windowed_year(year, year_digits, reference_year);
  // The ranges are checked while the values are still long, since the casts below would wrap 65537
  // to 1. Days that a month lacks, such as 30 February, pass here and are caught by
  // date_from_parts.
  if (month < 1 || month > 12 || day < 1 || day > 31 || y < 1801 || y > 2099) return r;
  StandardDate d = date_from_parts(uint16_t(month), uint16_t(day), uint16_t(y));
  if (d < 0) return r;
  return {std::to_string(d), DeformatStatus::ok};
}

// Turns a date display into the text of its day number. p.count selects the layout, which fixes
// the order of the parts; separators are skipped, so 3/15/24 and 3-15-24 read alike. A failure
// returns "0" with invalid status.
DeformatResult date_text(std::string_view s, const CompiledPicture& p, int reference_year) {
  DeformatResult bad{"0", DeformatStatus::invalid};
  size_t pos = 0;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  // Nothing typed at all: no date.
  bool any = has_digit(s.substr(pos));
  if (!any) {
    bool only_literals = true;
    for (size_t k = 0; k < s.size(); ++k)
      if (s[k] != ' ' && s[k] != p.cells[k].ch) only_literals = false;
    return {"0", only_literals ? DeformatStatus::ok : DeformatStatus::invalid};
  }
  Run a, b, c;
  switch (p.count) {
    case 1: case 2: case 5: case 6: case 9: case 10: {
      if (!next_run(s, pos, a) || !next_run(s, pos, b) || !next_run(s, pos, c)) return bad;
      if (a.error || b.error || c.error) return bad;
      if (p.count <= 2) return date_from_values(a.value, b.value, c.value, c.digits, reference_year);
      if (p.count <= 6) return date_from_values(b.value, a.value, c.value, c.digits, reference_year);
      return date_from_values(b.value, c.value, a.value, a.digits, reference_year);
    }
    case 3: case 4: {
      size_t digit_pos = 0;
      int month = month_from_name(s.substr(pos), &digit_pos);
      if (month == 0) return bad;
      pos += digit_pos;
      if (!next_run(s, pos, a) || !next_run(s, pos, b) || a.error || b.error) return bad;
      return date_from_values(month, a.value, b.value, b.digits, reference_year);
    }
    case 7: case 8: {
      if (!next_run(s, pos, a) || a.error) return bad;
      while (pos < s.size() && !is_letter(s[pos])) ++pos;
      size_t digit_pos = 0;
      int month = month_from_name(s.substr(pos), &digit_pos);
      if (month == 0) return bad;
      pos += digit_pos;
      if (!next_run(s, pos, b) || b.error) return bad;
      return date_from_values(month, a.value, b.value, b.digits, reference_year);
    }
    case 11: case 12: {
      if (!next_run(s, pos, a) || a.error) return bad;
      // One run holds year, month and day together, so the year's length is what exceeds the last
      // four digits: "240315" has a two-digit year that goes through the window, "20240315" a
      // four-digit year that does not.
      size_t year_digits = a.digits > 4 ? a.digits - 4 : 0;
      return date_from_values((a.value / 100) % 100, a.value % 100, a.value / 10000, year_digits,
                              reference_year);
    }
  }
  return bad;
}

// Turns a time display into the text of its time number. A display that reads as zero gives "0",
// meaning no time, while hour 24 gives "1", the number of midnight.
DeformatResult time_text(std::string_view s, const CompiledPicture& p) {
  size_t pos = 0;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  if (!has_digit(s.substr(pos))) {
    bool only_literals = true;
    for (size_t k = 0; k < s.size(); ++k)
      if (s[k] != ' ' && s[k] != p.cells[k].ch && !is_letter(s[k])) only_literals = false;
    return {"0", only_literals ? DeformatStatus::ok : DeformatStatus::invalid};
  }
  Run a, b, c;
  long hour = 0, minute = 0, second = 0;
  bool error = false;
  if (p.count == 2) {
    if (next_run(s, pos, a)) {
      hour = a.value / 100;
      minute = a.value % 100;
      error = a.error;
    }
  } else {
    if (next_run(s, pos, a)) hour = a.value, error |= a.error;
    if (next_run(s, pos, b)) minute = b.value, error |= b.error;
    if (p.count == 4 && next_run(s, pos, c)) second = c.value, error |= c.error;
  }
  if (p.count == 3) {
    while (pos < s.size() && !is_letter(s[pos])) ++pos;
    if (pos < s.size()) {
      // "pm" typed in lower case is afternoon too.
      if (upper_char(uint8_t(s[pos])) == 'P') {
        if (hour != 12) hour += 12;
      } else if (hour == 12) {
        // 12 am becomes 24 for now, which carries it past the zero test below; it is then set back
        // to 0, and "12:00am" yields "1".
        hour = 24;
      }
    }
  }
  if (hour == 0 && minute == 0 && second == 0 && !error) return {"0", DeformatStatus::ok};
  if (hour == 24) hour = 0;
  DeformatResult bad{"0", DeformatStatus::invalid};
  if (error || hour > 23 || minute > 59 || second > 59) return bad;
  StandardTime t = time_from_parts(uint16_t(hour), uint16_t(minute), uint16_t(second), 0);
  if (t < 0) return bad;
  return {std::to_string(t), DeformatStatus::ok};
}

// Keeps what stands in digit cells, so literals vanish from the value. Blanks read as 0; another
// non-digit does too but makes the status invalid. Zeros in zero-blank cells are left out until a
// nonzero digit has been met, while zeros in other digit cells stay.
DeformatResult pattern_text(std::string_view s, const CompiledPicture& p) {
  DeformatResult r;
  std::string out;
  bool significant = false;
  for (size_t k = 0; k < s.size(); ++k) {
    if ((p.cells[k].cls & kCellClassMask) != kCellDigit) continue;
    char c = s[k];
    if (!is_digit(c)) {
      if (c != ' ') r.status = DeformatStatus::invalid;
      c = '0';
    }
    if (c != '0') significant = true;
    if (c == '0' && !significant && (p.cells[k].cls & kCellZeroBlank)) continue;  // a blank
    out.push_back(c);
  }
  r.value = out.empty() ? "0" : out;
  return r;
}

}  // namespace

// The length is cut to the picture's width before dispatch, because the readers index the
// picture's cells by character position; text beyond it is ignored. Without a picture, or with one
// of zero width or another kind, the text is read as a free number.
DeformatResult picture_deformat(std::string_view display, const CompiledPicture* picture,
                                int reference_year) {
  size_t n = std::min(display.size(), kMaxDisplay);
  if (picture && picture->width > 0) n = std::min<size_t>(n, picture->width);
  std::string_view s = display.substr(0, n);
  if (!picture || picture->width == 0) return free_number(s);
  switch (picture->kind()) {
    case kPictureNumeric: case kPictureScientific: return numeric_text(s, *picture);
    case kPictureDate: return date_text(s, *picture, reference_year);
    case kPictureTime: return time_text(s, *picture);
    case kPicturePattern: return pattern_text(s, *picture);
    default: return free_number(s);
  }
}

// The first letter settles the month where it is unique. J, M and A compare three letters and
// otherwise fall back to July, May and August, so "Ju" is 7. digit_pos may be null; it is set even
// when the month is unknown, to the text's length if there is no digit.
int month_from_name(std::string_view text, size_t* digit_pos) {
  auto starts = [&](const char* name) {
    return text.size() >= 3 && compare_nocase(text.data(), name, 3) == 0;
  };
  int month = 0;
  if (!text.empty() && is_upper_letter(text[0])) {
    switch (upper_ascii(text[0])) {
      case 'F': month = 2; break;
      case 'S': month = 9; break;
      case 'O': month = 10; break;
      case 'N': month = 11; break;
      case 'D': month = 12; break;
      case 'J': month = starts("JAN") ? 1 : starts("JUN") ? 6 : 7; break;
      case 'M': month = starts("MAR") ? 3 : 5; break;
      case 'A': month = starts("APR") ? 4 : 8; break;
      default: month = 0;
    }
  }
  if (digit_pos) {
    size_t k = 0;
    while (k < text.size() && !is_digit(text[k])) ++k;
    *digit_pos = k;
  }
  return month;
}

// "12.500" becomes "12.5" and "12.00" becomes "12.0", keeping one zero after the point. Without a
// point the zeros belong to the whole number, and with an E they may belong to the exponent, so
// such text is left alone.
size_t trim_fraction_zeros(std::string& text) {
  if (text.find('.') == std::string::npos || text.find_first_of("Ee") != std::string::npos)
    return text.size();
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.push_back('0');
  return text.size();
}

// A final B, O or H picks binary, octal or hexadecimal: "101B" is 5, "17O" is 15, "1FH" is 31.
// Blank text is 0 without error. A bad digit or an overflow stops the reading with the error set
// and the value so far, so "12X" gives 12.
int32_t text_to_long(std::string_view text, bool* error) {
  bool err = false;
  std::string t(text);
  for (char& c : t) c = upper_ascii(c);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  int radix = 10;
  if (!t.empty()) {
    char last = t.back();
    if (last == 'B' || last == 'O' || last == 'H') {
      radix = last == 'B' ? 2 : last == 'O' ? 8 : 16;
      t.pop_back();
      if (t.empty()) err = true;
    } else if (!is_digit(last)) {
      err = true;
    }
  }
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  int64_t v = 0;
  // A negative number may go one further, to -2147483648. The 64-bit accumulator leaves room to
  // compare before anything overflows.
  const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
  for (; i < t.size(); ++i) {
    char c = t[i];
    int dv = is_digit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    if (dv >= radix) break;
    int64_t next = v * radix + dv;
    if (next > limit) {
      err = true;
      break;
    }
    v = next;
  }
  if (i < t.size()) err = true;
  if (error) *error = err;
  return int32_t(negative ? -v : v);
}

// The double lets values go past 32 bits. A bad digit stops with the value so far and an error.
double radix_text_to_real(char radix, std::string_view digits, bool* error) {
  int base = 0;
  switch (upper_ascii(radix)) {
    case 'B': base = 2; break;
    case 'O': base = 8; break;
    case 'H': base = 16; break;
  }
  bool err = base == 0;
  double v = 0;
  for (size_t i = 0; base != 0 && i < digits.size(); ++i) {
    char c = upper_ascii(digits[i]);
    int dv = is_digit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    if (dv >= base) {
      err = true;
      break;
    }
    v = v * base + dv;
  }
  if (error) *error = err;
  return v;
}

double text_to_real(std::string_view text, bool* error, bool* point_or_exponent) {
  bool err = false;
  std::string t(text.substr(0, 99));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  for (char& c : t) c = upper_ascii(c);
  if (point_or_exponent) *point_or_exponent = t.find_first_of(".E") != std::string::npos;
  auto done = [&](double v) {
    if (error) *error = err;
    return v;
  };
  if (t.empty()) return done(0);
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  char last = t.back();
  if (last == 'B' || last == 'H' || last == 'O') {
    bool e = false;
    // Trailing blanks are gone, so i stops at or before the suffix letter and the length cannot go
    // below zero. A sign is not a digit in this form and gives an error.
    double v = radix_text_to_real(last, std::string_view(t).substr(i, t.size() - 1 - i), &e);
    err = e;
    return done(v);
  }
  if (last == 'E') {
    err = true;
    return done(0);
  }
  // A decimal number: [sign]digits[.digits][E[sign]digits], read without
  // regard to the locale.
  std::string clean;
  // from_chars accepts a leading minus but not a leading plus, so the plus is skipped.
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    if (t[i] == '-') clean.push_back('-');
    ++i;
  }
  bool digits = false;
  while (i < t.size() && is_digit(t[i])) clean.push_back(t[i++]), digits = true;
  if (i < t.size() && t[i] == '.') {
    clean.push_back(t[i++]);
    while (i < t.size() && is_digit(t[i])) clean.push_back(t[i++]), digits = true;
  }
  if (!digits) {
    err = true;
    return done(0);
  }
  bool exp_negative = false;
  if (i < t.size() && t[i] == 'E') {
    size_t j = i + 1;
    std::string e = "e";
    if (j < t.size() && (t[j] == '-' || t[j] == '+')) {
      exp_negative = t[j] == '-';
      e.push_back(t[j++]);
    }
    // The exponent joins clean once it has a digit. Without one, as in "12E+", i stays at the E,
    // which sets the error while the value remains 12.
    if (j < t.size() && is_digit(t[j])) {
      while (j < t.size() && is_digit(t[j])) e.push_back(t[j++]);
      clean += e;
      i = j;
    }
  }
  if (i < t.size()) err = true;
  double v = 0;
  auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v);
  // Out of range, from_chars leaves v untouched, so the exponent's sign tells the cases apart:
  // 1E-999 gives 0 and 1E999 the largest double, both with an error.
  if (res.ec == std::errc::result_out_of_range) {
    err = true;
    v = exp_negative ? 0.0 : (clean[0] == '-' ? -DBL_MAX : DBL_MAX);
  } else if (res.ec != std::errc()) {
    err = true;
    v = 0;
  }
  return done(v);
}

}  // namespace zano
