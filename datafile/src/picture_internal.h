// Shared by the picture sources: month names, AM/PM words and case tests.
#pragma once
#include <string_view>

namespace zano::picture_detail {

// Short (3-letter) and long month names, month 1..12.
std::string_view short_month_name(int month);
std::string_view long_month_name(int month);
std::string_view am_word();
std::string_view pm_word();

bool is_upper_letter(char c);
// Compares n characters of each through the case lists and collating table.
int compare_nocase(const char* a, const char* b, size_t n);

}  // namespace zano::picture_detail
