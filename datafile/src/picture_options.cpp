// Month names, AM/PM words and case tests as pictures see them: all from the
// process-wide options block, so an OPTIONS.CTL changes them.
#include "datafile/collate.h"
#include "datafile/options.h"
#include "picture_internal.h"

namespace zano::picture_detail {

std::string_view short_month_name(int month) { return options().short_month(month); }
std::string_view long_month_name(int month) { return options().long_month(month); }
std::string_view am_word() { return options().am_word(); }
std::string_view pm_word() { return options().pm_word(); }

bool is_upper_letter(char c) {
  return c != 0 && options().upper_list().find(c) != std::string_view::npos;
}

int compare_nocase(const char* a, const char* b, size_t n) {
  return collated_compare_nocase(a, n, b, n);
}

}  // namespace zano::picture_detail
