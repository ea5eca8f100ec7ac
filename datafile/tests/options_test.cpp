/*
 * Checks a 1359-byte block of sort weights and message texts, first as bytes in memory and then as
 * loaded from files. The parse tests hand images built in memory to options_parse; the fixture
 * tests write such images into temporary directories and let options_file_read look for them. A
 * successful read changes process-wide options, seen here through options() and collated_compare,
 * so the fixture installs a default block after each test. The later tests cover finding and
 * opening files along a directory list, and reads that come back short or fail.
 */
#include "datafile/options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/collate.h"

namespace zano {
namespace {

namespace fs = std::filesystem;

// The explicit length keeps NUL bytes in the result, so a comparison covers a slot's padding too.
// Nothing checks the range: offset + size must stay within the block.
std::string text_at(const OptionsBlock& b, size_t offset, size_t size) {
  return std::string(reinterpret_cast<const char*>(b.bytes().data()) + offset, size);
}

std::string padded(std::string_view s, size_t size) {
  std::string out(s);
  out.resize(size, '\0');
  return out;
}

// The vector starts zeroed, so bytes 2 and 3 of the four-byte header stay 0. An empty body gives
// just the header, and the guard keeps memcpy away from a view whose pointer may be null.
std::vector<uint8_t> options_file(std::string_view body) {
  std::vector<uint8_t> f(4 + body.size());
  f[0] = 0x86;
  f[1] = 0xA7;
  if (!body.empty()) std::memcpy(f.data() + 4, body.data(), body.size());
  return f;
}

TEST(OptionsBlock, DefaultsAreLaidOutByteExact) {
  OptionsBlock b;
  // This has to stop the test on failure, because the checks below read at fixed offsets without a
  // bounds check.
  ASSERT_EQ(b.bytes().size(), 1359u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(b.bytes()[i], i);
  // Table entries lie at base + index * size, with the index from 0: September, the ninth long
  // month, is at 406 + 8 * 13 = 510. Padding the expected text with NULs also proves that nothing
  // is left over behind it.
  struct Slot {
    size_t offset, size;
    std::string_view text;
  } slots[] = {
      {256, 51, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, {307, 51, "abcdefghijklmnopqrstuvwxyz"},
      {358, 4, "JAN"}, {402, 4, "DEC"}, {406, 13, "January"}, {406 + 8 * 13, 13, "September"},
      {549, 13, "December"}, {562, 8, "Action:"}, {570, 13, " during "}, {583, 11, "read"},
      {594, 11, "write"}, {605, 26, "Error on disk "}, {631, 41, "Error on "},
      {672, 50, "General failure"}, {672 + 4 * 50, 50, "Write to write protected disk"},
      {672 + 8 * 50, 50, "Printer out of paper"}, {1122, 36, "(A)bort  - End this program!"},
      {1122 + 36, 36, "(I)gnore - Error is not important"},
      {1122 + 72, 36, "(R)etry  - After correcting error"},
      {1122 + 108, 36, "(F)ail   - Return error to program"}, {1270, 21, "No help is available"},
      {1291, 26, "Help file cannot be found"}, {1317, 36, "No help for this topic can be found"},
      {1353, 3, "AM"}, {1356, 3, "PM"},
  };
  for (const auto& s : slots) EXPECT_EQ(text_at(b, s.offset, s.size), padded(s.text, s.size)) << s.offset;
  // The four letters fill bytes 1266 to 1269, between the last choice (1122 + 4 * 36 = 1266) and
  // the help text at 1270, so there is no room for a terminator.
  EXPECT_EQ(text_at(b, 1266, 4), "ARIF");
}

TEST(OptionsBlock, AccessorsReadTheSlots) {
  OptionsBlock b;
  EXPECT_EQ(b.short_month(2), "FEB");
  EXPECT_EQ(b.long_month(12), "December");
  // Months count from 1, so 0 and 13 are just outside and give an empty text. The disk error
  // tables below count from 0.
  EXPECT_EQ(b.short_month(0), "");
  EXPECT_EQ(b.long_month(13), "");
  EXPECT_EQ(b.disk_error_kind(5), "Device not ready");
  EXPECT_EQ(b.disk_error_kind(9), "");
  EXPECT_EQ(b.disk_error_choice(3), "(F)ail   - Return error to program");
  EXPECT_EQ(b.disk_error_letters(), "ARIF");
  EXPECT_EQ(b.help_no_topic(), "No help for this topic can be found");
  EXPECT_EQ(b.am_word(), "AM");
  EXPECT_EQ(b.pm_word(), "PM");
}

TEST(OptionsBlock, SlotWithoutTerminatorStopsAtItsEnd) {
  OptionsBlock b;
  std::string image = text_at(b, 0, OptionsBlock::kSize);
  image.replace(1353, 6, "XYZUVW");  // AM and PM words fill their slots
  b.overlay(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  // Stopping only at a NUL would give "XYZUVW" here, and for the PM word would run past the end of
  // the block.
  EXPECT_EQ(b.am_word(), "XYZ");
  EXPECT_EQ(b.pm_word(), "UVW");
}

TEST(OptionsParse, SignatureAndLengths) {
  std::string table(256, '\0');
  for (int i = 0; i < 256; ++i) table[i] = char(255 - i);
  // A file needs at least four bytes, the two signature bytes and two zero bytes after them. The
  // refused rows break one of these rules each; a bare header is accepted although it changes
  // nothing.
  struct Case {
    std::vector<uint8_t> file;
    bool applied;
  } cases[] = {
      {{}, false},
      {{0x86, 0xA7, 0x00}, false},
      {{0x86, 0xA7, 0x00, 0x01}, false},
      {{0x87, 0xA7, 0x00, 0x00, 1, 2}, false},
      {options_file(""), true},
      {options_file(table), true},
  };
  for (const auto& c : cases) {
    OptionsBlock b;
    EXPECT_EQ(options_parse(c.file.data(), c.file.size(), b), c.applied) << c.file.size();
    if (!c.applied || c.file.size() == 4) {
      EXPECT_EQ(b.bytes(), OptionsBlock().bytes());
    }
  }
}

TEST(OptionsParse, TableOnlyFileLeavesTheRest) {
  std::string table(256, '\0');
  for (int i = 0; i < 256; ++i) table[i] = char(255 - i);
  auto f = options_file(table);
  OptionsBlock b;
  ASSERT_TRUE(options_parse(f.data(), f.size(), b));
  // The table is reversed, so 'A' (65) gets weight 190. Everything from byte 256 on must still
  // equal a default block, including the case tables.
  EXPECT_EQ(b.weight(0), 255);
  EXPECT_EQ(b.weight('A'), 255 - 'A');
  OptionsBlock d;
  EXPECT_EQ(std::memcmp(b.bytes().data() + 256, d.bytes().data() + 256, 1359 - 256), 0);
  EXPECT_EQ(b.upper('q'), 'Q');
  EXPECT_EQ(b.long_month(1), "January");
}

TEST(OptionsParse, BytesBeyondTheBlockAreIgnored) {
  std::string body = text_at(OptionsBlock(), 0, 1359);
  // The length 3 keeps the NUL. Without it the replacement would be two characters and every later
  // byte, the PM word included, would move down by one.
  body.replace(1353, 3, std::string("am\0", 3));
  body += "trailing bytes";
  auto f = options_file(body);
  OptionsBlock b;
  ASSERT_TRUE(options_parse(f.data(), f.size(), b));
  EXPECT_EQ(b.am_word(), "am");
  EXPECT_EQ(b.pm_word(), "PM");
}

// Files on disk: each test gets its own temporary directories.
class OptionsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zano_options_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    data_ = root_ / "data";
    install_ = root_ / "install";
    fs::create_directory(data_);
    fs::create_directory(install_);
  }
  void TearDown() override {
    options_install(OptionsBlock());
    fs::remove_all(root_);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next read. Opening it also empties an earlier file of that name.
  static void write(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             std::streamsize(bytes.size()));
  }
  std::vector<std::string> dirs() const { return {data_.string(), install_.string()}; }

  fs::path root_, data_, install_;
};

// Each byte keeps its own value as weight except one, which takes that of another. With 'b' mapped
// to 'B' the two compare as equal, while 'a' (97) still sorts after 'A' (65).
std::vector<uint8_t> file_mapping(uint8_t from, uint8_t to) {
  std::string table(256, '\0');
  for (int i = 0; i < 256; ++i) table[i] = char(i);
  table[from] = char(to);
  return options_file(table);
}

TEST_F(OptionsFile, DataDirectoryComesBeforeInstallation) {
  write(install_ / "OPTIONS.CTL", file_mapping('b', 'B'));
  EXPECT_TRUE(options_file_read(dirs()));
  EXPECT_EQ(collated_compare("b", "B"), 0);
  EXPECT_EQ(collated_compare("a", "A"), 1);

  // Back to the defaults, so that the 'b' mapping of the first read cannot linger. The
  // installation file still exists; "b" differing from "B" below shows that the first file found
  // is used alone, not merged with the next.
  options_install(OptionsBlock());
  write(data_ / "OPTIONS.CTL", file_mapping('a', 'A'));
  EXPECT_TRUE(options_file_read(dirs()));
  EXPECT_EQ(collated_compare("a", "A"), 0);
  EXPECT_EQ(collated_compare("b", "B"), 1);
}

TEST_F(OptionsFile, NameInOtherCaseIsFound) {
  write(install_ / "options.ctl", file_mapping('a', 'A'));
  EXPECT_TRUE(options_file_read(dirs()));
  EXPECT_EQ(collated_compare("a", "A"), 0);
}

TEST_F(OptionsFile, MissingOrBadFilesKeepTheDefaults) {
  EXPECT_FALSE(options_file_read(dirs()));
  EXPECT_FALSE(options_file_read({}));
  write(data_ / "OPTIONS.CTL", {0x86, 0xA7});
  EXPECT_FALSE(options_file_read(dirs()));
  write(data_ / "OPTIONS.CTL", {0x00, 0x00, 0x00, 0x00, 'x'});
  EXPECT_FALSE(options_file_read(dirs()));
  fs::remove(data_ / "OPTIONS.CTL");
  fs::create_directory(data_ / "OPTIONS.CTL");  // a directory of that name is no file
  EXPECT_FALSE(options_file_read(dirs()));
  // After all the failed reads above, the installed block must still be the default one.
  EXPECT_EQ(options().bytes(), OptionsBlock().bytes());
}

TEST_F(OptionsFile, ShellPathIsNeverSearched) {
  write(install_ / "OPTIONS.CTL", file_mapping('a', 'A'));
  const char* old = getenv("PATH");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("PATH", install_.c_str(), 1);
  EXPECT_FALSE(options_file_read({data_.string()}));
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(collated_compare("a", "A"), 1);
}

TEST_F(OptionsFile, FindAlongSearch) {
  write(install_ / "ZANOMAIN.HLP", {1});
  write(root_ / "OTHER.HLP", {1});
  EXPECT_EQ(file_find_along_search("ZANOMAIN.HLP", dirs()), (install_ / "ZANOMAIN.HLP").string());
  // A directory part that does not lead to the file falls back to the bare name.
  EXPECT_EQ(file_find_along_search("C:\\ZANODIR\\ZANOMAIN.HLP", dirs()),
            (install_ / "ZANOMAIN.HLP").string());
  EXPECT_EQ(file_find_along_search((root_ / "OTHER.HLP").string(), dirs()),
            (root_ / "OTHER.HLP").string());
  // The file lies in the root directory, which is not in the list, so only its full path above
  // finds it.
  EXPECT_EQ(file_find_along_search("OTHER.HLP", dirs()), std::nullopt);
  EXPECT_EQ(file_find_along_search("", dirs()), std::nullopt);
  EXPECT_EQ(file_find_along_search("sub/", dirs()), std::nullopt);
}

TEST_F(OptionsFile, OpenAlongPathGivesHandleAndPath) {
  write(install_ / "zanomain.hlp", {7, 8});
  // A leftover value shows that the call sets the path in both outcomes: the name as spelled on
  // disk on success, and empty on failure.
  std::string found = "stale";
  FileHandle h = file_open_along_path("ZANOMAIN.HLP", kOpenRead, dirs(), &found);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(found, (install_ / "zanomain.hlp").string());
  uint8_t b[4];
  EXPECT_EQ(file_read(h, b, 4), 2);
  EXPECT_EQ(file_close(h), 0);
  EXPECT_EQ(file_open_along_path("NONE.HLP", kOpenRead, dirs(), &found), kNoFile);
  EXPECT_EQ(found, "");
}

TEST_F(OptionsFile, ShortReadsAreJoinedAndFailedReadsApplyNothing) {
  std::string body = text_at(OptionsBlock(), 0, 1359);
  body.replace(1353, 3, std::string("am\0", 3));
  write(data_ / "OPTIONS.CTL", options_file(body));
  {
    FaultFileIo io(posix_file_io());
    ScopedFileIo use(io);
    io.fail_at(FileOp::kRead, 2, EIO);
    // The first read is cut to 100 bytes so that a second one is needed and meets the error. The
    // bytes already received must not be applied.
    io.short_at(FileOp::kRead, 1, 100);
    EXPECT_FALSE(options_file_read(dirs()));
    EXPECT_EQ(options().am_word(), "AM");
  }
  {
    FaultFileIo io(posix_file_io());
    ScopedFileIo use(io);
    // Three bytes split even the four-byte header. After 500 more, the AM word at file offset 4 +
    // 1353 = 1357 still needs a further read.
    io.short_at(FileOp::kRead, 1, 3);
    io.short_at(FileOp::kRead, 2, 500);
    EXPECT_TRUE(options_file_read(dirs()));
    EXPECT_EQ(options().am_word(), "am");
  }
}

}  // namespace
}  // namespace zano
