/*
 * Checks how DOS file names are turned into host paths, using a scratch data directory,
 * installation and floppy. Existing files are matched whatever their case, and new ones keep the
 * spelling asked for. The settings and the data directory are state of the whole process, so the
 * fixture sets them before each test.
 */
#include "runtime/paths.h"

#include <gtest/gtest.h>

#include "runtime/settings.h"
#include "temp_dir_util.h"

namespace zano {
namespace {

// Only drive A is mapped, which lets the tests show a drive that is refused. TearDown puts the
// default settings back so that no later test sees these scratch paths.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::make_dir(t_ / "data");
    testing::make_dir(t_ / "inst");
    testing::make_dir(t_ / "floppy");
    testing::make_dir(t_ / "data/ledger");
    testing::write_file(t_ / "data/master.dat", "x");
    testing::write_file(t_ / "inst/ZanoMain.hlp", "h");
    Settings s = default_settings();
    s.install_dir = t_ / "inst";
    s.drives['A'] = t_ / "floppy";
    s.help_dirs = {".", s.install_dir};
    install_settings(s);
    set_data_dir(t_ / "data");
  }
  void TearDown() override { install_settings(default_settings()); }
  testing::TempDir t_;
};

TEST_F(PathsTest, DosNamesResolve) {
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"MASTER.DAT", t_ / "data/master.dat"},           // existing, other case
      {"MASTER.DAT      ", t_ / "data/master.dat"},     // fixed-width field
      {"SERVICE.DAT", t_ / "data/SERVICE.DAT"},         // new: the system's spelling
      {"LEDGER\\1234SMI.STM", t_ / "data/ledger/1234SMI.STM"},
      {"LEDGER/C2_1234.CLT", t_ / "data/ledger/C2_1234.CLT"},
      {"C:\\ZANODIR\\ZANOMAIN.HLP", t_ / "inst/ZanoMain.hlp"},
      {"c:/zanodir/ZANOFIN.HLP", t_ / "inst/ZANOFIN.HLP"},
      {"\\ZANODIR\\ZANOMAIN.HLP", t_ / "inst/ZanoMain.hlp"},
      {"A:\\BACKUP.DAT", t_ / "floppy/BACKUP.DAT"},
      {"A:BACKUP.DAT", t_ / "floppy/BACKUP.DAT"},
      {"C:\\ZANODIRX\\A", "/ZANODIRX/A"},
      {"C:\\TMP", "/tmp"},
  };
  // Each part is matched by itself: LEDGER becomes the existing ledger, while the new 1234SMI.STM
  // keeps its capitals. ZANODIR must match as a whole part, so ZANODIRX falls to the host's root.
  for (const auto& c : cases) {
    auto p = dos_path(c.dos);
    // ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(p) << c.dos;
    EXPECT_EQ(*p, c.host) << c.dos;
  }
  EXPECT_FALSE(dos_path("B:\\X.DAT"));
  EXPECT_FALSE(dos_path("   "));
}

TEST_F(PathsTest, DataDirectoryIsFixedAndAbsolute) {
  EXPECT_EQ(data_dir(), t_ / "data");
  // The closing slash must go, or joined paths and comparisons would differ.
  set_data_dir(t_ / "data/");
  EXPECT_EQ(data_dir(), t_ / "data");
}

TEST_F(PathsTest, HelpFilesAreSearched) {
  auto p = find_help_file("C:\\ZANODIR\\ZANOMAIN.HLP");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, t_ / "inst/ZanoMain.hlp");
  p = find_help_file("ZANOMAIN.HLP");  // not in the data directory: the installation's
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, t_ / "inst/ZanoMain.hlp");
  // Written after the lookup above, so the next one must look at the disk again rather than repeat
  // its answer.
  testing::write_file(t_ / "data/ZANOMAIN.HLP", "d");
  p = find_help_file("zanomain.hlp");  // the data directory comes first
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, t_ / "data/ZANOMAIN.HLP");
  EXPECT_FALSE(find_help_file("ZANOCSTM.HLP"));
  EXPECT_FALSE(find_help_file("LEDGER"));  // a directory is no file
  // The "." of the settings shows up here as the data directory.
  EXPECT_EQ(help_search_dirs(), (std::vector<std::string>{t_ / "data", t_ / "inst"}));
}

}  // namespace
}  // namespace zano
