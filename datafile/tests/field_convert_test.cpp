/*
 * Checks field_convert_value, which turns the raw bytes of one field type into those of another
 * using only the two field shapes, with no pictures. Small builders make the shapes and the stored
 * bytes, and convert runs one conversion into a pre-filled buffer so that untouched bytes stay
 * visible. A table covers the type pairs, after which come unknown type codes and fields whose
 * length is shorter than their type needs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/field_types.h"

namespace zano {
namespace {

using Bytes = std::vector<uint8_t>;

FieldShape shape(FieldType t, uint16_t length, uint8_t digits = 0, uint8_t decimals = 0) {
  FieldShape s;
  s.type = uint8_t(t);
  s.length = length;
  s.digits = digits;
  s.decimals = decimals;
  return s;
}
FieldShape long_f() { return shape(FieldType::LONG, 4); }
FieldShape short_f() { return shape(FieldType::SHORT, 2); }
FieldShape byte_f() { return shape(FieldType::BYTE, 1); }
FieldShape real_f() { return shape(FieldType::REAL, 8); }
FieldShape string_f(uint16_t n) { return shape(FieldType::STRING, n); }
// The length follows from the digits, at two to a byte with the first half-byte for the sign. For
// 3 and 2 digits that is 6 half-bytes, or 3 bytes: -123.45 is stored as 81 23 45.
FieldShape decimal_f(uint8_t d, uint8_t m) {
  return shape(FieldType::DECIMAL, uint16_t(packed_decimal_size(d, m)), d, m);
}

Bytes l(int32_t v) {
  Bytes b(4);
  put_u32(b.data(), uint32_t(v));
  return b;
}
Bytes s16(int16_t v) {
  Bytes b(2);
  put_u16(b.data(), uint16_t(v));
  return b;
}
// Copies the bits through memcpy, since reading a double through an integer pointer is undefined.
// The low half is stored first.
Bytes r(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  Bytes b(8);
  put_u32(b.data(), uint32_t(bits));
  put_u32(b.data() + 4, uint32_t(bits >> 32));
  return b;
}
Bytes t(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The buffer is exactly as long as the output field, and the fill value marks bytes the conversion
// did not write.
Bytes convert(const FieldShape& in, const Bytes& value, const FieldShape& out, uint8_t fill = 0xEE) {
  Bytes o(out.length, fill);
  field_convert_value(in, value.data(), out, o.data(), 2026);
  return o;
}

struct Case {
  const char* name;
  FieldShape in;
  Bytes value;
  FieldShape out;
  Bytes expected;
};

// Conversion to an integer drops the fraction, so "12.7" gives 12, but conversion to a decimal
// rounds: -0.005 becomes -0.01. A decimal that is too small loses its leading digits after
// rounding, so 123.45 with two digits and one decimal is stored as 23.5. Text is cut or padded
// with blanks to the output length.
TEST(FieldConvert, Conversions) {
  // Narrowing to a signed type keeps the sign and reduces the magnitude: 40000 - 32768 = 7232, and
  // -40000 gives -7232, where taking the low 16 bits would give -25536. From a real to a LONG the
  // step is 2147483648, so 3e9 becomes 852516352. A BYTE takes the value modulo 256, so 300
  // becomes 44.
  const Case cases[] = {
      {"LONG 40000 to SHORT", long_f(), l(40000), short_f(), s16(7232)},
      {"LONG -40000 to SHORT", long_f(), l(-40000), short_f(), s16(-7232)},
      {"LONG 300 to BYTE", long_f(), l(300), byte_f(), {44}},
      {"LONG copy", long_f(), l(-7), long_f(), l(-7)},
      {"LONG to REAL", long_f(), l(-2147483647 - 1), real_f(), r(-2147483648.0)},
      {"LONG to DECIMAL", long_f(), l(12), decimal_f(3, 2), {0x00, 0x12, 0x00}},
      {"LONG to STRING", long_f(), l(-42), string_f(5), t("-42  ")},
      {"REAL -0.5 to LONG", real_f(), r(-0.5), long_f(), l(0)},
      {"REAL 3e9 to LONG", real_f(), r(3e9), long_f(), l(852516352)},
      {"REAL 3e9 to SHORT via LONG", real_f(), r(3e9), short_f(), s16(short_from_long(852516352))},
      {"REAL 300.7 to BYTE", real_f(), r(300.7), byte_f(), {44}},
      {"REAL NaN to LONG", real_f(), r(std::numeric_limits<double>::quiet_NaN()), long_f(), l(0)},
      {"REAL to DECIMAL", real_f(), r(-0.005), decimal_f(3, 2), {0x80, 0x00, 0x01}},
      {"REAL to STRING cut", real_f(), r(1.0 / 3), string_f(5), t("0.333")},
      {"REAL to STRING exponent", real_f(), r(1e20), string_f(8), t("1e+20   ")},
      {"SHORT -5 to LONG", short_f(), s16(-5), long_f(), l(-5)},
      {"SHORT -1 to BYTE", short_f(), s16(-1), byte_f(), {255}},
      {"SHORT to STRING", short_f(), s16(-300), string_f(4), t("-300")},
      {"BYTE 200 to LONG", byte_f(), {200}, long_f(), l(200)},
      {"BYTE 200 to SHORT", byte_f(), {200}, short_f(), s16(200)},
      {"BYTE 65 to STRING", byte_f(), {65}, string_f(4), t("65  ")},
      {"BYTE 255 to REAL", byte_f(), {255}, real_f(), r(255)},
      {"DECIMAL to REAL", decimal_f(3, 2), {0x81, 0x23, 0x45}, real_f(), r(-123.45)},
      {"DECIMAL to LONG", decimal_f(3, 2), {0x81, 0x23, 0x45}, long_f(), l(-123)},
      {"DECIMAL to BYTE", decimal_f(3, 2), {0x03, 0x00, 0x99}, byte_f(), {44}},
      {"DECIMAL to STRING", decimal_f(3, 2), {0x01, 0x23, 0x40}, string_f(7), t("123.4  ")},
      {"DECIMAL widened", decimal_f(3, 2), {0x01, 0x23, 0x45}, decimal_f(5, 2), {0x00, 0x01, 0x23, 0x45}},
      {"DECIMAL narrowed", decimal_f(3, 2), {0x01, 0x23, 0x45}, decimal_f(2, 1), {0x02, 0x35}},
      {"STRING 12.7 to LONG", string_f(6), t("12.7  "), long_f(), l(12)},
      {"STRING abc to LONG", string_f(3), t("abc"), long_f(), l(0)},
      {"STRING blank to REAL", string_f(3), t("   "), real_f(), r(0)},
      {"STRING to DECIMAL", string_f(8), t("-12.346 "), decimal_f(3, 2), {0x80, 0x12, 0x35}},
      {"STRING to SHORT via LONG", string_f(6), t("40000 "), short_f(), s16(7232)},
      {"STRING only 32 characters read", string_f(34), t(std::string(32, ' ') + "12"), long_f(), l(0)},
      {"STRING shorter copy", string_f(3), t("abc"), string_f(5), t("abc  ")},
      {"STRING longer copy", string_f(5), t("abcde"), string_f(3), t("abc")},
      {"STRING to GROUP", string_f(2), t("ab"), shape(FieldType::GROUP, 3), t("ab ")},
      {"STRING into PICTURE: NUL to blank", string_f(4), {'A', 0, 'B', 0}, shape(FieldType::PICTURE, 5),
       t("A B  ")},
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.in, c.value, c.out), c.expected) << c.name;
}

TEST(FieldConvert, UnknownTypesWriteNothing) {
  FieldShape bad = shape(FieldType(9), 4);
  FieldShape zero = shape(FieldType(0), 4);
  // An unknown type on either side leaves the whole output as it was; it is not even blanked.
  EXPECT_EQ(convert(bad, l(5), long_f()), Bytes(4, 0xEE));
  EXPECT_EQ(convert(long_f(), l(5), bad), Bytes(4, 0xEE));
  EXPECT_EQ(convert(zero, l(5), string_f(4)), Bytes(4, 0xEE));
  // High bits of the type byte are not part of the type.
  FieldShape flagged = long_f();
  flagged.type |= 0x40;
  // The result is 44 only if the value was read as a LONG of 300, which shows that the added bit
  // was masked off.
  EXPECT_EQ(convert(flagged, l(300), byte_f()), Bytes{44});
}

// A descriptor whose length is short of its type's width never drives a read or
// write past that length.
TEST(FieldConvert, StaysWithinFieldLengths) {
  // Longer than the field on purpose: the bytes after the second act as a guard.
  Bytes out(6, 0xEE);
  FieldShape small_decimal = decimal_f(5, 2);
  small_decimal.length = 2;
  // The full value 12345.00 packs as 01 23 45 00, and only the first two bytes fit the shortened
  // field. The temporary from l() lives until the call ends, so its pointer is valid here.
  field_convert_value(long_f(), l(12345).data(), small_decimal, out.data(), 2026);
  EXPECT_EQ(out, (Bytes{0x01, 0x23, 0xEE, 0xEE, 0xEE, 0xEE}));

  FieldShape small_real = real_f();
  small_real.length = 3;
  Bytes three = r(1.0);
  // A real 1.0 has its set bits in the last two bytes, so the three bytes kept are zero and the
  // value reads as 0.
  three.resize(3);
  Bytes o = convert(small_real, three, long_f());  // reads 3 bytes, rest as zero
  EXPECT_EQ(o, l(0));

  FieldShape small_long = long_f();
  small_long.length = 1;
  // 300 is 0x12C, and the single byte that fits is the low one, 0x2C or 44.
  EXPECT_EQ(convert(short_f(), s16(300), small_long), Bytes{44});
}

}  // namespace
}  // namespace zano
