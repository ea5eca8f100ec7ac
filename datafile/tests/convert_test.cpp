/*
 * Converts small data files built on the spot and checks the bytes, memos, keys and leftover files
 * that result. A test describes a layout with a FileDeclaration, make() writes sample records with
 * it, convert() opens that file as input and runs datafile_convert towards a second layout, and
 * read_all() reopens the result the way a program would. Each fixture test works in its own
 * temporary directory. The kill and failure tests first count the renames or unlinks of an
 * undisturbed run, then repeat the conversion from a fresh file with a fault at each one.
 */
#include "datafile/convert.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/field_types.h"
#include "datafile/memo.h"
#include "datafile/station_lock.h"

namespace zano {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A patient-like layout: name, number, city, and a memo.
FileDeclaration patients(const std::string& path, uint16_t name_len = 20, uint16_t city_len = 10,
                         uint16_t memo_len = 100) {
  FileDeclaration d;
  d.path = path;
  d.flags = DataFileFlags::kSystemMemoFile;
  d.record_label = "PATIENT";
  d.memo_label = "NOTES";
  d.memo_length = memo_len;
  d.file_prefix = "MAS";
  d.record_prefix = "MAS";
  d.record_size = uint16_t(name_len + 4 + city_len);
  d.fields = {{"PT_LNAME", 3, 0, name_len, 0, 0, 0, ""},
              {"PT_NO", 1, name_len, 4, 0, 0, 0, ""},
              {"CITY", 3, uint16_t(name_len + 4), city_len, 0, 0, 0, ""}};
  // Field 2 counts from 1, so the key is on PT_NO. DuplicatesOfAUniqueKeyAreShown depends on this
  // when it gives two records the same number.
  d.keys = {{"ID_KEY", KeyFlags::kDup | KeyFlags::kNoCase, {2}}};
  return d;
}

struct Rec {
  std::string name;
  int32_t number;
  std::string city;
  bool deleted = false;
  std::string memo;
};

// Records 3 and 7 are deleted and the odd ones carry memos, so only records 1 and 5 are live with
// a memo. That is where the "1 of 2 Memos" text of a later test comes from.
std::vector<Rec> sample() {
  std::vector<Rec> r;
  for (int i = 1; i <= 8; ++i)
    r.push_back({"NAME" + std::to_string(i), 100 + i, "CITY" + std::to_string(i), i == 3 || i == 7,
                 i % 2 ? "memo of record " + std::to_string(i) : ""});
  return r;
}

// Records as a caller sees them through a layout: text of each field.
struct Seen {
  uint8_t status;
  // Bytes 1 to 4 of the record: the memo link in a live record, the next record number of the
  // deleted chain in a deleted one.
  uint32_t link;
  std::string memo;
};

class ConvertTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    char tmpl[] = "/tmp/zano_convert_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string at(const std::string& n) const { return (dir / n).string(); }

  // Writes the file of the declaration with the records; memos are written
  // last record first, so that memo block numbers differ from those of a
  // file written in record order.
  void make(const FileDeclaration& d, const std::vector<Rec>& recs) {
    DataFileControl c;
    ASSERT_EQ(datafile_layout_from_declaration(d, c), 0);
    ASSERT_EQ(datafile_create(c, memo_file_path(c.path), false), 0);
    const size_t len = c.header.record_length;
    std::vector<std::vector<uint8_t>> rows(recs.size(), std::vector<uint8_t>(len, 0));
    for (size_t i = recs.size(); i-- > 0;) {
      uint8_t* r = rows[i].data();
      record_blank(c, r);
      // Field offsets count from the end of the 5-byte prefix, one status byte and a four-byte
      // link, hence the r + 5. The name is copied at its full size and has to fit its field; the
      // city is cut to its field.
      std::memcpy(r + 5 + c.fields[0].offset, recs[i].name.data(), recs[i].name.size());
      put_u32(r + 5 + c.fields[1].offset, uint32_t(recs[i].number));
      std::memcpy(r + 5 + c.fields[2].offset, recs[i].city.data(),
                  std::min<size_t>(recs[i].city.size(), c.fields[2].length));
      if (!recs[i].memo.empty() && c.memo_handle != kNoFile) {
        std::fill(c.memo_buffer.begin(), c.memo_buffer.end(), uint8_t(' '));
        std::memcpy(c.memo_buffer.data(), recs[i].memo.data(), recs[i].memo.size());
        ASSERT_EQ(memo_write(c.memo_handle, c, r), 0);
      }
    }
    uint32_t head = 0;
    for (size_t i = 0; i < recs.size(); ++i) {
      uint8_t* r = rows[i].data();
      if (recs[i].deleted) {
        r[0] = RecordStatus::kDeleted;
        // The chain takes over the link bytes, so a deleted record no longer points at the memo
        // written for it above. With sample(), record 3 gets 0 and record 7 gets 3, and head ends
        // at 7.
        put_u32(r + 1, head);
        head = uint32_t(i + 1);
        ++c.header.deleted_count;
      } else {
        if (!c.header.first_live_record) c.header.first_live_record = uint32_t(i + 1);
        c.header.last_live_record = uint32_t(i + 1);
      }
      // Scrambling comes last, once the status, link and fields are final. The same call turns the
      // bytes back into text, as the owner test does after reading.
      datafile_crypt_record(c, r);
      ASSERT_EQ(file_write(c.handle, r, len), 0);
    }
    c.header.deleted_head = head;
    c.header.record_count = uint32_t(recs.size());
    // The counts, live bounds and chain head gathered in the loop reach the file only with this
    // write, so it has to come after the loop and before the close.
    ASSERT_EQ(datafile_write_header(c), 0);
    datafile_close(c);
  }

  // The new layout, as a program's empty file carries it.
  DataFileControl layout(const FileDeclaration& d) {
    DataFileControl c;
    EXPECT_EQ(datafile_layout_from_declaration(d, c), 0);
    return c;
  }

  // Every record of a file: prefix and memo text (trailing blanks dropped).
  std::vector<Seen> read_all(const std::string& path, DataFileControl* layout_out = nullptr) {
    DataFileControl c;
    c.path = path;
    std::vector<Seen> out;
    EXPECT_EQ(datafile_open(c, true), OpenStatus::kOpened) << path;
    if (c.handle == kNoFile) return out;
    // Records are taken as stored, with no datafile_crypt_record call, so this suits unencrypted
    // files; the owner test reads its file itself.
    std::vector<uint8_t> r(c.header.record_length);
    file_seek(c.handle, c.header.first_record_offset, 0);
    for (uint32_t n = 1; n <= c.header.record_count; ++n) {
      EXPECT_EQ(file_read(c.handle, r.data(), r.size()), long(r.size()));
      Seen s{r[0], get_u32(r.data() + 1), ""};
      if (c.memo_handle != kNoFile && !RecordStatus::deleted(r[0])) {
        EXPECT_EQ(memo_read(c.memo_handle, c, r.data()), 0);
        s.memo.assign(c.memo_buffer.begin(), c.memo_buffer.end());
        while (!s.memo.empty() && s.memo.back() == ' ') s.memo.pop_back();
      }
      out.push_back(s);
    }
    if (layout_out) {
      *layout_out = c;
      // The handles are cleared in the copy because datafile_close below ends them; the caller
      // gets the header and fields only to look up offsets and counts.
      layout_out->handle = kNoFile;
      layout_out->memo_handle = kNoFile;
    }
    datafile_close(c);
    return out;
  }

  // Opens `path` as a conversion input.
  bool open_input(DataFileControl& in, const std::string& path) {
    in.path = path;
    return datafile_open_input(in, nullptr) == 1;
  }

  // Whether this rewrites the input or makes a new file rests on the path inside out. The input
  // stays open through datafile_convert, since the job only points at it, and is closed before
  // returning so that tests can read the files afterwards.
  ConvertResult convert(const std::string& in_path, DataFileControl out, ConvertPrompt* prompt = nullptr) {
    DataFileControl in;
    EXPECT_TRUE(open_input(in, in_path));
    ConvertJob job;
    job.input = &in;
    job.output = std::move(out);
    job.prompt = prompt;
    ConvertResult r = datafile_convert(job);
    datafile_close(in);
    return r;
  }
};

struct Recorder : ConvertPrompt {
  std::vector<std::string> shown;
  std::vector<std::string> asked;
  std::vector<std::string> notified;
  bool answer = true;
  int progress_calls = 0;
  void show(std::string_view t) override { shown.emplace_back(t); }
  bool ask_continue(std::string_view a, std::string_view b) override {
    asked.push_back(std::string(a) + "|" + std::string(b));
    return answer;
  }
  void notify(std::string_view t, std::string_view a, std::string_view b) override {
    notified.push_back(std::string(t) + "|" + std::string(a) + "|" + std::string(b));
  }
  void progress(std::string_view t) override {
    // Other progress texts are let through uncounted, so the total is the number of record steps:
    // 8 for the sample when fields are converted, 0 when the layout is unchanged.
    if (t.substr(0, convert_text::kConvertingRecord.size()) == convert_text::kConvertingRecord) ++progress_calls;
  }
};

TEST(ConvertPairingTest, LabelsPrefixesAndNewFields) {
  DataFileControl in, out;
  in.header.file_prefix = fixed_text<3>("OLD");
  in.header.record_prefix = fixed_text<3>("REC");
  out.header.file_prefix = fixed_text<3>("MAS");
  auto field = [](const char* label) {
    FieldDescriptor f;
    f.type = 3;
    f.label = fixed_text<16>(label);
    return f;
  };
  in.fields = {field("OLD:NAME"), field("MAS:CITY"), field("REC:ZIP"), field("OTHER:PHONE"), field("MAS:ZIP")};
  out.fields = {field("MAS:NAME"), field("MAS:CITY"), field(""), field("MAS:ZIP"), field("MAS:PHONE"),
                field("MAS:NEW")};
  // Each plan entry is the 1-based number of the input field that feeds that output field, 0 for
  // none. MAS:NAME takes field 1 because OLD and MAS are the file prefixes of their own sides and
  // the names after them match.
  ConversionPlan plan = conversion_plan_build(in, out);
  // Same label first (MAS:ZIP is in 5 though REC:ZIP comes earlier by prefix);
  // OTHER is no prefix of the input file, so PHONE stays unpaired.
  EXPECT_EQ(plan, (ConversionPlan{1, 2, 0, 5, 0, 0}));
  EXPECT_EQ(conversion_feed_text(in, out, plan, 0), "OLD:NAME");
  EXPECT_EQ(conversion_feed_text(in, out, plan, 2), "(No Label)");
  EXPECT_EQ(conversion_feed_text(in, out, plan, 5), "(New Field)");
}

TEST_F(ConvertTest, DecisionTexts) {
  struct Case {
    uint16_t name_len, memo_len;
    bool same_path;
    std::string_view text;
  } cases[] = {
      {20, 100, true, convert_text::kLayoutUnchanged},
      {20, 100, false, convert_text::kLayoutUnchanged},  // memos copied, records as they are
      {30, 100, true, convert_text::kRecords},
      {20, 150, true, convert_text::kMemos},
      {30, 150, true, convert_text::kRecordsAndMemos},
  };
  DataFileControl in = layout(patients(at("A.DAT")));
  for (const Case& c : cases) {
    DataFileControl out = layout(patients(at("A.DAT"), c.name_len, 10, c.memo_len));
    // The same-path flag is handed in, so both layouts can keep the name A.DAT even in the row
    // that stands for a copy. A wider name alone touches the records, a longer memo alone the
    // memos.
    ConversionDecisions d = conversion_decide(in, out, conversion_plan_build(in, out), c.same_path);
    EXPECT_EQ(conversion_decision_text(d), c.text) << c.name_len << " " << c.memo_len;
    EXPECT_EQ(d.copy_memos, !c.same_path && c.memo_len == 100);
  }
}

TEST_F(ConvertTest, UnchangedLayoutOnlyStatusBytesDiffer) {
  make(patients(at("A.DAT")), sample());
  const std::vector<uint8_t> before = slurp(at("A.DAT"));
  const std::vector<uint8_t> memo_before = slurp(at("A.MEM"));
  Recorder p;
  ConvertResult r = convert(at("A.DAT"), layout(patients(at("a.dat"))), &p);  // other spelling: the same file
  ASSERT_EQ(r.status, ConvertStatus::kDone) << r.message;
  EXPECT_TRUE(r.replaced);
  EXPECT_EQ(p.shown.front(), convert_text::kLayoutUnchanged);
  EXPECT_EQ(p.progress_calls, 0);
  const std::vector<uint8_t> after = slurp(at("A.DAT"));
  DataFileControl c;
  std::vector<Seen> seen = read_all(at("A.DAT"), &c);
  ASSERT_EQ(after.size(), before.size());
  const size_t first = c.header.first_record_offset, len = c.header.record_length;
  // The layout but for the creation stamp is the same; every record's bytes
  // too except its status byte.
  for (size_t i = first; i < after.size(); ++i) {
    // Offset 0 within each record is the status byte, left out here and checked on its own below.
    // The link bytes are compared, so the deleted chain has to come out with the same numbers.
    if ((i - first) % len != 0) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  ASSERT_EQ(seen.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(seen[i].status, (i == 2 || i == 6) ? 0x11 : 0x01) << i;
  // Chain 7 -> 3 -> 0 and the live bounds, in file order.
  EXPECT_EQ(c.header.deleted_head, 7u);
  EXPECT_EQ(seen[6].link, 3u);
  EXPECT_EQ(seen[2].link, 0u);
  EXPECT_EQ(c.header.deleted_count, 2u);
  EXPECT_EQ(c.header.first_live_record, 1u);
  EXPECT_EQ(c.header.last_live_record, 8u);
  EXPECT_EQ(slurp(at("A.MEM")), memo_before);  // used unchanged
  EXPECT_EQ(seen[0].memo, "memo of record 1");
  EXPECT_TRUE(fs::exists(at("A.K01")));
  EXPECT_FALSE(fs::exists(at("A.T00")));
  EXPECT_FALSE(fs::exists(at("A.M00")));
}

TEST_F(ConvertTest, WidenedAndNarrowedFieldsToANewFile) {
  std::vector<Rec> recs = sample();
  recs[1].city = "SPRINGFLD1";
  make(patients(at("A.DAT")), recs);
  const std::vector<uint8_t> before = slurp(at("A.DAT"));
  Recorder p;
  // Name 20 -> 30 bytes, city 10 -> 4; a new memo file beside the new file.
  ConvertResult r = convert(at("A.DAT"), layout(patients(at("B.DAT"), 30, 4)), &p);
  ASSERT_EQ(r.status, ConvertStatus::kDone) << r.message;
  EXPECT_FALSE(r.replaced);
  EXPECT_TRUE(r.decisions.convert_fields);
  EXPECT_TRUE(r.decisions.copy_memos);
  EXPECT_EQ(p.progress_calls, 8);
  EXPECT_EQ(slurp(at("A.DAT")), before);
  DataFileControl c;
  std::vector<Seen> seen = read_all(at("B.DAT"), &c);
  ASSERT_EQ(seen.size(), 8u);
  // Prefix 5, name 30, number 4 and city 4 make 43 bytes; behind the prefix the number then sits
  // at offset 30 and the city at 34.
  EXPECT_EQ(c.header.record_length, 5 + 30 + 4 + 4);
  std::vector<uint8_t> bytes = slurp(at("B.DAT"));
  const uint8_t* rec2 = bytes.data() + c.header.first_record_offset + c.header.record_length;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec2 + 5), 30), "NAME2" + std::string(25, ' '));
  EXPECT_EQ(get_u32(rec2 + 5 + 30), 102u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec2 + 5 + 34), 4), "SPRI");
  EXPECT_EQ(seen[4].memo, "memo of record 5");
  EXPECT_EQ(seen[6].status, 0x11);
  EXPECT_TRUE(fs::exists(at("B.MEM")));
  EXPECT_TRUE(fs::exists(at("B.K01")));
}

TEST_F(ConvertTest, ArraysBoundEveryDimension) {
  // Input: LONG VAL[2][3] and LONG ONE[3]; output: LONG VAL[3][2] and a scalar ONE.
  FileDeclaration a;
  a.path = at("ARR.DAT");
  a.file_prefix = "ARR";
  a.record_size = 24 + 12;
  // Each dimension is a count and a byte stride: VAL has 2 rows of 12 bytes with 3 elements of 4,
  // 24 in all, and ONE has 3 of 4, which gives the 36-byte record. The second to last value of a
  // field picks its array, counted from 1, and 0 means a scalar.
  a.arrays = {{0, 0, {{2, 12}, {3, 4}}}, {0, 0, {{3, 4}}}};
  a.fields = {{"VAL", 1, 0, 4, 0, 0, 1, ""}, {"ONE", 1, 24, 4, 0, 0, 2, ""}};
  DataFileControl c;
  ASSERT_EQ(datafile_layout_from_declaration(a, c), 0);
  ASSERT_EQ(datafile_create(c, "", true), 0);
  std::vector<uint8_t> rec(c.header.record_length, 0);
  for (int i = 0; i < 6; ++i) put_u32(rec.data() + 5 + 4 * i, uint32_t(10 * (i / 3) + i % 3 + 1));  // 1 2 3 / 11 12 13
  for (int i = 0; i < 3; ++i) put_u32(rec.data() + 5 + 24 + 4 * i, uint32_t(7 + i));
  ASSERT_EQ(file_write(c.handle, rec.data(), rec.size()), 0);
  c.header.record_count = 1;
  c.header.first_live_record = c.header.last_live_record = 1;
  ASSERT_EQ(datafile_write_header(c), 0);
  datafile_close(c);

  FileDeclaration b = a;
  b.path = at("ARR2.DAT");
  b.record_size = 24 + 4;
  b.arrays = {{0, 0, {{3, 8}, {2, 4}}}};
  b.fields = {{"VAL", 1, 0, 4, 0, 0, 1, ""}, {"ONE", 1, 24, 4, 0, 0, 0, ""}};
  ConvertResult r = convert(at("ARR.DAT"), layout(b));
  ASSERT_EQ(r.status, ConvertStatus::kDone) << r.message;
  std::vector<uint8_t> bytes = slurp(at("ARR2.DAT"));
  DataFileControl o;
  read_all(at("ARR2.DAT"), &o);
  const uint8_t* d = bytes.data() + o.header.first_record_offset + 5;
  // [i][j] from [i][j] while i < 2 and j < 2; row 2 has no input: blank.
  const uint32_t want[6] = {1, 2, 11, 12, 0, 0};
  // Input row 1 starts at byte 12 and output row 1 at byte 8, so 11 moves from the fourth place to
  // the third; a plain copy of the 24 bytes would give 3 there.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(get_u32(d + 4 * i), want[i]) << i;
  EXPECT_EQ(get_u32(d + 24), 7u);  // an array gives its first element
}

TEST_F(ConvertTest, FewerRecordsThanCountedIsRefusedAtTheOpenAndKeepsTheOriginal) {
  make(patients(at("A.DAT")), sample());
  // Cut the last record off: the header still counts 8. The open refuses
  // it as damaged (the rebuild recounts it), so nothing is converted from
  // a file that lost records.
  DataFileControl c;
  read_all(at("A.DAT"), &c);
  // Exactly one record length goes, so the rest still divides into whole records and only the
  // count of 8 disagrees.
  fs::resize_file(at("A.DAT"), fs::file_size(at("A.DAT")) - c.header.record_length);
  const std::vector<uint8_t> before = slurp(at("A.DAT"));
  struct Shown : OpenPrompt {
    std::vector<std::string> texts;
    void show(std::string_view t) override { texts.emplace_back(t); }
  } shown;
  DataFileControl in;
  in.path = at("A.DAT");
  EXPECT_EQ(datafile_open_input(in, &shown), -1);
  EXPECT_EQ(in.status, OpenStatus::kRecordsDamaged);
  EXPECT_EQ(shown.texts, std::vector<std::string>{std::string(open_text::kRecordsDamaged)});
  EXPECT_EQ(in.handle, kNoFile);
  EXPECT_EQ(slurp(at("A.DAT")), before);
  EXPECT_FALSE(fs::exists(at("A.T00")));
}

// A kill at every rename and unlink of a conversion that rewrites data and
// memo file: the next open finds a whole pair (the old one or the new one),
// and the next conversion leaves nothing of the killed one behind.
TEST_F(ConvertTest, AKillAtAnyRenameOrUnlinkLeavesAWholePair) {
  const std::vector<Rec> recs = sample();
  std::map<FileOp, int> calls;
  {
    make(patients(at("A.DAT")), recs);
    // This run injects nothing and only counts, so the loops below know how many renames and
    // unlinks to visit. The inner scope ends the wrapper before the real rounds start.
    FaultFileIo count(posix_file_io());
    ScopedFileIo use(count);
    ASSERT_EQ(convert(at("A.DAT"), layout(patients(at("A.DAT"), 30, 10, 150))).status, ConvertStatus::kDone);
    calls[FileOp::kRename] = count.calls(FileOp::kRename);
    calls[FileOp::kUnlink] = count.calls(FileOp::kUnlink);
  }
  for (FileOp op : {FileOp::kRename, FileOp::kUnlink}) {
    for (int n = 1; n <= calls[op]; ++n) {
      SCOPED_TRACE(std::string(op == FileOp::kRename ? "rename " : "unlink ") + std::to_string(n));
      fs::remove_all(dir);
      fs::create_directory(dir);
      make(patients(at("A.DAT")), recs);
      {
        FaultFileIo kill(posix_file_io());
        kill.kill_at(op, n);
        ScopedFileIo use(kill);
        // The result is ignored, as a process killed here would never have seen it; only what is
        // on disk afterwards counts.
        convert(at("A.DAT"), layout(patients(at("A.DAT"), 30, 10, 150)));
      }
      // This open runs on the ordinary file layer again, like the next program to start, and no
      // A.SWP journal may be left after it.
      std::vector<Seen> seen = read_all(at("A.DAT"));
      EXPECT_FALSE(fs::exists(at("A.SWP")));
      ASSERT_EQ(seen.size(), recs.size());
      for (size_t i = 0; i < recs.size(); ++i)
        if (!recs[i].deleted) {
          // The memo length may be 100 or 150 depending on which pair survived; read_all drops
          // trailing blanks, so the texts compare equal either way.
          EXPECT_EQ(seen[i].memo, recs[i].memo) << i;
        }
      // A memo length of 120 differs from both 100 and 150, so this conversion rewrites the memos
      // whichever pair it finds.
      ASSERT_EQ(convert(at("A.DAT"), layout(patients(at("A.DAT"), 30, 10, 120))).status, ConvertStatus::kDone);
      std::vector<std::string> names;
      for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"A.DAT", "A.K01", "A.MEM"}));
    }
  }
}

// A fault at every rename of a conversion that rewrites data and memo file:
// the data file under the name always reads its own memo file, and the
// original pair stays whole unless the failure came after the swap.
TEST_F(ConvertTest, FailureAtEachRenameLeavesARecoverablePair) {
  const std::vector<Rec> recs = sample();
  make(patients(at("A.DAT")), recs);
  int renames = 0;
  {
    fs::path d2 = dir / "count";
    fs::create_directory(d2);
    fs::copy_file(at("A.DAT"), d2 / "A.DAT");
    fs::copy_file(at("A.MEM"), d2 / "A.MEM");
    FaultFileIo faults(posix_file_io());
    ScopedFileIo use(faults);
    ConvertResult r = convert((d2 / "A.DAT").string(), layout(patients((d2 / "A.DAT").string(), 30, 10, 150)));
    ASSERT_EQ(r.status, ConvertStatus::kDone) << r.message;
    renames = faults.calls(FileOp::kRename);
  }
  ASSERT_GE(renames, 4);  // the old memo aside, the memo, the data file, the key file
  std::map<ConvertStatus, int> seen_status;
  for (int n = 1; n <= renames; ++n) {
    SCOPED_TRACE("rename " + std::to_string(n));
    fs::remove_all(dir);
    fs::create_directory(dir);
    make(patients(at("A.DAT")), recs);
    // Taken anew each round, because make() has just written new files and their creation stamp
    // need not match the last round's.
    const std::vector<uint8_t> data0 = slurp(at("A.DAT")), memo0 = slurp(at("A.MEM"));
    ConvertResult r;
    {
      FaultFileIo faults(posix_file_io());
      // Unlike the kill above, this one call fails with EIO and the conversion carries on, so it
      // has the chance to put names back and report a status.
      faults.fail_at(FileOp::kRename, n, EIO);
      ScopedFileIo use(faults);
      r = convert(at("A.DAT"), layout(patients(at("A.DAT"), 30, 10, 150)));
    }
    ASSERT_NE(r.status, ConvertStatus::kDone);
    ++seen_status[r.status];
    if (r.original_intact) {
      EXPECT_EQ(slurp(at("A.DAT")), data0);
      EXPECT_EQ(slurp(at("A.MEM")), memo0);
    } else {
      // Once the original is gone, the only status allowed is a failed key build: the new pair is
      // in place by then.
      EXPECT_EQ(r.status, ConvertStatus::kCannotCreateKey);
    }
    // Whichever pair stands reads the right memos.
    std::vector<Seen> seen = read_all(at("A.DAT"));
    ASSERT_EQ(seen.size(), recs.size());
    for (size_t i = 0; i < recs.size(); ++i) {
      if (!recs[i].deleted) {
        EXPECT_EQ(seen[i].memo, recs[i].memo) << i;
      }
    }
    for (auto& e : fs::directory_iterator(dir))
      EXPECT_NE(e.path().filename().string()[0], '~') << e.path();  // no backup left behind
  }
  // The swap (put back) and the key build; the temporary files are made
  // under their own names, with no rename.
  EXPECT_GE(seen_status[ConvertStatus::kCannotRename], 3);
  EXPECT_GE(seen_status[ConvertStatus::kCannotCreateKey], 1);
}

TEST_F(ConvertTest, AFileAnotherStationHasOpenIsNotRewritten) {
  make(patients(at("A.DAT")), sample());
  const std::vector<uint8_t> before = slurp(at("A.DAT"));
  // A second open stands in for another station: open file description locks belong to the open,
  // not the process, so this one conflicts even with the test's own conversion. The lock set on it
  // is the shared presence lock that StationLock::take_for_reading also sets.
  int fd = ::open(at("A.DAT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock fl {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kStationLockPresence;
  fl.l_len = 1;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
  // No FaultFileIo is installed here, and none may be: StationLock skips its locks whenever
  // file_io() is not the posix one.
  ConvertResult r = convert(at("A.DAT"), layout(patients(at("A.DAT"), 30)));
  EXPECT_EQ(r.status, ConvertStatus::kInUse);
  EXPECT_EQ(r.message, convert_text::kInUse);
  // Only read, it may be converted into another file meanwhile.
  EXPECT_EQ(convert(at("A.DAT"), layout(patients(at("B.DAT"), 30))).status, ConvertStatus::kDone);
  ::close(fd);
  EXPECT_EQ(slurp(at("A.DAT")), before);
  EXPECT_EQ(convert(at("A.DAT"), layout(patients(at("A.DAT"), 30))).status, ConvertStatus::kDone);
}

TEST_F(ConvertTest, OutputsThatWouldOverwriteInputFilesAreRefused) {
  make(patients(at("A.DAT")), sample());
  const std::vector<uint8_t> data0 = slurp(at("A.DAT")), memo0 = slurp(at("A.MEM"));
  // A.BAK's memo and key files would be A.MEM and A.K01.
  EXPECT_EQ(convert(at("A.DAT"), layout(patients(at("A.BAK")))).status, ConvertStatus::kRefused);
  // A.T00 is the working name for converting A.DAT, as the memo test below finds when it is left
  // behind, and A.K01 is the input's own key file.
  EXPECT_EQ(convert(at("A.DAT"), layout(patients(at("A.T00")))).status, ConvertStatus::kRefused);
  EXPECT_EQ(convert(at("A.DAT"), layout(patients(at("A.K01")))).status, ConvertStatus::kRefused);
  EXPECT_EQ(slurp(at("A.DAT")), data0);
  EXPECT_EQ(slurp(at("A.MEM")), memo0);
  EXPECT_FALSE(fs::exists(at("A.BAK")));
}

TEST_F(ConvertTest, FailedMemosAreAskedAboutAndNoUserMeansNo) {
  std::vector<Rec> recs = sample();
  make(patients(at("A.DAT")), recs);
  // Point record 5's memo past the end of the memo file.
  DataFileControl c;
  read_all(at("A.DAT"), &c);
  {
    std::fstream f(at("A.DAT"), std::ios::in | std::ios::out | std::ios::binary);
    // Record 5 is four lengths past the first, and the extra 1 steps over its status byte: with
    // 39-byte records that is 157 bytes in.
    f.seekp(long(c.header.first_record_offset + 4 * c.header.record_length + 1));
    uint8_t link[4];
    put_u32(link, 999);
    f.write(reinterpret_cast<char*>(link), 4);
  }
  const std::vector<uint8_t> before = slurp(at("A.DAT"));
  ConvertResult r = convert(at("A.DAT"), layout(patients(at("A.DAT"), 20, 10, 150)));
  EXPECT_EQ(r.status, ConvertStatus::kAborted);
  EXPECT_EQ(r.counters.memos_failed, 1u);
  EXPECT_EQ(slurp(at("A.DAT")), before);
  EXPECT_TRUE(fs::exists(at("A.T00")));  // left for a look, as after Ctrl-Esc

  Recorder p;
  p.answer = true;
  // The A.T00 left by the aborted run is still there, so this also shows that a leftover does not
  // stop the next conversion.
  r = convert(at("A.DAT"), layout(patients(at("A.DAT"), 20, 10, 150)), &p);
  ASSERT_EQ(r.status, ConvertStatus::kDone) << r.message;
  ASSERT_EQ(p.asked.size(), 1u);
  EXPECT_EQ(p.asked[0], "1 of 2 Memos Will be Cleared|Press Ctrl-Esc to Abort or Any Key to Continue");
  std::vector<Seen> seen = read_all(at("A.DAT"));
  EXPECT_EQ(seen[4].link, 0u);
  EXPECT_EQ(seen[0].memo, "memo of record 1");
}

TEST_F(ConvertTest, WithoutInputAnExistingFileIsKept) {
  make(patients(at("A.DAT")), sample());
  const std::vector<uint8_t> before = slurp(at("A.DAT"));
  ConvertJob job;
  job.output = layout(patients(at("A.DAT")));
  ConvertResult r = datafile_convert(job);
  EXPECT_EQ(r.status, ConvertStatus::kExists);
  EXPECT_EQ(slurp(at("A.DAT")), before);

  ConvertJob fresh;
  fresh.output = layout(patients(at("NEW.DAT")));
  r = datafile_convert(fresh);
  ASSERT_EQ(r.status, ConvertStatus::kDone) << r.message;
  // read_all also expects the open to succeed, so this shows a valid file with no records and not
  // a missing one.
  EXPECT_TRUE(read_all(at("NEW.DAT")).empty());
  EXPECT_TRUE(fs::exists(at("NEW.MEM")));
  EXPECT_TRUE(fs::exists(at("NEW.K01")));
}

TEST_F(ConvertTest, DuplicatesOfAUniqueKeyAreShown) {
  std::vector<Rec> recs = sample();
  recs[1].number = recs[0].number;
  make(patients(at("A.DAT")), recs);
  FileDeclaration d = patients(at("A.DAT"), 30);
  // The assignment drops kDup, so records 1 and 2, both numbered 101, now collide.
  d.keys[0].flags = KeyFlags::kNoCase;  // unique now
  Recorder p;
  ConvertResult r = convert(at("A.DAT"), layout(d), &p);
  ASSERT_EQ(r.status, ConvertStatus::kDone) << r.message;
  EXPECT_EQ(r.duplicates_report, at("A.BLD"));
  ASSERT_EQ(p.notified.size(), 1u);
  EXPECT_EQ(p.notified[0], "Created Duplicate Keys\n|Created A.BLD|Press Any Key to Continue");
}

TEST_F(ConvertTest, OwnerChangeRescramblesRecordsAndMemos) {
  FileDeclaration d = patients(at("S.DAT"));
  d.flags |= DataFileFlags::kOwner | DataFileFlags::kEncrypt;
  d.owner_id = "FIRST";
  make(d, sample());
  // The input is opened by hand because convert() has no way to pass an owner id.
  DataFileControl in;
  in.path = at("S.DAT");
  in.owner_id = "FIRST";
  ASSERT_EQ(datafile_open_input(in, nullptr), 1);
  ConvertJob job;
  job.input = &in;
  d.owner_id = "SECOND";
  job.output = layout(d);
  ConvertResult r = datafile_convert(job);
  datafile_close(in);
  ASSERT_EQ(r.status, ConvertStatus::kDone) << r.message;
  // The fields and lengths are the same on both sides; the new owner id alone forces records and
  // memos to be written again.
  EXPECT_TRUE(r.decisions.rescramble);
  EXPECT_TRUE(r.decisions.rewrite_memos);
  EXPECT_EQ(conversion_decision_text(r.decisions), convert_text::kRecordsAndMemos);
  DataFileControl c;
  c.path = at("S.DAT");
  c.owner_id = "SECOND";
  ASSERT_EQ(datafile_open(c, true), OpenStatus::kOpened);
  std::vector<uint8_t> rec(c.header.record_length);
  file_seek(c.handle, c.header.first_record_offset, 0);
  ASSERT_EQ(file_read(c.handle, rec.data(), rec.size()), long(rec.size()));
  datafile_crypt_record(c, rec.data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 5), 5), "NAME1");
  ASSERT_EQ(memo_read(c.memo_handle, c, rec.data()), 0);
  // The buffer is padded to the memo length with blanks, so only the 16 characters of the text are
  // compared.
  EXPECT_EQ(std::string(c.memo_buffer.begin(), c.memo_buffer.begin() + 16), "memo of record 1");
  datafile_close(c);
}

}  // namespace
}  // namespace zano
