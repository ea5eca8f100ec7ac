// The small text helpers every program's screens and reports share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zano {

// Cents as a value text for a money picture: "-12.05", "0.00".
std::string money_text(int64_t cents);

// Blank-padded to the width, cut to it.
std::string fit(std::string_view s, size_t width);

// A value text formatted by a picture as a data file stores it ("@D1",
// "@N-10.2", "@P(###)###-####P"); "" when the picture is malformed.
std::string picture_text(std::string_view picture, std::string_view value);
inline std::string picture_text(std::string_view picture, int64_t value) {
  return picture_text(picture, std::to_string(value));
}

// The bytes of memory available, right-justified in 7 places, as the menus'
// and lists' "Available Memory:" shows it.
std::string available_memory_text();

}  // namespace zano
