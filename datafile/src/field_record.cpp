// The field operations that take an open file's layout: conversion with the
// files' picture lists, and blanking of fields and records.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/dates.h"
#include "datafile/field_types.h"
#include "datafile/picture.h"

namespace zano {
namespace {

// The compiled picture of a PICTURE field, when its number names a picture of
// the file that compiles.
struct FieldPicture {
  std::string text;
  CompiledPicture compiled;
  bool usable = false;
};

void load_picture(const DataFileControl& file, const FieldDescriptor& field, FieldPicture& pic) {
  if (field_type_of(field.type) != FieldType::PICTURE) return;
  if (field.picture_number == 0 || field.picture_number > file.pictures.size()) return;
  pic.text = file.pictures[field.picture_number - 1].text();
  std::string_view t = pic.text;
  if (!t.empty() && t.front() == '@') t.remove_prefix(1);
  pic.usable = picture_compile(t, pic.compiled) == 0;
}

FieldShape shape_of(const FieldDescriptor& field, const FieldPicture& pic) {
  FieldShape s;
  s.type = field.type;
  s.length = field.length;
  s.digits = field.digits;
  s.decimals = field.decimals;
  s.picture_text = pic.text;
  s.picture = pic.usable ? &pic.compiled : nullptr;
  return s;
}

int current_year() {
  uint16_t month = 0, day = 0, year = 0;
  date_to_parts(date_today(), month, day, year);
  return year;
}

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

void field_convert(const DataFileControl& in_file, const DataFileControl& out_file,
                   const FieldDescriptor& in_field, const FieldDescriptor& out_field,
                   const uint8_t* in_value, uint8_t* out_value, int reference_year) {
  FieldPicture in_pic, out_pic;
  load_picture(in_file, in_field, in_pic);
  load_picture(out_file, out_field, out_pic);
  field_convert_value(shape_of(in_field, in_pic), in_value, shape_of(out_field, out_pic), out_value,
                      reference_year ? reference_year : current_year());
}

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
