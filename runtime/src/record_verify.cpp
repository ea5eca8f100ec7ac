// The verifier: checks a data file against its own records.
#include <algorithm>
#include <cstring>
#include <set>

#include "datafile/bytes.h"
#include "datafile/key_file.h"
#include "datafile/swap.h"
#include "records_internal.h"
#include "runtime/records.h"

namespace zano {

// Reads the records of a data file into memory and compares what the header, the deleted chain,
// the memo file and the key files claim with what those records hold. Findings collect as text in
// the report. An unfinished swap, a failed open, an unreadable layout or an unreadable record ends
// the run early, since the later checks all work from the loaded records; after that point a
// failed check is noted and the next one still runs.
VerifyReport verify_data_file(std::string_view path, std::string_view owner_id) {
  VerifyReport rep;
  auto problem = [&](std::string s) { rep.problems.push_back(std::move(s)); };
  DataFileControl ctl;
  ctl.path = file_resolve_name(path);
  ctl.owner_id = std::string(owner_id);
  ctl.open_mode = kOpenRead;
  if (swap_recover(ctl.path) != 0) {
    problem("a swap of the tools is not finished");
    return rep;
  }
  ctl.handle = file_open(ctl.path, kOpenRead);
  if (ctl.handle == kNoFile) {
    problem("data file cannot be opened");
    return rep;
  }
  if (datafile_read_layout(ctl) != OpenStatus::kOpened) {
    problem("layout unreadable");
    return rep;
  }
  const DataFileHeader& h = ctl.header;
  int64_t size = file_seek(ctl.handle, 0, 2);
  if (int64_t(h.first_record_offset) + int64_t(h.record_count) * h.record_length > size)
    problem("record count beyond the file's length");
  else if (size - int64_t(h.first_record_offset) - int64_t(h.record_count) * h.record_length >=
           int64_t(h.record_length))
    problem("whole records beyond the record count");
  // Only records that lie wholly within the file are loaded, whatever the header claims. With
  // records from offset 100, length 50, a claimed count of 10 and a size of 420, this gives (420 -
  // 100) / 50 = 6.
  const uint32_t count = uint32_t(std::min<int64_t>(
      h.record_count, size > int64_t(h.first_record_offset)
                          ? (size - h.first_record_offset) / h.record_length
                          : 0));
  // Slot 0 stays empty, so that record numbers, which start at 1, index directly and 0 can mean
  // none.
  std::vector<std::vector<uint8_t>> records(count + 1);
  for (uint32_t n = 1; n <= count; ++n) {
    records[n].resize(h.record_length);
    int64_t off = int64_t(h.first_record_offset) + int64_t(n - 1) * h.record_length;
    if (file_seek(ctl.handle, off, 0) < 0 ||
        file_read(ctl.handle, records[n].data(), h.record_length) != long(h.record_length)) {
      problem("record unreadable");
      file_close(ctl.handle);
      return rep;
    }
    // Must run before the status byte or link is looked at: the checks below read the buffer as
    // this call leaves it.
    datafile_crypt_record(ctl, records[n].data());
  }
  // Both stay 0 when no record is live, and the header must then hold 0 for both.
  uint32_t lo = 0, hi = 0;
  for (uint32_t n = 1; n <= count; ++n) {
    if (RecordStatus::deleted(records[n][0])) {
      ++rep.deleted;
    } else {
      ++rep.live;
      if (!lo) lo = n;
      hi = n;
    }
  }
  if (h.deleted_count != rep.deleted) problem("deleted count is not the deleted records");
  if (h.first_live_record != lo || h.last_live_record != hi) problem("live bounds are not true");
  // The chain: every deleted record once, nothing else.
  std::vector<char> seen(count + 1, 0);
  uint32_t chain = 0;
  for (uint32_t n = h.deleted_head; n != 0;) {
    // The range test comes first because it guards both lookups; the seen mark stops a chain that
    // loops.
    if (n > count || seen[n] || !RecordStatus::deleted(records[n][0])) {
      problem("deleted chain broken");
      break;
    }
    seen[n] = 1;
    ++chain;
    n = get_u32(records[n].data() + 1);
  }
  // Catches deleted records that the chain never reaches: with 2, 5 and 7 deleted and a chain of
  // 7, 2, the lengths are 2 and 3.
  if (chain != rep.deleted) problem("deleted chain length differs from the deleted records");

  // Memo chains: no block in two chains or twice in one.
  if (h.has(DataFileFlags::kMemo)) {
    FileHandle m = file_open(path_with_extension(ctl.path, ".MEM"), kOpenRead);
    uint8_t head[6];
    if (m == kNoFile || file_read(m, head, 6) != 6 || get_u16(head) != 0x334D) {
      problem("memo file unreadable");
    } else {
      int64_t msize = file_seek(m, 0, 2);
      // Rounds up, so a partial last block counts: 272 bytes give (266 + 255) / 256 = 2 blocks.
      uint32_t blocks = msize > 6 ? uint32_t((msize - 6 + 255) / 256) : 0;
      // Shared by every walk below, which is how a block in two different chains is found.
      std::vector<char> used(blocks + 1, 0);
      auto walk = [&](uint32_t b, const char* what) {
        uint8_t next[4];
        for (uint32_t steps = 0; b != 0; ++steps) {
          if (b > blocks || used[b] || steps > blocks) {
            problem(std::string("memo block reused or out of range in ") + what);
            return;
          }
          used[b] = 1;
          // Block 1 follows the 6-byte header, so block 3 starts at 518; its first four bytes link
          // to the next block, 0 ending the chain.
          if (file_seek(m, 6 + int64_t(b - 1) * 256, 0) < 0 || file_read(m, next, 4) != 4) {
            problem("memo block unreadable");
            return;
          }
          b = get_u32(next);
        }
      };
      // Bytes 1-4 hold a memo link only in a live record; in a deleted one they are the next
      // deleted record's number.
      for (uint32_t n = 1; n <= count; ++n)
        if (!RecordStatus::deleted(records[n][0])) walk(get_u32(records[n].data() + 1), "a memo");
      // Walked last, so a block that is both in use and free is reported under the free chain.
      walk(get_u32(head + 2), "the free chain");
    }
    file_close(m);
  }

  // Key files.
  if (key_open_all(ctl) != OpenStatus::kOpened) {
    problem("key files cannot be opened");
  } else {
    for (size_t k = 0; k < ctl.keys.size(); ++k) {
      const KeyDescriptor& kd = ctl.keys[k];
      KeyFileControl& kc = *ctl.key_files[k];
      if (kd.is_index() || kc.state != kKeyStateOpen) continue;
      std::string name = "key " + std::to_string(k + 1) + ": ";
      if (key_marked(kc.header.reserved)) problem(name + "update marker left set");
      const size_t d = kd.key_length + kKeyRecordSize;
      std::vector<std::vector<uint8_t>> want;
      for (uint32_t n = 1; n <= count; ++n) {
        if (RecordStatus::deleted(records[n][0])) continue;
        std::vector<uint8_t> e(d);
        // An entry is the record number followed by the encoded key from byte 4.
        put_u32(e.data(), n);
        key_encode(ctl, kc.first_component, unsigned(k + 1), records[n].data(), e.data() + 4);
        // The null test reads the encoded key, so it has to follow key_encode.
        if (!(kd.flags & KeyFlags::kNullsKept) &&
            key_is_null(ctl, kc.first_component, unsigned(k + 1), e.data() + 4))
          continue;
        want.push_back(std::move(e));
      }
      // The comparison with the walked entries is positional, so the expected ones need the tree's
      // order.
      std::sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
        return key_entry_compare(a.data(), b.data(), kd.key_length) < 0;
      });
      std::vector<std::vector<uint8_t>> got;
      FileKeyPageStore store(kc.handle);
      KeyWalkStatus ws = key_tree_walk(store, kc.header, [&](const uint8_t* e) {
        got.emplace_back(e, e + d);
      });
      if (ws != KeyWalkStatus::ok) problem(name + "tree walk fails");
      else if (key_tree_verify(store, kc.header) != KeyWalkStatus::ok)
        problem(name + "tree structure fails");
      // Also runs after a failed walk, so one damaged tree can add two problems.
      if (got != want) problem(name + "entries differ from the records");
    }
    key_close_all(ctl);
  }
  file_close(ctl.handle);
  return rep;
}

}  // namespace zano
