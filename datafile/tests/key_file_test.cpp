/*
 * Builds and opens the key files of one small data file through the file layer, which the fixture
 * points at an in-memory file system. SetUp() fills the descriptors by hand, write_data() lays the
 * rows down as records and opens them, and the build calls read those records to write T.K01,
 * T.K03 and T.K04. Faults are injected by stacking a second file layer over the first. TearDown()
 * checks that no handle is left open.
 */
#include "datafile/key_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/fileio.h"

namespace zano {
namespace {

using Bytes = std::vector<uint8_t>;

// A small data file, T.DAT, held in memory: a 10-byte name and a LONG.
// Keys: 1 unique NOCASE on the name, 2 an index on the number, 3 unique on
// the number, 4 DUP on the number with null keys kept.
struct Row {
  std::string name;
  int32_t number;
  bool deleted = false;
};

constexpr uint32_t kFirstRecord = 120;  // the layout bytes before it are not read here

class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctl_.path = "T.DAT";
    ctl_.header.record_length = 5 + 14;
    ctl_.header.first_record_offset = kFirstRecord;
    auto key = [](uint8_t flags, uint8_t length, uint16_t first) {
      KeyDescriptor k;
      k.component_count = 1;
      k.flags = flags;
      k.key_length = length;
      k.first_component = first;
      return k;
    };
    ctl_.keys = {key(0x20, 10, 0), key(0x21, 4, 1), key(0x00, 4, 2), key(0x50, 4, 3)};
    auto comp = [](uint8_t type, uint16_t field, uint16_t offset, uint8_t length) {
      KeyComponent c;
      c.type = type;
      c.field_number = field;
      c.offset = offset;
      c.length = length;
      return c;
    };
    // The arguments are type, field number, offset and length. Offsets count from the data after
    // the five header bytes, so the number at 10 lies at byte 15 of the record. first_component
    // above is a zero-based index into this list.
    ctl_.components = {comp(3, 1, 0, 10), comp(1, 2, 10, 4), comp(1, 2, 10, 4), comp(1, 2, 10, 4)};
    ctl_.header.key_count = 4;
  }

  void write_data(const std::vector<Row>& rows) {
    Bytes file(kFirstRecord, 0);
    for (const Row& r : rows) {
      // Blanks pad short names to 10 bytes, and they make an empty name a null key.
      Bytes rec(19, ' ');
      rec[0] = r.deleted ? 0x10 : 0;
      put_u32(rec.data() + 1, 0);
      std::memcpy(rec.data() + 5, r.name.data(), std::min<size_t>(10, r.name.size()));
      put_u32(rec.data() + 15, uint32_t(r.number));
      file.insert(file.end(), rec.begin(), rec.end());
    }
    fs_.add_file("T.DAT", file);
    ctl_.header.record_count = uint32_t(rows.size());
    ctl_.handle = file_open("T.DAT", kOpenReadWrite);
    ASSERT_NE(ctl_.handle, kNoFile);
  }

  void TearDown() override {
    key_close_all(ctl_);
    file_close(ctl_.handle);
    // Runs after failed builds too, so a handle that an error path forgot shows up here.
    EXPECT_EQ(fs_.open_count(), 0u);
  }

  // Every entry of a key file, as (record, key bytes).
  std::vector<std::pair<uint32_t, Bytes>> entries(const std::string& path) {
    MemoryKeyPageStore s(fs_.contents(path));
    KeyFileHeader h;
    EXPECT_TRUE(key_header_read(s, h));
    std::vector<std::pair<uint32_t, Bytes>> out;
    EXPECT_EQ(key_tree_walk(s, h, [&](const uint8_t* e) {
                // The first four bytes of an entry are the record number and the rest is the key;
                // entry_size 14 gives 10 key bytes.
                out.emplace_back(key_entry_number(e), Bytes(e + 4, e + h.entry_size));
              }),
              KeyWalkStatus::ok);
    return out;
  }

  std::vector<uint32_t> records(const std::string& path) {
    std::vector<uint32_t> r;
    for (auto& e : entries(path)) r.push_back(e.first);
    return r;
  }

  // Remembers every path opened, to see the side files a build uses.
  class Recording : public MemFileIo {
   public:
    int open(const std::string& path, int flags, unsigned perm) override {
      opened.push_back(path);
      return MemFileIo::open(path, flags, perm);
    }
    std::vector<std::string> opened;
  };
  Recording fs_;
  // Declared after fs_, which it refers to, so it is destroyed first and the redirection ends
  // before the file system goes.
  ScopedFileIo use_{fs_};
  DataFileControl ctl_;
};

// Record numbers are places in this list, counted from 1. Without case, records 1, 3 and 5 share a
// name; by number, 1 and 3 share 5, and 2 and 5 share 7.
const std::vector<Row> kRows = {
    {"SMITH", 5}, {"jones", 7}, {"smith", 5}, {"Adams", 9}, {"SMITH", 7},
    {"", 0},             // null in every key but the one that keeps nulls
    {"Zed", 1, true},    // deleted
};

TEST_F(KeyFileTest, BuildAllWritesKeysReportAndProgress) {
  write_data(kRows);
  std::vector<std::string> progress;
  KeyBuildSettings settings;
  settings.progress = [&](std::string_view t) { progress.emplace_back(t); };
  ASSERT_EQ(key_build_all(ctl_, settings), 0);
  EXPECT_EQ(progress, (std::vector<std::string>{"Building key file #1", "Building key file #3",
                                                "Building key file #4"}));
  EXPECT_FALSE(fs_.has_file("T.K02"));  // an index has no file
  // The order is ADAMS, JONES and three SMITHs by record number. Repeats stay in the file of a
  // unique key and are only reported. Record 6 is missing as null, 7 as deleted.
  EXPECT_EQ(records("T.K01"), (std::vector<uint32_t>{4, 2, 1, 3, 5}));
  EXPECT_EQ(entries("T.K01")[0].second, (Bytes{'A', 'D', 'A', 'M', 'S', ' ', ' ', ' ', ' ', ' '}));
  EXPECT_EQ(records("T.K03"), (std::vector<uint32_t>{1, 3, 2, 5, 4}));
  EXPECT_EQ(records("T.K04"), (std::vector<uint32_t>{6, 1, 3, 2, 5, 4}));
  Bytes bld = fs_.contents("T.BLD");
  // T.K04 allows duplicates, so it has no section here although it holds the same repeats.
  EXPECT_EQ(std::string(bld.begin(), bld.end()),
            "The Following record numbers are duplicates for:\r\nT.K01\r\n"
            "\r\nRECORD NUMBER: 1\r\nRECORD NUMBER: 3\r\nRECORD NUMBER: 5\r\n"
            "\r\nThe Following record numbers are duplicates for:\r\nT.K03\r\n"
            "\r\nRECORD NUMBER: 1\r\nRECORD NUMBER: 3\r\n"
            "\r\nRECORD NUMBER: 2\r\nRECORD NUMBER: 5\r\n");
  for (const char* side : {"T.KTP", "T.KNW"}) EXPECT_FALSE(fs_.has_file(side)) << side;

  ASSERT_EQ(key_open_all(ctl_), OpenStatus::kOpened);
  // The index keeps a slot without a file, so that a position here is the key number less one.
  ASSERT_EQ(ctl_.key_files.size(), 4u);
  EXPECT_EQ(ctl_.key_files[1]->state, kKeyStateNoFile);
  EXPECT_EQ(ctl_.key_files[1]->handle, kNoFile);
  EXPECT_EQ(ctl_.key_files[2]->state, kKeyStateOpen);
  EXPECT_EQ(ctl_.key_files[2]->first_component, 2u);
  EXPECT_EQ(ctl_.key_files[3]->header.entry_count, 6u);
  EXPECT_EQ(ctl_.key_files[3]->page[0], 6);  // the root page is in the buffer
}

TEST_F(KeyFileTest, SingleKeyProgressAndNoReportWithoutDuplicates) {
  ctl_.keys.resize(1);
  ctl_.components.resize(1);
  write_data({{"B", 1}, {"A", 2}});
  std::vector<std::string> progress;
  KeyBuildSettings settings;
  settings.progress = [&](std::string_view t) { progress.emplace_back(t); };
  ASSERT_EQ(key_build_all(ctl_, settings), 0);
  EXPECT_EQ(progress, std::vector<std::string>{"Building key file"});
  EXPECT_FALSE(fs_.has_file("T.BLD"));
}

TEST_F(KeyFileTest, EmptyFileGivesHeaderAndZeroRoot) {
  write_data({});
  ASSERT_EQ(key_build_all(ctl_), 0);
  Bytes k = fs_.contents("T.K01");
  // A 512-byte header and one zero page. An entry is 4 + 10 = 14 bytes, and the 499 bytes of entry
  // room in a page take 35 of them.
  ASSERT_EQ(k.size(), 1024u);
  KeyFileHeader h = key_header_decode(k.data());
  EXPECT_EQ(h.entry_count, 0u);
  EXPECT_EQ(h.page_count, 1u);
  EXPECT_EQ(h.levels, 1);
  EXPECT_EQ(h.last_entry_page, 1u);
  EXPECT_EQ(h.flags, 0x20);
  EXPECT_EQ(h.entry_size, 14);
  EXPECT_EQ(h.entries_per_page, 35);
  EXPECT_TRUE(std::all_of(k.begin() + 512, k.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(key_open_all(ctl_), OpenStatus::kOpened);
}

TEST_F(KeyFileTest, TinyBudgetGivesTheSameBytes) {
  std::vector<Row> rows;
  // Each number from 1 to 1000 comes up three times and 0 not at all, so both files get ties and
  // neither loses a null.
  for (int i = 0; i < 3000; ++i) rows.push_back({std::string(1, char('A' + (i * 17) % 26)), (i * 7919) % 1000 + 1});
  write_data(rows);
  ASSERT_EQ(key_build_all(ctl_), 0);
  Bytes k1 = fs_.contents("T.K01"), k4 = fs_.contents("T.K04");
  KeyBuildSettings tiny;
  tiny.budget = KeyBuildBudget{12 + 3 * (14 + 8), 0};  // runs of three, one-entry merge buffers
  fs_.opened.clear();
  ASSERT_EQ(key_build_all(ctl_, tiny), 0);
  EXPECT_EQ(std::count(fs_.opened.begin(), fs_.opened.end(), "T.KTP"), 1);  // one spill for the pass, every key in it
  EXPECT_EQ(fs_.contents("T.K01"), k1);
  EXPECT_EQ(fs_.contents("T.K04"), k4);
  EXPECT_EQ(entries("T.K04").size(), 3000u);
  EXPECT_FALSE(fs_.has_file("T.KTP"));
  EXPECT_EQ(key_open_all(ctl_), OpenStatus::kOpened);
}

TEST_F(KeyFileTest, FailedBuildLeavesNoKeyFileAndClosesData) {
  write_data(kRows);
  // The first build leaves good files, so the failing one must also remove the old T.K01 and not
  // just its own work.
  ASSERT_EQ(key_build_all(ctl_), 0);
  ASSERT_TRUE(fs_.has_file("T.K01"));
  {
    FaultFileIo faults(fs_);
    ScopedFileIo use(faults);
    faults.fail_at(FileOp::kWrite, 1, ENOSPC);  // the first page of key 1
    EXPECT_EQ(key_build_all(ctl_), -1);
  }
  EXPECT_EQ(ctl_.status, OpenStatus::kKeyHeaderUnreadable);
  EXPECT_EQ(ctl_.handle, kNoFile);
  for (const char* f : {"T.K01", "T.KNW", "T.KTP"}) EXPECT_FALSE(fs_.has_file(f)) << f;
  EXPECT_TRUE(fs_.has_file("T.K03"));  // not reached by the failed build
}

// A tree of three levels and several blocks of leaves: a failed seek or write
// at any point of the build leaves no key file; the build that gets through
// writes the same bytes, in far fewer calls than pages.
TEST_F(KeyFileTest, FailureAtEveryWritePointOfATreeLeavesNoKeyFile) {
  std::vector<Row> rows;
  // i stays below 20011, which shares no factor with 7919, so the 20000 numbers all differ.
  for (int i = 0; i < 20000; ++i) rows.push_back({"R", (i * 7919) % 20011});
  write_data(rows);
  ASSERT_EQ(key_build(3, 4, ctl_, {}), 0);
  const Bytes good = fs_.contents("T.K04");
  KeyFileHeader h;
  {
    MemoryKeyPageStore s(good);
    ASSERT_TRUE(key_header_read(s, h));
  }
  // 62 entries fit a page: 20000 need 323 leaves, these need 6 pages above them, and those one
  // root, 330 pages in all.
  ASSERT_EQ(h.levels, 3);
  ASSERT_GT(h.page_count, 2 * kKeyBuildBlockPages);
  fs_.unlink("T.K04");
  for (FileOp op : {FileOp::kWrite, FileOp::kSeek}) {
    bool built = false;
    // Each round lets the fault strike one call later. Once nth is past the last call the build
    // goes through and the loop stops; the limit of 200 ends the loop if no build succeeds.
    for (int nth = 1; nth <= 200 && !built; ++nth) {
      FaultFileIo faults(fs_);
      ScopedFileIo use(faults);
      faults.fail_at(op, nth, EIO);
      const std::string at = "op " + std::to_string(int(op)) + " call " + std::to_string(nth);
      // A failed key_build() must leave the data handle usable, unlike a failed key_build_all(),
      // because the next round reads through it again.
      if (key_build(3, 4, ctl_, {}) == 0) {
        built = true;
        EXPECT_EQ(fs_.contents("T.K04"), good) << at;
        EXPECT_LT(faults.calls(FileOp::kWrite), int(h.page_count / 16)) << at;
      } else {
        EXPECT_EQ(ctl_.status, OpenStatus::kKeyHeaderUnreadable) << at;
        for (const char* f : {"T.K04", "T.KNW", "T.KTP"}) EXPECT_FALSE(fs_.has_file(f)) << at << " " << f;
      }
    }
    EXPECT_TRUE(built) << int(op);
    fs_.unlink("T.K04");
  }
}

TEST_F(KeyFileTest, FailedSpillWriteIsCleanedUp) {
  std::vector<Row> rows;
  for (int i = 0; i < 50; ++i) rows.push_back({"N" + std::to_string(i), i});
  write_data(rows);
  KeyBuildSettings tiny;
  tiny.budget = KeyBuildBudget{0, 0};
  FaultFileIo faults(fs_);
  ScopedFileIo use(faults);
  // Two writes have gone through by now, so there is partial work to remove.
  faults.fail_at(FileOp::kWrite, 3, EIO);
  EXPECT_EQ(key_build(0, 1, ctl_, tiny), -1);
  EXPECT_EQ(ctl_.status, OpenStatus::kKeyHeaderUnreadable);
  for (const char* f : {"T.K01", "T.KNW", "T.KTP"}) EXPECT_FALSE(fs_.has_file(f)) << f;
}

TEST_F(KeyFileTest, OpenStatuses) {
  write_data(kRows);
  ASSERT_EQ(key_build_all(ctl_), 0);
  const Bytes good = fs_.contents("T.K03");

  // Keys opened before the missing one is met must be closed again, which leaves only the data
  // file open.
  fs_.unlink("T.K03");
  EXPECT_EQ(key_open_all(ctl_), OpenStatus::kKeyOpenFailed);
  EXPECT_EQ(ctl_.status, OpenStatus::kKeyOpenFailed);
  EXPECT_TRUE(ctl_.key_files.empty());
  EXPECT_EQ(fs_.open_count(), 1u);  // only the data file

  struct Damage {
    const char* what;
    void (*change)(Bytes&);
  };
  // T.K03 has 5 entries of 8 bytes in a single page with room for 62, and each change breaks one
  // such fact. An entry count of 4 would fit the page, so it is caught by comparing the header
  // with the count in the root, at byte 512.
  const Damage damage[] = {
      {"cut", [](Bytes& b) { b.resize(700); }},
      {"no root", [](Bytes& b) { b.resize(512); }},
      {"entry size", [](Bytes& b) { put_u16(b.data() + 31, 9); }},
      {"entries per page", [](Bytes& b) { b[29] = 61; }},
      {"flags", [](Bytes& b) { b[28] = 0x10; }},
      {"components", [](Bytes& b) { b[30] = 2; }},
      {"entry count", [](Bytes& b) { put_u32(b.data() + 4, 4); }},
      {"page count", [](Bytes& b) { put_u32(b.data() + 8, 2); }},
      {"root count", [](Bytes& b) { b[512] = 63; }},
  };
  for (const Damage& d : damage) {
    Bytes b = good;
    d.change(b);
    fs_.add_file("T.K03", b);
    EXPECT_EQ(key_open_all(ctl_), OpenStatus::kKeyHeaderUnreadable) << d.what;
    EXPECT_TRUE(ctl_.key_files.empty());
    EXPECT_EQ(fs_.open_count(), 1u) << d.what;
  }
  fs_.add_file("T.K03", good);
  EXPECT_EQ(key_open_all(ctl_), OpenStatus::kOpened);
  // The descriptor no longer matching the file is damage too.
  key_close_all(ctl_);
  ctl_.keys[2].flags = 0x10;
  EXPECT_EQ(key_open_all(ctl_), OpenStatus::kKeyHeaderUnreadable);
}

TEST_F(KeyFileTest, KeyFileInOtherLetterCaseOpens) {
  write_data(kRows);
  ASSERT_EQ(key_build_all(ctl_), 0);
  ASSERT_EQ(fs_.rename("T.K03", "t.k03"), 0);
  EXPECT_EQ(key_open_all(ctl_), OpenStatus::kOpened);
}

TEST_F(KeyFileTest, KeyOver245BytesIsNeitherBuiltNorOpened) {
  write_data(kRows);
  // Two components of 123 bytes: 246 key bytes.
  ctl_.header.record_length = 5 + 246;
  ctl_.keys = {ctl_.keys[0]};
  ctl_.keys[0].key_length = 246;
  ctl_.keys[0].component_count = 2;
  KeyComponent a = ctl_.components[0];
  a.length = 123;
  KeyComponent b = a;
  b.offset = 123;
  ctl_.components = {a, b};
  EXPECT_EQ(key_build(0, 1, ctl_), -1);
  EXPECT_EQ(ctl_.status, OpenStatus::kKeyHeaderUnreadable);
  EXPECT_FALSE(fs_.has_file("T.K01"));
  // A header written for such a key is not trusted either.
  KeyFileHeader h;
  h.flags = 0x20;
  h.component_count = 2;
  h.entry_size = 250;
  // The sizes agree with the descriptor: 4 + 246 = 250, and 499 div 250 = 1. The key length rules
  // it out: with one entry to a page, an upper level would need as many pages as the one below.
  h.entries_per_page = 1;
  MemoryKeyPageStore s;
  ASSERT_TRUE(key_header_write(s, h));
  ASSERT_TRUE(key_page_write(s, 1, KeyPage{}));
  fs_.add_file("T.K01", s.bytes());
  EXPECT_EQ(key_open_all(ctl_), OpenStatus::kKeyHeaderUnreadable);
}

TEST_F(KeyFileTest, EncryptedRecordsAreKeyedByTheirPlainData) {
  ctl_.header.flags = DataFileFlags::kOwner | DataFileFlags::kEncrypt;
  ctl_.owner_key = owner_key_derive("DOCTOR");
  std::vector<Row> rows = {{"PEARS", 3}, {"APPLES", 2}, {"FIGS", 1}};
  write_data(rows);
  // The disk image is replaced below, so the file is closed now and opened again on the new bytes.
  file_close(ctl_.handle);
  // Scramble the data part of every record on disk.
  Bytes disk = fs_.contents("T.DAT");
  for (size_t r = 0; r < rows.size(); ++r) datafile_crypt_record(ctl_, disk.data() + kFirstRecord + r * 19);
  // If the scrambling changed nothing, a build that skipped decryption would pass too.
  ASSERT_NE(disk, fs_.contents("T.DAT"));
  fs_.add_file("T.DAT", disk);
  ctl_.handle = file_open("T.DAT", kOpenReadWrite);
  ASSERT_EQ(key_build_all(ctl_), 0);
  EXPECT_EQ(records("T.K01"), (std::vector<uint32_t>{2, 3, 1}));
  EXPECT_EQ(records("T.K03"), (std::vector<uint32_t>{3, 2, 1}));
}

TEST_F(KeyFileTest, EncodeAndNullThroughControl) {
  write_data({});
  Bytes rec(19, ' ');
  std::memcpy(rec.data() + 5, "abc", 3);
  put_u32(rec.data() + 15, 0);
  uint8_t key[10];
  // The whole record goes in, header included; the zero-based place of the key and its number pick
  // the components. The 10-byte buffer fits the longest key used here.
  ASSERT_TRUE(key_encode(ctl_, 0, 1, rec.data(), key));
  EXPECT_EQ(std::memcmp(key, "ABC       ", 10), 0);
  EXPECT_EQ(key_is_null(ctl_, 0, 1, key), 0);
  ASSERT_TRUE(key_encode(ctl_, 2, 3, rec.data(), key));
  EXPECT_EQ(key_is_null(ctl_, 2, 3, key), 1);
}

TEST(KeyFileBlocks, LargeBlocksAndUpperCase) {
  MemFileIo fs;
  ScopedFileIo use(fs);
  FileHandle h = file_create("BIG");
  ASSERT_NE(h, kNoFile);
  Bytes big(200000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 31);
  ASSERT_EQ(block_write_large(h, big.data(), big.size()), 0);
  ASSERT_EQ(file_seek(h, 0, 0), 0);
  // Ten bytes more are asked for than exist; the result is the count really read, not the count
  // wanted.
  Bytes back(big.size() + 10);
  EXPECT_EQ(block_read_large(h, back.data(), back.size()), big.size());
  back.resize(big.size());
  EXPECT_EQ(back, big);
  file_close(h);
  uint8_t t[] = {'a', 'z', '{', 0xE4, 'M', '1'};
  // '{' follows 'z' directly and so tests the upper bound of the range; 0xE4 is left alone.
  ascii_upper(t, sizeof t);
  EXPECT_EQ(Bytes(t, t + 6), (Bytes{'A', 'Z', '{', 0xE4, 'M', '1'}));
}

}  // namespace
}  // namespace zano
