/*
 * Encodes a record's key fields as bytes whose unsigned order follows the values, and tests
 * encoded keys for null. key_encode_parts() writes the parts back to back at their stored lengths,
 * and key_parts_null() steps through the result by those same lengths, so both need the same part
 * list.
 */
#include <cstring>

#include "datafile/collate.h"
#include "datafile/field_types.h"
#include "datafile/key_build.h"

namespace zano {

namespace {

constexpr uint8_t kLong = uint8_t(FieldType::LONG);
constexpr uint8_t kReal = uint8_t(FieldType::REAL);
constexpr uint8_t kString = uint8_t(FieldType::STRING);
constexpr uint8_t kPictureString = uint8_t(FieldType::PICTURE);
constexpr uint8_t kShort = uint8_t(FieldType::SHORT);
constexpr uint8_t kGroup = uint8_t(FieldType::GROUP);
constexpr uint8_t kDecimal = uint8_t(FieldType::DECIMAL);

bool is_string_type(uint8_t t) { return t == kString || t == kPictureString || t == kGroup; }

}  // namespace

void key_encode_real(const uint8_t in[8], uint8_t out[8]) {
  bool negative = (in[7] & 0x80) != 0;
  for (int i = 0; i < 8; ++i) out[i] = in[7 - i];
  if (negative) {
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(~out[i]);
  } else {
    out[0] |= 0x80;
  }
}

void key_decode_real(const uint8_t in[8], uint8_t out[8]) {
  uint8_t be[8];
  std::memcpy(be, in, 8);
  // A set top bit marks a value that was not negative, the reverse of the plain form.
  if (be[0] & 0x80) {
    be[0] &= 0x7F;
  } else {
    for (int i = 0; i < 8; ++i) be[i] = uint8_t(~be[i]);
  }
  for (int i = 0; i < 8; ++i) out[i] = be[7 - i];
}

// out needs room for the sum of the part lengths. On false, earlier parts may already have been
// written.
bool key_encode_parts(const KeyPart* parts, size_t count, uint8_t flags, const uint8_t* data,
                      size_t data_length, uint8_t* out) {
  for (size_t c = 0; c < count; ++c) {
    const KeyPart& part = parts[c];
    size_t len = part.length;
    if (size_t(part.offset) + len > data_length) return false;
    const uint8_t* src = data + part.offset;
    uint8_t t = uint8_t(field_type_of(part.type));
    switch (t) {
      case kLong:
      case kShort: {
        size_t w = t == kLong ? 4 : 2;
        if (len != w) {
          std::memcpy(out, src, len);
          break;
        }
        for (size_t i = 0; i < w; ++i) out[i] = src[w - 1 - i];
        // Flipping the sign bit puts negatives first: a long 5 becomes 80 00 00 05 and -1 becomes
        // 7F FF FF FF.
        out[0] ^= 0x80;
        break;
      }
      case kReal:
        if (len != 8) {
          std::memcpy(out, src, len);
          break;
        }
        key_encode_real(src, out);
        break;
      case kDecimal:
        if (len == 0) break;
        // The first byte's top bit is the sign: 05 becomes 85, while 85 is inverted to 7A and
        // sorts below it.
        if (src[0] & 0x80) {
          for (size_t i = 0; i < len; ++i) out[i] = uint8_t(~src[i]);
        } else {
          std::memcpy(out, src, len);
          out[0] |= 0x80;
        }
        break;
      case kString:
      case kPictureString:
      case kGroup:
        std::memcpy(out, src, len);
        if (len == 0) break;
        // Upper-casing has to come first, while out still holds the characters as stored.
        if (flags & kKeyNoCase) upper_string(reinterpret_cast<char*>(out), len);
        collate_translate(out, out, len);
        break;
      default:  // BYTE and anything else: as stored
        std::memcpy(out, src, len);
        break;
    }
    out += len;
  }
  return true;
}

// Expects the encoded form, not the record's bytes. Strings are null when all spaces, other types
// when zero.
int key_component_is_null(const uint8_t* component, uint8_t type, size_t length) {
  uint8_t t = uint8_t(field_type_of(type));
  if (is_string_type(t)) {
    for (size_t i = 0; i < length; ++i)
      if (component[i] != ' ') return 0;
    return 1;
  }
  switch (t) {
    case kLong:
    case kShort:
      if (length == (t == kLong ? 4u : 2u)) {
        // Zero has its sign bit flipped by the encoding, so it reads 80 followed by zeros.
        if (component[0] != 0x80) return 0;
        for (size_t i = 1; i < length; ++i)
          if (component[i] != 0) return 0;
        return 1;
      }
      break;
    case kReal:
      if (length == 8) {
        uint8_t plain[8];
        key_decode_real(component, plain);
        // +0.0 and -0.0 are both zero.
        plain[7] &= 0x7F;
        for (int i = 0; i < 8; ++i)
          if (plain[i] != 0) return 0;
        return 1;
      }
      break;
    case kDecimal: {
      if (length == 0) return 1;
      // Positive values carry bit 7 set; negatives are inverted. Zero digits
      // either way (a negative zero is zero too).
      bool positive = (component[0] & 0x80) != 0;
      for (size_t i = 0; i < length; ++i) {
        uint8_t b = positive ? component[i] : uint8_t(~component[i]);
        if (i == 0) b &= 0x7F;
        if (b != 0) return 0;
      }
      return 1;
    }
    default:
      break;
  }
  // Numbers of unexpected length also end up here; they were copied unchanged, so plain zero bytes
  // are the test.
  for (size_t i = 0; i < length; ++i)
    if (component[i] != 0) return 0;
  return 1;
}

// One component that is not null settles the answer as 0.
int key_parts_null(const KeyPart* parts, size_t count, const uint8_t* key) {
  for (size_t c = 0; c < count; ++c) {
    if (!key_component_is_null(key, parts[c].type, parts[c].length)) return 0;
    key += parts[c].length;
  }
  return 1;
}

}  // namespace zano
