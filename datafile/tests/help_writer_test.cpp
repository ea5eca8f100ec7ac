// The help writer and source compiler against the reader: coded streams and
// whole files read back, help sources laid out, and the compiled help file
// of the accounts program.
#include "datafile/help_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datafile/help.h"
#include "help_topics.h"

namespace zano {
namespace {

using Bytes = std::vector<uint8_t>;

// The inputs aim at the limits of the coding. A run count is one byte, so the runs of 300 and 1000
// have to be split. In the older form 0xFF in the character position starts an escape, so a cell
// with that character can't be stored as it is.
TEST(HelpRleEncode, RoundTripsBothForms) {
  std::vector<Bytes> inputs = {
      {},
      {0},
      {0, 0, 0, 0, 0, 0},
      {1, 2, 3},
      Bytes(300, 'x'),
      Bytes(1000, 0),
      {0xFF, 0x07, 0xFF, 0x07, 0xFF},
      {'a', 7, 'a', 7, 'a', 7, 'b', 7},
  };
  Bytes mixed;
  // Seven zeros open each stretch of 35 bytes. The others step by 37 and so never repeat their
  // neighbour: i = 7 gives 259 % 256 = 3, i = 8 gives 40. Short runs of the newer form's escape
  // byte thus alternate with data that does not compress.
  for (int i = 0; i < 2000; ++i) mixed.push_back(uint8_t((i / 7) % 5 == 0 ? 0 : (i * 37) % 256));
  inputs.push_back(mixed);
  for (HelpForm form : {HelpForm::kOlder, HelpForm::kNewer}) {
    for (const Bytes& in : inputs) {
      Bytes coded = help_rle_encode(form, in.data(), in.size());
      // The two spare bytes keep the buffer from being empty for the empty input, so a real
      // pointer is passed then too.
      Bytes out(in.size() + 2, 0xEE);
      size_t n = help_rle_decode(form, coded.data(), coded.size(), out.data(), in.size());
      EXPECT_EQ(n, in.size());
      out.resize(in.size());
      EXPECT_EQ(out, in) << "form " << int(form) << " size " << in.size();
    }
  }
  // Runs code short; plain data is never longer than one switch byte more.
  Bytes runs(500, ' ');
  // An escape of the newer form takes 3 bytes and covers at most 255, so 500 blanks need two of
  // them and the switch byte: 1 + 3 + 3 = 7.
  EXPECT_LT(help_rle_encode(HelpForm::kNewer, runs.data(), runs.size()).size(), 10u);
  EXPECT_EQ(help_rle_encode(HelpForm::kNewer, mixed.data(), mixed.size()).size() <= mixed.size() + 1, true);
}

class HelpRoundTrip : public ::testing::TestWithParam<HelpForm> {
 protected:
  // The file system is declared before the scope object that installs it, so it is built first and
  // destroyed last. Each test gets an empty one.
  MemFileIo fs;
  ScopedFileIo use{fs};
};

TEST_P(HelpRoundTrip, TopicsReadBackCellForCell) {
  // Varied cells (every character and attribute), flags left 0, links.
  HelpTopicImage a = plain_topic("zeta", 16, 16);
  // The 256 cells hold each character value once, including both forms' escape bytes. The link has
  // to come after this loop, because add_link writes its label over cells 50 to 53 (3 * 16 + 2
  // onward).
  for (int i = 0; i < 256; ++i) a.cells[size_t(i)] = {uint8_t(i), uint8_t(255 - i)};
  add_link(a, 3, 2, "Link", "ALPHA");
  HelpTopicImage b = plain_topic("ALPHA", 5, 1, ' ', 0x70);
  // A topic without cells still has to get its place in the index.
  HelpTopicImage c = plain_topic("MID", 0, 0);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(help_write_file({a, b, c}, GetParam(), &bytes, &error)) << error;
  fs.add_file("d/H.HLP", bytes);
  HelpViewer v;
  v.set_search_dirs({"d"});
  v.set_file("h");
  ASSERT_EQ(v.load_index(), 0) << "found as h.HLP in other letter case";
  // The index is sorted.
  ASSERT_EQ(v.index().size(), 3u);
  // The topics went in as zeta, ALPHA, MID. The writer folds names to capitals, pads them to 8
  // characters and sorts them, so zeta comes last.
  EXPECT_EQ(help_name_text(v.index()[0].name), "ALPHA   ");
  EXPECT_EQ(help_name_text(v.index()[1].name), "MID     ");
  EXPECT_EQ(help_name_text(v.index()[2].name), "ZETA    ");
  HelpTopic t;
  ASSERT_TRUE(v.read_topic(v.index()[2].offset, &t));
  ASSERT_EQ(t.links.size(), 1u);
  EXPECT_TRUE(t.links[0].placed);
  // The stored count is one more than the number of placed links, since the value 1 stands for a
  // single short link without a position.
  EXPECT_EQ(t.header.link_count, 2);
  EXPECT_EQ(help_name_text(t.links[0].target), "ALPHA   ");
  HelpScreenImage under;
  auto img = help_compose_image(v.form(), t, {1, 1}, under, false);
  EXPECT_EQ(img, a.cells);
}

TEST_P(HelpRoundTrip, FileWithoutTopics) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(help_write_file({}, GetParam(), &bytes, &error));
  // The header takes 6 bytes and the index starts at 7, so one filler byte follows and the index
  // itself is empty.
  EXPECT_EQ(bytes.size(), 7u);  // the index offset is at least 7
  fs.add_file("d/E.HLP", bytes);
  HelpViewer v;
  v.set_search_dirs({"d"});
  v.set_file("E");
  EXPECT_EQ(v.load_index(), 0);
  EXPECT_TRUE(v.index().empty());
}

// Runs both tests above once for each coding form.
INSTANTIATE_TEST_SUITE_P(Forms, HelpRoundTrip, ::testing::Values(HelpForm::kOlder, HelpForm::kNewer));

TEST(HelpWriter, RefusesWhatCannotBeWritten) {
  HelpTopicImage ok = plain_topic("A", 2, 2);
  HelpTopicImage bad_cells = ok;
  bad_cells.cells.pop_back();
  HelpTopicImage unplaced = ok;
  HelpLink l;
  l.placed = false;
  // The short form has room for one link without a position, so two of them can't be expressed.
  unplaced.links = {l, l};
  HelpTopicImage many = ok;
  // With the stored count one above the number of links, 255 would need 256, which does not fit
  // its byte; 254 is the most.
  many.links.assign(255, HelpLink{});
  struct Case {
    const char* what;
    std::vector<HelpTopicImage> topics;
  } cases[] = {
      {"empty name", {plain_topic("", 1, 1)}},
      {"name of 9", {plain_topic("ABCDEFGHI", 1, 1)}},
      {"name with a blank", {plain_topic("A B", 1, 1)}},
      {"a name twice", {ok, plain_topic("a", 1, 1)}},
      {"cells short", {bad_cells}},
      {"two unplaced links", {unplaced}},
      {"255 links", {many}},
      {"256 wide", {plain_topic("W", 256, 1)}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(help_write_file(c.topics, HelpForm::kNewer, &bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(HelpSource, LaysOutFramesTitlesTextAndLinks) {
  // The source shows the notation: # for a comment, == for a topic with its name and title, @ for
  // settings, stars for bright text, [text](target) for a link and a backslash to take a mark
  // literally. The blank lines around a topic's text add no rows.
  const char* src =
      "# a comment\n"
      "\n"
      "== MENU The menu\n"
      "@colour 17\n"
      "@link-colour 1E\n"
      "\n"
      "Go to [the form](form) or *read* on.\n"
      "\\*not bright\\* \\[no link]\n"
      "\n"
      "== FORM\n"
      "@frame none\n"
      "@at 3 7\n"
      "Café │ [x](RETURN)\n";
  std::vector<HelpTopicImage> topics;
  std::string error;
  ASSERT_TRUE(help_compile_source(src, &topics, &error)) << error;
  ASSERT_EQ(topics.size(), 2u);
  const HelpTopicImage& m = topics[0];
  EXPECT_EQ(m.name, "MENU");
  // Longest line 26 + a blank each side + the frame; two lines + the frame.
  EXPECT_EQ(m.width, 30);
  EXPECT_EQ(m.height, 4);
  auto row = [&](const HelpTopicImage& t, int r) {
    std::string s;
    for (int c = 0; c < t.width; ++c) s += char(t.cells[size_t(r * t.width + c)].ch);
    return s;
  };
  // Between the corners lie 30 - 2 = 28 cells. The title with its blanks takes 10, which leaves 9
  // on each side.
  const std::string line(9, '\xC4');
  EXPECT_EQ(row(m, 0), "\xDA" + line + " The menu " + line + "\xBF");
  EXPECT_EQ(row(m, 1), "\xB3 Go to the form or read on. \xB3");
  EXPECT_EQ(row(m, 2), "\xB3 *not bright* [no link]     \xB3");
  EXPECT_EQ(row(m, 3), "\xC0" + line + std::string(10, '\xC4') + line + "\xD9");
  EXPECT_EQ(m.cells[size_t(1 * 30 + 2)].attr, 0x17);
  // Text starts at column 2, behind the frame and a blank. "Go to " is 6 characters long, so the
  // link begins at 8; the marks themselves take no cells. Likewise 18 characters stand before
  // "read", which puts it at 20.
  EXPECT_EQ(m.cells[size_t(1 * 30 + 8)].attr, 0x1E);   // link text
  EXPECT_EQ(m.cells[size_t(1 * 30 + 20)].attr, 0x1F);  // *read*: bright
  ASSERT_EQ(m.links.size(), 1u);
  EXPECT_EQ(m.links[0].row, 1);
  EXPECT_EQ(m.links[0].column, 8);
  EXPECT_EQ(m.links[0].length, 8);
  EXPECT_EQ(help_name_text(m.links[0].target), "FORM    ");
  EXPECT_EQ(m.links[0].hot_key, ' ');
  const HelpTopicImage& f = topics[1];
  // @at fixes the window's place. Without a frame the blank on each side of the text remains. The
  // link's target RETURN is accepted although no topic has that name.
  EXPECT_TRUE(f.fixed);
  EXPECT_EQ(f.row, 3);
  EXPECT_EQ(f.col, 7);
  EXPECT_EQ(f.height, 1);
  EXPECT_EQ(row(f, 0), " Caf\x82 \xB3 x ");  // UTF-8 into CP437
}

TEST(HelpSource, FaultsNameTheirLine) {
  struct Case {
    const char* src;
    const char* want;
  } cases[] = {
      {"text first\n", "line 1:"},
      {"== A\n@colour 1G\n", "line 2:"},
      {"== A\n@shade 1\n", "line 2:"},
      {"== A\n@at 26 1\n", "line 2:"},
      {"== A\nx\n== TOOLONGNAME\n", "line 3:"},
      {"== A\n[x](B)\n", "line 2: a link to B"},
      {"== A\n\n[x(A)\n", "line 3:"},
      {"== A\n*open\n", "line 2:"},
      {"== A\na\tb\n", "line 2:"},
      {"== A\n\xE2\x82\xAC\n", "line 2:"},  // the euro sign has no CP437 form
      {"== A\n\xC3\n", "line 2:"},
      {"== A\nx\n== a\ny\n", "line 3: topic a: the topic is named twice"},
  };
  for (const Case& c : cases) {
    std::vector<HelpTopicImage> topics;
    std::string error;
    bool ok = help_compile_source(c.src, &topics, &error);
    // Some faults may show only when the file is written, so a source that compiles goes on to the
    // writer, and either step may supply the message.
    if (ok) {
      std::vector<uint8_t> bytes;
      ok = help_write_file(topics, HelpForm::kNewer, &bytes, &error);
    }
    EXPECT_FALSE(ok) << c.src;
    // rfind from position 0 finds the text only at the very start, so this tests a prefix.
    EXPECT_EQ(error.rfind(c.want, 0), 0u) << c.src << " gave " << error;
  }
  // 79 characters of text make an 83-column window: too wide.
  std::string wide = "== W\n" + std::string(79, 'w') + "\n";
  std::vector<HelpTopicImage> topics;
  std::string error;
  EXPECT_FALSE(help_compile_source(wide, &topics, &error));
  EXPECT_NE(error.find("80 columns by 25 rows"), std::string::npos);
}

// A line too wide for the screen wraps at its blanks, indented as it is; a
// link is never split; a word wider than the window is refused.
TEST(HelpSource, LongLinesWrapAtWordBoundaries) {
  std::string words;
  for (int i = 0; i < 30; ++i) words += " word" + std::to_string(i);  // 30 words, about 180 characters
  const std::string src = "== W\n  Start" + words + " [the patient ledger](W) end\n";
  std::vector<HelpTopicImage> topics;
  std::string error;
  ASSERT_TRUE(help_compile_source(src, &topics, &error)) << error;
  ASSERT_EQ(topics.size(), 1u);
  const HelpTopicImage& t = topics[0];
  EXPECT_LE(t.width, 80);
  EXPECT_GT(t.height, 3);  // more than one line of text in the frame
  // The rows, without the frame and the blank beside it.
  std::string joined;
  std::vector<std::string> rows;
  // The first and last rows are the frame.
  for (int r = 1; r + 1 < t.height; ++r) {
    std::string row;
    for (int c = 2; c + 2 < t.width + 1 && c < t.width - 1; ++c) row += char(t.cells[size_t(r * t.width + c)].ch);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
    EXPECT_EQ(row.rfind("  ", 0), 0u) << "continued lines keep the indentation: " << row;
    // Cutting the two blanks of indentation and joining the rows with one blank has to give back
    // the original sentence, so a word lost, doubled or split by the wrapping shows up below.
    joined += (joined.empty() ? "" : " ") + row.substr(2);
  }
  EXPECT_EQ(joined, "Start" + words + " the patient ledger end");
  // The link stands whole on one row, where its text is.
  ASSERT_EQ(t.links.size(), 1u);
  const HelpLink& l = t.links[0];
  std::string linked;
  for (int i = 0; i < l.length; ++i) linked += char(t.cells[size_t(l.row * t.width + l.column + i)].ch);
  EXPECT_EQ(linked, "the patient ledger");

  // A word of 90 characters has no blank to break at, so the topic is refused although "short"
  // would fit on a row of its own.
  EXPECT_FALSE(help_compile_source("== W\nshort " + std::string(90, 'w') + "\n", &topics, &error));
  EXPECT_NE(error.find("80 columns by 25 rows"), std::string::npos) << error;
}

TEST(HelpSource, CompileFileThroughTheFileLayer) {
  MemFileIo fs;
  ScopedFileIo use(fs);
  std::string src = "== A\nhello [again](A)\n";
  fs.add_file("src/A.txt", Bytes(src.begin(), src.end()));
  // No file has been put into the target directory yet, so it has to be created by itself.
  fs.add_dir("out");
  std::string error;
  ASSERT_TRUE(help_compile_file("src/A.txt", "out/A.HLP", &error)) << error;
  // The output goes to a temporary name first and is then moved to the target, so nothing may
  // remain under that name after success.
  EXPECT_FALSE(fs.has_file("out/A.HLP.tmp"));
  HelpViewer v;
  v.set_search_dirs({"out"});
  v.set_file("A");
  ASSERT_EQ(v.load_index(), 0);
  EXPECT_EQ(v.index().size(), 1u);
  // A failed write leaves neither the target nor the temporary file.
  FaultFileIo faults(fs);
  // Lies on top of the earlier scope object, so reads still reach the same files while the first
  // write fails.
  ScopedFileIo broken(faults);
  faults.fail_at(FileOp::kWrite, 1, ENOSPC);
  EXPECT_FALSE(help_compile_file("src/A.txt", "out/B.HLP", &error));
  EXPECT_FALSE(fs.has_file("out/B.HLP"));
  EXPECT_FALSE(fs.has_file("out/B.HLP.tmp"));
  EXPECT_FALSE(help_compile_file("src/none.txt", "out/C.HLP", &error));
  // A target that is a directory is named as such; a failed write gives
  // its own error code, not the clean-up's.
  ScopedFileIo plain(fs);
  fs.add_dir("out/D.HLP");
  EXPECT_FALSE(help_compile_file("src/A.txt", "out/D.HLP", &error));
  EXPECT_EQ(error, "out/D.HLP: is a directory, not a file the help can be written to");
  EXPECT_FALSE(fs.has_file("out/D.HLP.tmp"));
  FaultFileIo full(fs);
  ScopedFileIo use_full(full);
  full.fail_at(FileOp::kWrite, 1, ENOSPC);
  EXPECT_FALSE(help_compile_file("src/A.txt", "out/E.HLP", &error));
  // Deleting the temporary file succeeds and sets the last error to 0, so the compiler has to take
  // the code of the failed write before it cleans up.
  EXPECT_EQ(error.find("DOS error 0"), std::string::npos) << error;
}

}  // namespace
}  // namespace zano
