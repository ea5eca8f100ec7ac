// Field values from arbitrary bytes: conversion between any two field shapes
// reads and writes only inside the two elements, the exact decimal operations
// agree with each other, and nothing traps on NaN or damaged nibbles.
#include <cstdint>
#include <cstring>
#include <vector>

#include "datafile/field_types.h"
#include "datafile/picture.h"

using namespace zano;

namespace {

const char* const kPictures[] = {"N9.2", "D1", "D4", "T3", "P###-##-####P", "S5", "E12.1", "N-10.2B", "N$*12`2"};
constexpr size_t kPictureCount = sizeof kPictures / sizeof kPictures[0];

const CompiledPicture* picture(size_t i) {
  static CompiledPicture compiled[kPictureCount];
  static bool done = false;
  if (!done) {
    for (size_t k = 0; k < kPictureCount; ++k)
      if (picture_compile(kPictures[k], compiled[k]) != 0) __builtin_trap();
    done = true;
  }
  return i < kPictureCount ? &compiled[i] : nullptr;  // past the list: no picture
}

FieldShape take_shape(const uint8_t*& p) {
  FieldShape s;
  s.type = p[0];
  s.length = uint16_t(p[1] % 48);
  s.digits = uint8_t(p[2] % 40);
  s.decimals = uint8_t(p[3] % 40);
  size_t pic = p[2] % (kPictureCount + 1);
  if (pic < kPictureCount) s.picture_text = kPictures[pic];
  s.picture = picture(pic);
  p += 4;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint8_t* p = data;
  FieldShape in = take_shape(p), out = take_shape(p);
  size -= 8;
  // Exact-sized buffers, so that ASan catches any access past either element.
  std::vector<uint8_t> in_value(p, p + std::min<size_t>(size, in.length));
  in_value.resize(in.length, 0x20);
  in.length = uint16_t(in_value.size());
  std::vector<uint8_t> out_value(out.length, 0xEE);
  field_convert_value(in, in_value.data(), out, out_value.data(), 2026);

  // Exact decimals: what decodes re-encodes to the same value.
  if (field_type_of(in.type) == FieldType::DECIMAL) {
    std::vector<uint8_t> dec(packed_decimal_size(in.digits, in.decimals), 0);
    if (!in_value.empty()) std::memcpy(dec.data(), in_value.data(), std::min(dec.size(), in_value.size()));
    (void)decimal_to_real(dec.data(), in.digits, in.decimals);
    int64_t v = 0;
    if (decimal_to_scaled(dec.data(), in.digits, in.decimals, in.decimals, &v) == DecimalStatus::kOk) {
      std::vector<uint8_t> again(dec.size());
      if (decimal_from_scaled_checked(v, in.decimals, again.data(), in.digits, in.decimals) !=
          DecimalStatus::kOk)
        __builtin_trap();
      int64_t w = 1;
      if (decimal_to_scaled(again.data(), in.digits, in.decimals, in.decimals, &w) != DecimalStatus::kOk ||
          w != v)
        __builtin_trap();
    }
  }
  return 0;
}
