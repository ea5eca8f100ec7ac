#include "common/record_form.h"

#include <gtest/gtest.h>

#include "shapes_fixture.h"

namespace zano::shapes_test {
namespace {

using common_test::TempDir;

class RecordFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    create_file(dir);
    add_records(dir, {{1, "ALPHA", 0}, {2, "BETA", 0}});
    FORM_ACTION = 0;
  }
  std::string name_of(int num) {
    for (auto& [n, name] : records_by_number(dir))
      if (n == num) return name;
    return "<none>";
  }
  TempDir dir;
};

constexpr const char* kRetypeName = "{Del}{Del}{Del}{Del}{Del}";

TEST_F(RecordFormTest, SecondStationToAcceptSeesTheFirstStationsValues) {
  Station a(dir), b(dir);
  ASSERT_EQ(read_number(a.file, 1), 0);
  FORM_ACTION = form_action::kChange;
  std::string message, shown;
  a.backend.scenes.push_back([&] {
    other_station([&] {
      ASSERT_EQ(read_number(b.file, 1), 0);
      FORM_ACTION = form_action::kChange;
      b.backend.type(std::string(kRetypeName) + "BBB{Enter}{Enter}{Enter}{Enter}");
      run_form(b);
      EXPECT_EQ(FORM_ACTION, 0);
    });
    a.backend.type(std::string(kRetypeName) + "AAA{Enter}{Enter}{Enter}{Enter}");
  });
  a.backend.scenes.push_back([&] {
    message = a.row(2, 26, 30);
    shown = clip(a.row(3, 10, 15));
    EXPECT_EQ(name_of(1), "BBB");  // nothing written over it
    a.backend.type(std::string(kRetypeName) + "AAA{Enter}{Enter}{Enter}{Enter}");
  });
  run_form(a);
  EXPECT_EQ(message, centre(kChangedByAnotherStation, 30));
  EXPECT_EQ(shown, "BBB");
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(name_of(1), "AAA");
  EXPECT_EQ(a.backend.bells(), 1);
  EXPECT_EQ(a.file.held(), 0u);
  EXPECT_TRUE(verify_data_file(data_path(dir)).ok());
}

TEST_F(RecordFormTest, RecordStillHeldAfterTheWaitWritesNothingAndKeepsTheForm) {
  Station a(dir);
  DataFile holder;
  ASSERT_EQ(holder.open(data_path(dir)), 0);
  holder.hold(0);
  ASSERT_EQ(read_number(holder, 1), 0);
  ASSERT_EQ(read_number(a.file, 1), 0);
  FORM_ACTION = form_action::kChange;
  a.backend.type(std::string(kRetypeName) + "AAA{Enter}{Enter}{Enter}{Enter}");
  std::string message;
  a.backend.scenes.push_back([&] {
    message = a.row(2, 26, 30);
    EXPECT_EQ(name_of(1), "ALPHA");
    EXPECT_GE(a.clock.t, 120.0);  // it waited the 120 seconds
    EXPECT_EQ(clip(a.row(3, 10, 15)), "AAA");  // the edits stay on the form
    holder.release();
    a.backend.type("{Enter}{Enter}{Enter}{Enter}");
  });
  run_form(a);
  EXPECT_EQ(message, centre(record_error_text(record_error::kHeld), 30));
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(name_of(1), "AAA");
  EXPECT_EQ(a.file.wait(), -1);  // the wait is put back
  EXPECT_TRUE(a.stops.empty());
}

TEST_F(RecordFormTest, DuplicateKeyShowsTheRunTimesTextAndStaysOpen) {
  Station a(dir);
  ASSERT_EQ(read_number(a.file, 2), 0);
  FORM_ACTION = form_action::kChange;
  TestFormFields ids;
  FormSpec spec = test_form(a, &ids);
  spec.add(form_field(a.file, kTestFile, kNum, 6, 10, "@N_5"));
  a.backend.type("{Enter}{Enter}{Enter}1{Enter}{Enter}");
  std::string message;
  int next = 0;
  RecordForm form(a.rt, spec);
  a.backend.scenes.push_back([&] {
    message = a.row(2, 26, 30);
    next = form.screen().next_field();
    a.backend.type("{CtrlEsc}");
  });
  form.run();
  EXPECT_EQ(message, centre(record_error_text(record_error::kDuplicateKey), 30));
  EXPECT_EQ(next, ids.name);
  EXPECT_EQ(FORM_ACTION, form_action::kChange);
  EXPECT_EQ(records_by_number(dir), (std::vector<std::pair<int, std::string>>{{1, "ALPHA"}, {2, "BETA"}}));
  EXPECT_EQ(a.file.held(), 0u);
}

TEST_F(RecordFormTest, UniqueFieldRefusesADuplicateNumberAtTheField) {
  Station a(dir);
  ASSERT_EQ(read_number(a.file, 2), 0);
  FORM_ACTION = form_action::kChange;
  FormSpec spec = test_form(a);
  FormField num = form_field(a.file, kTestFile, kNum, 6, 10, "@N_5");
  num.unique = true;
  const FieldId num_field = spec.add(num);
  RecordForm form(a.rt, spec);
  a.backend.type("{Enter}{Enter}{Enter}1{Enter}");
  std::string message;
  int next = 0;
  a.backend.scenes.push_back([&] {
    message = a.row(2, 26, 30);
    next = form.screen().next_field();
    a.backend.type("3{Enter}{Enter}");
  });
  form.run();
  EXPECT_EQ(message, centre(kCreatesDuplicateEntry, 30));
  EXPECT_EQ(next, num_field);
  EXPECT_EQ(a.backend.bells(), 1);
  EXPECT_EQ(records_by_number(dir), (std::vector<std::pair<int, std::string>>{{1, "ALPHA"}, {3, "BETA"}}));
}

TEST_F(RecordFormTest, RecordGoneMeanwhile) {
  Station a(dir);
  auto remove_one = [&] {
    DataFile other;
    ASSERT_EQ(other.open(data_path(dir)), 0);
    ASSERT_EQ(read_number(other, 1), 0);
    ASSERT_EQ(other.del(), 0);
  };
  // A change adds the edited record again.
  ASSERT_EQ(read_number(a.file, 1), 0);
  FORM_ACTION = form_action::kChange;
  a.backend.scenes.push_back([&] {
    remove_one();
    a.backend.type(std::string(kRetypeName) + "AGAIN{Enter}{Enter}{Enter}{Enter}");
  });
  run_form(a);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(name_of(1), "AGAIN");
  // A delete confirmed for a record deleted elsewhere ends as done.
  ASSERT_EQ(read_number(a.file, 1), 0);
  FORM_ACTION = form_action::kDelete;
  a.backend.scenes.push_back([&] {
    remove_one();
    a.backend.type("{Enter}");
  });
  run_form(a);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(records_by_number(dir), (std::vector<std::pair<int, std::string>>{{2, "BETA"}}));
  EXPECT_TRUE(a.stops.empty());
  EXPECT_TRUE(verify_data_file(data_path(dir)).ok());
}

TEST_F(RecordFormTest, DeleteAsksOnlyForConfirmationAndEscNeverDeletes) {
  Station a(dir);
  struct Case {
    const char* keys;
    int16_t action_after;
    size_t left;
  } cases[] = {{"{Esc}", form_action::kDelete, 2}, {"X{Esc}", form_action::kDelete, 2},
               {"{CtrlEsc}", form_action::kDelete, 2}, {"{Enter}", 0, 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(read_number(a.file, 1), 0);
    FORM_ACTION = form_action::kDelete;
    a.backend.type(c.keys);
    run_form(a);
    EXPECT_EQ(FORM_ACTION, c.action_after) << c.keys;
    EXPECT_EQ(records_by_number(dir).size(), c.left) << c.keys;
    EXPECT_EQ(a.backend.keys_left(), 0u) << c.keys;
  }
}

TEST_F(RecordFormTest, CtrlEnterTakesEveryFieldAndStopsAtARequiredBlank) {
  Station a(dir);
  a.file.clear();
  FORM_ACTION = form_action::kAdd;
  a.backend.type("{CtrlEnter}");  // the name is required: the pass stops there
  a.backend.scenes.push_back([&] {
    EXPECT_EQ(a.backend.bells(), 1);
    a.backend.type("GAMMA{Down}{Down}7.25{CtrlEnter}");
  });
  run_form(a);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(verify_data_file(data_path(dir)).live, 3u);
  DataFile f;
  ASSERT_EQ(f.open(data_path(dir)), 0);
  f.clear();
  buffer_view(f, kTestFile).set_string(kName, "GAMMA");
  ASSERT_EQ(f.get_by_key(2), 0);
  EXPECT_EQ(buffer_view(f, kTestFile).get_money(kAmt), 725);
}

TEST_F(RecordFormTest, AmountBeyondTheFieldIsRefusedOnTheMessageLine) {
  Station a(dir);
  a.file.clear();
  FORM_ACTION = form_action::kAdd;
  std::string message;
  a.backend.type("GAMMA{Down}{Down}100000{Enter}");  // the field holds 99999.99
  a.backend.scenes.push_back([&] {
    message = a.row(2, 26, 30);
    EXPECT_EQ(a.backend.bells(), 1);
    a.backend.type("12.5{CtrlEnter}");
  });
  run_form(a);
  EXPECT_EQ(message, centre("Amount beyond 99999.99 refused", 30));
  EXPECT_EQ(FORM_ACTION, 0);
  DataFile f;
  ASSERT_EQ(f.open(data_path(dir)), 0);
  f.clear();
  buffer_view(f, kTestFile).set_string(kName, "GAMMA");
  ASSERT_EQ(f.get_by_key(2), 0);
  EXPECT_EQ(buffer_view(f, kTestFile).get_money(kAmt), 1250);
}

TEST_F(RecordFormTest, RefusedTypingPassedByAJumpKeyIsNeverWritten) {
  Station a(dir);
  a.file.clear();
  FORM_ACTION = form_action::kAdd;
  FormSpec spec = test_form(a);
  spec.keys = {{key::fn(3), [](RecordForm& f) { f.screen().select(f.pause_field()); }}};
  std::string message;
  int live = -1;
  // 100000 typed, F3 jumps over it to the pause, Enter would write.
  a.backend.type("GAMMA{Down}{Down}100000{F3}{Enter}");
  a.backend.scenes.push_back([&] {
    message = a.row(2, 26, 30);
    live = int(verify_data_file(data_path(dir)).live);
    a.backend.type("12.5{Enter}{Enter}");  // back on the amount
  });
  RecordForm form(a.rt, spec);
  form.run();
  EXPECT_EQ(message, centre("Amount beyond 99999.99 refused", 30));
  EXPECT_EQ(live, 2);  // nothing written while it stood
  EXPECT_EQ(FORM_ACTION, 0);
  DataFile f;
  ASSERT_EQ(f.open(data_path(dir)), 0);
  f.clear();
  buffer_view(f, kTestFile).set_string(kName, "GAMMA");
  ASSERT_EQ(f.get_by_key(2), 0);
  EXPECT_EQ(buffer_view(f, kTestFile).get_money(kAmt), 1250);
}

TEST_F(RecordFormTest, OtherWriteErrorsGoToTheStopService) {
  Station a(dir);
  // A key file left marked by an interrupted update refuses every update.
  std::string key_file = dir / std::string(kTestFile.key_file_name(1));
  a.file.clear();
  FORM_ACTION = form_action::kAdd;
  a.backend.type("GAMMA{Enter}{Enter}{Enter}");
  a.backend.scenes.push_back([&] {
    auto bytes = common_test::read_bytes(key_file);
    bytes[27] |= 0x80;  // bit 31 of the word at 24
    common_test::write_bytes(key_file, bytes);
    a.backend.type("{Enter}");
  });
  a.backend.scenes.push_back([&] { a.backend.type("{CtrlEsc}"); });
  run_form(a);
  ASSERT_EQ(a.stops.size(), 1u);
  EXPECT_EQ(a.stops[0], std::string("Error: ") + record_error_text(record_error::kKeysDamaged) +
                            " Adding to TEST");
  EXPECT_EQ(FORM_ACTION, form_action::kAdd);
}

TEST_F(RecordFormTest, PickedFieldCopiesTheListRecord) {
  Station a(dir);
  // The list and the form on one file here: the form's buffer is the list's.
  DataFile codes;
  ASSERT_EQ(codes.open(data_path(dir)), 0);
  a.file.clear();
  FORM_ACTION = form_action::kAdd;
  TestFormFields ids;
  FormSpec spec = test_form(a, &ids);
  FormPick pick;
  pick.key = key::fn(5);
  pick.file = &codes;
  pick.decl = &kTestFile;
  pick.key_label = kNameKey;
  pick.seed = kName;
  pick.copies = {{kName, kName}};
  pick.then = ids.amt;
  ListScreen* shown = nullptr;
  pick.list = [&] {
    ListSpec ls = test_list(a, false, false);
    ls.file = &codes;
    ls.window = {5, 40, 10, 30, Frame::kSingle, "", -1, -1};
    ListScreen list(a.rt, ls);
    shown = &list;
    list.run();
  };
  spec.at(ids.name).picks.push_back(pick);
  a.backend.type("BE{F5}{Enter}");  // opens on BETA, picks it, goes to the amount
  a.backend.scenes.push_back([&] {
    EXPECT_EQ(clip(a.row(3, 10, 15)), "BETA");
    a.backend.type("{Enter}{Enter}");
  });
  RecordForm form(a.rt, spec);
  form.run();
  EXPECT_NE(shown, nullptr);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(buffer_view(a.file, kTestFile).get_string(kName), "BETA");
  EXPECT_EQ(verify_data_file(data_path(dir)).live, 3u);  // number 0 is left out of the number key
}

// A display field has no number: the handles handed out after it would name
// other fields, so the form refuses to open on such a declaration.
TEST_F(RecordFormTest, ADisplayFieldAmongTheHandlesEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Station a(dir);
  FormSpec spec = test_form(a);
  FormField shown;
  shown.field.kind = FieldKind::kDisplay;
  spec.add(shown);
  EXPECT_DEATH(RecordForm(a.rt, spec), "display field has no field number");
}

}  // namespace
}  // namespace zano::shapes_test
