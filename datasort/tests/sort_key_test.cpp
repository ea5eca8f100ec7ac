/*
 * Checks how the text of a sort key becomes segments and how those segments order two records.
 * sort_key_parse reads the text against a layout and returns an empty text on success or the
 * reason for refusal. sort_records_compare then goes through the segments of the parsed key. It
 * gets the 32 data bytes without the record prefix. A positive result means that the first record
 * comes before the second, the reverse of the memcmp habit.
 */
#include "datasort/sort_key.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "datafile/bytes.h"
#include "datafile/field_types.h"
#include "datafile/packed_decimal.h"
#include "datasort_util.h"

namespace zano {
namespace {

using testing::sample_layout;

TEST(SortKey, RefusalTexts) {
  DataFileControl c = sample_layout();
  // A copy of the ID field keeps a valid offset and length, so only the type can be the reason for
  // refusal.
  c.fields.push_back(c.fields[0]);
  c.fields.back().label = fixed_text<16>("SAM:ODD");
  c.fields.back().type = 0x0B;  // no field type
  // Offsets run from 0 to 31. "30S3" would end at 33 and "28R", a REAL of 8 bytes, at 36, which
  // are length errors; "32B" starts past the data, an offset error. A string given by offset needs
  // its length after the S, and a trailing plus leaves an empty name behind it.
  struct Case {
    const char* text;
    std::string_view refusal;
  } cases[] = {
      {"SAM:NOPE", sort_key_text::kNoSuchField},
      {"SAM:A_LABEL_TOO_LONG", sort_key_text::kInvalidFieldName},
      {"SAM:ID+", sort_key_text::kInvalidFieldName},
      {"SAM*ID", sort_key_text::kInvalidFieldName},
      {"4S", sort_key_text::kMissingLength},
      {"4G0", sort_key_text::kIllegalLength},
      {"30S3", sort_key_text::kIllegalLength},
      {"28R", sort_key_text::kIllegalLength},
      {"4X", sort_key_text::kIllegalDataType},
      {"SAM:ODD", sort_key_text::kIllegalDataType},
      {"4", sort_key_text::kMissingDataType},
      {"32B", sort_key_text::kIllegalOffset},
      {"99999999L", sort_key_text::kIllegalOffset},
  };
  for (const Case& k : cases) {
    SortKey key;
    EXPECT_EQ(sort_key_parse(k.text, c, key), k.refusal) << k.text;
    EXPECT_TRUE(key.empty());
  }
}

TEST(SortKey, SegmentsFromLabelsAndOffsets) {
  DataFileControl c = sample_layout();
  SortKey key;
  // Blanks and letter case do not count. A sign both separates segments and sets the direction of
  // the one after it, and a first segment without a sign is ascending. 31B is the last data byte
  // and still allowed.
  ASSERT_EQ(sort_key_parse(" sam:name - 0L + 4s10 -sam:vals+31B", c, key), "");
  ASSERT_EQ(key.segments.size(), 5u);
  const KeySegment& a = key.segments[0];
  EXPECT_EQ(a.direction, kSortAscending);
  EXPECT_EQ(a.type, uint8_t(FieldType::STRING));
  EXPECT_EQ(a.offset, 4);
  EXPECT_EQ(a.length, 10);
  EXPECT_EQ(key.segments[1].direction, kSortDescending);
  EXPECT_EQ(key.segments[1].type, uint8_t(FieldType::LONG));
  EXPECT_EQ(key.segments[1].length, 4);
  EXPECT_EQ(key.segments[2].length, 10);
  // For an array field the segment has the length of one element and the array number, through
  // which the comparison finds the others.
  EXPECT_EQ(key.segments[3].array_number, 1);
  EXPECT_EQ(key.segments[3].length, 2);
  EXPECT_EQ(key.segments[4].type, uint8_t(FieldType::BYTE));
  // An empty text is no error; it clears the five segments that the key held.
  EXPECT_EQ(sort_key_parse("", c, key), "");
  EXPECT_TRUE(key.empty());
}

// Sorting values through the comparison: true when each value is in order
// after the one before it.
template <typename Put>
bool ordered(const SortKey& key, size_t n, Put put) {
  std::vector<uint8_t> a(32), b(32);
  for (size_t i = 1; i < n; ++i) {
    put(i - 1, a.data());
    put(i, b.data());
    // Both directions are asked, so equal values fail as well as wrongly ordered ones. put writes
    // only its own field; the other bytes stay zero in both buffers.
    if (sort_records_compare(key, a.data(), b.data()) <= 0) return false;
    if (sort_records_compare(key, b.data(), a.data()) >= 0) return false;
  }
  return true;
}

TEST(SortKey, DescendingLong) {
  DataFileControl c = sample_layout();
  SortKey key;
  ASSERT_EQ(sort_key_parse("-SAM:ID", c, key), "");
  // INT32_MIN has no positive counterpart, so a descending order made by negating the values would
  // fail here.
  int32_t v[] = {5, 0, -3, INT32_MIN};
  EXPECT_TRUE(ordered(key, 4, [&](size_t i, uint8_t* d) { put_u32(d, uint32_t(v[i])); }));
}

TEST(SortKey, DecimalOrderAndDescending) {
  DataFileControl c = sample_layout();
  SortKey up, down;
  ASSERT_EQ(sort_key_parse("SAM:AMT", c, up), "");
  ASSERT_EQ(sort_key_parse("-SAM:AMT", c, down), "");
  // The ends are the largest amounts that five digits hold, 999.99 either way. -1.50 must come
  // before -0.25, although its digits are larger.
  int64_t cents[] = {-99999, -150, -25, 0, 200, 99999};
  EXPECT_TRUE(ordered(up, 6, [&](size_t i, uint8_t* d) { decimal_from_cents(cents[i], d + 14, 5, 2); }));
  EXPECT_TRUE(ordered(down, 6, [&](size_t i, uint8_t* d) {
    // Takes the table from its end, so the descending key sees 99999 first.
    decimal_from_cents(cents[5 - i], d + 14, 5, 2);
  }));
}

TEST(SortKey, StringsByByteAndRealsWithNaNLast) {
  DataFileControl c = sample_layout();
  SortKey s, r;
  ASSERT_EQ(sort_key_parse("SAM:NAME", c, s), "");
  // Bytes compare unsigned: Z is 0x5A, a is 0x61, and 0x82 comes after both. As signed characters
  // the third name would come first.
  const char* names[] = {"Zebra     ", "apple     ", "\x82t\xe9       "};
  EXPECT_TRUE(ordered(s, 3, [&](size_t i, uint8_t* d) { std::memcpy(d + 4, names[i], 10); }));
  ASSERT_EQ(sort_key_parse("SAM:RATE", c, r), "");
  // NaN fails every ordinary comparison, so it needs a fixed place: after all numbers and, as
  // checked below, equal to another NaN. Without that the order would not be consistent.
  double v[] = {-std::numeric_limits<double>::infinity(), -2.5, 0.0, 1e300,
                std::numeric_limits<double>::quiet_NaN()};
  EXPECT_TRUE(ordered(r, 5, [&](size_t i, uint8_t* d) { std::memcpy(d + 24, &v[i], 8); }));
  std::vector<uint8_t> a(32), b(32);
  double nan = std::nan("");
  std::memcpy(a.data() + 24, &nan, 8);
  std::memcpy(b.data() + 24, &nan, 8);
  EXPECT_EQ(sort_records_compare(r, a.data(), b.data()), 0);
}

TEST(SortKey, ArrayElementsBySignedValueInOrder) {
  DataFileControl c = sample_layout();
  SortKey key;
  ASSERT_EQ(sort_key_parse("SAM:VALS", c, key), "");
  // The first element that differs decides: -5 against 1, then -1 against 0, then -7 against 3.
  // Read as unsigned, -5 would be 65531 and come last.
  int16_t v[][3] = {{-5, 9, 9}, {1, -1, 0}, {1, 0, -7}, {1, 0, 3}};
  EXPECT_TRUE(ordered(key, 4, [&](size_t i, uint8_t* d) {
    for (int j = 0; j < 3; ++j) put_u16(d + 18 + 2 * j, uint16_t(v[i][j]));
  }));
}

TEST(SortKey, FieldCompareSigns) {
  uint8_t a[4], b[4];
  put_u32(a, 1);
  put_u32(b, 2);
  EXPECT_EQ(sort_field_compare(0, kSortAscending, uint8_t(FieldType::LONG), 4, a, b), 1);
  EXPECT_EQ(sort_field_compare(0, kSortDescending, uint8_t(FieldType::LONG), 4, a, b), -1);
  EXPECT_EQ(sort_field_compare(0, kSortAscending, uint8_t(FieldType::LONG), 4, a, a), 0);
  // Type 9 has no comparison. The 2 lies outside -1 to 1, so it cannot be taken for an order.
  EXPECT_EQ(sort_field_compare(0, kSortAscending, 9, 4, a, b), 2);
}

}  // namespace
}  // namespace zano
