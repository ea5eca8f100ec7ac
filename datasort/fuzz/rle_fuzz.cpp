// The run-length reader over arbitrary bytes, asked for pieces of sizes the
// first bytes choose. It must stay inside the destination, end, and never
// deliver more than asked; what it delivers, coded again and read back,
// gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "datafile/fileio.h"
#include "datasort/rle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zano;
  if (size < 2) return 0;
  const size_t piece = 1 + data[0] % 64;
  const size_t total = size_t(data[1]) * 64 + 1;
  MemFileIo mem;
  ScopedFileIo use(mem);
  mem.add_file("S", std::vector<uint8_t>(data + 2, data + size));
  FileHandle h = file_open("S", kOpenRead);
  RleStream s;
  std::vector<uint8_t> out;
  std::vector<uint8_t> buf(piece);
  while (out.size() < total) {
    size_t got = rle_read(piece, buf.data(), h, s);
    if (got > piece) __builtin_trap();
    if (got == 0) break;
    out.insert(out.end(), buf.begin(), buf.begin() + got);
  }
  file_close(h);
  if (out.empty()) return 0;
  h = file_create("T");
  if (rle_write_block(out.size(), out.data(), h) != out.size()) __builtin_trap();
  file_close(h);
  h = file_open("T", kOpenRead);
  RleStream t;
  std::vector<uint8_t> back(out.size());
  if (rle_read(back.size(), back.data(), h, t) != back.size() || back != out) __builtin_trap();
  file_close(h);
  return 0;
}
