#include "datasort/sort.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/key_file.h"
#include "datafile/key_page.h"
#include "datafile/list_sort.h"

namespace zano {

namespace {

struct CompareContext {
  const SortKey* key;
};

// list_sort's order: negative when a sorts before b. Records of one run lie
// in one buffer in record order, so their addresses break ties stably.
int list_order(const uint8_t* a, const uint8_t* b, void* context) {
  const auto* c = static_cast<const CompareContext*>(context);
  int r = sort_records_compare(*c->key, a + kRecordPrefixSize, b + kRecordPrefixSize);
  if (r != 0) return -r;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Writes sorted records to the sorted file, rebuilding the deleted chain and
// scrambling ENCRYPT records on the way.
struct SortedWriter {
  DataFileControl& ctl;
  FileHandle h;
  std::vector<uint8_t> buf;
  size_t capacity;  // records
  size_t fill = 0;
  uint32_t number = 0;
  uint32_t head = 0;
  SortedWriter(DataFileControl& c, FileHandle fh, size_t cap)
      : ctl(c), h(fh), buf(cap * c.header.record_length), capacity(cap) {}
  // `record` is plain.
  bool put(const uint8_t* record) {
    const size_t len = ctl.header.record_length;
    uint8_t* dst = buf.data() + fill * len;
    std::memcpy(dst, record, len);
    ++number;
    if (RecordStatus::deleted(dst[0])) {
      put_u32(dst + 1, head);
      head = number;
    }
    datafile_crypt_record(ctl, dst);
    if (++fill == capacity) return flush();
    return true;
  }
  bool flush() {
    if (fill == 0) return true;
    bool ok = block_write_large(h, buf.data(), uint64_t(fill) * ctl.header.record_length) == 0;
    fill = 0;
    return ok;
  }
};

struct Run {
  uint64_t offset = 0;  // in the run file
  size_t count = 0;
  size_t read = 0;      // records taken from the run file
  std::vector<uint8_t> buffer;
  size_t filled = 0;
  size_t at = 0;
};

}  // namespace

int datafile_sort_to(DataFileControl& ctl, const SortKey& key, const SortBudget& budget,
                     const std::string& new_path, const std::string& run_path, bool commit,
                     bool* written, uint32_t* deleted_head, SortStats* stats) {
  *written = false;
  *deleted_head = ctl.header.deleted_head;
  const uint32_t count = ctl.header.record_count;
  if (count < 2) return 0;
  const size_t len = ctl.header.record_length;
  FileHandle nh = kNoFile, th = kNoFile;
  auto fail = [&](int code) {
    if (th != kNoFile) file_close(th);
    if (nh != kNoFile) file_close(nh);
    file_delete(new_path);
    if (th != kNoFile) file_delete(run_path);
    return code;
  };

  // 2. The run size.
  size_t r = budget.run_bytes > 58 ? (budget.run_bytes - 58) / (len + 8) : 0;
  if (r == 0) return fail(sort_result::kNoMemory);
  const size_t runs = count / r + 1;  // the last run may be empty
  r = std::min<size_t>(r, count);
  if (stats) {
    stats->run_records = r;
    stats->runs = runs;
  }
  if (file_seek(ctl.handle, int64_t(ctl.header.first_record_offset), 0) < 0)
    return fail(sort_result::kReadFailed);

  // 3. The sorted file and, for two runs or more, the run file.
  nh = file_create(new_path);
  if (nh == kNoFile) return fail(sort_result::kCreateFailed);
  const bool merge = runs >= 2 && size_t(count) > r;
  if (merge) {
    // The run file holds whole records: of an ENCRYPT file, only its owner may read it.
    const bool secret = ctl.header.has(DataFileFlags::kEncrypt);
    if (secret) file_delete(run_path);  // an old file would keep its mode
    th = file_create(run_path, 0, secret ? kPrivateFileMode : kCreateMode);
    if (th == kNoFile) return fail(sort_result::kCreateFailed);
  }

  // 4. Each run: read, unscramble, sort.
  std::vector<uint8_t> records;
  std::vector<ListNode> nodes;
  try {
    records.resize(r * len);
    nodes.resize(r);
  } catch (const std::bad_alloc&) {
    return fail(sort_result::kNoMemory);
  }
  CompareContext cc{&key};
  std::vector<Run> run_list;
  SortList list;
  size_t left = count;
  for (size_t i = 0; i < runs; ++i) {
    size_t n = std::min(r, left);
    left -= n;
    if (n == 0) continue;  // the empty last run
    if (!file_read_exact(ctl.handle, records.data(), n * len)) return fail(sort_result::kReadFailed);
    list.head.next = list.head.prev = &list.head;
    list.count = 0;
    for (size_t j = 0; j < n; ++j) {
      uint8_t* rec = records.data() + j * len;
      datafile_crypt_record(ctl, rec);
      list.push_back(nodes[j], rec);
    }
    list_sort(list, 0, list_order, &cc);
    if (!merge) break;
    // 6. The sorted run to the run file, scrambled as in the data file.
    Run run;
    run.offset = uint64_t(i) * r * len;
    run.count = n;
    std::vector<uint8_t> out(n * len);
    size_t k = 0;
    for (ListNode* p = list.head.next; p != &list.head; p = p->next, ++k) {
      std::memcpy(out.data() + k * len, p->record, len);
      datafile_crypt_record(ctl, out.data() + k * len);
    }
    if (block_write_large(th, out.data(), out.size()) != 0) return fail(sort_result::kWriteFailed);
    run_list.push_back(std::move(run));
  }

  // The layout of the sorted file.
  DataFileControl nc;
  nc.header = ctl.header;
  nc.fields = ctl.fields;
  nc.keys = ctl.keys;
  nc.components = ctl.components;
  nc.pictures = ctl.pictures;
  nc.arrays = ctl.arrays;
  nc.owner_key = ctl.owner_key;
  nc.handle = nh;
  if (datafile_write_layout(nc) != 0) return fail(sort_result::kWriteFailed);

  size_t out_records = 0;
  if (!merge) {
    // 5. One run: straight out in list order.
    SortedWriter w(nc, nh, std::min<size_t>(count, std::max<size_t>(1, 65500 / len)));
    for (ListNode* p = list.head.next; p != &list.head; p = p->next) {
      if (!w.put(p->record)) return fail(sort_result::kWriteFailed);
      ++out_records;
    }
    if (!w.flush()) return fail(sort_result::kWriteFailed);
    nc.header.deleted_head = w.head;
  } else {
    records.clear();
    records.shrink_to_fit();
    nodes.clear();
    nodes.shrink_to_fit();
    // The merge buffers.
    size_t mb = budget.merge_bytes > 58 ? (budget.merge_bytes - 58) / len / (runs + 1) : 0;
    mb = std::clamp<size_t>(mb, 1, 65500);
    if (stats) stats->merge_records = mb;
    try {
      for (Run& run : run_list) run.buffer.resize(std::min(mb, run.count) * len);
    } catch (const std::bad_alloc&) {
      return fail(sort_result::kNoMemory);
    }
    auto fill_run = [&](Run& run) -> bool {
      size_t k = std::min(mb, run.count - run.read);
      if (file_seek(th, int64_t(run.offset + uint64_t(run.read) * len), 0) < 0) return false;
      if (!file_read_exact(th, run.buffer.data(), k * len)) return false;
      for (size_t j = 0; j < k; ++j) datafile_crypt_record(ctl, run.buffer.data() + j * len);
      run.read += k;
      run.filled = k;
      run.at = 0;
      return true;
    };
    for (Run& run : run_list)
      if (!fill_run(run)) return fail(sort_result::kRunReadFailed);
    SortedWriter w(nc, nh, mb);
    for (;;) {
      Run* best = nullptr;
      for (Run& run : run_list) {
        if (run.at >= run.filled) continue;
        // A later run wins only when its record is strictly lower, so equal
        // records come from the earlier run first.
        if (!best || sort_records_compare(key, run.buffer.data() + run.at * len + kRecordPrefixSize,
                                          best->buffer.data() + best->at * len +
                                              kRecordPrefixSize) > 0)
          best = &run;
      }
      if (!best) break;
      if (!w.put(best->buffer.data() + best->at * len)) return fail(sort_result::kWriteFailed);
      ++out_records;
      if (++best->at == best->filled && best->read < best->count && !fill_run(*best))
        return fail(sort_result::kRunRefillFailed);
    }
    if (!w.flush()) return fail(sort_result::kWriteFailed);
    nc.header.deleted_head = w.head;
  }
  if (out_records < count) return fail(sort_result::kFewerRecords);
  if (datafile_write_header(nc) != 0) return fail(sort_result::kWriteFailed);
  if (commit && file_commit(nh) != 0) return fail(sort_result::kWriteFailed);
  if (file_close(nh) != 0) {
    nh = kNoFile;
    return fail(sort_result::kWriteFailed);
  }
  nh = kNoFile;
  if (th != kNoFile) {
    file_close(th);
    th = kNoFile;
    file_delete(run_path);
  }
  *written = true;
  *deleted_head = nc.header.deleted_head;
  return 0;
}

int datafile_sort(std::string_view path_view, DataFileControl& ctl, const SortKey& key,
                  const SortBudget& budget, StationLock* hold, SortStats* stats) {
  const std::string path(path_view);
  const std::string new_path = path_with_extension(path, ".NEW");
  const std::string run_path = path_with_extension(path, ".T00");
  bool written = false;
  uint32_t head = 0;
  int r = datafile_sort_to(ctl, key, budget, new_path, run_path, true, &written, &head, stats);
  if (r != 0) {
    file_close(ctl.handle);
    ctl.handle = kNoFile;
    return r;
  }
  if (!written) return 0;
  // The swap: the sorted file is locked before it takes the data file's name.
  StationLock new_lock;
  if (new_lock.take_exclusive(new_path) != 0) {
    file_delete(new_path);
    file_close(ctl.handle);
    ctl.handle = kNoFile;
    return sort_result::kWriteFailed;
  }
  file_close(ctl.handle);
  ctl.handle = kNoFile;
  if (file_replace(new_path, path) != 0) {
    file_delete(new_path);
    return sort_result::kWriteFailed;
  }
  ctl.header.deleted_head = head;
  if (hold) *hold = std::move(new_lock);
  ctl.handle = file_open(path, kOpenReadWrite);
  if (ctl.handle == kNoFile) return sort_result::kReopenFailed;
  return 0;
}

}  // namespace zano
