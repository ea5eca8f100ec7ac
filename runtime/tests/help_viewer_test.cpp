// The help viewer over files in memory: loading and its messages, the window
// on the screen, and the key loop over links, neighbours and the history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/help.h"
#include "datafile/help_writer.h"
#include "datafile/options.h"
#include "help_host.h"
#include "runtime/help_screen.h"

namespace zano {
namespace {

constexpr const char* kNoHelp = "No help is available";
constexpr const char* kNoFile = "Help file cannot be found";
constexpr const char* kNoTopic = "No help for this topic can be found";
constexpr int kTone = kHelpToneHertz * 1000 + kHelpToneMs;

class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override { viewer.set_search_dirs({"help"}); }
  void put(const std::vector<HelpTopicImage>& topics, HelpForm form = HelpForm::kNewer) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(help_write_file(topics, form, &bytes, &error)) << error;
    fs.add_file("help/TEST.HLP", bytes);
    viewer.set_file("TEST");
  }
  // The message in the box, or "" when none is shown.
  static std::string message(const HelpScreenImage& s) {
    std::string row;
    for (int c = 21; c <= 58; ++c) row += char(s[FakeHelpHost::idx(10, c)].ch);
    if (s[FakeHelpHost::idx(9, 20)].ch != 0xDA) return "";
    size_t a = row.find_first_not_of(' '), b = row.find_last_not_of(' ');
    return a == std::string::npos ? "" : row.substr(a, b - a + 1);
  }
  int show(std::string_view topic, int row = 5, int col = 10, int width = 5) {
    HelpScreenImage before = host.screen;
    int r = help_show(viewer, host, topic, row, col, width);
    EXPECT_EQ(host.screen, before) << "the screen is restored";
    EXPECT_EQ(fs.open_count(), 0u) << "the help file is closed";
    EXPECT_EQ(host.held, 0) << "the key handlers are given back";
    EXPECT_EQ(host.out_of_range, 0);
    return r;
  }
  // The text at (row, col) at the n-th key wait.
  std::string seen(size_t wait, int row, int col, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(host.snapshots.at(wait)[FakeHelpHost::idx(row, col + i)].ch);
    return s;
  }
  uint8_t attr_seen(size_t wait, int row, int col) const {
    return host.snapshots.at(wait)[FakeHelpHost::idx(row, col)].attr;
  }

  MemFileIo fs;
  ScopedFileIo use{fs};
  HelpViewer viewer;
  FakeHelpHost host;
};

TEST_F(HelpViewerTest, FileNamesAndExtension) {
  viewer.set_file("C:\\ZANODIR\\ZANOMAIN   ");
  EXPECT_EQ(viewer.file_name(), "C:\\ZANODIR\\ZANOMAIN.HLP");
  viewer.set_file("ZANOCSTM.HLP");
  EXPECT_EQ(viewer.file_name(), "ZANOCSTM.HLP");
  viewer.set_file("dir.x/HELP");
  EXPECT_EQ(viewer.file_name(), "dir.x/HELP.HLP");
  viewer.set_file(std::string(79, 'A'));
  EXPECT_EQ(viewer.file_name(), "");  // over 78 characters: no help file
  EXPECT_EQ(viewer.load_index(), -1);
}

TEST_F(HelpViewerTest, MessagesOfBadFiles) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* want;
  } cases[] = {
      {"shorter than 6 bytes", {0xE0, 0x49, 7, 0, 0}, kNoHelp},
      {"another signature", {0xE1, 0x49, 7, 0, 0, 0, 0}, kNoHelp},
      {"index offset below 7", {0xE0, 0x49, 6, 0, 0, 0, 0}, kNoHelp},
      {"an empty index", {0xE0, 0x49, 7, 0, 0, 0, 0}, kNoTopic},
      {"older form, empty index", {0xDE, 0x49, 9, 0, 0, 0, 0, 0, 0}, kNoTopic},
      {"index past the end", {0xE0, 0x49, 99, 0, 0, 0, 0}, kNoTopic},
      {"topic offset past the end", {0xE0, 0x49, 7, 0, 0, 0, 0, 'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 99, 0, 0, 0},
       kNoTopic},
  };
  for (const Case& c : cases) {
    fs.add_file("help/BAD.HLP", c.bytes);
    viewer.set_file("BAD");
    host.snapshots.clear();
    host.tones.clear();
    host.next = 0;
    EXPECT_EQ(show("A"), 0) << c.what;
    ASSERT_EQ(host.snapshots.size(), 1u) << c.what;
    EXPECT_EQ(message(host.snapshots[0]), c.want) << c.what;
    EXPECT_EQ(host.tones, std::vector<int>{kTone}) << c.what;
  }
  viewer.set_file("MISSING");
  host.snapshots.clear();
  show("A");
  EXPECT_EQ(message(host.snapshots.at(0)), kNoHelp);
}

TEST_F(HelpViewerTest, FileGoneAfterTheFirstLoad) {
  put({plain_topic("A", 10, 3)});
  show("A");
  ASSERT_TRUE(viewer.index_loaded());
  EXPECT_EQ(viewer.found_path(), "help/TEST.HLP");
  fs.unlink("help/TEST.HLP");
  host.snapshots.clear();
  show("A");
  EXPECT_EQ(message(host.snapshots.at(0)), kNoFile);
}

TEST_F(HelpViewerTest, ReturnTopicShowsNothing) {
  put({plain_topic("A", 10, 3)});
  EXPECT_EQ(show("return"), 0);
  EXPECT_EQ(show("RETURN  x"), 0);  // the first 8 characters
  EXPECT_TRUE(host.snapshots.empty());
  EXPECT_TRUE(host.tones.empty());
}

TEST_F(HelpViewerTest, WindowAtItsPlaceAndOptionsMessages) {
  HelpTopicImage t = plain_topic("ENCFRM", 20, 10, 'x', 0x1F);
  put({t, plain_topic("OTHER", 4, 2)});
  show("encfrm", 24, 10, 5);  // no room below the field: above it, from row 14
  ASSERT_EQ(host.snapshots.size(), 1u);
  EXPECT_EQ(seen(0, 14, 15, 20), std::string(20, 'x'));
  EXPECT_EQ(seen(0, 23, 15, 20), std::string(20, 'x'));
  EXPECT_NE(seen(0, 13, 15, 1), "x");
  EXPECT_NE(seen(0, 24, 15, 1), "x");
  EXPECT_EQ(attr_seen(0, 14, 15), 0x1F);
  host.snapshots.clear();
  host.next = 0;
  show("ENCFRM", 5, 10, 5);  // room below: from row 6
  EXPECT_EQ(seen(0, 6, 15, 20), std::string(20, 'x'));
  // A missing topic: the options block's text.
  host.snapshots.clear();
  show("NOSUCH");
  EXPECT_EQ(message(host.snapshots.at(0)), kNoTopic);
  OptionsBlock b;
  std::vector<uint8_t> text(36, 0);
  std::string mine = "Nothing on this";
  std::copy(mine.begin(), mine.end(), text.begin());
  b.overlay(nullptr, 0);
  std::vector<uint8_t> all(b.bytes().begin(), b.bytes().end());
  std::copy(text.begin(), text.end(), all.begin() + OptionsBlock::kHelpNoTopic);
  b.overlay(all.data(), all.size());
  options_install(b);
  host.snapshots.clear();
  show("NOSUCH");
  options_install(OptionsBlock());
  EXPECT_EQ(message(host.snapshots.at(0)), mine);
}

TEST_F(HelpViewerTest, WindowsPastTheScreenAreClipped) {
  // A fixed place near the corner is moved onto the screen; a window wider
  // and taller than the screen is cut at its edges.
  HelpTopicImage near = plain_topic("NEAR", 10, 5, 'n');
  near.fixed = true;
  near.row = 24;
  near.col = 78;
  HelpTopicImage huge = plain_topic("HUGE", 120, 40, 'h');
  add_link(huge, 30, 100, "OFF", "NEAR");
  add_link(huge, 2, 2, "ON", "NEAR");
  put({near, huge});
  show("NEAR");
  EXPECT_EQ(seen(0, 21, 71, 10), std::string(10, 'n'));
  EXPECT_EQ(seen(0, 25, 71, 10), std::string(10, 'n'));
  host.snapshots.clear();
  host.keys_in = {host.keys().tab, host.keys().tab};
  host.next = 0;
  show("HUGE");
  ASSERT_EQ(host.snapshots.size(), 3u);
  EXPECT_EQ(seen(0, 1, 1, 80), std::string(80, 'h'));
  EXPECT_EQ(seen(0, 25, 1, 80), std::string(80, 'h'));
  EXPECT_EQ(attr_seen(1, 3, 3), help_swap_attribute(0x1E));  // the link on the screen, selected
}

// Topic MENU: three links on one row and one below.
//   row 2: [Alpha] col 2, [Beta] col 10, [Gamma] col 18
//   row 4: [Delta] col 10
std::vector<HelpTopicImage> menu_file() {
  HelpTopicImage menu = plain_topic("MENU", 30, 6);
  add_link(menu, 2, 2, "Alpha", "ALPHA");
  add_link(menu, 2, 10, "Beta", "BETA");
  add_link(menu, 2, 18, "Gamma", "GAMMA");
  add_link(menu, 4, 10, "Delta", "ALPHA", 'x');  // explicit hot key
  std::vector<HelpTopicImage> v = {menu};
  for (const char* n : {"ALPHA", "BETA", "GAMMA"}) {
    HelpTopicImage t = plain_topic(n, 12, 3, uint8_t(n[0]));
    add_link(t, 1, 1, "Menu", "MENU");
    v.push_back(t);
  }
  return v;
}

class HelpKeyLoopTest : public HelpViewerTest {
 protected:
  void SetUp() override {
    HelpViewerTest::SetUp();
    put(menu_file());
  }
  // The index (from 0) of the selected link of MENU at a key wait, -1 none.
  // The window stands at row 2, column 1 (field at 1, 1 of width 0).
  int selected(size_t wait) const {
    const int cols[] = {2, 10, 18, 10}, rows[] = {2, 2, 2, 4};
    int found = -1;
    for (int i = 0; i < 4; ++i)
      if (attr_seen(wait, 2 + rows[i], 1 + cols[i]) == help_swap_attribute(0x1E)) found = i;
    return found;
  }
  // Runs the keys from MENU and returns the selected link at each wait.
  std::vector<int> run(std::vector<int> keys) {
    host.keys_in = std::move(keys);
    host.next = 0;
    host.snapshots.clear();
    show("MENU", 1, 1, 0);
    std::vector<int> out;
    for (size_t i = 0; i < host.snapshots.size(); ++i) out.push_back(selected(i));
    return out;
  }
  const HelpKeys& k() const { return host.keys(); }
};

TEST_F(HelpKeyLoopTest, TabHomeEndAndArrows) {
  EXPECT_EQ(run({k().tab, k().tab, k().tab, k().tab, k().shift_tab, k().shift_tab}),
            (std::vector<int>{0, 1, 2, 3, 0, 3, 2}));
  EXPECT_EQ(run({k().end, k().home}), (std::vector<int>{0, 3, 0}));
  // Right along the row wraps to the far left; Down from Beta is Delta.
  EXPECT_EQ(run({k().right, k().right, k().right, k().tab, k().down, k().up}),
            (std::vector<int>{0, 1, 2, 0, 1, 3, 1}));
  // Nothing above Alpha: Up goes as far down as possible (Delta by distance).
  EXPECT_EQ(run({k().up}), (std::vector<int>{0, 3}));
  EXPECT_TRUE(host.tones.empty());
}

TEST_F(HelpKeyLoopTest, HotKeysAndTheErrorTone) {
  // g finds Gamma, b Beta, x Delta (its own letter), d nothing: the tone.
  EXPECT_EQ(run({'g', 'B', 'x', 'd', 259 + 1000}), (std::vector<int>{0, 2, 1, 3, 3, 3}));
  EXPECT_EQ(host.tones, (std::vector<int>{kTone, kTone}));  // d, and a key the window does not know
}

TEST_F(HelpKeyLoopTest, FollowBackAndRememberTheLink) {
  host.keys_in = {k().tab, k().tab, k().enter, k().pg_up, k().pg_up, k().esc};
  host.snapshots.clear();
  EXPECT_EQ(show("MENU", 1, 1, 0), 0);
  ASSERT_EQ(host.snapshots.size(), 6u);
  EXPECT_EQ(seen(3, 2 + 0, 1 + 12 - 1, 1), "G");  // GAMMA's window (12 wide, right of the field)
  EXPECT_EQ(selected(4), 2);  // back on MENU with Gamma selected
  EXPECT_EQ(selected(5), 2);  // PgUp without history does nothing
  // The link used is remembered with the index for the next call too.
  EXPECT_EQ(run({}), (std::vector<int>{2}));
}

TEST_F(HelpKeyLoopTest, F1GoesBackToTheFirstTopic) {
  host.keys_in = {k().enter, k().enter, k().f1, k().f1, k().esc};
  host.snapshots.clear();
  show("MENU", 1, 1, 0);
  ASSERT_EQ(host.snapshots.size(), 5u);
  // MENU -> ALPHA -> MENU; F1 with history shows MENU with an empty history;
  // F1 again (no history) gives the tone.
  EXPECT_EQ(seen(1, 2, 1, 1), "A");
  EXPECT_EQ(selected(2), 0);
  EXPECT_EQ(selected(3), 0);
  EXPECT_EQ(host.tones, std::vector<int>{kTone});
  host.keys_in = {k().enter, k().f1, k().pg_up};
  host.next = 0;
  host.snapshots.clear();
  host.tones.clear();
  show("MENU", 1, 1, 0);
  EXPECT_EQ(host.snapshots.size(), 4u);  // PgUp after F1 finds no history: Esc at the end
}

TEST_F(HelpKeyLoopTest, FunctionKeysAndLeaving) {
  host.keys_in = {2048 + 5};
  EXPECT_EQ(show("MENU"), 0);  // no handler: the tone, then Esc
  EXPECT_EQ(host.tones, std::vector<int>{kTone});
  host.handler = true;
  host.next = 0;
  EXPECT_EQ(show("MENU"), 77);
  EXPECT_EQ(host.handled, std::vector<int>{2048 + 5});
  for (int leave : {k().esc, k().ctrl_q}) {
    host.keys_in = {leave, k().tab};
    host.next = 0;
    EXPECT_EQ(show("MENU"), 0);
    EXPECT_EQ(host.next, 1u);
  }
}

TEST_F(HelpViewerTest, ShortLinkAndNoLinks) {
  HelpTopicImage one = plain_topic("ONE", 8, 2, '1');
  HelpLink l;
  l.placed = false;
  l.target = help_name("TWO");
  one.links.push_back(l);
  HelpTopicImage two = plain_topic("TWO", 8, 2, '2');
  put({one, two});
  // Arrows, Tab and letters do nothing; Enter follows the single link.
  host.keys_in = {host.keys().tab, host.keys().down, 'q', host.keys().enter, 'q', host.keys().enter};
  show("ONE", 1, 1, 0);
  ASSERT_EQ(host.snapshots.size(), 6u);
  EXPECT_EQ(seen(3, 2, 1, 8), std::string(8, '1'));
  EXPECT_EQ(seen(4, 2, 1, 8), std::string(8, '2'));
  EXPECT_TRUE(host.tones.empty());
  EXPECT_EQ(host.next, 6u);  // Enter on a window without links leaves
}

TEST_F(HelpViewerTest, MissingTargetsAndReturn) {
  HelpTopicImage a = plain_topic("A", 20, 3, 'a');
  add_link(a, 0, 0, "Gone", "GONE");
  add_link(a, 1, 0, "Back", "RETURN");
  put({a});
  // A link to a missing topic shows the message; PgUp there goes back.
  host.keys_in = {host.keys().enter, host.keys().pg_up, host.keys().tab, host.keys().enter};
  host.snapshots.clear();
  EXPECT_EQ(show("A", 1, 1, 0), 0);
  ASSERT_EQ(host.snapshots.size(), 4u);
  EXPECT_EQ(message(host.snapshots[1]), kNoTopic);
  EXPECT_EQ(message(host.snapshots[2]), "");
  EXPECT_EQ(host.next, 4u);  // the missing RETURN left at once
}

TEST_F(HelpViewerTest, HistoryKeepsTheLatestTwelve) {
  // A chain T0 -> T1 -> ... -> T19: follow 19 links, then PgUp until nothing
  // changes. Only the last 12 topics come back.
  std::vector<HelpTopicImage> v;
  for (int i = 0; i < 20; ++i) {
    HelpTopicImage t = plain_topic("T" + std::to_string(i), 6, 1, uint8_t('A' + i));
    add_link(t, 0, 0, "Next", "T" + std::to_string(std::min(i + 1, 19)));
    t.cells[0].ch = uint8_t('A' + i);
    v.push_back(t);
  }
  put(v);
  host.keys_in.assign(19, host.keys().enter);
  host.keys_in.insert(host.keys_in.end(), 14, host.keys().pg_up);
  host.snapshots.clear();
  show("T0", 1, 1, 0);
  ASSERT_EQ(host.snapshots.size(), 19u + 14u + 1u);
  std::string backs;
  for (size_t i = 19; i < host.snapshots.size(); ++i) backs += char(host.snapshots[i][FakeHelpHost::idx(2, 1)].ch);
  EXPECT_EQ(backs, "TSRQPONMLKJIHHH");
  EXPECT_EQ(kHelpHistoryMax, 12u);
}

TEST_F(HelpViewerTest, RememberedTopicAndProcessWideViewer) {
  put({plain_topic("PTLDGR", 10, 2, 'p')});
  viewer.set_topic(3, 4, 6, "ptldgr");
  EXPECT_EQ(help_name_text(viewer.topic()), "PTLDGR  ");
  help_show_remembered(viewer, host);
  EXPECT_EQ(seen(0, 4, 10, 10), std::string(10, 'p'));
  help_viewer().set_search_dirs({"help"});
  help_set_file("TEST.HLP");
  EXPECT_EQ(help_load_index(), 0);
  help_set_topic(1, 1, 0, "x");
  host.snapshots.clear();
  EXPECT_EQ(help_show(host, "PTLDGR", 1, 1, 0), 0);
  EXPECT_EQ(seen(0, 2, 1, 10), std::string(10, 'p'));
  EXPECT_EQ(fs.open_count(), 0u);
  help_set_file("");
}

TEST_F(HelpViewerTest, MonochromeLinksAndOlderForm) {
  std::vector<HelpTopicImage> v = menu_file();
  put(v, HelpForm::kOlder);
  EXPECT_EQ(viewer.load_index(), 0);
  EXPECT_EQ(viewer.form(), HelpForm::kOlder);
  host.keys_in = {host.keys().tab};
  show("MENU", 1, 1, 0);
  ASSERT_EQ(host.snapshots.size(), 2u);
  EXPECT_EQ(seen(0, 4, 3, 5), "Alpha");
  EXPECT_EQ(attr_seen(1, 4, 11), help_swap_attribute(0x1E));
  // On a monochrome display the older form's cells without flags are light grey.
  host.mono = true;
  host.snapshots.clear();
  host.next = 0;
  show("MENU", 1, 1, 0);
  EXPECT_EQ(attr_seen(0, 3, 2), 0x07);
}

// A topic as the writer wrote it, in either form, shows exactly its image,
// its first link selected.
TEST_F(HelpViewerTest, TheWindowIsExactlyTheWrittenImage) {
  for (HelpForm form : {HelpForm::kOlder, HelpForm::kNewer}) {
    HelpTopicImage a = plain_topic("zeta", 16, 16);
    for (int i = 0; i < 256; ++i) a.cells[size_t(i)] = {uint8_t(i), uint8_t(255 - i)};
    add_link(a, 3, 2, "Link", "ALPHA");
    put({a, plain_topic("ALPHA", 5, 1, ' ', 0x70)}, form);
    host.keys_in = {};
    host.next = 0;
    host.snapshots.clear();
    show("Zeta", 1, 1, 0);
    ASSERT_EQ(host.snapshots.size(), 1u);
    for (int r = 0; r < 16; ++r)
      for (int col = 0; col < 16; ++col) {
        HelpCell want = a.cells[size_t(r * 16 + col)];
        if (r == 3 && col >= 2 && col < 6) want.attr = help_swap_attribute(0x1E);  // the selected link
        ASSERT_EQ(host.snapshots[0][FakeHelpHost::idx(2 + r, 1 + col)], want) << int(form) << " " << r << "," << col;
      }
  }
}

}  // namespace
}  // namespace zano
