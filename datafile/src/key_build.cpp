/*
 * Sorts fixed-size key entries within a memory budget. add() gathers entries into a run, and each
 * run that fills is sorted and appended to a spill; finish() sorts the lone run in memory or
 * prepares a heap merge of the spilled ones, and next() then yields entries in ascending order.
 * The calls must come in that order: add() is refused after finish(), and next() before it. A
 * failure sets failed_, after which all three return false. The sizes of runs and merge buffers
 * and the wording of the duplicates report are worked out here too.
 */
#include "datafile/key_build.h"

#include <algorithm>
#include <cstring>

#include "datafile/bytes.h"

namespace zano {

size_t key_run_entries(const KeyBuildBudget& b, size_t entry_size) {
  // Each entry is charged 8 bytes beyond its own size: 1012 budget bytes and 12-byte entries give
  // 1000 / 20 = 50. The result is at least 1, so a tiny budget still makes progress.
  size_t r = b.run_bytes > 12 ? (b.run_bytes - 12) / (entry_size + 8) : 0;
  return r == 0 ? 1 : r;
}

size_t key_merge_entries(const KeyBuildBudget& b, size_t entry_size, size_t runs) {
  if (runs == 0) runs = 1;
  // The merge budget is split evenly over the runs: 12012 bytes, 12-byte entries and 10 runs give
  // 100 entries each, before the caps below.
  size_t m = b.merge_bytes > 12 ? (b.merge_bytes - 12) / entry_size / runs : 0;
  m = std::min<size_t>({m, 65520, key_run_entries(b, entry_size)});
  return m == 0 ? 1 : m;
}

bool MemoryKeySpill::append(const uint8_t* data, size_t n) {
  bytes_.insert(bytes_.end(), data, data + n);
  return true;
}

bool MemoryKeySpill::read_at(uint64_t offset, uint8_t* data, size_t n) {
  // Comparing n with what remains after offset, instead of adding the two, keeps a huge offset
  // from wrapping round.
  if (offset > bytes_.size() || bytes_.size() - offset < n) return false;
  std::memcpy(data, bytes_.data() + offset, n);
  return true;
}


KeyRunSorter::KeyRunSorter(size_t key_length, const KeyBuildBudget& budget,
                           SpillFactory make_spill)
    : key_length_(key_length),
      entry_size_(key_entry_size(key_length)),
      budget_(budget),
      make_spill_(std::move(make_spill)),
      run_capacity_(key_run_entries(budget, key_entry_size(key_length))) {}

KeyRunSorter::~KeyRunSorter() = default;

// The run is sorted as an array of (the first 8 key bytes as one number,
// position): most comparisons end on the number, and only equal prefixes
// compare the whole entry. Entries never compare equal (record numbers
// differ), so the order is the same whatever the run size or the sort.
bool KeyRunSorter::sort_run() {
  const size_t n = run_.size() / entry_size_;
  const uint8_t* base = run_.data();
  const size_t d = entry_size_, kl = key_length_;
  const size_t take = std::min<size_t>(kl, 8);
  prefixes_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* k = base + i * d + kKeyRecordSize;
    uint64_t v = 0;
    for (size_t b = 0; b < take; ++b) v = (v << 8) | k[b];
    // Short keys are shifted to the top, so the first key byte is always the most significant: 12
    // 34 becomes 0x1234000000000000.
    v <<= 8 * (8 - take);
    prefixes_[i] = Prefix{v, uint32_t(i)};
  }
  std::sort(prefixes_.begin(), prefixes_.end(), [base, d, kl](const Prefix& a, const Prefix& b) {
    if (a.key != b.key) return a.key < b.key;
    return key_entry_compare(base + size_t(a.at) * d, base + size_t(b.at) * d, kl) < 0;
  });
  order_.resize(n);
  // Only positions are sorted; the entries stay where add() put them in run_.
  for (size_t i = 0; i < n; ++i) order_[i] = prefixes_[i].at;
  prefixes_.clear();
  prefixes_.shrink_to_fit();
  return true;
}

bool KeyRunSorter::spill_run() {
  // The spill is made on first need, and its existence later tells finish() and next() to merge.
  if (!spill_) {
    if (make_spill_) spill_ = make_spill_();
    if (!spill_) return false;
  }
  if (!sort_run()) return false;
  Run r;
  r.offset = spilled_bytes_;
  r.count = order_.size();
  // Written in chunks so the spill sees a few large writes.
  std::vector<uint8_t> chunk;
  // Chunks hold whole entries: 655 of 100 bytes each, or a single one if an entry exceeds 65500
  // bytes.
  const size_t chunk_entries = std::max<size_t>(1, 65500 / entry_size_);
  chunk.reserve(std::min(order_.size(), chunk_entries) * entry_size_);
  for (size_t i = 0; i < order_.size(); ++i) {
    const uint8_t* e = run_.data() + size_t(order_[i]) * entry_size_;
    chunk.insert(chunk.end(), e, e + entry_size_);
    if (chunk.size() >= chunk_entries * entry_size_ || i + 1 == order_.size()) {
      if (!spill_->append(chunk.data(), chunk.size())) return false;
      chunk.clear();
    }
  }
  spilled_bytes_ += uint64_t(r.count) * entry_size_;
  runs_.push_back(std::move(r));
  run_.clear();
  order_.clear();
  return true;
}

bool KeyRunSorter::add(const uint8_t* entry) {
  if (failed_ || finished_) return false;
  run_.insert(run_.end(), entry, entry + entry_size_);
  ++total_;
  if (run_.size() / entry_size_ >= run_capacity_ && !spill_run()) {
    failed_ = true;
    return false;
  }
  return true;
}

// Loads the run's next block. A run of 250 entries with room for 100 is read as 100, 100, 50, then
// 0; filled == 0 is success and means the run is used up.
bool KeyRunSorter::refill(size_t i) {
  Run& r = runs_[i];
  uint64_t left = r.count - r.read;
  size_t n = size_t(std::min<uint64_t>(left, merge_capacity_));
  r.at = 0;
  r.filled = n;
  if (n == 0) return true;
  if (!spill_->read_at(r.offset + r.read * entry_size_, r.buffer.data(), n * entry_size_))
    return false;
  r.read += n;
  return true;
}

bool KeyRunSorter::finish() {
  if (failed_) return false;
  if (finished_) return true;
  finished_ = true;
  if (!spill_) {
    if (!sort_run()) {
      failed_ = true;
      return false;
    }
    return true;
  }
  // Once anything has spilled, the leftover entries become the last run, so the merge reads all
  // runs alike. It must precede the sizing below, which needs the final run count.
  if (!run_.empty() && !spill_run()) {
    failed_ = true;
    return false;
  }
  run_.clear();
  run_.shrink_to_fit();
  merge_capacity_ = key_merge_entries(budget_, entry_size_, runs_.size());
  heap_.clear();
  for (size_t i = 0; i < runs_.size(); ++i) {
    runs_[i].buffer.assign(merge_capacity_ * entry_size_, 0);
    if (!refill(i)) {
      failed_ = true;
      return false;
    }
    if (runs_[i].filled > 0) heap_.push_back(uint32_t(i));
  }
  // The standard heap keeps its greatest element in front, so the comparison is reversed to bring
  // the smallest entry there.
  auto later = [this](uint32_t a, uint32_t b) {
    const Run& ra = runs_[a];
    const Run& rb = runs_[b];
    int c = key_entry_compare(ra.buffer.data() + ra.at * entry_size_,
                              rb.buffer.data() + rb.at * entry_size_, key_length_);
    return c != 0 ? c > 0 : a > b;  // the earlier run wins a tie
  };
  std::make_heap(heap_.begin(), heap_.end(), later);
  return true;
}

bool KeyRunSorter::next(uint8_t* out) {
  if (failed_ || !finished_) return false;
  if (!spill_) {
    if (emitted_ >= order_.size()) return false;
    std::memcpy(out, run_.data() + size_t(order_[emitted_++]) * entry_size_, entry_size_);
    return true;
  }
  if (heap_.empty()) return false;
  auto later = [this](uint32_t a, uint32_t b) {
    const Run& ra = runs_[a];
    const Run& rb = runs_[b];
    int c = key_entry_compare(ra.buffer.data() + ra.at * entry_size_,
                              rb.buffer.data() + rb.at * entry_size_, key_length_);
    return c != 0 ? c > 0 : a > b;
  };
  // The run leaves the heap before r.at moves, because its place there depends on its current
  // entry. It goes back in only if entries remain.
  std::pop_heap(heap_.begin(), heap_.end(), later);
  uint32_t i = heap_.back();
  heap_.pop_back();
  Run& r = runs_[i];
  std::memcpy(out, r.buffer.data() + r.at * entry_size_, entry_size_);
  ++r.at;
  if (r.at == r.filled && !refill(i)) {
    failed_ = true;
    return false;
  }
  if (r.filled > 0) {
    heap_.push_back(i);
    std::push_heap(heap_.begin(), heap_.end(), later);
  }
  return true;
}

// A nonzero group_first opens a new group, and 0 continues the last one. Records 5, 9 and 12 with
// one key arrive as (9, 5) and (12, 0), which lists all three once. The heading is repeated only
// when key_path changes.
bool KeyDuplicateReport::report(std::string_view key_path, uint32_t record, uint32_t group_first) {
  std::string text;
  if (!headed_ || key_path != last_key_path_) {
    text += headed_ ? "\r\n" : "";
    text += "The Following record numbers are duplicates for:\r\n";
    text += key_path;
    text += "\r\n";
    headed_ = true;
    last_key_path_ = std::string(key_path);
  }
  if (group_first != 0) {
    text += "\r\nRECORD NUMBER: " + std::to_string(group_first) + "\r\n";
  }
  text += "RECORD NUMBER: " + std::to_string(record) + "\r\n";
  return write_(text);
}

}  // namespace zano
