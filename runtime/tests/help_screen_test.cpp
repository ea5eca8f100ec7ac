/*
 * Runs help from a field on an entry screen: scripted keys go in through a test backend, and the
 * results are read back from screen dumps, tones and the last key. The fixture ties one runtime,
 * one help viewer and a temporary directory for the help file together. A test picks the help
 * file, opens a one-field screen and queues its keys before calling accept, which consumes them.
 * Since a dump is taken at every key wait, its index tells which step it shows.
 */
#include "runtime/help_screen.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/help_writer.h"
#include "runtime/entry.h"
#include "runtime/test_backend.h"

namespace zano {
namespace {

// A test backend that keeps a dump of the screen at every key wait.
class SnapshotBackend : public TestBackend {
 public:
  const Screen* screen = nullptr;
  std::vector<std::string> dumps;
  // The dump comes before the key is taken, so dumps[i] is the screen as it stood before key i
  // took effect.
  int read_key(int timeout_ms) override {
    if (screen) dumps.push_back(screen->dump());
    return TestBackend::read_key(timeout_ms);
  }
};

HelpTopicImage text_topic(const std::string& name, const std::vector<std::string>& lines) {
  HelpTopicImage t;
  t.name = name;
  t.width = 0;
  for (const auto& l : lines) t.width = std::max(t.width, int(l.size()));
  t.height = int(lines.size());
  // Shorter lines are padded with blanks to the longest one, so the cells come to exactly width x
  // height, row by row.
  for (const auto& l : lines)
    for (int x = 0; x < t.width; ++x) t.cells.push_back({uint8_t(x < int(l.size()) ? l[size_t(x)] : ' '), 0x1F});
  return t;
}

class HelpScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/zano-help-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    backend.screen = &rt.screen();
    install_help(rt, viewer, false);
    viewer.set_search_dirs({dir});
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void write_help(const std::vector<HelpTopicImage>& topics) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(help_write_file(topics, HelpForm::kNewer, &bytes, &error)) << error;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // viewer is pointed at it.
    std::ofstream(dir + "/TEST.HLP", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    viewer.set_file("TEST");
  }

  // A one-field screen at row 5, column 10 whose help topic is `topic`.
  ScreenSpec field_screen(const std::string& topic) {
    ScreenSpec spec;
    spec.help = topic;
    FieldSpec f;
    f.row = 5;
    f.col = 10;
    f.picture = "@S8";
    f.value = bind_text(value);
    spec.fields = {f};
    return spec;
  }

  std::string dir;
  std::string value;
  HelpViewer viewer;
  SnapshotBackend backend;
  // Must stay below backend: members are built in declaration order, and this one takes a
  // reference to it.
  Runtime rt{backend};
};

TEST_F(HelpScreenTest, F1ShowsTheTopicNextToTheFieldAndEscRestores) {
  write_help({text_topic("ENCFRM", {"Encounter form help", "Enter the codes"})});
  EntryScreen scr(rt, field_screen("ENCFRM"));
  scr.open();
  Screen::Image before = rt.screen().save();
  backend.type("{F1}{Esc}{Enter}");
  scr.accept();
  EXPECT_EQ(scr.last_key(), key::kEnter);  // F1 and the help's Esc never reach the program
  // The wait inside help (the second) shows the window at row 6, column 18.
  ASSERT_GE(backend.dumps.size(), 2u);
  // Row 6 is just below the field, and column 18 is its column 10 plus the 8 cells of @S8.
  EXPECT_NE(backend.dumps[1].find("  6 |                 Encounter form help"), std::string::npos)
      << backend.dumps[1];
  EXPECT_NE(backend.dumps[1].find("  7 |                 Enter the codes"), std::string::npos);
  rt.screen().hide_cursor();
  Screen::Image after = rt.screen().save();
  EXPECT_EQ(after, before);
}

TEST_F(HelpScreenTest, MessagesWithTheErrorTone) {
  struct Case {
    const char* what;
    bool write;
    std::string topic;
    std::string message;
  };
  const Case cases[] = {
      {"no help file", false, "ENCFRM", "No help is available"},
      {"unknown topic", true, "NOSUCH", "No help for this topic can be found"},
  };
  for (const auto& c : cases) {
    if (c.write) write_help({text_topic("ENCFRM", {"x"})});
    else viewer.set_file("MISSING");
    backend.dumps.clear();
    // Tones add up over the cases, so each case counts from here, while the dumps are cleared to
    // keep index 1 the wait inside help.
    size_t tones = backend.tones().size();
    EntryScreen scr(rt, field_screen(c.topic));
    scr.open();
    backend.type("{F1}{Esc}{Enter}");
    scr.accept();
    ASSERT_GE(backend.dumps.size(), 2u) << c.what;
    EXPECT_NE(backend.dumps[1].find(c.message), std::string::npos) << c.what << "\n" << backend.dumps[1];
    ASSERT_EQ(backend.tones().size(), tones + 1) << c.what;
    EXPECT_EQ(backend.tones().back(), (std::pair<int, int>{150, 160})) << c.what;
    EXPECT_EQ(scr.last_key(), key::kEnter);
  }
}

TEST_F(HelpScreenTest, ReturnTopicShowsNothing) {
  // The file has no topic named "return", yet no message or tone is expected, unlike for NOSUCH
  // above.
  write_help({text_topic("ENCFRM", {"x"})});
  EntryScreen scr(rt, field_screen("return"));
  scr.open();
  backend.type("{F1}{Enter}");
  scr.accept();
  EXPECT_EQ(backend.dumps.size(), 2u);  // the field's two waits, none in help
  EXPECT_TRUE(backend.tones().empty());
}

}  // namespace
}  // namespace zano
