// Other income: entries in SERVICE.DAT under income accounts, and the daily
// form's check against the amount entered last.
#include "finance_util.h"
#include "runtime/values.h"

namespace zano::finance::testing {
namespace {

using OtherIncome = FinanceTest;

constexpr const char* kNewEntry =
    // SEL_OREV: Enter; the empty list opens ADD_FORM: the account (picked
    // from the income accounts), the date, the doctor, OFF, the amount, the
    // description, four detail lines, the pause.
    "{Enter}900{Enter}{Enter}12/20/26{Enter}DRA{Enter}{Enter}25{Enter}RENT{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";

TEST_F(OtherIncome, AnEntryIsAServiceRecordOfItsIncomeAccount) {
  set_today(12, 20, 2026);
  add_income_account(900, "RENT");
  run(std::string(kNewEntry) + "{CtrlEsc}", OTH_REV);
  ASSERT_EQ(count(SERVICE), 1);
  RecordView s = SERVICE.rec();
  EXPECT_EQ(s.get_long("SER:ENC_NO"), 1);  // the first number of an empty file
  EXPECT_EQ(s.get_long("SER:ID_NO"), 900);
  EXPECT_EQ(clip(s.get_raw("SER:CLAIM_TYPE")), "OREV");
  EXPECT_EQ(clip(s.get_raw("SER:WHERE")), "OFF");
  EXPECT_EQ(s.get_money("SER:ROA"), 2500);
  EXPECT_EQ(s.get_long("SER:POSTING_DATE"), date(12, 20, 2026));
  EXPECT_EQ(MEM.OR_ROA, 2500);
}

TEST_F(OtherIncome, ABlankDoctorIsRefusedWithItsReason) {
  set_today(12, 20, 2026);
  add_income_account(900, "RENT");
  auto rows = screen_after("{Enter}900{Enter}{Enter}12/20/26{Enter}{Enter}", OTH_REV);
  std::string all;
  for (auto& r : rows) all += r + "\n";
  EXPECT_NE(all.find("A doctor is required"), std::string::npos) << all;
  EXPECT_EQ(count(SERVICE), 0);
}

TEST_F(OtherIncome, AnAbandonedEntryLeavesNoRecord) {
  add_income_account(900, "RENT");
  // Ctrl-Esc leaves the form; the list, empty again, is left too.
  run("{Enter}900{Enter}{Enter}{CtrlEsc}", OTH_REV);
  EXPECT_EQ(count(SERVICE), 0);
}

TEST_F(OtherIncome, WithoutAnIncomeAccountTheFormSaysSoAndGoesNoFurther) {
  // A patient is no income account.
  DataFile& m = MASTER.file();
  m.clear();
  MASTER.rec().set_long("MAS:ID_NO", 5);
  MASTER.rec().set_string("MAS:PT_LNAME", "SMITH");
  ASSERT_EQ(m.add(), 0);
  auto rows = screen_after("{Enter}5{Enter}", OTH_REV, "{Enter}{CtrlEsc}");
  std::string all;
  for (auto& r : rows) all += r;
  EXPECT_NE(all.find("no income account"), std::string::npos) << all;
  EXPECT_EQ(count(SERVICE), 0);
}

TEST_F(OtherIncome, TheDailyFormThenTakesOnlyThatAmount) {
  set_today(12, 20, 2026);
  add_income_account(900, "RENT");
  run(std::string(kNewEntry) + "{CtrlEsc}", OTH_REV);
  ASSERT_EQ(MEM.OR_ROA, 2500);
  // 20.00 is refused with the first advice; 25.00 stands.
  auto rows = screen_after("12{Enter}12/20/26{Enter}0{Enter}0{Enter}0{Enter}0{Enter}0{Enter}20{Enter}", ACC_REC,
                           "{Enter}25{Enter}{Enter}{CtrlEsc}");
  std::string all;
  for (auto& r : rows) all += r;
  EXPECT_NE(all.find("You are required to enter the amount shown"), std::string::npos) << all;
  RECEV.file().clear();
  RECEV.rec().set_long("REC:CUR_MONTH", 12);
  RECEV.rec().set_long("REC:DATE", date(12, 20, 2026));
  ASSERT_EQ(RECEV.file().get_by_key(key_number("REC:REC_KEY")), 0);
  EXPECT_EQ(RECEV.rec().get_money("REC:DAY_OR"), 2500);
  EXPECT_EQ(MEM.OR_ROA, 0);
}

TEST_F(OtherIncome, TheListShowsOnlyOtherIncomeWhateverClaimTypeIsTyped) {
  set_today(12, 20, 2026);
  DataFile& f = SERVICE.file();
  f.clear();
  SERVICE.rec().set_long("SER:ENC_NO", 7);
  SERVICE.rec().set_string("SER:CLAIM_TYPE", "PVT");
  SERVICE.rec().set_string("SER:DIAGNOSIS_1", "OTITIS");
  ASSERT_EQ(f.add(), 0);
  f.clear();
  SERVICE.rec().set_long("SER:ENC_NO", 8);
  SERVICE.rec().set_string("SER:CLAIM_TYPE", "OREV");
  SERVICE.rec().set_string("SER:DIAGNOSIS_1", "INTEREST");
  SERVICE.rec().set_money("SER:ROA", -5000);
  ASSERT_EQ(f.add(), 0);
  auto rows = screen_after("XYZ{Enter}", OTH_REV);
  std::string all;
  for (auto& r : rows) all += r;
  EXPECT_NE(all.find("INTEREST"), std::string::npos) << all;
  EXPECT_NE(all.find("(50.00)"), std::string::npos) << all;
  EXPECT_EQ(all.find("OTITIS"), std::string::npos) << all;
}

}  // namespace
}  // namespace zano::finance::testing
