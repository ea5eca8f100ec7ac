// Reads fuzzed display text back through a fuzzed picture, and as a free
// number and number texts. Input: picture text, a NUL byte, display text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "datafile/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t cut = in.find('\0');
  std::string_view picture = in.substr(0, cut);
  std::string_view display = cut == std::string_view::npos ? in : in.substr(cut + 1);
  zano::CompiledPicture p;
  if (zano::picture_compile(picture, p) == 0) {
    zano::DeformatResult r = zano::picture_deformat(display, &p, 2026);
    if (r.value.empty()) abort();
    // What was read back can be shown again.
    zano::picture_format(r.value, p);
  }
  zano::DeformatResult f = zano::picture_deformat(display, nullptr, 2026);
  if (f.value.empty()) abort();
  bool error = false, point = false;
  zano::text_to_long(display, &error);
  zano::text_to_real(display, &error, &point);
  size_t pos = 0;
  zano::month_from_name(display, &pos);
  if (pos > display.size()) abort();
  return 0;
}
