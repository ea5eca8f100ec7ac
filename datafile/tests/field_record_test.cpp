// Field operations over a file's layout: blanking and conversion with pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/datafile.h"
#include "datafile/dates.h"
#include "datafile/field_types.h"

namespace zano {
namespace {

using Bytes = std::vector<uint8_t>;

FieldDescriptor field(FieldType t, uint16_t offset, uint16_t length, uint16_t array = 0,
                      uint16_t picture = 0) {
  FieldDescriptor f;
  f.type = uint8_t(t);
  f.offset = offset;
  f.length = length;
  f.array_number = array;
  f.picture_number = picture;
  if (t == FieldType::DECIMAL) {
    f.digits = 5;
    f.decimals = 2;
  }
  return f;
}

DataFileControl layout(uint16_t data_length, std::vector<FieldDescriptor> fields) {
  DataFileControl c;
  c.header.record_length = uint16_t(data_length + kRecordPrefixSize);
  c.fields = std::move(fields);
  return c;
}

Bytes blank_record(const DataFileControl& c) {
  Bytes rec(c.header.record_length, 0xEE);
  record_blank(c, rec.data());
  return rec;
}

TEST(FieldRecord, RecordBlankSetsEveryTypesBlank) {
  DataFileControl c = layout(31, {
                                     field(FieldType::LONG, 0, 4),
                                     field(FieldType::STRING, 4, 3),
                                     field(FieldType::DECIMAL, 7, 4),
                                     field(FieldType::GROUP, 11, 3),  // holds the next two
                                     field(FieldType::BYTE, 11, 1),
                                     field(FieldType::SHORT, 12, 2),
                                     field(FieldType::REAL, 14, 8),
                                     field(FieldType::PICTURE, 22, 4),
                                     field(FieldType(0x0B), 26, 2),  // not a type: left alone
                                     // bytes 28-30 belong to no field
                                 });
  Bytes expected = {0, 0, 0, 0, 0,                // prefix
                    0, 0, 0, 0,                   // LONG
                    ' ', ' ', ' ',                // STRING
                    0, 0, 0, 0,                   // DECIMAL
                    0, 0, 0,                      // GROUP, then BYTE and SHORT inside it
                    0, 0, 0, 0, 0, 0, 0, 0,       // REAL
                    ' ', ' ', ' ', ' ',           // PICTURE
                    0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(blank_record(c), expected);
}

TEST(FieldRecord, ArrayFieldsBlankEveryElement) {
  // A 2 x 3 array of 2-byte strings: elements at 0, 2, 4 and 6, 8, 10.
  DataFileControl c = layout(14, {field(FieldType::STRING, 0, 2, 1)});
  ArrayDescriptor a;
  a.dimensions = {{2, 6}, {3, 2}};
  c.arrays.push_back(a);
  Bytes rec = blank_record(c);
  EXPECT_EQ(Bytes(rec.begin() + 5, rec.end()),
            (Bytes{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0xEE, 0xEE}));

  // Gaps between elements stay; one dimension with stride 4.
  c.arrays[0].dimensions = {{3, 4}};
  c.fields[0].offset = 1;
  c.fields[0].type = uint8_t(FieldType::LONG);
  c.fields[0].length = 1;
  rec = blank_record(c);
  EXPECT_EQ(Bytes(rec.begin() + 5, rec.end()),
            (Bytes{0xEE, 0, 0xEE, 0xEE, 0xEE, 0, 0xEE, 0xEE, 0xEE, 0, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// Descriptors from a damaged file never write past the record, and huge arrays
// with tiny strides cost no more than plain ones.
TEST(FieldRecord, HostileLayoutsStayInsideTheRecord) {
  DataFileControl c = layout(10, {
                                     field(FieldType::STRING, 8, 50),     // runs past the end
                                     field(FieldType::STRING, 10, 1),     // starts at the end
                                     field(FieldType::STRING, 3, 1, 1),   // array, below
                                     field(FieldType::LONG, 0, 1, 7),     // array number out of range
                                 });
  ArrayDescriptor a;
  for (int i = 0; i < 16; ++i) a.dimensions.push_back({65535, uint16_t(i % 2)});
  c.arrays.push_back(a);
  Bytes rec = blank_record(c);
  EXPECT_EQ(Bytes(rec.begin() + 5, rec.end()),
            (Bytes{0, 0xEE, 0xEE, ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
  // A dimension of no elements leaves the array without any.
  c.fields = {field(FieldType::STRING, 0, 1, 1)};
  c.arrays[0].dimensions = {{5, 1}, {0, 1}};
  rec = blank_record(c);
  EXPECT_EQ(Bytes(rec.begin() + 5, rec.end()), Bytes(10, 0xEE));
}

}  // namespace
}  // namespace zano
