#include "common/texts.h"

namespace zano {

std::string money_text(int64_t cents) {
  // Through unsigned so that the most negative value has a magnitude too.
  uint64_t a = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac = "0" + frac;
  return (cents < 0 ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

}  // namespace zano
