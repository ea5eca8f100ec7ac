// Memory files: missing, short, read whole and in part, saved and cleared
// through a new file renamed over the old one.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/memory_files.h"
#include "datafile/fileio.h"
#include "runtime/notice.h"
#include "runtime/paths.h"
#include "test_util.h"

namespace zano {
namespace {

using common_test::exists;
using common_test::read_bytes;
using common_test::write_bytes;

class MemoryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    set_data_dir(dir_.path());
    reset_settings_groups();
    old_hook_ = set_notice_hook([this](std::string_view m) { notices_.emplace_back(m); });
  }
  void TearDown() override { set_notice_hook(old_hook_); }
  std::string path(const char* name) { return dir_ / name; }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    file_io().list_dir(dir_.path(), &names);
    std::sort(names.begin(), names.end());
    return names;
  }

  common_test::TempDir dir_;
  NoticeHook old_hook_;
  std::vector<std::string> notices_;
};

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST_F(MemoryFiles, ReadersLeaveAnEmptyGroupForAMissingFile) {
  user_config().set_string("USER_NAME", "LEFT OVER");
  laser_flag().set_string("LASER", "Yes");
  MEMGET();
  MEMGET2();
  MEMGET4();
  EXPECT_EQ(user_config().get_raw("USER_NAME"), std::string(29, ' '));
  EXPECT_EQ(user_config().get_scaled("TELEPHONE", 0), 0);
  EXPECT_EQ(selected_printer().bytes(), SelectedPrinterRecord().bytes());
  EXPECT_EQ(laser_flag().get_raw("LASER"), "   ");
  for (size_t i = 0; i < 310; ++i)  // no NUL in the text fields; TELEPHONE is a number
    if (i < 192 || i >= 199) {
      ASSERT_EQ(user_config().bytes()[i], ' ') << i;
    }
  EXPECT_TRUE(files().empty()) << "readers never create a memory file";
  EXPECT_TRUE(notices_.empty());
}

TEST_F(MemoryFiles, ShortFileFillsTheFirstBytesAndWholeFilesReadUnchanged) {
  write_bytes(path("MEMFILE4.DTA"), bytes_of("Ye"));
  MEMGET4();
  EXPECT_EQ(laser_flag().get_raw("LASER"), "Ye ");

  std::vector<uint8_t> printer = bytes_of("EPSON   ");
  for (uint8_t c : {27, 120, 1, 0, 0}) printer.push_back(c);
  write_bytes(path("MEMFILE2.DTA"), printer);
  MEMGET2();
  EXPECT_EQ(selected_printer().bytes(), printer);

  std::vector<uint8_t> config(310);
  for (size_t i = 0; i < config.size(); ++i) config[i] = uint8_t('A' + i % 26);
  write_bytes(path("MEMFILE.DTA"), config);
  MEMGET();
  EXPECT_EQ(user_config().bytes(), config);
  MEMGET(kUserConfigShortLength);  // as ZANOSUR reads it
  EXPECT_TRUE(std::equal(config.begin(), config.begin() + 250, user_config().bytes().begin()));
  EXPECT_EQ(user_config().get_raw("SIG_NAME"), std::string(30, ' '));
}

TEST_F(MemoryFiles, OwnerCreatesMissingFilesWithTheValuesInForce) {
  cstm::MEMGET();
  cstm::MEMGET2();
  cstm::MEMGET3();
  cstm::MEMGET4();
  EXPECT_EQ(files(), (std::vector<std::string>{"MEMFILE.DTA", "MEMFILE2.DTA", "MEMFILE3.DTA", "MEMFILE4.DTA"}));
  EXPECT_EQ(read_bytes(path("MEMFILE3.DTA")),
            bytes_of("User Option I  User Option II User Option III"));
  EXPECT_EQ(printer_menu_names().get_string("MENU_NAME2"), "User Option II");
  EXPECT_EQ(read_bytes(path("MEMFILE.DTA")), std::vector<uint8_t>(user_config().bytes()));
  EXPECT_EQ(read_bytes(path("MEMFILE.DTA")).size(), 310u);
  std::vector<uint8_t> printer = bytes_of("        ");
  printer.resize(13, 0);
  EXPECT_EQ(read_bytes(path("MEMFILE2.DTA")), printer);
  EXPECT_EQ(read_bytes(path("MEMFILE4.DTA")), bytes_of("   "));
}

TEST_F(MemoryFiles, SaveAndClearRewriteTheFile) {
  laser_flag().set_string("LASER", "Yes");
  EXPECT_EQ(cstm::MEMSAVE4(), 0);
  EXPECT_EQ(read_bytes(path("MEMFILE4.DTA")), bytes_of("Yes"));
  EXPECT_EQ(laser_flag().get_string("LASER"), "Yes");

  laser_flag().set_string("LASER", "No");
  EXPECT_EQ(cstm::MEMCLR4(), 0);  // the file keeps the values in force, the group is emptied
  EXPECT_EQ(read_bytes(path("MEMFILE4.DTA")), bytes_of("No "));
  EXPECT_EQ(laser_flag().get_raw("LASER"), "   ");
  EXPECT_EQ(cstm::MEMCLR4(), 0);  // a second clear writes the emptied group
  EXPECT_EQ(read_bytes(path("MEMFILE4.DTA")), bytes_of("   "));

  selected_printer().set_string("PRINTER", "LASERJET");
  selected_printer().set_long("PRINTER_CODE_1", 27);
  EXPECT_EQ(cstm::MEMCLR2(), 0);
  EXPECT_EQ(cstm::MEMCLR2(), 0);
  std::vector<uint8_t> empty = bytes_of("        ");
  empty.resize(13, 0);
  EXPECT_EQ(read_bytes(path("MEMFILE2.DTA")), empty);
  EXPECT_EQ(files(), (std::vector<std::string>{"MEMFILE2.DTA", "MEMFILE4.DTA"})) << "no new file left behind";
  EXPECT_TRUE(notices_.empty());
}

TEST_F(MemoryFiles, FailedWriteOrRenameKeepsTheOldFile) {
  write_bytes(path("MEMFILE4.DTA"), bytes_of("Yes"));
  struct Case {
    FileOp op;
    bool short_write;
  };
  for (Case c : {Case{FileOp::kWrite, true}, Case{FileOp::kRename, false}, Case{FileOp::kOpen, false}}) {
    FaultFileIo faults(posix_file_io());
    if (c.short_write)
      faults.short_at(c.op, 1, 1);
    else
      faults.fail_at(c.op, 1, EACCES);
    ScopedFileIo use(faults);
    notices_.clear();
    laser_flag().set_string("LASER", "No");
    EXPECT_NE(cstm::MEMCLR4(), 0);
    EXPECT_EQ(laser_flag().get_string("LASER"), "No") << "the group stays as it was";
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find("MEMFILE4.DTA - Error: "), std::string::npos) << notices_[0];
  }
  EXPECT_EQ(read_bytes(path("MEMFILE4.DTA")), bytes_of("Yes"));
  EXPECT_EQ(files(), (std::vector<std::string>{"MEMFILE4.DTA"}));
}

}  // namespace
}  // namespace zano
