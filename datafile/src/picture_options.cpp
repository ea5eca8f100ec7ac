// Month names, AM/PM words and case folding as pictures see them.
#include <cstring>

#include "picture_internal.h"

namespace zano::picture_detail {

namespace {
constexpr std::string_view kShort[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::string_view kLong[12] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
}  // namespace

std::string_view short_month_name(int month) {
  return month >= 1 && month <= 12 ? kShort[month - 1] : std::string_view();
}
std::string_view long_month_name(int month) {
  return month >= 1 && month <= 12 ? kLong[month - 1] : std::string_view();
}
std::string_view am_word() { return "AM"; }
std::string_view pm_word() { return "PM"; }

bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

int compare_nocase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(upper(a[i]));
    unsigned char y = static_cast<unsigned char>(upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace zano::picture_detail
