/*
 * Runs the sort tool end to end on real files in a temporary directory and checks what it leaves
 * there. A typical test writes its inputs with write_sample, goes through run with a Recorder in
 * place of the user, and then reads back records, header and directory listing. A few call
 * datafile_sort directly to see its figures and the state of its handle. The later tests put a
 * FaultFileIo between the tool and the disk, which breaks or kills one chosen call. They then
 * require the old set of files or the new one, and not a mixture.
 */
#include "datasort/sort_tool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "datafile/bytes.h"
#include "datafile/datafile_open.h"
#include "datafile/key_page.h"
#include "datafile/memo.h"
#include "datafile/station_lock.h"
#include "datasort/sort.h"
#include "datasort_util.h"

namespace zano {
namespace {

using testing::FileImage;
using testing::Row;
using testing::TempDir;
using testing::file_bytes;
using testing::read_sample;
using testing::sample_layout;
using testing::write_sample;

namespace fs = std::filesystem;

// Records the texts a run shows; answers as told.
class Recorder : public SortPrompt {
 public:
  // False stands for a run with nobody at the keyboard. The Recorder's own answers do not depend
  // on it: ask_owner_id returns owner either way.
  bool ask = false;
  std::optional<std::string> owner;
  bool go_on = true;
  std::vector<std::string> shown, progress_texts, notices;
  bool can_ask() const override { return ask; }
  void progress(std::string_view t) override { progress_texts.emplace_back(t); }
  void show(std::string_view t) override { shown.emplace_back(t); }
  std::string label;
  std::optional<std::string> ask_owner_id(std::string_view, std::string_view l) override {
    label = l;
    return owner;
  }
  bool ask_continue(const std::vector<std::string>& lines) override {
    // These lines land in the same list as those of show, so a test sees the texts in order
    // whichever way they came.
    for (auto& l : lines) shown.push_back(l);
    return go_on;
  }
  void notice(std::string_view heading, const std::vector<std::string>& lines) override {
    // Heading and lines go into one flat list, the heading first.
    notices.emplace_back(heading);
    for (auto& l : lines) notices.push_back(l);
  }
};

// Ids 10 to 60 in steps of 10, with records 2 and 5 deleted. A compaction therefore leaves 10, 30,
// 40 and 60.
std::vector<Row> six_with_two_and_five_deleted() {
  std::vector<Row> rows;
  for (int i = 1; i <= 6; ++i) {
    Row r;
    r.id = i * 10;
    r.name = "N" + std::to_string(i);
    r.deleted = i == 2 || i == 5;
    rows.push_back(r);
  }
  return rows;
}

// The options come by value, and their input and output are overwritten with the two arguments. An
// empty output means that the input is compacted in place.
SortToolResult run(const std::string& in, const std::string& out, SortPrompt& p,
                   SortToolOptions o = {}) {
  o.inputs = in;
  o.output = out;
  return sort_tool_run(o, p);
}

std::vector<std::string> names_in(const TempDir& d) {
  std::vector<std::string> v;
  for (auto& e : fs::directory_iterator(d.path())) v.push_back(e.path().filename().string());
  // The order of a directory listing is not defined, so it is sorted. Comparing the whole list
  // also shows that no temporary file was left.
  std::sort(v.begin(), v.end());
  return v;
}

TEST(SortTool, CompactsDroppingDeletedRecordsInPlaceUnderAnotherSpelling) {
  TempDir d;
  write_sample(d.file("A.DAT"), six_with_two_and_five_deleted());
  Recorder p;
  // The input is given without its extension and the output in lower case. Both must lead to
  // A.DAT, so this is a replacement in place and no second file a.dat may appear.
  SortToolResult r = run(d.file("A"), d.file("a.dat"), p);
  ASSERT_EQ(r.exit_code, 0) << r.text;
  FileImage img = read_sample(d.file("A.DAT"));
  EXPECT_EQ(img.ids(), (std::vector<int32_t>{10, 30, 40, 60}));
  EXPECT_EQ(img.header.deleted_count, 0u);
  EXPECT_EQ(img.header.deleted_head, 0u);
  EXPECT_EQ(img.header.first_live_record, 1u);
  // The four records that stay are renumbered from 1, so the bounds are 1 and 4, where the input
  // had 1 and 6.
  EXPECT_EQ(img.header.last_live_record, 4u);
  // write_sample stores status 0 in live records, so this value shows that each record was written
  // anew by the run.
  for (auto& rec : img.records) EXPECT_EQ(rec[0], RecordStatus::kCombined);
  EXPECT_EQ(names_in(d), (std::vector<std::string>{"A.DAT", "A.K01"}));
  EXPECT_EQ(p.shown, (std::vector<std::string>{"Existing file will be replaced"}));
  EXPECT_EQ(p.progress_texts.front(), "Reading file");
}

TEST(SortTool, RetainedDeletionsAreChainedAnew) {
  TempDir d;
  write_sample(d.file("A.DAT"), six_with_two_and_five_deleted());
  Recorder p;
  SortToolOptions o;
  o.retain_deletions = true;
  ASSERT_EQ(run(d.file("A.DAT"), d.file("B.DAT"), p, o).exit_code, 0);
  FileImage img = read_sample(d.file("B.DAT"));
  ASSERT_EQ(img.records.size(), 6u);
  // A live record has 0x02 after the run; a retained deleted one has 0x10 set as well.
  EXPECT_EQ(img.records[1][0], 0x12);
  EXPECT_EQ(img.records[4][0], 0x12);
  EXPECT_EQ(img.records[0][0], 0x02);
  // The chain starts at the deleted record with the highest number and runs down: the head is 5,
  // record 5 links to 2, and record 2 ends the chain with 0. The input rows had no links between
  // them, so this chain was made by the run.
  EXPECT_EQ(img.header.deleted_head, 5u);
  EXPECT_EQ(get_u32(img.records[4].data() + 1), 2u);
  EXPECT_EQ(get_u32(img.records[1].data() + 1), 0u);
  EXPECT_EQ(img.header.deleted_count, 2u);
  EXPECT_EQ(img.header.first_live_record, 1u);
  EXPECT_EQ(img.header.last_live_record, 6u);
  // The input is untouched.
  EXPECT_EQ(read_sample(d.file("A.DAT")).header.deleted_count, 2u);
}

TEST(SortTool, CombinesInputsInOrderAndRefusesMismatches) {
  TempDir d;
  write_sample(d.file("A.DAT"), {Row{1, "a"}, Row{2, "b"}, Row{3, "c"}});
  write_sample(d.file("B.DAT"), {Row{4, "d"}, Row{5, "e"}});
  // An input without records in the middle of the list must neither stop the run nor disturb the
  // order of the others.
  write_sample(d.file("C.DAT"), {});
  Recorder p;
  SortToolResult r = run(d.file("A") + "+" + d.file("C") + "+" + d.file("B"), d.file("OUT"), p);
  ASSERT_EQ(r.exit_code, 0) << r.text;
  EXPECT_EQ(read_sample(d.file("OUT.DAT")).ids(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(p.progress_texts.front(), "Combining files");

  DataFileControl wide = sample_layout();
  // The record length becomes 39 against 37 in A.DAT, with the same fields. That alone makes the
  // inputs unfit to be combined, and neither the output nor its temporary file X.T00 may stay
  // behind.
  wide.header.record_length += 2;
  write_sample(d.file("W.DAT"), {Row{9, "w"}}, wide);
  r = run(d.file("A") + "+" + d.file("W"), d.file("X"), p);
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.text, "Input files do not match");
  EXPECT_FALSE(fs::exists(d.file("X.DAT")));
  EXPECT_FALSE(fs::exists(d.file("X.T00")));
}

TEST(SortTool, InputAndNameRefusals) {
  TempDir d;
  write_sample(d.file("A.DAT"), {Row{1, "a"}});
  Recorder p;
  // Names each short enough, joined longer than 255 characters.
  std::string many_names = "A";
  while (many_names.size() <= 255) many_names += "+ABCDEFGH";
  // The refusals cover both sides of a run. As an output, the extensions BAK, T00 and K01 are
  // refused. TOOLONGNAME has 11 characters. many_names grows by 9 characters a name and ends at 1
  // + 29 * 9 = 262, so the length of the list is refused before it matters that the files do not
  // exist.
  struct Case {
    std::string in, out;
    int exit_code;
    std::string text;
  } cases[] = {
      {d.file("A") + "+" + d.file("B*"), d.file("X"), 3, "Wildcards not allowed"},
      {d.file("NONE"), d.file("X"), 3, "File not found"},
      {d.file("A"), d.file("A.BAK"), 3, "Invalid filename"},
      {d.file("A"), d.file("X.T00"), 3, "Invalid filename"},
      {d.file("A"), d.file("X.K01"), 3, "Invalid filename"},
      {d.file("TOOLONGNAME"), d.file("X"), 3, "Invalid filename"},
      {d.file("NODIR/A"), d.file("X"), 3, "Invalid directory"},
      {many_names, d.file("X"), 4, "Too many input files"},
      // Compacted in place (no output given): the input's own refusal.
      {d.file("NONE"), "", 3, "File not found"},
      {d.file("NODIR/A"), "", 3, "Invalid directory"},
      {std::string(5000, 'A'), "", 3, "Invalid filename"},
      {d.file("A") + "+" + std::string(5000, 'A'), d.file("X"), 3, "Invalid filename"},
      {d.file("A"), std::string(5000, 'A'), 3, "Invalid filename"},
  };
  for (const Case& c : cases) {
    SortToolResult r = run(c.in, c.out, p);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.in;
    EXPECT_EQ(r.text, c.text) << c.in;
  }
  // A file the user may not write is not replaced (for root too).
  write_sample(d.file("R.DAT"), {Row{1, "a"}});
  fs::permissions(d.file("R.DAT"), fs::perms::owner_read | fs::perms::group_read);
  // The empty output compacts R.DAT in place, and the other one replaces it with the records of
  // A.DAT. Both need to write it, so both are refused.
  for (const std::string& out : {std::string(""), d.file("R")}) {
    SortToolResult r = run(out.empty() ? d.file("R") : d.file("A"), out, p);
    EXPECT_EQ(r.exit_code, 3) << out;
    EXPECT_EQ(r.text, "Access denied") << out;
  }
  // Taken away so that the listing at the end holds only the inputs that the test leaves there.
  fs::remove(d.file("R.DAT"));
  std::ofstream(d.file("L.DAT")) << "x";
  // L.DAT holds no valid header either, yet the answer names the log: the log file is looked for
  // before the header is judged.
  std::ofstream(d.file("L.LOG")) << "x";
  EXPECT_EQ(run(d.file("L"), d.file("X"), p).text, "Log file found - Rollback needed");
  std::ofstream(d.file("G.DAT")) << "garbage that is no data file at all, long enough for a header........................";
  EXPECT_EQ(run(d.file("G"), d.file("X"), p).text, "Invalid data file");
  // None of the refused runs may have created X.DAT or a temporary file.
  EXPECT_EQ(names_in(d), (std::vector<std::string>{"A.DAT", "G.DAT", "L.DAT", "L.LOG"}));
}

TEST(SortTool, OwnerIdIsAskedAndMissingWithoutAUser) {
  TempDir d;
  DataFileControl c = sample_layout(DataFileFlags::kSystemFile | DataFileFlags::kOwner |
                                    DataFileFlags::kEncrypt);
  c.owner_id = "DR SMITH";
  // write_sample encrypts with the key in the control block, so it has to be derived from the
  // owner id before the file is written.
  c.owner_key = owner_key_derive("DR SMITH");
  write_sample(d.file("E.DAT"), {Row{3, "c"}, Row{1, "a"}, Row{2, "b"}}, c);
  // Nobody can be asked here, so the missing owner id ends the run with the same text as a wrong
  // one.
  Recorder nobody;
  SortToolResult r = run(d.file("E"), "", nobody);
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.text, "Incorrect Owner ID");
  Recorder user;
  user.ask = true;
  user.owner = "DR SMITH";
  SortToolOptions o;
  o.sort_key = "SAM:ID";
  o.budget.run_bytes = 58 + 2 * (37 + 8);  // two records a run: merged
  r = run(d.file("E"), "", user, o);
  ASSERT_EQ(r.exit_code, 0) << r.text;
  // Read back with the same id: the sorted file is still encrypted for its owner, although the
  // records went through runs and a merge.
  EXPECT_EQ(read_sample(d.file("E.DAT"), "DR SMITH").ids(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(user.label, "Owner ID:");
  // The same prompt answers the open sequence of the engine.
  {
    Recorder opener;
    opener.owner = "DR SMITH";
    DataFileControl in;
    in.path = d.file("E.DAT");
    in.open_mode = kOpenRead;
    // The Recorder is passed to the engine's own open as its prompt, and the file it opens is the
    // one the tool has just replaced.
    ASSERT_EQ(datafile_open_input(in, &opener), 1);
    EXPECT_EQ(opener.label, "Owner ID:");
    EXPECT_EQ(in.header.record_count, 3u);
    datafile_close(in);
  }
  user.owner = "DR JONES";
  EXPECT_EQ(run(d.file("E"), "", user).text, "Incorrect Owner ID");
}

TEST(SortTool, SortsDescendingLongAndDecimal) {
  TempDir d;
  // The ids go with the amounts -0.25, 2.00, -1.50 and 0. Ascending by amount the ids come as -3,
  // 0, 7, 5, which differs from their order by id, so a sort by the wrong field would show.
  std::vector<Row> rows{Row{0, "z", -25}, Row{5, "y", 200}, Row{-3, "x", -150}, Row{7, "w", 0}};
  write_sample(d.file("S.DAT"), rows);
  Recorder p;
  SortToolOptions o;
  o.sort_key = "-SAM:ID";
  ASSERT_EQ(run(d.file("S"), "", p, o).exit_code, 0);
  EXPECT_EQ(read_sample(d.file("S.DAT")).ids(), (std::vector<int32_t>{7, 5, 0, -3}));
  EXPECT_EQ(p.progress_texts[1], "Sorting file");
  o.sort_key = "SAM:AMT";
  ASSERT_EQ(run(d.file("S"), "", p, o).exit_code, 0);
  EXPECT_EQ(read_sample(d.file("S.DAT")).ids(), (std::vector<int32_t>{-3, 0, 7, 5}));
  o.sort_key = "-SAM:AMT";
  ASSERT_EQ(run(d.file("S"), "", p, o).exit_code, 0);
  EXPECT_EQ(read_sample(d.file("S.DAT")).ids(), (std::vector<int32_t>{5, 7, 0, -3}));
  // An unknown field is refused before anything is replaced: the ids below are still in the order
  // of the previous sort.
  o.sort_key = "SAM:NOPE";
  SortToolResult r = run(d.file("S"), "", p, o);
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.text, "No such field");
  EXPECT_EQ(read_sample(d.file("S.DAT")).ids(), (std::vector<int32_t>{5, 7, 0, -3}));
}

// Many equal keys, ids 0-6, names numbering the input order.
std::vector<Row> many_rows(size_t n) {
  std::vector<Row> rows;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    // A fixed start value and unsigned arithmetic, which wraps without error, give the same rows
    // each time. The id comes from the upper bits, since the low bits of such a generator repeat
    // after few steps. With 49 rows, those at index 3, 14, 25, 36 and 47 are deleted.
    x = x * 1103515245u + 12345u;
    Row r;
    r.id = int32_t((x >> 16) % 7);
    r.name = std::to_string(i);
    r.deleted = i % 11 == 3;
    rows.push_back(r);
  }
  return rows;
}

TEST(SortTool, ManyRunsGiveTheBytesOfOneRunAndKeepInputOrder) {
  TempDir d;
  std::vector<Row> rows = many_rows(49);
  write_sample(d.file("M.DAT"), rows);
  write_sample(d.file("ONE.DAT"), rows);
  Recorder p;
  SortToolOptions o;
  o.sort_key = "SAM:ID";
  o.retain_deletions = true;
  // Sorted with the default budget, as the reference for the run with tight buffers.
  ASSERT_EQ(run(d.file("ONE"), "", p, o).exit_code, 0);
  // Seven records a run: 49 div 7 + 1 = 8 runs, the last empty; merge
  // buffers of one record; a copy block of one record.
  o.budget.run_bytes = 58 + 7 * (37 + 8);
  // Less than one record of 37 bytes; the merge still has to work with one record for each run.
  o.budget.merge_bytes = 10;
  o.budget.combine_bytes = 12 + 2 * 37;
  o.budget.key_bytes = 200;
  ASSERT_EQ(run(d.file("M"), "", p, o).exit_code, 0);
  // Equal bytes show that the budget changes only the way to the result: order, links, header and
  // keys come out the same. This holds only if the merge takes equal keys in input order, as
  // sorting one run does.
  EXPECT_EQ(file_bytes(d.file("M.DAT")), file_bytes(d.file("ONE.DAT")));
  EXPECT_EQ(file_bytes(d.file("M.K01")), file_bytes(d.file("ONE.K01")));
  FileImage img = read_sample(d.file("M.DAT"));
  ASSERT_EQ(img.records.size(), 49u);
  // Ascending ids; equal ids in input order; the deleted chain runs through
  // the deleted records from the highest number down.
  uint32_t expect_link = 0, deleted = 0;
  for (size_t i = 0; i < img.records.size(); ++i) {
    const auto& rec = img.records[i];
    if (i > 0) {
      int32_t a = get_i32(img.records[i - 1].data() + 5), b = get_i32(rec.data() + 5);
      ASSERT_LE(a, b);
      if (a == b) {
        // The name starts at 9, after the 5-byte prefix and the 4-byte id. It holds the input
        // index, and stoi stops at the blanks after it.
        EXPECT_LT(std::stoi(std::string((const char*)img.records[i - 1].data() + 9, 10)),
                  std::stoi(std::string((const char*)rec.data() + 9, 10)));
      }
    }
    if (RecordStatus::deleted(rec[0])) {
      // expect_link holds the number of the deleted record met before this one, or 0 for the
      // first. After the loop it is the highest such number, which the header must give as the
      // head.
      EXPECT_EQ(get_u32(rec.data() + 1), expect_link);
      expect_link = uint32_t(i + 1);
      ++deleted;
    }
  }
  EXPECT_EQ(img.header.deleted_head, expect_link);
  EXPECT_EQ(img.header.deleted_count, deleted);
  EXPECT_EQ(names_in(d), (std::vector<std::string>{"M.DAT", "M.K01", "ONE.DAT", "ONE.K01"}));
}

TEST(SortTool, SortStatsOfAForcedMerge) {
  TempDir d;
  write_sample(d.file("M.DAT"), many_rows(49));
  DataFileControl c;
  c.handle = file_open(d.file("M.DAT"), kOpenRead);
  ASSERT_EQ(datafile_read_layout(c), OpenStatus::kOpened);
  SortKey key;
  ASSERT_EQ(sort_key_parse("SAM:ID", c, key), "");
  SortBudget b;
  // 58 + 7 * 45 = 373 bytes: each record takes its 37 bytes and 8 more, so seven fit in a run. 49
  // records then count as 49 / 7 + 1 = 8 runs, the last of them empty.
  b.run_bytes = 58 + 7 * (37 + 8);
  // Even a budget of 0 gives each run a buffer of one record; the merge could not go on with less.
  b.merge_bytes = 0;
  SortStats st;
  ASSERT_EQ(datafile_sort(d.file("M.DAT"), c, key, b, nullptr, &st), 0);
  file_close(c.handle);
  EXPECT_EQ(st.run_records, 7u);
  EXPECT_EQ(st.runs, 8u);
  EXPECT_EQ(st.merge_records, 1u);
  // The 36 bytes left after the fixed 58 do not hold even one record, so the sort gives up instead
  // of making empty runs.
  b.run_bytes = 58 + 36;
  c.handle = file_open(d.file("M.DAT"), kOpenRead);
  EXPECT_EQ(datafile_sort(d.file("M.DAT"), c, key, b), sort_result::kNoMemory);
  // After this failure the control block no longer holds a handle, so the test must not close it.
  // After the successful sort above, the handle was still the caller's to close.
  EXPECT_EQ(c.handle, kNoFile);
}

TEST(SortTool, OneRecordIsLeftAsItWas) {
  TempDir d;
  write_sample(d.file("O.DAT"), {Row{1, "a"}});
  DataFileControl c;
  c.handle = file_open(d.file("O.DAT"), kOpenRead);
  ASSERT_EQ(datafile_read_layout(c), OpenStatus::kOpened);
  auto before = file_bytes(d.file("O.DAT"));
  SortKey key;
  ASSERT_EQ(sort_key_parse("-SAM:ID", c, key), "");
  // A single record is already in order. The call succeeds without writing the file again, so the
  // bytes stay the same and no O.NEW appears.
  EXPECT_EQ(datafile_sort(d.file("O.DAT"), c, key, SortBudget{}), 0);
  file_close(c.handle);
  EXPECT_EQ(file_bytes(d.file("O.DAT")), before);
  EXPECT_FALSE(fs::exists(d.file("O.NEW")));
}

TEST(SortTool, CompressedOutputReadsBackAndIsNotSorted) {
  TempDir d;
  std::vector<Row> rows = many_rows(40);
  write_sample(d.file("P.DAT"), rows);
  Recorder p;
  SortToolOptions o;
  o.compress = true;
  // Compression and a sort key are asked for together. The run still succeeds, leaves the records
  // in input order and tells the user so.
  o.sort_key = "SAM:ID";
  o.budget.combine_bytes = 12 + 2 * 37 * 5;  // five records a block
  ASSERT_EQ(run(d.file("P"), d.file("Z"), p, o).exit_code, 0);
  EXPECT_EQ(p.shown.back(), "Compressed file will not be sorted");
  auto z = file_bytes(d.file("Z.DAT"));
  EXPECT_LT(z.size(), file_bytes(d.file("P.DAT")).size());
  EXPECT_FALSE(fs::exists(d.file("Z.K01")));
  // A compressed file is also a valid input: it is expanded on reading and compressed again on
  // writing. The block size follows from the budget, so the same budget must give the same bytes.
  ASSERT_EQ(run(d.file("Z"), d.file("Z2"), p, o).exit_code, 0);
  EXPECT_EQ(file_bytes(d.file("Z2.DAT")), z);  // same budget, same bytes
  SortToolOptions plain;
  ASSERT_EQ(run(d.file("Z"), d.file("U"), p, plain).exit_code, 0);
  ASSERT_EQ(run(d.file("P"), d.file("V"), p, plain).exit_code, 0);
  // Expanding Z.DAT gives exactly what a plain compaction of P.DAT gives, so nothing was lost on
  // the way through the compressed form.
  EXPECT_EQ(file_bytes(d.file("U.DAT")), file_bytes(d.file("V.DAT")));
  FileImage u = read_sample(d.file("U.DAT"));
  // The header itself is not compressed and can be decoded from the start of the file. Its bounds
  // must already be those of the records without the deleted ones.
  DataFileHeader zh = DataFileHeader::decode(z.data());
  EXPECT_EQ(zh.first_live_record, u.header.first_live_record);
  EXPECT_EQ(zh.last_live_record, u.header.last_live_record);
}

TEST(SortTool, RemoveKeyFilesLeavesNoKeys) {
  TempDir d;
  write_sample(d.file("A.DAT"), {Row{2, "b"}, Row{1, "a"}});
  Recorder p;
  ASSERT_EQ(run(d.file("A"), "", p).exit_code, 0);
  ASSERT_TRUE(fs::exists(d.file("A.K01")));
  SortToolOptions o;
  o.remove_key_files = true;
  // This run deletes the key file that the first one built and also takes the keys out of the
  // layout, so key_count becomes 0. The records keep their order, 2 before 1.
  ASSERT_EQ(run(d.file("A"), "", p, o).exit_code, 0);
  EXPECT_FALSE(fs::exists(d.file("A.K01")));
  FileImage img = read_sample(d.file("A.DAT"));
  EXPECT_EQ(img.header.key_count, 0);
  EXPECT_EQ(img.ids(), (std::vector<int32_t>{2, 1}));
}

// Both records stay (nothing is dropped), but a run that found two records
// with one unique key is no clean run: exit 5, the report named.
TEST(SortTool, DuplicatesOfAUniqueKeyAreReported) {
  TempDir d;
  write_sample(d.file("U.DAT"), {Row{1, "a"}, Row{1, "b"}}, sample_layout(DataFileFlags::kSystemFile, false));
  Recorder p;
  p.ask = true;
  // Both rows have id 1 under a unique key. With a user present the duplicates are told through a
  // notice, and without one through the result text; the exit code is 5 in both cases.
  ASSERT_EQ(run(d.file("U"), "", p).exit_code, 5);
  EXPECT_EQ(p.notices, (std::vector<std::string>{"Creates Duplicate Keys", "Created U.BLD",
                                                  "Press Any Key to Continue"}));
  EXPECT_EQ(read_sample(d.file("U.DAT")).records.size(), 2u);
  // Without a user the result says it.
  Recorder nobody;
  SortToolResult r = run(d.file("U"), "", nobody);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.text, "Creates Duplicate Keys - Created U.BLD");
  EXPECT_EQ(read_sample(d.file("U.DAT")).records.size(), 2u);
}

// A header whose records disagree with the file is not compacted: the copy
// goes by the count and would drop records that lie in the file. The file
// stays as it was until the rebuild recounts it.
TEST(SortTool, AFileWhoseHeaderMiscountsItsRecordsIsRefused) {
  struct Case {
    const char* what;
    uint32_t count;
    uint32_t last_live;
    int cut;  // bytes cut off the end
  };
  for (const Case& c : {Case{"count 2, last live 4", 2, 4, 0}, Case{"count 2", 2, 0, 0},
                        Case{"the file cut short", 0, 0, 10}}) {
    SCOPED_TRACE(c.what);
    TempDir d;
    std::vector<Row> rows;
    for (int i = 1; i <= 4; ++i) rows.push_back(Row{i, "N" + std::to_string(i)});
    write_sample(d.file("A.DAT"), rows);
    // A zero in count or cut leaves that part of the file alone, so each case damages either the
    // header or the length.
    if (c.count) {
      DataFileControl ctl;
      ctl.handle = file_open(d.file("A.DAT"), kOpenReadWrite);
      ASSERT_EQ(datafile_read_layout(ctl), OpenStatus::kOpened);
      ctl.header.record_count = c.count;
      if (c.last_live) ctl.header.last_live_record = c.last_live;
      ASSERT_EQ(datafile_write_header(ctl), 0);
      file_close(ctl.handle);
    }
    // Ten bytes off the end leave the fourth record with 27 of its 37 bytes, while the header
    // still counts four.
    if (c.cut) std::filesystem::resize_file(d.file("A.DAT"), std::filesystem::file_size(d.file("A.DAT")) - c.cut);
    auto before = file_bytes(d.file("A.DAT"));
    Recorder p;
    SortToolResult r = run(d.file("A"), "", p);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.text, "Data file damaged - rebuild keys");
    EXPECT_EQ(file_bytes(d.file("A.DAT")), before);
    // The damaged file is refused as a source for another file too, and that output is not
    // created.
    EXPECT_EQ(run(d.file("A"), d.file("B"), p).exit_code, 3);
    EXPECT_FALSE(std::filesystem::exists(d.file("B.DAT")));
  }
}

TEST(SortTool, WildcardCompactsEachFileInPlace) {
  TempDir d;
  write_sample(d.file("A1.DAT"), six_with_two_and_five_deleted());
  write_sample(d.file("A2.DAT"), six_with_two_and_five_deleted());
  write_sample(d.file("B1.DAT"), six_with_two_and_five_deleted());
  Recorder p;
  // The question mark stands for one character, so A1 and A2 match and B1 does not. Each match is
  // compacted into itself, not combined with the other: both keep 4 records, and B1 still has its
  // 6.
  SortToolResult r = run(d.file("A?"), "", p);
  ASSERT_EQ(r.exit_code, 0) << r.text;
  EXPECT_EQ(r.files, 2);
  EXPECT_EQ(read_sample(d.file("A1.DAT")).records.size(), 4u);
  EXPECT_EQ(read_sample(d.file("A2.DAT")).records.size(), 4u);
  EXPECT_EQ(read_sample(d.file("B1.DAT")).records.size(), 6u);
}

TEST(SortTool, AFileInUseIsNotReplaced) {
  TempDir d;
  write_sample(d.file("A.DAT"), six_with_two_and_five_deleted());
  auto before = file_bytes(d.file("A.DAT"));
  {
    StationLock other;
    // A lock for reading lets other readers in but keeps the file from being replaced. So the run
    // in place fails, while a copy to B.DAT goes through.
    ASSERT_EQ(other.take_for_reading(d.file("A.DAT")), 0);
    Recorder p;
    SortToolResult r = run(d.file("A"), "", p);
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.text, "File in use by another station");
    // Reading it into another file is fine.
    EXPECT_EQ(run(d.file("A"), d.file("B"), p).exit_code, 0);
  }
  {
    StationLock other;
    // The reader's lock ended with the block above. An exclusive lock now keeps out even a run
    // that would only read A.DAT.
    ASSERT_EQ(other.take_exclusive(d.file("A.DAT")), 0);
    Recorder p;
    EXPECT_EQ(run(d.file("A"), d.file("C"), p).exit_code, 5);
  }
  EXPECT_EQ(file_bytes(d.file("A.DAT")), before);
}

// A memo file with one memo per live record.
DataFileControl memo_layout() { return sample_layout(DataFileFlags::kSystemMemoFile); }

// The memos are written before the data file, because a record's link is known only once its memo
// is stored. Ids count up from first_id and records 2 and 5 are deleted: from 1 the live ids are
// 1, 3, 4 and 6, from 7 they are 7, 9, 10 and 12.
void write_memo_sample(const TempDir& d, const std::string& name, int first_id) {
  DataFileControl c = memo_layout();
  c.path = d.file(name + ".DAT");
  ASSERT_EQ(memo_create(d.file(name + ".MEM")), 0);
  c.memo_handle = file_open(d.file(name + ".MEM"), kOpenReadWrite);
  c.memo_buffer.assign(c.header.memo_length, ' ');
  std::vector<Row> rows = six_with_two_and_five_deleted();
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].id = first_id + int(i);
    if (rows[i].deleted) continue;
    std::vector<uint8_t> rec = testing::row_bytes(c, rows[i]);
    std::string text = "memo of " + std::to_string(rows[i].id);
    // The buffer is used for all the memos, so it is blanked first; otherwise the end of a longer
    // text would stay behind a shorter one.
    std::fill(c.memo_buffer.begin(), c.memo_buffer.end(), ' ');
    std::memcpy(c.memo_buffer.data(), text.data(), text.size());
    ASSERT_EQ(memo_write(c.memo_handle, c, rec.data()), 0);
    // memo_write puts the memo's place into the link of the record it is given. That record is
    // only a scratch copy, so the link goes back into the row for write_sample.
    rows[i].link = get_u32(rec.data() + 1);
  }
  file_close(c.memo_handle);
  write_sample(d.file(name + ".DAT"), rows, memo_layout());
}

// Gives one text for each record, deleted ones included, so index i here matches record i of
// read_sample. The records are used as they lie in the file, which suits only files without
// encryption.
std::vector<std::string> memos_of(const std::string& data) {
  DataFileControl c;
  c.path = data;
  c.handle = file_open(data, kOpenRead);
  EXPECT_EQ(datafile_read_layout(c), OpenStatus::kOpened);
  c.open_mode = kOpenRead;
  EXPECT_EQ(memo_open(c), OpenStatus::kOpened);
  std::vector<std::string> v;
  std::vector<uint8_t> rec(c.header.record_length);
  for (uint32_t i = 0; i < c.header.record_count; ++i) {
    EXPECT_EQ(file_read(c.handle, rec.data(), rec.size()), long(rec.size()));
    EXPECT_EQ(memo_read(c.memo_handle, c, rec.data()), 0);
    std::string m(c.memo_buffer.begin(), c.memo_buffer.end());
    // For a memo of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, which makes
    // an empty text.
    v.push_back(m.substr(0, m.find_last_not_of(' ') + 1));
  }
  memo_close(c);
  file_close(c.handle);
  return v;
}

TEST(SortTool, MemosAreRewrittenWithTheirRecords) {
  TempDir d;
  write_memo_sample(d, "A", 1);
  write_memo_sample(d, "B", 7);
  Recorder p;
  SortToolOptions o;
  o.sort_key = "-SAM:ID";
  // The output is also the first input, so A's pair is replaced only after both inputs have been
  // read. The memos must follow their records through the combining and the descending sort. B is
  // only read and gets no key file.
  ASSERT_EQ(run(d.file("A") + "+" + d.file("B"), d.file("A"), p, o).exit_code, 0);
  EXPECT_EQ(memos_of(d.file("A.DAT")),
            (std::vector<std::string>{"memo of 12", "memo of 10", "memo of 9", "memo of 7",
                                      "memo of 6", "memo of 4", "memo of 3", "memo of 1"}));
  EXPECT_EQ(names_in(d), (std::vector<std::string>{"A.DAT", "A.K01", "A.MEM", "B.DAT", "B.MEM"}));
}

TEST(SortTool, AFailureAtEachRenameLeavesARecoverablePair) {
  TempDir d;
  write_memo_sample(d, "A", 1);
  const auto old_dat = file_bytes(d.file("A.DAT")), old_mem = file_bytes(d.file("A.MEM"));
  // The key build renames before the swap, and its key file follows the
  // pair: the swap of the pair is the three renames before the last.
  int renames = 0;
  {
    TempDir other;
    write_memo_sample(other, "A", 1);
    // A run without a fault in a second directory counts the renames; the file under test stays
    // untouched by it.
    FaultFileIo count(posix_file_io());
    ScopedFileIo use(count);
    Recorder p;
    ASSERT_EQ(run(other.file("A"), "", p).exit_code, 0);
    renames = count.calls(FileOp::kRename);
  }
  ASSERT_GE(renames, 4);
  // With five renames in all, for example, this breaks numbers 2, 3 and 4. There is no restoring
  // between the rounds: each failed run must leave the pair exactly as the next one expects it.
  for (int nth = renames - 3; nth <= renames - 1; ++nth) {
    FaultFileIo faults(posix_file_io());
    faults.fail_at(FileOp::kRename, nth, EIO);
    SortToolResult r;
    {
      // The broken layer is in force only for the run. The checks below read the disk through the
      // normal layer again.
      ScopedFileIo use(faults);
      Recorder p;
      r = run(d.file("A"), "", p);
    }
    EXPECT_EQ(r.exit_code, 5) << nth;
    EXPECT_EQ(r.text, "Cannot write to output file") << nth;
    EXPECT_EQ(file_bytes(d.file("A.DAT")), old_dat) << nth;
    EXPECT_EQ(file_bytes(d.file("A.MEM")), old_mem) << nth;
    EXPECT_EQ(names_in(d), (std::vector<std::string>{"A.DAT", "A.MEM"})) << nth;
  }
  Recorder p;
  // Nothing left by the failed runs may stand in the way of a normal one.
  ASSERT_EQ(run(d.file("A"), "", p).exit_code, 0);
  EXPECT_EQ(memos_of(d.file("A.DAT")),
            (std::vector<std::string>{"memo of 1", "memo of 3", "memo of 4", "memo of 6"}));
}

TEST(SortTool, AFailedSortRenameLeavesTheCombinedFile) {
  TempDir d;
  write_sample(d.file("A.DAT"), {Row{2, "b"}, Row{1, "a"}});
  FaultFileIo faults(posix_file_io());
  faults.fail_at(FileOp::kRename, 1, EIO);  // the sorted file takes the copy's temporary name
  const auto before = file_bytes(d.file("A.DAT"));
  SortToolResult r;
  {
    ScopedFileIo use(faults);
    Recorder p;
    SortToolOptions o;
    o.sort_key = "SAM:ID";
    r = run(d.file("A"), "", p, o);
  }
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.text, "Cannot write to data file");
  // The order is still 2, 1: a sort that fails leaves the original in place, not a copy that was
  // combined but not sorted. The listing shows that the temporary files are gone too.
  EXPECT_EQ(read_sample(d.file("A.DAT")).ids(), (std::vector<int32_t>{2, 1}));
  EXPECT_FALSE(fs::exists(d.file("A.NEW")));
  EXPECT_EQ(file_bytes(d.file("A.DAT")), before);
  EXPECT_EQ(names_in(d), (std::vector<std::string>{"A.DAT"}));
}

// Breaks the nth call of one operation in a combine, a sort with a run file
// and a key build of a file with memos and a key file: every failure leaves
// the pair as it was (its key file too, or none when the failure came after
// the old key file was deleted right before the swap; or, when only the key
// files could not be moved in after the swap, the new pair without key
// files) and no temporary file; the next call that is not broken finishes
// the run.
TEST(SortTool, AFailureAtAnyStepLeavesTheOriginalPair) {
  TempDir d;
  write_memo_sample(d, "A", 1);
  {
    Recorder p;
    ASSERT_EQ(run(d.file("A"), "", p).exit_code, 0);  // A.K01 now exists
  }
  // Taken after the first run, so this is a compacted set of four records with a key file that
  // belongs to it.
  const auto dat = file_bytes(d.file("A.DAT")), mem = file_bytes(d.file("A.MEM")),
             k01 = file_bytes(d.file("A.K01"));
  const std::vector<std::string> sorted{"memo of 6", "memo of 4", "memo of 3", "memo of 1"};
  // Deletes whatever lies in the directory before writing the saved files, so nothing left by one
  // failure can help or hinder the next round. It uses standard streams, and the broken layer is
  // no longer in force when it runs.
  auto restore = [&] {
    for (const std::string& n : names_in(d)) fs::remove(d.file(n));
    std::ofstream(d.file("A.DAT"), std::ios::binary).write(reinterpret_cast<const char*>(dat.data()), dat.size());
    std::ofstream(d.file("A.MEM"), std::ios::binary).write(reinterpret_cast<const char*>(mem.data()), mem.size());
    std::ofstream(d.file("A.K01"), std::ios::binary).write(reinterpret_cast<const char*>(k01.data()), k01.size());
  };
  SortToolOptions o;
  o.sort_key = "-SAM:ID";
  o.budget.run_bytes = 58 + 2 * (sample_layout().header.record_length + 8);  // runs of 2 records
  const FileOp ops[] = {FileOp::kOpen, FileOp::kRead, FileOp::kWrite, FileOp::kSeek,
                        FileOp::kRename, FileOp::kFsync, FileOp::kClose};
  for (FileOp op : ops) {
    bool done = false;
    // The loop moves the fault one call further each time. Once nth lies beyond the last call of
    // this kind, nothing breaks and the run succeeds. The limit of 500 only keeps a run that never
    // succeeds from looping forever.
    for (int nth = 1; nth <= 500 && !done; ++nth) {
      FaultFileIo faults(posix_file_io());
      faults.fail_at(op, nth, EIO);
      SortToolResult r;
      {
        ScopedFileIo use(faults);
        Recorder p;
        r = run(d.file("A"), "", p, o);
      }
      const std::string at = "op " + std::to_string(int(op)) + " call " + std::to_string(nth);
      if (r.exit_code == 0) {
        done = true;
        EXPECT_EQ(memos_of(d.file("A.DAT")), sorted) << at;
        EXPECT_EQ(names_in(d), (std::vector<std::string>{"A.DAT", "A.K01", "A.MEM"})) << at;
      } else if (file_bytes(d.file("A.DAT")) == dat) {
        EXPECT_EQ(file_bytes(d.file("A.MEM")), mem) << at;
        // The old key file stays, unless the failure came once it had been
        // deleted right before the swap (it is then rebuilt at the next open).
        if (fs::exists(d.file("A.K01"))) {
          EXPECT_EQ(file_bytes(d.file("A.K01")), k01) << at;
          EXPECT_EQ(names_in(d), (std::vector<std::string>{"A.DAT", "A.K01", "A.MEM"}))
              << at << " " << r.text;
        } else {
          EXPECT_EQ(names_in(d), (std::vector<std::string>{"A.DAT", "A.MEM"})) << at << " " << r.text;
        }
      } else {
        // Swapped in, but the key files could not follow: none is left.
        EXPECT_EQ(r.text, "Cannot write to key file") << at;
        EXPECT_NE(r.text, "The data file is unchanged") << at;
        EXPECT_EQ(memos_of(d.file("A.DAT")), sorted) << at;
        EXPECT_EQ(names_in(d), (std::vector<std::string>{"A.DAT", "A.MEM"})) << at;
      }
      restore();
    }
    // Fails if the limit was reached without one successful run, in which case the calls were not
    // all tried.
    EXPECT_TRUE(done) << int(op);
  }
}

// The files of a data file's family as they lie, by name.
std::map<std::string, std::vector<uint8_t>> family_bytes(const TempDir& d) {
  std::map<std::string, std::vector<uint8_t>> m;
  for (const std::string& n : names_in(d)) m[n] = file_bytes(d.file(n));
  return m;
}

void put_family(const TempDir& d, const std::map<std::string, std::vector<uint8_t>>& files) {
  // Clears the directory first, so files that a killed run added do not last into the next round.
  for (const std::string& n : names_in(d)) fs::remove(d.file(n));
  for (const auto& [n, b] : files)
    std::ofstream(d.file(n), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// Opens A.DAT as every program does (which finishes a swap cut off) and
// checks that each live record reads its own memo.
void expect_whole_pair(const TempDir& d, const std::string& at) {
  DataFileControl c;
  c.path = d.file("A.DAT");
  c.open_mode = kOpenRead;
  // The open must come before the plain reads below. It completes a swap that was cut off, so
  // before it the data and memo files may not yet belong together.
  OpenStatus s = datafile_open(c);
  // A missing key file is rebuilt by the caller.
  EXPECT_TRUE(s == OpenStatus::kOpened || (s == OpenStatus::kKeyHeaderUnreadable && !fs::exists(d.file("A.K01"))))
      << at << " status " << int(s);
  datafile_close(c);
  EXPECT_FALSE(fs::exists(d.file("A.SWP"))) << at;
  FileImage img = read_sample(d.file("A.DAT"));
  std::vector<std::string> memos = memos_of(d.file("A.DAT"));
  ASSERT_EQ(memos.size(), img.records.size()) << at;
  int live = 0;
  for (size_t i = 0; i < img.records.size(); ++i) {
    if (RecordStatus::deleted(img.records[i][0])) continue;
    ++live;
    // Memo texts carry the id of their record, so a data file paired with the memo file of another
    // run shows up here. The id lies after the 5-byte prefix.
    EXPECT_EQ(memos[i], "memo of " + std::to_string(int32_t(get_u32(img.records[i].data() + 5)))) << at;
  }
  // Four records are live both in the old file of six and in the compacted one, so the count holds
  // whichever set was found.
  EXPECT_EQ(live, 4) << at;
}

// A kill at every rename and every unlink of a compaction with a sort, a
// memo file and a key file: the next open finds the old set or the new one
// (data, memo and key file of one run; the key file may be missing, which
// the open rebuilds), and the next run, without a sort key, leaves nothing
// of the killed one behind.
TEST(SortTool, AKillAtAnyRenameOrUnlinkLeavesTheOldSetOrTheNew) {
  TempDir d;
  write_memo_sample(d, "A", 1);
  {
    Recorder p;
    ASSERT_EQ(run(d.file("A"), "", p).exit_code, 0);  // A.K01 now exists
  }
  // Gives the old set deleted records and ascending ids, so its data file differs from the one the
  // sorted run makes, and the two sets can be told apart below. A.K01 stays as the first run left
  // it.
  write_memo_sample(d, "A", 1);  // deleted records again
  const auto old_set = family_bytes(d);
  SortToolOptions o;
  o.sort_key = "-SAM:ID";
  o.budget.run_bytes = 58 + 2 * (sample_layout().header.record_length + 8);  // a run file
  // Passes all calls on and counts them; the counts then bound the loops that kill at each rename
  // and each unlink.
  FaultFileIo count(posix_file_io());
  {
    ScopedFileIo use(count);
    Recorder p;
    ASSERT_EQ(run(d.file("A"), "", p, o).exit_code, 0);
  }
  const auto new_set = family_bytes(d);
  ASSERT_EQ(new_set.size(), 3u);
  for (FileOp op : {FileOp::kRename, FileOp::kUnlink}) {
    for (int nth = 1; nth <= count.calls(op); ++nth) {
      const std::string at = std::string(op == FileOp::kRename ? "rename " : "unlink ") + std::to_string(nth);
      put_family(d, old_set);
      FaultFileIo kill(posix_file_io());
      // A kill differs from a failed call: the tool gets no chance to clean up, so its temporary
      // files may still lie there and the next open has to deal with them.
      kill.kill_at(op, nth);
      {
        ScopedFileIo use(kill);
        Recorder p;
        run(d.file("A"), "", p, o);  // what it says does not reach anybody
      }
      expect_whole_pair(d, at);
      // The data file decides which set was reached, and memo and key file are then compared with
      // that same set. An old data file beside a new memo file fails here, even if both can be
      // read.
      const auto& set = file_bytes(d.file("A.DAT")) == old_set.at("A.DAT") ? old_set : new_set;
      EXPECT_EQ(file_bytes(d.file("A.DAT")), set.at("A.DAT")) << at;
      EXPECT_EQ(file_bytes(d.file("A.MEM")), set.at("A.MEM")) << at;
      if (fs::exists(d.file("A.K01"))) {
        EXPECT_EQ(file_bytes(d.file("A.K01")), set.at("A.K01")) << at;
      }
      // The next run, without a sort key, removes the killed run's files.
      Recorder p;
      ASSERT_EQ(run(d.file("A"), "", p).exit_code, 0) << at;
      EXPECT_EQ(names_in(d), (std::vector<std::string>{"A.DAT", "A.K01", "A.MEM"})) << at;
      expect_whole_pair(d, at);
    }
  }
}

// The same with a real kill: a process compacting and sorting the file
// over and over is killed at moments spread over its runs.
TEST(SortTool, ASigkillAtAnyMomentLeavesAWholePair) {
  TempDir d;
  write_memo_sample(d, "A", 1);
  // The waits grow from 3 ms to 21.7 ms in steps of 1.7 ms, so the kills fall at different points
  // of a run. The files are not reset between rounds; each round starts from what the last kill
  // and the open after it left.
  for (int round = 0; round < 12; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child has no way out of this loop but the signal, so it cannot return into the test
      // framework and run the remaining tests a second time.
      for (int i = 0;; ++i) {
        Recorder p;
        SortToolOptions o;
        // Alternating the direction makes each run turn the records round, so old and new files
        // differ at nearly any moment of the kill.
        o.sort_key = i % 2 ? "-SAM:ID" : "SAM:ID";
        o.budget.run_bytes = 58 + 2 * (sample_layout().header.record_length + 8);
        run(d.file("A"), "", p, o);
      }
    }
    ::usleep(useconds_t(3000 + round * 1700));
    ::kill(pid, SIGKILL);
    // The parent waits for the child to be gone before it looks at the files; until then the child
    // might still be changing them.
    int status = 0;
    ::waitpid(pid, &status, 0);
    expect_whole_pair(d, "round " + std::to_string(round));
  }
}

// Records the mode of every file created.
class ModeRecorder : public FaultFileIo {
 public:
  using FaultFileIo::FaultFileIo;
  std::map<std::string, unsigned> modes;
  int open(const std::string& path, int flags, unsigned perm) override {
    // Keeps the mode that the caller asked for, before the umask takes bits away, under the name
    // without its directory. A later create of the same name replaces the entry.
    if (flags & O_CREAT) modes[path.substr(path.find_last_of('/') + 1)] = perm;
    return FaultFileIo::open(path, flags, perm);
  }
};

TEST(SortTool, TheRunFileOfAnEncryptFileIsTheOwnersOnly) {
  for (bool encrypt : {false, true}) {
    TempDir d;
    DataFileControl c =
        sample_layout(encrypt ? uint16_t(DataFileFlags::kSystemFile | DataFileFlags::kOwner |
                                         DataFileFlags::kEncrypt)
                              : uint16_t(DataFileFlags::kSystemFile));
    if (encrypt) {
      c.owner_id = "SECRET";
      c.owner_key = owner_key_derive("SECRET");
    }
    std::vector<Row> rows;
    // i * 3 % 7 gives 0, 3, 6, 2, 5, 1, 4: each id once and out of order, so the sorted result
    // must be 0 to 6.
    for (int i = 0; i < 7; ++i) rows.push_back(Row{i * 3 % 7, "R" + std::to_string(i)});
    write_sample(d.file("E.DAT"), rows, c);
    ModeRecorder io(posix_file_io());
    SortToolResult r;
    {
      ScopedFileIo use(io);
      Recorder p;
      p.ask = true;
      p.owner = "SECRET";
      SortToolOptions o;
      o.sort_key = "SAM:ID";
      // Room for two records a run. Seven records do not fit in one, so the sort has to create its
      // run file E.T01.
      o.budget.run_bytes = 58 + 2 * (c.header.record_length + 8);
      r = run(d.file("E"), "", p, o);
    }
    ASSERT_EQ(r.exit_code, 0) << r.text;
    // Checked first, because the lookup in the next line would add a missing name with mode 0 and
    // hide that no run file was made.
    ASSERT_TRUE(io.modes.count("E.T01")) << encrypt;
    EXPECT_EQ(io.modes["E.T01"], encrypt ? 0600u : 0660u);
    EXPECT_EQ(read_sample(d.file("E.DAT"), encrypt ? "SECRET" : "").ids(),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  }
  // The layer's create with a mode.
  TempDir d;
  // The third argument is the mode. The recorder above sees only what was asked for, so this looks
  // at the permissions the file really has on disk.
  FileHandle h = file_create(d.file("P.DAT"), 0, 0600);
  ASSERT_NE(h, kNoFile);
  file_close(h);
  EXPECT_EQ(fs::status(d.file("P.DAT")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace zano
