#include "datafile/station_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zano {
namespace {

std::string g_path;   // the name a tool swaps a new file in under
int g_swaps_left = 0; // swaps still to do, one before each lock attempt

void write_file(const std::string& path, const char* text) {
  std::ofstream(path, std::ios::binary) << text;
}

void swap_in_new_file() {
  if (g_swaps_left <= 0) return;
  --g_swaps_left;
  std::string tmp = g_path + ".NEW";
  write_file(tmp, "new");
  ASSERT_EQ(std::rename(tmp.c_str(), g_path.c_str()), 0);
}

// Whether another station could take the presence byte of the file the path
// names now.
bool presence_free(const std::string& path, int type) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  int e = ofd_lock(fd, kStationLockPresence, type, false);
  ::close(fd);
  return e == 0;
}

class StationLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/station_lock_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    g_path = dir_ + "/A.DAT";
    write_file(g_path, "old");
  }
  void TearDown() override {
    StationLock::set_before_lock_for_testing(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

// A file swapped in between the open and the lock: the lock ends on the file
// the path names, not on the one replaced.
TEST_F(StationLockTest, LocksTheFileThePathNamesAfterASwap) {
  StationLock::set_before_lock_for_testing(swap_in_new_file);
  struct Case {
    bool exclusive;
    int swaps;
    int expected;
  };
  for (Case c : {Case{true, 1, 0}, Case{false, 3, 0}, Case{true, 100, EAGAIN}, Case{false, 100, EAGAIN}}) {
    SCOPED_TRACE(testing::Message() << c.exclusive << " " << c.swaps);
    g_swaps_left = c.swaps;
    StationLock lock;
    int e = c.exclusive ? lock.take_exclusive(g_path) : lock.take_for_reading(g_path);
    EXPECT_EQ(e, c.expected);
    EXPECT_EQ(lock.held(), c.expected == 0);
    // Held shared or exclusively, no other station gets it exclusively.
    EXPECT_EQ(presence_free(g_path, F_WRLCK), c.expected != 0);
    if (c.expected == 0) {
      EXPECT_EQ(presence_free(g_path, F_RDLCK), !c.exclusive);
    }
  }
}

TEST_F(StationLockTest, ExclusiveUseIsRefusedWhileAnotherStationHasTheFile) {
  StationLock reader;
  ASSERT_EQ(reader.take_for_reading(g_path), 0);
  StationLock other;
  EXPECT_EQ(other.take_exclusive(g_path), EAGAIN);
  EXPECT_FALSE(other.held());
  reader.release();
  EXPECT_EQ(other.take_exclusive(g_path), 0);
}

}  // namespace
}  // namespace zano
