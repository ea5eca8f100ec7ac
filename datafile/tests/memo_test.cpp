/*
 * Drives memo_open, memo_read, memo_write, memo_free_chain and memo_create over an in-memory
 * "F.MEM" and checks the resulting bytes as well as the return values. The file is a 6-byte head
 * (signature, first free block) followed by 256-byte blocks, each a 4-byte next link and 252 bytes
 * of text. A record holds the number of its memo's first block, and the text passes through the
 * control's memo buffer. The usual order is to build an image, open it, set the record link or the
 * buffer, then read or write. Opening comes before filling the buffer, because the buffer is sized
 * from the header that open_with sets.
 */
#include "datafile/memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/field_types.h"

namespace zano {
namespace {

// A memo file held in memory beside "F.DAT", opened through the layer.
class MemoTest : public ::testing::Test {
 protected:
  // Declared before the scope object that refers to it, so it is built first and destroyed last.
  // Tests that need a fresh file assign a new value to this same object, which leaves the
  // installed reference valid.
  MemFileIo mem;
  ScopedFileIo use{mem};
  DataFileControl ctl;
  // Byte 0 is the record status, bytes 1 to 4 are the memo link and the other ten are plain data.
  // Starting at zero means there is no memo yet.
  uint8_t record[5 + 10] = {};

  // The memo path is not passed in: memo_open has to derive "F.MEM" from the control's "F.DAT".
  void open_with(std::vector<uint8_t> bytes, uint16_t memo_length = 600, uint16_t flags = DataFileFlags::kMemo) {
    mem.add_file("F.MEM", std::move(bytes));
    ctl.path = "F.DAT";
    ctl.header.flags = flags;
    ctl.header.memo_length = memo_length;
    ctl.header.record_length = sizeof record;
    ASSERT_EQ(memo_open(ctl), OpenStatus::kOpened);
  }
  // A free head of 0 means no free block. Block numbers start at 1, so 0 can end a chain without
  // clashing with a real block.
  static std::vector<uint8_t> head(uint32_t free_head) {
    std::vector<uint8_t> b(6);
    put_u16(b.data(), kMemoSignature);
    put_u32(b.data() + 2, free_head);
    return b;
  }
  // Appends block bytes: next link and text (zero padded).
  static void add_block(std::vector<uint8_t>& f, uint32_t next, const std::string& text) {
    // The first block appended after the head is number 1, the next is 2, and so on. Text must be
    // at most 252 bytes, or the copy runs past the block.
    size_t at = f.size();
    f.resize(at + 256, 0);
    put_u32(f.data() + at, next);
    std::copy(text.begin(), text.end(), f.begin() + long(at) + 4);
  }
  std::vector<uint8_t> disk() { return mem.contents("F.MEM"); }
  uint32_t link() const { return get_u32(record + 1); }
  // disk() returns a copy, so the pointer into it is good just until the end of this expression.
  uint32_t next_of(uint32_t n) { return get_u32(disk().data() + memo_block_offset(n)); }
  std::string block_text(uint32_t n) {
    // Both iterators must come from one copy, hence the local. The result includes the trailing
    // zero bytes, so callers cut it with substr.
    auto d = disk();
    return std::string(d.begin() + long(memo_block_offset(n)) + 4, d.begin() + long(memo_block_offset(n)) + 256);
  }
  // Fills the whole buffer with blanks first, as a shorter text must not keep the tail of an
  // earlier one. The text must fit in memo_length.
  void set_memo(const std::string& text) {
    ctl.memo_buffer.assign(ctl.header.memo_length, ' ');
    std::copy(text.begin(), text.end(), ctl.memo_buffer.begin());
  }
  std::string memo() const { return std::string(ctl.memo_buffer.begin(), ctl.memo_buffer.end()); }
  static std::string padded(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  }
};

// 252 is not a multiple of 26, so blocks start on different letters: block 1 on A, block 2 on S,
// block 3 on K. Blocks swapped or repeated therefore show up in a comparison.
std::string pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char('A' + i % 26);
  return s;
}

TEST_F(MemoTest, BlockCountsAt252And253Bytes) {
  struct Case {
    size_t length;
    std::vector<uint32_t> nexts;  // of blocks 1, 2, ...
  } cases[] = {{1, {0}}, {252, {0}}, {253, {2, 0}}, {504, {2, 0}}, {505, {2, 3, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Drops the file of the previous case so that numbering starts at block 1 again. The record
    // keeps its old link, which memo_write has to replace.
    mem = MemFileIo();
    open_with(head(0));
    set_memo(pattern(c.length));
    ASSERT_EQ(memo_write(ctl.memo_handle, ctl, record), 0);
    EXPECT_EQ(link(), 1u);
    ASSERT_EQ(disk().size(), 6 + 256 * c.nexts.size());
    for (size_t i = 0; i < c.nexts.size(); ++i) EXPECT_EQ(next_of(uint32_t(i + 1)), c.nexts[i]);
    // The last block's text is followed by zero bytes.
    size_t tail = c.length - (c.nexts.size() - 1) * 252;
    std::string last = block_text(uint32_t(c.nexts.size()));
    // For length 253 there are two blocks, so tail is 253 - 252 = 1 and the last block holds one
    // letter and 251 zero bytes.
    EXPECT_EQ(last.substr(0, tail), pattern(c.length).substr(c.length - tail));
    EXPECT_EQ(last.substr(tail), std::string(252 - tail, '\0'));
    // The checksum covers the full 600-byte buffer, blanks included, not just the text that was
    // stored.
    EXPECT_EQ(ctl.memo_crc, crc16_update(0, ctl.memo_buffer.size(), ctl.memo_buffer.data()));

    // Overwrites the buffer so that the comparison below can pass only if the read fills it,
    // padding too.
    ctl.memo_buffer.assign(ctl.memo_buffer.size(), 'x');
    ASSERT_EQ(memo_read(ctl.memo_handle, ctl, record), 0);
    EXPECT_EQ(memo(), padded(pattern(c.length), 600));
    EXPECT_EQ(ctl.memo_crc, crc16_update(0, ctl.memo_buffer.size(), ctl.memo_buffer.data()));
    memo_close(ctl);
  }
}

TEST_F(MemoTest, BlankMemoWritesNothingAndLinkZeroReadsBlank) {
  open_with(head(0));
  // 77 is a marker: a blank memo must leave the link field as it was, not set it to 0.
  put_u32(record + 1, 77);
  set_memo("");
  ASSERT_EQ(memo_write(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(link(), 77u);
  EXPECT_EQ(disk().size(), 6u);

  put_u32(record + 1, 0);
  set_memo("left over");
  ASSERT_EQ(memo_read(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(memo(), std::string(600, ' '));
}

TEST_F(MemoTest, DeletedRecordReadsBlank) {
  auto f = head(0);
  add_block(f, 0, "TEXT");
  open_with(f);
  // The link still names a block with text, so the blank result comes from the status byte alone.
  record[0] = RecordStatus::kDeleted;
  put_u32(record + 1, 1);
  ASSERT_EQ(memo_read(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(memo(), std::string(600, ' '));
}

TEST_F(MemoTest, TrailingZeroBytesOfEachBlockReadAsBlanks) {
  auto f = head(0);
  add_block(f, 2, "FIRST");  // 247 zero bytes after the text, then the chain goes on
  // The explicit length 6 keeps the zero byte inside the literal. That zero has text after it in
  // the block, so it must survive, while the zeros after "ND" turn into blanks.
  add_block(f, 0, std::string("SEC\0ND", 6));
  open_with(f);
  put_u32(record + 1, 1);
  ASSERT_EQ(memo_read(ctl.memo_handle, ctl, record), 0);
  std::string want = padded("FIRST", 252) + std::string("SEC\0ND", 6);
  EXPECT_EQ(memo(), padded(want, 600));
}

TEST_F(MemoTest, ReadStopsAtMemoLengthAndWhenChainEnds) {
  auto f = head(0);
  add_block(f, 2, pattern(252));
  add_block(f, 0, pattern(252));
  // With a memo length of 300, block 1 gives 252 bytes and block 2 just its first 48.
  open_with(f, 300);
  put_u32(record + 1, 1);
  ASSERT_EQ(memo_read(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(memo(), pattern(252) + pattern(48));
  memo_close(ctl);

  // A chain shorter than the memo: the rest stays blank.
  mem = MemFileIo();
  open_with(f, 1000);
  ASSERT_EQ(memo_read(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(memo(), padded(pattern(252) + pattern(252), 1000));
}

TEST_F(MemoTest, CyclicChainReadEnds) {
  auto f = head(0);
  add_block(f, 1, pattern(252));  // links to itself
  // 65520 is exactly 260 * 252, so a read bounded by the memo length can follow the self link 260
  // times and then has a full buffer.
  open_with(f, 65520);
  put_u32(record + 1, 1);
  ASSERT_EQ(memo_read(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(ctl.memo_buffer.size(), 65520u);
  // A link past the end of the file is a failed read.
  put_u32(record + 1, 9);
  EXPECT_EQ(memo_read(ctl.memo_handle, ctl, record), -1);
}

TEST_F(MemoTest, FreeChainThatEndsMidMemoGoesOnAtTheEnd) {
  // Blocks 1..3; free chain 2 -> 0. A three-block memo takes 2, then appends 4 and 5.
  auto f = head(2);
  add_block(f, 0, "ONE");
  add_block(f, 0, "free");
  add_block(f, 0, "THREE");
  open_with(f);
  // 600 bytes need three blocks: 252 + 252 + 96.
  set_memo(pattern(600));
  ASSERT_EQ(memo_write(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(link(), 2u);
  EXPECT_EQ(next_of(2), 4u);
  EXPECT_EQ(next_of(4), 5u);
  EXPECT_EQ(next_of(5), 0u);
  EXPECT_EQ(disk().size(), 6u + 5 * 256);
  EXPECT_EQ(get_u32(disk().data() + 2), 0u);  // head rewritten: no free block left
  EXPECT_EQ(block_text(1).substr(0, 3), "ONE");
  EXPECT_EQ(block_text(3).substr(0, 5), "THREE");
  ASSERT_EQ(memo_read(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(memo(), pattern(600));
}

TEST_F(MemoTest, FreeBlocksTakenInChainOrderAndRestStaysFree) {
  auto f = head(3);
  add_block(f, 0, "");
  add_block(f, 0, "");
  add_block(f, 1, "");  // 3 -> 1 -> 2
  f.resize(f.size());
  // Block 1 was built with link 0 and is patched here to lead on to block 2, completing the free
  // chain.
  put_u32(f.data() + memo_block_offset(1), 2);
  open_with(f);
  // 300 bytes take two blocks, 3 and then 1. Block 1's link must change from 2 to 0, or the memo
  // would run on into block 2, which is still free.
  set_memo(pattern(300));
  ASSERT_EQ(memo_write(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(link(), 3u);
  EXPECT_EQ(next_of(3), 1u);
  EXPECT_EQ(next_of(1), 0u);
  EXPECT_EQ(get_u32(disk().data() + 2), 2u);
  EXPECT_EQ(ctl.memo_header.first_free, 2u);
  EXPECT_EQ(disk().size(), 6u + 3 * 256);
}

TEST_F(MemoTest, FileOfOddLengthIsPaddedBeforeAppending) {
  auto f = head(0);
  add_block(f, 0, "ONE");
  // The ten extra bytes make a partial block 2. It is filled up with zeros and skipped, so the new
  // text lands on a block boundary as block 3, and the stray bytes stay in place.
  f.resize(f.size() + 10, 0x55);
  open_with(f);
  set_memo("NEW");
  ASSERT_EQ(memo_write(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(link(), 3u);
  auto d = disk();
  ASSERT_EQ(d.size(), 6u + 3 * 256);
  EXPECT_EQ(d[6 + 256], 0x55);
  EXPECT_EQ(d[6 + 256 + 10], 0);
  EXPECT_EQ(block_text(3).substr(0, 3), "NEW");
}

TEST_F(MemoTest, DamagedFreeLinksNeverGiveABlockTwice) {
  struct Case {
    uint32_t head;
    uint32_t next1;  // next link of block 1
    // Two blocks exist, so appending starts at 3. In the second and third cases block 1 is usable
    // but its link is not, so it is taken once and the remaining text goes to block 3.
    std::vector<uint32_t> chain;
  } cases[] = {
      {9, 0, {3, 4}},  // free head past the end: dropped, blocks appended
      {1, 1, {1, 3}},  // block 1 names itself
      {1, 7, {1, 3}},  // next past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    mem = MemFileIo();
    auto f = head(c.head);
    add_block(f, c.next1, "");
    add_block(f, 0, "USED");
    open_with(f);
    set_memo(pattern(400));
    ASSERT_EQ(memo_write(ctl.memo_handle, ctl, record), 0);
    std::vector<uint32_t> chain;
    // The limit of 10 turns a cyclic result into a failed comparison instead of an endless loop.
    for (uint32_t n = link(); n != 0 && chain.size() < 10; n = next_of(n)) chain.push_back(n);
    EXPECT_EQ(chain, c.chain);
    EXPECT_EQ(get_u32(disk().data() + 2), 0u);
    EXPECT_EQ(block_text(2).substr(0, 4), "USED");
    ASSERT_EQ(memo_read(ctl.memo_handle, ctl, record), 0);
    EXPECT_EQ(memo(), padded(pattern(400), 600));
    memo_close(ctl);
  }
}

TEST_F(MemoTest, EncryptScramblesTextAndLeavesLinksPlain) {
  ctl.owner_key = owner_key_derive("DR SMITH");
  open_with(head(0), 600, DataFileFlags::kMemo | DataFileFlags::kOwner | DataFileFlags::kEncrypt);
  set_memo(pattern(300));
  ASSERT_EQ(memo_write(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(next_of(1), 2u);
  std::string raw = block_text(1);
  std::vector<uint8_t> plain(raw.begin(), raw.end());
  // Applying the scramble a second time with the same key restores the text. It starts at the
  // block's text, without the four link bytes.
  owner_scramble(ctl.owner_key, plain.data(), plain.size());
  EXPECT_EQ(std::string(plain.begin(), plain.end()), pattern(252));
  ASSERT_EQ(memo_read(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(memo(), padded(pattern(300), 600));
}

TEST_F(MemoTest, FailedWriteLeavesLinkAndHeadAsTheyWere) {
  auto f = head(1);
  add_block(f, 2, "");
  add_block(f, 0, "");
  FaultFileIo faults(mem);
  // Installed before open_with so that the memo file's calls go through the fault layer, which
  // passes them on to mem.
  ScopedFileIo use_faults(faults);
  open_with(f);
  put_u32(record + 1, 44);
  set_memo(pattern(600));
  faults.fail_at(FileOp::kWrite, faults.calls(FileOp::kWrite) + 2, EIO);  // the second block
  EXPECT_EQ(memo_write(ctl.memo_handle, ctl, record), -1);
  // Block 1 was already written when the failure came. Since the link and the free head change
  // only after the blocks succeed, the record still points at its old memo and the free chain is
  // whole.
  EXPECT_EQ(link(), 44u);
  EXPECT_EQ(ctl.memo_header.first_free, 1u);
  EXPECT_EQ(get_u32(disk().data() + 2), 1u);
  // The same write then succeeds and takes the same free blocks.
  ASSERT_EQ(memo_write(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(link(), 1u);
  EXPECT_EQ(next_of(1), 2u);
  EXPECT_EQ(next_of(2), 3u);
}

TEST_F(MemoTest, FreedChainIsReusedInOrder) {
  open_with(head(0));
  set_memo(pattern(600));
  ASSERT_EQ(memo_write(ctl.memo_handle, ctl, record), 0);  // blocks 1, 2, 3
  uint8_t second[15] = {};
  set_memo("other");
  ASSERT_EQ(memo_write(ctl.memo_handle, ctl, second), 0);  // block 4
  ASSERT_EQ(memo_free_chain(ctl.memo_handle, ctl, 1, 3), 0);
  EXPECT_EQ(get_u32(disk().data() + 2), 1u);
  // A freed chain goes in front of the free list: the last block of the freed chain, here block 4
  // itself, is linked to the old head, block 1.
  ASSERT_EQ(memo_free_chain(ctl.memo_handle, ctl, get_u32(second + 1), 3), 0);
  EXPECT_EQ(get_u32(disk().data() + 2), 4u);  // 4 -> 1 -> 2 -> 3
  EXPECT_EQ(next_of(4), 1u);
  EXPECT_EQ(next_of(3), 0u);

  uint8_t third[15] = {};
  set_memo(pattern(1000 - 400));
  // Three blocks are needed and four are free, so 4, 1 and 2 are used, 3 becomes the head and the
  // file does not grow.
  ASSERT_EQ(memo_write(ctl.memo_handle, ctl, third), 0);
  EXPECT_EQ(get_u32(third + 1), 4u);
  EXPECT_EQ(next_of(4), 1u);
  EXPECT_EQ(next_of(1), 2u);
  EXPECT_EQ(next_of(2), 0u);
  EXPECT_EQ(ctl.memo_header.first_free, 3u);
  EXPECT_EQ(disk().size(), 6u + 4 * 256);
}

TEST_F(MemoTest, FreeingACyclicChainStopsAtTheRepeat) {
  auto f = head(0);
  add_block(f, 2, "");
  add_block(f, 1, "");  // 1 -> 2 -> 1
  open_with(f);
  // The walk meets block 1 again after block 2, so block 2 counts as the last and its link back is
  // replaced by the old head. Without that, the later write could be handed block 1 twice.
  ASSERT_EQ(memo_free_chain(ctl.memo_handle, ctl, 1), 0);
  EXPECT_EQ(ctl.memo_header.first_free, 1u);
  EXPECT_EQ(next_of(2), 0u);  // the old (empty) free head
  set_memo(pattern(600));
  ASSERT_EQ(memo_write(ctl.memo_handle, ctl, record), 0);
  EXPECT_EQ(link(), 1u);
  EXPECT_EQ(next_of(1), 2u);
  EXPECT_EQ(next_of(2), 3u);
  EXPECT_EQ(next_of(3), 0u);
}

TEST_F(MemoTest, OpenStatuses) {
  struct Case {
    const char* name;
    bool exists;
    std::vector<uint8_t> bytes;
    OpenStatus status;
  } cases[] = {
      {"missing", false, {}, OpenStatus::kMemoOpenFailed},
      {"short", true, {0x4D, 0x33, 0, 0, 0}, OpenStatus::kMemoInvalid},
      {"signature", true, {0x43, 0x33, 0, 0, 0, 0}, OpenStatus::kMemoInvalid},
      {"sound", true, head(5), OpenStatus::kOpened},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemFileIo m;
    ScopedFileIo u(m);
    if (c.exists) m.add_file("F.MEM", c.bytes);
    DataFileControl d;
    d.path = "F.DAT";
    d.header.memo_length = 200;
    EXPECT_EQ(memo_open(d), c.status);
    EXPECT_EQ(d.status, c.status);
    if (c.status == OpenStatus::kOpened) {
      EXPECT_EQ(d.memo_header.first_free, 5u);
      EXPECT_EQ(d.memo_buffer, std::vector<uint8_t>(200, ' '));
      memo_close(d);
    } else {
      EXPECT_EQ(d.memo_handle, kNoFile);
    }
    // Applies to the failing cases as well: memo_open must close the file itself when it rejects
    // the head, as the caller gets no handle to close.
    EXPECT_EQ(m.open_count(), 0u);
  }
}

TEST_F(MemoTest, CreateWritesTheEmptyHead) {
  // The old content is longer than the head, so the comparison also proves that creating cuts the
  // file to 6 bytes.
  mem.add_file("F.MEM", std::vector<uint8_t>(1000, 7));
  ASSERT_EQ(memo_create("F.MEM"), 0);
  EXPECT_EQ(mem.contents("F.MEM"), head(0));
  EXPECT_EQ(mem.open_count(), 0u);
}

}  // namespace
}  // namespace zano
