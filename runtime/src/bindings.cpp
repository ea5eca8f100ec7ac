/*
 * Wraps program variables as Binding objects built from three functions: one reads the variable as
 * text, one stores text into it, and one returns a refusal message or an empty string. Numeric
 * text goes through text_to_scaled, which scales it by a power of ten without floating point, so
 * "12.30" becomes exactly 1230 cents. The functions hold references or pointers, so a bound
 * variable must outlive its Binding. Storing a number out of range silently keeps the old value,
 * and the third function supplies the message; text bindings leave it empty.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/entry.h"

namespace zano {
namespace {

// A value text ("-12.345", "1.5E3") as an exact count of hundredths, rounded
// half away from zero; false when it holds no number or does not fit.
bool text_to_scaled(std::string_view v, int places, int64_t& out) {
  bool neg = false;
  std::string digits;
  int point_shift = 0;  // digits after the point
  bool point = false, any = false;
  size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) neg = v[i++] == '-';
  for (; i < v.size(); ++i) {
    char c = v[i];
    if (c >= '0' && c <= '9') {
      digits += c;
      any = true;
      if (point) ++point_shift;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  int exp = 0;
  if (i < v.size() && (v[i] == 'E' || v[i] == 'e')) exp = std::atoi(std::string(v.substr(i + 1)).c_str());
  // Text without a digit, blank text included, counts as zero and succeeds.
  if (!any) {
    out = 0;
    return true;
  }
  // value = digits x 10^(exp - point_shift); scaled = value x 10^places.
  long shift = long(exp) - point_shift + places;
  size_t nz = digits.find_first_not_of('0');
  if (nz == std::string::npos) {
    out = 0;
    return true;
  }
  digits = digits.substr(nz);
  bool round_up = false;
  // A negative shift means more decimals than wanted, and the first dropped digit decides the
  // rounding. "-12.345" with 2 places gives digits 12345 and shift -1, so the 5 is dropped, 1234
  // becomes 1235 and the result is -1235. When more digits are dropped than exist, the value is
  // below a tenth of a unit and becomes 0.
  if (shift < 0) {
    size_t drop = size_t(-shift);
    if (drop > digits.size()) {
      out = 0;
      return true;
    }
    round_up = digits[digits.size() - drop] >= '5';
    digits.resize(digits.size() - drop);
    shift = 0;
  }
  // Eighteen digits stay below 10^18, so neither the multiplications nor the final round-up can
  // overflow int64_t.
  if (long(digits.size()) + shift > 18) return false;
  int64_t n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  for (long k = 0; k < shift; ++k) n *= 10;
  if (round_up) ++n;
  out = neg ? -n : n;
  return true;
}

// A scaled count as decimal text with its places ("-999.99").
std::string scaled_text(int64_t n, int places) {
  std::string digits = std::to_string(n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n));
  if (places > 0) {
    // Leaves at least one digit before the point: 5 with 2 places is padded to "005" and becomes
    // "0.05".
    if (digits.size() <= size_t(places)) digits.insert(0, size_t(places) + 1 - digits.size(), '0');
    digits.insert(digits.size() - size_t(places), ".");
  }
  return (n < 0 ? "-" : "") + digits;
}

template <class T>
Binding bind_integer(T& v) {
  constexpr int64_t lo = int64_t(std::numeric_limits<T>::min()), hi = int64_t(std::numeric_limits<T>::max());
  return {[&v] { return std::to_string(v); },
          [&v](std::string_view text) {
            int64_t n = 0;
            // With 0 places a fraction is rounded, so "2.5" stores 3.
            if (!text_to_scaled(text, 0, n)) return;
            if (n >= lo && n <= hi) v = T(n);  // a value past the range keeps the old one
          },
          [](std::string_view text) { return range_refusal(text, 0, lo, hi); }};
}

}  // namespace

Binding bind_text(std::string& s) {
  return {[&s] { return s; }, [&s](std::string_view t) { s = std::string(t); }, {}};
}

Binding bind_text(char* area, size_t length) {
  // The area has a fixed length and no terminator: reading returns trailing blanks too, and
  // storing cuts longer text and pads shorter text with spaces.
  return {[area, length] { return std::string(area, length); },
          [area, length](std::string_view t) {
            size_t n = std::min(t.size(), length);
            std::memcpy(area, t.data(), n);
            std::memset(area + n, ' ', length - n);
          },
          {}};
}

Binding bind_long(int32_t& v) { return bind_integer(v); }
Binding bind_short(int16_t& v) { return bind_integer(v); }
Binding bind_byte(uint8_t& v) { return bind_integer(v); }
Binding bind_int(int& v) { return bind_integer(v); }

Binding bind_cents(int64_t& cents) {
  return {[&cents] {
            int64_t a = cents < 0 ? -cents : cents;
            std::string frac = std::to_string(a % 100);
            if (frac.size() < 2) frac = "0" + frac;
            return std::string(cents < 0 ? "-" : "") + std::to_string(a / 100) + "." + frac;
          },
          [&cents](std::string_view t) {
            int64_t n = 0;
            if (text_to_scaled(t, 2, n)) cents = n;  // a value past the range keeps the old one
          },
          [](std::string_view t) {
            int64_t n = 0;
            return text_to_scaled(t, 2, n) ? std::string() : std::string("Amount too large: refused");
          }};
}

// An empty result means the value is accepted. With 2 places and highest 99999, "1000" scales to
// 100000 and gives "Amount beyond 999.99 refused".
std::string range_refusal(std::string_view value, int places, int64_t lowest, int64_t highest) {
  const char* what = places > 0 ? "Amount" : "Number";
  int64_t n = 0;
  if (!text_to_scaled(value, places, n)) {
    // Past 18 digits: beyond whichever end its sign points to.
    size_t p = value.find_first_not_of(' ');
    n = p != std::string_view::npos && value[p] == '-' ? std::numeric_limits<int64_t>::min()
                                                       : std::numeric_limits<int64_t>::max();
  }
  if (n > highest) return std::string(what) + " beyond " + scaled_text(highest, places) + " refused";
  if (n < lowest) return std::string(what) + " below " + scaled_text(lowest, places) + " refused";
  return {};
}

}  // namespace zano
