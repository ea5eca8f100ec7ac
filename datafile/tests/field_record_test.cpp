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

// Array and picture numbers count from 1 in the lists of the file's control block, and 0 means
// none. A decimal is always given 5 digits and 2 decimals here, which pack into 4 bytes, so
// callers must pass a length of 4.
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
  // The record length includes the prefix, while field offsets count from the first byte after it.
  // Tests therefore give only the data length.
  c.header.record_length = uint16_t(data_length + kRecordPrefixSize);
  c.fields = std::move(fields);
  return c;
}

Bytes blank_record(const DataFileControl& c) {
  // Bytes that blanking leaves alone keep 0xEE, which is neither a zero nor a blank.
  Bytes rec(c.header.record_length, 0xEE);
  record_blank(c, rec.data());
  return rec;
}

TEST(FieldRecord, RecordBlankSetsEveryTypesBlank) {
  // The GROUP and the two fields after it share bytes 11 to 13. Those bytes must end up with the
  // blanks of the inner number fields, which are zeros, and not with spaces.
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
  // Each pair is a count and a stride in bytes. Two rows 6 bytes apart, each with three elements 2
  // bytes apart, fill bytes 0 to 11 and leave the last two of the 14 untouched.
  a.dimensions = {{2, 6}, {3, 2}};
  c.arrays.push_back(a);
  Bytes rec = blank_record(c);
  // Skips the 5 bytes of the prefix, so that positions match field offsets.
  EXPECT_EQ(Bytes(rec.begin() + 5, rec.end()),
            (Bytes{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0xEE, 0xEE}));

  // Gaps between elements stay; one dimension with stride 4.
  c.arrays[0].dimensions = {{3, 4}};
  // With a stride of 4 from offset 1, the three elements lie at 1, 5 and 9.
  c.fields[0].offset = 1;
  c.fields[0].type = uint8_t(FieldType::LONG);
  // Shorter than a LONG normally is, so blanking must go by the descriptor's length and write one
  // byte for each element.
  c.fields[0].length = 1;
  rec = blank_record(c);
  EXPECT_EQ(Bytes(rec.begin() + 5, rec.end()),
            (Bytes{0xEE, 0, 0xEE, 0xEE, 0xEE, 0, 0xEE, 0xEE, 0xEE, 0, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// Descriptors from a damaged file never write past the record, and huge arrays
// with tiny strides cost no more than plain ones.
TEST(FieldRecord, HostileLayoutsStayInsideTheRecord) {
  // The first field is cut to bytes 8 and 9, and the second has no byte inside the record. The
  // last one names an array that does not exist and is blanked as a single plain field, which is
  // why byte 0 becomes zero.
  DataFileControl c = layout(10, {
                                     field(FieldType::STRING, 8, 50),     // runs past the end
                                     field(FieldType::STRING, 10, 1),     // starts at the end
                                     field(FieldType::STRING, 3, 1, 1),   // array, below
                                     field(FieldType::LONG, 0, 1, 7),     // array number out of range
                                 });
  ArrayDescriptor a;
  // Sixteen dimensions of 65535 elements, with strides of 0 and 1 in turn, could not be visited
  // one by one in any useful time. The work has to be bounded by the record instead: single steps
  // from offset 3 reach each byte up to 9, so those seven become blanks.
  for (int i = 0; i < 16; ++i) a.dimensions.push_back({65535, uint16_t(i % 2)});
  c.arrays.push_back(a);
  Bytes rec = blank_record(c);
  EXPECT_EQ(Bytes(rec.begin() + 5, rec.end()),
            (Bytes{0, 0xEE, 0xEE, ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
  // A dimension of no elements leaves the array without any.
  c.fields = {field(FieldType::STRING, 0, 1, 1)};
  // One count of zero is enough to empty the array, whatever the other dimension says.
  c.arrays[0].dimensions = {{5, 1}, {0, 1}};
  rec = blank_record(c);
  EXPECT_EQ(Bytes(rec.begin() + 5, rec.end()), Bytes(10, 0xEE));
}

// Conversion with the pictures of the two files.
struct PictureCase {
  const char* name;
  FieldDescriptor in;
  // Raw field contents held in a string, which may include zero bytes, so the size and not a
  // terminator marks the end.
  std::string in_bytes;
  FieldDescriptor out;
  std::string expected;
};

TEST(FieldRecord, ConvertThroughPictures) {
  // Neither layout has fields, because field_convert is given its two descriptors directly and
  // takes only the pictures from here.
  DataFileControl from = layout(40, {});
  DataFileControl to = layout(40, {});
  for (const char* p : {"N9.2", "D1", "P###-##-####P"}) from.pictures.push_back(PictureDescriptor::from_text(p));
  for (const char* p : {"N-10.2", "@D2", "N9.2", "not a picture"})
    to.pictures.push_back(PictureDescriptor::from_text(p));
  const StandardDate jan5 = date_from_parts(1, 5, 1995);
  Bytes date(4);
  // A date in a LONG field is just its day number in four bytes.
  put_u32(date.data(), uint32_t(jan5));
  const std::string date_bytes(date.begin(), date.end());

  const FieldDescriptor n92 = field(FieldType::PICTURE, 0, 9, 0, 1);
  const FieldDescriptor d1 = field(FieldType::PICTURE, 0, 8, 0, 2);
  const FieldDescriptor ssn = field(FieldType::PICTURE, 0, 11, 0, 3);
  const FieldDescriptor to_n10 = field(FieldType::PICTURE, 0, 10, 0, 1);
  const FieldDescriptor to_d2 = field(FieldType::PICTURE, 0, 10, 0, 2);
  const FieldDescriptor to_n92 = field(FieldType::PICTURE, 0, 9, 0, 3);
  // This picture exists but does not compile, while the next descriptor names number 9 in a list
  // of four. Both fall back to plain text padded with blanks.
  const FieldDescriptor to_bad = field(FieldType::PICTURE, 0, 6, 0, 4);
  const FieldDescriptor to_none = field(FieldType::PICTURE, 0, 6, 0, 9);

  // Written as a list of bytes because a string literal would end at the leading zero byte. The
  // half-bytes are a sign and then 01234.50.
  std::string decimal_1234_50 = {0x00, 0x12, 0x34, 0x50};
  std::string long_value(4, '\0');
  put_u32(reinterpret_cast<uint8_t*>(long_value.data()), uint32_t(-5));

  // Pictures are compared by their text and not by their number: number 1 of one file and number 3
  // of the other are both N9.2, so "  garbage" is copied unread. When the texts differ, the value
  // is read back and formatted again, which is how a two-digit year becomes 1995. A pattern keeps
  // its punctuation on the way to a STRING, but going to a LONG it is read as 000012345, whose low
  // bytes are 0x39 and 0x30.
  const PictureCase cases[] = {
      {"DECIMAL formatted", field(FieldType::DECIMAL, 0, 4), decimal_1234_50, to_n92, " 1,234.50"},
      {"LONG formatted", field(FieldType::LONG, 0, 4), long_value, to_n10, "     -5.00"},
      {"LONG date formatted", field(FieldType::LONG, 0, 4), date_bytes, to_d2, " 1/05/1995"},
      {"read back to DECIMAL", n92, " 1,234.50", field(FieldType::DECIMAL, 0, 4), decimal_1234_50},
      {"read back date to LONG", d1, " 1/05/95", field(FieldType::LONG, 0, 4), date_bytes},
      {"pattern read back to STRING is a copy", ssn, "000-01-2345", field(FieldType::STRING, 0, 12),
       "000-01-2345 "},
      {"pattern read back to LONG", ssn, "000-01-2345", field(FieldType::LONG, 0, 4),
       std::string{0x39, 0x30, 0, 0}},
      {"same picture text: copy", n92, "  garbage", to_n92, "  garbage"},
      {"other picture: read back and formatted", d1, " 1/05/95", to_d2, " 1/05/1995"},
      {"numeric to other numeric picture", n92, " 1,234.50", to_n10, "  1,234.50"},
      {"uncompilable output picture: plain text", field(FieldType::LONG, 0, 4), long_value, to_bad,
       "-5    "},
      {"missing output picture: plain text", field(FieldType::LONG, 0, 4), long_value, to_none,
       "-5    "},
      {"STRING radix text to LONG", field(FieldType::STRING, 0, 4), "10H ", field(FieldType::LONG, 0, 4),
       std::string{16, 0, 0, 0}},
  };
  for (const PictureCase& c : cases) {
    // Filled with 0xEE so that a byte the conversion fails to write, such as missing padding,
    // breaks the comparison.
    std::string out(c.out.length, '\xEE');
    field_convert(from, to, c.in, c.out, reinterpret_cast<const uint8_t*>(c.in_bytes.data()),
                  reinterpret_cast<uint8_t*>(out.data()), 2026);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace zano
