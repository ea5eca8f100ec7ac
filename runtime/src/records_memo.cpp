// Memo chains of the record services, on the engine's memo functions: the
// memo is written as a new chain before the record that names it, and the
// old chain is given back only after the record no longer names it.
#include <cstring>

#include "datafile/bytes.h"
#include "datafile/memo.h"
#include "records_internal.h"
#include "runtime/records.h"

namespace zano {

int memo_header_read(DataFileControl& ctl) {
  uint8_t b[kMemoHeaderSize];
  if (file_seek(ctl.memo_handle, 0, 0) < 0 ||
      file_read(ctl.memo_handle, b, sizeof b) != long(sizeof b))
    return -1;
  MemoFileHeader h = memo_header_decode(b);
  if (h.signature != kMemoSignature) return -1;
  ctl.memo_header = h;
  return 0;
}

int DataFile::memo_read_text(uint32_t link, std::vector<uint8_t>& out) {
  uint8_t prefix[kRecordPrefixSize] = {};
  put_u32(prefix + 1, link);
  std::vector<uint8_t> mine = std::move(ctl_.memo_buffer);
  const uint16_t crc = ctl_.memo_crc;
  int r = memo_read(ctl_.memo_handle, ctl_, prefix);
  out = std::move(ctl_.memo_buffer);
  ctl_.memo_buffer = std::move(mine);
  ctl_.memo_crc = crc;
  return r == 0 ? 0 : record_error::kReadFault;
}

int DataFile::memo_load(const uint8_t* rec) {
  if (ctl_.memo_handle == kNoFile) return 0;
  std::vector<uint8_t> text;
  if (int r = memo_read_text(RecordStatus::deleted(rec[0]) ? 0 : get_u32(rec + 1), text)) return r;
  ctl_.memo_buffer = std::move(text);
  ctl_.memo_crc = memo_buffer_crc(ctl_);
  return 0;
}

int DataFile::memo_store(uint32_t* link) {
  // A buffer of blanks writes no chain: the link stays 0, so an emptied memo
  // keeps none (the old one is freed by the caller).
  uint8_t prefix[kRecordPrefixSize] = {};
  if (memo_write(ctl_.memo_handle, ctl_, prefix) != 0) return record_error::kWriteFault;
  *link = get_u32(prefix + 1);
  return 0;
}

int DataFile::memo_free(uint32_t link) {
  // A chain holds at most the blocks the memo length fills; a longer one is
  // damaged and what lies behind that is left out.
  const uint32_t most = uint32_t(ctl_.header.memo_length / kMemoBlockData + 1);
  return memo_free_chain(ctl_.memo_handle, ctl_, link, most) == 0 ? 0 : record_error::kWriteFault;
}

}  // namespace zano
