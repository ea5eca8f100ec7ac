/*
 * Checks the run-length coding of byte blocks, both in memory and through files. In the coded form
 * 0x80 starts an item: a count and a value follow for a run, or a zero for a single literal 0x80.
 * encode calls the coder directly, while decode_all puts coded bytes into a memory file and reads
 * them with rle_read. An RleStream belongs to one open file and carries an unfinished run from one
 * read to the next.
 */
#include "datasort/rle.h"

#include <gtest/gtest.h>

#include <vector>

#include "datafile/fileio.h"

namespace zano {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(const Bytes& in) {
  Bytes out;
  rle_encode(in.data(), in.size(), out);
  return out;
}

Bytes decode_all(const Bytes& coded, size_t count) {
  MemFileIo mem;
  ScopedFileIo use(mem);
  mem.add_file("S", coded);
  FileHandle h = file_open("S", kOpenRead);
  RleStream s;
  Bytes out(count + 16);
  size_t got = rle_read(count, out.data(), h, s);
  // Cut to what the reader delivered, so a short read shows up as a difference in the comparison.
  out.resize(got);
  file_close(h);
  return out;
}

// A run is coded from three equal bytes on, and two stay literals. Two 0x80 become two escaped
// literals, three become a run. A count holds at most 255: 300 blanks split into 255 + 45 (0x2D),
// and 257 into 255 and two literal blanks.
TEST(Rle, CodesTheVectors) {
  struct Case {
    Bytes in, coded;
  } cases[] = {
      {{0x41, 0x41, 0x41, 0x41, 0x41}, {0x80, 0x05, 0x41}},
      {{0x41, 0x41}, {0x41, 0x41}},
      {{0x80}, {0x80, 0x00}},
      {{0x80, 0x80}, {0x80, 0x00, 0x80, 0x00}},
      {{0x80, 0x80, 0x80}, {0x80, 0x03, 0x80}},
      {Bytes(300, 0x20), {0x80, 0xFF, 0x20, 0x80, 0x2D, 0x20}},
      {Bytes(257, 0x20), {0x80, 0xFF, 0x20, 0x20, 0x20}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode(c.in), c.coded);
    EXPECT_EQ(decode_all(c.coded, c.in.size()), c.in);
  }
}

TEST(Rle, BlockEndsRoundTrip) {
  // The blocks end in a run, in a lone 0x80 and in a pair, so the last item has to come out
  // although no other byte follows it.
  for (const Bytes& in : {Bytes{1, 2, 0x80, 0x80, 0x80, 0x80}, Bytes{7, 0x80}, Bytes{9, 9}}) {
    EXPECT_EQ(decode_all(encode(in), in.size()), in);
  }
}

TEST(Rle, RunSplitAtABlockEndAndReadAcrossBlocks) {
  // Two blocks written one after the other: a run of 6 split 4 + 2 codes as
  // a run and two literals, and reads back across the boundary.
  MemFileIo mem;
  ScopedFileIo use(mem);
  FileHandle h = file_create("S");
  Bytes a{1, 5, 5, 5, 5}, b{5, 5, 2};
  ASSERT_EQ(rle_write_block(a.size(), a.data(), h), a.size());
  ASSERT_EQ(rle_write_block(b.size(), b.data(), h), b.size());
  file_close(h);
  // Each call codes its block alone, so the 5s on both sides of the boundary are not joined into
  // one run.
  EXPECT_EQ(mem.contents("S"), (Bytes{1, 0x80, 4, 5, 5, 5, 2}));
  h = file_open("S", kOpenRead);
  RleStream s;
  uint8_t out[8];
  // This read stops inside the run: it takes 1, 5, 5 and leaves two 5s pending. The next one takes
  // those two and then 5, 5, 2 from the second block.
  ASSERT_EQ(rle_read(3, out, h, s), 3u);
  ASSERT_EQ(rle_read(5, out + 3, h, s), 5u);
  EXPECT_EQ(Bytes(out, out + 8), (Bytes{1, 5, 5, 5, 5, 5, 5, 2}));
  file_close(h);
}

TEST(Rle, PendingRunsPerStream) {
  MemFileIo mem;
  ScopedFileIo use(mem);
  mem.add_file("A", {0x80, 0x08, 0x41});
  mem.add_file("B", {0x80, 0x06, 0x42, 0x43});
  FileHandle a = file_open("A", kOpenRead), b = file_open("B", kOpenRead);
  // The reads alternate between the files, so each pending run must live in its own stream. After
  // 5 of 8 and 4 of 6 bytes, A still owes three 0x41 and B two 0x42.
  RleStream sa, sb;
  uint8_t out[5];
  ASSERT_EQ(rle_read(5, out, a, sa), 5u);
  EXPECT_EQ(Bytes(out, out + 5), Bytes(5, 0x41));
  ASSERT_EQ(rle_read(4, out, b, sb), 4u);
  EXPECT_EQ(Bytes(out, out + 4), Bytes(4, 0x42));
  // The stream 80 08 41 holds 8 bytes: 3 are left of its run.
  EXPECT_EQ(rle_read(5, out, a, sa), 3u);
  EXPECT_EQ(Bytes(out, out + 3), Bytes(3, 0x41));
  ASSERT_EQ(rle_read(3, out, b, sb), 3u);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x42, 0x42, 0x43}));
  file_close(a);
  file_close(b);
}

TEST(Rle, FiveThenFiveMoreFromOneRun) {
  MemFileIo mem;
  ScopedFileIo use(mem);
  // The run of 8 and three literals make 11 bytes, read as 5, 5 and 1. The second read joins the
  // last 3 of the run with 2 literals.
  mem.add_file("A", {0x80, 0x08, 0x41, 0x41, 0x41, 0x41});
  FileHandle a = file_open("A", kOpenRead);
  RleStream s;
  uint8_t out[5];
  ASSERT_EQ(rle_read(5, out, a, s), 5u);
  ASSERT_EQ(rle_read(5, out, a, s), 5u);
  EXPECT_EQ(Bytes(out, out + 5), Bytes(5, 0x41));
  EXPECT_EQ(rle_read(5, out, a, s), 1u);
  file_close(a);
}

TEST(Rle, CutOffItemsMarkTheStreamDamaged) {
  // One item lacks its count, the other its value. The read returns 0 even though a good 0x41
  // comes first, and the damage sticks: the next read gives 0 too.
  for (const Bytes& coded : {Bytes{0x41, 0x80}, Bytes{0x41, 0x80, 0x05}}) {
    MemFileIo mem;
    ScopedFileIo use(mem);
    mem.add_file("A", coded);
    FileHandle a = file_open("A", kOpenRead);
    RleStream s;
    uint8_t out[8];
    EXPECT_EQ(rle_read(8, out, a, s), 0u);
    EXPECT_TRUE(s.damaged);
    EXPECT_EQ(rle_read(1, out, a, s), 0u);
    file_close(a);
  }
}

TEST(Rle, FailedWriteGivesZero) {
  MemFileIo mem;
  FaultFileIo faults(mem);
  ScopedFileIo use(faults);
  FileHandle h = file_create("S");
  faults.fail_at(FileOp::kWrite, 1, EIO);
  Bytes big(10000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  // A failed write gives 0, not the part that was coded before it.
  EXPECT_EQ(rle_write_block(big.size(), big.data(), h), 0u);
  file_close(h);
}

TEST(Rle, LargeBlockRoundTripsThroughTheBuffer) {
  Bytes big(20000);
  // Stretches of 300 bytes alternate between counting values and 0x80, so the block mixes
  // literals, escapes and runs longer than 255. The file must hold the same code that encode makes
  // in one piece.
  for (size_t i = 0; i < big.size(); ++i) big[i] = (i / 300) % 2 ? 0x80 : uint8_t(i % 251);
  MemFileIo mem;
  ScopedFileIo use(mem);
  FileHandle h = file_create("S");
  ASSERT_EQ(rle_write_block(big.size(), big.data(), h), big.size());
  file_close(h);
  EXPECT_EQ(mem.contents("S"), encode(big));
  EXPECT_EQ(decode_all(mem.contents("S"), big.size()), big);
}

}  // namespace
}  // namespace zano
