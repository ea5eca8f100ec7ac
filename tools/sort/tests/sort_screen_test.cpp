/*
 * Exercises the sort tool on real data files in temporary directories, mostly through
 * sort_tool_main, with options or with keys scripted into a TestBackend. write_ids builds an input
 * file record by record, and read_ids returns the ids in stored order, so a comparison shows both
 * the sorting and the dropping of deleted records. Installed settings outlast the call that
 * installs them, so the budget test puts the defaults back before its later runs.
 */
#include "sort/sort_screen.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "datafile/bytes.h"
#include "datafile/datafile.h"
#include "datafile/fileio.h"
#include "runtime/settings.h"
#include "runtime/test_backend.h"

namespace zano {
namespace {

namespace fs = std::filesystem;

// Owns a fresh directory for one test and deletes it with all its contents when the test leaves
// scope.
struct Dir {
  std::string path;
  Dir() {
    std::string t = (fs::temp_directory_path() / "sorttoolXXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer of t.
    path = mkdtemp(t.data());
  }
  ~Dir() { fs::remove_all(path); }
  std::string file(const std::string& n) const { return path + "/" + n; }
};

// A data file of LONG ids (4 data bytes), `deleted` marking records.
void write_ids(const std::string& path, const std::vector<int32_t>& ids, uint32_t deleted_mask = 0,
               uint16_t flags = DataFileFlags::kSystemFile) {
  // Each record is 9 bytes: a status byte, four bytes for the link of the deleted chain, and the
  // four-byte id.
  DataFileControl c;
  c.header.flags = flags;
  c.header.record_length = 9;
  FieldDescriptor f;
  f.type = 1;
  f.label = fixed_text<16>("T:ID");
  f.length = 4;
  c.fields.push_back(f);
  if (flags & DataFileFlags::kOwner) c.owner_key = owner_key_derive("OWNER");
  datafile_set_counts(c);
  c.header.record_count = uint32_t(ids.size());
  std::vector<uint8_t> data;
  // Bit i of the mask stands for ids[i]. The shift is defined for i up to 31 only, so 32 ids is
  // the limit even with an empty mask.
  for (size_t i = 0; i < ids.size(); ++i) {
    uint8_t r[9] = {};
    // The header as a sound file has it: the chain's head and the live bounds.
    if (deleted_mask & (1u << i)) {
      r[0] = RecordStatus::kDeleted;
      // Each deleted record links back to the one deleted before it, and the head ends at the
      // last. With mask 0b0110, record 2 has no link, record 3 links to 2, the head is 3 and the
      // count 2. Record numbers start at 1, which leaves 0 to mean none.
      if (c.header.deleted_head) put_u32(r + 1, c.header.deleted_head);
      c.header.deleted_head = uint32_t(i + 1);
      ++c.header.deleted_count;
    } else {
      if (!c.header.first_live_record) c.header.first_live_record = uint32_t(i + 1);
      c.header.last_live_record = uint32_t(i + 1);
    }
    put_u32(r + 5, uint32_t(ids[i]));
    data.insert(data.end(), r, r + 9);
  }
  c.handle = file_create(path);
  // Written only now because the loop above fills in the chain head, deleted count and live bounds
  // that the header carries.
  ASSERT_EQ(datafile_write_layout(c), 0);
  if (!data.empty()) {
    ASSERT_EQ(file_write(c.handle, data.data(), data.size()), 0);
  }
  file_close(c.handle);
}

// Returns every stored record's id without looking at its status, so a deleted record left in the
// file would show up in the result.
std::vector<int32_t> read_ids(const std::string& path, std::string owner = "") {
  DataFileControl c;
  c.owner_id = owner;
  c.handle = file_open(path, kOpenRead);
  EXPECT_EQ(datafile_read_layout(c), OpenStatus::kOpened);
  std::vector<int32_t> v;
  for (uint32_t i = 0; i < c.header.record_count; ++i) {
    uint8_t r[9];
    // There is no seek: the reads rely on datafile_read_layout leaving the position at the first
    // record.
    EXPECT_EQ(file_read(c.handle, r, 9), 9);
    v.push_back(get_i32(r + 5));
  }
  file_close(c.handle);
  return v;
}

TEST(SortScreen, CommandLineOptionsAndExitCodes) {
  Dir d;
  // The mask deletes the fourth record, so 9 must be missing from the result, and the minus in the
  // key gives 3, 2, 1. With no output named, A.DAT itself is replaced.
  write_ids(d.file("A.DAT"), {3, 1, 2, 9}, 0b1000);
  EXPECT_EQ(sort_tool_main({"--input=" + d.file("a"), "--key=-T:ID"}), 0);
  EXPECT_EQ(read_ids(d.file("A.DAT")), (std::vector<int32_t>{3, 2, 1}));
  // From here on, bad or missing inputs and unknown options give 3, an unknown key field gives 4,
  // and a run budget too small to sort with gives 1.
  EXPECT_EQ(sort_tool_main({"--input=" + d.file("A") + "+" + d.file("*")}), 3);
  EXPECT_EQ(sort_tool_main({"--input=" + d.file("NONE")}), 3);
  EXPECT_EQ(sort_tool_main({"--input=" + d.file("A"), "--key=T:NOPE"}), 4);
  EXPECT_EQ(sort_tool_main({"--input=" + d.file("A"), "--bogus"}), 3);
  EXPECT_EQ(sort_tool_main({"--input=" + d.file("A"), "--run-memory=60", "--key=T:ID"}), 1);
  write_ids(d.file("O.DAT"), {1}, 0, DataFileFlags::kSystemFile | DataFileFlags::kOwner);
  EXPECT_EQ(sort_tool_main({"--input=" + d.file("O")}), 4);  // nobody to give the owner ID
  SortToolOptions o;
  // Only the parser runs here, so the files X and Y need not exist.
  EXPECT_EQ(sort_parse_args({"--input=X", "--output=Y", "--compress", "--retain-deletions",
                             "--remove-key-files", "--merge-memory=100"},
                            o),
            "");
  EXPECT_TRUE(o.compress && o.retain_deletions && o.remove_key_files);
  EXPECT_EQ(o.budget.merge_bytes, 100u);
  // The owner ID cannot be given as an option; o still holds an input name, so the error can only
  // come from --owner.
  EXPECT_NE(sort_parse_args({"--owner=SECRET", "--input=X"}, o), "");
  // Memory sizes out of range are refused with a message, not wrapped or cut.
  for (const char* v : {"-5", "+5", "99999999999999999999999", "18446744073709551616", "12x", ""}) {
    SortToolOptions m;
    EXPECT_EQ(sort_parse_args({"--input=X", std::string("--run-memory=") + v}, m),
              std::string("--run-memory=") + v +
                  ": the memory size must be a number of bytes from 0 to 18446744073709551615")
        << v;
  }
  // The largest 64-bit value is still accepted, one below the 18446744073709551616 refused above.
  // Both expectations need a 64-bit size_t.
  EXPECT_EQ(sort_parse_args({"--input=X", "--key-memory=18446744073709551615"}, o), "");
  EXPECT_EQ(o.budget.key_bytes, size_t(18446744073709551615ull));
}

// A file that cannot be opened yields an empty vector, so two missing files would compare equal;
// the runs that write them are therefore asserted first.
std::vector<uint8_t> bytes_of(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST(SortScreen, MemoryBudgetFromTheSettingsUnlessAnOptionGivesIt) {
  // A default-constructed SortBudget and the default settings hold the same four sizes separately,
  // and this keeps them in step.
  const SortBudget lib, set = sort_budget_from(default_settings());
  EXPECT_EQ(set.combine_bytes, lib.combine_bytes);
  EXPECT_EQ(set.run_bytes, lib.run_bytes);
  EXPECT_EQ(set.merge_bytes, lib.merge_bytes);
  EXPECT_EQ(set.key_bytes, lib.key_bytes);

  Dir d;
  std::vector<int32_t> ids;
  for (int i = 0; i < 30; ++i) ids.push_back(i % 7);  // the helper marks 32 at most
  write_ids(d.file("A.DAT"), ids);
  Settings s = default_settings();
  s.sort_run_memory = 60;  // not one record a run
  install_settings(s);
  EXPECT_EQ(sort_tool_main({"--input=" + d.file("A"), "--key=T:ID"}), 1);
  // The option beats the 60 bytes still installed. Success here also shows that the failed run
  // before it left A.DAT usable.
  EXPECT_EQ(sort_tool_main({"--input=" + d.file("A"), "--key=T:ID", "--run-memory=100000"}), 0);

  // The copy block, and so the coded bytes, follow the budget in force:
  // runs of 0x02 cross the records (a status, then an id of four 0x02) but
  // not the blocks.
  write_ids(d.file("A.DAT"), std::vector<int32_t>(30, 0x02020202));
  // Comes to 66 bytes: 12 plus twice the 27 bytes of three records.
  s.sort_copy_memory = 12 + 2 * 9 * 3;  // blocks of 3 records
  install_settings(s);
  ASSERT_EQ(sort_tool_main({"--input=" + d.file("A"), "--output=" + d.file("S"), "--compress"}), 0);
  // With the defaults back, the small blocks for C can come only from its option, and D shows the
  // result without them.
  install_settings(default_settings());
  ASSERT_EQ(sort_tool_main({"--input=" + d.file("A"), "--output=" + d.file("D"), "--compress"}), 0);
  ASSERT_EQ(sort_tool_main({"--input=" + d.file("A"), "--output=" + d.file("C"), "--compress",
                            "--copy-memory=" + std::to_string(12 + 2 * 9 * 3)}),
            0);
  EXPECT_EQ(bytes_of(d.file("S.DAT")), bytes_of(d.file("C.DAT")));
  // Without this difference, the equality above would also hold if the budget had no effect at
  // all.
  EXPECT_NE(bytes_of(d.file("S.DAT")), bytes_of(d.file("D.DAT")));
}

TEST(SortScreen, EntryScreenRunsTheToolWithItsTexts) {
  Dir d;
  write_ids(d.file("A.DAT"), {3, 1, 2}, 0b010);
  TestBackend backend;
  // Three texts fill input, output and key; the last three Enters accept the preset answers, and
  // the sixth, on the last field, starts the job.
  backend.type(d.file("A") + "{Enter}" + d.file("B") + "{Enter}T:ID{Enter}{Enter}{Enter}{Enter}");
  EXPECT_EQ(sort_tool_main({}, &backend), 0);
  // Record 2, holding id 1, was deleted by the mask, so only 2 and 3 reach B.DAT.
  EXPECT_EQ(read_ids(d.file("B.DAT")), (std::vector<int32_t>{2, 3}));
}

TEST(SortScreen, LabelsAndOwnerQuestionOnTheScreen) {
  Dir d;
  write_ids(d.file("O.DAT"), {2, 1}, 0, DataFileFlags::kSystemFile | DataFileFlags::kOwner);
  TestBackend backend;
  Runtime rt(backend);
  SortToolOptions o;
  // The labels stand on the screen while it waits for the first key.
  try {
    // No keys are scripted yet, so the wait for the first one throws, and the exception text holds
    // the screen as it stood.
    sort_entry_screen(rt, o);
    ADD_FAILURE();
  } catch (const ScriptExhausted& e) {
    for (const char* label : kSortLabels)
      EXPECT_NE(std::string(e.what()).find(label), std::string::npos) << label;
  }
  // The empty second field leaves the output unnamed, so O.DAT is sorted in place and the
  // replacement message checked below appears.
  backend.type(d.file("O") + "{Enter}{Enter}T:ID{Enter}{Enter}{Enter}{Enter}");
  ASSERT_TRUE(sort_entry_screen(rt, o));
  std::string screen;
  EXPECT_EQ(o.inputs, d.file("O"));
  EXPECT_EQ(o.sort_key, "T:ID");
  EXPECT_FALSE(o.compress);
  ScreenSortPrompt prompt(rt);
  // Answers the owner question asked during the run; it must match the text from which write_ids
  // derived the key.
  backend.type("OWNER{Enter}");
  SortToolResult r = sort_tool_run(o, prompt);
  EXPECT_EQ(r.exit_code, 0) << r.text;
  EXPECT_EQ(read_ids(d.file("O.DAT"), "OWNER"), (std::vector<int32_t>{1, 2}));
  screen.clear();
  // Gathers all 25 rows after the job has ended, so both texts must still be standing on their
  // separate rows.
  for (int r2 = 0; r2 < 25; ++r2) screen += rt.screen().text_at(r2, 0, 80) + "\n";
  EXPECT_NE(screen.find("Sorting file"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Existing file will be replaced"), std::string::npos) << screen;
}

TEST(SortScreen, CtrlEscLeavesTheEntryScreen) {
  TestBackend backend;
  backend.type("{Ctrl-Esc}");
  // Cancelling returns 0 before any job is run, so the empty input name is never reported as an
  // error.
  EXPECT_EQ(sort_tool_main({}, &backend), 0);
}

}  // namespace
}  // namespace zano
