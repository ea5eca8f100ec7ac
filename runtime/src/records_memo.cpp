// Memo chains of the record services: reading a record's memo, storing the
// memo buffer as a chain (free blocks first), and giving a chain back to the
// free chain when its record is deleted or its memo changes.
#include <cstring>

#include "datafile/bytes.h"
#include "datafile/field_types.h"
#include "records_internal.h"
#include "runtime/records.h"

namespace zano {
namespace {

constexpr size_t kMemoHeaderSize = 6;
constexpr size_t kMemoBlockSize = 256;
constexpr size_t kMemoData = 252;

int64_t block_offset(uint32_t b) { return int64_t(kMemoHeaderSize) + int64_t(b - 1) * kMemoBlockSize; }

// Blocks the memo file has room for (a partial last block counts).
uint32_t block_count(FileHandle h) {
  int64_t size = file_seek(h, 0, 2);
  if (size <= int64_t(kMemoHeaderSize)) return 0;
  return uint32_t((size - kMemoHeaderSize + kMemoBlockSize - 1) / kMemoBlockSize);
}

bool read_block(const DataFileControl& ctl, uint32_t b, uint8_t* out) {
  std::memset(out, 0, kMemoBlockSize);
  if (read_at(ctl.memo_handle, block_offset(b), out, kMemoBlockSize) < 4) return false;
  if (ctl.header.has(DataFileFlags::kEncrypt)) owner_scramble(ctl.owner_key, out + 4, kMemoData);
  return true;
}

bool write_block(const DataFileControl& ctl, uint32_t b, const uint8_t* in) {
  uint8_t buf[kMemoBlockSize];
  std::memcpy(buf, in, kMemoBlockSize);
  if (ctl.header.has(DataFileFlags::kEncrypt)) owner_scramble(ctl.owner_key, buf + 4, kMemoData);
  return write_at(ctl.memo_handle, block_offset(b), buf, kMemoBlockSize) == 0;
}

bool write_memo_header(const DataFileControl& ctl) {
  uint8_t b[kMemoHeaderSize];
  put_u16(b, ctl.memo_header.signature);
  put_u32(b + 2, ctl.memo_header.first_free);
  return write_at(ctl.memo_handle, 0, b, sizeof b) == 0;
}

}  // namespace

int memo_header_read(DataFileControl& ctl) {
  uint8_t b[kMemoHeaderSize];
  if (file_seek(ctl.memo_handle, 0, 0) < 0 ||
      file_read(ctl.memo_handle, b, sizeof b) != long(sizeof b) || get_u16(b) != 0x334D)
    return -1;
  ctl.memo_header.signature = 0x334D;
  ctl.memo_header.first_free = get_u32(b + 2);
  return 0;
}

int DataFile::memo_read_text(uint32_t link, std::vector<uint8_t>& out) {
  const size_t len = ctl_.header.memo_length;
  out.assign(len, ' ');
  const uint32_t blocks = block_count(ctl_.memo_handle);
  uint8_t blk[kMemoBlockSize];
  size_t at = 0;
  for (uint32_t b = link, steps = 0; b != 0 && at < len; ++steps) {
    if (b > blocks || steps >= blocks) return record_error::kMemoInvalid;
    if (!read_block(ctl_, b, blk)) return record_error::kReadFault;
    for (size_t j = kMemoData; j > 0 && blk[4 + j - 1] == 0; --j) blk[4 + j - 1] = ' ';
    size_t n = std::min(kMemoData, len - at);
    std::memcpy(out.data() + at, blk + 4, n);
    at += n;
    b = get_u32(blk);
  }
  return 0;
}

int DataFile::memo_load(const uint8_t* rec) {
  if (ctl_.memo_handle == kNoFile) return 0;
  uint32_t link = RecordStatus::deleted(rec[0]) ? 0 : get_u32(rec + 1);
  std::vector<uint8_t> text;
  if (int r = memo_read_text(link, text)) return r;
  ctl_.memo_buffer = text;
  ctl_.memo_crc = crc16_update(0, text.size(), text.data());
  return 0;
}

int DataFile::memo_store(uint32_t* link) {
  const std::vector<uint8_t>& m = ctl_.memo_buffer;
  size_t len = m.size();
  while (len > 0 && m[len - 1] == ' ') --len;
  ctl_.memo_crc = crc16_update(0, m.size(), m.data());
  if (len == 0) {
    *link = 0;  // an emptied memo keeps no chain
    return 0;
  }
  const size_t need = (len + kMemoData - 1) / kMemoData;
  uint32_t blocks = block_count(ctl_.memo_handle);
  std::vector<uint32_t> chain;
  uint32_t free = ctl_.memo_header.first_free;
  uint8_t blk[kMemoBlockSize];
  while (chain.size() < need && free != 0 && free <= blocks && chain.size() <= blocks) {
    if (!read_block(ctl_, free, blk)) return record_error::kReadFault;
    chain.push_back(free);
    free = get_u32(blk);
  }
  if (free > blocks) free = 0;  // a damaged free chain is dropped, not followed
  for (uint32_t next = blocks + 1; chain.size() < need; ++next) chain.push_back(next);
  for (size_t i = 0; i < need; ++i) {
    std::memset(blk, 0, sizeof blk);
    put_u32(blk, i + 1 < need ? chain[i + 1] : 0);
    size_t at = i * kMemoData;
    std::memcpy(blk + 4, m.data() + at, std::min(kMemoData, len - at));
    if (!write_block(ctl_, chain[i], blk)) return record_error::kWriteFault;
  }
  if (free != ctl_.memo_header.first_free) {
    ctl_.memo_header.first_free = free;
    if (!write_memo_header(ctl_)) return record_error::kWriteFault;
  }
  *link = chain[0];
  return 0;
}

int DataFile::memo_free(uint32_t link) {
  const uint32_t blocks = block_count(ctl_.memo_handle);
  uint8_t blk[kMemoBlockSize];
  uint32_t last = link;
  for (uint32_t steps = 0;; ++steps) {
    if (last == 0 || last > blocks || steps >= blocks) return 0;  // damaged: leave it
    if (!read_block(ctl_, last, blk)) return record_error::kReadFault;
    uint32_t next = get_u32(blk);
    if (next == 0) break;
    last = next;
  }
  put_u32(blk, ctl_.memo_header.first_free);
  if (!write_block(ctl_, last, blk)) return record_error::kWriteFault;
  ctl_.memo_header.first_free = link;
  return write_memo_header(ctl_) ? 0 : record_error::kWriteFault;
}

}  // namespace zano
