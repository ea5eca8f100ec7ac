// Memo files (".MEM" beside a data file with MEMO): a 6-byte head and 256-byte
// blocks. One record's memo is a chain of blocks starting at the link in its
// RecordPrefix; unused blocks form a free chain whose head is in the memo
// file's head. The memo of the current record lives in
// DataFileControl::memo_buffer, blank padded to the header's memo length.
//
// Every walk of a chain here is bounded: a reader stops after the blocks the
// memo length can fill, and the allocator never hands out a block twice in
// one chain nor a block outside the file, so damaged links cannot make any
// operation loop or reach outside the file.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/fileio.h"

namespace zano {

inline constexpr uint16_t kMemoSignature = 0x334D;
inline constexpr size_t kMemoHeaderSize = 6;
inline constexpr size_t kMemoBlockSize = 256;
inline constexpr size_t kMemoBlockData = 252;  // text bytes per block
inline constexpr size_t kMaxMemoLength = 65520;

// The 6 head bytes, and back.
void memo_header_encode(const MemoFileHeader& h, uint8_t out[kMemoHeaderSize]);
MemoFileHeader memo_header_decode(const uint8_t in[kMemoHeaderSize]);

// One 256-byte block: the next block of the same chain (0 for the last) and
// 252 bytes of text, zero after the end of the text in a memo's last block.
struct MemoBlock {
  uint32_t next = 0;
  uint8_t data[kMemoBlockData] = {};

  void encode(uint8_t out[kMemoBlockSize]) const;
  static MemoBlock decode(const uint8_t in[kMemoBlockSize]);
};

// Offset of block n (from 1): 6 + (n - 1) * 256.
inline constexpr uint64_t memo_block_offset(uint32_t n) {
  return kMemoHeaderSize + uint64_t(n - 1) * kMemoBlockSize;
}
// Blocks lying whole in a memo file of this length.
inline constexpr uint32_t memo_whole_blocks(uint64_t file_length) {
  return file_length <= kMemoHeaderSize
             ? 0
             : uint32_t(std::min<uint64_t>((file_length - kMemoHeaderSize) / kMemoBlockSize,
                                           UINT32_MAX));
}

// The memo file of a data file: its path with the extension ".MEM".
std::string memo_file_path(std::string_view data_path);

// Reads block n (from 1) whole and unscrambles its text when the file has
// ENCRYPT; 0, or -1 when it cannot be read whole.
int memo_block_read(FileHandle memo, const DataFileControl& ctl, uint32_t n, MemoBlock& out);
// Scrambles a copy of the text when the file has ENCRYPT and writes block n
// whole at its place (the file grows as needed); 0 or -1.
int memo_block_write(FileHandle memo, const DataFileControl& ctl, uint32_t n, const MemoBlock& b);

// Hands out the blocks of one new chain, in the order the chain takes them:
// first the blocks of the free chain (from ctl.memo_header.first_free, which
// it advances in memory only), then blocks appended at the end of the file
// (after padding the file with zero bytes to a whole number of blocks).
// allocate() also tells the number the next allocate() will give, provided
// the block just handed out is written before it is called: that number is
// the block's next link when the chain goes on. A free link that is 0, names
// a block not lying whole in the file, or a block already handed out by this
// allocator ends the free chain there (the blocks behind it stay unused);
// so a chain never holds a block twice. header_changed() tells whether the
// free head moved, i.e. whether the head must be written after the chain.
class MemoBlockAllocator {
 public:
  MemoBlockAllocator(FileHandle memo, DataFileControl& ctl);
  // 0 with *block and *following set; -1 when the file cannot be read,
  // measured or padded.
  int allocate(uint32_t* block, uint32_t* following);
  bool header_changed() const { return header_changed_; }

 private:
  bool taken(uint32_t n) const;
  // The block an append creates, after padding; 0 on failure.
  uint32_t end_block();
  FileHandle memo_;
  DataFileControl& ctl_;
  std::vector<uint32_t> taken_;
  bool header_changed_ = false;
};

// Returns the chain that starts at block `first` to the free chain: its blocks
// go in front of the current free blocks in chain order (the last block's next
// link is set to the old free head, one block write), then the head is
// written with the new free head. The walk stops at the first link that is 0,
// outside the file or already visited, and after `max_blocks` blocks (0: no
// limit but the file's block count); blocks behind the stop are left out
// (unused, never on two chains). 0, also for first = 0; -1 when a block
// cannot be read or written or the head cannot be written (the in-memory head
// is then unchanged). The caller sets the record's link to 0.
int memo_free_chain(FileHandle memo, DataFileControl& ctl, uint32_t first, uint32_t max_blocks = 0);

// Writes the 6-byte head from ctl.memo_header at offset 0; 0 or -1.
int memo_header_write(FileHandle memo, const DataFileControl& ctl);

// Creates a new, empty memo file (the 6-byte head with free head 0) at
// `path`, replacing a file of that name; 0 or -1. See datafile_open.h for the
// creation of a missing file beside a shared data file.
int memo_create(std::string_view path);

// Opens the memo file of ctl.path with ctl.open_mode, reads and checks its
// head (kept in ctl.memo_header) and gets the memo buffer (ctl.memo_buffer,
// header memo length bytes, blank). Status, also left in ctl.status: 0; 15
// the file cannot be opened; 16 fewer than 6 bytes or a signature other than
// 0x334D (the file is closed again); 1 no memory.
OpenStatus memo_open(DataFileControl& ctl);
// Closes the memo file and frees the buffer.
void memo_close(DataFileControl& ctl);

// CRC-16 of the memo buffer (start 0), as memo_read and memo_write record it.
uint16_t memo_buffer_crc(const DataFileControl& ctl);

// Fills ctl.memo_buffer with the memo of `record` (prefix first): blanks when
// the record is deleted or its link is 0; else the chain's text, at most the
// memo length, zero bytes at the end of each block's text read as blanks,
// the rest blank when the chain ends early. Records the CRC in ctl.memo_crc
// before and after. 0, or -1 when a block cannot be read (the buffer then
// holds what was read so far, blank padded).
int memo_read(FileHandle memo, DataFileControl& ctl, const uint8_t* record);
// Stores ctl.memo_buffer without its trailing blanks as a new chain and sets
// the record's link to its first block. A buffer of blanks writes nothing and
// leaves the link as it was. Blocks of an earlier memo of the record are not
// reused (memo_free_chain returns them). 0; or -1 when a block or the head
// cannot be written: then the record's link and the in-memory head are left
// as they were, and the head on disk still names the taken blocks free.
int memo_write(FileHandle memo, DataFileControl& ctl, uint8_t* record);

}  // namespace zano
