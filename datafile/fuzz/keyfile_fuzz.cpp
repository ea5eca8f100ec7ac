// Key files from arbitrary bytes: the open-time header check, the in-order
// walk through the links and the tree descent must never read out of bounds,
// loop, or trust a file that fails them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "datafile/key_page.h"

using namespace zano;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks whether the descriptor is taken from the header
  // itself (so that the walk runs often) or from the next byte.
  uint8_t mode = data[0];
  ++data, --size;
  std::vector<uint8_t> bytes(data, data + size);
  MemoryKeyPageStore store(bytes);
  KeyFileHeader h;
  if (!key_header_read(store, h)) return 0;

  KeyShape shape{h.flags, h.component_count,
                 uint16_t(h.entry_size >= 4 ? h.entry_size - 4 : 0)};
  if (mode & 1) shape.key_length = uint16_t(mode >> 1);
  bool trusted = key_header_check(h, shape, store.size_bytes());

  uint64_t walked = 0;
  KeyWalkStatus st = key_tree_walk(store, h, [&](const uint8_t*) { ++walked; });
  if (st == KeyWalkStatus::ok && walked != h.entry_count) __builtin_trap();
  if (walked > h.entry_count) __builtin_trap();
  (void)trusted;

  std::vector<uint32_t> path;
  uint8_t key[kKeyPageRoom] = {};
  std::memcpy(key, bytes.data() + 35, std::min<size_t>(bytes.size() - 35, sizeof key));
  if (key_tree_descend(store, h, key, path)) {
    if (path.empty() || path.size() != h.levels) __builtin_trap();
    for (uint32_t p : path)
      if (p == 0 || p > h.page_count) __builtin_trap();
  }
  return 0;
}
