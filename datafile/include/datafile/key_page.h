// Key-file layout: names, the header page, 512-byte tree pages, entry order,
// and the page-level tree code (read/write a page, compare entries, walk the
// tree, build it from a sorted entry stream, read every entry back through the
// leaf links).
//
// A key file is page 0 (the header) followed by a B-tree: page 1 is the root,
// below it the levels from the top down, each level's pages in key order; the
// leaves are the last pages of the file. Page n lies at offset n * 512.
// Every number is little-endian.
//
// Code that later updates a key file in place (insert, split, remove) builds
// on the page store, page read/write, entry compare and the tree descent here;
// the invariants it must keep are the ones key_tree_verify checks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"  // kKeyPageSize, kMaxKeyLength

namespace zano {

inline constexpr size_t kKeyPageHeadSize = 13;  // count, next, previous, parent
inline constexpr size_t kKeyPageRoom = 499;     // 512 - 13 bytes for entries
inline constexpr size_t kKeyRecordSize = 4;     // record (or child page) number before the key
// With 246 key bytes or more a page holds one entry and no tree can be built.
inline constexpr size_t kKeyMaxLength = kMaxKeyLength;

// ".K" and two base-36 digits of the key number (1 -> ".K01", 36 -> ".K10").
// Numbers above 1295 have no name; the result is then empty.
std::string key_file_extension(unsigned key_number);
// `path` with its extension (from the last '.' after the last slash or
// backslash) replaced by `extension`, which starts with '.'.
std::string path_with_extension(std::string_view path, std::string_view extension);
// The key file of key `key_number` of the data file at `data_path`.
std::string key_file_path(std::string_view data_path, unsigned key_number);

// Entry size D = key length + 4; entries per page E = 499 div D.
inline constexpr size_t key_entry_size(size_t key_length) { return key_length + kKeyRecordSize; }
inline constexpr size_t key_entries_per_page(size_t entry_size) { return kKeyPageRoom / entry_size; }
// True when a key of this length can be kept in a key file (at most 245 bytes).
inline constexpr bool key_length_ok(size_t key_length) { return key_length <= kKeyMaxLength; }

// Page 0 of a key file. Encoded into the first 35 bytes of the page; the rest
// of the page is zero.
struct KeyFileHeader {
  uint32_t root_page = 1;
  uint32_t entry_count = 0;
  uint32_t page_count = 1;         // pages of all levels, the header not counted
  uint32_t last_entry_page = 1;    // leaf holding the last entry (1 when empty)
  uint32_t last_entry_record = 0;  // record number of the last entry (0 when empty)
  uint32_t first_entry_record = 0;
  uint32_t reserved = 0;
  uint8_t flags = 0;  // the key's KeyFlags
  uint8_t entries_per_page = 0;
  uint8_t component_count = 0;
  uint16_t entry_size = 0;
  uint16_t levels = 1;  // leaf level included

  bool operator==(const KeyFileHeader&) const = default;
};
// Offset of `reserved` in page 0 (the update marker and change count).
inline constexpr int64_t kKeyHeaderReservedOffset = 24;
void key_header_encode(const KeyFileHeader& h, uint8_t page[kKeyPageSize]);
KeyFileHeader key_header_decode(const uint8_t page[kKeyPageSize]);

// One tree page. `entries` holds count * entry size bytes of KeyEntry items in
// key order (leaf: u32 record number + key; upper page: u32 child page + the
// key of that child's last entry); the rest of it is zero on disk.
struct KeyPage {
  uint8_t count = 0;
  uint32_t next = 0;      // next page of the same level, 0 for the last
  uint32_t previous = 0;  // previous page of the same level, 0 for the first
  uint32_t parent = 0;    // page of the level above holding this page's entry, 0 for the root
  uint8_t entries[kKeyPageRoom] = {};

  uint8_t* entry(size_t i, size_t entry_size) { return entries + i * entry_size; }
  const uint8_t* entry(size_t i, size_t entry_size) const { return entries + i * entry_size; }
  bool operator==(const KeyPage&) const = default;
};
void key_page_encode(const KeyPage& p, uint8_t out[kKeyPageSize]);
void key_page_decode(const uint8_t in[kKeyPageSize], KeyPage& p);

// The number (record or child page) at the front of an entry.
uint32_t key_entry_number(const uint8_t* entry);
// Order of leaf entries: the key bytes as unsigned bytes, then the record
// number ascending. Returns <0, 0, >0. `key_length` = entry size - 4.
int key_entry_compare(const uint8_t* a, const uint8_t* b, size_t key_length);
// The key bytes alone (as upper pages compare a search key with a child's last key).
int key_bytes_compare(const uint8_t* a, const uint8_t* b, size_t key_length);

// Page-granular access to one key file. Implementations: a file (key_file.h)
// and memory (tests, fuzzing). Page numbers count from 0 (the header).
class KeyPageStore {
 public:
  virtual ~KeyPageStore() = default;
  // Reads page `n` whole; false when it cannot be read whole.
  virtual bool read_page(uint32_t n, uint8_t out[kKeyPageSize]) = 0;
  // Writes page `n` whole (extending the store as needed); false on failure.
  virtual bool write_page(uint32_t n, const uint8_t in[kKeyPageSize]) = 0;
  // Writes `count` consecutive pages from page `first` (count * 512 bytes at
  // `in`); false on failure, when any number of them may be written. By
  // default page by page; a file store does it in one write.
  virtual bool write_pages(uint32_t first, const uint8_t* in, size_t count);
  // Length of the store in bytes.
  virtual uint64_t size_bytes() = 0;
  // A store that keeps pages between operations may remember which checks
  // (bits of the caller's own) page n's bytes as it holds them have passed,
  // so that the next walk need not repeat them; the marks go with the bytes
  // (a write of the page clears them). By default nothing is remembered.
  // read_page, with the checks the bytes read have passed in *checks.
  virtual bool read_page_checks(uint32_t n, uint8_t out[kKeyPageSize], uint8_t* checks) {
    *checks = 0;
    return read_page(n, out);
  }
  virtual void set_page_checked(uint32_t n, uint8_t check) {}
};

// A key file held in memory.
class MemoryKeyPageStore final : public KeyPageStore {
 public:
  MemoryKeyPageStore() = default;
  explicit MemoryKeyPageStore(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool read_page(uint32_t n, uint8_t out[kKeyPageSize]) override;
  bool write_page(uint32_t n, const uint8_t in[kKeyPageSize]) override;
  uint64_t size_bytes() override { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

bool key_header_read(KeyPageStore& s, KeyFileHeader& h);
bool key_header_write(KeyPageStore& s, const KeyFileHeader& h);
bool key_page_read(KeyPageStore& s, uint32_t n, KeyPage& p);
bool key_page_write(KeyPageStore& s, uint32_t n, const KeyPage& p);

// What a key file's header must agree with: the key's descriptor.
struct KeyShape {
  uint8_t flags = 0;
  uint8_t component_count = 0;
  uint16_t key_length = 0;
};

// Open-time check of a header against the key's descriptor and the file's
// length: entry size = key length + 4 (and the key at most 245 bytes),
// entries per page = 499 div entry size, flags and component count equal, root
// page 1, 1 <= levels <= page count, the pages fit the file's length, the last
// entry page is a page of the file, and the entry count fits the leaf pages.
// True when the header can be trusted.
bool key_header_check(const KeyFileHeader& h, const KeyShape& shape, uint64_t file_bytes);
// A page read under header `h` is usable when its count is at most the
// header's entries per page and its links stay within the header's pages.
bool key_page_check(const KeyPage& p, const KeyFileHeader& h);

// Descends from the root to the leaf where key bytes `key` (key length bytes)
// belong: at each upper page the first child whose last key is not below
// `key`, the last child when every one is lower. Equal keys may continue in
// the following leaves (reach them through the next links). Fills `path` with
// the pages from the root to that leaf (root first, leaf last; {1} for a
// one-page tree). False when a page cannot be read or is not sound (count 0 in
// an upper page, count above E, child outside the file).
bool key_tree_descend(KeyPageStore& s, const KeyFileHeader& h, const uint8_t* key,
                      std::vector<uint32_t>& path);

// Result of reading every entry back.
enum class KeyWalkStatus {
  ok = 0,
  unreadable,  // a page could not be read whole
  damaged,     // links, counts or order do not hold
};

// Reads every leaf entry in order through the links: from the root down the
// first entries to the first leaf, then along the leaves' next links. Checks
// on the way: counts within E, previous links mirror next links, the first
// leaf has previous 0, the leaf level is reached after exactly `levels` pages,
// no page is visited twice, entries are in order (strictly, as record numbers
// differ), the total equals the header's entry count, and the last entry's
// page and record and the first record agree with the header. `each` gets
// every entry (entry size bytes); it may be empty.
KeyWalkStatus key_tree_walk(KeyPageStore& s, const KeyFileHeader& h,
                            const std::function<void(const uint8_t* entry)>& each);

// The full structural check of a tree as key_tree_build writes it, level by
// level from the root: every upper page has at least one entry and each entry
// names a child page of the level below, in order; each level's pages are
// chained by next and previous links in that order (0 at both ends); every
// child's parent is the page naming it and its last key equals the key of
// that entry; the leaves are reached after `levels` levels; no page appears
// twice; the leaf entries are in order and agree with the header as for
// key_tree_walk. ok, unreadable or damaged.
KeyWalkStatus key_tree_verify(KeyPageStore& s, const KeyFileHeader& h);

// A source of leaf entries in order, for the tree build.
class KeyEntrySource {
 public:
  virtual ~KeyEntrySource() = default;
  // Copies the next entry (entry size bytes) to `out`. False at the end or on
  // failure; failed() tells which.
  virtual bool next(uint8_t* out) = 0;
  virtual bool failed() const { return false; }
};

// Called for each leaf entry while the tree is written, with the entry and the
// one before it (nullptr for the first). Returns false to stop the build.
using KeyLeafObserver = std::function<bool(const uint8_t* entry, const uint8_t* previous)>;

// Level sizes of a tree for n entries with E per page: leaves first, then each
// level above, up to the single root page. {1} for n = 0.
std::vector<uint32_t> key_tree_level_sizes(uint64_t n, size_t entries_per_page);

// Result of a tree build.
enum class KeyTreeStatus {
  ok = 0,
  bad_shape,     // key too long, or entry size does not match
  source_failed, // the entry source failed or ended before n entries
  write_failed,  // a page could not be written
  stopped,       // the observer stopped the build
};

// Pages the tree build keeps per level before writing them in one
// write_pages call (64 KiB): with a few levels under a megabyte in all, and
// few enough calls that the build's I/O is the data, not the calls.
inline constexpr size_t kKeyBuildBlockPages = 128;

// Writes the tree of the `n` entries from `src` (in order) to `s`, then the
// header. Every level is filled as the leaves arrive: a finished page hands its
// last key up to the page above, so no page is read back. Each level's pages
// are consecutive; they are written in blocks of kKeyBuildBlockPages (and what
// is left at the end). `header` comes with flags and component count set; the
// build fills in the rest. With n = 0 the file is the header and an all-zero
// root. The bytes are the same whatever the block size.
KeyTreeStatus key_tree_build(KeyPageStore& s, KeyFileHeader& header, size_t key_length,
                             uint64_t n, KeyEntrySource& src,
                             const KeyLeafObserver& observer = {});

}  // namespace zano
