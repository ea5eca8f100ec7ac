// Random damage to each kind of file (data, key, memo): bit flips, zeroed
// ranges and truncation, a fixed seed. Every case must be either reported as
// damage or read in full in every order (a record's own bytes may differ:
// records carry no checksum); never a walk without end, a crash or a list
// cut short without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "datafile/key_page.h"
#include "records_util.h"
#include "runtime/records.h"
#include "temp_dir_util.h"

namespace zano {
namespace {

using namespace zano::testing;
namespace re = record_error;
namespace fs = std::filesystem;

// One sound set of files is built and kept in memory, then each case damages a copy of one file,
// opens the set and walks it in both directions through every order.
TEST(Corruption, EveryCaseIsReportedOrReadInFull) {
  TempDir dir;
  const std::string path = dir / "PEOPLE.DAT";
  std::set<uint32_t> live;
  {
    // The inner block closes the file before its bytes are read back below.
    DataFile f;
    ASSERT_EQ(0, f.create(people_layout(path, true)));
    ASSERT_EQ(0, f.open(path));
    for (int i = 1; i <= 120; ++i) {
      f.clear();
      set_person(f, "NAME" + std::to_string(i % 41), i, "T" + std::to_string(i % 4));
      if (i % 3 == 0) set_memo(f, std::string(size_t(40 + (i * 7) % 500), char('a' + i % 26)));
      ASSERT_EQ(0, f.add());
      // Nothing is deleted yet, so the i-th add is taken to be record i.
      live.insert(uint32_t(i));
    }
    // Deletes 9, 18 and so on to 117: 13 records, leaving 107 live.
    for (uint32_t i = 9; i <= 120; i += 9) {
      ASSERT_EQ(0, f.get(i));
      ASSERT_EQ(0, f.del());
      live.erase(i);
    }
  }
  const std::vector<std::string> kinds = {"PEOPLE.DAT", "PEOPLE.K01", "PEOPLE.K02", "PEOPLE.K03",
                                          "PEOPLE.MEM"};
  std::map<std::string, std::string> pristine;
  for (const std::string& k : kinds) pristine[k] = read_file(dir / k);
  // An empty file would give the damage below no byte to touch.
  for (const std::string& k : kinds) ASSERT_FALSE(pristine[k].empty()) << k;

  std::mt19937 rng(20261226);
  // A plain remainder of the generator's output keeps the cases the same with every standard
  // library; a distribution class would not promise that. Zero is answered without dividing.
  auto below = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
  std::map<std::string, int> outcomes;
  const int kCases = 300;
  for (int c = 0; c < kCases; ++c) {
    const std::string& kind = kinds[size_t(c) % kinds.size()];
    std::string bytes = pristine[kind];
    std::string what;
    // The file changes with every case and the damage after each five: case 7 zeroes bytes in
    // PEOPLE.K02. The 300 cases give each of the 15 pairs 20 tries.
    switch ((c / int(kinds.size())) % 3) {
      case 0: {
        int flips = 1 + int(below(4));
        what = "flips";
        for (int i = 0; i < flips; ++i) {
          size_t at = below(bytes.size());
          bytes[at] = char(uint8_t(bytes[at]) ^ uint8_t(1u << below(8)));
          what += " " + std::to_string(at);
        }
        break;
      }
      case 1: {
        size_t at = below(bytes.size());
        // From 1 to 600 bytes, stopped at the end of the file so that its length stays the same.
        size_t n = std::min(bytes.size() - at, 1 + below(600));
        std::fill(bytes.begin() + long(at), bytes.begin() + long(at + n), '\0');
        what = "zeroed " + std::to_string(at) + "+" + std::to_string(n);
        break;
      }
      default: {
        // Always shorter than the original, and possibly empty.
        size_t n = below(bytes.size());
        bytes.resize(n);
        what = "cut to " + std::to_string(n);
        break;
      }
    }
    SCOPED_TRACE("case " + std::to_string(c) + ": " + kind + " " + what);
    // All five files are written again, so nothing carries over from the case before.
    for (const std::string& k : kinds) write_file(dir / k, k == kind ? bytes : pristine[k]);

    DataFile f;
    int o = f.open(path);
    if (o != 0) {
      // kNoRecord is the normal end of a walk and would not tell anyone of damage.
      EXPECT_NE(o, re::kNoRecord);
      ++outcomes["open: " + std::string(record_error_text(o))];
      continue;
    }
    bool reported = false;
    for (int key = 0; key <= 3; ++key) {
      for (bool back : {false, true}) {
        std::set<uint32_t> got;
        int end = -1;
        ASSERT_EQ(0, f.position_first(key));
        // Room for 109 reads with 107 live records: a sound walk stops at the 108th, so one still
        // running afterwards is going round or inventing records.
        for (size_t i = 0; i <= live.size() + 1; ++i) {
          int r = back ? f.previous() : f.next();
          if (r != 0) {
            end = r;
            break;
          }
          got.insert(f.record_number());
        }
        std::string where = "key " + std::to_string(key) + (back ? " backward" : " forward");
        ASSERT_NE(end, -1) << where << ": the walk did not end";
        if (end == re::kNoRecord) {
          // A normal end is accepted only if no live record is missing and no deleted one turned
          // up.
          EXPECT_EQ(got, live) << where << ": ended without a word";
        } else {
          reported = true;
          ++outcomes["read: " + std::string(record_error_text(end))];
        }
      }
    }
    if (!reported) ++outcomes["read in full"];
  }
  int total = 0;
  for (const auto& [k, n] : outcomes) total += n;
  // One case can add up to eight read outcomes, one for each order and direction, so the total may
  // exceed the cases but not fall short.
  EXPECT_GE(total, kCases);
  std::string summary;
  for (const auto& [k, n] : outcomes) summary += k + " " + std::to_string(n) + "; ";
  std::printf("%s\n", summary.c_str());
}

}  // namespace
}  // namespace zano
