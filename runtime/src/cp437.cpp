/*
 * Converts text between code page 437 bytes and Unicode, held as UTF-8. Two tables map bytes to
 * code points, and a sorted reverse table built from them on first use serves the other direction
 * through binary search. The string functions walk their input and call the single-character
 * functions, so both directions rest on the same tables. Bytes below 32 are read as their screen
 * symbols, not as control codes: a line feed byte comes out as U+25D9, so line ends have to be
 * handled before cp437_to_utf8 is called.
 */
#include "runtime/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zano {
namespace {

constexpr char32_t kLow[32] = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

constexpr char32_t kHigh[128] = {
    // 0x80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};

// Unicode -> CP437 for everything outside ASCII, sorted by code point.
using Pair = std::pair<char32_t, uint8_t>;
const std::array<Pair, 160>& reverse_table() {
  static const std::array<Pair, 160> table = [] {
    std::array<Pair, 160> t{};
    size_t n = 0;
    // Starts at 1 because entry 0 is a plain space, which ASCII already covers. The 31 low
    // symbols, the one for 0x7F and the 128 high ones fill the 160 slots exactly, so a change to
    // either table must keep this sum.
    for (int c = 1; c < 32; ++c) t[n++] = {kLow[c], uint8_t(c)};
    t[n++] = {U'\u2302', 0x7F};
    for (int c = 0; c < 128; ++c) t[n++] = {kHigh[c], uint8_t(0x80 + c)};
    // The lookup in unicode_to_cp437 is a binary search and needs this order.
    std::sort(t.begin(), t.begin() + n);
    for (; n < t.size(); ++n) t[n] = {char32_t(0xFFFFFFFF), 0};
    return t;
  }();
  return table;
}

}  // namespace

char32_t cp437_to_unicode(uint8_t c) {
  // Both blank-looking bytes become an ordinary space, so they do not survive a round trip: 0xFF
  // turns into U+0020 and then back into 0x20.
  if (c == 0x00 || c == 0xFF) return U' ';
  if (c < 32) return kLow[c];
  if (c == 0x7F) return U'\u2302';
  if (c < 0x80) return char32_t(c);
  return kHigh[c - 0x80];
}

int unicode_to_cp437(char32_t u) {
  // ASCII passes through unchanged, control codes included, so a line feed in Unicode text stays
  // 0x0A. Code points without a CP437 byte give -1.
  if (u < 0x80) return int(u);
  const auto& t = reverse_table();
  auto it = std::lower_bound(t.begin(), t.end(), Pair{u, 0},
                             [](const Pair& a, const Pair& b) { return a.first < b.first; });
  if (it != t.end() && it->first == u) return it->second;
  return -1;
}

// The lead byte tells the length and the following bytes carry six bits apiece. U+00E9 becomes C3
// A9, and U+2502 becomes E2 94 82.
void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | (u >> 18));
    out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) append_utf8(out, cp437_to_unicode(uint8_t(c)));
  return out;
}

std::string utf8_to_cp437(std::string_view s, char missing) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    uint8_t b = uint8_t(s[i]);
    char32_t u;
    size_t len;
    if (b < 0x80) {
      u = b, len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      u = b & 0x1F, len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      u = b & 0x0F, len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      u = b & 0x07, len = 4;
    } else {
      out += missing;
      ++i;
      continue;
    }
    // A sequence cut off by the end of the input gives one replacement character and ends the
    // conversion, which also keeps the loop below inside the string.
    if (i + len > s.size()) {
      out += missing;
      break;
    }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      uint8_t cb = uint8_t(s[i + k]);
      if ((cb & 0xC0) != 0x80) ok = false;
      u = (u << 6) | (cb & 0x3F);
    }
    // After a bad continuation byte just the lead byte is skipped, so the bytes behind it are read
    // again on their own: C3 followed by "A" gives the replacement and then "A". A well-formed
    // character that CP437 lacks gives one replacement for its whole sequence.
    i += ok ? len : 1;
    int c = ok ? unicode_to_cp437(u) : -1;
    out += c < 0 ? missing : char(c);
  }
  return out;
}

}  // namespace zano
