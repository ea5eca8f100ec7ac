// Feeds arbitrary bytes to datafile_read_layout through an in-memory file.
// The first byte picks the owner ID; a layout that reads must write back to
// exactly the bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/fileio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zano;
  if (size == 0) return 0;
  static const char* const ids[] = {"", "A", "DR SMITH", "OWNER ID"};
  const char* id = ids[data[0] & 3];
  std::vector<uint8_t> bytes(data + 1, data + size);

  MemFileIo mem;
  ScopedFileIo use(mem);
  mem.add_file("F.DAT", bytes);
  DataFileControl c;
  c.path = "F.DAT";
  c.owner_id = id;
  c.handle = file_open(c.path, kOpenReadWrite);
  OpenStatus s = datafile_read_layout(c);
  if (s != OpenStatus::kOpened) {
    if (c.handle != kNoFile || mem.open_count() != 0) __builtin_trap();
    if (s == OpenStatus::kLocked) datafile_unlock(c);
    return 0;
  }
  if (file_seek(c.handle, 0, 1) != int64_t(c.header.first_record_offset)) __builtin_trap();
  file_close(c.handle);

  c.handle = file_create("OUT.DAT");
  if (datafile_write_layout(c) != 0) __builtin_trap();
  file_close(c.handle);
  std::vector<uint8_t> out = mem.contents("OUT.DAT");
  if (out.size() != c.header.first_record_offset || out.size() > bytes.size() ||
      std::memcmp(out.data(), bytes.data(), out.size()) != 0)
    __builtin_trap();
  return 0;
}
