/*
 * Turns amounts, picture-formatted values and the free memory figure into display text.
 */
#include "common/texts.h"

#include "datafile/picture.h"
#include "runtime/values.h"

namespace zano {

// The cents are padded to two digits and the sign is added last, so -5 gives "-0.05".
std::string money_text(int64_t cents) {
  // Through unsigned so that the most negative value has a magnitude too.
  uint64_t a = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac = "0" + frac;
  return (cents < 0 ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

std::string fit(std::string_view s, size_t width) { return pad(s, width); }

std::string picture_text(std::string_view picture, std::string_view value) {
  CompiledPicture p;
  // A picture that does not compile gives empty text, with no error passed on.
  if (picture_compile_stored(picture, p) != 0) return {};
  return picture_format(value, p);
}

std::string available_memory_text() { return right_justify(pad(std::to_string(available_memory()), 7)); }

}  // namespace zano
