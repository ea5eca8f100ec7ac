// Field types of a record, the narrowing and widening rules between them, the
// number texts that type conversion writes, and the byte swaps and CRC-16 the
// key and memo files use. DECIMAL's stored form is in packed_decimal.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafile/packed_decimal.h"

namespace zano {

struct CompiledPicture;  // datafile/picture.h
struct DataFileControl;  // datafile/datafile.h
struct FieldDescriptor;

// Low 4 bits of a field descriptor's type byte. Stored forms (little-endian):
//   LONG     int32, blank: zero bytes          REAL     IEEE double, blank: +0.0
//   STRING   fixed bytes, blank padded         PICTURE  text as its picture formats it, blank: blanks
//   BYTE     uint8, blank: 0                   SHORT    int16, blank: zero bytes
//   GROUP    the bytes of the fields inside it, handled as a string, blank: blanks
//   DECIMAL  PackedDecimal, blank: zero bytes
// A type byte may hold other values (a damaged or foreign file); operations
// given such a type write nothing.
enum class FieldType : uint8_t {
  LONG = 1,
  REAL = 2,
  STRING = 3,
  PICTURE = 4,  // string kept as the text its picture formats
  BYTE = 5,
  SHORT = 6,
  GROUP = 7,
  DECIMAL = 8,
};

// The FieldType in a descriptor's type byte (its high 4 bits are ignored).
constexpr FieldType field_type_of(uint8_t type_byte) { return FieldType(type_byte & 0x0F); }

// True for the eight types above.
constexpr bool is_field_type(FieldType t) { return uint8_t(t) >= 1 && uint8_t(t) <= 8; }

// Byte every byte of a blank field of type `t` holds: 0x20 for STRING, PICTURE
// and GROUP, 0 for the numeric types. Unknown types give 0.
constexpr uint8_t field_blank_byte(FieldType t) {
  return (t == FieldType::STRING || t == FieldType::PICTURE || t == FieldType::GROUP) ? 0x20 : 0;
}

// Narrowing, defined for every input (no undefined behaviour):
// long_from_real: the integer part (toward zero), its low 32 bits in two's
//   complement, then bit 31 set to the sign of that integer part. Values between
//   -1 and 1 give 0; 3,000,000,000 gives 852,516,352 and -3,000,000,000 gives
//   -852,516,352. NaN and infinities give 0.
int32_t long_from_real(double value);
// short_from_long: the low 16 bits with bit 15 set to the sign of the input
//   (40,000 gives 7,232; -40,000 gives -7,232).
int16_t short_from_long(int32_t value);
// short_from_real: long_from_real, then short_from_long.
int16_t short_from_real(double value);
// byte_from_long: the low 8 bits (300 gives 44).
uint8_t byte_from_long(int32_t value);
// byte_from_real: the low 8 bits of short_from_real.
uint8_t byte_from_real(double value);

// Number texts as type conversion writes them into string fields.
// long_text: signed decimal without leading zeros ("-42"); BYTE and SHORT
// values pass through it too (a BYTE therefore reads 0 to 255).
std::string long_text(int32_t value);
// real_text: at most 14 significant digits, trailing zeros and a trailing point
// dropped, exponent form ("1e+20") when the decimal exponent is below -4 or at
// least 14 (the C "%.14g" form).
std::string real_text(double value);

// swap16 exchanges the two bytes; swap32 reverses the four.
constexpr uint16_t swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
constexpr uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

// CRC-16/ARC (reflected polynomial 0xA001, no final XOR) of `length` bytes at
// `buffer`, continued from `start` (0 for a new CRC). Over "123456789" from 0 it
// is 0xBB3D; over no bytes it returns `start`.
uint16_t crc16_update(uint16_t start, size_t length, const uint8_t* buffer);

// What a value conversion needs to know of one field.
struct FieldShape {
  uint8_t type = 0;       // the descriptor's type byte (low 4 bits: FieldType)
  uint16_t length = 0;    // bytes of one element
  uint8_t digits = 0;     // DECIMAL: digits before the point
  uint8_t decimals = 0;   // DECIMAL: digits after the point
  // PICTURE only: the picture text as the file stores it (compared up to a NUL)
  // and that text compiled; nullptr when the field has no usable picture, in
  // which case its text is read as a free number and written unformatted.
  std::string_view picture_text;
  const CompiledPicture* picture = nullptr;
};

// Writes the value of one input element (`in_value`, in.length bytes) into one
// output element (`out_value`, out.length bytes), converted by the rules of the
// field types:
//  - numbers narrow by long_from_real/short_from_long/byte_from_long, widen
//    exactly; DECIMAL outputs go through decimal_from_real (so a DECIMAL input
//    is re-encoded with the output's digits through its real value);
//  - numbers become text by long_text (LONG, SHORT, BYTE) or real_text (REAL,
//    DECIMAL), left-aligned, blank padded and cut to the output length; into a
//    PICTURE field the text is first formatted by the output picture;
//  - text becomes a number by text_to_real over at most its first 32 characters
//    without trailing blanks (not a number: 0); a PICTURE input is first read
//    back by its own picture (two-digit years against `reference_year`);
//  - text to text copies: the first out.length bytes, or the input followed by
//    blanks when it is shorter. A STRING or GROUP copied into a PICTURE field has
//    its NUL bytes made blanks; a PICTURE into a PICTURE is copied when both
//    picture texts are equal, else read back and formatted again.
// Never fails; a type outside 1-8 on either side writes nothing. Reads at most
// in.length and writes at most out.length bytes, whatever the types claim.
void field_convert_value(const FieldShape& in, const uint8_t* in_value, const FieldShape& out,
                         uint8_t* out_value, int reference_year);

// Converts one element of `in_field` (at `in_value`) into one element of
// `out_field` (at `out_value`) by field_convert_value; each PICTURE field's
// picture is found by its picture number in its own file's picture list (a
// leading "@" of the stored text is skipped). A picture number out of range or
// a picture that does not compile counts as no picture. `reference_year` places
// two-digit years read back from date pictures; 0 takes the current year from
// date_today(). Compiles the pictures on every call: a caller converting many
// records may compile once and call field_convert_value itself.
void field_convert(const DataFileControl& in_file, const DataFileControl& out_file,
                   const FieldDescriptor& in_field, const FieldDescriptor& out_field,
                   const uint8_t* in_value, uint8_t* out_value, int reference_year = 0);

// Sets the field of `record` (prefix first, the file's record length) to its
// type's blank value, every element when the field is an array. Elements or
// bytes that would lie past the record's end are skipped, so a damaged layout
// cannot write outside the record. A type outside 1-8 leaves the field as is.
void field_blank(const DataFileControl& file, const FieldDescriptor& field, uint8_t* record);

// Zeroes the 5-byte prefix and blanks every field in field order (a GROUP
// first, then the fields inside it). Bytes that belong to no field are left.
void record_blank(const DataFileControl& file, uint8_t* record);

}  // namespace zano
