// The run time's demo form driven through a real terminal (tmux).
#include <gtest/gtest.h>

#include "harness.h"

namespace zano::e2e {
namespace {

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(session.start({ZANO_RUNTIME_DEMO})) << session.error() << "\n" << session.dump();
  }
  Session session;
};

TEST_F(DemoTest, FormTakesTypedValuesAndShowsThem) {
  EXPECT_EQ(session.row(3).rfind("║   Name:", 0), 0u) << session.dump();
  // The name is required: Enter on the blank name beeps and stays there.
  ASSERT_TRUE(session.type("{Enter}SMITH{Enter}12.5{Enter}{Enter}{Right}{Enter}Notes{Tab}{Enter}"))
      << session.error() << "\n" << session.dump();
  EXPECT_EQ(session.row(5), "║   Amount:        12.50                                                       ║");
  EXPECT_NE(session.row(20).find("Saved: SMITH / 12.50 / DISK"), std::string::npos) << session.dump();
  EXPECT_NE(session.row(11).find("Notes"), std::string::npos) << session.dump();
}

TEST_F(DemoTest, CtrlEnterTakesAllFieldsAndEscBackLeaves) {
  ASSERT_TRUE(session.type("LI{Ctrl-Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_NE(session.row(20).find("Saved: LI / 0.00 / PRINTER"), std::string::npos) << session.dump();
  // Esc from the name goes back to the hidden first field: the demo ends.
  ASSERT_TRUE(session.type("{Esc}")) << session.error();
  EXPECT_TRUE(session.wait_end()) << session.dump();
}

TEST_F(DemoTest, F1ShowsHelpFollowsALinkAndEscTakesItAway) {
  std::string before = session.dump();
  ASSERT_TRUE(session.type("{F1}")) << session.error();
  std::string help = session.dump();
  EXPECT_NE(help.find("The demo form"), std::string::npos) << help;
  EXPECT_NE(help.find("How the keys work"), std::string::npos) << help;
  ASSERT_TRUE(session.type("{Enter}")) << session.error();  // follows the first link
  EXPECT_NE(session.dump().find("Keys of the form"), std::string::npos) << session.dump();
  ASSERT_TRUE(session.type("{PgUp}")) << session.error();  // back
  EXPECT_NE(session.dump().find("How the keys work"), std::string::npos) << session.dump();
  ASSERT_TRUE(session.type("{Esc}")) << session.error();
  EXPECT_EQ(session.dump(), before);
  ASSERT_TRUE(session.type("ABC{Enter}")) << session.error();  // the form goes on
  EXPECT_NE(session.row(3).find("ABC"), std::string::npos) << session.dump();
}

TEST_F(DemoTest, SmallTerminalShowsAMessageAndAResizeRedraws) {
  ASSERT_TRUE(session.type("JONES")) << session.error();
  ASSERT_TRUE(session.resize(70, 20));
  ASSERT_TRUE(session.wait_for_text("This program needs a terminal of 80 x 25.")) << session.dump();
  ASSERT_TRUE(session.resize(80, 25));
  ASSERT_TRUE(session.wait_for_text("Name:     JONES")) << session.dump();
  EXPECT_NE(session.row(1).find("Run-time demo"), std::string::npos) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error();  // and the form goes on
  EXPECT_NE(session.row(5).find("0.00"), std::string::npos) << session.dump();
}

TEST_F(DemoTest, CtrlEscEnds) {
  ASSERT_TRUE(session.type("ABC{Ctrl-Esc}")) << session.error();
  EXPECT_TRUE(session.wait_end()) << session.dump();
}

// A settings file the program cannot use is said on the screen before the
// first form, where the user reads it (on standard error alone the screen
// would hide it at once); a key goes on to the program.
TEST(DemoSettings, ASettingsProblemIsShownUntilAKey) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  Session session;
  const std::string missing = session.data_dir() + "/none.conf";
  ASSERT_TRUE(session.start({ZANO_RUNTIME_DEMO}, {"ZANO_SETTINGS=" + missing})) << session.error();
  std::string screen = session.dump();
  EXPECT_NE(screen.find("Settings: "), std::string::npos) << screen;
  EXPECT_NE(screen.find("none.conf: no such file"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Press any key to continue"), std::string::npos) << screen;
  ASSERT_TRUE(session.type("{Enter}")) << session.error();
  EXPECT_EQ(session.row(3).rfind("║   Name:", 0), 0u) << session.dump();
}

}  // namespace
}  // namespace zano::e2e
