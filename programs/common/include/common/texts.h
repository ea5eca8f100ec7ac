// The small text helpers every program's screens and reports share.
#pragma once
#include <cstdint>
#include <string>

namespace zano {

// Cents as a value text for a money picture: "-12.05", "0.00".
std::string money_text(int64_t cents);

}  // namespace zano
