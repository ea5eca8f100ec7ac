#include "runtime/records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "datafile/bytes.h"
#include "datafile/fileio.h"
#include "datafile/key_file.h"
#include "records_util.h"
#include "temp_dir_util.h"

namespace zano {
namespace {

using namespace zano::testing;
namespace re = record_error;

std::string all_failures(const VerifyReport& r) {
  std::string s;
  for (auto& p : r.problems) s += p + "; ";
  return s;
}

class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir / "PEOPLE.DAT";
    DataFile f;
    ASSERT_EQ(0, f.create(people_layout(path)));
    ASSERT_EQ(0, db.open(path));
  }
  int add(const std::string& name, int32_t number, const std::string& type = "A") {
    db.clear();
    set_person(db, name, number, type);
    return db.add();
  }
  std::vector<int32_t> numbers_in(int key, bool backward = false) {
    std::vector<int32_t> out;
    EXPECT_EQ(0, db.position_first(key));
    while ((backward ? db.previous() : db.next()) == 0) out.push_back(person_number(db));
    EXPECT_EQ(re::kNoRecord, db.error_code());
    return out;
  }
  void expect_sound() {
    VerifyReport r = verify_data_file(path);
    EXPECT_TRUE(r.ok()) << all_failures(r);
  }
  TempDir dir;
  std::string path;
  DataFile db;
};

TEST(RecordErrors, TextsFitTheMessageLine) {
  for (int code = 0; code < 100; ++code) EXPECT_LE(std::strlen(record_error_text(code)), 30u);
  EXPECT_STREQ(record_error_text(18), "NO MORE FILES");
  EXPECT_NE(std::string(record_error_text(40)), record_error_text(43));
  // Each open status has a code of its own.
  std::set<int> codes;
  for (int s : {1, 2, 3, 4, 6, 11, 12, 13, 14, 15, 16, 17, 18})
    codes.insert(record_error_from_open(OpenStatus(s)));
  EXPECT_EQ(codes.size(), 13u);
  EXPECT_EQ(record_error_from_open(OpenStatus(5)), 46);
  EXPECT_EQ(record_error_from_open(OpenStatus(2)), 2);
}

TEST_F(Records, AddReadByKeyAndWalkEveryOrder) {
  ASSERT_EQ(0, add("smith", 30, "B"));
  ASSERT_EQ(0, add("ADAMS", 10, "B"));
  ASSERT_EQ(0, add("Smith", 20, "A"));
  ASSERT_EQ(0, add("brown", 40, "A"));
  EXPECT_EQ(numbers_in(kNameKey), (std::vector<int32_t>{10, 40, 30, 20}));  // equal names by record
  EXPECT_EQ(numbers_in(kNumberKey), (std::vector<int32_t>{10, 20, 30, 40}));
  EXPECT_EQ(numbers_in(kTypeKey), (std::vector<int32_t>{40, 20, 10, 30}));
  EXPECT_EQ(numbers_in(kNumberKey, true), (std::vector<int32_t>{40, 30, 20, 10}));
  EXPECT_EQ(numbers_in(0), (std::vector<int32_t>{30, 10, 20, 40}));

  db.clear();
  set_person(db, "", 20, "");
  ASSERT_EQ(0, db.get_by_key(kNumberKey));
  EXPECT_EQ(person_name(db), "Smith");
  EXPECT_EQ(db.record_number(), 3u);
  set_person(db, "", 25, "");
  EXPECT_EQ(re::kNotFound, db.get_by_key(kNumberKey));
  EXPECT_EQ(re::kNotFound, db.get(9));
  ASSERT_EQ(0, db.get(2));
  EXPECT_EQ(person_name(db), "ADAMS");

  // Positioned at a value: next gives the first at or after it.
  db.clear();
  set_person(db, "", 25, "");
  ASSERT_EQ(0, db.position_at_value(kNumberKey));
  ASSERT_EQ(0, db.next());
  EXPECT_EQ(person_number(db), 30);
  set_person(db, "", 25, "");
  ASSERT_EQ(0, db.position_at_value(kNumberKey));
  ASSERT_EQ(0, db.previous());
  EXPECT_EQ(person_number(db), 20);

  // A saved position among equal names comes back to the same record.
  db.clear();
  set_person(db, "SMITH", 0, "");
  ASSERT_EQ(0, db.get_by_key(kNameKey));
  ASSERT_EQ(0, db.next());
  RecordPosition saved = db.position();
  EXPECT_EQ(saved.record, 3u);
  ASSERT_EQ(0, db.position_first(kNumberKey));
  ASSERT_EQ(0, db.position_at(kNameKey, saved));
  ASSERT_EQ(0, db.next());
  EXPECT_EQ(db.record_number(), 3u);
  EXPECT_TRUE(db.at_end());
  EXPECT_FALSE(db.at_beginning());
  expect_sound();
}

// A walk in key order keeps its place between calls; another station's
// adds and deletes between two steps (pages split and emptied under it) and
// turning back still give the next entry after the current one.
TEST_F(Records, AKeyOrderWalkFollowsChangesMadeBetweenItsSteps) {
  for (int i = 0; i < 600; ++i) ASSERT_EQ(0, add("N" + std::to_string(1000 + i * 2), i * 2));
  DataFile other;
  ASSERT_EQ(0, other.open(path));
  ASSERT_EQ(0, db.position_first(kNumberKey));
  std::vector<int32_t> seen;
  int added = 0;
  while (db.next() == 0) {
    const int32_t n = person_number(db);
    seen.push_back(n);
    if (n % 50 == 0 && n + 1 < 1200) {
      // Right after the current entry, and one far ahead.
      other.clear();
      set_person(other, "X", n + 1, "A");
      ASSERT_EQ(0, other.add());
      other.clear();
      set_person(other, "", n + 4, "");
      if (other.get_by_key(kNumberKey) == 0) {
        ASSERT_EQ(0, other.del());
      }
      ++added;
    }
    if (n == 400) {
      ASSERT_EQ(0, db.previous());
      EXPECT_EQ(person_number(db), 398);
      ASSERT_EQ(0, db.next());
      EXPECT_EQ(person_number(db), 400);
    }
  }
  EXPECT_EQ(re::kNoRecord, db.error_code());
  std::vector<int32_t> want;
  for (int32_t v : numbers_in(kNumberKey)) want.push_back(v);
  EXPECT_EQ(seen, want);
  EXPECT_GT(added, 20);
  expect_sound();
}

TEST_F(Records, UniqueKeyRefusesDuplicatesButNotTheRecordItself) {
  ASSERT_EQ(0, add("ONE", 1));
  ASSERT_EQ(0, add("TWO", 2));
  EXPECT_EQ(re::kDuplicateKey, add("THREE", 2));
  EXPECT_STREQ(db.error_text(), "CREATES DUPLICATE KEY");
  db.clear();
  set_person(db, "", 1, "");
  ASSERT_EQ(0, db.get_by_key(kNumberKey));
  EXPECT_EQ(0, db.unique_test());
  set_person(db, "UNO", 1, "X");
  EXPECT_EQ(0, db.put());
  set_person(db, "UNO", 2, "X");
  EXPECT_EQ(re::kDuplicateKey, db.unique_test());
  EXPECT_EQ(re::kDuplicateKey, db.put());
  // A zero number is a null key: left out, never a duplicate.
  EXPECT_EQ(0, add("NULL A", 0));
  EXPECT_EQ(0, add("NULL B", 0));
  EXPECT_EQ(numbers_in(kNumberKey), (std::vector<int32_t>{1, 2}));
  expect_sound();
}

TEST_F(Records, DeletedRecordsAreReusedNewestFirst) {
  for (int i = 1; i <= 6; ++i) ASSERT_EQ(0, add("N" + std::to_string(i), i));
  for (uint32_t r : {2u, 5u, 3u}) {
    ASSERT_EQ(0, db.get(r));
    ASSERT_EQ(0, db.del());
  }
  EXPECT_EQ(re::kNotFound, db.get(5));
  expect_sound();
  ASSERT_EQ(0, db.get(1));
  ASSERT_EQ(0, db.del());
  ASSERT_EQ(0, db.get(6));
  ASSERT_EQ(0, db.del());
  expect_sound();  // both live bounds moved inward
  std::vector<uint32_t> places;
  for (int i = 10; i < 16; ++i) {
    ASSERT_EQ(0, add("M", i));
    places.push_back(db.record_number());
  }
  EXPECT_EQ(places, (std::vector<uint32_t>{6, 1, 3, 5, 2, 7}));
  expect_sound();
  EXPECT_EQ(db.control().header.deleted_count, 0u);
}

TEST_F(Records, PutAndDeleteOfAGoneRecordReport35) {
  ASSERT_EQ(0, add("A", 1));
  DataFile other;
  ASSERT_EQ(0, other.open(path));
  ASSERT_EQ(0, other.get(1));
  ASSERT_EQ(0, db.get(1));
  ASSERT_EQ(0, db.del());
  EXPECT_EQ(re::kNotFound, other.put());
  EXPECT_EQ(re::kNotFound, other.del());
}

TEST_F(Records, ManyRandomOperationsKeepEveryKeyTrue) {
  std::mt19937 rng(7);
  std::map<int32_t, uint32_t> live;  // number -> record
  for (int i = 0; i < 3000; ++i) {
    int op = int(rng() % 10);
    if (op < 5 || live.empty()) {
      int32_t n = int32_t(rng() % 5000 + 1);
      int r = add("NAME" + std::to_string(rng() % 40), n, std::string(1, char('A' + rng() % 3)));
      if (live.count(n)) {
        ASSERT_EQ(re::kDuplicateKey, r);
      } else {
        ASSERT_EQ(0, r);
        live[n] = db.record_number();
      }
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      ASSERT_EQ(0, db.get(it->second));
      ASSERT_EQ(person_number(db), it->first);
      if (op < 8) {
        int32_t n = int32_t(rng() % 5000 + 1);
        set_person(db, "RENAMED" + std::to_string(rng() % 40), live.count(n) ? it->first : n, "C");
        ASSERT_EQ(0, db.put());
        uint32_t rec = it->second;
        live.erase(it);
        live[person_number(db)] = rec;
      } else {
        ASSERT_EQ(0, db.del());
        live.erase(it);
      }
    }
    if (i % 1000 == 999) expect_sound();
  }
  std::vector<int32_t> want;
  for (auto& [n, r] : live) want.push_back(n);
  EXPECT_EQ(numbers_in(kNumberKey), want);
  // A rebuild gives the same entries (the verifier compares with the records).
  db.close();
  ASSERT_EQ(0, db.build_keys());
  expect_sound();
  ASSERT_EQ(0, db.open(path));
  EXPECT_EQ(numbers_in(kNumberKey), want);
}

TEST_F(Records, AMarkerLeftByADeadStationOpensWith46UntilRebuilt) {
  ASSERT_EQ(0, add("A", 1));
  db.close();
  // As a killed update leaves it: the marker set in key 2's header.
  {
    KeyFileControl kc;
    kc.path = key_file_path(path, 2);
    kc.handle = file_open(kc.path, kOpenReadWrite);
    ASSERT_EQ(0, key_header_read(kc));
    kc.header.reserved |= 0x80000000u;
    ASSERT_EQ(0, key_header_write(kc));
    file_close(kc.handle);
  }
  EXPECT_EQ(re::kKeysDamaged, db.open(path));
  EXPECT_FALSE(db.is_open());
  ASSERT_EQ(0, db.build_keys());
  ASSERT_EQ(0, db.open(path));
  expect_sound();
  // A missing key file reads 46 as well.
  db.close();
  ASSERT_EQ(0, file_delete(key_file_path(path, 3)));
  EXPECT_EQ(re::kKeysDamaged, db.open(path));
  ASSERT_EQ(0, db.build_keys());
  EXPECT_EQ(0, db.open(path));
}

TEST_F(Records, RebuildRepairsCountsChainAndBounds) {
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(0, add("N", i));
  ASSERT_EQ(0, db.get(2));
  ASSERT_EQ(0, db.del());
  ASSERT_EQ(0, db.get(4));
  ASSERT_EQ(0, db.del());
  db.close();
  // Spoil the header's counts, chain head and bounds.
  DataFileControl c;
  c.path = path;
  c.handle = file_open(path, kOpenReadWrite);
  ASSERT_EQ(OpenStatus::kOpened, datafile_read_layout(c));
  c.header.deleted_count = 7;
  c.header.deleted_head = 0;
  c.header.first_live_record = 3;
  c.header.last_live_record = 0;
  ASSERT_EQ(0, datafile_write_header(c));
  file_close(c.handle);
  EXPECT_FALSE(verify_data_file(path).ok());
  ASSERT_EQ(0, db.build_keys());
  expect_sound();
}

TEST_F(Records, OpenMissingAndCreateNeedsExclusiveUse) {
  DataFile f;
  EXPECT_EQ(re::kFileNotFound, f.open(dir / "NOFILE.DAT"));
  EXPECT_STREQ(f.error_text(), "FILE NOT FOUND");
  f.set_wait(0);
  EXPECT_EQ(re::kInUse, f.create(people_layout(path)));  // db has it open
  ASSERT_EQ(0, db.build_keys());  // alone: allowed
  DataFile other;
  ASSERT_EQ(0, other.open(path));
  EXPECT_EQ(re::kInUse, db.build_keys());
  EXPECT_STREQ(db.error_text(), "FILE IN USE BY ANOTHER STATION");
  other.close();
  EXPECT_EQ(0, db.build_keys());
  EXPECT_EQ(f.dos_name(), "PEOPLE.DAT");
}

// Directories the user may only read: no file can be created.
class ReadOnlyDirs : public FaultFileIo {
 public:
  using FaultFileIo::FaultFileIo;
  int open(const std::string& path, int flags, unsigned perm) override {
    if (flags & O_CREAT) {
      errno = EACCES;
      return -1;
    }
    return FaultFileIo::open(path, flags, perm);
  }
  int access(const std::string& path, int amode) override {
    FileStat st;
    if ((amode & W_OK) && stat(path, &st) == 0 && st.is_dir) {
      errno = EACCES;
      return -1;
    }
    return FaultFileIo::access(path, amode);
  }
};

TEST_F(Records, AMissingKeyFileInAReadOnlyDirectoryIsAccessDenied) {
  ASSERT_EQ(0, add("ADAMS", 10));
  db.close();
  std::filesystem::remove(key_file_path(path, 2));
  ReadOnlyDirs io(posix_file_io());
  ScopedFileIo use(io);
  DataFile f;
  EXPECT_EQ(re::kKeysDamaged, f.open(path));  // rebuilt by the caller
  EXPECT_EQ(re::kAccessDenied, f.build_keys());
  EXPECT_STREQ(f.error_text(), "ACCESS DENIED");
}

// A create that replaces a file writes the new one under temporary names and
// renames it over the old one: a write or rename failing at any point leaves
// the old file whole, memos and keys included, with nothing left under a
// temporary name.
TEST(RecordCreate, AFailedReplaceLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir / "NOTES.DAT";
  auto fill = [&] {
    DataFile f;
    ASSERT_EQ(0, f.create(people_layout(path, true)));
    ASSERT_EQ(0, f.open(path));
    for (int i = 1; i <= 30; ++i) {
      f.clear();
      set_person(f, "P" + std::to_string(i), i, "A");
      set_memo(f, "memo of " + std::to_string(i));
      ASSERT_EQ(0, f.add());
    }
  };
  fill();
  for (FileOp op : {FileOp::kWrite, FileOp::kRename}) {
    for (int nth = 1;; ++nth) {
      FaultFileIo faults(posix_file_io());
      faults.fail_at(op, nth, EIO);
      int r;
      {
        ScopedFileIo use(faults);
        DataFile f;
        r = f.create(people_layout(path, true));
      }
      if (faults.calls(op) < nth) {
        ASSERT_EQ(0, r);  // every point of the create was tried
        EXPECT_GT(nth, 2);
        break;
      }
      ASSERT_NE(0, r) << "call " << nth;
      VerifyReport v = verify_data_file(path);
      ASSERT_TRUE(v.ok()) << "call " << nth << ": " << all_failures(v);
      ASSERT_EQ(30u, v.live) << "call " << nth;
      DataFile f;
      ASSERT_EQ(0, f.open(path)) << "call " << nth;
      f.clear();
      set_person(f, "", 17, "");
      ASSERT_EQ(0, f.get_by_key(kNumberKey)) << "call " << nth;
      EXPECT_EQ(memo_text(f), "memo of 17") << "call " << nth;
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        ASSERT_EQ(e.path().filename().string().find('~'), std::string::npos)
            << "left behind: " << e.path();
    }
    // The create that went through replaced the file by an empty one.
    VerifyReport v = verify_data_file(path);
    EXPECT_TRUE(v.ok()) << all_failures(v);
    EXPECT_EQ(0u, v.live);
    fill();
  }
}

// A swap of the tools cut off after its journal was written: a program's
// open finishes it before it reads anything, and finds the new file.
TEST_F(Records, AnOpenFinishesASwapCutOff) {
  ASSERT_EQ(0, add("ADAMS", 10));
  db.close();
  namespace fs = std::filesystem;
  const std::string dat = path, t00 = dir / "PEOPLE.T00";
  fs::copy_file(dat, t00);
  for (int k = 1; k <= 3; ++k) fs::copy_file(key_file_path(dat, k), key_file_path(dir / "PEOPLE~.DAT", k));
  ASSERT_EQ(0, db.open(path));
  ASSERT_EQ(0, add("BROWN", 20));
  db.close();
  // The new set under its temporary names, the old one (with BROWN) in place.
  fs::rename(dat, t00 + ".X");
  fs::rename(t00, dat);
  fs::rename(t00 + ".X", t00);
  for (int k = 1; k <= 3; ++k) {
    std::string a = key_file_path(dat, k), b = key_file_path(dir / "PEOPLE~.DAT", k);
    fs::rename(a, a + ".X");
    fs::rename(b, a);
    fs::rename(a + ".X", b);
  }
  std::string journal = "ZANO SWAP 1\nR\tPEOPLE.T00\tPEOPLE.DAT\n";
  for (int k = 1; k <= 3; ++k)
    journal += "R\tPEOPLE~.K0" + std::to_string(k) + "\tPEOPLE.K0" + std::to_string(k) + "\n";
  std::ofstream(dir / "PEOPLE.SWP") << journal << "END\n";
  ASSERT_EQ(0, db.open(path));
  EXPECT_EQ(numbers_in(kNumberKey), (std::vector<int32_t>{10, 20}));
  EXPECT_FALSE(fs::exists(dir / "PEOPLE.SWP"));
  EXPECT_FALSE(fs::exists(dir / "PEOPLE.T00"));
  expect_sound();
}

TEST_F(Records, ClearGivesBlanksLowestAndHighestValues) {
  db.clear(-1);
  EXPECT_EQ(person_number(db), INT32_MIN);
  EXPECT_EQ(db.data()[0], 0x00);
  db.clear(1);
  EXPECT_EQ(person_number(db), INT32_MAX);
  EXPECT_EQ(db.data()[0], 0xFF);
  db.clear(0);
  EXPECT_EQ(person_number(db), 0);
  EXPECT_EQ(person_name(db), "");
  // Positioned at the lowest value, next gives the first record by number.
  ASSERT_EQ(0, add("B", 5));
  ASSERT_EQ(0, add("A", -3));
  db.clear(-1);
  ASSERT_EQ(0, db.position_at_value(kNumberKey));
  ASSERT_EQ(0, db.next());
  EXPECT_EQ(person_number(db), -3);
  db.clear(1);
  ASSERT_EQ(0, db.position_at_value(kNumberKey));
  ASSERT_EQ(0, db.previous());
  EXPECT_EQ(person_number(db), 5);
}

TEST(RecordMemo, ChainsAreFreedAndReused) {
  TempDir dir;
  std::string path = dir / "NOTES.DAT";
  DataFile db;
  ASSERT_EQ(0, db.create(people_layout(path, true)));
  ASSERT_EQ(0, db.open(path));
  std::string long_text(500, 'x');  // two blocks
  db.clear();
  set_person(db, "A", 1, "");
  set_memo(db, long_text);
  ASSERT_EQ(0, db.add());
  db.clear();
  set_person(db, "B", 2, "");
  set_memo(db, "short");
  ASSERT_EQ(0, db.add());
  ASSERT_EQ(0, db.get(1));
  EXPECT_EQ(memo_text(db), long_text);
  int64_t size_before = file_seek(db.control().memo_handle, 0, 2);
  // Changing the memo frees the old chain; the new one reuses it.
  set_memo(db, "changed");
  ASSERT_EQ(0, db.put());
  set_memo(db, std::string(400, 'y'));
  ASSERT_EQ(0, db.put());
  // one block more: "changed" took a new one before the old two were freed
  EXPECT_EQ(file_seek(db.control().memo_handle, 0, 2), size_before + 256);
  ASSERT_EQ(0, db.get(1));
  EXPECT_EQ(memo_text(db), std::string(400, 'y'));
  // Emptying the memo frees its chain and sets the link to 0.
  set_memo(db, "");
  ASSERT_EQ(0, db.put());
  ASSERT_EQ(0, db.get(1));
  EXPECT_EQ(memo_text(db), "");
  EXPECT_TRUE(verify_data_file(path).ok());
  ASSERT_EQ(0, db.get(2));
  ASSERT_EQ(0, db.del());
  VerifyReport r = verify_data_file(path);
  EXPECT_TRUE(r.ok()) << all_failures(r);
  db.clear();
  set_person(db, "C", 3, "");
  set_memo(db, std::string(700, 'z'));  // cut to 600
  ASSERT_EQ(0, db.add());
  ASSERT_EQ(0, db.get(db.record_number()));
  EXPECT_EQ(memo_text(db), std::string(600, 'z'));
  EXPECT_EQ(file_seek(db.control().memo_handle, 0, 2), size_before + 256);  // all from the free chain
  EXPECT_TRUE(verify_data_file(path).ok());
}

// A chain whose last link runs back into itself is read within the memo
// length and given back whole on delete; the blocks then serve a new memo.
TEST(RecordMemo, ALoopingChainIsReadBoundedAndFreed) {
  TempDir dir;
  std::string path = dir / "NOTES.DAT";
  {
    DataFile db;
    ASSERT_EQ(0, db.create(people_layout(path, true)));
    ASSERT_EQ(0, db.open(path));
    db.clear();
    set_person(db, "A", 1, "");
    set_memo(db, std::string(300, 'x'));  // blocks 1 and 2
    ASSERT_EQ(0, db.add());
  }
  {
    FileHandle m = file_open(dir / "NOTES.MEM", kOpenReadWrite);
    uint8_t link[4];
    put_u32(link, 1);
    ASSERT_GE(file_seek(m, 6 + 256, 0), 0);
    ASSERT_EQ(0, file_write(m, link, 4));  // block 2 -> block 1
    file_close(m);
  }
  DataFile db;
  ASSERT_EQ(0, db.open(path));
  ASSERT_EQ(0, db.get(1));
  EXPECT_EQ(db.memo().size(), 600u);
  EXPECT_EQ(memo_text(db).substr(0, 252), std::string(252, 'x'));
  ASSERT_EQ(0, db.del());
  VerifyReport r = verify_data_file(path);
  EXPECT_TRUE(r.ok()) << all_failures(r);
  db.clear();
  set_person(db, "B", 2, "");
  set_memo(db, std::string(400, 'y'));
  ASSERT_EQ(0, db.add());
  EXPECT_EQ(file_seek(db.control().memo_handle, 0, 2), 6 + 2 * 256);  // both blocks reused
  ASSERT_EQ(0, db.get(db.record_number()));
  EXPECT_EQ(memo_text(db), std::string(400, 'y'));
  r = verify_data_file(path);
  EXPECT_TRUE(r.ok()) << all_failures(r);
}

TEST(MemoryFiles, ShortFileLeavesTheRestOfTheBuffer) {
  TempDir dir;
  MemoryFile m;
  EXPECT_EQ(2, m.open(dir / "MEMFILE.DTA"));
  ASSERT_EQ(0, m.create(dir / "MEMFILE.DTA"));
  const uint8_t three[3] = {'a', 'b', 'c'};
  ASSERT_EQ(0, m.write(three, 3));
  m.close();
  ASSERT_EQ(0, m.open(dir / "memfile.dta"));
  uint8_t buf[6] = {'1', '2', '3', '4', '5', '6'};
  ASSERT_EQ(0, m.read(buf, 6));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "abc456");
}

}  // namespace
}  // namespace zano
