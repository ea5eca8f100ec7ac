#include "datafile/key_update.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "datafile/bytes.h"

namespace zano {
namespace {

using Entry = std::vector<uint8_t>;

Entry make_entry(uint32_t record, uint32_t key_value, size_t key_length) {
  Entry e(key_length + 4, 0);
  put_u32(e.data(), record);
  // big-endian value at the front, so byte order is numeric order
  for (size_t i = 0; i < 4 && i < key_length; ++i) e[4 + i] = uint8_t(key_value >> (24 - 8 * i));
  return e;
}

struct EntryLess {
  size_t key_length;
  bool operator()(const Entry& a, const Entry& b) const {
    return key_entry_compare(a.data(), b.data(), key_length) < 0;
  }
};

KeyFileHeader empty_tree(MemoryKeyPageStore& s, size_t key_length) {
  KeyFileHeader h;
  h.entry_size = uint16_t(key_length + 4);
  h.entries_per_page = uint8_t(key_entries_per_page(h.entry_size));
  h.flags = 0x30;
  h.component_count = 1;
  KeyPage root;
  EXPECT_TRUE(key_header_write(s, h));
  EXPECT_TRUE(key_page_write(s, 1, root));
  return h;
}

// Every structural promise of the in-place code, beyond what the walk checks:
// each upper entry names a child whose parent is that page and holds the
// child's last key; every page 1..page count is reached exactly once.
void check_structure(MemoryKeyPageStore& s, const KeyFileHeader& h) {
  size_t d = h.entry_size, k = d - 4;
  std::vector<int> seen(h.page_count + 1, 0);
  std::vector<uint32_t> level{1};
  for (unsigned depth = 0; depth < h.levels; ++depth) {
    std::vector<uint32_t> below;
    for (uint32_t n : level) {
      KeyPage p;
      ASSERT_TRUE(key_page_read(s, n, p));
      ASSERT_LE(n, h.page_count);
      ++seen[n];
      if (depth + 1 == h.levels) continue;
      ASSERT_GT(p.count, 0);
      for (size_t i = 0; i < p.count; ++i) {
        uint32_t c = key_entry_number(p.entry(i, d));
        KeyPage cp;
        ASSERT_TRUE(key_page_read(s, c, cp));
        EXPECT_EQ(cp.parent, n);
        ASSERT_GT(cp.count, 0);
        EXPECT_EQ(0, std::memcmp(p.entry(i, d) + 4, cp.entry(cp.count - 1, d) + 4, k));
        below.push_back(c);
      }
    }
    level = below;
  }
  for (uint32_t n = 1; n <= h.page_count; ++n) EXPECT_EQ(seen[n], 1) << "page " << n;
}

std::vector<Entry> walk(MemoryKeyPageStore& s, const KeyFileHeader& h) {
  std::vector<Entry> out;
  EXPECT_EQ(KeyWalkStatus::ok,
            key_tree_walk(s, h, [&](const uint8_t* e) { out.emplace_back(e, e + h.entry_size); }));
  return out;
}

struct Shape {
  size_t key_length;
  uint32_t distinct_keys;  // few distinct keys: long runs of duplicates across pages
};

class KeyUpdateRandom : public ::testing::TestWithParam<Shape> {};

// Random inserts and removes against a model set: after every batch the file
// walks as the model, the structure holds, and the header counts are true.
TEST_P(KeyUpdateRandom, MatchesModel) {
  const Shape shape = GetParam();
  MemoryKeyPageStore s;
  KeyFileHeader h = empty_tree(s, shape.key_length);
  std::set<Entry, EntryLess> model(EntryLess{shape.key_length});
  std::mt19937 rng(1234 + unsigned(shape.key_length));
  std::vector<Entry> live;
  for (int round = 0; round < 6; ++round) {
    bool grow = round % 2 == 0;
    for (int i = 0; i < 700; ++i) {
      bool insert = live.empty() || (rng() % 100) < (grow ? 75u : 25u);
      if (insert) {
        uint32_t rec = uint32_t(rng() % 100000 + 1);
        Entry e = make_entry(rec, uint32_t(rng() % shape.distinct_keys), shape.key_length);
        if (model.count(e)) continue;
        ASSERT_EQ(KeyUpdateStatus::ok, key_entry_insert(s, h, e.data()));
        model.insert(e);
        live.push_back(e);
      } else {
        size_t at = rng() % live.size();
        Entry e = live[at];
        live[at] = live.back();
        live.pop_back();
        ASSERT_EQ(KeyUpdateStatus::ok, key_entry_remove(s, h, e.data()));
        model.erase(e);
      }
    }
    std::vector<Entry> got = walk(s, h);
    ASSERT_EQ(got.size(), model.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), model.begin()));
    check_structure(s, h);
    EXPECT_EQ(KeyWalkStatus::ok, key_tree_verify(s, h));
    EXPECT_EQ(h.root_page, 1u);
  }
  // Empty it completely: back to one empty root.
  for (const Entry& e : live) ASSERT_EQ(KeyUpdateStatus::ok, key_entry_remove(s, h, e.data()));
  EXPECT_EQ(h.entry_count, 0u);
  EXPECT_EQ(h.levels, 1u);
  EXPECT_EQ(h.page_count, 1u);
  EXPECT_EQ(h.last_entry_page, 1u);
  EXPECT_TRUE(walk(s, h).empty());
}

INSTANTIATE_TEST_SUITE_P(Shapes, KeyUpdateRandom,
                         ::testing::Values(Shape{4, 1000000}, Shape{4, 3}, Shape{60, 50},
                                           Shape{200, 7}));

TEST(KeyUpdate, AscendingInsertsFillPagesLikeABuild) {
  MemoryKeyPageStore s;
  KeyFileHeader h = empty_tree(s, 4);  // E = 62
  for (uint32_t i = 1; i <= 63; ++i)
    ASSERT_EQ(KeyUpdateStatus::ok, key_entry_insert(s, h, make_entry(i, i, 4).data()));
  EXPECT_EQ(h.levels, 2u);
  EXPECT_EQ(h.page_count, 3u);  // two leaves and the root
  EXPECT_EQ(h.entry_count, 63u);
  EXPECT_EQ(h.first_entry_record, 1u);
  EXPECT_EQ(h.last_entry_record, 63u);
  KeyPage leaf;
  ASSERT_TRUE(key_page_read(s, h.last_entry_page, leaf));
  EXPECT_EQ(leaf.count, 1);
}

TEST(KeyUpdate, SeekFindsNeighboursAmongEqualKeys) {
  MemoryKeyPageStore s;
  KeyFileHeader h = empty_tree(s, 60);  // E = 7: equal keys span pages
  for (uint32_t r = 1; r <= 40; ++r)
    ASSERT_EQ(KeyUpdateStatus::ok, key_entry_insert(s, h, make_entry(r * 2, r % 2, 60).data()));
  Entry key = make_entry(0, 1, 60);
  uint8_t out[64];
  // first entry of key 1 is record 2
  ASSERT_EQ(KeyUpdateStatus::ok, key_entry_seek(s, h, key.data() + 4, 0, false, out));
  EXPECT_EQ(key_entry_number(out), 2u);
  // after record 38 of key 1 comes 42
  ASSERT_EQ(KeyUpdateStatus::ok, key_entry_seek(s, h, key.data() + 4, 38, true, out));
  EXPECT_EQ(key_entry_number(out), 42u);
  ASSERT_EQ(KeyUpdateStatus::ok, key_entry_seek_back(s, h, key.data() + 4, 42, false, out));
  EXPECT_EQ(key_entry_number(out), 38u);
  // before the first entry of key 1 is the last of key 0 (record 80)
  ASSERT_EQ(KeyUpdateStatus::ok, key_entry_seek_back(s, h, key.data() + 4, 0, false, out));
  EXPECT_EQ(key_entry_number(out), 80u);
  ASSERT_EQ(KeyUpdateStatus::ok, key_entry_last(s, h, out));
  EXPECT_EQ(key_entry_number(out), 78u);
  ASSERT_EQ(KeyUpdateStatus::ok, key_entry_first(s, h, out));
  EXPECT_EQ(key_entry_number(out), 4u);
  Entry high = make_entry(0, 2, 60);
  EXPECT_EQ(KeyUpdateStatus::not_found, key_entry_seek(s, h, high.data() + 4, 0, false, out));
  EXPECT_EQ(KeyUpdateStatus::not_found, key_entry_remove(s, h, make_entry(3, 1, 60).data()));
}

TEST(KeyUpdate, LoopingLinksReportDamageInsteadOfHanging) {
  MemoryKeyPageStore s;
  KeyFileHeader h = empty_tree(s, 60);
  for (uint32_t r = 1; r <= 30; ++r)
    ASSERT_EQ(KeyUpdateStatus::ok, key_entry_insert(s, h, make_entry(r, 5, 60).data()));
  ASSERT_GE(h.levels, 2u);
  // Point the root's first child at the root itself.
  KeyPage root;
  ASSERT_TRUE(key_page_read(s, 1, root));
  put_u32(root.entry(0, h.entry_size), 1);
  ASSERT_TRUE(key_page_write(s, 1, root));
  uint8_t out[64];
  Entry e = make_entry(99, 5, 60);
  EXPECT_EQ(KeyUpdateStatus::damaged, key_entry_insert(s, h, e.data()));
  EXPECT_EQ(KeyUpdateStatus::damaged, key_entry_seek(s, h, e.data() + 4, 0, false, out));
  KeyFileHeader bad = h;
  bad.levels = 40;  // deeper than the pages allow
  EXPECT_EQ(KeyUpdateStatus::damaged, key_entry_first(s, bad, out));
}

}  // namespace
}  // namespace zano
