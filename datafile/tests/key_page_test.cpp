/*
 * Checks the page tree of a key file: its shape, its links, its header and the calls that read it
 * back. CountingSource hands entries in key order to key_tree_build(), which writes to a store in
 * memory and completes the header; build() returns both. Shape tests compare the pages with
 * layouts worked out by hand, while damage tests change one page in a copy and expect it to be
 * refused. File names and the header check have their own cases.
 */
#include "datafile/key_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "datafile/bytes.h"

namespace zano {
namespace {

// Entries for record numbers 1..n whose key (key_length bytes) is the record
// number big-endian in the last four bytes, so record order is key order.
class CountingSource : public KeyEntrySource {
 public:
  CountingSource(size_t key_length, uint64_t n) : k_(key_length), n_(n) {}
  // Writes 4 + key_length bytes to out: the number, then 'A' filler ending in the big-endian
  // number. Number 258 with a 10-byte key ends in 00 00 01 02. Stored low byte first, 256 would
  // sort before 1.
  bool next(uint8_t* out) override {
    if (i_ >= n_) return false;
    ++i_;
    put_u32(out, uint32_t(i_));
    std::memset(out + 4, 'A', k_);
    for (size_t b = 0; b < 4 && b < k_; ++b) out[4 + k_ - 1 - b] = uint8_t(i_ >> (8 * b));
    return true;
  }

 private:
  size_t k_;
  uint64_t n_, i_ = 0;
};

struct Built {
  MemoryKeyPageStore store;
  KeyFileHeader header;
};

Built build(size_t key_length, uint64_t n) {
  Built b;
  // The caller supplies only flags and component count; the build works out the rest from the key
  // length, n and the entries.
  b.header.flags = 0x30;
  b.header.component_count = 1;
  CountingSource src(key_length, n);
  EXPECT_EQ(key_tree_build(b.store, b.header, key_length, n, src), KeyTreeStatus::ok);
  return b;
}

KeyPage page_at(MemoryKeyPageStore& s, uint32_t n) {
  KeyPage p;
  EXPECT_TRUE(key_page_read(s, n, p));
  return p;
}

// Checks one level's pages (in order) and, when `above` is given, that each
// page's parent is the page above that names it and that the upper entry
// carries the page's last key.
void check_level(MemoryKeyPageStore& s, const KeyFileHeader& h, const std::vector<uint32_t>& pages,
                 const std::vector<uint32_t>& above) {
  size_t d = h.entry_size, k = d - 4;
  for (size_t i = 0; i < pages.size(); ++i) {
    KeyPage p = page_at(s, pages[i]);
    SCOPED_TRACE(pages[i]);
    EXPECT_GT(p.count, 0);
    // Pages of one level form a list with 0 at both ends; 0 cannot be a real link, as page 0 is
    // the header.
    EXPECT_EQ(p.previous, i == 0 ? 0u : pages[i - 1]);
    EXPECT_EQ(p.next, i + 1 == pages.size() ? 0u : pages[i + 1]);
    // The bytes after the entries are zero.
    for (size_t b = p.count * d; b < kKeyPageRoom; ++b) ASSERT_EQ(p.entries[b], 0);
    if (above.empty()) {
      EXPECT_EQ(p.parent, 0u);
      continue;
    }
    uint32_t parent = 0;
    for (uint32_t a : above) {
      KeyPage up = page_at(s, a);
      for (size_t e = 0; e < up.count; ++e) {
        // In an upper page the number field of an entry names the page below it, not a record.
        if (key_entry_number(up.entry(e, d)) != pages[i]) continue;
        parent = a;
        EXPECT_EQ(std::memcmp(up.entry(e, d) + 4, p.entry(p.count - 1, d) + 4, k), 0);
      }
    }
    EXPECT_EQ(p.parent, parent);
  }
}

std::vector<uint32_t> range(uint32_t a, uint32_t b) {
  std::vector<uint32_t> v;
  for (uint32_t i = a; i <= b; ++i) v.push_back(i);
  return v;
}

struct ShapeCase {
  uint64_t n;
  uint16_t levels;
  std::vector<std::vector<uint32_t>> level_pages;  // root level first
};

TEST(KeyTree, ShapesForFourByteKey) {
  // A page takes 499 div 8 = 62 entries. 63 need two leaves and a root; 62 * 62 = 3844 is the most
  // that two levels hold; one more makes 63 leaves, which need two pages above them and so a third
  // level. Pages are numbered level by level from the root, so the last leaf ends the file.
  const std::vector<ShapeCase> cases = {
      {62, 1, {{1}}},
      {63, 2, {{1}, {2, 3}}},
      {3844, 2, {{1}, range(2, 63)}},
      {3845, 3, {{1}, {2, 3}, range(4, 66)}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.n);
    Built b = build(4, c.n);
    const KeyFileHeader& h = b.header;
    uint32_t pages = 0;
    for (auto& l : c.level_pages) pages += uint32_t(l.size());
    EXPECT_EQ(h.entry_size, 8);
    EXPECT_EQ(h.entries_per_page, 62);
    EXPECT_EQ(h.levels, c.levels);
    EXPECT_EQ(h.page_count, pages);
    EXPECT_EQ(h.entry_count, c.n);
    EXPECT_EQ(h.first_entry_record, 1u);
    EXPECT_EQ(h.last_entry_record, uint32_t(c.n));
    EXPECT_EQ(h.last_entry_page, pages);
    EXPECT_EQ(b.store.size_bytes(), (pages + 1) * kKeyPageSize);
    KeyFileHeader on_disk;
    ASSERT_TRUE(key_header_read(b.store, on_disk));
    EXPECT_EQ(on_disk, h);
    for (size_t l = 0; l < c.level_pages.size(); ++l)
      check_level(b.store, h, c.level_pages[l], l == 0 ? std::vector<uint32_t>{} : c.level_pages[l - 1]);
    // The last leaf holds the rest.
    KeyPage last = page_at(b.store, pages);
    EXPECT_EQ(last.count, c.n % 62 == 0 ? 62 : c.n % 62);
    uint32_t expect = 1;
    EXPECT_EQ(key_tree_walk(b.store, h, [&](const uint8_t* e) { EXPECT_EQ(key_entry_number(e), expect++); }),
              KeyWalkStatus::ok);
    EXPECT_EQ(expect, c.n + 1);
    EXPECT_EQ(key_tree_verify(b.store, h), KeyWalkStatus::ok);
    EXPECT_TRUE(key_header_check(h, KeyShape{0x30, 1, 4}, b.store.size_bytes()));
  }
}

TEST(KeyTree, EmptyFileIsHeaderAndZeroRoot) {
  Built b = build(10, 0);
  ASSERT_EQ(b.store.size_bytes(), 2 * kKeyPageSize);
  // Bytes not set below must be zero, among them the entry count at 4. Fields are stored low byte
  // first, so a small value shows in its first byte.
  std::vector<uint8_t> expect(1024, 0);
  expect[0] = 1;        // root page
  expect[8] = 1;        // page count
  expect[12] = 1;       // last entry page
  expect[28] = 0x30;    // flags
  expect[29] = 35;      // 499 div 14
  expect[30] = 1;       // components
  expect[31] = 14;      // entry size
  expect[33] = 1;       // levels
  EXPECT_EQ(b.store.bytes(), expect);
  EXPECT_EQ(key_tree_walk(b.store, b.header, {}), KeyWalkStatus::ok);
  EXPECT_EQ(key_tree_verify(b.store, b.header), KeyWalkStatus::ok);
}

TEST(KeyTree, LongestKeyBuildsDeepTree) {
  // 249-byte entries, two to a page: 100 entries take 7 levels.
  Built b = build(245, 100);
  EXPECT_EQ(b.header.entries_per_page, 2);
  EXPECT_EQ(b.header.levels, 7);
  EXPECT_EQ(b.header.page_count, 50u + 25 + 13 + 7 + 4 + 2 + 1);
  uint32_t expect = 1;
  EXPECT_EQ(key_tree_walk(b.store, b.header, [&](const uint8_t* e) { EXPECT_EQ(key_entry_number(e), expect++); }),
            KeyWalkStatus::ok);
  EXPECT_EQ(expect, 101u);
  EXPECT_EQ(key_tree_verify(b.store, b.header), KeyWalkStatus::ok);
  // The descent finds the leaf of every key.
  CountingSource src(245, 100);
  uint8_t entry[249];
  std::vector<uint32_t> path;
  while (src.next(entry)) {
    // The descent takes the bare key, past the record number, and lists the pages from the root
    // down, so the last of them is the leaf.
    ASSERT_TRUE(key_tree_descend(b.store, b.header, entry + 4, path));
    ASSERT_EQ(path.size(), 7u);
    KeyPage leaf = page_at(b.store, path.back());
    bool found = false;
    for (size_t i = 0; i < leaf.count; ++i) found |= key_entry_number(leaf.entry(i, 249)) == key_entry_number(entry);
    EXPECT_TRUE(found) << key_entry_number(entry);
  }
}

TEST(KeyTree, KeyOf246BytesIsRefused) {
  EXPECT_TRUE(key_length_ok(245));
  EXPECT_FALSE(key_length_ok(246));
  MemoryKeyPageStore s;
  KeyFileHeader h;
  CountingSource src(246, 3);
  // An entry would take 250 bytes, and only one fits in 499. Upper levels would then be as long as
  // the leaves and no root would be reached, so the build refuses before it writes anything.
  EXPECT_EQ(key_tree_build(s, h, 246, 3, src), KeyTreeStatus::bad_shape);
  EXPECT_EQ(s.size_bytes(), 0u);
  EXPECT_FALSE(key_header_check(h, KeyShape{0, 1, 246}, 1 << 20));
}

TEST(KeyTree, ShortSourceFailsTheBuild) {
  MemoryKeyPageStore s;
  KeyFileHeader h;
  CountingSource src(4, 10);
  // The count is a promise: 11 entries are announced and the source ends after 10.
  EXPECT_EQ(key_tree_build(s, h, 4, 11, src), KeyTreeStatus::source_failed);
}

TEST(KeyFileNames, Extensions) {
  EXPECT_EQ(key_file_extension(1), ".K01");
  EXPECT_EQ(key_file_extension(10), ".K0A");
  EXPECT_EQ(key_file_extension(36), ".K10");
  // The two places after K are base 36: 7 * 36 + 3 = 255.
  EXPECT_EQ(key_file_extension(255), ".K73");
  EXPECT_EQ(key_file_path("DATA/MASTER.DAT", 4), "DATA/MASTER.K04");
  EXPECT_EQ(key_file_path("C:\\ZANO.D\\MASTER", 2), "C:\\ZANO.D\\MASTER.K02");
  EXPECT_EQ(path_with_extension("a.b/SERVICE.DAT", ".BLD"), "a.b/SERVICE.BLD");
}

TEST(KeyHeader, CheckRefusesWhatDoesNotFit) {
  Built b = build(4, 63);
  const KeyShape shape{0x30, 1, 4};
  uint64_t len = b.store.size_bytes();
  ASSERT_TRUE(key_header_check(b.header, shape, len));
  EXPECT_FALSE(key_header_check(b.header, shape, len - 1));  // pages beyond the end
  EXPECT_FALSE(key_header_check(b.header, KeyShape{0x20, 1, 4}, len));
  EXPECT_FALSE(key_header_check(b.header, KeyShape{0x30, 2, 4}, len));
  EXPECT_FALSE(key_header_check(b.header, KeyShape{0x30, 1, 5}, len));
  struct Bad {
    const char* what;
    void (*change)(KeyFileHeader&);
  };
  // The good header has 63 entries in 3 pages and 2 levels. Four levels need at least four pages;
  // 125 entries are one more than two leaves of 62 hold; page 4 would lie beyond the 2048 bytes of
  // the store.
  const Bad bad[] = {
      {"entry size", [](KeyFileHeader& h) { h.entry_size = 9; }},
      {"entries per page", [](KeyFileHeader& h) { h.entries_per_page = 61; }},
      {"root", [](KeyFileHeader& h) { h.root_page = 2; }},
      {"levels", [](KeyFileHeader& h) { h.levels = 4; }},
      {"no levels", [](KeyFileHeader& h) { h.levels = 0; }},
      {"entries", [](KeyFileHeader& h) { h.entry_count = 2 * 62 + 1; }},
      {"last page", [](KeyFileHeader& h) { h.last_entry_page = 4; }},
      {"page count", [](KeyFileHeader& h) { h.page_count = 4; }},
  };
  for (const Bad& c : bad) {
    KeyFileHeader h = b.header;
    c.change(h);
    EXPECT_FALSE(key_header_check(h, shape, len)) << c.what;
  }
}

struct Damage {
  const char* what;
  uint32_t page;
  void (*change)(KeyPage&);
};

TEST(KeyTree, WalkFindsBrokenLinks) {
  Built b = build(4, 200);  // leaves 2..5 under root 1
  // Three leaves of 62 and one of 14 make 200. Page 5 with one entry fewer is still a well-formed
  // page, but the total no longer matches the header. The swap exchanges the first two 8-byte
  // entries.
  const Damage damage[] = {
      {"next loops", 3, [](KeyPage& p) { p.next = 2; }},
      {"previous wrong", 4, [](KeyPage& p) { p.previous = 2; }},
      {"count too big", 2, [](KeyPage& p) { p.count = 63; }},
      {"order", 3, [](KeyPage& p) { std::swap_ranges(p.entries, p.entries + 8, p.entries + 8); }},
      {"entry lost", 5, [](KeyPage& p) { p.count -= 1; }},
      {"child outside", 1, [](KeyPage& p) { put_u32(p.entries, 99); }},
  };
  for (const Damage& c : damage) {
    MemoryKeyPageStore s(b.store.bytes());
    KeyPage p = page_at(s, c.page);
    c.change(p);
    ASSERT_TRUE(key_page_write(s, c.page, p));
    EXPECT_EQ(key_tree_walk(s, b.header, {}), KeyWalkStatus::damaged) << c.what;
    EXPECT_EQ(key_tree_verify(s, b.header), KeyWalkStatus::damaged) << c.what;
  }
  // Cutting 512 bytes takes away page 5, the last leaf, while the header still counts it.
  MemoryKeyPageStore cut(std::vector<uint8_t>(b.store.bytes().begin(), b.store.bytes().end() - 512));
  EXPECT_EQ(key_tree_walk(cut, b.header, {}), KeyWalkStatus::damaged);
  EXPECT_EQ(key_tree_verify(cut, b.header), KeyWalkStatus::damaged);
}

TEST(KeyTree, VerifyFindsWhatTheWalkDoesNotRead) {
  Built b = build(4, 3845);  // root 1, level pages 2 and 3, leaves 4..66
  // Page 2 covers leaves 4 to 65 and page 3 only leaf 66, so 40 belongs to page 2. The upper key
  // changed is that of leaf 9, which ends with entry 6 * 62 = 372; flipping the low bit makes it
  // 373. Leaf entries and their chain stay whole in each case.
  const Damage damage[] = {
      {"leaf parent", 40, [](KeyPage& p) { p.parent = 3; }},
      {"upper parent", 3, [](KeyPage& p) { p.parent = 0; }},
      {"upper key", 2, [](KeyPage& p) { p.entries[5 * 8 + 7] ^= 1; }},
      {"upper next", 2, [](KeyPage& p) { p.next = 0; }},
  };
  for (const Damage& c : damage) {
    MemoryKeyPageStore s(b.store.bytes());
    KeyPage p = page_at(s, c.page);
    c.change(p);
    ASSERT_TRUE(key_page_write(s, c.page, p));
    EXPECT_EQ(key_tree_verify(s, b.header), KeyWalkStatus::damaged) << c.what;
  }
}

}  // namespace
}  // namespace zano
