// ZANOMAIN.HLP, the help file of the accounts and claims programs: compiled
// from its source, it holds every topic the screens name (the screens name
// them through main_help, which the build checks against the same source),
// and its links lead where they say.
#include <gtest/gtest.h>

#include <string>

#include "common/help_topics.h"
#include "datafile/help.h"
#include "datafile/help_writer.h"
#include "runtime/help_screen.h"
#include "runtime/test_backend.h"
#include "test_util.h"

namespace zano {
namespace {

class ZanoMainHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(help_compile_file(std::string(ZANO_SOURCE_DIR) + "/programs/common/help/ZANOMAIN.txt",
                                  dir / "ZANOMAIN.HLP", &error))
        << error;
    viewer.set_search_dirs({dir.path()});
    viewer.set_file("C:\\ZANODIR\\ZANOMAIN.HLP");
    ASSERT_EQ(viewer.load_index(), 0);
  }
  common_test::TempDir dir;
  HelpViewer viewer;
};

TEST_F(ZanoMainHelp, EveryTopicTheScreensNameIsInTheCompiledFile) {
  EXPECT_EQ(viewer.form(), HelpForm::kNewer);
  EXPECT_EQ(viewer.index().size(), std::size(kZanoMainTopics));
  for (std::string_view t : kZanoMainTopics) EXPECT_GE(viewer.find(help_name(t)), 0) << t;
  // The topics of the screens as they name them.
  for (std::string_view t : {main_help("STARTHLP"), main_help("SHOENC"), main_help("ENCFRM"),
                             main_help("FBHLP"), main_help("CURBAL")})
    EXPECT_GE(viewer.find(help_name(t)), 0) << t;
}

TEST_F(ZanoMainHelp, TheStartTopicsLinksLeadToTheEncounterForm) {
  TestBackend backend;
  Runtime rt(backend);
  backend.type("{Down}{Down}{Down}{Enter}");
  std::string screen;
  try {
    show_help_on_screen(rt, viewer, "STARTHLP", 22, 36, 11);
  } catch (const ScriptExhausted& e) {
    screen = e.what();
  }
  EXPECT_NE(screen.find("Enter here what happened at the visit."), std::string::npos) << screen;
}

TEST_F(ZanoMainHelp, NoTopicSaysItsScreenIsStillBeingPrepared) {
  std::vector<uint8_t> source = common_test::read_bytes(std::string(ZANO_SOURCE_DIR) +
                                                        "/programs/common/help/ZANOMAIN.txt");
  std::string text(source.begin(), source.end());
  size_t encmenu = text.find("== ENCMENU");
  ASSERT_NE(encmenu, std::string::npos);
  size_t next = text.find("\n== ", encmenu + 1);
  EXPECT_EQ(text.substr(encmenu, next - encmenu).find("still being prepared"), std::string::npos);
}

}  // namespace
}  // namespace zano
