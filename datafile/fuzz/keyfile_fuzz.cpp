// Key files from arbitrary bytes: the open-time checks (key_open_all and the
// header check), the in-order walk through the links and the tree descent
// must never read out of bounds or loop, and a walk that passes must agree
// with the header.
#include <cstdint>
#include <cstring>
#include <vector>

#include "datafile/fileio.h"
#include "datafile/key_file.h"
#include "datafile/key_page.h"

using namespace zano;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks whether the key's descriptor is taken from the
  // header itself (so that the walk runs often) or from this byte.
  uint8_t mode = data[0];
  ++data, --size;
  std::vector<uint8_t> bytes(data, data + size);
  MemoryKeyPageStore store(bytes);
  KeyFileHeader h;
  if (!key_header_read(store, h)) return 0;

  KeyShape shape{h.flags, h.component_count, uint16_t(h.entry_size >= 4 ? h.entry_size - 4 : 0)};
  if (mode & 1) shape.key_length = uint16_t(mode >> 1);
  (void)key_header_check(h, shape, store.size_bytes());

  uint64_t walked = 0;
  KeyWalkStatus st = key_tree_walk(store, h, [&](const uint8_t*) { ++walked; });
  if (walked > h.entry_count) __builtin_trap();
  if (st == KeyWalkStatus::ok && walked != h.entry_count) __builtin_trap();
  // A tree that passes the full check reads back whole through the links.
  if (key_tree_verify(store, h) == KeyWalkStatus::ok && st != KeyWalkStatus::ok) __builtin_trap();

  std::vector<uint32_t> path;
  uint8_t key[kKeyPageRoom] = {};
  std::memcpy(key, bytes.data() + 35, std::min<size_t>(bytes.size() - 35, sizeof key));
  if (key_tree_descend(store, h, key, path)) {
    if (path.size() != h.levels) __builtin_trap();
    for (uint32_t p : path)
      if (p == 0 || p > h.page_count) __builtin_trap();
  }

  // The same bytes as key 1 of a data file being opened.
  MemFileIo fs;
  ScopedFileIo use(fs);
  fs.add_file("F.K01", bytes);
  DataFileControl ctl;
  ctl.path = "F.DAT";
  KeyDescriptor kd;
  kd.component_count = shape.component_count;
  kd.flags = uint8_t(shape.flags & ~KeyFlags::kIndex);
  kd.key_length = uint8_t(shape.key_length);
  ctl.keys.push_back(kd);
  if (key_open_all(ctl) == OpenStatus::kOpened) {
    if (kd.key_length > kKeyMaxLength) __builtin_trap();
    FileKeyPageStore fstore(ctl.key_files[0]->handle);
    walked = 0;
    (void)key_tree_walk(fstore, ctl.key_files[0]->header, [&](const uint8_t*) { ++walked; });
    if (walked > h.entry_count) __builtin_trap();
  }
  key_close_all(ctl);
  if (fs.open_count() != 0) __builtin_trap();
  return 0;
}
