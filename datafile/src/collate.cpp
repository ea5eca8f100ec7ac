/*
 * Changes letter case and compares bytes through the tables of the shared options block, which
 * each call fetches anew. Both compare variants run one template that looks up a weight for each
 * byte and returns -1 or 1 at the first difference, 0 if there is none; the case-blind one
 * uppercases both bytes before weighing them. collate_translate writes the same weights out as
 * bytes.
 */
#include "datafile/collate.h"

#include <cstring>

#include "datafile/options.h"

namespace zano {
namespace {

constexpr size_t kMaxTerminated = 9999;

size_t terminated_length(const char* s) {
  // A string whose NUL lies further away is taken as its first 9,999 bytes.
  return strnlen(s, kMaxTerminated);
}

// The shorter side is read as if filled up with zero bytes, so 0 does not prove equal lengths:
// "AB" equals "AB" plus a NUL byte, and "AB" against "ABC" is settled by weight(0) against
// weight('C').
template <bool kNoCase>
int16_t compare(const uint8_t* a, size_t a_len, const uint8_t* b, size_t b_len) {
  const OptionsBlock& o = options();
  size_t n = a_len > b_len ? a_len : b_len;
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = i < a_len ? a[i] : 0;
    uint8_t y = i < b_len ? b[i] : 0;
    if constexpr (kNoCase) {
      x = o.upper(x);
      y = o.upper(y);
    }
    uint8_t wx = o.weight(x), wy = o.weight(y);
    if (wx != wy) return wx < wy ? -1 : 1;
  }
  return 0;
}

}  // namespace

uint8_t upper_char(uint8_t c) { return options().upper(c); }
uint8_t lower_char(uint8_t c) { return options().lower(c); }

// A count of 0 means a NUL-terminated string, not an empty one; the std::string overloads return
// early when empty and so pass a real length.
void upper_string(char* s, size_t n) {
  if (n == 0) n = terminated_length(s);
  const OptionsBlock& o = options();
  for (size_t i = 0; i < n; ++i) s[i] = char(o.upper(uint8_t(s[i])));
}

void lower_string(char* s, size_t n) {
  if (n == 0) n = terminated_length(s);
  const OptionsBlock& o = options();
  for (size_t i = 0; i < n; ++i) s[i] = char(o.lower(uint8_t(s[i])));
}

void upper_string(std::string& s) {
  if (!s.empty()) upper_string(s.data(), s.size());
}
void lower_string(std::string& s) {
  if (!s.empty()) lower_string(s.data(), s.size());
}

// Each byte is read before its place is written, so dst may be src itself.
void collate_translate(const void* src, void* dst, size_t n) {
  const OptionsBlock& o = options();
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  for (size_t i = 0; i < n; ++i) d[i] = o.weight(s[i]);
}

std::string collate_translate(std::string_view src) {
  std::string out(src.size(), '\0');
  if (!src.empty()) collate_translate(src.data(), out.data(), src.size());
  return out;
}

int16_t collated_compare(const void* a, size_t a_len, const void* b, size_t b_len) {
  return compare<false>(static_cast<const uint8_t*>(a), a_len, static_cast<const uint8_t*>(b),
                        b_len);
}
int16_t collated_compare(std::string_view a, std::string_view b) {
  return collated_compare(a.data(), a.size(), b.data(), b.size());
}

int16_t collated_compare_nocase(const void* a, size_t a_len, const void* b, size_t b_len) {
  return compare<true>(static_cast<const uint8_t*>(a), a_len, static_cast<const uint8_t*>(b),
                       b_len);
}
int16_t collated_compare_nocase(std::string_view a, std::string_view b) {
  return collated_compare_nocase(a.data(), a.size(), b.data(), b.size());
}

}  // namespace zano
