// Run-length coding of a compressed record area (flag 0x10): everything from
// the first-record offset on is one stream of items
//   0x80 n v   (n from 3 to 255)  n copies of byte v
//   0x80 0x00                     one byte 0x80
//   b          (b other than 0x80) the byte b
// with no end marker; the header's record count tells how much to decode.
// Runs never cross the end of a coded block, so a decoder only needs the
// state of one pending run per stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "datafile/fileio.h"

namespace zano {

inline constexpr uint8_t kRleMark = 0x80;
inline constexpr size_t kRleMaxRun = 255;
inline constexpr size_t kRleOutputBuffer = 4096;

// Codes `n` bytes (whole records) as one block and appends the items to `out`.
// Bytes beyond the block are never looked at.
void rle_encode(const uint8_t* block, size_t n, std::vector<uint8_t>& out);

// Codes the block and writes it to `out` through a 4,096-byte buffer that is
// written whenever it fills and once at the end. n, or 0 when a write failed.
size_t rle_write_block(size_t n, const uint8_t* block, FileHandle out);

// The decoding state of one stream, kept between reads: the run not yet fully
// delivered, a read-ahead of the file, and the damaged mark.
struct RleStream {
  uint8_t run_value = 0;
  uint16_t run_left = 0;  // copies of run_value still to deliver
  bool damaged = false;   // a mark or run was cut off by the end of the file or a read error
  // Read-ahead: the stream owns the file position from its first read on.
  std::vector<uint8_t> ahead;
  size_t ahead_at = 0;
  bool at_end = false;
  void reset() { *this = RleStream{}; }
};

// Decodes up to `count` bytes of the stream into `dest`: first what is left of
// a pending run, then items read from `in`. Returns the bytes delivered (fewer
// at the end of the file); 0 when the stream is damaged (a 0x80 or a run's
// value byte cannot be read, or a read fails), and 0 on every later call.
size_t rle_read(size_t count, uint8_t* dest, FileHandle in, RleStream& stream);

}  // namespace zano
