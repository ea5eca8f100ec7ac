// Blanking of fields and records by an open file's layout.
#include <algorithm>
#include <cstring>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/field_types.h"

namespace zano {
namespace {

// Marks in `starts` (one flag per data byte) every offset at which an element
// of the array begins: offset + sum of i_j x stride_j with 0 <= i_j < count_j.
// Each dimension widens the set along chains of its stride in one pass, so a
// hostile descriptor (huge counts, zero or tiny strides) costs no more than a
// plain one.
void mark_element_starts(const ArrayDescriptor& array, size_t offset, std::vector<uint8_t>& starts) {
  const size_t n = starts.size();
  starts[offset] = 1;
  for (const ArrayDimension& dim : array.dimensions) {
    if (dim.count == 0) {
      std::fill(starts.begin(), starts.end(), 0);
      return;
    }
    if (dim.count == 1 || dim.stride == 0) continue;
    const size_t s = dim.stride;
    for (size_t r = 0; r < s && r < n; ++r) {
      long last = -1;  // chain index of the latest element start seen before this pass
      long k = 0;
      for (size_t p = r; p < n; p += s, ++k) {
        if (starts[p]) last = k;
        starts[p] = last >= 0 && k - last < long(dim.count);
      }
    }
  }
}

}  // namespace

void field_blank(const DataFileControl& file, const FieldDescriptor& field, uint8_t* record) {
  const FieldType type = field_type_of(field.type);
  if (!is_field_type(type)) return;
  const uint8_t blank = field_blank_byte(type);
  uint8_t* data = record + kRecordPrefixSize;
  const size_t n = file.data_length();
  const size_t offset = field.offset, length = field.length;
  if (offset >= n || length == 0) return;
  if (field.array_number == 0 || field.array_number > file.arrays.size()) {
    std::memset(data + offset, blank, std::min(length, n - offset));
    return;
  }
  std::vector<uint8_t> starts(n, 0);
  mark_element_starts(file.arrays[field.array_number - 1], offset, starts);
  size_t covered_to = 0;  // elements may overlap: blank the union of their bytes
  for (size_t p = 0; p < n; ++p) {
    if (starts[p]) covered_to = std::max(covered_to, p + length);
    if (p < covered_to) data[p] = blank;
  }
}

void record_blank(const DataFileControl& file, uint8_t* record) {
  std::memset(record, 0, std::min<size_t>(kRecordPrefixSize, file.header.record_length));
  for (const FieldDescriptor& field : file.fields) field_blank(file, field, record);
}

}  // namespace zano
