/*
 * Runs swap_files and swap_recover on real files in a temporary directory and checks the outcome
 * by reading the files back as text. One test cuts a swap off at its first rename through a file
 * layer that injects the fault, then compares the journal left behind with kJournal. The others
 * put a journal and a chosen set of files in place by hand and let swap_recover act on them. The
 * names in pair_renames, kJournal and the recovery table describe the same swap, so they have to
 * change together.
 */
#include "datafile/swap.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "datafile/datafile_open.h"
#include "datafile/fileio.h"
#include "datafile/station_lock.h"

namespace zano {
namespace {

namespace fs = std::filesystem;

class SwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/swap_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& n) const { return dir_ + "/" + n; }
  void put(const std::string& n, const std::string& text) { std::ofstream(file(n), std::ios::binary) << text; }
  // A file that cannot be opened reads as "(none)", while an empty one reads as "", so a
  // comparison tells a missing file from an emptied one.
  std::string text(const std::string& n) const {
    std::ifstream in(file(n), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return in ? s.str() : "(none)";
  }
  // Old pair A.DAT/A.MEM, new pair A.T00/A.M00.
  void two_pairs() {
    put("A.DAT", "old data");
    put("A.MEM", "old memo");
    put("A.T00", "new data");
    put("A.M00", "new memo");
  }
  // The order matters: the old memo leaves A.MEM before the new memo takes that name, and the data
  // file comes last. The journal marks the first two N, as their targets are free by then, and the
  // rename over the existing A.DAT R.
  std::vector<SwapRename> pair_renames() const {
    return {{file("A.MEM"), file("A.M01")}, {file("A.M00"), file("A.MEM")}, {file("A.T00"), file("A.DAT")}};
  }
  std::string dir_;
};

// Names are stored without their directory and separated by tabs. END closes the list; the first
// recovery case shows that a journal lacking it is not carried out.
const char* kJournal =
    "ZANO SWAP 1\nN\tA.MEM\tA.M01\nN\tA.M00\tA.MEM\nR\tA.T00\tA.DAT\nD\tA.M01\nEND\n";

TEST_F(SwapTest, WritesTheJournalBeforeTheFirstRenameAndRemovesItAfterTheLast) {
  two_pairs();
  FaultFileIo kill(posix_file_io());
  kill.kill_at(FileOp::kRename, 1);
  {
    ScopedFileIo use(kill);
    swap_files(file("A.DAT"), pair_renames(), {file("A.M01")});
  }
  EXPECT_EQ(text("A.SWP"), kJournal);
  // Puts all four files back to their starting contents. The journal of the killed swap stays,
  // which is why the next call is expected to change nothing.
  two_pairs();
  EXPECT_EQ(swap_files(file("A.DAT"), pair_renames(), {file("A.M01")}), SwapResult::kUnchanged)
      << "a journal there is finished first";
  fs::remove(file("A.SWP"));
  EXPECT_EQ(swap_files(file("A.DAT"), pair_renames(), {file("A.M01")}), SwapResult::kDone);
  EXPECT_EQ(text("A.DAT"), "new data");
  EXPECT_EQ(text("A.MEM"), "new memo");
  EXPECT_FALSE(fs::exists(file("A.SWP")));
  EXPECT_FALSE(fs::exists(file("A.M01")));
}

// What the next open does with the files a swap left, by the point it was
// cut off: every new file was whole before the journal was written, so the
// swap is always finished.
TEST_F(SwapTest, RecoveryFinishesTheSwap) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // as left
    std::string journal;
    std::string dat, mem;  // afterwards
  };
  const std::string j = kJournal;
  // Each row from the second on is one rename further along: old memo to A.M01, A.M00 to A.MEM,
  // A.T00 to A.DAT. The first row's journal has no END, so the old pair is expected to stay.
  const std::vector<Case> cases = {
      {"journal cut off: nothing renamed", {{"A.DAT", "old data"}, {"A.MEM", "old memo"}, {"A.T00", "new data"}},
       "ZANO SWAP 1\nN\tA.MEM\tA.M01\n", "old data", "old memo"},
      {"before the first rename", {{"A.DAT", "old data"}, {"A.MEM", "old memo"}, {"A.T00", "new data"}, {"A.M00", "new memo"}},
       j, "new data", "new memo"},
      {"old memo aside", {{"A.DAT", "old data"}, {"A.M01", "old memo"}, {"A.T00", "new data"}, {"A.M00", "new memo"}},
       j, "new data", "new memo"},
      {"new memo in place", {{"A.DAT", "old data"}, {"A.M01", "old memo"}, {"A.T00", "new data"}, {"A.MEM", "new memo"}},
       j, "new data", "new memo"},
      {"data in place", {{"A.DAT", "new data"}, {"A.M01", "old memo"}, {"A.MEM", "new memo"}}, j, "new data", "new memo"},
  };
  for (const Case& c : cases) {
    // Files of the previous row would falsify the state: a leftover A.MEM, for example, would
    // contradict the row where the old memo is already aside.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    for (const auto& [n, t] : c.files) put(n, t);
    put("A.SWP", c.journal);
    EXPECT_EQ(swap_recover(file("A.DAT")), 0) << c.what;
    EXPECT_EQ(text("A.DAT"), c.dat) << c.what;
    EXPECT_EQ(text("A.MEM"), c.mem) << c.what;
    EXPECT_FALSE(fs::exists(file("A.SWP"))) << c.what;
    EXPECT_FALSE(fs::exists(file("A.M01"))) << c.what;
  }
}

TEST_F(SwapTest, ARenameOntoAFreeNameCutOffBetweenLinkAndUnlinkIsFinished) {
  put("A.T00", "new data");
  // A hard link leaves one file under both names, the state between the two steps. Recovery has to
  // accept that the target exists already and only drop the old name.
  ASSERT_EQ(::link(file("A.T00").c_str(), file("A.DAT").c_str()), 0);
  put("A.SWP", "ZANO SWAP 1\nN\tA.T00\tA.DAT\nEND\n");
  EXPECT_EQ(swap_recover(file("A.DAT")), 0);
  EXPECT_EQ(text("A.DAT"), "new data");
  EXPECT_FALSE(fs::exists(file("A.T00")));
}

// A swap under way (its journal locked by a live process) is left alone:
// the open waits for it, then refuses (status 18).
TEST_F(SwapTest, ASwapUnderWayIsNotTakenForOneCutOff) {
  two_pairs();
  put("A.SWP", kJournal);
  StationLock writer;
  // The lock belongs to the open file and not to the process, so a lock taken here holds off
  // swap_recover within the same test program.
  ASSERT_EQ(writer.take_exclusive(file("A.SWP")), 0);
  EXPECT_EQ(swap_recover(file("A.DAT"), 50), 1);
  EXPECT_EQ(text("A.DAT"), "old data");
  EXPECT_EQ(text("A.MEM"), "old memo");
  writer.release();
  EXPECT_EQ(swap_recover(file("A.DAT")), 0);
  EXPECT_EQ(text("A.DAT"), "new data");
}

}  // namespace
}  // namespace zano
