// The file manager's listing: its order, the entry columns, the sorts and
// SCROLLIT.
#include "utilities/file_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_manager_fixture.h"
#include "runtime/dos_dir.h"
#include "runtime/keys.h"

namespace zano::utilities {
namespace {

using fm_test::local_time;

// Checks what load_listing, sort_listing, the text helpers and SCROLLIT give back, without drawing
// a screen. The listing tests put entries into the scratch directory, let load_listing read the
// manager's current directory into a Listing, and compare its names through order_of, so that one
// vector shows both content and order. The entry text and scroll tests need no files: they work on
// packed DOS dates and times, on made-up entries and on a ScrollState alone.
class Listings : public fm_test::Scratch {
 protected:
  std::vector<std::string> order() {
    Listing l;
    EXPECT_EQ(load_listing(&l), 18);
    return order_of(l);
  }
  // Uses full_name, the host's own spelling, since name is padded with blanks and has a backslash
  // before a directory.
  static std::vector<std::string> order_of(const Listing& l) {
    std::vector<std::string> out;
    for (const DirEntry& e : l.table) out.push_back(e.full_name);
    return out;
  }
};

TEST_F(Listings, ParentFirstThenSubdirectoriesThenFiles) {
  write("ZETA.TXT", "12345", local_time(2026, 1, 2, 9, 0));
  // In ASCII a small "a" comes after "Z", so a sort by byte value would put this file last and
  // fail the expected order.
  write("alpha.stm", "1", local_time(2025, 5, 6, 10, 0));
  mkdir("LEDGER");
  mkdir("BKLDGR");
  // A file one level down: it must appear neither among the entries nor in the total size.
  write("BKLDGR/OLD.STM", "x");
  Listing l;
  EXPECT_EQ(load_listing(&l), 18);
  EXPECT_EQ(order_of(l), (std::vector<std::string>{"..", "BKLDGR", "LEDGER", "alpha.stm", "ZETA.TXT"}));
  EXPECT_EQ(l.entries, 5u) << "every entry but \".\"";
  EXPECT_EQ(l.directories, 3u);
  EXPECT_EQ(l.files(), 2u);
  // 5 bytes of ZETA.TXT and 1 of alpha.stm; the three directories add nothing.
  EXPECT_EQ(l.total_size, 6u);
  EXPECT_FALSE(l.root);
  const DirEntry& parent = *l.table.get(1);
  EXPECT_EQ(parent.name, "\\..       ");
  EXPECT_EQ(parent.type, "<PRE DIR>");
  EXPECT_EQ(l.table.get(2)->name, "\\BKLDGR   ");
  EXPECT_EQ(l.table.get(2)->type, "<SUB DIR>");
}

TEST_F(Listings, TheRootHasNoParentEntry) {
  ASSERT_EQ(manager_shell().change_dir("\\"), 0);
  // The check needs the backslash to lead to the host's own root; a directory below it could have
  // a parent entry.
  if (manager_shell().current_dir() != "/") GTEST_SKIP() << "drive C is not the root here";
  Listing l;
  load_listing(&l);
  EXPECT_TRUE(l.root);
  ASSERT_GT(l.table.count(), 0u);
  EXPECT_NE(l.table.get(1)->full_name, "..");
  EXPECT_TRUE(l.table.get(1)->is_directory()) << "subdirectories first";
}

TEST_F(Listings, EachSortPutsTheDirectoriesFirstInTheirNewOrder) {
  // Dates and times of day run against each other: B.ZZZ has the oldest date but the latest hour,
  // C.AAA the newest date but the earliest hour. A time sort that looked at the date as well would
  // give B, A, C instead of C, A, B.
  write("B.ZZZ", "22", local_time(2024, 1, 1, 23, 0));
  write("C.AAA", "1", local_time(2026, 1, 1, 8, 0));
  write("A.MMM", "333", local_time(2025, 1, 1, 12, 0));
  // ZDIR is older and also earlier in the day than ADIR, so the date and time sorts must turn the
  // directories' name order round.
  mkdir("ZDIR", local_time(2020, 1, 1, 1, 0));
  mkdir("ADIR", local_time(2023, 1, 1, 2, 0));
  struct Case {
    SortField field;
    std::vector<std::string> want;
  } cases[] = {
      {SortField::kName, {"..", "ADIR", "ZDIR", "A.MMM", "B.ZZZ", "C.AAA"}},
      {SortField::kExtension, {"..", "ADIR", "ZDIR", "C.AAA", "A.MMM", "B.ZZZ"}},
      {SortField::kSize, {"..", "ADIR", "ZDIR", "C.AAA", "B.ZZZ", "A.MMM"}},
      {SortField::kDate, {"ZDIR", "ADIR", "B.ZZZ", "A.MMM", "C.AAA"}},
      {SortField::kTime, {"ZDIR", "ADIR", "C.AAA", "A.MMM", "B.ZZZ"}},
  };
  for (const Case& c : cases) {
    // Loaded anew for each case, so that no sort starts from the order the one before it left.
    Listing l;
    load_listing(&l);
    sort_listing(&l, c.field);
    std::vector<std::string> got = order_of(l);
    // ".." carries the data directory's own time: leave it out of the date and time orders.
    if (c.field == SortField::kDate || c.field == SortField::kTime) std::erase(got, std::string(".."));
    EXPECT_EQ(got, c.want) << int(c.field);
  }
}

TEST(EntryTexts, DatesTimesAttributesAndSizes) {
  struct Time {
    int hour, minute;
    const char* text;
  } times[] = {{13, 5, "1:05pm"}, {0, 30, "0:30am"}, {12, 30, "12:30am"}, {23, 59, "11:59pm"}, {9, 0, "9:00am"}};
  // A DOS time has the hour from bit 11 and the minute from bit 5; the low five bits, for the
  // seconds, stay 0 here. 13:05 is 13 * 2048 + 5 * 32 = 26784.
  for (const Time& t : times) EXPECT_EQ(dos_time_text(uint16_t(t.hour << 11 | t.minute << 5)), t.text);
  struct Date {
    int year, month, day;
    const char* text;
  } dates[] = {{2026, 3, 15, "3-15-26"}, {1999, 12, 31, "12-31-99"}, {2000, 1, 1, "1-1-00"}, {1980, 1, 1, "1-1-80"}};
  // A DOS date counts years from 1980 from bit 9, with the month from bit 5 and the day below it.
  // 2026 is stored as 46, and 1980 tests a year field of 0.
  for (const Date& d : dates)
    EXPECT_EQ(dos_date_text(uint16_t((d.year - 1980) << 9 | d.month << 5 | d.day)), d.text);
  // The letters come in a fixed order, whatever the order of the flags here.
  EXPECT_EQ(attribute_text(dos_attr::kHidden | dos_attr::kReadOnly | dos_attr::kSystem), "SRH");
  EXPECT_EQ(attribute_text(dos_attr::kHidden), "H");
  EXPECT_EQ(attribute_text(dos_attr::kArchive), "");
  EXPECT_EQ(comma_number(1234567, 9), "1,234,567");
  EXPECT_EQ(comma_number(12345678, 9), " 12345678") << "commas that do not fit are left out";
  // Ten digits do not fit in nine places even without commas, so the field is filled with marks
  // and no digits are cut off.
  EXPECT_EQ(comma_number(1234567890, 9), "#########");
  EXPECT_EQ(comma_number(0, 3), "  0");
  // The last 30 characters are kept, even when the cut falls inside a folder name.
  EXPECT_EQ(path_tail("/a/very/long/path/that/goes/on/and/on/LEDGER", 30), "ath/that/goes/on/and/on/LEDGER");
}

TEST(EntryTexts, LongNamesShowCutWithAMark) {
  const uint16_t t = 13 << 11 | 5 << 5, d = 46 << 9 | 3 << 5 | 15;
  // The extension is what follows the last dot, so "a.tar.gz" gives "gz" and the tilde stands for
  // the hidden ".tar". A leading dot starts no extension. A directory is not split at all, and its
  // backslash takes one of the 9 places: "\old.rep~" keeps only seven letters.
  struct Case {
    const char* host;
    uint8_t attr;
    const char* name;  // the 9 shown
    const char* ext;
  } cases[] = {
      {"README", 0, "README   ", "   "},
      {"1234SMI.STM", 0, "1234SMI  ", "STM"},
      {"averyverylongname.txt", 0, "averyver~", "txt"},
      {"report.html", 0, "report   ", "ht~"},
      {"my report.txt", 0, "my report", "txt"},
      {"a.tar.gz", 0, "a~       ", "gz "},
      {".profile", dos_attr::kHidden, ".profile ", "   "},
      {"LEDGER", dos_attr::kDirectory, "\\LEDGER  ", "   "},
      {"old.reports", dos_attr::kDirectory, "\\old.rep~", "   "},
  };
  for (const Case& c : cases) {
    DirEntry e = make_dir_entry(c.host, c.attr, t, d, 1234);
    EXPECT_EQ(e.full_name, c.host);
    EXPECT_EQ(e.name.substr(0, 9), c.name) << c.host;
    EXPECT_EQ(e.ext, c.ext) << c.host;
  }
  DirEntry f = make_dir_entry("1234SMI.STM", dos_attr::kReadOnly, t, d, 1234);
  EXPECT_EQ(entry_line(f), "1234SMI    STM      1,234  3-15-26   1:05pm   R    ");
  DirEntry sub = make_dir_entry("LEDGER", dos_attr::kDirectory, t, d, 4096);
  // The type takes the place of extension and size and ends in the same column as a file's size;
  // the 4096 is not shown.
  EXPECT_EQ(entry_line(sub), "\\LEDGER         <SUB DIR>  3-15-26   1:05pm        ");
}

TEST(Scrollit, PagesAndLinesStayInRange) {
  using S = ScrollState;
  // The figures follow from a page of 15 lines: the last page of 40 entries starts at 40 - 15 + 1
  // = 26. PgDn from 20 would reach 35 and is held at 26.
  struct Case {
    int count, first, line, key;
    int want_first, want_line;
  } cases[] = {
      {40, 1, 5, key::kDown, 1, 6},        // inside the page
      {40, 1, 15, key::kDown, 2, 15},      // scrolls at the bottom
      {40, 26, 15, key::kDown, 26, 15},    // nothing follows
      {40, 3, 1, key::kUp, 2, 1},          // scrolls at the top
      {40, 1, 1, key::kUp, 1, 1},
      {40, 1, 4, key::kPgDn, 16, 4},
      {40, 20, 4, key::kPgDn, 26, 4},      // not past the last page
      {40, 26, 4, key::kPgDn, 26, 15},     // on the last page: the bar to its last line
      {40, 20, 4, key::kPgUp, 5, 4},
      {40, 1, 4, key::kPgUp, 1, 1},        // on the first page: the bar to its first line
      {40, 7, 4, key::kCtrlPgDn, 26, 15},
      {40, 7, 4, key::kCtrlPgUp, 1, 1},
      {5, 1, 5, key::kDown, 1, 5},         // a short listing: the page is 5 lines
      {5, 1, 1, key::kCtrlPgDn, 1, 5},
      {0, 1, 1, key::kDown, 1, 1},
  };
  for (const Case& c : cases) {
    S s;
    s.count = c.count;
    s.first = c.first;
    s.line = c.line;
    SCROLLIT(s, c.key);
    EXPECT_EQ(s.first, c.want_first) << c.count << " " << c.first << " " << c.line << " " << key_name(c.key);
    EXPECT_EQ(s.line, c.want_line) << c.count << " " << c.first << " " << c.line << " " << key_name(c.key);
  }
  S s;
  s.count = 40;
  s.target = 33;
  // No key is passed: the target alone moves the bar. It is checked through entry(), which leaves
  // open the line of the page it lands on, and the target must be back at 0 afterwards.
  SCROLLIT(s, 0);
  EXPECT_EQ(s.entry(), 33) << "the bar on the target";
  EXPECT_EQ(s.target, 0);
}

}  // namespace
}  // namespace zano::utilities
