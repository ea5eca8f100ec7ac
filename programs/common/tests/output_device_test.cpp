// The output device window and the disk names built from a patient's record.
#include "common/output_device.h"

#include <gtest/gtest.h>

#include "common/form_action.h"
#include "runtime/test_backend.h"

namespace zano {
namespace {

TEST(LedgerNames, BuiltSafelyFromTheRecord) {
  struct Case {
    int64_t id;
    const char* last;
    const char* statement;
  } cases[] = {
      {1234, "SMITH          ", "LEDGER\\1234SMI.STM"},
      {1234, "LI             ", "LEDGER\\1234LI.STM"},
      {1234, "smith", "LEDGER\\1234SMI.STM"},
      {7, "A/ BROWN", "LEDGER\\7A_.STM"},  // "/" never makes a path
      {7, "A B/C", "LEDGER\\7A_B.STM"},     // nor does a blank inside
      {7, "../", "LEDGER\\7___.STM"},
      {7, "O\\B", "LEDGER\\7O_B.STM"},
      {7, "", "LEDGER\\7.STM"},
  };
  for (const Case& c : cases) EXPECT_EQ(ledger_statement_name(c.id, c.last), c.statement) << c.last;
  EXPECT_EQ(ledger_letter_name(2, 1234), "LEDGER\\C2_1234.CLT");
  EXPECT_EQ(safe_name_part("Ab/c d.E  "), "AB_C_D_E");
  EXPECT_EQ(last_name_letters("LI "), "LI");
}

class OutputDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    OUT_DEVICE.clear();
    OUT_TARGET.clear();
  }
  OutputDeviceSpec statement() {
    return output_spec([] { return 1234; }, [] { return std::string("SMITH"); });
  }
  TestBackend backend_;
};

TEST_F(OutputDevice, FirstWindowShowsTheDiskNameAndPrinterStaysChosen) {
  Runtime rt(backend_);
  // Enter on the menu's first item (PRINTER), then Enter on the pause field.
  backend_.type("{Enter}{Enter}");
  FORM_ACTION = form_action::kAdd;
  EXPECT_TRUE(run_output_device(rt, statement()));
  EXPECT_EQ(FORM_ACTION, form_action::kDone);
  EXPECT_EQ(OUT_DEVICE, "PRINTER");
  EXPECT_EQ(OUT_TARGET, "LPT1");

  // Another instance opens on the printer at once; Esc from the menu back
  // to the first field leaves it with the target shown.
  OutputDeviceSpec letter = device_spec(2, [] { return 1234; });
  backend_.type("{Esc}");
  FORM_ACTION = form_action::kAdd;
  EXPECT_FALSE(run_output_device(rt, letter));
  EXPECT_EQ(FORM_ACTION, form_action::kAdd);
  EXPECT_EQ(OUT_TARGET, "LPT1");
}

TEST_F(OutputDevice, DiskChoiceShowsTheFileAndOtherKeysOnThePauseBeep) {
  Runtime rt(backend_);
  // Down to DISK, Enter; a stray key on the pause field beeps; Ctrl-Esc leaves.
  backend_.type("{Down}{Enter}x");
  backend_.type("{Ctrl-Esc}");
  OutputDeviceSpec letter = device_spec(1, [] { return 1234; });
  EXPECT_FALSE(run_output_device(rt, letter));
  EXPECT_EQ(OUT_DEVICE, "DISK");
  EXPECT_EQ(OUT_TARGET, "LEDGER\\C1_1234.CLT");
  EXPECT_EQ(backend_.bells(), 1);
}

TEST_F(OutputDevice, EachInstanceHasItsOwnPlaceAndTexts) {
  // The rows of the last screen the terminal got (while the window waited).
  struct Capture : TestBackend {
    void present(const Screen& s) override {
      TestBackend::present(s);
      for (int r = 1; r <= kScreenRows; ++r) rows[size_t(r - 1)] = s.text_at(r, 1, kScreenCols);
    }
    std::string rows[kScreenRows];
  } capture;
  Runtime rt(capture);
  capture.type("{Ctrl-Esc}");
  OUT_DEVICE = "DISK";
  EXPECT_FALSE(run_output_device(rt, device_spec(3, [] { return 55; })));
  // DEVICE_3 at row 1, column 16: its texts relative to that corner.
  EXPECT_EQ(capture.rows[1].substr(30, 20), "Select Output Device");
  EXPECT_EQ(capture.rows[3].substr(19, 21), "Select Report Device:");
  EXPECT_EQ(capture.rows[3].substr(50, 7), "PRINTER");
  EXPECT_EQ(capture.rows[3].substr(58, 4), "DISK");
  EXPECT_EQ(capture.rows[4].substr(37, 19), "LEDGER\\C3_55.CLT   ");
  EXPECT_EQ(capture.rows[6].substr(27, 27), "Press Enter to Print Letter");
  EXPECT_EQ(OUT_TARGET, "LEDGER\\C3_55.CLT");

  // OUTPUT is centred: 8 x 50 from row 9, column 16.
  capture.type("{Ctrl-Esc}");
  EXPECT_FALSE(run_output_device(rt, statement()));
  EXPECT_EQ(capture.rows[9].substr(30, 20), "Select Output Device");
  EXPECT_EQ(capture.rows[14].substr(25, 30), "Press Enter to Print Statement");
  EXPECT_EQ(capture.rows[12].substr(37, 18), "LEDGER\\1234SMI.STM");
}

}  // namespace
}  // namespace zano
