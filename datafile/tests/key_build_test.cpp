/*
 * Checks how key entries are made and sorted before they reach a key file: fields encoded so that
 * byte order is key order, null detection, buffer sizes worked out from a byte budget, the run
 * sorter and the duplicates text. Sorter cases take generated entries through build_with(), which
 * adds them all, calls finish(), then lets the tree builder draw them out. A build that spills is
 * compared byte for byte with one that stays in memory.
 */
#include <algorithm>
#include "datafile/key_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datafile/bytes.h"

namespace zano {
namespace {

using Bytes = std::vector<uint8_t>;

// The key is as long as its parts together, since encoding keeps each field's width. The 0xEE
// filler makes a byte that was not written show up in the comparisons.
Bytes encode(const std::vector<KeyPart>& parts, uint8_t flags, const Bytes& data) {
  size_t len = 0;
  for (auto& p : parts) len += p.length;
  Bytes out(len, 0xEE);
  EXPECT_TRUE(key_encode_parts(parts.data(), parts.size(), flags, data.data(), data.size(), out.data()));
  return out;
}

Bytes le32(int32_t v) { Bytes b(4); put_u32(b.data(), uint32_t(v)); return b; }
Bytes le16(int16_t v) { Bytes b(2); put_u16(b.data(), uint16_t(v)); return b; }
Bytes le64d(double v) { Bytes b(8); std::memcpy(b.data(), &v, 8); return b; }

// Each list is in ascending key order; the encodings must sort the same way.
TEST(KeyEncode, NumbersSortByValue) {
  struct Case {
    KeyPart part;
    std::vector<Bytes> ascending;
  };
  const std::vector<Case> cases = {
      {{1, 0, 4}, {le32(INT32_MIN), le32(-1), le32(0), le32(1), le32(256), le32(INT32_MAX)}},
      {{6, 0, 2}, {le16(-300), le16(-1), le16(0), le16(1), le16(300)}},
      {{2, 0, 8}, {le64d(-1e300), le64d(-2.5), le64d(-1.0), le64d(0.0), le64d(0.5), le64d(3.0)}},
      // DECIMAL 3 + 2 digits: -123.45, -1.00, 0, 0.01, 123.45
      {{8, 0, 3}, {{0x81, 0x23, 0x45}, {0x80, 0x01, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x01},
                   {0x01, 0x23, 0x45}}},
      {{5, 0, 1}, {{0}, {1}, {200}}},
  };
  for (const Case& c : cases) {
    for (size_t i = 1; i < c.ascending.size(); ++i) {
      Bytes a = encode({c.part}, 0, c.ascending[i - 1]);
      Bytes b = encode({c.part}, 0, c.ascending[i]);
      EXPECT_LT(std::memcmp(a.data(), b.data(), a.size()), 0) << int(c.part.type) << " at " << i;
    }
  }
  // The stored bytes 01 00 00 00 come out as 80 00 00 01: high byte first and the sign bit
  // flipped, so that a byte compare puts negative numbers below zero.
  Bytes e = encode({{1, 0, 4}}, 0, le32(1));
  EXPECT_EQ(e, (Bytes{0x80, 0, 0, 1}));
}

TEST(KeyEncode, RealRoundTrips) {
  for (double v : {-2.5, -0.0, 0.0, 1e-300, 3.0}) {
    Bytes in = le64d(v), enc(8), back(8);
    key_encode_real(in.data(), enc.data());
    key_decode_real(enc.data(), back.data());
    // Bytes are compared and not doubles, because -0.0 == 0.0 would hide a lost sign bit.
    EXPECT_EQ(back, in) << v;
  }
}

TEST(KeyEncode, NoCaseUpperCasesStringsOnly) {
  Bytes rec = {'s', 'm', 'i', 't', 'h', 0x81, 'x'};
  std::vector<KeyPart> parts = {{3, 0, 6}, {5, 6, 1}};
  EXPECT_EQ(encode(parts, kKeyNoCase, rec), (Bytes{'S', 'M', 'I', 'T', 'H', 0x81, 'x'}));
  EXPECT_EQ(encode(parts, 0, rec), (Bytes{'s', 'm', 'i', 't', 'h', 0x81, 'x'}));
  Bytes upper = {'S', 'M', 'I', 'T', 'H', 0x81, 'x'};
  EXPECT_EQ(encode(parts, kKeyNoCase, upper), encode(parts, kKeyNoCase, rec));
}

TEST(KeyEncode, PartOutsideRecordIsRefused) {
  Bytes rec(4, 0);
  KeyPart part{3, 2, 3};
  uint8_t out[3];
  EXPECT_FALSE(key_encode_parts(&part, 1, 0, rec.data(), rec.size(), out));
}

TEST(KeyEncode, NullKeys) {
  struct Case {
    KeyPart part;
    Bytes stored;
    int null;
  };
  // The null test reads the encoded key, so each value is encoded first. Both kinds of negative
  // zero count as null, -0.0 and the decimal 0x80 0x00 0x00.
  const std::vector<Case> cases = {
      {{1, 0, 4}, le32(0), 1},        {{1, 0, 4}, le32(-1), 0},
      {{6, 0, 2}, le16(0), 1},        {{6, 0, 2}, le16(5), 0},
      {{2, 0, 8}, le64d(0.0), 1},     {{2, 0, 8}, le64d(-0.0), 1},
      {{2, 0, 8}, le64d(1e-300), 0},  {{8, 0, 3}, {0, 0, 0}, 1},
      {{8, 0, 3}, {0x80, 0, 0}, 1},   {{8, 0, 3}, {0, 0, 1}, 0},
      {{5, 0, 1}, {0}, 1},            {{5, 0, 1}, {1}, 0},
      {{3, 0, 3}, {' ', ' ', ' '}, 1}, {{3, 0, 3}, {' ', 'a', ' '}, 0},
      {{7, 0, 2}, {' ', ' '}, 1},     {{4, 0, 2}, {0, ' '}, 0},
  };
  for (const Case& c : cases) {
    Bytes e = encode({c.part}, 0, c.stored);
    EXPECT_EQ(key_component_is_null(e.data(), c.part.type, c.part.length), c.null)
        << int(c.part.type) << " " << int(c.stored[0]);
  }
  // A key of several parts is null only when each part is: the 'A' in the second part keeps the
  // key from being null, although the number is 0.
  std::vector<KeyPart> parts = {{1, 0, 4}, {3, 4, 2}};
  Bytes both = {0, 0, 0, 0, ' ', ' '};
  Bytes one = {0, 0, 0, 0, 'A', ' '};
  EXPECT_EQ(key_parts_null(parts.data(), 2, encode(parts, 0, both).data()), 1);
  EXPECT_EQ(key_parts_null(parts.data(), 2, encode(parts, 0, one).data()), 0);
}

TEST(KeyBudget, RunAndMergeSizes) {
  // A run spends 12 bytes plus, for each entry, the entry and 8 more: (60 - 12) / (8 + 8) = 3. A
  // zero budget still yields one entry, so that the sort can move forward.
  EXPECT_EQ(key_run_entries({12 + 3 * 16, 0}, 8), 3u);
  EXPECT_EQ(key_run_entries({0, 0}, 8), 1u);
  EXPECT_EQ(key_merge_entries({1 << 20, 0}, 8, 5), 1u);
  EXPECT_EQ(key_merge_entries({12 + 100 * 16, 12 + 8 * 40}, 8, 4), 10u);
  EXPECT_EQ(key_merge_entries({12 + 5 * 16, 1 << 20}, 8, 1), 5u);  // not above the run
  EXPECT_EQ(key_merge_entries({1u << 30, 1u << 30}, 8, 1), 65520u);
}

// Entries with many equal keys, added in a scrambled record order.
std::vector<Bytes> scrambled_entries(size_t key_length, uint32_t n) {
  std::vector<Bytes> v;
  for (uint32_t i = 0; i < n; ++i) {
    // 7919 is prime and does not divide the n used here, so each record number from 1 to n turns
    // up once. With n = 2000, i = 1 gives 1919 + 1 = 1920.
    uint32_t rec = (i * 7919u) % n + 1;
    Bytes e(4 + key_length, 'k');
    put_u32(e.data(), rec);
    // Only the first key byte varies, over 23 values, so 2000 entries share 23 keys and the record
    // number must settle the ties.
    e[4] = uint8_t('A' + (rec * 31u) % 23);
    v.push_back(e);
  }
  return v;
}

struct SortedBuild {
  Bytes key_file;
  size_t runs = 0;
  size_t merge = 0;
  bool spilled = false;
};

SortedBuild build_with(const KeyBuildBudget& budget, const std::vector<Bytes>& entries,
                       size_t key_length) {
  // Stays null unless the sorter asks for a spill. The sorter owns the object, so this pointer may
  // be used only while the sorter lives.
  MemoryKeySpill* spill_seen = nullptr;
  KeyRunSorter sorter(key_length, budget, [&]() {
    auto s = std::make_unique<MemoryKeySpill>();
    spill_seen = s.get();
    return s;
  });
  for (auto& e : entries) EXPECT_TRUE(sorter.add(e.data()));
  EXPECT_TRUE(sorter.finish());
  EXPECT_EQ(sorter.count(), entries.size());
  MemoryKeyPageStore store;
  KeyFileHeader h;
  h.flags = 0x20;
  h.component_count = 1;
  // finish() has to come first, as the builder pulls count() entries through next(). failed() is
  // checked afterwards to tell a true end from an error.
  EXPECT_EQ(key_tree_build(store, h, key_length, sorter.count(), sorter), KeyTreeStatus::ok);
  EXPECT_FALSE(sorter.failed());
  uint8_t extra[64];
  EXPECT_FALSE(sorter.next(extra));
  if (spill_seen) {
    EXPECT_EQ(spill_seen->bytes().size(), entries.size() * (4 + key_length));
  }
  return {store.bytes(), sorter.run_count(), sorter.merge_capacity(), sorter.spilled()};
}

TEST(KeyRunSorter, TinyBudgetSpillsAndMergesToSameBytes) {
  const size_t k = 6;
  auto entries = scrambled_entries(k, 2000);
  SortedBuild memory = build_with(KeyBuildBudget{}, entries, k);
  EXPECT_FALSE(memory.spilled);
  // Three entries to a run, one entry to each merge buffer.
  SortedBuild tiny = build_with(KeyBuildBudget{12 + 3 * (k + 4 + 8), 0}, entries, k);
  EXPECT_TRUE(tiny.spilled);
  EXPECT_EQ(tiny.runs, 667u);
  EXPECT_EQ(tiny.merge, 1u);
  EXPECT_EQ(tiny.key_file, memory.key_file);
  // A run that exactly fills: 2000 = 4 runs of 500.
  SortedBuild even = build_with(KeyBuildBudget{12 + 500 * (k + 4 + 8), 12 + 4 * 7 * (k + 4)}, entries, k);
  // Entries take 10 bytes in a merge buffer, so 4 runs * 7 entries * 10 fills the budget. The full
  // last run must not leave an empty fifth behind.
  EXPECT_EQ(even.runs, 4u);
  EXPECT_EQ(even.merge, 7u);
  EXPECT_EQ(even.key_file, memory.key_file);

  // The walk gives the entries in key order, equal keys by record number.
  MemoryKeyPageStore store(memory.key_file);
  KeyFileHeader h;
  ASSERT_TRUE(key_header_read(store, h));
  Bytes last;
  size_t seen = 0;
  ASSERT_EQ(key_tree_walk(store, h, [&](const uint8_t* e) {
              Bytes cur(e, e + 4 + k);
              if (!last.empty()) {
                EXPECT_LT(key_entry_compare(last.data(), cur.data(), k), 0);
              }
              last = cur;
              ++seen;
            }),
            KeyWalkStatus::ok);
  EXPECT_EQ(seen, 2000u);
  EXPECT_EQ(key_tree_verify(store, h), KeyWalkStatus::ok);
}

// The run sort compares 8-byte prefixes first: keys shorter than a prefix,
// keys equal in their first 8 bytes that differ later, and equal keys (by
// record number) all come out in entry order.
TEST(KeyRunSorter, PrefixSortGivesEntryOrder) {
  for (size_t k : {1u, 3u, 8u, 9u, 33u}) {
    std::vector<Bytes> entries;
    for (uint32_t i = 0; i < 3000; ++i) {
      uint32_t rec = (i * 7919u) % 3000 + 1;
      Bytes e(4 + k, 0);
      put_u32(e.data(), rec);
      // The first eight bytes are alike in the longer keys, so there the last byte decides. It
      // takes 0, 60, 120, 180 or 240, which a compare of signed bytes would order differently.
      for (size_t b = 0; b < k; ++b) e[4 + b] = uint8_t(b < 8 ? (b % 2 ? 0xFF : 0x41) : 0);
      e[4 + k - 1] = uint8_t((rec * 37u) % 5 * 60);  // the last byte tells them apart
      entries.push_back(e);
    }
    KeyRunSorter sorter(k, KeyBuildBudget{}, nullptr);
    for (auto& e : entries) ASSERT_TRUE(sorter.add(e.data()));
    ASSERT_TRUE(sorter.finish());
    std::sort(entries.begin(), entries.end(), [k](const Bytes& a, const Bytes& b) {
      return key_entry_compare(a.data(), b.data(), k) < 0;
    });
    Bytes out(4 + k);
    for (const Bytes& want : entries) {
      ASSERT_TRUE(sorter.next(out.data())) << k;
      ASSERT_EQ(out, want) << k;
    }
    EXPECT_FALSE(sorter.next(out.data()));
  }
}

class FailingSpill : public KeySpill {
 public:
  bool append(const uint8_t*, size_t) override { return false; }
  bool read_at(uint64_t, uint8_t*, size_t) override { return false; }
};

TEST(KeyRunSorter, SpillFailureIsReported) {
  // With a zero budget a run is one entry, so the first add() already has to write it out. The
  // failure sticks, and finish() must report it too.
  KeyRunSorter sorter(4, KeyBuildBudget{0, 0}, [] { return std::make_unique<FailingSpill>(); });
  Bytes e(8, 0);
  EXPECT_FALSE(sorter.add(e.data()));
  EXPECT_TRUE(sorter.failed());
  EXPECT_FALSE(sorter.finish());
}

TEST(KeyDuplicateReport, Text) {
  std::string out;
  KeyDuplicateReport r([&](std::string_view t) { out += t; return true; });
  EXPECT_FALSE(r.used());
  // The arguments are the key name, the duplicate and the record it repeats. Record 3 heads the
  // first group; the 0 with record 7 continues it; 4 with 2 starts a new group under the same
  // heading.
  ASSERT_TRUE(r.report("T.K01", 5, 3));
  ASSERT_TRUE(r.report("T.K01", 7, 0));
  ASSERT_TRUE(r.report("T.K01", 4, 2));
  ASSERT_TRUE(r.report("T.K02", 6, 1));
  EXPECT_TRUE(r.used());
  EXPECT_EQ(out,
            "The Following record numbers are duplicates for:\r\nT.K01\r\n"
            "\r\nRECORD NUMBER: 3\r\nRECORD NUMBER: 5\r\nRECORD NUMBER: 7\r\n"
            "\r\nRECORD NUMBER: 2\r\nRECORD NUMBER: 4\r\n"
            "\r\nThe Following record numbers are duplicates for:\r\nT.K02\r\n"
            "\r\nRECORD NUMBER: 1\r\nRECORD NUMBER: 6\r\n");
}

}  // namespace
}  // namespace zano
