// The encounter form through the test backend: the worked example found in
// both files, changes and deletes leaving the stored balance equal to the
// recomputed one, a patient record replaced at another station, a charge
// beyond the field's digits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/encounter_form.h"
#include "common/form_action.h"
#include "encounter_util.h"
#include "runtime/test_backend.h"

namespace zano {
namespace {

using encounter_test::EncounterFiles;

// Keeps rows of every screen shown and runs a hook before the last key.
class FormBackend : public TestBackend {
 public:
  void present(const Screen& s) override {
    TestBackend::present(s);
    std::vector<std::string> rows;
    for (int r = 1; r <= kScreenRows; ++r) rows.push_back(s.text_at(r, 1, kScreenCols));
    screens.push_back(std::move(rows));
  }
  int read_key(int timeout_ms) override {
    if (before_last && keys_left() == 1) {
      auto hook = std::move(before_last);
      before_last = nullptr;
      hook();
    }
    return TestBackend::read_key(timeout_ms);
  }
  // Whether some screen showed `text` in a row.
  bool showed_in_row(int row, const std::string& text) const {
    for (const auto& rows : screens)
      if (rows[size_t(row - 1)].find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::vector<std::string>> screens;
  std::function<void()> before_last;
};

class EncounterForm : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.open();
    ctx_.service = &files_.service;
    ctx_.master = &files_.master;
    ctx_.notice = [this](std::string_view m) { notices_.push_back(std::string(m)); };
    ctx_.stop = [this](std::string_view m) { notices_.push_back("stop: " + std::string(m)); };
  }
  // A placeholder as the encounter list adds it, then the form on it.
  uint32_t placeholder(int32_t enc_no, int32_t patient) {
    files_.service.clear();
    files_.ser().set_long("SER:ENC_NO", enc_no);
    EXPECT_EQ(files_.service.add(), 0);
    files_.ser().set_long("SER:ID_NO", patient);
    return files_.service.record_number();
  }
  void run(int16_t action, const std::string& keys) {
    Runtime rt(backend_);
    backend_.type(keys);
    FORM_ACTION = action;
    ENCNTR_FRM(rt, ctx_);
    EXPECT_EQ(backend_.keys_left(), 0u);
  }

  EncounterFiles files_;
  FormBackend backend_;
  EncounterFormContext ctx_;
  std::vector<std::string> notices_;
};

// Report date, where, claim type, doctor, the eight diagnosis fields, date of service.
const std::string kHead = "3/15/26{Enter}{Enter}INS{Enter}DR1{Enter}" + std::string() +
                          "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}031526{Enter}";

TEST_F(EncounterForm, WorkedExampleIsWrittenToBothFiles) {
  files_.add_patient(7, "SMITH", 10);
  files_.add_encounter(1, 7, 6000, 0, 0, 0, 6000);
  files_.add_encounter(3, 7, 4000, 0, 0, 0, 4000);  // seeded: prior balance 100.00
  ctx_.prior_balance = 10000;
  placeholder(4, 7);
  run(form_action::kEditAdded,
      kHead + "99213{Enter}{Enter}OFFICE VISIT{Enter}40{Enter}" + "{Enter}{Enter}{Enter}25{Enter}" +
          "{F3}20{Enter}{Enter}{Enter}");
  EXPECT_EQ(FORM_ACTION, form_action::kDone);
  EXPECT_TRUE(notices_.empty()) << notices_.front();
  // The form's figures while the user typed.
  EXPECT_TRUE(backend_.showed_in_row(17, "Total Fee:     65.00"));
  EXPECT_TRUE(backend_.showed_in_row(18, "Fee:     58.50"));
  EXPECT_TRUE(backend_.showed_in_row(20, "Amount Due:    158.50"));
  EXPECT_TRUE(backend_.showed_in_row(24, "Balance:    138.50"));

  ASSERT_EQ(files_.read_encounter(4), 0);
  RecordView s = files_.ser();
  EXPECT_EQ(s.get_long("SER:ID_NO"), 7);
  EXPECT_EQ(s.get_money("SER:HLD_CHG"), 5850);
  EXPECT_EQ(s.get_money("SER:ENTR_PREVBAL"), 10000);
  EXPECT_EQ(s.get_money("SER:AMT_PAID"), 2000);
  EXPECT_EQ(s.get_string("SER:CLAIM_TYPE"), "INS");
  EXPECT_EQ(s.get_string("SER:EXP_1"), "OFFICE VISIT");
  EXPECT_EQ(files_.stored_balance(7), 13850);
}

TEST_F(EncounterForm, ChangeAndDeleteStoreTheRecomputedBalance) {
  files_.add_patient(7, "JONES", 0);
  files_.add_encounter(1, 7, 10000, 0, 0, 0, 10000);
  files_.add_encounter(2, 7, 5000, 5000, 0, 0, 5000);
  // A change of encounter 2: 10.00 more paid. The form shows its own
  // balance (-10.00); the master gets the patient's 90.00.
  ASSERT_EQ(files_.read_encounter(2), 0);
  run(form_action::kChange, "{F3}60{Enter}{Enter}{Enter}");
  EXPECT_EQ(FORM_ACTION, form_action::kDone);
  EXPECT_TRUE(backend_.showed_in_row(24, "Balance:    (10.00)"));
  EXPECT_EQ(files_.stored_balance(7), 9000);
  EXPECT_EQ(files_.recomputed(7), 9000);

  // Deleting encounter 1 leaves -10.00.
  ASSERT_EQ(files_.read_encounter(1), 0);
  run(form_action::kDelete, "{Enter}");
  EXPECT_EQ(FORM_ACTION, form_action::kDone);
  EXPECT_NE(files_.read_encounter(1), 0);
  EXPECT_EQ(files_.stored_balance(7), -1000);
  EXPECT_EQ(files_.recomputed(7), -1000);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(EncounterForm, PatientReplacedAtAnotherStationGetsNothing) {
  uint32_t m = files_.add_patient(7, "SMITH", 0);
  placeholder(1, 7);
  backend_.before_last = [&] { files_.replace_patient(m, 8, "BROWN"); };
  run(form_action::kEditAdded,
      kHead + "{Enter}{Enter}{Enter}30{Enter}{F3}{Enter}{Enter}{Enter}");
  // The encounter is written; the balance is not, and the user is told.
  EXPECT_EQ(FORM_ACTION, form_action::kDone);
  ASSERT_EQ(files_.read_encounter(1), 0);
  EXPECT_EQ(files_.ser().get_money("SER:HLD_CHG"), 3000);
  EXPECT_EQ(files_.stored_balance(8), 0);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("balance not stored"), std::string::npos);
}

TEST_F(EncounterForm, ChargeBeyondItsDigitsIsRefused) {
  files_.add_patient(7, "SMITH", 0);
  placeholder(1, 7);
  // 1500 does not fit 999.99: refused with a beep, typed again as 15.
  run(form_action::kEditAdded,
      kHead + "{Enter}{Enter}{Enter}1500{Enter}15{Enter}{F3}{Enter}{Enter}{Enter}");
  EXPECT_TRUE(backend_.showed_in_row(1, "Charge beyond 999.99 refused"));
  ASSERT_EQ(files_.read_encounter(1), 0);
  EXPECT_EQ(files_.ser().get_money("SER:CHARGE_1"), 1500);
  EXPECT_EQ(files_.stored_balance(7), 1500);
}

TEST_F(EncounterForm, ChargeRefusedWhenTakenByAJumpKey) {
  files_.add_patient(7, "SMITH", 0);
  placeholder(1, 7);
  // 1500 typed, then F3 instead of Enter: refused, back on the charge; 15 then.
  run(form_action::kEditAdded,
      kHead + "{Enter}{Enter}{Enter}1500{F3}15{Enter}{F3}{Enter}{Enter}{Enter}");
  EXPECT_TRUE(backend_.showed_in_row(1, "Charge beyond 999.99 refused"));
  ASSERT_EQ(files_.read_encounter(1), 0);
  EXPECT_EQ(files_.ser().get_money("SER:CHARGE_1"), 1500);
}

TEST_F(EncounterForm, BlankClaimTypeIsRefusedAndOtherDatesSoundTheTone) {
  files_.add_patient(7, "SMITH", 0);
  placeholder(1, 7);
  run(form_action::kEditAdded, "3/14/26{Enter}{Enter}{Enter}{Ctrl-Esc}");
  EXPECT_EQ(FORM_ACTION, form_action::kAdd);  // nothing written
  // The low tone for the date, then the error beep for the blank claim type.
  ASSERT_EQ(backend_.tones().size(), 2u);
  EXPECT_EQ(backend_.tones()[0].first, 125);
  EXPECT_NE(backend_.tones()[1].first, 125);
  // The message line says why.
  EXPECT_TRUE(backend_.showed_in_row(1, "Claim type may not be blank"));
}

}  // namespace
}  // namespace zano
