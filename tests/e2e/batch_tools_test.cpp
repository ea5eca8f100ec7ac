// The batch tools in a terminal: the menus read keys through the key reader,
// the jobs run for real on a scratch data directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"

namespace zano::e2e {
namespace {

namespace fs = std::filesystem;

#if defined(ZANO_BATCH_DIR) && defined(ZANO_DEMO_DATA)

std::string tool(const char* name) { return std::string(ZANO_BATCH_DIR) + "/" + name; }

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool screen_has(Session& s, const std::string& text) {
  for (const auto& r : s.screen())
    if (r.find(text) != std::string::npos) return true;
  return false;
}

// The demo data, a settings file (printer into a file, drive A a folder of
// the scratch area) and the programs the tools run on PATH.
struct Scene {
  std::vector<std::string> env;
  fs::path printer, drive_a;
  explicit Scene(Session& s) {
    fs::path data = s.data_dir();
    EXPECT_EQ(std::system((std::string(ZANO_DEMO_DATA) + " " + data.string() + " >/dev/null 2>&1").c_str()), 0);
    fs::path scratch = data.parent_path();
    printer = scratch / "printer.out";
    drive_a = scratch / "floppy";
    fs::create_directories(drive_a);
    fs::path conf = scratch / "zano.conf";
    std::ofstream(conf) << "printer_file = " << printer.string() << "\ndrive.A = " << drive_a.string() << "\n";
    const char* path = std::getenv("PATH");
    env = {"ZANO_SETTINGS=" + conf.string(),
           "PATH=" + std::string(ZANO_BACKUP_DIR) + ":" + ZANO_SORT_DIR + ":" + (path ? path : "/usr/bin:/bin")};
  }
};

TEST(BatchTools, Batchtool08BacksUpAndRestores) {
  if (!tmux_available()) GTEST_SKIP() << "no tmux";
  Session s;
  Scene setup(s);
  fs::path data = s.data_dir();
  std::string city = read_file(data / "CITY.DAT");
  ASSERT_TRUE(s.start({tool("batchtool08")}, setup.env)) << s.error() << s.dump();
  EXPECT_TRUE(screen_has(s, "BACK-UP & RESTORE")) << s.dump();
  ASSERT_TRUE(s.type("{F2}{F4}")) << s.error() << s.dump();  // F4 is not offered on screen B
  EXPECT_TRUE(screen_has(s, "BACK UP EVERY FILE GROUP TO")) << s.dump();
  ASSERT_TRUE(s.type("{F5}", 60000)) << s.error() << s.dump();
  EXPECT_TRUE(screen_has(s, "The back-up is in the back-up folder.")) << s.dump();
  bool archived = false;
  for (const auto& e : fs::directory_iterator(data / "BACKUP"))
    archived |= e.path().filename().string().rfind("ALL-", 0) == 0;
  EXPECT_TRUE(archived);

  // A file lost meanwhile comes back with the restore.
  fs::remove(data / "CITY.DAT");
  ASSERT_TRUE(s.type(" {F7}{F3}")) << s.error() << s.dump();
  EXPECT_TRUE(screen_has(s, "Every station must leave the programs before a restore.")) << s.dump();
  ASSERT_TRUE(s.type("{F2}{F8}", 60000)) << s.error() << s.dump();  // F2 is not offered on screen C
  EXPECT_TRUE(screen_has(s, "The newest back-ups have been restored.")) << s.dump();
  EXPECT_EQ(read_file(data / "CITY.DAT"), city);
  ASSERT_TRUE(s.type(" "));
  EXPECT_TRUE(screen_has(s, "BACK-UP & RESTORE")) << s.dump();  // job 3 returns to screen A
  s.type("{F4}");
  EXPECT_TRUE(s.wait_end()) << s.dump();
}

TEST(BatchTools, Batchtool11PrintsTheSevenLists) {
  if (!tmux_available()) GTEST_SKIP() << "no tmux";
  Session s;
  Scene setup(s);
  ASSERT_TRUE(s.start({tool("batchtool11")}, setup.env)) << s.error() << s.dump();
  EXPECT_TRUE(screen_has(s, "PRINT THE CODE-TABLE LISTS ON THE PRINTER")) << s.dump();
  ASSERT_TRUE(s.type("{F1}", 30000)) << s.error() << s.dump();
  EXPECT_TRUE(screen_has(s, "F9  Quit")) << s.dump();
  s.type("{F9}");
  EXPECT_TRUE(s.wait_end()) << s.dump();
  std::string printed = read_file(setup.printer);
  for (const char* title : {"CPT CODES AND CHARGES", "DIAGNOSIS CODES", "CLAIM AND ACCOUNT TYPES", "DOCTORS",
                            "CITIES", "ZIP CODES", "INSURANCE PROVIDER NUMBERS"})
    EXPECT_NE(printed.find(title), std::string::npos) << title << "\n" << printed;
  EXPECT_NE(printed.find("SPRINGFIELD"), std::string::npos);
  // The files without keys got them from the sort tool; the missing stay missing.
  EXPECT_TRUE(fs::exists(fs::path(s.data_dir()) / "CITY.K01"));
}

TEST(BatchTools, Batchtool12PrintsWhatLedgerHolds) {
  if (!tmux_available()) GTEST_SKIP() << "no tmux";
  Session s;
  Scene setup(s);
  fs::path ledger = fs::path(s.data_dir()) / "LEDGER";
  fs::create_directories(ledger);
  std::ofstream(ledger / "C2_1001.CLT") << "DEAR PARENT\r\n";
  ASSERT_TRUE(s.start({tool("batchtool12")}, setup.env)) << s.error() << s.dump();
  ASSERT_TRUE(s.type("{F4}{F2}")) << s.error() << s.dump();  // F4 is not offered
  EXPECT_TRUE(screen_has(s, "have gone to the printer")) << s.dump();
  s.type(" ");
  EXPECT_TRUE(s.wait_end()) << s.dump();
  EXPECT_NE(read_file(setup.printer).find("DEAR PARENT"), std::string::npos);
  EXPECT_TRUE(fs::exists(ledger / "C2_1001.CLT"));
}

// The end-of-day back-up: the staged copies (the spool folder's among them,
// which no group holds) go into the archive on drive A and come back with
// it; afterwards only the staged copies are deleted.
TEST(BatchTools, Batchtool14ArchivesTheStagedCopies) {
  if (!tmux_available()) GTEST_SKIP() << "no tmux";
  Session s;
  Scene setup(s);
  fs::path data = s.data_dir(), stage = data / "BACKUP" / "STAGE";
  fs::create_directories(stage);  // as batchtool09 makes it
  const std::pair<std::string, std::string> files[] = {
      {"LEDGER/1001SMI.STM", "STATEMENT\r\n\f"}, {"SPOOL/0815.PRN", std::string(700, 'p')},
      {"INSFRM/000001SM.INS", "CLAIM\r\n"}, {"FINANCE/12_26_26.ACT", "RECEIVABLES\r\n"}};
  for (const auto& [rel, bytes] : files) {
    fs::create_directories((data / rel).parent_path());
    std::ofstream(data / rel, std::ios::binary) << bytes;
  }
  ASSERT_TRUE(s.start({tool("batchtool14")}, setup.env)) << s.error() << s.dump();
  ASSERT_TRUE(s.type("{F2}", 60000)) << s.error() << s.dump();
  EXPECT_TRUE(screen_has(s, "The back-up of every file is in the drive A folder.")) << s.dump();
  ASSERT_TRUE(s.send(" "));
  // The last closing command, del BACKUP\\STAGE\\*.*, asks as DOS does.
  ASSERT_TRUE(s.wait_for_text("Are you sure (Y/N)?")) << s.dump();
  s.send("y{Enter}", false);
  EXPECT_TRUE(s.wait_end()) << s.dump();
  EXPECT_TRUE(fs::is_empty(stage));
  for (const auto& [rel, bytes] : files) EXPECT_EQ(read_file(data / rel), bytes) << rel;

  std::vector<fs::path> archives;
  for (const auto& e : fs::directory_iterator(setup.drive_a)) archives.push_back(e.path());
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(archives[0].filename().string().rfind("ALL-", 0), 0u);
  // Restored whole, the archive brings the staged copies back byte for byte.
  std::string restore = "cd '" + data.string() + "' && env '" + setup.env[0] + "' '" + setup.env[1] + "' '" +
                        ZANO_BACKUP_DIR + "/zanorestore' --no-key '" + archives[0].string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(restore.c_str()), 0);
  for (const auto& [rel, bytes] : files)
    EXPECT_EQ(read_file(stage / fs::path(rel).filename()), bytes) << rel;
}

TEST(BatchTools, AMenuEndsWhenItsTerminalGoesAway) {
  if (!tmux_available()) GTEST_SKIP() << "no tmux";
  for (bool hang_up : {true, false}) {
    Session s;
    Scene scene(s);
    ASSERT_TRUE(s.start({tool("batchtool08")}, scene.env)) << s.error() << s.dump();
    ASSERT_TRUE(s.type("{F2}")) << s.error() << s.dump();
    if (hang_up)
      ASSERT_TRUE(s.kill_session());
    else
      ASSERT_TRUE(s.signal(SIGTERM));
    EXPECT_TRUE(s.wait_end()) << (hang_up ? "hang-up" : "SIGTERM");
  }
}

#endif

}  // namespace
}  // namespace zano::e2e
