/*
 * Turns the text of a sort key into segments and compares two records by them. Parsing splits the
 * text at its signs and checks each segment against the record layout, which lets the comparison
 * use the offsets without bounds checks. Segments are compared in order until one differs, array
 * fields element by element. Results run opposite to memcmp: a positive one means the first record
 * sorts first, which is why list_order in sort.cpp negates them.
 */
#include "datasort/sort_key.h"

#include <cmath>
#include <cstring>

#include "datafile/bytes.h"
#include "datafile/field_types.h"

namespace zano {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal number at the start of s (at most 5 digits, so it fits); the
// digits taken, or 0 when there are none. *too_big when more follow.
size_t read_number(std::string_view s, uint32_t* value, bool* too_big) {
  size_t i = 0;
  uint32_t v = 0;
  *too_big = false;
  // The limit is tested before a digit is added, so v ends at 1000009 at most and cannot wrap.
  // Digits beyond it are still counted, which lets the caller resume behind the whole number.
  while (i < s.size() && is_digit(s[i])) {
    if (v > 100000) *too_big = true;
    else v = v * 10 + uint32_t(s[i] - '0');
    ++i;
  }
  *value = v;
  return i;
}

// Bytes an array field covers beyond its first element.
uint64_t array_extent(const ArrayDescriptor& a) {
  uint64_t extra = 0;
  // This is the distance from the first element to the last: counts 3 and 4 with strides 8 and 2
  // give 2 * 8 + 3 * 2 = 22.
  for (const auto& d : a.dimensions)
    if (d.count > 0) extra += uint64_t(d.count - 1) * d.stride;
  return extra;
}

// The fixed length a numeric type needs; 0 when any length is allowed.
size_t fixed_length(FieldType t) {
  switch (t) {
    case FieldType::LONG: return 4;
    case FieldType::REAL: return 8;
    case FieldType::BYTE: return 1;
    case FieldType::SHORT: return 2;
    default: return 0;
  }
}

std::string parse_segment(std::string_view seg, uint8_t direction, const DataFileControl& ctl,
                          SortKey& key) {
  namespace t = sort_key_text;
  const uint64_t data = ctl.data_length();
  KeySegment s;
  s.direction = direction;
  // A leading digit selects the offset form, so a label starting with a digit cannot be reached by
  // name. "10S20" means offset 10, STRING, length 20, and needs at least 30 bytes of data.
  if (!seg.empty() && is_digit(seg.front())) {
    uint32_t off = 0, len = 0;
    bool big = false;
    size_t i = read_number(seg, &off, &big);
    if (big || off >= data) return std::string(t::kIllegalOffset);
    seg = trim(seg.substr(i));
    if (seg.empty()) return std::string(t::kMissingDataType);
    char letter = upper(seg.front());
    seg = trim(seg.substr(1));
    switch (letter) {
      case 'B': s.type = uint8_t(FieldType::BYTE); len = 1; break;
      case 'L': s.type = uint8_t(FieldType::LONG); len = 4; break;
      case 'R': s.type = uint8_t(FieldType::REAL); len = 8; break;
      case 'S': s.type = uint8_t(FieldType::STRING); break;
      case 'G': s.type = uint8_t(FieldType::GROUP); break;
      default: return std::string(t::kIllegalDataType);
    }
    if (letter == 'S' || letter == 'G') {
      if (seg.empty() || !is_digit(seg.front())) return std::string(t::kMissingLength);
      size_t j = read_number(seg, &len, &big);
      seg = trim(seg.substr(j));
      if (big || len == 0) return std::string(t::kIllegalLength);
    }
    // B, L and R imply their length, so "10L4" is refused here for its leftover "4".
    if (!seg.empty()) return std::string(t::kIllegalLength);
    if (uint64_t(off) + len > data) return std::string(t::kIllegalLength);
    s.offset = uint16_t(off);
    s.length = uint16_t(len);
    key.segments.push_back(s);
    return {};
  }
  if (seg.empty() || seg.size() > 16) return std::string(t::kInvalidFieldName);
  for (char c : seg) {
    char u = upper(c);
    if (!((u >= 'A' && u <= 'Z') || is_digit(u) || u == ':' || u == '_' || u == '@' || u == '$' ||
          u == '#'))
      return std::string(t::kInvalidFieldName);
  }
  for (const FieldDescriptor& f : ctl.fields) {
    std::string label = fixed_text_str(f.label);
    if (label.size() != seg.size()) continue;
    bool same = true;
    // The sizes are equal by now, so label[i] stays in range. The first label that matches
    // decides, even if its field is then refused.
    for (size_t i = 0; i < seg.size() && same; ++i) same = upper(label[i]) == upper(seg[i]);
    if (!same) continue;
    FieldType ft = field_type_of(f.type);
    if (!is_field_type(ft)) return std::string(t::kIllegalDataType);
    size_t need = fixed_length(ft);
    if (f.length == 0 || (need != 0 && f.length != need)) return std::string(t::kIllegalLength);
    uint64_t end = uint64_t(f.offset) + f.length;
    // Array numbers count from 1. The end has to include the last element because
    // sort_records_compare visits them all.
    if (f.array_number != 0) {
      if (f.array_number > ctl.arrays.size()) return std::string(t::kIllegalOffset);
      end += array_extent(ctl.arrays[f.array_number - 1]);
    }
    if (f.offset >= data) return std::string(t::kIllegalOffset);
    if (end > data) return std::string(t::kIllegalLength);
    s.type = uint8_t(ft);
    s.offset = f.offset;
    s.length = f.length;
    s.array_number = f.array_number;
    key.segments.push_back(s);
    return {};
  }
  return std::string(t::kNoSuchField);
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int bytes_order(const uint8_t* a, const uint8_t* b, size_t n) {
  // The arguments are swapped on purpose: the result is positive when a holds the lower bytes.
  return sign(std::memcmp(b, a, n));
}

// DECIMAL in comparable form: bit 7 of the first byte set for positives,
// every byte inverted for negatives.
void decimal_order_form(const uint8_t* in, uint16_t n, uint8_t* out) {
  // Inverting clears the sign bit and makes larger magnitudes sort lower: 82 30 becomes 7D CF, 81
  // 25 becomes 7E DA, and the positive 01 25 becomes 81 25, which is their ascending order.
  if (in[0] & 0x80) {
    for (uint16_t i = 0; i < n; ++i) out[i] = uint8_t(~in[i]);
  } else {
    std::memcpy(out, in, n);
    out[0] |= 0x80;
  }
}

int value_order(uint8_t type, uint16_t length, const uint8_t* a, const uint8_t* b) {
  switch (FieldType(type)) {
    case FieldType::LONG: {
      // parse_segment accepts a LONG of 4 bytes only; a shorter length from another caller is
      // compared as raw bytes, so get_i32 does not read past the field.
      if (length < 4) return bytes_order(a, b, length);
      int32_t x = get_i32(a), y = get_i32(b);
      return y < x ? -1 : (y > x ? 1 : 0);
    }
    case FieldType::SHORT: {
      if (length < 2) return bytes_order(a, b, length);
      int16_t x = get_i16(a), y = get_i16(b);
      return y < x ? -1 : (y > x ? 1 : 0);
    }
    case FieldType::REAL: {
      if (length < 8) return bytes_order(a, b, length);
      double x, y;
      std::memcpy(&x, a, 8);
      std::memcpy(&y, b, 8);
      bool nx = std::isnan(x), ny = std::isnan(y);
      // NaN compares false with everything and would look equal to every number, which breaks
      // sorting. Here NaNs equal each other and come after all numbers in ascending order.
      if (nx || ny) return nx == ny ? 0 : (ny ? 1 : -1);
      return y < x ? -1 : (y > x ? 1 : 0);
    }
    case FieldType::DECIMAL: {
      uint8_t fa[256], fb[256];
      int r = 0;
      // The buffers hold 256 bytes, so a length of 300 is compared as 256 and then 44, the second
      // part only if the first was equal. A zero length compares equal.
      for (uint16_t done = 0; done < length && r == 0;) {
        uint16_t n = uint16_t(std::min<size_t>(sizeof fa, length - done));
        if (done == 0) {
          decimal_order_form(a, n, fa);
          decimal_order_form(b, n, fb);
        } else {
          // Later bytes of a negative value are inverted too.
          bool na = a[0] & 0x80, nb = b[0] & 0x80;
          for (uint16_t i = 0; i < n; ++i) {
            fa[i] = na ? uint8_t(~a[done + i]) : a[done + i];
            fb[i] = nb ? uint8_t(~b[done + i]) : b[done + i];
          }
        }
        r = bytes_order(fa, fb, n);
        done = uint16_t(done + n);
      }
      return r;
    }
    case FieldType::STRING:
    case FieldType::PICTURE:
    case FieldType::BYTE:
    case FieldType::GROUP:
      // Bytes compare as unsigned values, so a BYTE of 200 sorts above 100, and upper and lower
      // case letters differ.
      return bytes_order(a, b, length);
  }
  // 2 lies outside the -1 to 1 range and marks a type that has no order.
  return 2;
}

}  // namespace

std::string sort_key_parse(std::string_view text, const DataFileControl& ctl, SortKey& key) {
  key = SortKey{};
  key.arrays = ctl.arrays;
  std::string_view rest = trim(text);
  // An empty text is accepted and leaves a key without segments, under which all records compare
  // equal.
  if (rest.empty()) return {};
  while (!rest.empty()) {
    uint8_t direction = kSortAscending;
    if (rest.front() == '+' || rest.front() == '-') {
      direction = rest.front() == '-' ? kSortDescending : kSortAscending;
      rest.remove_prefix(1);
    }
    // The sign stays in rest and sets the direction of the next segment: "NAME-AGE" gives NAME
    // ascending, then AGE descending. A trailing sign leaves an empty segment, which is refused as
    // an invalid name.
    size_t end = rest.find_first_of("+-");
    std::string_view seg = trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    std::string refusal = parse_segment(seg, direction, ctl, key);
    if (!refusal.empty()) {
      // Segments parsed before the refusal are dropped, so the caller does not get half a key.
      key = SortKey{};
      return refusal;
    }
  }
  return {};
}

int sort_field_compare(uint16_t array_number, uint8_t direction, uint8_t type, uint16_t length,
                       const uint8_t* a, const uint8_t* b) {
  (void)array_number;
  int d = value_order(type, length, a, b);
  // Negating 2 for a descending segment would hide the unknown type, so it is returned as it is.
  if (d == 2) return 2;
  return direction == kSortDescending ? -d : d;
}

int sort_records_compare(const SortKey& key, const uint8_t* a, const uint8_t* b) {
  for (const KeySegment& s : key.segments) {
    if (s.array_number == 0 || s.array_number > key.arrays.size()) {
      int r = sort_field_compare(0, s.direction, s.type, s.length, a + s.offset, b + s.offset);
      if (r != 0) return r;
      continue;
    }
    const auto& dims = key.arrays[s.array_number - 1].dimensions;
    // An array without elements has nothing to compare and leaves the decision to the next
    // segment.
    if (dims.empty() || dims[0].count == 0) continue;
    // Odometer over the indexes, the last dimension fastest.
    size_t idx[kMaxArrayDimensions] = {};
    const size_t nd = std::min(dims.size(), kMaxArrayDimensions);
    for (;;) {
      size_t off = s.offset;
      for (size_t d = 0; d < nd; ++d) off += idx[d] * dims[d].stride;
      int r = sort_field_compare(s.array_number, s.direction, s.type, s.length, a + off, b + off);
      if (r != 0) return r;
      size_t d = nd;
      while (d > 0) {
        --d;
        // A full index returns to 0 and carries to the dimension before it. Counts 2 and 3 visit
        // 00, 01, 02, 10, 11, 12. A later dimension with count 0 is treated as having one element.
        if (++idx[d] < std::max<size_t>(dims[d].count, 1)) break;
        // The first index is left at its count instead of being reset, since that value is what
        // ends the outer loop.
        if (d == 0) break;
        idx[d] = 0;
      }
      if (idx[0] >= dims[0].count) break;
    }
  }
  return 0;
}

}  // namespace zano
