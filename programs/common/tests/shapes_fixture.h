// Fixtures of the screen-shape tests: a small data file of our own (number,
// name, order, mark, amount), stations (a test backend, a run time and the
// file opened on one data directory) and a backend that runs a test's next
// scene when its key script runs out, so that two stations can take turns.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/declarations.h"
#include "common/form_action.h"
#include "common/list_screen.h"
#include "common/record.h"
#include "common/record_form.h"
#include "runtime/records.h"
#include "runtime/runtime.h"
#include "runtime/test_backend.h"
#include "runtime/values.h"
#include "test_util.h"

namespace zano::shapes_test {

inline constexpr FieldDecl kFields[] = {
    {"TST:NUM", FieldType::LONG, 0, 4},
    {"TST:NAME", FieldType::STRING, 4, 15},
    {"TST:ORDER", FieldType::SHORT, 19, 2},
    {"TST:MARK", FieldType::STRING, 21, 1},
    {"TST:AMT", FieldType::DECIMAL, 22, 4, 5, 2},
};
inline constexpr KeyDecl kKeys[] = {
    {"TST:NUM_KEY", 0x20, {"TST:NUM"}},
    {"TST:NAME_KEY", 0x30, {"TST:NAME"}},
    {"TST:ORD_KEY", 0x30, {"TST:ORDER", "TST:NAME"}},
};
inline constexpr FileDecl kTestFile{"TEST.DAT", "TST", "RECORD", "", 0, 0x00A0, 26, kFields, kKeys};
// Its labels, checked while the tests build.
inline constexpr IntegerLabel kNum = IntegerLabel::in(kTestFile, "TST:NUM");
inline constexpr TextLabel kName = TextLabel::in(kTestFile, "TST:NAME");
inline constexpr IntegerLabel kOrder = IntegerLabel::in(kTestFile, "TST:ORDER");
inline constexpr TextLabel kMark = TextLabel::in(kTestFile, "TST:MARK");
inline constexpr DecimalLabel kAmt = DecimalLabel::in(kTestFile, "TST:AMT");
inline constexpr KeyLabel kNumKey = KeyLabel::in(kTestFile, "TST:NUM_KEY");
inline constexpr KeyLabel kNameKey = KeyLabel::in(kTestFile, "TST:NAME_KEY");
inline constexpr KeyLabel kOrdKey = KeyLabel::in(kTestFile, "TST:ORD_KEY");

// Runs the next scene whenever the program waits with no key left.
class SceneBackend : public TestBackend {
 public:
  int read_key(int timeout_ms) override {
    while (keys_left() == 0 && !scenes.empty()) {
      auto scene = std::move(scenes.front());
      scenes.pop_front();
      scene();
    }
    return TestBackend::read_key(timeout_ms);
  }
  std::deque<std::function<void()>> scenes;
};

// A hold clock on which waiting takes no time.
class InstantClock : public HoldClock {
 public:
  double seconds() override { return t; }
  void pause(double s) override { t += s; }
  double t = 0;
};

inline std::string data_path(const common_test::TempDir& dir) { return dir / "TEST.DAT"; }

inline void create_file(const common_test::TempDir& dir) {
  DataFile f;
  ASSERT_EQ(f.create(declaration_layout(kTestFile, data_path(dir))), 0);
}

// Adds records (number, name, order) through a file of its own.
inline void add_records(const common_test::TempDir& dir,
                        const std::vector<std::tuple<int, std::string, int>>& rows) {
  DataFile f;
  ASSERT_EQ(f.open(data_path(dir)), 0);
  for (const auto& [num, name, order] : rows) {
    f.clear();
    RecordView r = buffer_view(f, kTestFile);
    r.set_long(kNum, num);
    r.set_string(kName, name);
    r.set_long(kOrder, order);
    ASSERT_EQ(f.add(), 0) << name;
  }
}

// Every live record by number: (number, name).
inline std::vector<std::pair<int, std::string>> records_by_number(const common_test::TempDir& dir) {
  DataFile f;
  std::vector<std::pair<int, std::string>> out;
  if (f.open(data_path(dir)) != 0) return out;
  EXPECT_EQ(f.position_first(1), 0);
  while (f.next() == 0) {
    RecordView r = buffer_view(f, kTestFile);
    out.emplace_back(r.get_long(kNum), r.get_string(kName));
  }
  return out;
}

// One station: its terminal, run time and open file.
struct Station {
  explicit Station(const common_test::TempDir& dir) : rt(backend) {
    EXPECT_EQ(file.open(data_path(dir)), 0);
    file.set_clock(&clock);
  }
  std::string row(int r, int c = 1, int n = 80) { return rt.screen().text_at(r, c, n); }

  SceneBackend backend;
  Runtime rt;
  InstantClock clock;
  DataFile file;
  std::vector<std::string> stops;  // what went to the stop service
};

// The handles of the test form's fields.
struct TestFormFields {
  FieldId name, mark, amt;
};

// The form of the tests: name (required), mark, amount.
inline FormSpec test_form(Station& st, TestFormFields* ids = nullptr) {
  TestFormFields own;
  TestFormFields& id = ids ? *ids : own;
  FormSpec s;
  s.file = &st.file;
  s.decl = &kTestFile;
  s.window = {1, 1, 25, 80, Frame::kNone, "", -1, -1};
  s.help = "TESTFRM";
  s.texts = {{3, 2, "Name:"}, {4, 2, "Mark:"}, {5, 2, "Amount:"}};
  id.name = s.add(form_field(st.file, kTestFile, kName, 3, 10, "@S15", true));
  FormField mark = form_field(st.file, kTestFile, kMark, 4, 10, "@S1");
  mark.mark = true;
  id.mark = s.add(mark);
  id.amt = s.add(form_field(st.file, kTestFile, kAmt, 5, 10, "@N-9.2"));
  s.pause_row = 20;
  s.pause_col = 5;
  s.last_row = 20;
  s.last_col = 70;
  s.message_row = 2;
  s.message_col = 26;
  s.stop = [&st](std::string_view m) { st.stops.emplace_back(m); };
  return s;
}

inline void run_form(Station& st) {
  RecordForm form(st.rt, test_form(st));
  form.run();
}

// The list of the tests: by name, 5 rows from row 3, name and number.
inline ListSpec test_list(Station& st, bool with_form, bool numbering) {
  ListSpec s;
  s.file = &st.file;
  s.decl = &kTestFile;
  s.key = kNameKey;
  s.window = {1, 1, 25, 80, Frame::kNone, "", -1, -1};
  s.help = "TESTLST";
  s.texts = {{1, 2, "Find:"}};
  s.row = 3;
  s.col = 2;
  s.rows = 5;
  s.width = 30;
  s.columns = {field_column(2, kTestFile, kName), field_column(20, kTestFile, kNum, "@N_5")};
  s.locator = ListLocator{1, 8, kName};
  if (with_form) s.form = [&st] { run_form(st); };
  if (numbering) {
    ListNumbering n;
    n.key = kNumKey;
    n.number_field = kNum;
    s.numbering = n;
  }
  s.stop = [&st](std::string_view m) { st.stops.emplace_back(m); };
  return s;
}

// The name on list row n (1 = top).
inline std::string list_row(Station& st, int n) { return clip(st.rt.screen().text_at(2 + n, 2, 15)); }

}  // namespace zano::shapes_test

namespace zano::shapes_test {

// Runs another station's turn as a separate program would: with its own
// FORM_ACTION and form message, this station's put back afterwards.
inline void other_station(const std::function<void()>& turn) {
  int16_t action = FORM_ACTION;
  std::string message = FORM_MESSAGE;
  turn();
  FORM_ACTION = action;
  FORM_MESSAGE = message;
}

// Reads record `num` of the station's file by number into its buffer.
inline int read_number(DataFile& f, int num) {
  f.clear();
  buffer_view(f, kTestFile).set_long(kNum, num);
  return f.get_by_key(1);
}

}  // namespace zano::shapes_test
