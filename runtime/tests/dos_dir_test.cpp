/*
 * Checks the DOS-style directory functions against real files in a temporary directory: wildcards,
 * packed dates, searches, error codes, directory changes, file tests and path translation. The
 * fixture points the data directory at a new folder, and its names() helper runs a whole search
 * and collects the names. Several tests give names in another letter case than on disk, since
 * lookups must ignore case.
 */
#include "runtime/dos_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <ctime>

#include "datafile/station_lock.h"
#include "runtime/paths.h"
#include "temp_dir_util.h"

namespace zano {
namespace {

using testing::make_dir;
using testing::write_file;

// Name and extension are matched apart, each over its full length: "1*.STM" must not find
// "2001SMI.STM" by the 1 inside it.
TEST(DosWildcard, MatchesAsDosDid) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},          // no dot: "*.*" still matches
      {"*.*", "a.b", true},
      {"*.STM", "1234smi.stm", true},   // letter case does not count
      {"*.STM", "x.stm.bak", false},    // the extension is after the last dot
      {"*.BAK", "x.stm.bak", true},
      {"A?.TXT", "A.TXT", true},        // "?" at the end of a part matches nothing too
      {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "ABC.TXT", false},
      {"NAME", "name", true},
      {"NAME", "name.txt", false},      // a pattern without a dot: no extension
      {"*", "a.b", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.STM", "..", false},
      {"????????.???", "..", true},
      {"my*", "My Report", true},
      {"*.txt", ".profile.txt", true},  // hidden files are the mask's business
      {"1*.STM", "2001SMI.STM", false},
      {"", "a", false},
  };
  for (const auto& c : cases) {
    // The pattern and name are added to the message because a failed row does not stop the loop.
    EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

TEST(DosWords, TimeAndDateFromLocalTime) {
  struct tm tm {};
  tm.tm_year = 126;  // 2026
  // Months count from 0 here, so 2 is March, while the DOS word below holds 3.
  tm.tm_mon = 2;
  tm.tm_mday = 15;
  tm.tm_hour = 13;
  tm.tm_min = 5;
  tm.tm_sec = 11;
  // Lets mktime() work out daylight saving, so that the hour reads back as 13 in any time zone.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  // Seconds are stored in steps of two, so 11 becomes 5. The whole word is 26624 + 160 + 5 =
  // 26789.
  EXPECT_EQ(dos_time_word(t), (13 << 11) | (5 << 5) | 5);
  // Years count from 1980, so 2026 is 46.
  EXPECT_EQ(dos_date_word(t), (46 << 9) | (3 << 5) | 15);
  // Before 1980 the words hold the earliest DOS date.
  EXPECT_EQ(dos_date_word(0), (1 << 5) | 1);
  // Holds in every time zone, as time 0 falls in late 1969 or early 1970 local time, both before
  // 1980.
  EXPECT_EQ(dos_time_word(0), 0);
}

TEST(DosFindArea, NameCutAndBlankPaddedWithinTheArea) {
  // Four extra bytes and the 0xAA fill show whether anything outside the expected fields is
  // written.
  uint8_t area[kFindAreaSize + 4];
  std::memset(area, 0xAA, sizeof area);
  DosDirEntry e{"a very long report name.txt", dos_attr::kHidden, 0x1234, 0x5678, 0x01020304};
  fill_find_area(e, area);
  EXPECT_EQ(area[0], 0xAA);  // the search state is the caller's
  EXPECT_EQ(area[20], 0xAA);
  EXPECT_EQ(area[21], dos_attr::kHidden);
  // Numbers are stored low byte first: 0x1234 becomes 0x34, 0x12, and the size at 26 to 29 starts
  // with 0x04.
  EXPECT_EQ(area[22], 0x34);
  EXPECT_EQ(area[23], 0x12);
  EXPECT_EQ(area[24], 0x78);
  EXPECT_EQ(area[25], 0x56);
  EXPECT_EQ(area[26], 0x04);
  EXPECT_EQ(area[29], 0x01);
  // Twelve characters of the name fit, the last being the blank after "long"; byte 42 is the
  // closing zero.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area + 30), 12), "a very long ");
  EXPECT_EQ(area[42], 0);
  for (size_t i = kFindAreaSize; i < sizeof area; ++i) EXPECT_EQ(area[i], 0xAA) << i;

  fill_find_area(DosDirEntry{"A.TXT", 0, 0, 0, 5}, area);
  // The zero comes right after a short name, and blanks fill the rest of the 13 bytes. The length
  // is given outright because a plain literal would end at the inner zero.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area + 30), 13), std::string("A.TXT\0       ", 13));
}

class DosDirTest : public ::testing::Test {
 protected:
  // Patterns without a directory of their own are looked up in this folder, so each test sees only
  // the files it makes.
  void SetUp() override {
    make_dir(t_ / "data");
    set_data_dir(t_ / "data");
  }
  // The names a search hands out, in order, and the code that ended it.
  std::vector<std::string> names(const std::string& pattern, uint8_t mask, int* first_code,
                                 const std::string& dir = {}) {
    DosDirSearch s;
    DosDirEntry e;
    std::vector<std::string> out;
    int code = s.first(pattern, mask, &e, dir);
    *first_code = code;
    while (code == 0) {
      out.push_back(e.name);
      code = s.next(&e);
    }
    // The loop ends on a nonzero code, and one more next() must return that same code.
    EXPECT_EQ(code, code == 0 ? 0 : s.next(&e)) << "the end repeats";
    return out;
  }
  testing::TempDir t_;
};

TEST_F(DosDirTest, DotsFirstThenNamesWithoutRegardToCase) {
  write_file(t_ / "data/b.txt", "bb");
  write_file(t_ / "data/A.TXT", "a");
  write_file(t_ / "data/.hidden", "h");
  make_dir(t_ / "data/Sub");
  int code = -1;
  // The order ignores case: plain byte order would put "Sub" before "b.txt".
  EXPECT_EQ(names("*.*", dos_attr::kSearchAll, &code),
            (std::vector<std::string>{".", "..", ".hidden", "A.TXT", "b.txt", "Sub"}));
  EXPECT_EQ(code, 0);
  // Without the mask's bits: no directories, no hidden files.
  EXPECT_EQ(names("*.*", 0, &code), (std::vector<std::string>{"A.TXT", "b.txt"}));
  EXPECT_EQ(names("*.txt", dos_attr::kSearchAll, &code), (std::vector<std::string>{"A.TXT", "b.txt"}));
  // A relative pattern with a path part, and the directory given apart.
  EXPECT_EQ(names("..\\B*", 0, &code, t_ / "data/Sub"), (std::vector<std::string>{}));
  EXPECT_EQ(code, 18);
  // "B*" above has no dot and so asks for an empty extension, which b.txt does not have; "B.*"
  // accepts any extension.
  EXPECT_EQ(names("..\\B.*", 0, &code, t_ / "data/Sub"), (std::vector<std::string>{"b.txt"}));
}

TEST_F(DosDirTest, EntriesCarryAttributesSizeAndStamp) {
  write_file(t_ / "data/file.dat", "12345");
  // A pipe and a link to nowhere are not regular files. Both must still be listed, with the system
  // attribute, and the broken link must not end the search.
  ASSERT_EQ(::mkfifo((t_ / "data/pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("nowhere", (t_ / "data/dangling").c_str()), 0);
  DosDirSearch s;
  DosDirEntry e;
  std::map<std::string, DosDirEntry> got;
  for (int code = s.first("*.*", dos_attr::kSearchAll, &e); code == 0; code = s.next(&e)) got[e.name] = e;
  EXPECT_EQ(got["file.dat"].size, 5u);
  EXPECT_EQ(got["file.dat"].attributes, 0);
  EXPECT_EQ(got["pipe"].attributes, dos_attr::kSystem);
  // Only the one bit is compared, so other attributes may be set as well.
  EXPECT_EQ(got["dangling"].attributes & dos_attr::kSystem, dos_attr::kSystem);
  EXPECT_EQ(got["."].attributes & dos_attr::kDirectory, dos_attr::kDirectory);
  EXPECT_EQ(got["file.dat"].date, dos_date_word(::time(nullptr)));
  if (::geteuid() != 0) {  // root may write anything
    ::chmod((t_ / "data/file.dat").c_str(), 0444);
    ASSERT_EQ(s.first("FILE.DAT", 0, &e), 0);
    EXPECT_EQ(e.attributes, dos_attr::kReadOnly);
  }
}

TEST_F(DosDirTest, EmptyDirectoryHasItsDotsAndTheRootHasNone) {
  make_dir(t_ / "data/empty");
  int code = -1;
  EXPECT_EQ(names("*.*", dos_attr::kSearchAll, &code, t_ / "data/empty"),
            (std::vector<std::string>{".", ".."}));
  auto root = names("*.*", dos_attr::kSearchAll, &code, "/");
  // Counts just the dot entries, since what else the root holds differs between machines.
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);
}

TEST_F(DosDirTest, FailureCodesRepeatOnNext) {
  write_file(t_ / "data/a.txt", "a");
  struct Case {
    const char* pattern;
    int code;
  } cases[] = {
      {"*.XYZ", 18},        // a wildcard pattern that matches nothing
      {"NONE.TXT", 2},      // a name that does not exist
      {"NODIR\\*.*", 3},    // a directory that does not exist
      {"a.txt\\*.*", 3},    // a file is no directory
      {"NODIR\\", 3},       // no name part
  };
  for (const auto& c : cases) {
    // A new search for each row, so that next() can only repeat the failure of its own first().
    DosDirSearch s;
    DosDirEntry e;
    EXPECT_EQ(s.first(c.pattern, dos_attr::kSearchAll, &e), c.code) << c.pattern;
    EXPECT_EQ(s.next(&e), c.code) << c.pattern;
  }
}

TEST_F(DosDirTest, MakeAndRemoveWithDosCodes) {
  make_dir(t_ / "data/full");
  write_file(t_ / "data/full/x", "x");
  write_file(t_ / "data/plain", "p");
  const std::string data = t_ / "data";
  EXPECT_EQ(dos_make_dir("NEW", data), 0);
  struct stat st;
  ASSERT_EQ(::stat((t_ / "data/NEW").c_str(), &st), 0);
  // The mask keeps the rights of users who are neither owner nor group.
  EXPECT_EQ(st.st_mode & 07, 0u) << "no world access";
  EXPECT_EQ(dos_make_dir("new", data), 5);          // exists (in another case)
  EXPECT_EQ(dos_make_dir("NO\\SUCH\\DIR", data), 3);
  EXPECT_EQ(dos_remove_dir("full", data, data), 5);  // not empty
  EXPECT_EQ(dos_remove_dir("missing", data, data), 3);
  // A plain file gives the same code as a missing directory.
  EXPECT_EQ(dos_remove_dir("plain", data, data), 3);
  // The third argument is the current directory, which can't be removed. From data/full, "..\new"
  // leads to data/NEW, and that is the directory passed.
  EXPECT_EQ(dos_remove_dir("..\\new", t_ / "data/full", t_ / "data/NEW"), 16);
  EXPECT_EQ(dos_remove_dir(".", data, data), 16);
  // The same directory can go now, because the current one is data.
  EXPECT_EQ(dos_remove_dir("new", data, data), 0);
  EXPECT_FALSE(testing::file_exists(t_ / "data/NEW"));
}

TEST_F(DosDirTest, OpenDataFileIsSeenThroughItsPresenceLock) {
  for (const char* f : {"MASTER.DAT", "MASTER.K01", "master.mem", "OTHER.DAT", "MASTER.TXT"})
    write_file(t_ / (std::string("data/") + f), "x");
  int fd = ::open((t_ / "data/MASTER.DAT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Lock and test share one process, so the check must notice a lock held by its own process;
  // ordinary per-process fcntl locks would not conflict here.
  ASSERT_EQ(ofd_lock(fd, kStationLockPresence, F_RDLCK, false), 0);
  EXPECT_TRUE(dos_file_in_use_by_station(t_ / "data/MASTER.DAT"));
  // Only MASTER.DAT is locked. The .K01 and .mem files of the same name count as in use through
  // it, the .TXT does not.
  EXPECT_TRUE(dos_file_in_use_by_station(t_ / "data/MASTER.K01"));
  EXPECT_TRUE(dos_file_in_use_by_station(t_ / "data/master.mem"));
  EXPECT_FALSE(dos_file_in_use_by_station(t_ / "data/OTHER.DAT"));
  EXPECT_FALSE(dos_file_in_use_by_station(t_ / "data/MASTER.TXT"));
  ::close(fd);
  // Closing the descriptor released the lock, with no explicit unlock.
  EXPECT_FALSE(dos_file_in_use_by_station(t_ / "data/MASTER.DAT"));
}

TEST_F(DosDirTest, FileTestOfTheBatchTools) {
  make_dir(t_ / "data/LEDGER");
  write_file(t_ / "data/LEDGER/1001SMI.STM", "s");
  write_file(t_ / "data/.hidden", "h");
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {
      {"ledger\\1001smi.stm", true}, {"LEDGER\\*.STM", true}, {"LEDGER\\*.CLT", false},
      {".hidden", true},             {"LEDGER", false},       // a directory is no file
      {"LEDGER\\NUL", true},         {"nowhere\\nul", false}, {"NUL", true},
      {"LEDGER\\nul.x", true},       {"missing.txt", false},
  };
  // NUL is a device found in every directory that exists, even with an extension, but not under
  // "nowhere". Hidden files count without being asked for.
  for (const auto& c : cases) EXPECT_EQ(dos_file_exists(c.name, t_ / "data"), c.exists) << c.name;
}

TEST_F(DosDirTest, DosNamesSeenFromADirectory) {
  make_dir(t_ / "data/Ledger");
  const std::string data = t_ / "data";
  // Parts that exist take their spelling from the disk, so LEDGER becomes Ledger; the missing
  // x.stm stays as written.
  EXPECT_EQ(dos_path_from(data, "LEDGER\\x.stm"), data + "/Ledger/x.stm");
  EXPECT_EQ(dos_path_from(data + "/Ledger", ".."), data);
  // The "." and the closing backslash leave no trace in the result.
  EXPECT_EQ(dos_path_from(data + "/Ledger", "..\\LEDGER\\.\\"), data + "/Ledger");
  EXPECT_EQ(dos_path_from(data, "\\"), "/");
  // Going up from the root stays at the root.
  EXPECT_EQ(dos_path_from("/", ".."), "/");
  // A name of blanks gives no path at all, not the starting directory.
  EXPECT_FALSE(dos_path_from(data, "   "));
}

}  // namespace
}  // namespace zano
