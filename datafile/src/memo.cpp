/*
 * Stores memo text in a separate file as chains of fixed-size blocks, where link 0 ends a chain.
 * memo_open checks the file and sets up the buffer, header copy and handle in the shared
 * DataFileControl. memo_read then fills that buffer by following the link in a record's prefix,
 * and memo_write puts the buffer into a new chain and its first block number into the record.
 * Blocks come from the free chain headed in the file header, then from the file's end;
 * memo_free_chain gives chains back to it. Failures return -1 and leave the reason in the
 * last-error cell.
 */
#include "datafile/memo.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "datafile/bytes.h"
#include "datafile/field_types.h"
#include "new_file.h"

namespace zano {

void memo_header_encode(const MemoFileHeader& h, uint8_t out[kMemoHeaderSize]) {
  put_u16(out, h.signature);
  put_u32(out + 2, h.first_free);
}

MemoFileHeader memo_header_decode(const uint8_t in[kMemoHeaderSize]) {
  MemoFileHeader h;
  h.signature = get_u16(in);
  h.first_free = get_u32(in + 2);
  return h;
}

// The link takes the first four bytes and the text follows. Scrambling in memo_block_write relies
// on this layout, as it starts at byte 4.
void MemoBlock::encode(uint8_t out[kMemoBlockSize]) const {
  put_u32(out, next);
  std::memcpy(out + 4, data, kMemoBlockData);
}

MemoBlock MemoBlock::decode(const uint8_t in[kMemoBlockSize]) {
  MemoBlock b;
  b.next = get_u32(in);
  std::memcpy(b.data, in + 4, kMemoBlockData);
  return b;
}

// For example, "DIR/SALES.DAT" gives "DIR/SALES.MEM".
std::string memo_file_path(std::string_view data_path) { return detail::with_extension(data_path, ".MEM"); }

namespace {

bool encrypted(const DataFileControl& ctl) { return ctl.header.has(DataFileFlags::kEncrypt); }

// Length of the file, or -1.
int64_t file_length(FileHandle h) { return file_seek(h, 0, 2); }

}  // namespace

int memo_block_read(FileHandle memo, const DataFileControl& ctl, uint32_t n, MemoBlock& out) {
  if (n == 0) {
    file_set_last_error(dos_error::kInvalidFunction);
    return -1;
  }
  uint8_t raw[kMemoBlockSize];
  long got = file_read_at(memo, int64_t(memo_block_offset(n)), raw, sizeof raw);
  // A short read is a failure too, but the read itself reports none, so an error code is set here.
  // `out` is assigned only after a full block arrived.
  if (got != long(sizeof raw)) {
    if (got >= 0) file_set_last_error(dos_error::kGeneralFailure);
    return -1;
  }
  out = MemoBlock::decode(raw);
  // Only the text is scrambled; the link stays plain.
  if (encrypted(ctl)) owner_scramble(ctl.owner_key, out.data, kMemoBlockData);
  return 0;
}

int memo_block_write(FileHandle memo, const DataFileControl& ctl, uint32_t n, const MemoBlock& b) {
  if (n == 0) {
    file_set_last_error(dos_error::kInvalidFunction);
    return -1;
  }
  uint8_t raw[kMemoBlockSize];
  b.encode(raw);
  // Scrambles the encoded copy, so the caller's block stays readable and can be written again, as
  // memo_free_chain does when it undoes a link.
  if (encrypted(ctl)) owner_scramble(ctl.owner_key, raw + 4, kMemoBlockData);
  return file_write_at(memo, int64_t(memo_block_offset(n)), raw, sizeof raw);
}

int memo_header_write(FileHandle memo, const DataFileControl& ctl) {
  uint8_t raw[kMemoHeaderSize];
  memo_header_encode(ctl.memo_header, raw);
  return file_write_at(memo, 0, raw, sizeof raw);
}

// ---- Allocating blocks ---------------------------------------------------------

MemoBlockAllocator::MemoBlockAllocator(FileHandle memo, DataFileControl& ctl) : memo_(memo), ctl_(ctl) {}

// Blocks handed out by this allocator. The check keeps a free chain that loops back on itself from
// giving one block to two pieces of the same memo.
bool MemoBlockAllocator::taken(uint32_t n) const {
  return std::find(taken_.begin(), taken_.end(), n) != taken_.end();
}

// Number of the block that would start at the file's end, or 0 on failure. Blocks count from 1: a
// file with a header and two and a half blocks is padded to three, and the result is 4.
uint32_t MemoBlockAllocator::end_block() {
  int64_t len = file_length(memo_);
  if (len < int64_t(kMemoHeaderSize)) {
    if (len >= 0) file_set_last_error(dos_error::kGeneralFailure);
    return 0;
  }
  uint64_t rest = uint64_t(len - int64_t(kMemoHeaderSize)) % kMemoBlockSize;
  if (rest != 0) {
    static const uint8_t zeros[kMemoBlockSize] = {};
    // file_length has left the position at the end of the file, so the zeros are appended there.
    if (file_write(memo_, zeros, kMemoBlockSize - rest) != 0) return 0;
    len += int64_t(kMemoBlockSize - rest);
  }
  uint64_t n = uint64_t(len - int64_t(kMemoHeaderSize)) / kMemoBlockSize + 1;
  if (n > UINT32_MAX) {
    file_set_last_error(dos_error::kAccessDenied);
    return 0;
  }
  return uint32_t(n);
}

// Gives one block and the number of the one that the next call will give, so the caller can link
// them at once. The caller must write each block before calling again, because the end of the file
// is measured anew. With free chain 5, 9 and 12 whole blocks, three calls give 5 (then 9), 9 (then
// 13) and 13 (then 14).
int MemoBlockAllocator::allocate(uint32_t* block, uint32_t* following) {
  int64_t len = file_length(memo_);
  if (len < 0) return -1;
  const uint32_t whole = memo_whole_blocks(uint64_t(len));
  auto usable = [&](uint32_t n) { return n != 0 && n <= whole && !taken(n); };
  uint32_t head = ctl_.memo_header.first_free;
  if (usable(head)) {
    MemoBlock b;
    // The next free block is known only from this block's link, which the caller's write will
    // replace, so it has to be read first.
    if (memo_block_read(memo_, ctl_, head, b) != 0) return -1;
    taken_.push_back(head);
    header_changed_ = true;
    *block = head;
    if (usable(b.next)) {
      ctl_.memo_header.first_free = b.next;
      *following = b.next;
    } else {
      // The free chain ends here (or its link cannot be trusted): the chain
      // goes on with the block the next append creates.
      ctl_.memo_header.first_free = 0;
      uint32_t end = end_block();
      if (end == 0) return -1;
      *following = end;
    }
    return 0;
  }
  if (head != 0) {
    // A free head outside the file or already in this chain: drop it.
    ctl_.memo_header.first_free = 0;
    header_changed_ = true;
  }
  uint32_t n = end_block();
  if (n == 0) return -1;
  // Nothing is written here; the file grows when the caller writes block n.
  taken_.push_back(n);
  *block = n;
  *following = n == UINT32_MAX ? 0 : n + 1;
  return 0;
}

// ---- Freeing a chain ---------------------------------------------------------

int memo_free_chain(FileHandle memo, DataFileControl& ctl, uint32_t first, uint32_t max_blocks) {
  if (first == 0) return 0;
  int64_t len = file_length(memo);
  if (len < 0) return -1;
  const uint32_t whole = memo_whole_blocks(uint64_t(len));
  if (first > whole) return 0;  // nothing of the file to give back
  // No chain can have more blocks than the file, so `whole` bounds the walk when the caller gives
  // no limit.
  uint32_t limit = max_blocks == 0 ? whole : std::min(max_blocks, whole);
  std::vector<uint32_t> seen;
  uint32_t last = first;
  MemoBlock b;
  for (;;) {
    if (memo_block_read(memo, ctl, last, b) != 0) return -1;
    seen.push_back(last);
    uint32_t next = b.next;
    // Stops at the chain's end, at a link outside the file, at the limit or at a block already
    // visited. `last` is then the block whose link is turned to the free chain.
    if (next == 0 || next > whole || seen.size() >= limit ||
        std::find(seen.begin(), seen.end(), next) != seen.end())
      break;
    last = next;
  }
  const uint32_t old_next = b.next;
  const MemoFileHeader old_header = ctl.memo_header;
  b.next = old_header.first_free;
  // The tail is linked to the old free chain before the header names `first` as its head. In the
  // other order, a failure between the two writes would leave the header pointing at a chain
  // without the older free blocks.
  if (memo_block_write(memo, ctl, last, b) != 0) return -1;
  ctl.memo_header.first_free = first;
  if (memo_header_write(memo, ctl) != 0) {
    // Undoing the link can itself change the last error, so the header's failure is kept and set
    // again afterwards.
    uint16_t err = file_last_error();
    // Put the last link back, so that the memo does not run on into the free chain.
    b.next = old_next;
    memo_block_write(memo, ctl, last, b);
    ctl.memo_header = old_header;
    file_set_last_error(err);
    return -1;
  }
  return 0;
}

// ---- Files -------------------------------------------------------------------

int memo_create(std::string_view path) {
  uint8_t raw[kMemoHeaderSize];
  memo_header_encode(MemoFileHeader{}, raw);
  // The header goes to a temporary file first, so a file already at `path` stays until the new one
  // is complete.
  std::string temp = detail::temp_path_beside(path, ".MEM");
  if (detail::write_whole_file(temp, std::vector<uint8_t>(raw, raw + sizeof raw)) != 0) return -1;
  if (file_replace(temp, path) != 0) {
    uint16_t err = file_last_error();
    file_delete(temp);
    file_set_last_error(err);
    return -1;
  }
  return 0;
}

OpenStatus memo_open(DataFileControl& ctl) {
  // Releases an earlier handle before it is overwritten and leaves the closed state in place for
  // each failure return below.
  memo_close(ctl);
  FileHandle h = file_open(memo_file_path(ctl.path), ctl.open_mode);
  if (h < 0) return ctl.status = OpenStatus::kMemoOpenFailed;
  uint8_t raw[kMemoHeaderSize];
  long got = file_read(h, raw, sizeof raw);
  if (got != long(sizeof raw) || get_u16(raw) != kMemoSignature) {
    uint16_t err = file_last_error();
    file_close(h);
    file_set_last_error(err);
    return ctl.status = OpenStatus::kMemoInvalid;
  }
  // The buffer is allocated before ctl takes over the handle, so running out of memory only has to
  // close `h`.
  try {
    ctl.memo_buffer.assign(ctl.header.memo_length, ' ');
  } catch (const std::bad_alloc&) {
    file_close(h);
    return ctl.status = OpenStatus::kNoMemory;
  }
  ctl.memo_header = memo_header_decode(raw);
  ctl.memo_handle = h;
  ctl.memo_crc = memo_buffer_crc(ctl);
  return ctl.status = OpenStatus::kOpened;
}

void memo_close(DataFileControl& ctl) {
  if (ctl.memo_handle != kNoFile) file_close(ctl.memo_handle);
  ctl.memo_handle = kNoFile;
  ctl.memo_buffer.clear();
  ctl.memo_buffer.shrink_to_fit();
  ctl.memo_header = MemoFileHeader{};
  ctl.memo_crc = 0;
}

// ---- Reading and writing a record's memo ---------------------------------------

uint16_t memo_buffer_crc(const DataFileControl& ctl) {
  return crc16_update(0, ctl.memo_buffer.size(), ctl.memo_buffer.data());
}

int memo_read(FileHandle memo, DataFileControl& ctl, const uint8_t* record) {
  // Starting from blanks pads a memo shorter than the buffer and gives an all-blank one for a
  // deleted record or one without a link.
  ctl.memo_buffer.assign(ctl.header.memo_length, ' ');
  ctl.memo_crc = memo_buffer_crc(ctl);
  RecordPrefix prefix = RecordPrefix::decode(record);
  if (RecordStatus::deleted(prefix.status) || prefix.link == 0) return 0;
  size_t at = 0;
  const size_t wanted = ctl.memo_buffer.size();
  uint32_t n = prefix.link;
  // Each pass fills up to 252 more bytes of the buffer, so the loop ends
  // after at most memo length / 252 + 1 blocks whatever the links say.
  while (at < wanted) {
    MemoBlock b;
    if (memo_block_read(memo, ctl, n, b) != 0) {
      // Text from the blocks read so far stays in the buffer, so the checksum is taken again to
      // match it.
      ctl.memo_crc = memo_buffer_crc(ctl);
      return -1;
    }
    // Zero bytes at the end of a block become blanks; zeros followed by other bytes stay.
    size_t end = kMemoBlockData;
    while (end > 0 && b.data[end - 1] == 0) b.data[--end] = ' ';
    size_t take = std::min(wanted - at, kMemoBlockData);
    std::memcpy(ctl.memo_buffer.data() + at, b.data, take);
    at += take;
    if (b.next == 0) break;
    n = b.next;
  }
  ctl.memo_crc = memo_buffer_crc(ctl);
  return 0;
}

// Stores the buffer without its trailing blanks; an all-blank buffer writes nothing and leaves the
// record as it is. A text of 300 bytes takes two blocks, with 252 and 48 bytes. The record's old
// chain is not freed here.
int memo_write(FileHandle memo, DataFileControl& ctl, uint8_t* record) {
  ctl.memo_crc = memo_buffer_crc(ctl);
  const std::vector<uint8_t>& text = ctl.memo_buffer;
  size_t length = text.size();
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length == 0) return 0;

  // allocate moves the free head in ctl as it goes, so each failure puts this copy back.
  const MemoFileHeader old_header = ctl.memo_header;
  auto fail = [&] {
    uint16_t err = file_last_error();
    ctl.memo_header = old_header;
    file_set_last_error(err);
    return -1;
  };
  MemoBlockAllocator alloc(memo, ctl);
  uint32_t first = 0;
  for (size_t at = 0; at < length; at += kMemoBlockData) {
    uint32_t n = 0, following = 0;
    if (alloc.allocate(&n, &following) != 0) return fail();
    if (first == 0) first = n;
    MemoBlock b;
    size_t piece = std::min(length - at, kMemoBlockData);
    std::memcpy(b.data, text.data() + at, piece);
    b.next = at + piece < length ? following : 0;
    if (b.next == 0 && at + piece < length) {
      file_set_last_error(dos_error::kAccessDenied);  // the file has no room for another block
      return fail();
    }
    if (memo_block_write(memo, ctl, n, b) != 0) return fail();
  }
  // The header follows the blocks, so the file's free head moves on only once the whole chain is
  // written. When all blocks were appended and the head was 0, it needs no write.
  if (alloc.header_changed() && memo_header_write(memo, ctl) != 0) return fail();
  // The record gets its link last, so a failed write leaves it with the old one. Decoding first
  // keeps the prefix's other fields.
  RecordPrefix prefix = RecordPrefix::decode(record);
  prefix.link = first;
  prefix.encode(record);
  return 0;
}

}  // namespace zano
