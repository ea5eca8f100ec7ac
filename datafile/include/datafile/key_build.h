// Building blocks of a key build that need no data file: the encoding of key
// values, null keys, the memory budget, the sorted runs with their spill file
// and merge, and the duplicates report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/key_page.h"
#include "datafile/list_sort.h"

namespace zano {

// KeyFlags bits that the key code reads.
inline constexpr uint8_t kKeyKindMask = 0x0F;  // 0 KEY, 1 INDEX
inline constexpr uint8_t kKeyKindIndex = 0x01;
inline constexpr uint8_t kKeyDup = 0x10;
inline constexpr uint8_t kKeyNoCase = 0x20;
inline constexpr uint8_t kKeyKeepNull = 0x40;

// One component of a key as the encoder sees it: the field's type byte (low 4
// bits the field type), its offset in the record data (after the 5-byte
// prefix) and its length.
struct KeyPart {
  uint8_t type = 0;
  uint16_t offset = 0;
  uint8_t length = 0;
};

// The 8 bytes of a little-endian REAL in key form (big-endian; sign bit set
// for positives, every bit inverted for negatives), and back.
void key_encode_real(const uint8_t in[8], uint8_t out[8]);
void key_decode_real(const uint8_t in[8], uint8_t out[8]);

// Writes the encoded key (the sum of the part lengths) of the record data
// `data` (`data_length` bytes, after the prefix) to `out`, so that unsigned
// byte comparison gives key order. String parts (types 3, 4, 7) are
// upper-cased when `flags` has NOCASE and then passed through the collating
// table. False (nothing usable in `out`) when a part lies outside the data.
bool key_encode_parts(const KeyPart* parts, size_t count, uint8_t flags, const uint8_t* data,
                      size_t data_length, uint8_t* out);
// 1 when an encoded component is null: numbers equal to zero, strings all blanks.
int key_component_is_null(const uint8_t* component, uint8_t type, size_t length);
// 1 when every component of an encoded key is null.
int key_parts_null(const KeyPart* parts, size_t count, const uint8_t* key);

// Memory a key build may use, in place of the machine's free memory. The
// in-memory run holds R = (run_bytes - 12) div (D + 8) entries and each
// spilled run's merge buffer B = min((merge_bytes - 12) div D div runs,
// 65,520, R) entries; both are at least 1. The key file is the same bytes for
// any budget. The sizes count an entry as the list node of D + 8 bytes it was
// on DOS; here a run entry also carries a 16-byte sort prefix and a 4-byte
// position while it is sorted, so a run takes about R * (D + 20) bytes.
struct KeyBuildBudget {
  size_t run_bytes = size_t(8) << 20;
  size_t merge_bytes = size_t(8) << 20;
};
size_t key_run_entries(const KeyBuildBudget& b, size_t entry_size);
size_t key_merge_entries(const KeyBuildBudget& b, size_t entry_size, size_t runs);

// The spill file of sorted runs: appended to while runs are spilled, then
// read back at offsets during the merge.
class KeySpill {
 public:
  virtual ~KeySpill() = default;
  virtual bool append(const uint8_t* data, size_t n) = 0;
  // Reads exactly n bytes at `offset`; false otherwise.
  virtual bool read_at(uint64_t offset, uint8_t* data, size_t n) = 0;
};

// A spill held in memory (tests).
class MemoryKeySpill final : public KeySpill {
 public:
  bool append(const uint8_t* data, size_t n) override;
  bool read_at(uint64_t offset, uint8_t* data, size_t n) override;
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Collects leaf entries (u32 record number + encoded key) into sorted runs of
// at most R entries, spilling each full run to a spill made on first use,
// then hands them out in entry order: the sorted run itself when nothing was
// spilled, else a k-way merge of the spilled runs with B-entry buffers.
// Use: add() every entry, finish(), then next() until it returns false.
class KeyRunSorter final : public KeyEntrySource {
 public:
  using SpillFactory = std::function<std::unique_ptr<KeySpill>()>;
  KeyRunSorter(size_t key_length, const KeyBuildBudget& budget, SpillFactory make_spill);
  ~KeyRunSorter() override;

  // False when a spill could not be made or written.
  bool add(const uint8_t* entry);
  // Sorts the last run (spilling it when a spill exists) and starts the
  // output. False on a spill failure.
  bool finish();
  uint64_t count() const { return total_; }
  bool spilled() const { return spill_ != nullptr; }
  size_t run_count() const { return runs_.size(); }
  size_t run_capacity() const { return run_capacity_; }
  size_t merge_capacity() const { return merge_capacity_; }

  bool next(uint8_t* out) override;
  bool failed() const override { return failed_; }

 private:
  struct Run {
    uint64_t offset = 0;  // of its first entry in the spill
    uint64_t count = 0;
    uint64_t read = 0;    // entries taken from the spill so far
    std::vector<uint8_t> buffer;
    size_t filled = 0;    // entries in buffer
    size_t at = 0;        // next entry in buffer
  };
  bool spill_run();
  bool sort_run();
  bool refill(size_t run);

  size_t key_length_;
  size_t entry_size_;
  KeyBuildBudget budget_;
  SpillFactory make_spill_;
  std::unique_ptr<KeySpill> spill_;
  size_t run_capacity_;
  size_t merge_capacity_ = 0;
  std::vector<uint8_t> run_;     // entries of the current run
  std::vector<uint32_t> order_;  // sorted positions in run_
  struct Prefix {
    uint64_t key;  // the first 8 key bytes, big-endian (zeros past the key)
    uint32_t at;   // position in run_
  };
  std::vector<Prefix> prefixes_;  // the run while it is sorted
  size_t emitted_ = 0;
  uint64_t total_ = 0;
  uint64_t spilled_bytes_ = 0;
  std::vector<Run> runs_;
  std::vector<uint32_t> heap_;  // runs with entries left, smallest current entry on top
  bool finished_ = false;
  bool failed_ = false;
};

// The duplicates report of a unique key (".BLD" beside the data file): text
// written through `write`, which the caller opens (replacing an old report)
// on the first call. One report per key_build_all.
class KeyDuplicateReport {
 public:
  using Writer = std::function<bool(std::string_view text)>;
  explicit KeyDuplicateReport(Writer write) : write_(std::move(write)) {}

  // Reports `record` as a repeat in key file `key_path`; `group_first` is the
  // record number of the group's first entry on the group's first repeat, 0
  // for later repeats. A heading goes first whenever the key file differs
  // from the one last headed. False when a write fails.
  bool report(std::string_view key_path, uint32_t record, uint32_t group_first);
  bool used() const { return headed_; }

 private:
  Writer write_;
  std::string last_key_path_;
  bool headed_ = false;
};

}  // namespace zano
