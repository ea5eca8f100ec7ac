// The finance files, the daily accounts-receivable list and form, the month
// to date, the cash control and the first of month on the test backend.
#include <filesystem>

#include "common/declarations.h"
#include "finance_util.h"
#include "runtime/values.h"

namespace zano::finance::testing {
namespace {

using Receivables = FinanceTest;

TEST(FinanceDeclarations, FilesAreSoundWithTheirKeys) {
  for (const FileDecl* d : {&kReceivableFile, &kArFirstOfMonthFile, &kCashControlFile}) {
    EXPECT_TRUE(declaration_problems(*d).empty()) << d->name;
    EXPECT_EQ(d->flags, 0x00A0) << d->name;
  }
  EXPECT_EQ(kReceivableFile.record_size, 49);
  EXPECT_EQ(kReceivableFile.field("REC:OR_MTD")->offset, 45);
  EXPECT_EQ(kReceivableFile.field("REC:OR_MTD")->length, 4);
  EXPECT_EQ(kArFirstOfMonthFile.record_size, 5);
  EXPECT_EQ(kCashControlFile.record_size, 29);
  EXPECT_EQ(kCashControlFile.field("CSH:CC_DEPOS")->offset, 25);
  register_finance_files();
  EXPECT_EQ(find_file_declaration("RECEV"), &kReceivableFile);
  EXPECT_EQ(find_file_declaration("cshcntrl.dat"), &kCashControlFile);
}

TEST_F(Receivables, TheProgramCreatesItsFilesWithTheirKeyFiles) {
  for (const char* n : {"RECEV.DAT", "RECEV.K01", "ARFOM.DAT", "ARFOM.K01", "CSHCNTRL.DAT", "CSHCNTRL.K01"})
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + n)) << n;
}

TEST_F(Receivables, MonthSumsCoverTheSummedYearOnly) {
  set_today(3, 20, 2026);
  add_receivable(3, date(3, 1, 2026), 0, 10000, 4000, 0, 0, 0);
  add_receivable(3, date(3, 2, 2026), 0, 5050, 0, 1000, 0, 0);
  add_receivable(3, date(3, 5, 2025), 0, 99900, 100, 100, 100, 100);  // last year: listed only
  add_receivable(4, date(4, 1, 2026), 0, 777, 0, 0, 0, 0);
  MonthSums s = month_sums(3, today());
  EXPECT_EQ(s.year, 2026);
  EXPECT_EQ(s, (MonthSums{15050, 4000, 1000, 0, 0, 2026}));
  // All records later than today: the newest one's year.
  EXPECT_EQ(month_sums(4, date(1, 1, 2020)).year, 2026);
  EXPECT_EQ(month_sums(5, today()), MonthSums{});
}

TEST_F(Receivables, TheDailyListShowsTheMonthAndItsSums) {
  set_today(3, 20, 2026);
  add_receivable(3, date(3, 1, 2026), 0, 10000, 4000, 0, 0, 0);
  add_receivable(3, date(3, 2, 2026), 0, 5050, 0, 1000, 0, 0);
  add_receivable(3, date(3, 5, 2025), 0, 99900, 0, 0, 0, 0);
  add_receivable(12, date(12, 5, 2025), 0, 100, 0, 0, 0, 0);
  auto rows = screen_after("03{Enter}", ACC_REC);
  ASSERT_GT(rows.size(), 23u);
  // Older years first, in date order; the other month not at all.
  EXPECT_NE(rows[6].find(" 3/05/25"), std::string::npos) << rows[6];
  EXPECT_NE(rows[7].find(" 3/01/26"), std::string::npos) << rows[7];
  EXPECT_NE(rows[8].find(" 3/02/26"), std::string::npos) << rows[8];
  EXPECT_EQ(rows[9].find("12/05/25"), std::string::npos) << rows[9];
  EXPECT_EQ(rows[22].substr(21, 50), "    150.50     40.00     10.00      0.00      0.00") << rows[22];
  EXPECT_EQ(MEM.CHG_MTD, 15050);
  EXPECT_EQ(MEM.PMT_MTD, 4000);
  EXPECT_EQ(MEM.ROA_MTD, 1000);
}

TEST_F(Receivables, MonthOutsideOneToTwelveRings) {
  for (const char* m : {"13", "00"}) {
    int bells = backend.bells();
    run(std::string(m) + "{Enter}{Esc}", ACC_REC);
    EXPECT_GT(backend.bells(), bells) << m;
  }
  EXPECT_EQ(count(RECEV), 0);
}

TEST_F(Receivables, AChangeAndADeleteAdjustTheSumsOnce) {
  set_today(3, 20, 2026);
  add_receivable(3, date(3, 1, 2026), 0, 10000, 4000, 0, 0, 0);
  add_receivable(3, date(3, 2, 2026), 0, 5050, 0, 1000, 0, 0);
  // Down to 2 March, change its charges to 60.00 (date, previous day, then
  // charges), through to the pause field; then delete 1 March.
  auto rows = screen_after(
      "03{Enter}{Down}{Enter}{Enter}{Enter}60{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
      "{Up}{Del}{Enter}",
      ACC_REC);
  ASSERT_GT(rows.size(), 22u);
  EXPECT_EQ(rows[22].substr(21, 50), "     60.00      0.00     10.00      0.00      0.00") << rows[22];
  EXPECT_EQ(count(RECEV), 1);
}

TEST_F(Receivables, TheDailyFormShowsTheTotalAndHandsOnPaymentsAndRoa) {
  set_today(3, 20, 2026);
  // Ins on an empty list: the form at once; today's date, then the figures.
  auto rows = screen_after("03{Enter}03/20/26{Enter}1000{Enter}200{Enter}150{Enter}50{Enter}25{Enter}10{Enter}{Enter}",
                           ACC_REC, "{Enter}{CtrlEsc}");
  ASSERT_GT(rows.size(), 17u);
  // USER_ADV3 came up for the 10.00 without an other-income entry; Enter
  // closed it: the form shows its total.
  EXPECT_NE(rows[16].find("985.00"), std::string::npos) << rows[16];
  EXPECT_EQ(MEM.TODAY_PMT, 15000);
  EXPECT_EQ(MEM.TODAY_ROA, 5000);
  ASSERT_EQ(count(RECEV), 1);
  EXPECT_EQ(RECEV.rec().get_money("REC:DAY_OR"), 1000);
}

TEST_F(Receivables, OtherIncomeMustBeTheAmountEnteredLast) {
  set_today(3, 20, 2026);
  MEM.OR_ROA = 2500;
  // 20.00 is refused (tone, blanked, the advice, Enter closes it); 25.00 taken.
  run("03{Enter}03/20/26{Enter}0{Enter}0{Enter}0{Enter}0{Enter}0{Enter}20{Enter}{Enter}25{Enter}{Enter}{Esc}{Esc}",
      ACC_REC);
  ASSERT_EQ(count(RECEV), 1);
  EXPECT_EQ(RECEV.rec().get_money("REC:DAY_OR"), 2500);
  EXPECT_EQ(MEM.OR_ROA, 0);  // used for one daily record only
  bool short_tone = false;
  for (auto [hz, ms] : backend.tones()) short_tone |= hz == 125;
  EXPECT_TRUE(short_tone);
}

TEST_F(Receivables, MonthToDateAcceptsOnlyTheMonthSums) {
  set_today(3, 2, 2026);
  add_receivable(3, date(3, 1, 2026), 0, 10000, 4000, 0, 0, 0);
  add_receivable(3, date(3, 2, 2026), 0, 5050, 0, 1000, 0, 0);
  // The daily list at month 3, F2, month 3, Down to today's record, Enter:
  // 150.49 rings and is blanked; then the five sums are taken.
  int bells = backend.bells();
  run("03{Enter}{F2}{Enter}{Down}{Enter}150.49{Enter}150.50{Enter}40{Enter}10{Enter}0{Enter}0{Enter}{Enter}"
      "{Esc}{Esc}{Esc}{Esc}",
      ACC_REC);
  EXPECT_GT(backend.bells(), bells);
  RECEV.file().clear();
  RECEV.rec().set_long("REC:CUR_MONTH", 3);
  RECEV.rec().set_long("REC:DATE", date(3, 2, 2026));
  ASSERT_EQ(RECEV.file().get_by_key(key_number("REC:REC_KEY")), 0);
  EXPECT_EQ(RECEV.rec().get_money("REC:CHG_MTD"), 15050);
  EXPECT_EQ(RECEV.rec().get_money("REC:PMT_MTD"), 4000);
  EXPECT_EQ(RECEV.rec().get_money("REC:ROA_MTD"), 1000);
}

TEST_F(Receivables, AnAmountBeyondThePictureIsRefusedWithItsReason) {
  set_today(3, 20, 2026);
  // 12,345.00 does not fit Today's Charges (N-9.2): refused, then 123.45.
  auto rows = screen_after("03{Enter}03/20/26{Enter}0{Enter}12345{Enter}", ACC_REC, "{Esc}{Esc}{Esc}{Esc}");
  std::string all;
  for (auto& r : rows) all += r + "\n";
  EXPECT_NE(all.find("beyond 9999.99"), std::string::npos) << all;
  EXPECT_EQ(count(RECEV), 0);
}

TEST_F(Receivables, AFigureOffTheMonthSumIsRefusedWithItsReason) {
  set_today(3, 2, 2026);
  add_receivable(3, date(3, 2, 2026), 0, 0, 0, 0, 0, 0);
  MEM.CHG_MTD = 15050;
  ASSERT_EQ(RECEV.file().position_first(0), 0);
  ASSERT_EQ(RECEV.file().next(), 0);
  FORM_ACTION = form_action::kChange;
  int bells = backend.bells();
  auto rows = screen_after("150.49{Enter}", UPD_AR_MTD, "{CtrlEsc}");
  EXPECT_GT(backend.bells(), bells);
  std::string all;
  for (auto& r : rows) all += r + "\n";
  EXPECT_NE(all.find("Not the month's sum"), std::string::npos) << all;
}

TEST_F(Receivables, AMonthSumNoFieldHoldsIsSaidInAWindow) {
  set_today(3, 2, 2026);
  add_receivable(3, date(3, 2, 2026), 0, 0, 0, 0, 0, 0);
  MEM.CHG_MTD = 10000000;  // 100,000.00
  ASSERT_EQ(RECEV.file().position_first(0), 0);
  ASSERT_EQ(RECEV.file().next(), 0);
  FORM_ACTION = form_action::kChange;
  auto rows = screen_after("5{Enter}", UPD_AR_MTD, "x{CtrlEsc}");
  std::string all;
  for (auto& r : rows) all += r + "\n";
  EXPECT_NE(all.find("Month sum too large for this form"), std::string::npos) << all;
}

TEST_F(Receivables, MonthToDateAddsAndDeletesNothing) {
  set_today(3, 2, 2026);
  add_receivable(3, date(3, 2, 2026), 0, 0, 0, 0, 0, 0);
  RECEV.file().clear();
  RECEV.rec().set_long("REC:CUR_MONTH", 4);
  // An empty month: a low tone, back to the month; month 3: Ins and Del ring.
  int bells = backend.bells();
  run("{Enter}03{Enter}{Ins}{Del}{Esc}{Esc}", AR_MTD);
  bool low = false;
  for (auto [hz, ms] : backend.tones()) low |= hz == 16;
  EXPECT_TRUE(low);
  EXPECT_GE(backend.bells() - bells, 2);
  EXPECT_EQ(count(RECEV), 1);
}

TEST_F(Receivables, MonthToDateTotalCountsTheFirstOfMonth) {
  set_today(3, 2, 2026);
  add_first_of_month(3, 500000);
  add_receivable(3, date(3, 2, 2026), 0, 0, 0, 0, 0, 0);
  RecordView r = RECEV.rec();
  r.set_money("REC:CHG_MTD", 120000);
  r.set_money("REC:PMT_MTD", 80000);
  r.set_money("REC:ROA_MTD", 30000);
  r.set_money("REC:ADJ_MTD", 5000);
  r.set_money("REC:OR_MTD", 2500);
  ASSERT_EQ(RECEV.file().put(), 0);
  EXPECT_EQ(month_to_date_total(r, first_of_month(3)), 507500);
  EXPECT_EQ(month_to_date_total(r, first_of_month(4)), 7500);
  RECEV.file().clear();
  RECEV.rec().set_long("REC:CUR_MONTH", 3);
  auto rows = screen_after("{Enter}", AR_MTD);
  ASSERT_GT(rows.size(), 6u);
  EXPECT_NE(rows[6].find("5,000.00"), std::string::npos) << rows[6];
  EXPECT_NE(rows[6].find("5,075.00"), std::string::npos) << rows[6];
}

TEST_F(Receivables, CashControlTakesOnlyTheDailyFiguresAndShowsTheEndingCash) {
  set_today(3, 20, 2026);
  MEM.TODAY_PMT = 4000;
  MEM.TODAY_ROA = 1000;
  int bells = backend.bells();
  // 40.01 is refused with the reason.
  auto refused = screen_after("03{Enter}03/20/26{Enter}200{Enter}40.01{Enter}", CSH_CNTRL, "{CtrlEsc}");
  std::string all;
  for (auto& r : refused) all += r + "\n";
  EXPECT_NE(all.find("Not today's figure"), std::string::npos) << all;
  EXPECT_EQ(count(CSHCNTRL), 0);
  auto rows = screen_after(
      "03{Enter}03/20/26{Enter}200{Enter}40.01{Enter}40{Enter}10{Enter}15{Enter}180{Enter}20{Enter}{Enter}",
      CSH_CNTRL);
  EXPECT_GT(backend.bells(), bells);
  ASSERT_EQ(count(CSHCNTRL), 1);
  EXPECT_EQ(CSHCNTRL.rec().get_money("CSH:DAY_PMT"), 4000);
  ASSERT_GT(rows.size(), 6u);
  // Total cash, deposits and ending cash in the list.
  EXPECT_EQ(rows[6].substr(40, 9), "   250.00") << rows[6];
  EXPECT_EQ(rows[6].substr(59, 9), "   200.00") << rows[6];
  EXPECT_EQ(rows[6].substr(69, 9), "    35.00") << rows[6];
}

TEST_F(Receivables, FirstOfMonthListsByMonthAndRefusesBadMonths) {
  add_first_of_month(12, 100);
  add_first_of_month(1, 200);
  int bells = backend.bells();
  auto refused = screen_after("{Ins}13{Enter}", AR_FOM, "{CtrlEsc}{Esc}");
  std::string all;
  for (auto& r : refused) all += r + "\n";
  EXPECT_NE(all.find("Month must be 01 to 12"), std::string::npos) << all;
  // Ins: month 13 rings; 3 with 5,000.00 is added.
  auto rows = screen_after("{Ins}13{Enter}03{Enter}5000{Enter}{Enter}", AR_FOM);
  EXPECT_GT(backend.bells(), bells);
  EXPECT_EQ(count(ARFOM), 3);
  EXPECT_EQ(first_of_month(3), 500000);
  // The list redrawn at the new month, the months after it below.
  int row03 = 0, row12 = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].find("  03        5,000.00") != std::string::npos) row03 = int(i);
    if (rows[i].find("  12            1.00") != std::string::npos) row12 = int(i);
  }
  ASSERT_NE(row03, 0);
  EXPECT_EQ(row12, row03 + 1);
  run("{CtrlPgUp}{CtrlEsc}", AR_FOM);
}

}  // namespace
}  // namespace zano::finance::testing
