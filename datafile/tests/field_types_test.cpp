/*
 * Checks the field value conversions against tables of inputs and expected results: type bytes,
 * narrowing, number texts, byte swaps and a checksum. The narrowing tables build on each other,
 * since a real has to narrow to a short or a byte as if it had first been cut to a 32-bit long. No
 * test leaves state behind for another.
 */
#include "datafile/field_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace zano {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FieldTypes, TypeByteAndBlanks) {
  EXPECT_EQ(field_type_of(0x48), FieldType::DECIMAL);  // high bits ignored
  EXPECT_FALSE(is_field_type(field_type_of(0x09)));
  EXPECT_FALSE(is_field_type(field_type_of(0x00)));
  EXPECT_EQ(field_blank_byte(FieldType::STRING), 0x20);
  EXPECT_EQ(field_blank_byte(FieldType::PICTURE), 0x20);
  EXPECT_EQ(field_blank_byte(FieldType::GROUP), 0x20);
  EXPECT_EQ(field_blank_byte(FieldType::REAL), 0);
  EXPECT_EQ(field_blank_byte(FieldType::DECIMAL), 0);
}

// The fraction goes first, toward zero, and the sign then decides bit 31. 2147483648.0 has just
// bit 31 set, so as a positive value it becomes 0, while -2147483648.0 keeps the bit and stays the
// smallest long.
TEST(FieldTypes, LongFromReal) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {-0.5, 0},
      {0.999, 0},
      {12.7, 12},
      {-12.7, -12},
      {2147483647.0, 2147483647},
      {-2147483648.0, -2147483647 - 1},
      {3000000000.0, 852516352},     // low 32 bits, then bit 31 from the sign
      {-3000000000.0, -852516352},
      {2147483648.0, 0},
      {4294967301.0, 5},
      {-4294967301.0, -5},
      {1e300, 0},                    // a multiple of 2^32
      {kNaN, 0},
      {kInf, 0},
      {-kInf, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(long_from_real(c.in), c.out) << c.in;
}

// Shorts follow the same sign rule at bit 15, bytes are the plain low 8 bits. 40000 is 0x9C40:
// without bit 15 that leaves 0x1C40 = 7232, and the low byte 0x40 is 64.
TEST(FieldTypes, ShortAndByteNarrowing) {
  const struct {
    int32_t in;
    int16_t to_short;
    uint8_t to_byte;
  } cases[] = {
      {40000, 7232, 64},
      {-40000, -7232, 192},
      {300, 300, 44},
      {-1, -1, 255},
      {32768, 0, 0},
      {-32768, -32768, 0},
      {65, 65, 65},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(short_from_long(c.in), c.to_short) << c.in;
    EXPECT_EQ(byte_from_long(c.in), c.to_byte) << c.in;
    // The added fraction points away from zero, so rounding instead of cutting would give a
    // neighbouring value.
    EXPECT_EQ(short_from_real(double(c.in) + (c.in < 0 ? -0.75 : 0.75)), c.to_short) << c.in;
    EXPECT_EQ(byte_from_real(double(c.in)), c.to_byte) << c.in;
  }
  EXPECT_EQ(short_from_real(kNaN), 0);
  EXPECT_EQ(byte_from_real(3000000000.0), byte_from_long(852516352));
}

// Reals carry at most 14 significant digits: 12345678901234 just fits, 1e14 needs 15 and turns to
// exponent form.
TEST(FieldTypes, NumberTexts) {
  EXPECT_EQ(long_text(-42), "-42");
  EXPECT_EQ(long_text(0), "0");
  const struct {
    double in;
    const char* out;
  } cases[] = {
      {1e20, "1e+20"},
      {1e14, "1e+14"},
      {12345678901234.0, "12345678901234"},
      {123.45, "123.45"},
      {-0.5, "-0.5"},
      {100.0, "100"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1.0 / 3, "0.33333333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(real_text(c.in), c.out) << c.in;
}

TEST(FieldTypes, Swaps) {
  EXPECT_EQ(swap16(0x1234), 0x3412);
  EXPECT_EQ(swap32(0x12345678u), 0x78563412u);
  EXPECT_EQ(swap32(swap32(0xA1B2C3D4u)), 0xA1B2C3D4u);
}

TEST(FieldTypes, Crc16) {
  const uint8_t* check = reinterpret_cast<const uint8_t*>("123456789");
  EXPECT_EQ(crc16_update(0, 9, check), 0xBB3D);
  // With a count of 0 the start value comes back and the null pointer is accepted.
  EXPECT_EQ(crc16_update(0x1234, 0, nullptr), 0x1234);
  // Continuing from a start value equals one pass over the whole.
  EXPECT_EQ(crc16_update(crc16_update(0, 4, check), 5, check + 4), 0xBB3D);
}

}  // namespace
}  // namespace zano
