/*
 * Checks the on-disk layout of a data file: header, field, key, component, picture and array
 * descriptors, and the scrambling tied to an owner ID. Helpers build a consistent control block in
 * memory, write it out as bytes and read bytes back, so a test can damage one value or cut the
 * file at a chosen point and compare the resulting status. Many of the tests swap in an in-memory
 * or fault-injecting file layer, while the OwnerFile test goes to a real directory. A control
 * block needs its counts set after its lists change, and a handle before it is written or read.
 */
#include "datafile/datafile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "datafile/bytes.h"
#include "datafile/dates.h"

namespace zano {
namespace {

namespace fs = std::filesystem;

// Array and picture numbers count from 1 into the control block's lists, so the default of 0 means
// that the field has neither.
FieldDescriptor field(const char* label, uint8_t type, uint16_t off, uint16_t len, uint16_t array = 0,
                      uint16_t picture = 0) {
  FieldDescriptor f;
  f.type = type;
  f.label = fixed_text<16>(label);
  f.offset = off;
  f.length = len;
  f.array_number = array;
  f.picture_number = picture;
  return f;
}

// Copies type, offset and length from the field, so a later change to the field does not reach the
// component. Field numbers start at 1, hence the subtraction; the number must lie between 1 and
// the size of the field list.
KeyComponent comp(const DataFileControl& c, uint16_t field_number) {
  const FieldDescriptor& f = c.fields[field_number - 1];
  return KeyComponent{f.type, field_number, f.offset, uint8_t(f.length)};
}

// Appends the key and its components together, in the order of the given field numbers. The fields
// must already be in place, since both the components and the key length come from them: {2, 1} in
// the sample gives 4 + 20 = 24. Counts are not updated here, so datafile_set_counts has to run
// afterwards.
void add_key(DataFileControl& c, const char* label, uint8_t flags, std::vector<uint16_t> fields) {
  KeyDescriptor k;
  k.label = fixed_text<16>(label);
  k.flags = flags;
  k.component_count = uint8_t(fields.size());
  unsigned len = 0;
  for (uint16_t f : fields) {
    c.components.push_back(comp(c, f));
    len += c.fields[f - 1].length;
  }
  k.key_length = uint8_t(len);
  c.keys.push_back(k);
}

// A layout with keys, odd-length pictures and arrays: 44 bytes of data.
DataFileControl sample(uint16_t flags, std::string owner_id = "") {
  DataFileControl c;
  c.header.flags = flags;
  // A record is a 5-byte prefix, holding status and link, followed by the data, which makes 49
  // bytes here.
  c.header.record_length = 5 + 44;
  c.header.record_label = fixed_text<12>("PATIENT");
  c.header.file_prefix = fixed_text<3>("MAS");
  c.header.record_prefix = fixed_text<3>("MAS");
  // The counts speak of three records although only the layout gets written; reading the layout
  // accepts that, as the "whole" case shows.
  c.header.record_count = 3;
  c.header.first_live_record = 1;
  c.header.last_live_record = 3;
  c.header.created_time = 4567891;
  c.header.created_date = 82000;
  c.fields = {
      field("MAS:PT_LNAME", 3, 0, 20),
      field("MAS:ID", 1, 20, 4),
      field("MAS:BAL", 8, 24, 5),
      field("MAS:PHONE", 4, 29, 4, 0, 1),
      field("MAS:ZIP", 4, 33, 3, 0, 2),
      field("MAS:FLAGS", 5, 36, 1, 1),
      field("MAS:GRID", 6, 40, 2, 2),
  };
  c.fields[2].digits = 7;
  c.fields[2].decimals = 2;
  add_key(c, "MAS:LNAME_KEY", 0x30, {1});
  add_key(c, "MAS:ID_KEY", 0x20, {2, 1});
  add_key(c, "MAS:DOCTOR_KEY", 0x21, {3});
  c.pictures = {PictureDescriptor::from_text("@s10"), PictureDescriptor::from_text("@P###P")};
  // Each dimension is a count and a stride. The four one-byte elements from offset 36 fill 36 to
  // 39; the last array's two elements of two bytes start at 40 and 42, so the data ends exactly at
  // 44.
  c.arrays = {ArrayDescriptor{7, 9, {{4, 1}}}, ArrayDescriptor{0, 0, {{1, 0}, {1, 0}, {2, 2}}}};
  c.owner_id = std::move(owner_id);
  // The parameter has been moved from by now, so the key must be derived from the member.
  c.owner_key = owner_key_derive(c.owner_id);
  // Must come last: it takes the counts and the first-record offset from the lists filled above.
  datafile_set_counts(c);
  return c;
}

// The bytes of the control block's layout as written to disk.
std::vector<uint8_t> layout_bytes(DataFileControl c) {
  // Declared before the scope object so that it is destroyed after it; the file calls must not be
  // left pointing at a dead object. The same order is kept wherever the file layer is swapped.
  MemFileIo mem;
  ScopedFileIo use(mem);
  c.handle = file_create("F.DAT");
  // An EXPECT is used because the ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  EXPECT_EQ(datafile_write_layout(c), 0);
  file_close(c.handle);
  return mem.contents("F.DAT");
}

// Reads a layout from the given bytes; the control block after the read.
DataFileControl read_bytes(const std::vector<uint8_t>& bytes, const std::string& owner_id,
                           OpenStatus* status, size_t* left_open = nullptr) {
  MemFileIo mem;
  ScopedFileIo use(mem);
  mem.add_file("F.DAT", bytes);
  DataFileControl c;
  c.path = "F.DAT";
  c.owner_id = owner_id;
  c.handle = file_open(c.path, kOpenReadWrite);
  *status = datafile_read_layout(c);
  // Counted before the close below, so it tells whether the reader itself closed the file: 0 after
  // a refusal, 1 after success.
  if (left_open) *left_open = mem.open_count();
  // After a refused read the handle is already kNoFile, and this call then has no open file to
  // close.
  file_close(c.handle);
  return c;
}

TEST(DataFileFormat, FirstRecordOffsetIsThePositionAfterTheLayout) {
  // 85 + 27×7 fields + 19×3 keys + 6×4 components + (2+5) + (2+7) pictures
  // + (6+4×1) + (6+4×3) arrays.
  const uint32_t expected = 85 + 189 + 57 + 24 + 7 + 9 + 10 + 18;
  for (uint16_t flags : {uint16_t(0x00A0), uint16_t(0x00A2)}) {
    DataFileControl c = sample(flags, "OWNER ID");
    EXPECT_EQ(c.header.first_record_offset, expected);
    std::vector<uint8_t> bytes = layout_bytes(c);
    ASSERT_EQ(bytes.size(), expected);
    // With bytes behind the layout, a reader that ran on to the end of the file would stop at 497
    // instead of 399, and the position check below would notice.
    bytes.resize(expected + 2 * 49, 0xEE);  // two records behind

    MemFileIo mem;
    ScopedFileIo use(mem);
    mem.add_file("F.DAT", bytes);
    // No path is set: reading a layout works from the open handle.
    DataFileControl r;
    r.owner_id = "OWNER ID";
    r.handle = file_open("F.DAT", kOpenRead);
    ASSERT_EQ(datafile_read_layout(r), OpenStatus::kOpened);
    // Seeking by 0 from the current position returns that position without moving.
    EXPECT_EQ(file_seek(r.handle, 0, 1), int64_t(expected));
    EXPECT_EQ(r.header.first_record_offset, expected);
    EXPECT_EQ(datafile_first_record_offset(r), expected);
    ASSERT_EQ(r.keys.size(), 3u);
    // Key 0 has one component, so key 1 starts at index 1 of the shared component list. Its fields
    // are 2 and then 1, so its second component refers to field 1.
    EXPECT_EQ(r.keys[1].first_component, 1);
    EXPECT_EQ(r.key_components(1)[1].field_number, 1);
    EXPECT_EQ(r.pictures[1].text(), "@P###P");
    EXPECT_EQ(r.arrays[1].dimensions.size(), 3u);
    EXPECT_EQ(r.arrays[0].head_word1, 7);
    EXPECT_EQ(fixed_text_str(r.fields[6].label), "MAS:GRID");
    file_close(r.handle);
  }
}

TEST(DataFileFormat, NoKeysPicturesOrArraysPutsRecordsAfterTheFields) {
  DataFileControl c;
  c.header.record_length = 5 + 24;
  c.fields = {field("X:A", 3, 0, 20), field("X:B", 1, 20, 4)};
  datafile_set_counts(c);
  // Empty lists add nothing, which leaves 85 + 54 = 139.
  EXPECT_EQ(c.header.first_record_offset, 85u + 27 * 2);
}

// Gives each test its own temporary directory. No file layer is swapped in, so the file functions
// work on the real disk, and slurp reads the result with a plain stream, independently of them.
class OwnerFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zano_datafile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<uint8_t> slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

TEST_F(OwnerFile, WrittenAndReadBackByteForByte) {
  const std::string path = dir_ + "/MASTER.DAT";
  DataFileControl c = sample(DataFileFlags::kSystemFile | DataFileFlags::kOwner, "DR SMITH");
  c.path = path;
  c.handle = file_create(path);
  ASSERT_GE(c.handle, 0);
  ASSERT_EQ(datafile_write_layout(c), 0);
  ASSERT_EQ(file_close(c.handle), 0);
  const std::vector<uint8_t> disk = slurp(path);
  ASSERT_EQ(disk.size(), c.header.first_record_offset);

  // On disk: signature and flags plain, the rest scrambled, the checksum right.
  EXPECT_EQ(get_u16(disk.data()), 0x3343);
  EXPECT_EQ(get_u16(disk.data() + 2), 0x00A2);
  EXPECT_EQ(std::search(disk.begin(), disk.end(), std::begin("PATIENT"), std::end("PATIENT") - 1),
            disk.end());
  EXPECT_EQ(std::search(disk.begin(), disk.end(), std::begin("@P###P"), std::end("@P###P") - 1),
            disk.end());
  std::vector<uint8_t> head(disk.begin(), disk.begin() + 85);
  // Applying the same key again undoes the scrambling. It starts at byte 4, behind the signature
  // and flags, and works on two-byte units: 81 bytes are 40 pairs plus one left over, which is
  // byte 84, the second half of the checksum.
  owner_scramble(owner_key_derive("DR SMITH"), head.data() + 4, 81);
  EXPECT_EQ(head[84], disk[84]);  // the odd last byte stays plain
  uint16_t stored = get_u16(head.data() + 83);
  // The checksum covers the unscrambled header with its own two bytes at zero, so they are cleared
  // once the stored value has been saved.
  put_u16(head.data() + 83, 0);
  EXPECT_EQ(datafile_header_checksum(head.data()), stored);
  uint8_t plain[85];
  c.header.encode(plain);
  // Compares bytes 4 to 82 and stops before the checksum at 83.
  EXPECT_TRUE(std::equal(head.begin() + 4, head.begin() + 83, plain + 4));

  // Read with the right owner ID and written back: the same bytes.
  DataFileControl r;
  r.path = path;
  r.owner_id = "DR SMITH";
  r.handle = file_open(path, kOpenReadWrite);
  ASSERT_EQ(datafile_read_layout(r), OpenStatus::kOpened);
  EXPECT_EQ(r.header.checksum, stored);
  EXPECT_EQ(fixed_text_str(r.header.record_label), "PATIENT");
  // The read left the position behind the layout, so identical bytes afterwards also show that
  // writing starts again at the beginning of the file.
  ASSERT_EQ(datafile_write_layout(r), 0);
  ASSERT_EQ(file_close(r.handle), 0);
  EXPECT_EQ(slurp(path), disk);

  // A wrong and an empty owner ID.
  for (auto [id, want] : {std::pair{"DR SMITT", OpenStatus::kOwnerIdWrong},
                          std::pair{"", OpenStatus::kOwnerIdMissing}}) {
    // A fresh control block for each ID, so that nothing from an earlier read can fill the fields
    // that must stay empty after a refusal.
    DataFileControl w;
    w.owner_id = id;
    w.handle = file_open(path, kOpenRead);
    EXPECT_EQ(datafile_read_layout(w), want) << id;
    EXPECT_EQ(w.status, want);
    EXPECT_EQ(w.handle, kNoFile);
    EXPECT_TRUE(w.fields.empty());
  }
  EXPECT_EQ(slurp(path), disk);
}

// The ID is summed in two-character units, low byte first, onto a start value: "AB" adds 0x4241. A
// leftover odd character is ignored, so "A" adds nothing and "ABC" equals "AB". The sum wraps at
// 16 bits: 0xFFFF + 0xFFFF = 0x1FFFE, kept as 0xFFFE.
TEST(OwnerKey, DerivationAndScrambling) {
  EXPECT_EQ(owner_key_derive("A"), kOwnerKeyBase);
  EXPECT_EQ(owner_key_derive(""), kOwnerKeyBase);
  EXPECT_EQ(owner_key_derive("AB"), uint16_t(kOwnerKeyBase + 0x4241));
  EXPECT_EQ(owner_key_derive("ABC"), owner_key_derive("AB"));
  EXPECT_EQ(owner_key_derive("\xFF\xFF\xFF\xFF", 0), uint16_t(0xFFFE));  // modulo 65,536
  EXPECT_EQ(owner_key_derive("AB", 0x1000), uint16_t(0x1000 + 0x4241));

  uint8_t buf[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
  owner_scramble(0xA55A, buf, 5);
  // The key's low byte goes to the first byte of each pair and its high byte to the second: 0x01 ^
  // 0x5A = 0x5B and 0x02 ^ 0xA5 = 0xA7. The fifth byte has no partner and stays as it is.
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 5), (std::vector<uint8_t>{0x5B, 0xA7, 0x59, 0xA1, 0x05}));
  owner_scramble(0xA55A, buf, 5);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST(DataFileFormat, EncryptScramblesRecordDataOnly) {
  DataFileControl c = sample(DataFileFlags::kOwner | DataFileFlags::kEncrypt, "KEY");
  std::vector<uint8_t> rec(49, 'a');
  RecordPrefix{RecordStatus::kDeleted | RecordStatus::kConverted, 77}.encode(rec.data());
  std::vector<uint8_t> orig = rec;
  datafile_crypt_record(c, rec.data());
  // The 5-byte prefix has to stay readable, so that status and link can be used without decrypting
  // the record.
  EXPECT_TRUE(std::equal(rec.begin(), rec.begin() + 5, orig.begin()));
  EXPECT_NE(rec, orig);
  datafile_crypt_record(c, rec.data());
  EXPECT_EQ(rec, orig);
  RecordPrefix p = RecordPrefix::decode(rec.data());
  EXPECT_TRUE(RecordStatus::deleted(p.status));
  EXPECT_EQ(p.link, 77u);

  c.header.flags = DataFileFlags::kOwner;  // OWNER alone leaves records plain
  datafile_crypt_record(c, rec.data());
  EXPECT_EQ(rec, orig);
}

// When several things are wrong with a file, the order of the checks decides the status: header
// length, then signature, then owner ID, then the locked bit, then the descriptors. Cases named
// "before" carry two faults and expect the one checked first, so reordering the checks in the
// reader breaks them.
TEST(DataFileFormat, StatusOrderOfReadLayout) {
  const uint16_t owner = DataFileFlags::kSystemFile | DataFileFlags::kOwner;
  const uint16_t locked = owner | DataFileFlags::kLocked;
  const std::vector<uint8_t> good = layout_bytes(sample(owner, "ID"));
  const std::vector<uint8_t> lockd = layout_bytes(sample(locked, "ID"));
  const std::vector<uint8_t> plain = layout_bytes(sample(DataFileFlags::kSystemFile));
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  auto sig = [](std::vector<uint8_t> b, uint16_t s) {
    put_u16(b.data(), s);
    return b;
  };
  // The two arrays take the last 10 + 18 = 28 bytes, so cutting 28 + 3 from the end lands inside
  // the last picture.
  const size_t end = good.size();
  // The ID "IDX" opens a file written with "ID" because the odd third character does not enter the
  // key.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* owner_id;
    OpenStatus want;
  } cases[] = {
      {"empty file", {}, "ID", OpenStatus::kBadLayout},
      {"short header", cut(good, 84), "", OpenStatus::kBadLayout},
      {"older format before owner", sig(good, 0x3243), "", OpenStatus::kOldFormat},
      {"older format before short layout", cut(sig(plain, 0x3243), 90), "", OpenStatus::kOldFormat},
      {"other signature", sig(good, 0x3344), "ID", OpenStatus::kBadLayout},
      {"owner ID missing", good, "", OpenStatus::kOwnerIdMissing},
      {"owner ID wrong", good, "IE", OpenStatus::kOwnerIdWrong},
      {"owner ID wrong before locked", lockd, "XX", OpenStatus::kOwnerIdWrong},
      {"owner ID missing before locked", lockd, "", OpenStatus::kOwnerIdMissing},
      {"locked before descriptors", cut(lockd, 85), "ID", OpenStatus::kLocked},
      {"short in fields", cut(good, 85 + 27 * 7 - 1), "ID", OpenStatus::kBadLayout},
      {"short in keys", cut(good, 85 + 27 * 7 + 19 + 3), "ID", OpenStatus::kBadLayout},
      {"short in components", cut(good, 85 + 27 * 7 + 19 + 2), "ID", OpenStatus::kBadLayout},
      {"short in pictures", cut(good, end - 28 - 3), "ID", OpenStatus::kBadLayout},
      {"short in arrays", cut(good, end - 1), "ID", OpenStatus::kBadLayout},
      {"whole", good, "ID", OpenStatus::kOpened},
      {"whole, owner ID of odd length", good, "IDX", OpenStatus::kOpened},
      {"plain file ignores the owner ID", plain, "ANY", OpenStatus::kOpened},
  };
  for (const auto& c : cases) {
    OpenStatus s;
    // Starts at a value that matches neither expectation, so a count that was not filled in makes
    // the case fail.
    size_t open_after = 99;
    DataFileControl r = read_bytes(c.bytes, c.owner_id, &s, &open_after);
    EXPECT_EQ(s, c.want) << c.what;
    EXPECT_EQ(r.status, c.want) << c.what;
    if (c.want == OpenStatus::kOpened) {
      EXPECT_EQ(open_after, 1u) << c.what;
      EXPECT_EQ(r.fields.size(), 7u) << c.what;
    } else {
      EXPECT_EQ(open_after, 0u) << c.what;
      EXPECT_EQ(r.handle, kNoFile) << c.what;
      EXPECT_TRUE(r.fields.empty() && r.keys.empty() && r.components.empty()) << c.what;
    }
  }
}

// Each case spoils one value of a valid layout with 44 data bytes. Nine flag elements from offset
// 36 end at 45, and a 20-byte component at offset 30 ends at 50. The writer accepts these layouts,
// as layout_bytes expects, so the refusal comes from the reader. Cases that resize a dimension
// list or picture set the counts again, because the writer rejects a block whose counts disagree
// with its lists.
TEST(DataFileFormat, LayoutsThatDoNotAddUpAreStatus4) {
  struct Case {
    const char* what;
    std::function<void(DataFileControl&)> spoil;
  } cases[] = {
      {"record length below 6", [](auto& c) { c.header.record_length = 5; }},
      {"field past the record", [](auto& c) { c.fields[0].length = 45; }},
      {"field offset past the record", [](auto& c) { c.fields[1].offset = 60000; }},
      {"array field past the record", [](auto& c) { c.arrays[0].dimensions[0].count = 9; }},
      {"array stride past the record", [](auto& c) { c.arrays[1].dimensions[0] = {2, 100}; }},
      {"component past the record", [](auto& c) { c.components[0].offset = 30; }},
      {"component of no field", [](auto& c) { c.components[3].field_number = 8; }},
      {"component field number 0", [](auto& c) { c.components[3].field_number = 0; }},
      {"key length not the sum", [](auto& c) { c.keys[1].key_length = 23; }},
      {"picture number out of range", [](auto& c) { c.fields[4].picture_number = 3; }},
      {"array number out of range", [](auto& c) { c.fields[5].array_number = 3; }},
      {"no dimension", [](auto& c) { c.arrays[0].dimensions.clear(); datafile_set_counts(c); }},
      {"17 dimensions",
       [](auto& c) {
         // Dimensions of one element and stride 0 add no bytes to the field, so it still fits in
         // the record and only their number can be refused.
         c.arrays[1].dimensions.assign(17, {1, 0});
         datafile_set_counts(c);
       }},
      {"picture of 257 bytes",
       [](auto& c) {
         // The stored form is one byte longer than these 256 characters, just as "@s10" takes five
         // bytes.
         c.pictures[0] = PictureDescriptor::from_text(std::string(256, 'X'));
         datafile_set_counts(c);
       }},
  };
  for (const auto& c : cases) {
    DataFileControl ctl = sample(DataFileFlags::kSystemFile);
    c.spoil(ctl);
    OpenStatus s;
    read_bytes(layout_bytes(ctl), "", &s);
    EXPECT_EQ(s, OpenStatus::kBadLayout) << c.what;
  }

  // Keys of 245 and 246 bytes, their components summing up right.
  for (auto [len, want] : {std::pair{45, OpenStatus::kOpened}, std::pair{46, OpenStatus::kBadLayout}}) {
    DataFileControl big = sample(DataFileFlags::kSystemFile);
    // With 300 data bytes the new fields end at 289 or 290, well inside the record, so the key
    // length alone separates the two outcomes.
    big.header.record_length = 5 + 300;
    big.fields.push_back(field("MAS:NOTE", 3, 44, 200));
    big.fields.push_back(field("MAS:MORE", 3, 244, uint16_t(len)));
    add_key(big, "MAS:NOTE_KEY", 0x30, {8, 9});
    datafile_set_counts(big);
    OpenStatus s;
    read_bytes(layout_bytes(big), "", &s);
    EXPECT_EQ(s, want) << 200 + len;
  }

  // A first-record offset other than the formula.
  std::vector<uint8_t> b = layout_bytes(sample(DataFileFlags::kSystemFile));
  // The first-record offset sits at byte 21 of the header and is not scrambled in a file without
  // an owner, so it can be patched directly.
  put_u32(b.data() + 21, get_u32(b.data() + 21) + 1);
  // One more byte makes the file long enough for the raised offset, so it cannot be refused merely
  // for being too short.
  b.push_back(0);
  OpenStatus s;
  read_bytes(b, "", &s);
  EXPECT_EQ(s, OpenStatus::kBadLayout);
}

// A layout goes out as one write for the header and one per descriptor, 19 for the sample. Making
// each of them fail in turn shows that an error at any point is passed on and ends the writing.
TEST(DataFileFormat, ShortWritesAreCode5) {
  DataFileControl c = sample(DataFileFlags::kSystemFile | DataFileFlags::kOwner, "ID");
  const int writes = 1 + 7 + 3 + 4 + 2 + 2;  // header, fields, keys, components, pictures, arrays
  for (int n = 1; n <= writes; ++n) {
    MemFileIo mem;
    // A new fault layer per round, so that its call counter starts from zero.
    FaultFileIo faults(mem);
    ScopedFileIo use(faults);
    c.handle = file_create("F.DAT");
    faults.short_at(FileOp::kWrite, n, 1);
    EXPECT_EQ(datafile_write_layout(c), -1) << n;
    EXPECT_EQ(file_last_error(), 5) << n;
    EXPECT_EQ(faults.calls(FileOp::kWrite), n) << "stops at the first failed write";
    file_close(c.handle);
  }
  MemFileIo mem;
  FaultFileIo faults(mem);
  ScopedFileIo use(faults);
  c.handle = file_create("F.DAT");
  faults.short_at(FileOp::kWrite, 1, 84);
  EXPECT_EQ(datafile_write_header(c), -1);
  EXPECT_EQ(file_last_error(), 5);
  faults.fail_at(FileOp::kSeek, 2, EBADF);
  EXPECT_EQ(datafile_write_header(c), -1);
  EXPECT_EQ(file_last_error(), 6);
  EXPECT_EQ(datafile_write_layout(c), 0);
  // One short header write, none after the failed seek, and 19 for the complete layout make 20.
  EXPECT_EQ(faults.calls(FileOp::kWrite), 1 + writes);  // the failed seek wrote nothing
  file_close(c.handle);
}

TEST(DataFileFormat, InconsistentControlBlockIsNotWritten) {
  MemFileIo mem;
  ScopedFileIo use(mem);
  DataFileControl c = sample(DataFileFlags::kSystemFile);
  // The header still says seven fields while the list now has six. The mismatch is found before
  // the first write, so the file stays empty.
  c.fields.pop_back();  // counts no longer match
  c.handle = file_create("F.DAT");
  EXPECT_EQ(datafile_write_layout(c), -1);
  EXPECT_EQ(file_last_error(), 13);
  file_close(c.handle);
  EXPECT_TRUE(mem.contents("F.DAT").empty());
}

// The reader treats a read that returns too few bytes like a truncated file and closes the handle
// itself, which is why no close follows in the loop.
TEST(DataFileFormat, ShortReadIsStatus4) {
  std::vector<uint8_t> bytes = layout_bytes(sample(DataFileFlags::kSystemFile));
  for (int n : {1, 2, 9}) {
    MemFileIo mem;
    FaultFileIo faults(mem);
    ScopedFileIo use(faults);
    mem.add_file("F.DAT", bytes);
    DataFileControl r;
    r.handle = file_open("F.DAT", kOpenRead);
    faults.short_at(FileOp::kRead, n, 3);
    EXPECT_EQ(datafile_read_layout(r), OpenStatus::kBadLayout) << n;
    EXPECT_EQ(mem.open_count(), 0u);
  }
}

// Unlocking works from the path and opens the file itself, since the refused read has already
// closed the handle. The control block keeps its header and owner ID from that read, and unlocking
// leaves no file open whether it succeeds or fails.
TEST(DataFileFormat, UnlockClearsTheLockedBit) {
  MemFileIo mem;
  ScopedFileIo use(mem);
  mem.add_dir("D");
  DataFileControl w = sample(DataFileFlags::kSystemFile | DataFileFlags::kOwner | DataFileFlags::kLocked, "ID");
  w.handle = file_create("D/SERVICE.DAT");
  ASSERT_EQ(datafile_write_layout(w), 0);
  file_close(w.handle);

  DataFileControl r;
  r.path = "D/SERVICE.DAT";
  r.owner_id = "ID";
  r.handle = file_open(r.path, kOpenReadWrite);
  ASSERT_EQ(datafile_read_layout(r), OpenStatus::kLocked);
  EXPECT_TRUE(r.fields.empty());

  DataFileControl bad = r;
  // Nine characters before the dot are one too many for an 8.3 name. The file does not exist
  // either, so this status shows that the name is checked before opening.
  bad.path = "D/SERVICES1.DAT";
  EXPECT_EQ(datafile_unlock(bad), OpenStatus::kInvalidName);
  bad.path = "D/NONE.DAT";
  EXPECT_EQ(datafile_unlock(bad), OpenStatus::kOpenFailed);
  {
    // Confined to this block so that the later, successful unlock runs on the plain in-memory
    // layer again.
    FaultFileIo faults(mem);
    ScopedFileIo use_faults(faults);
    faults.short_at(FileOp::kWrite, 1, 10);
    bad.path = r.path;
    EXPECT_EQ(datafile_unlock(bad), OpenStatus::kOpenFailed);
  }

  EXPECT_EQ(datafile_unlock(r), OpenStatus::kOpened);
  EXPECT_FALSE(r.header.has(DataFileFlags::kLocked));
  EXPECT_EQ(mem.open_count(), 0u);
  r.handle = file_open(r.path, kOpenReadWrite);
  ASSERT_EQ(datafile_read_layout(r), OpenStatus::kOpened);
  EXPECT_EQ(r.fields.size(), 7u);
  file_close(r.handle);
  // Unlocking an unlocked file does nothing.
  EXPECT_EQ(datafile_unlock(r), OpenStatus::kOpened);
}

TEST(DataFileFormat, StampCreatedTakesTheClock) {
  StandardDate d = date_from_parts(12, 21, 2026);
  StandardTime t = time_from_parts(16, 30, 5, 25);
  FixedClock clock(d, t);
  // The clock is a local object installed by address, so it has to be removed again before the
  // test returns.
  set_clock(&clock);
  DataFileControl c;
  datafile_stamp_created(c);
  EXPECT_EQ(c.header.created_date, uint32_t(d));
  EXPECT_EQ(c.header.created_time, uint32_t(t));
  clock.set(-1, t);  // a date the format cannot hold
  datafile_stamp_created(c);
  EXPECT_EQ(c.header.created_date, 0u);
  set_clock(nullptr);
}

// Fixes the position, width and byte order of header fields. Multi-byte values are built from
// differing bytes, so a swapped or shifted one shows up.
TEST(DataFileFormat, HeaderBytesAtTheirOffsets) {
  DataFileHeader h;
  h.flags = 0x00A8;
  h.key_count = 4;
  h.record_count = 0x01020304;
  h.field_count = 0x0506;
  h.record_length = 0x0708;
  h.first_record_offset = 0x090A0B0C;
  h.deleted_head = 0x11223344;
  h.record_label = fixed_text<12>("REC");
  h.memo_label = fixed_text<12>("NOTES");
  h.file_prefix = fixed_text<3>("IN");
  h.memo_length = 200;
  h.created_time = 0xAABBCCDD;
  // Encoding stores the checksum as given and does not compute it.
  h.checksum = 0xBEEF;
  uint8_t b[85];
  h.encode(b);
  EXPECT_EQ(get_u16(b + 0), 0x3343);
  EXPECT_EQ(get_u16(b + 2), 0x00A8);
  EXPECT_EQ(b[4], 4);
  EXPECT_EQ(get_u32(b + 5), 0x01020304u);
  EXPECT_EQ(get_u16(b + 13), 0x0506);
  EXPECT_EQ(get_u16(b + 19), 0x0708);
  EXPECT_EQ(get_u32(b + 21), 0x090A0B0Cu);
  EXPECT_EQ(get_u32(b + 33), 0x11223344u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 37), 12), "REC         ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 49), 12), "NOTES       ");
  // The two three-character prefixes lie side by side. The record prefix was not set and still
  // comes out as spaces, just like the padding of the shorter texts.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 61), 6), "IN    ");
  EXPECT_EQ(get_u16(b + 67), 200);
  EXPECT_EQ(get_u32(b + 75), 0xAABBCCDDu);
  EXPECT_EQ(get_u16(b + 83), 0xBEEF);
  uint8_t again[85];
  DataFileHeader::decode(b).encode(again);
  // The round trip over all 85 bytes also covers the fields that are not compared one by one
  // above.
  EXPECT_TRUE(std::equal(b, b + 85, again));
}

}  // namespace
}  // namespace zano
