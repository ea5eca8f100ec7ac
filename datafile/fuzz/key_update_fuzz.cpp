// Key files from arbitrary bytes under the walks of key_update.h: seeks, the
// first and last entry, steps from one entry to the next and from a kept
// place, insertions and removals must never read out of bounds, loop or
// crash, whatever the pages hold; each either works or reports the damage. The input is laid out as
// keyfile_fuzz's (a mode byte, then the file), so its corpus serves.
#include <cstdint>
#include <cstring>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/key_page.h"
#include "datafile/key_update.h"

using namespace zano;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  ++data, --size;
  MemoryKeyPageStore store(std::vector<uint8_t>(data, data + size));
  KeyFileHeader h;
  if (!key_header_read(store, h)) return 0;
  // As an open would: only a header that fits the file is walked.
  KeyShape shape{h.flags, h.component_count, uint16_t(h.entry_size >= 4 ? h.entry_size - 4 : 0)};
  if (!key_header_check(h, shape, store.size_bytes())) return 0;
  const size_t d = h.entry_size;
  // Entries to look for: the header page's spare bytes, then what the walks
  // themselves find.
  std::vector<uint8_t> e(d, 0), probe(d, 0);
  std::memcpy(probe.data(), data + 40 < data + size ? data + 40 : data,
              std::min<size_t>(d, size > 40 ? size - 40 : 0));
  (void)key_entry_first(store, h, e.data());
  (void)key_entry_last(store, h, e.data());
  for (int i = 0; i < 4; ++i) {
    const uint8_t* key = (i % 2 ? e.data() : probe.data()) + kKeyRecordSize;
    uint32_t rec = get_u32(i % 2 ? e.data() : probe.data());
    KeyCursor c;
    if (key_entry_seek(store, h, key, rec, i >= 2, e.data(), &c) == KeyUpdateStatus::ok &&
        (c.page == 0 || c.page > h.page_count))
      __builtin_trap();
    (void)key_entry_seek_back(store, h, key, rec, i < 2, e.data(), &c);
  }
  // A walk by steps is bounded by the entries: each step moves past the last.
  if (key_entry_first(store, h, e.data()) == KeyUpdateStatus::ok) {
    for (int n = 0; n < 4096; ++n) {
      std::vector<uint8_t> at = e;
      if (key_entry_seek(store, h, at.data() + kKeyRecordSize, get_u32(at.data()), true,
                         e.data()) != KeyUpdateStatus::ok)
        break;
      if (key_entry_compare(e.data(), at.data(), d - kKeyRecordSize) <= 0) __builtin_trap();
    }
  }
  // The same walk from a kept place, both ways: each step moves in its
  // direction, and a step from a place that does not hold the entry is
  // refused (not_found), never followed.
  for (int way = 0; way < 2; ++way) {
    KeyCursor c;
    const bool forward = way == 0;
    KeyUpdateStatus s = forward ? key_entry_first(store, h, e.data(), &c)
                                : key_entry_last(store, h, e.data(), &c);
    for (int n = 0; n < 4096 && s == KeyUpdateStatus::ok; ++n) {
      std::vector<uint8_t> at = e;
      bool end = false;
      s = key_entry_step(store, h, c, at.data(), forward, e.data(), &end);
      if (s == KeyUpdateStatus::not_found) __builtin_trap();  // the place a walk gave
      if (s != KeyUpdateStatus::ok || end) break;
      int cmp = key_entry_compare(e.data(), at.data(), d - kKeyRecordSize);
      if (forward ? cmp <= 0 : cmp >= 0) __builtin_trap();
    }
    KeyCursor wrong = c;
    bool end = false;
    std::vector<uint8_t> other = probe;
    (void)key_entry_step(store, h, wrong, other.data(), forward, e.data(), &end);
  }
  // Changes, in memory and then written.
  KeyFileHeader g = h;
  KeyFileEdit edit(store, h);
  (void)edit.insert(probe.data());
  (void)edit.remove(e.data());
  if (mode & 1) {
    if (edit.write() == KeyUpdateStatus::ok) g = edit.header();
  } else {
    (void)key_entry_insert(store, g, probe.data());
    (void)key_entry_remove(store, g, e.data());
  }
  (void)key_entry_first(store, g, e.data());
  return 0;
}
