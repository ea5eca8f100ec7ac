// The seven report programs on fixture data.
#include "common/output_device.h"
#include "common/patient.h"
#include "finance/report_programs.h"
#include "finance_util.h"
#include "runtime/values.h"

namespace zano::finance::testing {
namespace {

// The helpers fill the shared record buffers of MASTER and SERVICE and add them to the files,
// which the programs under test then read. Money is in cents throughout, so 5500 is 55.00.
class ReportPrograms : public FinanceTest {
 protected:
  void patient(int32_t id, const char* last) {
    DataFile& f = MASTER.file();
    f.clear();
    MASTER.rec().set_long("MAS:ID_NO", id);
    MASTER.rec().set_string("MAS:PT_LNAME", last);
    MASTER.rec().set_string("MAS:PT_FNAME", "ANN");
    ASSERT_EQ(f.add(), 0);
  }
  // An encounter of a patient: a line of charges, a payment at the visit.
  void visit(int32_t id, int32_t enc, StandardDate on, const char* code, int64_t charge, int64_t paid,
             const char* where = "OFF", const char* dr = "DRA") {
    DataFile& f = SERVICE.file();
    f.clear();
    RecordView s = SERVICE.rec();
    s.set_long("SER:ID_NO", id);
    s.set_long("SER:ENC_NO", enc);
    // A visit is dated by SER:REPORT_DATE and a posting by SER:POSTING_DATE; neither helper sets
    // the other's date.
    s.set_long("SER:REPORT_DATE", on);
    s.set_string("SER:CLAIM_TYPE", "PVT");
    s.set_string("SER:WHERE", where);
    s.set_string("SER:DOCTOR", dr);
    s.set_string("SER:CPT_CODE_1", code);
    s.set_money("SER:CHARGE_1", charge);
    s.set_money("SER:HLD_CHG", charge);
    s.set_money("SER:AMT_PAID", paid);
    ASSERT_EQ(f.add(), 0);
  }
  void posting(int32_t id, int32_t enc, StandardDate on, int64_t roa, int64_t adj, int64_t bal_fwd = 0,
               const char* type = "PVT") {
    DataFile& f = SERVICE.file();
    // Without the clear, the charge, code and report date of a visit added just before would still
    // stand in the buffer and go into this posting.
    f.clear();
    RecordView s = SERVICE.rec();
    s.set_long("SER:ID_NO", id);
    s.set_long("SER:ENC_NO", enc);
    s.set_long("SER:POSTING_DATE", on);
    s.set_string("SER:CLAIM_TYPE", type);
    s.set_money("SER:ROA", roa);
    s.set_money("SER:ADJ_OFF", adj);
    s.set_money("SER:BAL_FWD", bal_fwd);
    ASSERT_EQ(f.add(), 0);
  }
  // A day of two visits, a receipt on account, and other income.
  void fixture_day() {
    set_today(12, 20, 2026);
    patient(1, "ADAMS");
    patient(2, "BROWN");
    add_income_account(900, "RENT");
    visit(1, 1, date(12, 20, 2026), "99213", 5500, 2000);
    visit(2, 2, date(12, 20, 2026), "99201", 4500, 0, "HOS", "DRB");
    visit(2, 3, date(12, 19, 2026), "99201", 4500, 0);  // yesterday: not today's
    posting(1, 4, date(12, 20, 2026), 1500, 500);
    posting(900, 5, date(12, 20, 2026), 2500, 0, 0, "OREV");  // other income
    posting(900, 6, date(12, 20, 2026), 9900, 0, 0, "PVT");  // an income account's: no patient figure
  }
  // Runs a program with the keys queued beforehand and returns the screen it stood on when they
  // ran out; the hook then types one Enter to let it go on. If the program stops more than once,
  // the last screen is the one returned. Keys left unread at the end fail the test.
  std::string screen_of(int (*program)(), std::string_view keys) {
    std::string shown;
    backend.when_out = [&] {
      shown = rt->screen().dump();
      backend.type("{Enter}");
    };
    backend.type(keys);
    program();
    // The hook holds a reference to the local shown, so it must be gone before this function
    // returns.
    backend.when_out = nullptr;
    EXPECT_EQ(backend.keys_left(), 0u);
    return shown;
  }
};

TEST_F(ReportPrograms, TheDailyLogSumsTheExtractAndTheDailyFormTakesThem) {
  fixture_day();
  // All five figures on the screen, none cut off at the frame.
  std::string extracted = screen_of(EXTRACT, "");
  EXPECT_NE(extracted.find("Other Income 25.00"), std::string::npos) << extracted;
  std::string first;
  std::vector<Entry> day;
  ASSERT_EQ(read_entry_file(daily_file_name(today()), &first, &day), "");
  EXPECT_EQ(day.size(), 4u);  // two visits, the receipt, the other income
  // From and to are both today, so the range is one day: charges 5500 + 4500, payments 2000, the
  // receipt 1500, its adjustment 500, other income 2500. Yesterday's 4500 and the 9900 stay out.
  const Figures f = figures_between(day, today(), today());
  EXPECT_EQ(f, (Figures{10000, 2000, 1500, 500, 2500}));
  // The log to disk: DISK, then the pause.
  OUT_DEVICE = "DISK";
  std::string shown = screen_of(PRNTDLG, "{Enter}{Enter}");
  EXPECT_NE(shown.find("100.00"), std::string::npos) << shown;
  std::string log = read_file("FINANCE/12_20_26.LOG");
  EXPECT_NE(log.find("For the daily A/R form: Charges 100.00   Payments 20.00   ROA 15.00   Adjustments 5.00   "
                     "Other Income 25.00"),
            std::string::npos)
      << log;
  // The daily form takes exactly these, the other income being the entry's.
  MEM.OR_ROA = f.other;
  run("12{Enter}12/20/26{Enter}0{Enter}100{Enter}20{Enter}15{Enter}5{Enter}25{Enter}{Enter}{CtrlEsc}", ACC_REC);
  ASSERT_EQ(count(RECEV), 1);
  EXPECT_EQ(RECEV.rec().get_money("REC:DAY_CHG"), f.charges);
  EXPECT_EQ(RECEV.rec().get_money("REC:DAY_OR"), f.other);
}

TEST_F(ReportPrograms, TheOutputWindowShowsTheWholeFileName) {
  fixture_day();
  screen_of(EXTRACT, "");
  OUT_DEVICE = "DISK";
  std::string shown;
  // The hook of screen_of types one Enter at each stop and keeps the last screen. Here all three
  // go in at once, so the program runs on and the output window is what stays in shown.
  backend.when_out = [&] {
    shown = rt->screen().dump();
    backend.type("{Enter}{Enter}{Enter}");
  };
  PRNTDLG();
  backend.when_out = nullptr;
  // The blank after the name is part of the check: a name cut short, or one running into the
  // frame, would not match.
  EXPECT_NE(shown.find("FINANCE\\12_20_26.LOG "), std::string::npos) << shown;
}

TEST_F(ReportPrograms, ADailyLogWithoutTheExtractSaysSo) {
  set_today(12, 20, 2026);
  std::string shown = screen_of(PRNTDLG, "");
  EXPECT_NE(shown.find("Run Extract Records for Today"), std::string::npos) << shown;
}

TEST_F(ReportPrograms, EntryLinesReadBackAsWritten) {
  Entry e;
  e.kind = "ENC";
  e.enc = 12;
  e.id = 3;
  e.name = "SMITH, ANN\tX";
  e.doctor = "DRA";
  e.where = "HOS";
  e.charge_date = 80000;
  e.credit_date = 80001;
  e.charges = 123456;
  e.payments = -5;
  e.balance = 7;
  e.lines = {{"99213", 5500}, {"", 0}};
  Entry back;
  ASSERT_TRUE(parse_entry_line(entry_line(e), &back));
  e.name = "SMITH, ANN X";  // a tab never splits a line
  EXPECT_EQ(back, e);
  // Two refusals: a line with too few fields, and a full line whose kind, the three letters it
  // starts with, is unknown.
  EXPECT_FALSE(parse_entry_line("ENC\t1\t2", &back));
  EXPECT_FALSE(parse_entry_line(entry_line(e).replace(0, 3, "XXX"), &back));
}

TEST_F(ReportPrograms, AgingSplitsByReportDateWithCreditsOnTheOldest) {
  set_today(12, 20, 2026);
  patient(1, "ADAMS");
  const StandardDate t = today();
  visit(1, 1, t - 10, "99213", 1000, 0);
  visit(1, 2, t - 45, "99213", 2000, 0);
  visit(1, 3, t - 75, "99213", 3000, 0);
  visit(1, 4, t - 100, "99213", 4000, 0);
  visit(1, 5, t - 200, "99213", 5000, 0);
  posting(1, 6, t - 1, 6000, 0);  // pays the 200-day charge and 10.00 of the 100-day one
  std::vector<Entry> all;
  ASSERT_EQ(read_entries(&all), 0);
  Aging a = age_balance(all, t);
  EXPECT_EQ(a.bucket[0], 1000);
  EXPECT_EQ(a.bucket[1], 2000);
  EXPECT_EQ(a.bucket[2], 3000);
  // The credit of 6000 clears the 5000 of the oldest charge, and its last 1000 takes the next one
  // from 4000 to 3000; the three younger charges stay whole.
  EXPECT_EQ(a.bucket[3], 3000);
  EXPECT_EQ(a.bucket[4], 0);
  int64_t balance = 0;
  ASSERT_EQ(sum_patient_balance(SERVICE.file(), 1, &balance), 0);
  EXPECT_EQ(a.total(), balance);
  // A credit balance is current.
  posting(1, 7, t, 20000, 0);
  // The vector is reused: read_entries must replace what it holds, or the old entries would count
  // twice.
  ASSERT_EQ(read_entries(&all), 0);
  a = age_balance(all, t);
  // Credits of 26000 exceed the charges of 15000, so the whole -11000 goes to the first bucket.
  EXPECT_EQ(a.bucket[0], 1000 + 2000 + 3000 + 4000 + 5000 - 6000 - 20000);
  EXPECT_EQ(a.bucket[4], 0);
  OUT_DEVICE = "DISK";
  screen_of(ACCTAGE, "{Enter}{Enter}");
  EXPECT_NE(read_file("FINANCE/AGING.RPT").find("ADAMS"), std::string::npos);
}

TEST_F(ReportPrograms, OtherIncomeIsNeverInAPatientBalance) {
  fixture_day();
  OUT_DEVICE = "DISK";
  screen_of(PRNTOB, "{Enter}{Enter}");
  std::string rpt = read_file("FINANCE/OUTBAL.RPT");
  // ADAMS 55.00 - 20.00 - 15.00 - 5.00; BROWN 45.00 + 45.00; no income account.
  EXPECT_NE(rpt.find("ADAMS"), std::string::npos) << rpt;
  EXPECT_NE(rpt.find("15.00"), std::string::npos) << rpt;
  // BROWN's visit of yesterday counts here, unlike in the daily log, because a balance is not
  // limited to one day.
  EXPECT_NE(rpt.find("90.00"), std::string::npos) << rpt;
  EXPECT_EQ(rpt.find("INCOME"), std::string::npos) << rpt;
  EXPECT_NE(rpt.find("105.00"), std::string::npos) << rpt;
}

TEST_F(ReportPrograms, MonthReportsNeedASelectedMonth) {
  fixture_day();
  EXPECT_NE(screen_of(MTHRUN, "").find("MTHSEL"), std::string::npos);
  EXPECT_NE(screen_of(OCHGMON, "").find("MTHSEL"), std::string::npos);
  // December 2026 (the month and year proposed): its records selected.
  std::string selected = screen_of(MTHSEL, "{Enter}{Enter}{Enter}");
  EXPECT_NE(selected.find("them."), std::string::npos) << selected;
  std::string first;
  std::vector<Entry> month;
  ASSERT_EQ(read_entry_file(kMonthFile, &first, &month), "");
  // The first line of the file comes back apart from the entries and names the month and year
  // selected.
  EXPECT_EQ(first, "MONTH\t12\t2026");
  // Yesterday's visit falls in the month, which makes one more than the day's four; the PVT
  // posting of the income account stays out here too.
  EXPECT_EQ(month.size(), 5u);
  OUT_DEVICE = "DISK";
  screen_of(MTHRUN, "{Enter}{Enter}");
  std::string sum = read_file("FINANCE/MONTHSUM.RPT");
  // BROWN came twice, hence three encounters of two patients, with charges of 55.00 + 45.00 +
  // 45.00.
  EXPECT_NE(sum.find("Encounters: 3   Patients seen: 2"), std::string::npos) << sum;
  EXPECT_NE(sum.find("145.00"), std::string::npos) << sum;  // the month's charges
  screen_of(OCHGMON, "{Enter}{Enter}");
  std::string anal = read_file("FINANCE/CHGANAL.RPT");
  // 99201: 45.00 at the office, 45.00 at the hospital.
  EXPECT_NE(anal.find("99201               2      45.00      45.00      90.00"), std::string::npos) << anal;
  EXPECT_NE(anal.find("DRB                 1       0.00      45.00      45.00"), std::string::npos) << anal;
}

}  // namespace
}  // namespace zano::finance::testing
