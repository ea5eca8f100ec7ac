// Memo chains over arbitrary memo-file bytes. The first 8 bytes pick the memo
// length, the record's link and the flags; the rest is the memo file. Reading
// must end, stay inside the file and the buffer; a memo written over the
// file's free chain must read back exactly; freeing chains must end too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/fileio.h"
#include "datafile/memo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zano;
  if (size < 8) return 0;
  const uint16_t memo_length = uint16_t(1 + get_u16(data) % kMaxMemoLength);
  const uint32_t link = get_u32(data + 2) % 64;
  const uint8_t flags = data[6];
  const uint8_t fill = data[7];
  std::vector<uint8_t> bytes(data + 8, data + size);

  MemFileIo mem;
  ScopedFileIo use(mem);
  mem.add_file("F.MEM", bytes);
  DataFileControl c;
  c.path = "F.DAT";
  c.header.flags = DataFileFlags::kMemo;
  if (flags & 1) c.header.flags |= DataFileFlags::kOwner | DataFileFlags::kEncrypt;
  c.owner_key = owner_key_derive("DR SMITH");
  c.header.memo_length = memo_length;
  c.header.record_length = 10;
  if (memo_open(c) != OpenStatus::kOpened) {
    if (c.memo_handle != kNoFile || mem.open_count() != 0) __builtin_trap();
    return 0;
  }
  uint8_t record[10] = {};
  put_u32(record + 1, link);
  if (flags & 2) record[0] = RecordStatus::kDeleted;
  if (memo_read(c.memo_handle, c, record) == 0 && c.memo_buffer.size() != memo_length) __builtin_trap();

  if (flags & 4) memo_free_chain(c.memo_handle, c, link, flags & 8 ? 3 : 0);

  // Write a memo (no zero bytes: those read back as blanks) and read it back.
  const size_t text = (size_t(fill) * 97) % (size_t(memo_length) + 1);
  c.memo_buffer.assign(memo_length, ' ');
  for (size_t i = 0; i < text; ++i) c.memo_buffer[i] = uint8_t('A' + (i * 7 + fill) % 26);
  std::vector<uint8_t> want = c.memo_buffer;
  const uint64_t before = mem.contents("F.MEM").size();
  record[0] = 0;
  put_u32(record + 1, 0);
  if (memo_write(c.memo_handle, c, record) == 0) {
    const uint64_t blocks = (text + kMemoBlockData - 1) / kMemoBlockData;
    if (mem.contents("F.MEM").size() > before + kMemoBlockSize * (blocks + 1)) __builtin_trap();
    if (text == 0 && get_u32(record + 1) != 0) __builtin_trap();
    if (memo_read(c.memo_handle, c, record) != 0 || c.memo_buffer != want) __builtin_trap();
  }
  memo_close(c);
  if (mem.open_count() != 0) __builtin_trap();
  return 0;
}
