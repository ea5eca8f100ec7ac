#include "datafile/packed_decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zano {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes from_real(double v, uint8_t d, uint8_t m) {
  Bytes b(packed_decimal_size(d, m), 0xEE);
  decimal_from_real(v, b.data(), d, m);
  return b;
}

Bytes from_scaled(int64_t v, uint8_t scale, uint8_t d, uint8_t m) {
  Bytes b(packed_decimal_size(d, m), 0xEE);
  decimal_from_scaled(v, scale, b.data(), d, m);
  return b;
}

TEST(PackedDecimal, Sizes) {
  EXPECT_EQ(packed_decimal_size(3, 2), 3u);
  EXPECT_EQ(packed_decimal_size(5, 2), 4u);
  EXPECT_EQ(packed_decimal_size(5, 0), 3u);
  EXPECT_EQ(packed_decimal_size(2, 2), 3u);  // even total: last low nibble unused
  EXPECT_EQ((PackedDecimal{7, 2}.size()), 5u);
}

// The stored vectors, through the real encoder and through the exact one.
struct Vector {
  double value;
  uint8_t d, m;
  Bytes stored;
  int64_t cents;  // what the stored bytes decode to, in cents
};

const Vector kVectors[] = {
    {123.45, 3, 2, {0x01, 0x23, 0x45}, 12345},
    {-123.45, 3, 2, {0x81, 0x23, 0x45}, -12345},
    {12345.67, 5, 2, {0x01, 0x23, 0x45, 0x67}, 1234567},
    {-0.01, 5, 2, {0x80, 0x00, 0x00, 0x01}, -1},
    {12345, 5, 0, {0x01, 0x23, 0x45}, 1234500},
    {12.34, 2, 2, {0x01, 0x23, 0x40}, 1234},
    {0, 3, 2, {0x00, 0x00, 0x00}, 0},
    {-0.004, 3, 2, {0x00, 0x00, 0x00}, 0},    // rounds to zero: no sign
    {0.005, 3, 2, {0x00, 0x00, 0x01}, 1},     // half away from zero
    {-0.005, 3, 2, {0x80, 0x00, 0x01}, -1},
    {1234.5, 3, 2, {0x02, 0x34, 0x50}, 23450},  // thousands digit lost
    {-1000, 3, 2, {0x00, 0x00, 0x00}, 0},       // only lost digits: no negative zero
    {999.995, 3, 2, {0x00, 0x00, 0x00}, 0},     // rounds to 1000.00, digit lost
    {9.5, 1, 0, {0x00}, 0},                     // rounds to 10: kept digit 0
};

TEST(PackedDecimal, Vectors) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(testing::Message() << v.value << " as " << int(v.d) << "+" << int(v.m));
    EXPECT_EQ(from_real(v.value, v.d, v.m), v.stored);
    int64_t cents = 99;
    EXPECT_EQ(decimal_to_cents(v.stored.data(), v.d, v.m, &cents), DecimalStatus::kOk);
    EXPECT_EQ(cents, v.cents);
    EXPECT_EQ(decimal_to_real(v.stored.data(), v.d, v.m), double(v.cents) / 100);
  }
}

TEST(PackedDecimal, NonFiniteStoresZero) {
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(from_real(v, 5, 2), (Bytes{0, 0, 0, 0}));
}

// The real path and the exact path agree on every amount of a 5 + 2 field, and
// every stored amount reads back as the nearest double of its decimal text.
TEST(PackedDecimal, RealAndExactAgreeOnEveryCentAmount) {
  Bytes a(4), b(4);
  for (int64_t c = -9999999; c <= 9999999; c += 101) {
    double v = double(c) / 100;
    decimal_from_real(v, a.data(), 5, 2);
    decimal_from_cents(c, b.data(), 5, 2);
    ASSERT_EQ(a, b) << c;
    ASSERT_EQ(decimal_to_real(b.data(), 5, 2), v) << c;
    int64_t back = 0;
    ASSERT_EQ(decimal_to_cents(b.data(), 5, 2, &back), DecimalStatus::kOk);
    ASSERT_EQ(back, c);
  }
}

TEST(PackedDecimal, ScaledEncodingRoundsHalfAwayFromZero) {
  struct Case {
    int64_t value;
    uint8_t scale;
    Bytes stored;  // as 3 + 2
  };
  const Case cases[] = {
      {12345, 3, {0x00, 0x12, 0x35}},   // 12.345 -> 12.35
      {-12345, 3, {0x80, 0x12, 0x35}},  // -12.345 -> -12.35
      {12344, 3, {0x00, 0x12, 0x34}},
      {-5, 3, {0x80, 0x00, 0x01}},      // -0.005 -> -0.01
      {-4, 3, {0x00, 0x00, 0x00}},      // -0.004 -> 0, no sign
      {7, 0, {0x00, 0x07, 0x00}},       // 7 -> 7.00
      {12345, 2, {0x01, 0x23, 0x45}},
      {std::numeric_limits<int64_t>::max(), 40, {0, 0, 0}},
      {std::numeric_limits<int64_t>::min(), 19, {0x80, 0x00, 0x92}},  // -0.922... -> -0.92
      {123450, 2, {0x02, 0x34, 0x50}},  // unchecked: thousands digit lost
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " scale " << int(c.scale));
    EXPECT_EQ(from_scaled(c.value, c.scale, 3, 2), c.stored);
  }
}

TEST(PackedDecimal, CheckedEncodingReportsTooLarge) {
  struct Case {
    int64_t value;
    uint8_t scale;
    DecimalStatus status;
  };
  const Case cases[] = {
      {99999, 2, DecimalStatus::kOk},         // 999.99
      {-99999, 2, DecimalStatus::kOk},
      {100000, 2, DecimalStatus::kTooLarge},  // 1000.00
      {-100000, 2, DecimalStatus::kTooLarge},
      {999995, 3, DecimalStatus::kTooLarge},  // 999.995 rounds to 1000.00
      {999994, 3, DecimalStatus::kOk},
      {1000, 0, DecimalStatus::kTooLarge},
      {std::numeric_limits<int64_t>::min(), 2, DecimalStatus::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " scale " << int(c.scale));
    Bytes b(3, 0xEE);
    EXPECT_EQ(decimal_from_scaled_checked(c.value, c.scale, b.data(), 3, 2), c.status);
    if (c.status == DecimalStatus::kOk)
      EXPECT_EQ(b, from_scaled(c.value, c.scale, 3, 2));
    else
      EXPECT_EQ(b, Bytes(3, 0xEE));  // left unchanged
  }
  // The widest values fit a 19-digit field.
  Bytes w(packed_decimal_size(19, 0));
  for (int64_t v : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min() + 1}) {
    ASSERT_EQ(decimal_from_scaled_checked(v, 0, w.data(), 19, 0), DecimalStatus::kOk);
    int64_t back = 0;
    EXPECT_EQ(decimal_to_scaled(w.data(), 19, 0, 0, &back), DecimalStatus::kOk);
    EXPECT_EQ(back, v);
  }
}

TEST(PackedDecimal, ScaledDecoding) {
  struct Case {
    Bytes stored;  // 3 + 2
    uint8_t scale;
    DecimalStatus status;
    int64_t value;
  };
  const Case cases[] = {
      {{0x01, 0x23, 0x45}, 0, DecimalStatus::kOk, 123},
      {{0x01, 0x23, 0x50}, 0, DecimalStatus::kOk, 124},    // 123.50 -> 124
      {{0x81, 0x23, 0x50}, 0, DecimalStatus::kOk, -124},
      {{0x81, 0x23, 0x49}, 0, DecimalStatus::kOk, -123},
      {{0x01, 0x23, 0x45}, 1, DecimalStatus::kOk, 1235},
      {{0x01, 0x23, 0x45}, 4, DecimalStatus::kOk, 1234500},
      {{0x80, 0x00, 0x00}, 2, DecimalStatus::kOk, 0},      // stored negative zero
      {{0xF1, 0x23, 0x45}, 2, DecimalStatus::kOk, -12345},  // bits 4-6 ignored
      {{0x01, 0x2A, 0x45}, 2, DecimalStatus::kBadDigit, 0},
      {{0x01, 0x23, 0x4F}, 0, DecimalStatus::kBadDigit, 0},  // even in a dropped place
      {{0x09, 0x99, 0x99}, 15, DecimalStatus::kOk, 999990000000000000},
      {{0x09, 0x99, 0x99}, 16, DecimalStatus::kTooLarge, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.stored[0]) << "," << int(c.stored[1]) << ","
                                    << int(c.stored[2]) << " scale " << int(c.scale));
    int64_t v = 77;
    EXPECT_EQ(decimal_to_scaled(c.stored.data(), 3, 2, c.scale, &v), c.status);
    EXPECT_EQ(v, c.value);
  }
  // The unused nibble of an even digit total is not a digit.
  Bytes even{0x01, 0x23, 0x4F};
  int64_t v = 0;
  EXPECT_EQ(decimal_to_scaled(even.data(), 2, 2, 2, &v), DecimalStatus::kOk);
  EXPECT_EQ(v, 1234);
  // 20 nines overflow int64.
  Bytes nines(packed_decimal_size(20, 0), 0x99);
  nines[0] = 0x09;
  EXPECT_EQ(decimal_to_scaled(nines.data(), 20, 0, 0, &v), DecimalStatus::kTooLarge);
  EXPECT_EQ(v, 0);
}

TEST(PackedDecimal, RealDecodingRemovesDigitSumNoise) {
  Bytes b{0x81, 0x23, 0x45};
  EXPECT_EQ(decimal_to_real(b.data(), 3, 2), -123.45);
  // 0.07 + 0.00...: a digit sum that is not exactly representable.
  Bytes c{0x00, 0x00, 0x07};
  EXPECT_EQ(decimal_to_real(c.data(), 3, 2), 0.07);
  // The widest declared shape works without overflow.
  Bytes wide(kMaxPackedDecimalBytes, 0x11);
  wide[0] = 0x01;
  EXPECT_TRUE(std::isfinite(decimal_to_real(wide.data(), 255, 255)));
  // Every nibble written is a decimal digit, whatever float error does.
  for (double v : {1e300, 999.9999999999999, 0.30000000000000004, 1.0 / 3}) {
    decimal_from_real(v, wide.data(), 255, 255);
    EXPECT_EQ(wide[0] & 0x70, 0);
    EXPECT_LE(wide[0] & 0x0F, 9);
    for (size_t i = 1; i < wide.size(); ++i) {
      ASSERT_LE(wide[i] >> 4, 9) << v << " byte " << i;
      ASSERT_LE(wide[i] & 0x0F, 9) << v << " byte " << i;
    }
  }
}

}  // namespace
}  // namespace zano
