/*
 * Checks the string helpers and MemoryTable, which both count from 1. Zero is therefore free to
 * mean "no such row" in what find() returns. The table tests build on one another's state step by
 * step, so the order of calls inside a test matters.
 */
#include "runtime/values.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/memory_table.h"

namespace zano {
namespace {

TEST(Values, StringHelpers) {
  EXPECT_EQ(clip("SMITH   "), "SMITH");
  EXPECT_EQ(clip("   "), "");
  // 20 characters in 30 leave 10 blanks, five on each side.
  EXPECT_EQ(centre("Record will be Added", 30), "     Record will be Added     ");
  // Outer blanks are dropped first; of the three left over, the odd one goes to the right.
  EXPECT_EQ(centre("  ab ", 5), " ab  ");
  EXPECT_EQ(centre("abcdef", 4), "abcd");
  EXPECT_EQ(sub("ABCDEF", 2, 3), "BCD");
  EXPECT_EQ(sub("ABCDEF", 5, 10), "EF");
  // Position 0 lies before the text but still uses up length: positions 0 and 1 are asked for, and
  // only 1 holds a character.
  EXPECT_EQ(sub("ABCDEF", 0, 2), "A");
  EXPECT_EQ(sub("ABCDEF", 7, 1), "");
  EXPECT_EQ(left_justify("  ab"), "ab  ");
  EXPECT_EQ(right_justify("ab  "), "  ab");
  EXPECT_EQ(pad("abc", 5), "abc  ");
  EXPECT_EQ(pad("abcdef", 3), "abc");
  EXPECT_EQ(join({"Error: ", "Access Denied", " ", "Adding to MASTER"}),
            "Error: Access Denied Adding to MASTER");
  EXPECT_EQ(chr(179), "\xB3");
  // The byte is taken as unsigned, so codes above 127 do not turn negative.
  EXPECT_EQ(code_of("\xFB"), 251);
  EXPECT_EQ(code_of(""), 0);
}

TEST(Values, AvailableMemoryFitsSevenDigits) {
  long m = available_memory();
  EXPECT_GE(m, 0);
  EXPECT_LE(m, 9999999);
}

TEST(MemoryTable, NumberedRows) {
  MemoryTable<std::string> t;
  EXPECT_EQ(t.add("b"), 1u);
  EXPECT_EQ(t.add("d"), 2u);
  EXPECT_TRUE(t.insert(1, "a"));
  EXPECT_TRUE(t.insert(3, "c"));
  // Inserting at count + 1 appends: four rows stand here, so 5 is allowed. With five rows, 7 would
  // leave a gap and is refused.
  EXPECT_TRUE(t.insert(5, "e"));
  EXPECT_FALSE(t.insert(7, "x"));
  EXPECT_FALSE(t.insert(0, "x"));
  ASSERT_EQ(t.count(), 5u);
  EXPECT_EQ(*t.get(3), "c");
  EXPECT_EQ(t.get(6), nullptr);
  EXPECT_EQ(t.get(0), nullptr);
  EXPECT_TRUE(t.put(2, "B"));
  EXPECT_FALSE(t.put(6, "x"));
  EXPECT_TRUE(t.remove(1));
  // Removing row 1 moved the others down, so four rows remain and 5 no longer exists.
  EXPECT_FALSE(t.remove(5));
  EXPECT_EQ(*t.get(1), "B");
  t.free();
  EXPECT_EQ(t.count(), 0u);
}

TEST(MemoryTable, KeptSortedAndFoundByValue) {
  // Record positions marked for deletion, kept ascending.
  MemoryTable<long> marked;
  auto self = [](long v) { return v; };
  for (long pos : {5120L, 85L, 2300L, 85L, 9L}) marked.add_sorted(pos, self);
  std::vector<long> order(marked.begin(), marked.end());
  EXPECT_EQ(order, (std::vector<long>{9, 85, 85, 2300, 5120}));
  EXPECT_EQ(marked.find(2300L, self), 4u);
  // Duplicates are kept, and find() gives the first of them.
  EXPECT_EQ(marked.find(85L, self), 2u);
  EXPECT_EQ(marked.find(86L, self), 0u);
  EXPECT_EQ(marked.find(99999L, self), 0u);
  ASSERT_TRUE(marked.remove(marked.find(2300L, self)));
  EXPECT_EQ(marked.find(2300L, self), 0u);
}

TEST(MemoryTable, SortByColumnThenDirectoriesFirst) {
  struct Entry {
    std::string name, ext;
    long size;
    bool dir;
  };
  MemoryTable<Entry> t;
  t.add({"ZETA", "TXT", 10, false});
  t.add({"\\LEDGER", "", 0, true});
  t.add({"ALPHA", "STM", 300, false});
  t.add({"\\..", "", 0, true});
  t.add({"MID", "CLT", 20, false});
  // By size the order is 0, 0, 10, 20, 300, which already puts the directories first;
  // move_to_front() must then leave both groups in order.
  t.sort_by([](const Entry& e) { return e.size; });
  t.move_to_front([](const Entry& e) { return e.dir; });
  std::string names;
  for (const auto& e : t) names += e.name + ",";
  EXPECT_EQ(names, "\\LEDGER,\\..,ZETA,MID,ALPHA,");  // equal sizes keep their order
  t.sort_by([](const Entry& e) { return e.ext; });
  // Two empty extensions sort first, then CLT, so MID is row 3.
  EXPECT_EQ(t.get(3)->name, "MID");
}

}  // namespace
}  // namespace zano
