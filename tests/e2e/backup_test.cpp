// The back-up menus through a real terminal: a back-up to drive A from
// ZANOBAK, a patient deleted in the accounts program, the restore, and the
// patient back; ZANONUBK's advice and one of its jobs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace zano::e2e {
namespace {

#if defined(ZANO_ZANOBAK) && defined(ZANO_ZANOTOTS)

namespace fs = std::filesystem;

class BackupMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/zano-e2e-backup-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    fs::create_directories(root_ + "/a");
    std::ofstream(root_ + "/zano.conf") << "drive.A = " << root_ << "/a\n"
                                        << "program_dir = " << ZANO_BACKUP_PROGRAM_DIR << "\n";
    env_ = {"ZANO_SETTINGS=" + root_ + "/zano.conf"};
    data_ = first_.data_dir();
    std::string seed = std::string("'") + ZANO_DEMO_DATA + "' '" + data_ + "' > /dev/null";
    ASSERT_EQ(std::system(seed.c_str()), 0);
  }
  void TearDown() override {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  static bool shows(Session& s, const std::string& text) {
    for (const std::string& r : s.screen())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  // The accounts program's patient list, then its way out through the start screen.
  void patient_list(Session& s) {
    s.use_data_dir(data_);
    ASSERT_TRUE(s.start({ZANO_ZANOTOTS}, env_)) << s.error();
    ASSERT_TRUE(s.wait_idle()) << s.error();
    ASSERT_TRUE(s.type("{Enter}{Enter}{Enter}")) << s.error() << "\n" << s.dump();
    ASSERT_TRUE(shows(s, "Find Record by Name")) << s.dump();
  }
  void leave_accounts(Session& s) {
    ASSERT_TRUE(s.type("{Esc}{Esc}{Esc}{Up}{Enter}")) << s.error() << "\n" << s.dump();
    ASSERT_TRUE(s.type("{Down}{Enter}")) << s.error() << "\n" << s.dump();
    EXPECT_TRUE(s.wait_end(15000)) << s.dump();
  }
  std::string root_, data_;
  std::vector<std::string> env_;
  Session first_;
};

TEST_F(BackupMenusTest, BackUpDeleteAPatientRestoreAndThePatientIsBack) {
  // ZANOBAK, item 1: the data and finance files to drive A.
  Session& bak = first_;
  ASSERT_TRUE(bak.start({ZANO_ZANOBAK}, env_)) << bak.error();
  ASSERT_TRUE(bak.wait_idle()) << bak.error();
  EXPECT_TRUE(shows(bak, "ZANOTOTS BACK-UP MODULE")) << bak.dump();
  ASSERT_TRUE(bak.send("{Enter}"));
  ASSERT_TRUE(bak.wait_for_text("Press any key to continue")) << bak.dump();
  // The list ends with the finance files (the master file has scrolled
  // past; the restore below brings a patient back from it).
  EXPECT_TRUE(shows(bak, "CSHCNTRL.DAT")) << bak.dump();
  EXPECT_TRUE(shows(bak, "verified")) << bak.dump();
  ASSERT_TRUE(bak.send("x", false));
  ASSERT_TRUE(bak.wait_idle()) << bak.error() << "\n" << bak.dump();
  EXPECT_TRUE(shows(bak, "DRIVE B")) << "the menu is back\n" << bak.dump();
  ASSERT_TRUE(bak.type("{Down}{Down}{Down}{Enter}")) << bak.error();
  EXPECT_TRUE(bak.wait_end()) << bak.dump();
  int archives = 0;
  for (const auto& e : fs::directory_iterator(root_ + "/a"))
    archives += e.path().filename().string().rfind("ZNBAK-", 0) == 0;
  EXPECT_EQ(archives, 1);

  // The accounts program deletes Emma Anderson.
  {
    Session tots;
    patient_list(tots);
    ASSERT_TRUE(shows(tots, "ANDERSON, EMMA R")) << tots.dump();
    ASSERT_TRUE(tots.type("{Del}")) << tots.error();
    ASSERT_TRUE(tots.type("{Enter}")) << tots.error() << "\n" << tots.dump();
    EXPECT_FALSE(shows(tots, "ANDERSON, EMMA R")) << tots.dump();
    leave_accounts(tots);
  }

  // The restore, as the batch tools run it.
  {
    Session restore;
    restore.use_data_dir(data_);
    ASSERT_TRUE(restore.start_untraced({ZANO_ZANORESTORE, "--newest"}, env_)) << restore.error();
    ASSERT_TRUE(restore.wait_for_text("Press any key to continue")) << restore.dump();
    EXPECT_TRUE(shows(restore, "restored and verified")) << restore.dump();
    ASSERT_TRUE(restore.send("x", false));
    EXPECT_TRUE(restore.wait_end()) << restore.dump();
  }

  // The patient is back.
  Session again;
  patient_list(again);
  EXPECT_TRUE(shows(again, "ANDERSON, EMMA R")) << again.dump();
  leave_accounts(again);
}

TEST_F(BackupMenusTest, ZanonubkAdviceThenAJobAndBack) {
  Session& nubk = first_;
  ASSERT_TRUE(nubk.start({ZANO_ZANONUBK}, env_)) << nubk.error();
  ASSERT_TRUE(nubk.wait_idle()) << nubk.error();
  EXPECT_TRUE(shows(nubk, "Press Enter to continue; Esc to abort ...")) << nubk.dump();
  ASSERT_TRUE(nubk.type("{Enter}")) << nubk.error();
  EXPECT_TRUE(shows(nubk, "EXIT BACK-UP MENU")) << nubk.dump();
  // Item 5: the code files to the back-up folder.
  ASSERT_TRUE(nubk.type("{Down}{Down}{Down}{Down}")) << nubk.error();
  ASSERT_TRUE(nubk.send("{Enter}"));
  ASSERT_TRUE(nubk.wait_for_text("Press any key to continue")) << nubk.dump();
  EXPECT_TRUE(shows(nubk, "CDATA-")) << nubk.dump();
  ASSERT_TRUE(nubk.send("x", false));
  ASSERT_TRUE(nubk.wait_idle()) << nubk.error() << "\n" << nubk.dump();
  EXPECT_TRUE(shows(nubk, "EXIT BACK-UP MENU")) << nubk.dump();
  ASSERT_TRUE(nubk.type("{Esc}")) << nubk.error();
  EXPECT_TRUE(nubk.wait_end()) << nubk.dump();
  EXPECT_TRUE(fs::is_directory(data_ + "/BACKUP"));
}

TEST_F(BackupMenusTest, EachJobStartsOnAnEmptyScreen) {
  // The master files' job, then the finance files' job (none here: three
  // lines): the second never shows under what the first wrote.
  for (const auto& e : fs::directory_iterator(data_)) {
    const std::string n = e.path().filename().string();
    for (const char* stem : {"RECEV.", "ARFOM.", "CSHCNTRL."})
      if (n.rfind(stem, 0) == 0) fs::remove(e.path());
  }
  fs::remove_all(data_ + "/FINANCE");
  Session& nubk = first_;
  ASSERT_TRUE(nubk.start({ZANO_ZANONUBK}, env_)) << nubk.error();
  ASSERT_TRUE(nubk.wait_idle()) << nubk.error();
  ASSERT_TRUE(nubk.type("{Enter}")) << nubk.error();
  ASSERT_TRUE(nubk.send("{Enter}"));
  ASSERT_TRUE(nubk.wait_for_text("Press any key to continue")) << nubk.dump();
  EXPECT_TRUE(shows(nubk, "MDATA-")) << nubk.dump();
  ASSERT_TRUE(nubk.send("x", false));
  ASSERT_TRUE(nubk.wait_idle()) << nubk.error() << "\n" << nubk.dump();
  ASSERT_TRUE(nubk.type("{Down}{Down}")) << nubk.error();
  ASSERT_TRUE(nubk.send("{Enter}"));
  ASSERT_TRUE(nubk.wait_for_text("No files of this group")) << nubk.dump();
  EXPECT_FALSE(shows(nubk, "MDATA-")) << nubk.dump();
  EXPECT_FALSE(shows(nubk, "MASTER.DAT")) << nubk.dump();
  ASSERT_TRUE(nubk.send("x", false));
  ASSERT_TRUE(nubk.wait_idle()) << nubk.error() << "\n" << nubk.dump();
  ASSERT_TRUE(nubk.type("{Esc}")) << nubk.error();
  EXPECT_TRUE(nubk.wait_end()) << nubk.dump();
}

#endif

}  // namespace
}  // namespace zano::e2e
