/*
 * Small text helpers: one pads a string to a width, the other formats a value by a stored picture,
 * giving empty text if the picture does not compile.
 */
#include "accounts/shapes.h"

#include "datafile/picture.h"
#include "runtime/values.h"

namespace zano::tots {

std::string fit(std::string_view s, size_t width) { return pad(s, width); }

std::string picture_text(std::string_view picture, std::string_view value) {
  CompiledPicture p;
  if (picture_compile_stored(picture, p) != 0) return {};
  return picture_format(value, p);
}

}  // namespace zano::tots
