// The utility program ZANOUTIL through a real terminal (tmux), on the demo
// data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "harness.h"

namespace zano::e2e {
namespace {

#if defined(ZANO_ZANOUTIL) && defined(ZANO_DEMO_DATA)

class UtilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::string seed = std::string("'") + ZANO_DEMO_DATA + "' '" + session.data_dir() + "'";
    ASSERT_EQ(std::system(seed.c_str()), 0);
  }
  void start(const std::string& program = ZANO_ZANOUTIL) {
    ASSERT_TRUE(session.start({program})) << session.error() << "\n" << session.dump();
  }
  bool shows(const std::string& text) {
    for (const std::string& r : session.screen())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  Session session;
};

TEST_F(UtilitiesTest, MainMenuIsLeftOnlyThroughItsExitItem) {
  start();
  EXPECT_NE(session.row(1).find("ZANOTOTS: File Utility Module"), std::string::npos) << session.dump();
  EXPECT_TRUE(shows("Manage DOS Files & Reports")) << session.dump();
  // Esc keeps the main menu; item 7 (the file manager, not yet built) only beeps.
  ASSERT_TRUE(session.type("{Esc}{Esc}{Up}{Up}{Enter}")) << session.error();
  EXPECT_TRUE(shows("Exit Utility Program")) << session.dump();
  ASSERT_TRUE(session.type("{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(session.wait_end()) << session.dump();
}

// SEARCH.EXE as item 6 runs it, in the data directory.
TEST_F(UtilitiesTest, SearchFindsANameAsActiveAndSpecialAndSaysWhatItDid) {
  start(ZANO_SEARCH);
  ASSERT_TRUE(session.type("bak{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("2 matches for \"bak\"")) << session.dump();
  EXPECT_TRUE(shows("active    2      BAKER, LIAM J")) << session.dump();
  EXPECT_TRUE(shows("special   00002  BAKER, LIAM")) << session.dump();
  ASSERT_TRUE(session.type("{Esc}")) << session.error();
  EXPECT_TRUE(shows("Searched 1 time, 2 found; nothing changed.  Press any key to end.")) << session.dump();
  ASSERT_TRUE(session.type("x")) << session.error();
  EXPECT_TRUE(session.wait_end()) << session.dump();
}

#endif

}  // namespace
}  // namespace zano::e2e
