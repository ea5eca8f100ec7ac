// Damaged key and data files: every walk either reads what the file holds or
// reports the damage (46); no loop, no list cut short without a word, no
// update through a damaged page, and no failed add left live.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "datafile/bytes.h"
#include "datafile/datafile_open.h"
#include "datafile/fileio.h"
#include "datafile/key_page.h"
#include "records_util.h"
#include "runtime/records.h"
#include "temp_dir_util.h"

namespace zano {
namespace {

using namespace zano::testing;
namespace re = record_error;
namespace fs = std::filesystem;

std::string failures(const VerifyReport& r) {
  std::string s;
  for (auto& p : r.problems) s += p + "; ";
  return s;
}

// The bytes of every file in a directory.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = read_file(e.path());
  return out;
}

void restore(const std::string& dir, const std::map<std::string, std::string>& files) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  for (const auto& [name, bytes] : files) write_file(dir + "/" + name, bytes);
}

// A key file's bytes, page by page.
struct KeyBytes {
  explicit KeyBytes(std::string p) : path(std::move(p)) {
    std::string s = read_file(path);
    b.assign(s.begin(), s.end());
    h = key_header_decode(b.data());
  }
  KeyPage page(uint32_t n) const {
    KeyPage p;
    key_page_decode(b.data() + size_t(n) * kKeyPageSize, p);
    return p;
  }
  void put(uint32_t n, const KeyPage& p) { key_page_encode(p, b.data() + size_t(n) * kKeyPageSize); }
  void put_header() { key_header_encode(h, b.data()); }
  void save() const { write_file(path, std::string(b.begin(), b.end())); }
  size_t d() const { return h.entry_size; }
  // The leaves in their chain order (of the sound file).
  std::vector<uint32_t> leaves() const {
    uint32_t n = 1;
    for (unsigned l = 1; l < h.levels; ++l) n = key_entry_number(page(n).entry(0, d()));
    std::vector<uint32_t> out;
    for (; n != 0 && out.size() <= h.page_count; n = page(n).next) out.push_back(n);
    return out;
  }
  std::string path;
  std::vector<uint8_t> b;
  KeyFileHeader h;
};

// 300 people, every seventh deleted, keys built anew (the canonical layout):
// the name key has two levels, the type key three.
class Damage : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir / "PEOPLE.DAT";
    {
      DataFile f;
      ASSERT_EQ(0, f.create(people_layout(path)));
      ASSERT_EQ(0, f.open(path));
      for (int i = 1; i <= 300; ++i) {
        f.clear();
        set_person(f, "NAME" + std::to_string(i % 97), i, "T" + std::to_string(i % 5));
        ASSERT_EQ(0, f.add());
      }
      for (int i = 7; i <= 300; i += 7) {
        ASSERT_EQ(0, f.get(uint32_t(i)));
        ASSERT_EQ(0, f.del());
      }
      ASSERT_EQ(0, f.build_keys());
    }
    for (int i = 1; i <= 300; ++i)
      if (i % 7 != 0) live.insert(uint32_t(i));
    pristine = snapshot(dir.path());
  }

  // Reads every record in one order from an end: the records read and the
  // code that ended the walk (-1 when it did not end within the records).
  std::pair<std::vector<uint32_t>, int> walk(DataFile& f, int key, bool backward) {
    std::vector<uint32_t> got;
    if (f.position_first(key) != 0) return {got, f.error_code()};
    for (size_t i = 0; i <= live.size() + 1; ++i) {
      int r = backward ? f.previous() : f.next();
      if (r != 0) return {got, r};
      got.push_back(f.record_number());
    }
    return {got, -1};
  }

  // Every order, both ways: read in full or reported as damaged keys.
  void expect_full_or_46(const std::string& what) {
    DataFile f;
    int o = f.open(path);
    if (o != 0) {
      EXPECT_EQ(re::kKeysDamaged, o) << what;
      return;
    }
    for (int key = 0; key <= 3; ++key)
      for (bool back : {false, true}) {
        auto [got, end] = walk(f, key, back);
        std::string where = what + ", key " + std::to_string(key) + (back ? " backward" : " forward");
        if (end == re::kNoRecord) {
          std::sort(got.begin(), got.end());
          EXPECT_EQ(got, std::vector<uint32_t>(live.begin(), live.end())) << where;
        } else {
          EXPECT_EQ(re::kKeysDamaged, end) << where << " read " << got.size();
        }
      }
  }

  TempDir dir;
  std::string path;
  std::set<uint32_t> live;
  std::map<std::string, std::string> pristine;
};

struct KeyCase {
  const char* what;
  int key;
  std::function<void(KeyBytes&)> spoil;
};

// Each a small, deliberate damage of one key file.
std::vector<KeyCase> key_cases() {
  auto entry = [](KeyBytes& k, uint32_t page, size_t i) {
    return k.b.data() + size_t(page) * kKeyPageSize + kKeyPageHeadSize + i * k.d();
  };
  return {
      {"a leaf's next link leads back to the first leaf", 1,
       [](KeyBytes& k) {
         auto l = k.leaves();
         KeyPage p = k.page(l[3]);
         p.next = l[0];
         k.put(l[3], p);
       }},
      {"a leaf's previous link leads forward", 1,
       [](KeyBytes& k) {
         auto l = k.leaves();
         KeyPage p = k.page(l[5]);
         p.previous = l[8];
         k.put(l[5], p);
       }},
      {"the first leaf's next link ends the chain", 2,
       [](KeyBytes& k) {
         auto l = k.leaves();
         KeyPage p = k.page(l[0]);
         p.next = 0;
         k.put(l[0], p);
       }},
      {"bytes zeroed across a leaf's entries", 1,
       [&](KeyBytes& k) {
         auto l = k.leaves();
         std::memset(entry(k, l[4], 3), 0, 3 * k.d());
       }},
      {"a leaf's count lowered, hiding its last entry", 2,
       [](KeyBytes& k) {
         auto l = k.leaves();
         KeyPage p = k.page(l[1]);
         --p.count;
         k.put(l[1], p);
       }},
      {"a byte of an upper entry's key flipped", 3,
       [&](KeyBytes& k) { entry(k, 1, 1)[kKeyRecordSize + 3] ^= 0x04; }},
      {"an upper entry names a page beyond the file", 1,
       [&](KeyBytes& k) { put_u32(entry(k, 1, 2), k.h.page_count + 5); }},
      {"an upper entry names the root", 1, [&](KeyBytes& k) { put_u32(entry(k, 1, 2), 1); }},
      {"an upper entry names another leaf", 2,
       [&](KeyBytes& k) {
         auto l = k.leaves();
         put_u32(entry(k, 1, 1), l[3]);
       }},
      {"two leaf entries swapped", 2,
       [&](KeyBytes& k) {
         auto l = k.leaves();
         std::vector<uint8_t> t(entry(k, l[2], 4), entry(k, l[2], 4) + k.d());
         std::memcpy(entry(k, l[2], 4), entry(k, l[2], 5), k.d());
         std::memcpy(entry(k, l[2], 5), t.data(), k.d());
       }},
      {"a leaf entry leads to another record", 2,
       [&](KeyBytes& k) {
         auto l = k.leaves();
         put_u32(entry(k, l[1], 6), key_entry_number(entry(k, l[1], 9)));
       }},
      {"the header counts one entry more", 1, [](KeyBytes& k) { ++k.h.entry_count, k.put_header(); }},
      {"the header counts one entry less", 3, [](KeyBytes& k) { --k.h.entry_count, k.put_header(); }},
  };
}

TEST_F(Damage, DamagedKeyFilesAreReadInFullOrReported) {
  for (const KeyCase& c : key_cases()) {
    SCOPED_TRACE(c.what);
    restore(dir.path(), pristine);
    KeyBytes k(key_file_path(path, unsigned(c.key)));
    c.spoil(k);
    k.save();
    expect_full_or_46(c.what);
    // The rebuild repairs every one of them.
    DataFile f;
    (void)f.open(path);  // the keys are rebuilt next
    ASSERT_EQ(0, f.build_keys());
    VerifyReport v = verify_data_file(path);
    EXPECT_TRUE(v.ok()) << failures(v);
  }
}

// Damage on the path of number 40 in the unique number key: a lookup, the
// unique test and every update through it refuse with 46 and leave every
// file as it was; none admits a second record with number 40.
TEST_F(Damage, UpdatesThroughADamagedPageRefuseAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(KeyBytes&, uint32_t leaf)> spoil;
  };
  const std::vector<Case> cases = {
      {"the leaf's count lowered to hide 40",
       [](KeyBytes& k, uint32_t leaf) {
         KeyPage p = k.page(leaf);
         while (p.count > 0 && get_u32(p.entry(p.count - 1, k.d()) + kKeyRecordSize) != 0x80000028u)
           --p.count;
         --p.count;
         k.put(leaf, p);
       }},
      {"the leaf's upper entry names another leaf",
       [](KeyBytes& k, uint32_t leaf) {
         KeyPage root = k.page(1);
         for (size_t i = 0; i < root.count; ++i)
           if (key_entry_number(root.entry(i, k.d())) == leaf)
             put_u32(root.entry(i, k.d()), k.leaves().back());
         k.put(1, root);
       }},
      {"a byte of the leaf's entries flipped out of order",
       [](KeyBytes& k, uint32_t leaf) {
         KeyPage p = k.page(leaf);
         p.entry(2, k.d())[kKeyRecordSize] ^= 0x40;
         k.put(leaf, p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore(dir.path(), pristine);
    KeyBytes k(key_file_path(path, kNumberKey));
    // The leaf holding number 40 (record 40).
    uint32_t leaf = 0;
    for (uint32_t l : k.leaves()) {
      KeyPage p = k.page(l);
      for (size_t i = 0; i < p.count; ++i)
        if (key_entry_number(p.entry(i, k.d())) == 40) leaf = l;
    }
    ASSERT_NE(leaf, 0u);
    c.spoil(k, leaf);
    k.save();
    const auto before = snapshot(dir.path());
    DataFile f;
    ASSERT_EQ(0, f.open(path));
    f.clear();
    set_person(f, "", 40, "");
    EXPECT_EQ(re::kKeysDamaged, f.get_by_key(kNumberKey));
    f.clear();
    set_person(f, "SECOND FORTY", 40, "T9");
    EXPECT_EQ(re::kKeysDamaged, f.unique_test());
    EXPECT_EQ(re::kKeysDamaged, f.add());
    // A change and a delete of a record whose entry lies in that leaf.
    ASSERT_EQ(0, f.get(41));
    set_person(f, "MOVED", 999, "T9");
    EXPECT_EQ(re::kKeysDamaged, f.put());
    ASSERT_EQ(0, f.get(41));
    EXPECT_EQ(re::kKeysDamaged, f.del());
    f.close();
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// The data header against the file: each disagreement opens as damage (46;
// the engine's status 19), and the rebuild recounts from the status bytes,
// keeping every record that lies in the file.
TEST_F(Damage, DataHeadersThatDisagreeWithTheFileAreDamageTheRebuildRepairs) {
  struct Case {
    const char* what;
    std::function<void(DataFileHeader&)> header;
    int cut_records;  // records cut off the end of the file
    size_t live_after;
  };
  const size_t all = live.size();
  const std::vector<Case> cases = {
      {"record count below the records in the file", [](DataFileHeader& h) { h.record_count = 2; },
       0, all},
      {"record count below, the last live record beyond it",
       [](DataFileHeader& h) { h.record_count = 298, h.last_live_record = 300; }, 0, all},
      {"the file cut short", [](DataFileHeader&) {}, 3, all - 3},
      {"the file cut in the middle of a record", [](DataFileHeader&) {}, 1, all - 1},
      {"deleted count above the record count", [](DataFileHeader& h) { h.deleted_count = 301; }, 0,
       all},
      {"first live record names a deleted one", [](DataFileHeader& h) { h.first_live_record = 7; }, 0,
       all},
      {"last live record beyond the count", [](DataFileHeader& h) { h.last_live_record = 301; }, 0,
       all},
      {"deleted chain head names a live record", [](DataFileHeader& h) { h.deleted_head = 5; }, 0,
       all},
      {"deleted chain head beyond the count", [](DataFileHeader& h) { h.deleted_head = 400; }, 0,
       all},
      {"live bounds zero while records live",
       [](DataFileHeader& h) { h.first_live_record = h.last_live_record = 0; }, 0, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore(dir.path(), pristine);
    {
      DataFileControl ctl;
      ctl.path = path;
      ctl.handle = file_open(path, kOpenReadWrite);
      ASSERT_EQ(OpenStatus::kOpened, datafile_read_layout(ctl));
      c.header(ctl.header);
      ASSERT_EQ(0, datafile_write_header(ctl));
      file_close(ctl.handle);
    }
    if (c.cut_records) {
      uintmax_t size = fs::file_size(path);
      // the middle case leaves part of a record behind
      fs::resize_file(path, size - uintmax_t(c.cut_records) * 45 + (c.cut_records == 1 ? 20 : 0));
    }
    DataFileControl ctl;
    ctl.path = path;
    EXPECT_EQ(OpenStatus::kRecordsDamaged, datafile_open(ctl));
    EXPECT_EQ(ctl.handle, kNoFile);
    EXPECT_FALSE(verify_data_file(path).ok());
    DataFile f;
    EXPECT_EQ(re::kKeysDamaged, f.open(path));
    ASSERT_EQ(0, f.build_keys());
    VerifyReport v = verify_data_file(path);
    EXPECT_TRUE(v.ok()) << failures(v);
    EXPECT_EQ(v.live, c.live_after);
    ASSERT_EQ(0, f.open(path));
    // An add after the repair leaves no zero-filled record counted live.
    f.clear();
    set_person(f, "AFTER", 5000, "T1");
    ASSERT_EQ(0, f.add());
    f.close();
    v = verify_data_file(path);
    EXPECT_TRUE(v.ok()) << failures(v);
    EXPECT_EQ(v.live, c.live_after + 1);
  }
}

// The live records, read in record order.
std::set<int32_t> numbers_of(const std::string& path) {
  std::set<int32_t> out;
  DataFile f;
  if (f.open(path) != 0) return {-1};
  EXPECT_EQ(f.position_first(0), 0);
  while (f.next() == 0) out.insert(person_number(f));
  if (f.error_code() != re::kNoRecord) out.insert(-2);
  return out;
}

// An add that fails at any write (an error, or a write cut short as on a
// full disk) leaves no live record, not even after the rebuild; what was
// added before is all there.
TEST(FailedAdd, IsNeverLiveAfterAnyFailedWrite) {
  for (bool reuse : {false, true}) {
    for (bool cut : {false, true}) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(reuse ? "reusing" : "appending") + (cut ? ", cut short" : ", error") +
                     " at write " + std::to_string(nth));
        TempDir dir;
        const std::string path = dir / "PEOPLE.DAT";
        std::set<int32_t> want;
        {
          DataFile f;
          ASSERT_EQ(0, f.create(people_layout(path)));
          ASSERT_EQ(0, f.open(path));
          for (int i = 1; i <= 70; ++i) {
            f.clear();
            set_person(f, "P" + std::to_string(i % 5), i, "Q");
            ASSERT_EQ(0, f.add());
            want.insert(i);
          }
          if (reuse) {
            ASSERT_EQ(0, f.get(10));
            ASSERT_EQ(0, f.del());
            want.erase(10);
          }
        }
        DataFile f;
        ASSERT_EQ(0, f.open(path));
        FaultFileIo faults(posix_file_io());
        if (cut) faults.short_at(FileOp::kWrite, nth, 3);
        else faults.fail_at(FileOp::kWrite, nth, ENOSPC);
        int r;
        {
          ScopedFileIo use(faults);
          f.clear();
          set_person(f, "NEW", 500, "Q");
          r = f.add();
        }
        f.close();
        if (faults.calls(FileOp::kWrite) < nth) {
          ASSERT_EQ(0, r);
          EXPECT_GT(nth, 5);
          break;  // every write of the add was tried
        }
        ASSERT_NE(0, r);
        DataFile g;
        int o = g.open(path);
        if (o == re::kKeysDamaged) ASSERT_EQ(0, g.build_keys());
        else ASSERT_EQ(0, o);
        // A rebuild as the next open's repair would run it, in any case.
        ASSERT_EQ(0, g.build_keys());
        g.close();
        VerifyReport v = verify_data_file(path);
        ASSERT_TRUE(v.ok()) << failures(v);
        EXPECT_EQ(numbers_of(path), want);
      }
    }
  }
}

// The same on a real file system that fills up: a small tmpfs (where this
// machine lets a test mount one).
TEST(FailedAdd, OnAFullFileSystemNoFailedAddBecomesLive) {
  TempDir dir;
  const std::string mnt = dir / "full";
  make_dir(mnt);
  if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mnt};
  const std::string path = mnt + "/PEOPLE.DAT";
  std::set<int32_t> want;
  int failed = 0;
  {
    DataFile f;
    ASSERT_EQ(0, f.create(people_layout(path)));
    ASSERT_EQ(0, f.open(path));
    for (int i = 1; i <= 5000 && failed < 20; ++i) {
      f.clear();
      set_person(f, "NAME" + std::to_string(i % 37), i, "Q");
      int r = f.add();
      if (r == 0) {
        want.insert(i);
      } else {
        EXPECT_TRUE(r == re::kWriteFault || r == re::kKeysDamaged) << r;
        ++failed;
        // What the program frame does next: reopen, rebuilding when told
        // (which a full disk may not allow: then nothing more is added).
        f.close();
        if (f.open(path) == re::kKeysDamaged && f.build_keys() == 0) (void)f.open(path);
        if (!f.is_open()) break;
      }
    }
  }
  ASSERT_GT(failed, 0) << "the file system never filled";
  ASSERT_FALSE(want.empty());
  // Room again; then the rebuild counts what is in the file.
  ASSERT_EQ(0, ::mount("tmpfs", mnt.c_str(), "tmpfs", MS_REMOUNT, "size=4m"));
  DataFile g;
  (void)g.open(path);  // the keys are rebuilt next
  ASSERT_EQ(0, g.build_keys());
  g.close();
  VerifyReport v = verify_data_file(path);
  EXPECT_TRUE(v.ok()) << failures(v);
  EXPECT_EQ(numbers_of(path), want);
}

}  // namespace
}  // namespace zano
