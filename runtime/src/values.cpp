/*
 * Builds and cuts blank-padded text and reads the free memory from /proc. Only the space character
 * counts as blank, and the results are new strings independent of the views passed in.
 */
#include "runtime/values.h"

#include <cstdio>
#include <cstring>

namespace zano {

std::string clip(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string centre(std::string_view s, size_t width) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  std::string_view t = s.substr(a, b - a);
  if (t.size() > width) t = t.substr(0, width);
  // An odd blank goes to the right: "ABC" in width 6 gets one blank before it and two after.
  size_t left = (width - t.size()) / 2;
  std::string out(width, ' ');
  out.replace(left, t.size(), t);
  return out;
}

std::string left_justify(std::string_view s) {
  size_t a = 0;
  while (a < s.size() && s[a] == ' ') ++a;
  // The leading blanks move to the end, so the length stays the same.
  return std::string(s.substr(a)) + std::string(a, ' ');
}

std::string right_justify(std::string_view s) {
  size_t b = s.size();
  while (b > 0 && s[b - 1] == ' ') --b;
  return std::string(s.size() - b, ' ') + std::string(s.substr(0, b));
}

// Positions count from 1, and those before the text use up length: sub("ABCDE", -1, 4) covers -1
// to 2 and gives "AB".
std::string sub(std::string_view s, long start, long length) {
  if (length <= 0) return {};
  long first = start, last = start + length - 1;
  if (first < 1) first = 1;
  if (last > long(s.size())) last = long(s.size());
  if (first > last) return {};
  return std::string(s.substr(size_t(first - 1), size_t(last - first + 1)));
}

std::string pad(std::string_view s, size_t width) {
  std::string out(s.substr(0, std::min(s.size(), width)));
  out.resize(width, ' ');
  return out;
}

std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

std::string repeat(char c, size_t n) { return std::string(n, c); }

std::string chr(int code) { return std::string(1, char(uint8_t(code))); }

// The unsigned conversion keeps codes above 127 from turning negative.
int code_of(std::string_view s) { return s.empty() ? 0 : uint8_t(s[0]); }

long available_memory() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "MemAvailable:", 13) == 0) {
      std::sscanf(line + 13, "%ld", &kb);
      break;
    }
  }
  std::fclose(f);
  if (kb < 0) kb = 0;
  // The kilobytes are capped at seven digits; a file that can't be opened gives 0.
  return kb > 9999999 ? 9999999 : kb;
}

}  // namespace zano
