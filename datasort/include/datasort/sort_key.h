// The sort key of the sort tool and the order it gives records.
//
//   key     = segment { segment }
//   segment = [ "+" | "-" ] ( label | offset type )     "+" ascending (the default), "-" descending
//   type    = "B" | "L" | "R" | ( "S" | "G" ) length    BYTE, LONG, REAL; STRING, GROUP of `length` bytes
//
// A label (at most 16 characters) takes length, offset, array and type from
// its field; an offset counts from the start of the record data. Blanks
// around a segment and the case of labels and type letters do not matter.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"

namespace zano {

// Texts of the refusals of a key text.
namespace sort_key_text {
inline constexpr std::string_view kNoSuchField = "No such field";
inline constexpr std::string_view kInvalidFieldName = "Invalid field name";
inline constexpr std::string_view kIllegalLength = "Illegal length";
inline constexpr std::string_view kMissingLength = "Missing length";
inline constexpr std::string_view kIllegalDataType = "Illegal data type";
inline constexpr std::string_view kMissingDataType = "Missing data type";
inline constexpr std::string_view kIllegalOffset = "Illegal offset";
}  // namespace sort_key_text

inline constexpr uint8_t kSortAscending = 1;
inline constexpr uint8_t kSortDescending = 2;

// One part of the sort key, in key order.
struct KeySegment {
  uint8_t direction = kSortAscending;
  uint16_t length = 0;        // bytes compared (an array field: one element)
  uint16_t offset = 0;        // in the record data, after the prefix
  uint16_t array_number = 0;  // 0, or the field's array (from 1)
  uint8_t type = 0;           // FieldType
};

// A parsed key with the array descriptors its array segments refer to.
struct SortKey {
  std::vector<KeySegment> segments;
  std::vector<ArrayDescriptor> arrays;
  bool empty() const { return segments.empty(); }
};

// Reads `text` against the layout in `ctl`. Empty string and `key` filled on
// success (an all-blank text gives an empty key); otherwise the refusal text.
// A field of a type outside 1 to 8 is refused ("Illegal data type"), and so
// is a segment that does not lie within the record data.
std::string sort_key_parse(std::string_view text, const DataFileControl& ctl, SortKey& key);

// The order of B against A for one field value: -1 when B is lower, 1 when
// B is higher, 0 when equal; the opposite signs for a descending direction;
// 2 for a type outside 1 to 8. LONG and SHORT compare as signed integers,
// REAL as numbers (a NaN after every number, NaNs equal), DECIMAL by value,
// the rest as unsigned bytes without case folding. Array elements compare
// by the field's type like single values.
int sort_field_compare(uint16_t array_number, uint8_t direction, uint8_t type, uint16_t length,
                       const uint8_t* a, const uint8_t* b);

// The first non-zero sort_field_compare of B against A over the key's
// segments (an array field element by element, the last dimension fastest);
// 0 when all are equal. `a` and `b` point at the first data byte (after the
// prefix). Positive therefore means A sorts before B.
int sort_records_compare(const SortKey& key, const uint8_t* a, const uint8_t* b);

}  // namespace zano
