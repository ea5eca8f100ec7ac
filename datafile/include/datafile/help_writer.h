// Writing help files: the run-length coder of the two streams, a writer that
// lays topics out as the viewer reads them (help.h), and the compiler of the
// plain-text help sources of the repository (docs/help-files.md).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/help.h"

namespace zano {

// The coded form of n bytes: for the newer form a switch byte and then plain
// bytes or 3-byte escapes, whichever is shorter; for the older form 2-byte
// units and 4-byte escapes (an odd last byte is padded with 0, which the
// reader's window cuts off). help_rle_decode gives the bytes back.
std::vector<uint8_t> help_rle_encode(HelpForm form, const uint8_t* data, size_t n);

// One topic as the writer takes it. `cells` and `flags` are row by row,
// width x height; empty flags mean 0 for every cell (the flags are those of
// the form written). A topic whose only link is unplaced gets the short link.
struct HelpTopicImage {
  std::string name;  // 1-8 characters; upper-cased when written
  int width = 0;     // 0-255 (help sources stay within 80 x 25)
  int height = 0;
  bool fixed = false;  // always at (row, col) instead of next to the field
  int row = 1;
  int col = 1;
  std::vector<HelpCell> cells;
  std::vector<uint8_t> flags;
  std::vector<HelpLink> links;
  int source_line = 0;  // for messages of the source compiler
};

// The bytes of a help file holding the topics, index sorted by
// collated_compare of the names. False with a message when a topic cannot be
// written (bad name or size, a name twice, too many links, a stream over
// 65,535 coded bytes).
bool help_write_file(const std::vector<HelpTopicImage>& topics, HelpForm form,
                     std::vector<uint8_t>* out, std::string* error);

// Compiles a help source (UTF-8 text; docs/help-files.md) into topics. False
// with "line N: ..." in *error for the first fault.
bool help_compile_source(std::string_view text, std::vector<HelpTopicImage>* topics,
                         std::string* error);

// Reads a source file and writes the help file (newer form) through the file
// I/O layer: written under a temporary name, then renamed over the target.
// False with a message in *error.
bool help_compile_file(std::string_view source_path, std::string_view target_path,
                       std::string* error);

// The CP437 byte of a Unicode code point, or -1 when CP437 has none.
int help_cp437_from_unicode(uint32_t code_point);

}  // namespace zano
