/*
 * Narrows numbers from real to 32-bit, 16-bit and 8-bit integers, formats them as text, and
 * computes a table-driven CRC-16. The narrowing functions chain, real to long to short to byte, so
 * one rule runs through them: excess high bits are dropped, and long and short results take their
 * sign from the input.
 */
#include "datafile/field_types.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace zano {

int32_t long_from_real(double value) {
  if (!std::isfinite(value)) return 0;
  double whole = std::trunc(value);
  // fmod is exact, so the low 32 bits are exact at any magnitude.
  double low = std::fmod(whole, 4294967296.0);
  if (low < 0) low += 4294967296.0;
  uint32_t bits = uint32_t(low);
  // The sign follows the input, not the wrapped bits: 2147483648.0 gives 0 and -2147483649.0 gives
  // -1.
  if (whole < 0)
    bits |= 0x80000000u;
  else
    bits &= 0x7FFFFFFFu;
  return int32_t(bits);
}

int16_t short_from_long(int32_t value) {
  uint16_t bits = uint16_t(uint32_t(value));
  if (value < 0)
    bits |= 0x8000u;
  else
    bits &= 0x7FFFu;
  return int16_t(bits);
}

int16_t short_from_real(double value) { return short_from_long(long_from_real(value)); }

uint8_t byte_from_long(int32_t value) { return uint8_t(uint32_t(value)); }

uint8_t byte_from_real(double value) { return uint8_t(uint16_t(short_from_real(value))); }

std::string long_text(int32_t value) { return std::to_string(value); }

std::string real_text(double value) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14g", value);
  return buf;
}

namespace {

constexpr std::array<uint16_t, 256> make_crc_table() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = uint16_t(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint16_t, 256> kCrcTable = make_crc_table();

}  // namespace

// Pass the previous result as start to continue over the next block.
uint16_t crc16_update(uint16_t start, size_t length, const uint8_t* buffer) {
  uint16_t crc = start;
  for (size_t i = 0; i < length; ++i) crc = uint16_t((crc >> 8) ^ kCrcTable[(crc ^ buffer[i]) & 0xFF]);
  return crc;
}

}  // namespace zano
