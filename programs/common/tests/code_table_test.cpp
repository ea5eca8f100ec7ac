// The code-table shape: headings over their data, picking, and the add,
// change and delete form of an editable table.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/code_table.h"
#include "runtime/test_backend.h"
#include "runtime/values.h"
#include "shapes_fixture.h"

namespace zano::shapes_test {
namespace {

class CodeTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir / "CODEFILE.DAT";
    ASSERT_EQ(file.create(declaration_layout(kCodeFile, path)), 0);
    ASSERT_EQ(file.open(path), 0);
    add("OFFICE", "99213", "EST PT LIMITED", 5500);
    add("LAB", "85018", "HEMOGLOBIN", 1200);
  }
  void add(const char* cls, const char* code, const char* text, int64_t cents) {
    file.clear();
    RecordView r = buffer_view(file, kCodeFile);
    r.set_string("COD:CLASS", cls);
    r.set_string("COD:PROCODE", code);
    r.set_string("COD:DESCRIBE", text);
    r.set_money("COD:CHARGE", cents);
    ASSERT_EQ(file.add(), 0);
  }
  CodeTableSpec table(bool editable) {
    CodeTableSpec t;
    t.file = &file;
    t.decl = &kCodeFile;
    t.key = "COD:CLASS_KEY";
    t.window = {1, 0, 25, 48, Frame::kDouble, {}, 15, 3};
    t.title = "Procedure Codes";
    t.rows = 20;
    t.help = "CODELIST";
    t.columns = {code_column("COD:CLASS", "Class"), code_column("COD:PROCODE", "CPTcode"),
                 code_column("COD:MODIFIER", "Mod"), code_column("COD:DESCRIBE", "Service"),
                 code_column("COD:CHARGE", "Charge", "@N6.2B")};
    if (editable) t.form_help = "CODEFORM";
    return t;
  }
  // The live records as "CLASS/CODE/TEXT/CENTS", in key order.
  std::vector<std::string> records() {
    DataFile f;
    std::vector<std::string> out;
    if (f.open(path) != 0) return out;
    EXPECT_EQ(f.position_first(key_number("COD:CLASS_KEY")), 0);
    while (f.next() == 0) {
      RecordView r = buffer_view(f, kCodeFile);
      out.push_back(r.get_string("COD:CLASS") + "/" + r.get_string("COD:PROCODE") + "/" +
                    r.get_string("COD:DESCRIBE") + "/" + std::to_string(r.get_money("COD:CHARGE")));
    }
    return out;
  }
  // Runs the table until the script runs out; the screen then (rows from 1
  // at index 0), and leaves it.
  std::vector<std::string> screen_while_waiting(const CodeTableSpec& t) {
    std::vector<std::string> rows;
    backend.scenes.push_back([&] {
      for (int r = 1; r <= 25; ++r) rows.push_back(rt.screen().text_at(r, 1, 80));
      backend.type("{CtrlEsc}");
    });
    run_code_table(rt, t);
    return rows;
  }

  common_test::TempDir dir;
  std::string path;
  DataFile file;
  SceneBackend backend;
  Runtime rt{backend};
};

TEST_F(CodeTableTest, EveryHeadingStandsOverItsData) {
  FORM_ACTION = 0;
  ListSpec l = code_table_list(rt, table(false));
  std::vector<std::string> screen = screen_while_waiting(table(false));
  ASSERT_EQ(screen.size(), 25u);
  // The window is centred: columns 17 to 64; the title, then the headings, then the rows.
  const int left = (80 - 48) / 2;
  EXPECT_EQ(screen[1].substr(size_t(left) + 1, 46), centre("Procedure Codes", 46));
  const std::string heads = screen[2], first = screen[3];
  struct Column {
    const char* heading;
    const char* value;
  };
  for (Column c : {Column{"Class", "LAB"}, Column{"CPTcode", "85018"}, Column{"Service", "HEMOGLOBIN"},
                   Column{"Charge", " 12.00"}}) {
    size_t at = heads.find(c.heading);
    ASSERT_NE(at, std::string::npos) << c.heading;
    EXPECT_EQ(first.substr(at, std::string(c.value).size()), c.value) << c.heading;
    EXPECT_EQ(first[at - 1], ' ') << c.heading;
  }
  // No two headings run together.
  EXPECT_NE(heads.find("Class "), std::string::npos);
  EXPECT_EQ(l.columns.size(), 5u);
}

TEST_F(CodeTableTest, PickHandsTheHighlightedRecordBack) {
  FORM_ACTION = form_action::kPick;
  backend.type("{Down}{Enter}");
  run_code_table(rt, table(false));
  EXPECT_EQ(FORM_ACTION, form_action::kDone);
  EXPECT_EQ(buffer_view(file, kCodeFile).get_string("COD:PROCODE"), "99213");
}

TEST_F(CodeTableTest, ATableWithAFormAddsChangesAndDeletes) {
  FORM_ACTION = 0;
  // Ins: a new code, every field typed, accepted.
  backend.type("{Ins}IMMUN{Enter}90700{Enter}{Enter}DTAP VACCINE{Enter}30.00{Enter}{Enter}{Esc}");
  run_code_table(rt, table(true));
  EXPECT_EQ(records(), (std::vector<std::string>{"IMMUN/90700/DTAP VACCINE/3000", "LAB/85018/HEMOGLOBIN/1200",
                                                 "OFFICE/99213/EST PT LIMITED/5500"}));
  // Enter on the first row: its charge changed.
  backend.type("{Enter}{Enter}{Enter}{Enter}{Enter}45.00{Enter}{Enter}{Esc}");
  run_code_table(rt, table(true));
  // Del on the second row: confirmed with Enter.
  backend.type("{Down}{Del}{Enter}{Esc}");
  run_code_table(rt, table(true));
  EXPECT_EQ(records(), (std::vector<std::string>{"IMMUN/90700/DTAP VACCINE/4500", "OFFICE/99213/EST PT LIMITED/5500"}));
  EXPECT_EQ(FORM_ACTION, 0);
}

TEST_F(CodeTableTest, TheFormLabelsEachFieldByItsHeading) {
  FormSpec f = code_table_form(table(true));
  EXPECT_EQ(f.fields.size(), 5u);
  EXPECT_EQ(f.help, "CODEFORM");
  std::vector<std::string> labels;
  for (const ScreenText& t : f.texts) labels.push_back(t.text);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Service:"), labels.end());
  // Every entry starts past the longest label, in one column.
  for (const FormField& ff : f.fields) EXPECT_EQ(ff.field.col, f.fields[0].field.col);
  EXPECT_GT(f.fields[0].field.col, 3 + int(std::string("CPTcode:").size()));
}

}  // namespace
}  // namespace zano::shapes_test
