// Compiles a fuzzed picture text and formats a fuzzed value with it.
// Input: picture text, a NUL byte, value text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "datafile/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t cut = in.find('\0');
  std::string_view picture = in.substr(0, cut);
  std::string_view value = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
  zano::CompiledPicture p;
  if (zano::picture_compile(picture, p) != 0) {
    if (p.width != 0) abort();
    return 0;
  }
  if (p.width == 0) abort();
  char display[256];
  std::memset(display, 0x55, sizeof display);
  zano::picture_format(value, p, display);
  if (display[p.width] != '\0' || std::strlen(display) != p.width) abort();
  return 0;
}
