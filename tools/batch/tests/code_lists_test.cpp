/*
 * Builds small data files in scratch folders, then checks the printed code lists and the job that
 * compacts a whole folder. The make functions create empty files from a declaration, and the tests
 * add records through a DataFile held in an inner block. Leaving that block matters: a data file
 * still open elsewhere makes compact_all return 2 in place of 0. The results are read back as list
 * text, as return codes and as the lines passed to the say callback.
 */
#include "batch/code_lists.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "batch/compact_all.h"
#include "datafile/datafile_open.h"
#include "datafile/field_types.h"
#include "datafile/packed_decimal.h"
#include "runtime/records.h"

namespace zano::batch {
namespace {

namespace fs = std::filesystem;

// A scratch folder removed with the object. The counter gives a second Dir in the same test, as in
// the compaction test, a different path.
struct Dir {
  fs::path path;
  Dir() {
    static int n = 0;
    path = fs::temp_directory_path() / ("batch-lists-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::create_directories(path);
  }
  ~Dir() { fs::remove_all(path); }
  std::string at(const char* name) const { return (path / name).string(); }
};

// CITY.DAT and CODEFILE.DAT as the programs declare them.
void make_city(const std::string& path) {
  FileDeclaration d;
  d.path = path;
  d.flags = 0x00A0;
  d.record_label = "RECORD";
  d.file_prefix = d.record_prefix = "CIT";
  // One byte of ORDER and 15 of CITY, with no gap between them.
  d.record_size = 16;
  d.fields = {{"ORDER", uint8_t(FieldType::BYTE), 0, 1, 0, 0, 0, ""},
              {"CITY", uint8_t(FieldType::STRING), 1, 15, 0, 0, 0, ""}};
  // The key parts are field numbers counted from 1, so records sort by ORDER first and then by
  // CITY.
  d.keys = {{"CITY_KEY", 0x30, {1, 2}}};
  DataFileControl ctl;
  ASSERT_EQ(datafile_layout_from_declaration(d, ctl), 0);
  DataFile f;
  ASSERT_EQ(f.create(ctl), 0);
}

void make_codes(const std::string& path) {
  FileDeclaration d;
  d.path = path;
  d.flags = 0x00A0;
  d.record_label = "RECORD";
  d.file_prefix = d.record_prefix = "COD";
  // The field sizes add up to this: 10 + 5 + 2 + 15 + 3 = 35. A changed field must change the size
  // and the offsets after it.
  d.record_size = 35;
  d.fields = {{"CLASS", uint8_t(FieldType::STRING), 0, 10, 0, 0, 0, ""},
              {"PROCODE", uint8_t(FieldType::STRING), 10, 5, 0, 0, 0, ""},
              {"MODIFIER", uint8_t(FieldType::STRING), 15, 2, 0, 0, 0, ""},
              {"DESCRIBE", uint8_t(FieldType::STRING), 17, 15, 0, 0, 0, ""},
              {"CHARGE", uint8_t(FieldType::DECIMAL), 32, 3, 3, 2, 0, ""}};
  d.keys = {{"CLASS_KEY", 0x30, {1, 2, 3, 4, 5}}};
  DataFileControl ctl;
  ASSERT_EQ(datafile_layout_from_declaration(d, ctl), 0);
  DataFile f;
  ASSERT_EQ(f.create(ctl), 0);
}

void add_city(DataFile& f, int order, const char* city) {
  // The record buffer is reused between calls, so it is cleared first; otherwise the tail of a
  // longer name would stay behind a shorter one.
  f.clear();
  f.data()[0] = uint8_t(order);
  // Copies the letters without the closing zero and without a length check, so the name must fit
  // the 15 bytes of CITY.
  std::memcpy(f.data() + 1, city, std::strlen(city));
  ASSERT_EQ(f.add(), 0);
}

TEST(CodeLists, ListsInKeyOrderWithMoney) {
  Dir d;
  make_city(d.at("CITY.DAT"));
  make_codes(d.at("CODEFILE.DAT"));
  {
    DataFile f;
    ASSERT_EQ(f.open(d.at("CITY.DAT")), 0);
    // Added in the reverse of their ORDER values, so that the list can come out right only by
    // following the key and not the order of entry.
    add_city(f, 2, "SPRINGFIELD");
    add_city(f, 1, "SHELBYVILLE");
    DataFile c;
    ASSERT_EQ(c.open(d.at("CODEFILE.DAT")), 0);
    c.clear();
    std::memcpy(c.data(), "OFFICE", 6);
    std::memcpy(c.data() + 10, "99213", 5);
    std::memcpy(c.data() + 17, "OFFICE VISIT", 12);
    // The amount is given in cents and stored in 3 bytes with 2 decimal places: 4550 is printed as
    // 45.50 in the list below.
    decimal_from_cents(4550, c.data() + 32, 3, 2);
    ASSERT_EQ(c.add(), 0);
  }
  std::string out, problem;
  ASSERT_EQ(write_code_list(*find_code_list("cities"), d.path.string(), &out, &problem), 0) << problem;
  EXPECT_NE(out.find("CITIES"), std::string::npos);
  size_t a = out.find("    1  SHELBYVILLE"), b = out.find("    2  SPRINGFIELD");
  ASSERT_NE(a, std::string::npos) << out;
  EXPECT_LT(a, b);
  // The count line is followed directly by a form feed, which ends the page.
  EXPECT_NE(out.find("2 entries\r\n\f"), std::string::npos);
  // Emptied so that the next search can match nothing but the second list.
  out.clear();
  ASSERT_EQ(write_code_list(*find_code_list("cpt"), d.path.string(), &out, &problem), 0) << problem;
  EXPECT_NE(out.find("OFFICE      99213      OFFICE VISIT        45.50"), std::string::npos) << out;
}

TEST(CodeLists, MissingFileAndMissingKeys) {
  Dir d;
  std::string out, problem;
  // The codes tell the two cases apart: 2 when the data file is absent, 4 when the data file is
  // there but its key file is not.
  EXPECT_EQ(write_code_list(*find_code_list("zips"), d.path.string(), &out, &problem), 2);
  EXPECT_NE(problem.find("ZIPCODE.DAT"), std::string::npos);
  make_city(d.at("CITY.DAT"));
  fs::remove(d.at("CITY.K01"));
  EXPECT_EQ(write_code_list(*find_code_list("cities"), d.path.string(), &out, &problem), 4);
  EXPECT_EQ(find_code_list("nosuch"), nullptr);
  EXPECT_EQ(code_lists().size(), 7u);
}

// Takes one folder through the job's return codes: 1 nothing to compact, 0 all done, 2 a file in
// use, 3 stopped, 4 a file failed. Each step depends on the state left by the one before.
TEST(CompactAll, EveryFileInTurnAndTheCodes) {
  std::atomic<bool> stop{false};
  std::vector<std::string> said;
  auto say = [&](std::string_view l) { said.emplace_back(l); };
  {
    Dir empty;
    EXPECT_EQ(compact_all(empty.path.string(), say, stop), 1);
  }
  Dir d;
  make_city(d.at("CITY.DAT"));
  make_codes(d.at("CODEFILE.DAT"));
  {
    DataFile f;
    ASSERT_EQ(f.open(d.at("CITY.DAT")), 0);
    add_city(f, 1, "A");
    add_city(f, 2, "B");
    ASSERT_EQ(f.position_first(1), 0);
    // The record deleted is the one just read, so the position, next and del calls must stay in
    // this order. It leaves one deleted record for the compaction to drop.
    ASSERT_EQ(f.next(), 0);
    ASSERT_EQ(f.del(), 0);
  }
  fs::remove(d.at("CITY.K01"));  // the keys are built again
  // The key files are not listed, and the names are expected in alphabetical order.
  EXPECT_EQ(data_files_in(d.path.string()), (std::vector<std::string>{"CITY.DAT", "CODEFILE.DAT"}));
  said.clear();
  EXPECT_EQ(compact_all(d.path.string(), say, stop), 0);
  EXPECT_TRUE(fs::exists(d.at("CITY.K01")));
  EXPECT_TRUE(verify_data_file(d.at("CITY.DAT")).ok());
  EXPECT_EQ(verify_data_file(d.at("CITY.DAT")).deleted, 0u);
  EXPECT_EQ(said.back(), "2 of 2 data files compacted.");

  // A station has CITY.DAT open: it is left alone, the other is compacted.
  DataFile open;
  ASSERT_EQ(open.open(d.at("CITY.DAT")), 0);
  EXPECT_EQ(compact_all(d.path.string(), say, stop), 2);
  open.close();

  // The flag is raised before the call, so the job finds it set from the start.
  stop = true;
  EXPECT_EQ(compact_all(d.path.string(), say, stop), 3);

  // A file that is not a data file fails the job.
  stop = false;
  // CITY.DAT is closed and sound by now, so the failure code can come only from the file cut to 10
  // bytes.
  fs::resize_file(d.at("CODEFILE.DAT"), 10);
  EXPECT_EQ(compact_all(d.path.string(), say, stop), 4);
}

// A file whose header counts fewer records than it holds is not compacted
// (the copy would drop the rest): the job says so and leaves it as it was.
TEST(CompactAll, AHeaderThatMiscountsItsRecordsLeavesTheFileAlone) {
  std::atomic<bool> stop{false};
  std::vector<std::string> said;
  auto say = [&](std::string_view l) { said.emplace_back(l); };
  Dir d;
  make_city(d.at("CITY.DAT"));
  {
    DataFile f;
    ASSERT_EQ(f.open(d.at("CITY.DAT")), 0);
    add_city(f, 1, "A");
    add_city(f, 2, "B");
    add_city(f, 3, "C");
  }
  {
    DataFileControl c;
    c.handle = file_open(d.at("CITY.DAT"), kOpenReadWrite);
    ASSERT_EQ(datafile_read_layout(c), OpenStatus::kOpened);
    // Three records were added but the header now claims one. The handle is closed before the job
    // runs, so that the file is not refused as in use.
    c.header.record_count = 1;
    ASSERT_EQ(datafile_write_header(c), 0);
    file_close(c.handle);
  }
  const auto before = fs::file_size(d.at("CITY.DAT"));
  EXPECT_EQ(compact_all(d.path.string(), say, stop), 4);
  EXPECT_NE(std::find(said.begin(), said.end(),
                      "  CITY.DAT not compacted: Data file damaged - rebuild keys."),
            said.end());
  EXPECT_EQ(fs::file_size(d.at("CITY.DAT")), before);
}

}  // namespace
}  // namespace zano::batch
