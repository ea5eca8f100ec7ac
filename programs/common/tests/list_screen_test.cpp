#include "common/list_screen.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "datafile/fileio.h"
#include "datafile/key_page.h"
#include "shapes_fixture.h"

namespace zano::shapes_test {
namespace {

using common_test::TempDir;

class ListScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    create_file(dir);
    FORM_ACTION = 0;
  }
  // Thirty names N01..N30 numbered 1..30.
  void thirty() {
    std::vector<std::tuple<int, std::string, int>> rows;
    for (int i = 1; i <= 30; ++i) rows.emplace_back(i, (i < 10 ? "N0" : "N") + std::to_string(i), 0);
    add_records(dir, rows);
  }
  void names() {
    add_records(dir, {{1, "ADAMS", 0}, {2, "BAKER", 0}, {3, "SMALL", 0}, {4, "SMITH", 0},
                      {5, "SMYTHE", 0}, {6, "ZED", 5}});
  }
  std::string name_by_number(int num) {
    for (auto& [n, name] : records_by_number(dir))
      if (n == num) return name;
    return "<none>";
  }
  std::string picked(Station& st) { return buffer_view(st.file, kTestFile).get_string(kName); }

  TempDir dir;
};

TEST_F(ListScreenTest, PagingStopsAtTheEndsOfTheFile) {
  thirty();
  Station st(dir);
  ListScreen list(st.rt, test_list(st, false, false));
  std::vector<std::string> seen;
  auto snap = [&] {
    seen.push_back(list_row(st, 1) + ".." + list_row(st, int(list.page().count())) + "@" +
                   std::to_string(list.point()));
  };
  st.backend.type("{CtrlPgDn}");
  st.backend.scenes.push_back([&] { snap(); st.backend.type("{Down}"); });
  st.backend.scenes.push_back([&] { snap(); st.backend.type("{PgUp}"); });
  st.backend.scenes.push_back([&] { snap(); st.backend.type("{CtrlPgUp}"); });
  st.backend.scenes.push_back([&] { snap(); st.backend.type("{Up}{PgUp}"); });
  st.backend.scenes.push_back([&] { snap(); st.backend.type("{Down}{Down}{PgDn}"); });
  st.backend.scenes.push_back([&] { snap(); st.backend.type("{Up}{Up}{Up}{Up}"); });
  st.backend.scenes.push_back([&] { snap(); st.backend.type("{Esc}"); });
  list.run();
  EXPECT_EQ(seen, (std::vector<std::string>{"N26..N30@5", "N26..N30@5", "N21..N25@5", "N01..N05@1",
                                            "N01..N05@1", "N06..N10@3", "N04..N08@1"}));
  EXPECT_EQ(st.backend.keys_left(), 0u);
}

// The whole screen as text, row by row.
std::string screen_text(Station& st) {
  std::string s;
  for (int r = 1; r <= 25; ++r) s += st.row(r) + "\n";
  return s;
}

// A leaf of the name key loses its last entries: the list shows the error
// and offers the rebuild instead of the rows it could read; Ctrl-Enter
// rebuilds and shows the first page, any other key leaves the list.
TEST_F(ListScreenTest, DamagedKeysOfferTheRebuildInsteadOfAPartialList) {
  thirty();
  for (bool rebuild : {true, false}) {
    SCOPED_TRACE(rebuild ? "rebuilt" : "left");
    {
      const std::string k = key_file_path(data_path(dir), 2);
      FileHandle h = file_open(k, kOpenReadWrite);
      uint8_t page[kKeyPageSize];
      ASSERT_EQ(file_seek(h, 2 * kKeyPageSize, 0), 2 * int64_t(kKeyPageSize));
      ASSERT_EQ(file_read(h, page, sizeof page), long(sizeof page));
      page[0] = uint8_t(page[0] - 3);  // the first leaf's count
      ASSERT_EQ(file_seek(h, 2 * kKeyPageSize, 0), 2 * int64_t(kKeyPageSize));
      ASSERT_EQ(file_write(h, page, sizeof page), 0);
      file_close(h);
    }
    Station st(dir);
    ListScreen list(st.rt, test_list(st, false, false));
    std::string offered, after;
    st.backend.scenes.push_back([&] {
      offered = screen_text(st);
      st.backend.type(rebuild ? "{CtrlEnter}" : "{Esc}");
    });
    if (rebuild)
      st.backend.scenes.push_back([&] {
        after = list_row(st, 1) + ".." + list_row(st, int(list.page().count()));
        st.backend.type("{Esc}");
      });
    list.run();
    EXPECT_NE(offered.find("KEY FILES MUST BE REBUILT"), std::string::npos) << offered;
    EXPECT_NE(offered.find("Press Ctrl-Enter to rebuild keys for TEST.DAT, Esc to leave"),
              std::string::npos);
    EXPECT_EQ(offered.find("N01"), std::string::npos) << "rows shown under the offer";
    if (rebuild) {
      EXPECT_EQ(after, "N01..N05");
    }
    EXPECT_EQ(st.backend.keys_left(), 0u);
  }
}

TEST_F(ListScreenTest, LocatorTakesFifteenCharactersAndIgnoresBackspaceWhenEmpty) {
  names();
  Station st(dir);
  FORM_ACTION = form_action::kPick;
  ListScreen list(st.rt, test_list(st, false, false));
  std::vector<std::string> seen;
  auto snap = [&] { seen.push_back(list.locator_text() + "|" + clip(list.highlighted() ? list.highlighted()->columns[0] : "")); };
  st.backend.type("{Down}{Backspace}");  // an empty locator: nothing moves
  st.backend.scenes.push_back([&] { snap(); st.backend.type("SM"); });
  st.backend.scenes.push_back([&] { snap(); st.backend.type("I"); });
  st.backend.scenes.push_back([&] {
    snap();
    seen.push_back(std::to_string(st.rt.screen().cursor_row()) + "," + std::to_string(st.rt.screen().cursor_col()));
    st.backend.type("THABCDEFGHIJKLMNOP");
  });
  st.backend.scenes.push_back([&] {
    snap();
    seen.push_back(clip(st.row(1, 8, 20)));
    st.backend.type("{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}"
                    "{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}"
                    "{Backspace}{Backspace}{Backspace}");
  });
  st.backend.scenes.push_back([&] { snap(); st.backend.type("{Enter}"); });
  list.run();
  EXPECT_EQ(seen, (std::vector<std::string>{"|BAKER", "SM|SMALL", "SMI|SMITH", "1,11", "SMITHABCDEFGHIJ|SMYTHE",
                                            "SMITHABCDEFGHIJ", "|SMYTHE"}));
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(picked(st), "SMYTHE");
}

TEST_F(ListScreenTest, PickOpensOnTheNearestRecord) {
  names();
  Station st(dir);
  struct Case {
    std::string seed, want;
  } cases[] = {{"SMITH", "SMITH"}, {"SMB", "SMITH"}, {"A", "ADAMS"}, {"ZZZ", "ZED"}};
  for (const Case& c : cases) {
    ListScreen list(st.rt, test_list(st, false, false));
    st.backend.type("{Enter}");
    bool ok = pick_record(st.file, kTestFile, kNameKey, kName, c.seed, [&] { list.run(); });
    EXPECT_TRUE(ok) << c.seed;
    EXPECT_EQ(picked(st), c.want) << c.seed;
  }
  // Esc leaves without a pick and FORM_ACTION stays 4 inside, restored outside.
  FORM_ACTION = 2;
  ListScreen list(st.rt, test_list(st, false, false));
  st.backend.type("{Esc}");
  EXPECT_FALSE(pick_record(st.file, kTestFile, kNameKey, kName, "B", [&] {
    list.run();
    EXPECT_EQ(FORM_ACTION, form_action::kPick);
  }));
  EXPECT_EQ(FORM_ACTION, 2);
}

TEST_F(ListScreenTest, PickClearsWhatAnEarlierPickLeftInTheBuffer) {
  names();
  Station st(dir);
  auto by_order = [&] {
    ListSpec s = test_list(st, false, false);
    s.key = kOrdKey;
    s.locator.reset();
    return s;
  };
  {
    ListScreen list(st.rt, by_order());
    st.backend.type("{Enter}");
    ASSERT_TRUE(pick_record(st.file, kTestFile, kOrdKey, kName, "ZED", [&] { list.run(); }));
    ASSERT_EQ(picked(st), "ZED");  // the only record of order 5: the buffer holds order 5 now
  }
  // A blank seed alone opens on the first row, whatever order the buffer held.
  ListScreen list(st.rt, by_order());
  st.backend.type("{Enter}");
  ASSERT_TRUE(pick_record(st.file, kTestFile, kOrdKey, kName, "", [&] { list.run(); }));
  EXPECT_EQ(picked(st), "ADAMS");
}

TEST_F(ListScreenTest, PickListIgnoresInsAndDelAndEnterWhenBrowsing) {
  names();
  Station st(dir);
  ListScreen list(st.rt, test_list(st, false, false));
  st.backend.type("{Ins}{Del}{Enter}{Esc}");
  list.run();
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(records_by_number(dir).size(), 6u);
  EXPECT_EQ(st.backend.keys_left(), 0u);
}

TEST_F(ListScreenTest, EmptyListOpensTheAddFormAtOnceAndEscRemovesThePlaceholder) {
  Station st(dir);
  ListScreen list(st.rt, test_list(st, true, true));
  std::vector<std::pair<int, std::string>> during;
  std::string message;
  st.backend.scenes.push_back([&] {
    during = records_by_number(dir);
    message = st.row(2, 26, 30);
    st.backend.type("{Esc}");
  });
  list.run();  // the form's Esc removes the placeholder; the empty list is left
  EXPECT_EQ(during, (std::vector<std::pair<int, std::string>>{{1, ""}}));
  EXPECT_EQ(message, centre("Record will be Added", 30));
  EXPECT_TRUE(records_by_number(dir).empty());
  VerifyReport v = verify_data_file(data_path(dir));
  EXPECT_TRUE(v.ok());
  EXPECT_EQ(v.live, 0u);
  EXPECT_TRUE(st.stops.empty());
}

TEST_F(ListScreenTest, AddChangeAndDeleteThroughTheForm) {
  names();
  Station st(dir);
  ListScreen list(st.rt, test_list(st, true, true));
  // Ins: the next number (7); the form writes the placeholder as a change.
  st.backend.type("{Ins}JONES{Enter}X{Enter}12.5{Enter}{Enter}");
  std::vector<std::string> seen;
  st.backend.scenes.push_back([&] {
    seen.push_back(clip(list.highlighted()->columns[0]));
    // Enter changes the highlighted JONES; a wrong mark is refused and cleared.
    st.backend.type("{Enter}{Home}{Del}{Del}{Del}{Del}{Del}JOHNS{Enter}{Del}Y{Enter}{Enter}{Enter}{Enter}");
  });
  st.backend.scenes.push_back([&] {
    seen.push_back(clip(list.highlighted()->columns[0]));
    seen.push_back(std::to_string(st.backend.bells()));
    // Del on SMYTHE, then Esc at the confirmation: nothing is deleted.
    st.backend.type("{CtrlPgDn}{Up}{Del}{Esc}");
  });
  st.backend.scenes.push_back([&] {
    seen.push_back(clip(list.highlighted()->columns[0]));
    st.backend.type("{Del}{Enter}");  // confirmed: SMYTHE goes, the bar stays on row 4
  });
  st.backend.scenes.push_back([&] {
    seen.push_back(clip(list.highlighted()->columns[0]));
    st.backend.type("{CtrlPgDn}{Del}{Enter}");  // the last row: the bar stays within the rows
  });
  st.backend.scenes.push_back([&] {
    seen.push_back(std::to_string(list.point()) + "/" + std::to_string(list.page().count()) + " " +
                   clip(list.highlighted()->columns[0]));
    st.backend.type("{Esc}");
  });
  list.run();
  EXPECT_EQ(seen, (std::vector<std::string>{"JONES", "JOHNS", "1", "SMYTHE", "ZED", "4/4 SMITH"}));
  auto recs = records_by_number(dir);
  EXPECT_EQ(recs, (std::vector<std::pair<int, std::string>>{
                      {1, "ADAMS"}, {2, "BAKER"}, {3, "SMALL"}, {4, "SMITH"}, {7, "JOHNS"}}));
  DataFile f;
  ASSERT_EQ(f.open(data_path(dir)), 0);
  f.clear();
  buffer_view(f, kTestFile).set_long(kNum, 7);
  ASSERT_EQ(f.get_by_key(1), 0);
  EXPECT_EQ(buffer_view(f, kTestFile).get_string(kMark), "");  // the refused "Y" was cleared
  EXPECT_EQ(buffer_view(f, kTestFile).get_money(kAmt), 1250);
  EXPECT_TRUE(verify_data_file(data_path(dir)).ok());
  EXPECT_TRUE(st.stops.empty());
}

TEST_F(ListScreenTest, TwoStationsPressingInsGetTwoNumbers) {
  names();
  Station a(dir), b(dir);
  ListScreen la(a.rt, test_list(a, true, true));
  a.backend.type("{Ins}");
  a.backend.scenes.push_back([&] {
    // While A's form is open on its placeholder 7, B adds too.
    ListScreen lb(b.rt, test_list(b, true, true));
    b.backend.type("{Ins}BEE{Enter}{Enter}{Enter}{Enter}{Esc}");
    lb.run();
    a.backend.type("AYE{Enter}{Enter}{Enter}{Enter}{Esc}");
  });
  la.run();
  auto recs = records_by_number(dir);
  ASSERT_EQ(recs.size(), 8u);
  EXPECT_EQ(recs[6], (std::pair<int, std::string>{7, "AYE"}));
  EXPECT_EQ(recs[7], (std::pair<int, std::string>{8, "BEE"}));
}

TEST_F(ListScreenTest, NumberTakenMeanwhileIsRetriedWithTheNext) {
  names();
  Station st(dir);
  ListSpec spec = test_list(st, true, true);
  int raced = 0;
  // Another station adds the same number between the read of the last one and the add.
  spec.numbering->fill = [&](RecordView& r) {
    if (raced++ == 0) add_records(dir, {{int(r.get_long(kNum)), "OTHER", 0}});
  };
  ListScreen list(st.rt, spec);
  st.backend.type("{Ins}MINE{Enter}{Enter}{Enter}{Enter}{Esc}");
  list.run();
  auto recs = records_by_number(dir);
  ASSERT_EQ(recs.size(), 8u);
  EXPECT_EQ(recs[6], (std::pair<int, std::string>{7, "OTHER"}));
  EXPECT_EQ(recs[7], (std::pair<int, std::string>{8, "MINE"}));
  EXPECT_EQ(raced, 2);
}

TEST_F(ListScreenTest, PlaceholderChangedMeanwhileIsNotDeleted) {
  names();
  Station st(dir);
  ListScreen list(st.rt, test_list(st, true, true));
  st.backend.type("{Ins}");
  st.backend.scenes.push_back([&] {
    // Another station has written the placeholder (number 7) meanwhile.
    DataFile other;
    ASSERT_EQ(other.open(data_path(dir)), 0);
    other.clear();
    buffer_view(other, kTestFile).set_long(kNum, 7);
    ASSERT_EQ(other.get_by_key(1), 0);
    buffer_view(other, kTestFile).set_string(kName, "KEPT");
    ASSERT_EQ(other.put(), 0);
    st.backend.type("{CtrlEsc}{Esc}");
  });
  list.run();
  auto recs = records_by_number(dir);
  ASSERT_EQ(recs.size(), 7u);
  EXPECT_EQ(recs[6], (std::pair<int, std::string>{7, "KEPT"}));
}


TEST_F(ListScreenTest, InsWithoutNumberingAddsThroughTheFormAndShowsTheRecord) {
  names();
  Station st(dir);
  ListSpec spec = test_list(st, true, false);
  ListScreen list(st.rt, spec);
  std::string shown;
  st.backend.type("{Ins}MILLER{Enter}{Enter}{Enter}{Enter}");
  st.backend.scenes.push_back([&] {
    shown = clip(list.highlighted()->columns[0]);
    st.backend.type("{Ins}{CtrlEsc}{Esc}");  // an add left without writing changes nothing
  });
  list.run();
  EXPECT_EQ(shown, "MILLER");
  EXPECT_EQ(verify_data_file(data_path(dir)).live, 7u);
}

TEST_F(ListScreenTest, RowWhoseRecordWentMeanwhileIsRefreshedNotEdited) {
  names();
  Station st(dir);
  ListScreen list(st.rt, test_list(st, true, true));
  std::vector<std::string> seen;
  st.backend.type("{Down}");
  st.backend.scenes.push_back([&] {
    // Another station deletes BAKER and adds a record that may take its place.
    DataFile other;
    ASSERT_EQ(other.open(data_path(dir)), 0);
    ASSERT_EQ(read_number(other, 2), 0);
    ASSERT_EQ(other.del(), 0);
    add_records(dir, {{9, "YOUNG", 0}});
    st.backend.type("{Enter}");  // no form opens: the page is read again
  });
  st.backend.scenes.push_back([&] {
    for (size_t n = 1; n <= list.page().count(); ++n) seen.push_back(clip(list.page().row(n)->columns[0]));
    st.backend.type("{Esc}");
  });
  list.run();
  EXPECT_EQ(seen, (std::vector<std::string>{"ADAMS", "SMALL", "SMITH", "SMYTHE", "YOUNG"}));
  EXPECT_EQ(name_by_number(9), "YOUNG");
}

// Whether any screen row shows the text.
bool on_screen(Station& st, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (st.row(r).find(text) != std::string::npos) return true;
  return false;
}

// A numbering add that cannot add shows the run time's text and stays on its
// page with nothing added: only a duplicate is retried, a bounded number of
// times; the message goes to the list's message line, or to the message box
// when the list has none.
TEST_F(ListScreenTest, NumberingAddThatCannotAddShowsTheErrorAndStaysOnThePage) {
  struct Case {
    const char* what;
    bool fault;          // a failed write instead of numbers taken
    bool message_line;   // else the message box
    int expect_tries;
  };
  const Case cases[] = {
      {"every number taken by another station, message line", false, true, 4},
      {"every number taken by another station, message box", false, false, 4},
      {"a failed write, message line", true, true, 1},
      {"a failed write, message box", true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    {
      DataFile f;
      ASSERT_EQ(f.create(declaration_layout(kTestFile, data_path(d))), 0);
    }
    add_records(d, {{1, "ADAMS", 0}, {2, "BAKER", 0}, {3, "SMALL", 0}});
    Station st(d);
    ListSpec spec = test_list(st, true, true);
    spec.numbering->max_tries = 4;
    if (c.message_line) {
      spec.message_row = 20;
      spec.message_col = 26;
    }
    int tries = 0;
    FaultFileIo faults(posix_file_io());
    std::unique_ptr<ScopedFileIo> use;
    spec.numbering->fill = [&](RecordView& r) {
      ++tries;
      if (c.fault) {
        faults.fail_at(FileOp::kWrite, 1, EIO);
        use = std::make_unique<ScopedFileIo>(faults);
      } else {
        add_records(d, {{int(r.get_long(kNum)), "OTHER", 0}});  // just before ours
      }
    };
    bool form_opened = false;
    spec.before_form = [&](ListScreen&, int16_t) { form_opened = true; };
    ListScreen list(st.rt, spec);
    std::string text, rows;
    int bells = 0;
    auto look = [&] {
      use.reset();
      text = clip(FORM_MESSAGE);
      bells = st.backend.bells();
      rows = list_row(st, 1) + "," + list_row(st, 2) + "," + list_row(st, 3);
    };
    st.backend.type("{Down}{Ins}");
    st.backend.scenes.push_back([&] {
      look();
      if (c.message_line) {
        EXPECT_EQ(st.row(20, 26, 30), centre(text, 30));
        st.backend.type("{Down}");  // the next key clears the line; the list goes on
        st.backend.scenes.push_front([&] {
          EXPECT_EQ(clip(st.row(20, 26, 30)), "");
          EXPECT_EQ(list.point(), 3);
          st.backend.type("{Esc}");
        });
      } else {
        EXPECT_TRUE(on_screen(st, text));
        st.backend.type(" ");  // closes the box
        st.backend.scenes.push_front([&] {
          EXPECT_FALSE(on_screen(st, text));
          EXPECT_EQ(list.point(), 2);
          st.backend.type("{Esc}");
        });
      }
    });
    list.run();
    EXPECT_EQ(tries, c.expect_tries);
    EXPECT_FALSE(form_opened);
    EXPECT_FALSE(text.empty());
    if (c.fault) {
      EXPECT_NE(text, record_error_text(record_error::kDuplicateKey)) << "the write's own error";
    } else {
      EXPECT_EQ(text, record_error_text(record_error::kDuplicateKey));
    }
    EXPECT_GE(bells, 1);
    EXPECT_EQ(rows, "ADAMS,BAKER,SMALL") << "the list stays on its page";
    EXPECT_TRUE(st.stops.empty());
    EXPECT_EQ(st.backend.keys_left(), 0u);
    // Nothing of ours was added.
    auto recs = records_by_number(d);
    for (auto& [n, name] : recs) EXPECT_NE(name, "") << n;
    EXPECT_EQ(recs.size(), c.fault ? 3u : 7u);
    EXPECT_TRUE(verify_data_file(data_path(d)).ok());
  }
}

// A file whose highest number is the highest the number field holds has no
// next number: nothing is added (no placeholder numbered 0 or wrapped).
TEST_F(ListScreenTest, NoNumberPastTheFieldsHighestIsAdded) {
  add_records(dir, {{1, "ADAMS", 0}, {2147483647, "LAST", 0}});
  Station st(dir);
  ListSpec spec = test_list(st, true, true);
  spec.message_row = 20;
  spec.message_col = 26;
  ListScreen list(st.rt, spec);
  std::string line;
  st.backend.type("{Ins}");
  st.backend.scenes.push_back([&] {
    line = st.row(20, 26, 30);
    st.backend.type("{Esc}");
  });
  list.run();
  EXPECT_EQ(line, centre(record_error_text(record_error::kDuplicateKey), 30));
  EXPECT_EQ(records_by_number(dir), (std::vector<std::pair<int, std::string>>{{1, "ADAMS"}, {2147483647, "LAST"}}));
  EXPECT_TRUE(st.stops.empty());
}

}  // namespace
}  // namespace zano::shapes_test
