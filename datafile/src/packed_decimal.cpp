#include "datafile/packed_decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zano {
namespace {

constexpr uint64_t kPow10[20] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull,
                                 1000000000000000000ull,
                                 10000000000000000000ull};

// Digit t (from 0, most significant first) sits in byte (t + 1) / 2: the low
// nibble for even t, the high nibble for odd t.
inline void put_nibble(uint8_t* p, size_t t, unsigned v) {
  uint8_t& b = p[(t + 1) / 2];
  if (t & 1)
    b = uint8_t((b & 0x0F) | (v << 4));
  else
    b = uint8_t((b & 0xF0) | (v & 0x0F));
}

inline unsigned get_nibble(const uint8_t* p, size_t t) {
  uint8_t b = p[(t + 1) / 2];
  return (t & 1) ? unsigned(b >> 4) : unsigned(b & 0x0F);
}

inline double pow10(int e) { return std::pow(10.0, e); }

// Floor of a quotient that should be one decimal digit. Float error can push it
// to 10 (or below 0); a nibble above 9 would damage the field, so clamp.
inline unsigned digit_of(double q) {
  double f = std::floor(q);
  if (!(f > 0)) return 0;
  if (f > 9) return 9;
  return unsigned(f);
}

// Rounds to 14 significant decimal digits: the precision the stored values have
// always been read back with.
double round_14_digits(double q) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.13e", q);
  return std::strtod(buf, nullptr);
}

uint64_t magnitude(int64_t v) { return v < 0 ? 0 - uint64_t(v) : uint64_t(v); }

// Reduces value x 10^-scale to at most `decimals` places, halves away from zero.
void reduce_scale(uint64_t& mag, uint8_t& scale, uint8_t decimals) {
  if (scale <= decimals) return;
  unsigned diff = unsigned(scale) - decimals;
  scale = decimals;
  if (diff >= 20) {  // 10^20 > 2 x 2^63: everything rounds to zero
    mag = 0;
    return;
  }
  uint64_t div = kPow10[diff];
  uint64_t q = mag / div;
  if (mag % div >= div / 2) ++q;
  mag = q;
}

// True when mag x 10^-scale (scale <= decimals) fits `digits` integer places.
bool fits(uint64_t mag, uint8_t scale, uint8_t digits) {
  unsigned places = unsigned(digits) + scale;
  return places >= 20 || mag < kPow10[places];
}

void write_scaled(uint64_t mag, uint8_t scale, bool negative, uint8_t* dest, uint8_t digits,
                  uint8_t decimals) {
  std::memset(dest, 0, packed_decimal_size(digits, decimals));
  bool any = false;
  for (int k = 0; mag != 0; ++k, mag /= 10) {
    int t = int(digits) - 1 - k + scale;
    if (t < 0) break;  // above the integer places: lost
    unsigned d = unsigned(mag % 10);
    put_nibble(dest, size_t(t), d);
    any |= d != 0;
  }
  if (negative && any) dest[0] |= 0x80;
}

}  // namespace

void decimal_from_real(double value, uint8_t* dest, uint8_t digits, uint8_t decimals) {
  std::memset(dest, 0, packed_decimal_size(digits, decimals));
  if (!std::isfinite(value)) return;
  double x = value;
  bool negative = false;
  if (x < 0) {
    negative = true;
    x = -x;
  }
  double unit = pow10(-int(decimals));
  x += 0.5 * unit;
  if (x < unit) return;
  x = std::fmod(x, pow10(digits));
  size_t t = 0;
  bool any = false;
  for (int p = int(digits) - 1; p >= 0; --p) {
    double w = pow10(p);
    unsigned d = digit_of(x / w);
    x -= d * w;
    if (x < 0) x = 0;
    put_nibble(dest, t++, d);
    any |= d != 0;
  }
  for (int i = 1; i <= int(decimals); ++i) {
    double w = pow10(i);
    unsigned d = digit_of(x * w);
    x -= d / w;
    if (x < 0) x = 0;
    put_nibble(dest, t++, d);
    any |= d != 0;
  }
  // All kept digits zero (the value was a multiple of 10^digits): no sign, so
  // that a negative zero is never written.
  if (negative && any) dest[0] |= 0x80;
}

double decimal_to_real(const uint8_t* src, uint8_t digits, uint8_t decimals) {
  double v = 0;
  size_t t = 0;
  for (int p = int(digits) - 1; p >= 0; --p) v += get_nibble(src, t++) * pow10(p);
  for (int i = 1; i <= int(decimals); ++i) v += get_nibble(src, t++) * pow10(-i);
  if (src[0] & 0x80) v = -v;
  if (decimals == 0) return std::trunc(v + (v < 0 ? -0.5 : 0.5));
  // Round to the nearest multiple of the unit through a 14-digit normalisation,
  // which removes the noise of the digit sum above.
  double scale = pow10(decimals);
  double q = v * scale * 10;
  if (!std::isfinite(q)) return v;
  q = round_14_digits(q);
  q = std::trunc(q + (q < 0 ? -5 : 5));
  q = std::trunc(q / 10);
  return q / scale;
}

void decimal_from_scaled(int64_t value, uint8_t scale, uint8_t* dest, uint8_t digits,
                         uint8_t decimals) {
  uint64_t mag = magnitude(value);
  reduce_scale(mag, scale, decimals);
  write_scaled(mag, scale, value < 0, dest, digits, decimals);
}

DecimalStatus decimal_from_scaled_checked(int64_t value, uint8_t scale, uint8_t* dest,
                                          uint8_t digits, uint8_t decimals) {
  uint64_t mag = magnitude(value);
  reduce_scale(mag, scale, decimals);
  if (!fits(mag, scale, digits)) return DecimalStatus::kTooLarge;
  write_scaled(mag, scale, value < 0, dest, digits, decimals);
  return DecimalStatus::kOk;
}

DecimalStatus decimal_to_scaled(const uint8_t* src, uint8_t digits, uint8_t decimals,
                                uint8_t scale, int64_t* out) {
  *out = 0;
  const size_t n = size_t(digits) + decimals;
  for (size_t t = 0; t < n; ++t)
    if (get_nibble(src, t) > 9) return DecimalStatus::kBadDigit;
  constexpr uint64_t kLimit = uint64_t(INT64_MAX);
  // Digit t stands for 10^(digits - 1 - t); it counts when that is at least 10^-scale.
  const size_t keep = std::min(n, size_t(digits) + scale);
  uint64_t r = 0;
  for (size_t t = 0; t < keep; ++t) {
    if (r > (kLimit - 9) / 10) {
      if (r > kLimit / 10) return DecimalStatus::kTooLarge;
      uint64_t next = r * 10 + get_nibble(src, t);
      if (next > kLimit) return DecimalStatus::kTooLarge;
      r = next;
    } else {
      r = r * 10 + get_nibble(src, t);
    }
  }
  if (scale > decimals) {
    for (unsigned i = decimals; i < scale && r != 0; ++i) {
      if (r > kLimit / 10) return DecimalStatus::kTooLarge;
      r *= 10;
    }
  } else if (keep < n && get_nibble(src, keep) >= 5) {
    if (r == kLimit) return DecimalStatus::kTooLarge;
    ++r;
  }
  *out = (src[0] & 0x80) ? -int64_t(r) : int64_t(r);
  return DecimalStatus::kOk;
}

}  // namespace zano
