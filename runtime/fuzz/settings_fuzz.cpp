// Settings text, printer command lines and report bands from arbitrary bytes:
// nothing may crash, and a band keeps every byte it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/printer.h"
#include "runtime/report.h"
#include "runtime/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zano::Settings s;
  std::vector<std::string> problems;
  zano::parse_settings(text, &s, &problems);
  zano::split_command_words(text);

  // Bytes below 0x08 choose a column for the text that follows.
  zano::Band band;
  std::string raw;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t j = i + 1;
    while (j < text.size() && static_cast<unsigned char>(text[j]) >= 0x08) ++j;
    if (c < 0x08) {
      band.at(c * 13, text.substr(i + 1, j - i - 1));
    } else {
      band.raw(text.substr(i, j - i));
      raw.append(text.substr(i, j - i));
    }
    i = j;
  }
  int lfs = 0;
  for (char ch : band.bytes()) lfs += ch == '\n';
  if (lfs != band.line_feeds()) std::abort();
  if (raw.size() == text.size() && band.bytes() != raw) std::abort();
  return 0;
}
