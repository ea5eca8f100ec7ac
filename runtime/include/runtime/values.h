// Value services: the string helpers the programs use, today and the time of
// day through the run time's clock, and the "available memory" figure.
// Strings are CP437 bytes; positions count from 1.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "datafile/dates.h"

namespace zano {

// Trailing blanks removed.
std::string clip(std::string_view s);
// Leading and trailing blanks removed, then centred in `width` cells (the text
// cut to the width when longer); the extra blank of an odd split goes right.
std::string centre(std::string_view s, size_t width);
// Leading blanks moved to the end / trailing blanks moved to the front.
std::string left_justify(std::string_view s);
std::string right_justify(std::string_view s);
// `length` characters from position `start` (1-based); what lies outside the
// string is left out.
std::string sub(std::string_view s, long start, long length);
// Blank-padded or cut to exactly `width` characters.
std::string pad(std::string_view s, size_t width);
std::string join(std::initializer_list<std::string_view> parts);
std::string repeat(char c, size_t n);
// The character of a code (0-255) and the code of a string's first character
// (0 for an empty string).
std::string chr(int code);
int code_of(std::string_view s);
// Counting the string's length is s.size(): no helper needed.

// Today and the time of day (the run time's clock; virtual under the test
// backend).
inline StandardDate today() { return date_today(); }
inline StandardTime clock_time() { return time_now(); }

// The "available memory" of the main menus: the kilobytes of memory that the
// system reports as available to new work (MemAvailable of /proc/meminfo),
// capped at 9,999,999 so that it fits its seven digits; 0 when unknown.
long available_memory();

}  // namespace zano
