// Case folding through the case lists and collation through the collating
// table of the process-wide options block (options.h). With the defaults the
// table is the identity and the lists are A-Z / a-z.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zano {

// One character to the other case: c is looked for in the lower-case list
// (upper_char) or the upper-case list (lower_char); at its first position there
// the character at the same position of the other list comes back. A character
// not in the list, or past the end of a shorter other list, comes back unchanged.
uint8_t upper_char(uint8_t c);
uint8_t lower_char(uint8_t c);

// Change n bytes of s in place by upper_char / lower_char. n = 0 means up to
// the terminating NUL (at most 9,999 characters), which stays.
void upper_string(char* s, size_t n);
void lower_string(char* s, size_t n);
void upper_string(std::string& s);
void lower_string(std::string& s);

// dst[i] = the collating weight of src[i] for i < n; exactly n bytes written.
void collate_translate(const void* src, void* dst, size_t n);
// The weights of every byte of src.
std::string collate_translate(std::string_view src);

// Compares two byte strings by their collating weights: -1, 0 or 1 at the
// first difference. Both lengths are given; bytes past the shorter operand
// count as byte 0 through the table. Allocates nothing.
int16_t collated_compare(const void* a, size_t a_len, const void* b, size_t b_len);
int16_t collated_compare(std::string_view a, std::string_view b);

// The same with both operands upper-cased first (the callers' bytes stay).
int16_t collated_compare_nocase(const void* a, size_t a_len, const void* b, size_t b_len);
int16_t collated_compare_nocase(std::string_view a, std::string_view b);

}  // namespace zano
