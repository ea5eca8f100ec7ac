// Stored form of DECIMAL fields, in which every money amount and counter lives.
//
// A field of d digits before the point and m after it takes (d + m) / 2 + 1
// bytes. Bit 7 of byte 0 is the sign (set = negative), bits 4-6 of byte 0 are
// zero, and the d + m digits follow as nibbles, most significant first: digit 1
// in the low nibble of byte 0, digit 2 in the high nibble of byte 1, digit 3 in
// the low nibble of byte 1, and so on. With an even digit total the last low
// nibble is unused (zero). Zero is all zero bytes; negative zero is never written.
//
// Two families of operations:
//  - decimal_from_real / decimal_to_real work through a double, exactly as the
//    file-conversion tool has always done (digits above the field's integer
//    places are dropped silently). Keep them for conversion; do not use them
//    for money arithmetic.
//  - decimal_from_scaled / decimal_to_scaled work on an integer that counts
//    units of 10^-scale (scale 2: cents) and are exact. The checked encoder
//    reports a value that does not fit the field's digits instead of cutting it.
// Where a scale is reduced (more decimal places given than stored, or fewer
// asked for than stored) the value is rounded half away from zero.
//
// Every function reads or writes exactly packed_decimal_size(digits, decimals)
// bytes at the pointer given; none allocates.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zano {

// The shape of one DECIMAL field, as its field descriptor declares it.
struct PackedDecimal {
  uint8_t digits = 0;    // d: digits before the decimal point
  uint8_t decimals = 0;  // m: digits after the decimal point

  // Bytes the stored form takes.
  constexpr size_t size() const { return (size_t(digits) + decimals) / 2 + 1; }
};

// Bytes taken by a DECIMAL field of `digits` + `decimals` digits.
constexpr size_t packed_decimal_size(uint8_t digits, uint8_t decimals) {
  return (size_t(digits) + decimals) / 2 + 1;
}

// Largest stored form (255 + 255 digits).
inline constexpr size_t kMaxPackedDecimalBytes = packed_decimal_size(255, 255);

// Writes the packed form of `value` into `dest`. The magnitude is rounded half
// away from zero at the last decimal place; digits above the `digits` integer
// places are lost (1234.5 into 3 + 2 digits stores 234.50). A value that rounds
// to zero, or whose kept digits are all zero, is stored as all zero bytes.
// NaN and infinities store zero. Never fails.
void decimal_from_real(double value, uint8_t* dest, uint8_t digits, uint8_t decimals);

// The stored value as a double, rounded to the nearest multiple of 10^-decimals
// (halves away from zero) through a 14-significant-digit normalisation, which
// removes the float noise of the digit sum: a value of more than 14 significant
// digits comes back with its last digits rounded. Nibbles above 9 (a damaged
// field) count with their nibble value.
double decimal_to_real(const uint8_t* src, uint8_t digits, uint8_t decimals);

// Result of the exact operations.
enum class DecimalStatus : uint8_t {
  kOk = 0,
  kTooLarge = 1,  // the value needs more integer digits than the field (or int64) has
  kBadDigit = 2,  // a stored digit nibble above 9: the field is damaged
};

// Exact encoding of value x 10^-scale (scale 2: `value` counts cents). When
// `scale` > `decimals` the value is rounded half away from zero to the field's
// decimal places. Digits above the field's integer places are lost, as in
// decimal_from_real. Zero is stored as all zero bytes. Never fails.
void decimal_from_scaled(int64_t value, uint8_t scale, uint8_t* dest, uint8_t digits,
                         uint8_t decimals);

// As decimal_from_scaled, but when the (rounded) value has a non-zero digit above
// the field's integer places it returns kTooLarge and leaves `dest` unchanged.
// Otherwise writes `dest` and returns kOk.
DecimalStatus decimal_from_scaled_checked(int64_t value, uint8_t scale, uint8_t* dest,
                                          uint8_t digits, uint8_t decimals);

// Exact decoding into units of 10^-scale. When `scale` < `decimals` the value is
// rounded half away from zero; when larger it is multiplied out. Returns kOk and
// sets *out; kTooLarge when the result's magnitude exceeds 2^63 - 1; kBadDigit
// when a digit nibble is above 9 (bits 4-6 of byte 0 and the unused last nibble
// are ignored). On any failure *out is 0. A stored negative zero reads as 0.
DecimalStatus decimal_to_scaled(const uint8_t* src, uint8_t digits, uint8_t decimals,
                                uint8_t scale, int64_t* out);

// Money shorthands: scale 2, `cents` in integer cents.
inline void decimal_from_cents(int64_t cents, uint8_t* dest, uint8_t digits, uint8_t decimals) {
  decimal_from_scaled(cents, 2, dest, digits, decimals);
}
inline DecimalStatus decimal_from_cents_checked(int64_t cents, uint8_t* dest, uint8_t digits,
                                                uint8_t decimals) {
  return decimal_from_scaled_checked(cents, 2, dest, digits, decimals);
}
inline DecimalStatus decimal_to_cents(const uint8_t* src, uint8_t digits, uint8_t decimals,
                                      int64_t* cents) {
  return decimal_to_scaled(src, digits, decimals, 2, cents);
}

}  // namespace zano
