/*
 * Run-length codes blocks of bytes to a vector or a file, and decodes them from a file. Three or
 * more equal bytes become mark, count, value; a lone mark gets a zero count, and other bytes stand
 * for themselves. Both encoders take their items from code_item, so they produce the same bytes.
 * The reader keeps its look-ahead and an unfinished run in RleStream, so successive reads of one
 * file must share one stream.
 */
#include "datasort/rle.h"

#include <algorithm>
#include <cstring>

namespace zano {

namespace {

// Codes the item that starts at b[p] into out (1 to 3 bytes); returns the
// bytes of the block it covers.
size_t code_item(const uint8_t* b, size_t p, size_t n, uint8_t* out, size_t* out_len) {
  const uint8_t v = b[p];
  // The length test comes first, so both look-aheads stay inside the block. Pairs stay literal
  // because a coded run takes three bytes: 41 41 41 42 gives 80 03 41 and then 42.
  if (n - p >= 3 && b[p + 1] == v && b[p + 2] == v) {
    size_t r = 3;
    while (p + r < n && b[p + r] == v && r < kRleMaxRun) ++r;
    out[0] = kRleMark;
    out[1] = uint8_t(r);
    out[2] = v;
    *out_len = 3;
    return r;
  }
  if (v == kRleMark) {  // a pair 80 80 is two of these: 80 00 80 00
    out[0] = kRleMark;
    out[1] = 0;
    *out_len = 2;
    return 1;
  }
  out[0] = v;
  *out_len = 1;
  return 1;
}

}  // namespace

void rle_encode(const uint8_t* b, size_t n, std::vector<uint8_t>& out) {
  uint8_t item[3];
  size_t len = 0;
  for (size_t p = 0; p < n;) {
    p += code_item(b, p, n, item, &len);
    out.insert(out.end(), item, item + len);
  }
}

size_t rle_write_block(size_t n, const uint8_t* block, FileHandle out) {
  uint8_t buf[kRleOutputBuffer];
  size_t fill = 0;
  bool failed = false;
  uint8_t item[3];
  size_t len = 0;
  for (size_t p = 0; p < n;) {
    p += code_item(block, p, n, item, &len);
    for (size_t i = 0; i < len; ++i) {
      buf[fill++] = item[i];
      if (fill == kRleOutputBuffer) {
        // After a failed write the encoding goes on without output; fill is still reset so that
        // the index stays inside buf.
        if (!failed && file_write(out, buf, fill) != 0) failed = true;
        fill = 0;
      }
    }
  }
  if (fill > 0 && !failed && file_write(out, buf, fill) != 0) failed = true;
  // An empty block returns 0 as well, the same value as a failed write.
  return failed ? 0 : n;
}

namespace {

constexpr size_t kAhead = 4096;

// The next byte of the file, or -1 at its end or on a read failure (which
// marks the stream damaged).
int next_byte(FileHandle in, RleStream& s) {
  if (s.ahead_at >= s.ahead.size()) {
    if (s.at_end) return -1;
    s.ahead.resize(kAhead);
    long got = file_read(in, s.ahead.data(), kAhead);
    if (got < 0) {
      s.damaged = true;
      s.ahead.clear();
      s.ahead_at = 0;
      return -1;
    }
    s.ahead.resize(size_t(got));
    s.ahead_at = 0;
    if (got == 0) {
      s.at_end = true;
      return -1;
    }
  }
  return s.ahead[s.ahead_at++];
}

}  // namespace

size_t rle_read(size_t count, uint8_t* dest, FileHandle in, RleStream& s) {
  if (s.damaged) return 0;
  size_t got = 0;
  while (got < count) {
    // A run can outlast the room in dest: with 10 left and 4 wanted, 4 are set and 6 wait for the
    // next call.
    if (s.run_left > 0) {
      size_t take = std::min<size_t>(s.run_left, count - got);
      std::memset(dest + got, s.run_value, take);
      got += take;
      s.run_left = uint16_t(s.run_left - take);
      continue;
    }
    int b = next_byte(in, s);
    if (b < 0) {
      if (s.damaged) return 0;
      break;
    }
    if (b != kRleMark) {
      dest[got++] = uint8_t(b);
      continue;
    }
    int n = next_byte(in, s);
    // The end of the file is acceptable between items, where the short count is returned, but
    // inside an item it means a cut-off stream.
    if (n < 0) {
      s.damaged = true;
      return 0;
    }
    if (n == 0) {
      dest[got++] = kRleMark;
      continue;
    }
    int v = next_byte(in, s);
    if (v < 0) {
      s.damaged = true;
      return 0;
    }
    s.run_value = uint8_t(v);
    s.run_left = uint16_t(n);
  }
  return got;
}

}  // namespace zano
