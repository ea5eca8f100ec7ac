#include "datafile/list_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/key_page.h"

namespace zano {
namespace {

// Records of 8 bytes: a tag at 0 (the node's original position) and the sort
// key at offset 4, so the sort's offset is exercised.
struct Fixture {
  explicit Fixture(const std::vector<uint32_t>& keys) : records(keys.size() * 8), nodes(keys.size()) {
    for (size_t i = 0; i < keys.size(); ++i) {
      put_u32(&records[i * 8], uint32_t(i));
      put_u32(&records[i * 8 + 4], keys[i]);
      list.push_back(nodes[i], &records[i * 8]);
    }
  }
  // Walks the list checking both link directions; the keys in list order.
  std::vector<uint32_t> keys_in_order() const {
    std::vector<uint32_t> out;
    std::set<uint32_t> tags;
    const ListNode* p = list.head.next;
    while (p != &list.head) {
      EXPECT_EQ(p->next->prev, p);
      EXPECT_LE(out.size(), nodes.size());
      if (out.size() > nodes.size()) break;
      tags.insert(get_u32(p->record));
      out.push_back(get_u32(p->record + 4));
      p = p->next;
    }
    EXPECT_EQ(list.head.next->prev, &list.head);
    EXPECT_EQ(out.size(), nodes.size());
    EXPECT_EQ(tags.size(), nodes.size());  // every node still there, once
    EXPECT_EQ(list.count, nodes.size());
    return out;
  }

  std::vector<uint8_t> records;
  std::vector<ListNode> nodes;
  SortList list;
};

int compare_u32(const uint8_t* a, const uint8_t* b, size_t) {
  uint32_t x = get_u32(a), y = get_u32(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

int counting_compare(const uint8_t* a, const uint8_t* b, void* context) {
  ++*static_cast<uint64_t*>(context);
  return compare_u32(a, b, 0);
}

std::vector<uint32_t> make_keys(const char* shape, size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> k(n);
  for (size_t i = 0; i < n; ++i) {
    if (!std::strcmp(shape, "random")) k[i] = rng();
    if (!std::strcmp(shape, "sorted")) k[i] = uint32_t(i);
    if (!std::strcmp(shape, "reversed")) k[i] = uint32_t(n - i);
    if (!std::strcmp(shape, "equal")) k[i] = 7;
    if (!std::strcmp(shape, "duplicates")) k[i] = rng() % 4;
    if (!std::strcmp(shape, "organ")) k[i] = uint32_t(i < n / 2 ? i : n - i);
    if (!std::strcmp(shape, "sorted_tail")) k[i] = i + 1 == n ? 0 : uint32_t(i);
  }
  return k;
}

TEST(ListSort, EmptyAndSingleNodeListsAreLeftAlone) {
  Fixture empty({});
  EXPECT_EQ(list_sort(empty.list, 4, 0, compare_u32), 1);
  EXPECT_EQ(empty.list.head.next, &empty.list.head);
  Fixture one({5});
  EXPECT_EQ(list_sort(one.list, 4, 0, compare_u32), 1);
  EXPECT_EQ(one.keys_in_order(), std::vector<uint32_t>{5});
}

TEST(ListSort, ShapesAndSizes) {
  const char* shapes[] = {"random", "sorted", "reversed", "equal", "duplicates", "organ",
                          "sorted_tail"};
  const size_t sizes[] = {2, 3, 49, 50, 51, 52, 101, 1000, 20000};
  for (const char* shape : shapes) {
    for (size_t n : sizes) {
      auto keys = make_keys(shape, n, uint32_t(n));
      Fixture f(keys);
      ASSERT_EQ(list_sort(f.list, 4, 0, compare_u32), 0) << shape << " " << n;
      std::sort(keys.begin(), keys.end());
      ASSERT_EQ(f.keys_in_order(), keys) << shape << " " << n;
    }
  }
}

TEST(ListSort, SortedListCostsOnePass) {
  for (size_t n : {10, 51, 5000}) {
    Fixture f(make_keys("sorted", n, 1));
    uint64_t calls = 0;
    ASSERT_EQ(list_sort(f.list, 4, counting_compare, &calls), 0);
    EXPECT_EQ(calls, n - 1);
  }
}

// Keys laid out so that every middle pivot is the smallest key of its range
// (the three-way split keeps the other keys in their order) and no range is in
// order: a plain middle-pivot quicksort needs n^2/2 comparisons on it.
std::vector<uint32_t> middle_pivot_killer(size_t n) {
  std::vector<uint32_t> keys(n);
  std::vector<size_t> pos(n);
  for (size_t i = 0; i < n; ++i) pos[i] = i;
  uint32_t next = 0;
  while (pos.size() > 50) {
    size_t m = (pos.size() - 1) / 2;
    keys[pos[m]] = next++;
    pos.erase(pos.begin() + long(m));
  }
  for (size_t i = 0; i < pos.size(); ++i) keys[pos[i]] = uint32_t(n - 1 - i);
  return keys;
}

TEST(ListSort, AdversarialInputStaysNLogN) {
  const size_t n = 20000;
  auto keys = middle_pivot_killer(n);
  Fixture f(keys);
  uint64_t calls = 0;
  ASSERT_EQ(list_sort(f.list, 4, counting_compare, &calls), 0);
  EXPECT_LT(calls, uint64_t(50) * n);  // n^2/2 would be 2e8
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(f.keys_in_order(), keys);
}

// Comparisons that are no strict order: the sort must end with every node.
int random_compare(const uint8_t*, const uint8_t*, void* context) {
  return int((*static_cast<std::mt19937*>(context))() % 3) - 1;
}
int always_lower(const uint8_t*, const uint8_t*, void*) { return -1; }
int always_higher(const uint8_t*, const uint8_t*, void*) { return 1; }
int rock_paper_scissors(const uint8_t* a, const uint8_t* b, void*) {
  uint32_t x = get_u32(a) % 3, y = get_u32(b) % 3;
  return x == y ? 0 : (x + 1) % 3 == y ? -1 : 1;
}

TEST(ListSort, BrokenComparisonsStillFinish) {
  ListCompareWith broken[] = {random_compare, always_lower, always_higher, rock_paper_scissors};
  for (auto cmp : broken) {
    for (size_t n : {2, 50, 51, 777, 20000}) {
      Fixture f(make_keys("random", n, 3));
      std::mt19937 rng(11);
      ASSERT_EQ(list_sort(f.list, 4, cmp, &rng), 0);
      f.keys_in_order();  // checks links, count and that no node was lost
    }
  }
}

TEST(ListSort, CountLargerThanTheListIsNotTrusted) {
  Fixture f({3, 1, 2});
  f.list.count = 10;
  EXPECT_EQ(list_sort(f.list, 4, 0, compare_u32), 0);
  f.list.count = 3;
  EXPECT_EQ(f.keys_in_order(), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(ListSort, SortsKeyEntries) {
  // An entry is the 4-byte record number and then the key; the order is by key
  // bytes first, then by record number.
  const size_t key_length = 3;
  std::vector<uint8_t> entries;
  const char* keys[] = {"CAT", "BAT", "CAT", "ANT", "BAT"};
  for (uint32_t i = 0; i < 5; ++i) {
    uint8_t e[7];
    put_u32(e, 10 - i);
    std::memcpy(e + 4, keys[i], 3);
    entries.insert(entries.end(), e, e + 7);
  }
  std::vector<ListNode> nodes(5);
  SortList list;
  for (size_t i = 0; i < 5; ++i) list.push_back(nodes[i], &entries[i * 7]);
  ASSERT_EQ(list_sort(list, 0, key_length, key_entry_compare), 0);
  const ListNode* p = list.head.next;
  for (const ListNode* q = p->next; q != &list.head; p = q, q = q->next) {
    EXPECT_LT(key_entry_compare(p->record, q->record, key_length), 0);
  }
}

}  // namespace
}  // namespace zano
