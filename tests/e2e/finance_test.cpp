// The finance program ZANOFIN through a real terminal (tmux): a day's
// encounter made in the accounts program, extracted and in the daily log.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "harness.h"

namespace zano::e2e {
namespace {

#ifdef ZANO_ZANOFIN

bool shows(Session& s, const std::string& text) {
  for (const std::string& r : s.screen())
    if (r.find(text) != std::string::npos) return true;
  return false;
}

std::string today_as(const char* format) {
  std::time_t t = std::time(nullptr);
  char buf[16];
  std::strftime(buf, sizeof buf, format, std::localtime(&t));
  return buf;
}

#endif

#if defined(ZANO_ZANOFIN) && defined(ZANO_ZANOTOTS)

TEST(FinanceTest, TodaysEncounterIsExtractedAndItsChargeIsInTheDailyLog) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  Session tots;
  std::string seed = std::string("'") + ZANO_DEMO_DATA + "' '" + tots.data_dir() + "'";
  ASSERT_EQ(std::system(seed.c_str()), 0);
  // The accounts program: a new encounter of ANDERSON dated today, 47.00.
  ASSERT_TRUE(tots.start({ZANO_ZANOTOTS})) << tots.error();
  ASSERT_TRUE(tots.type("{Enter}{Down}{Enter}{Enter}{Enter}{Ins}")) << tots.error() << "\n" << tots.dump();
  ASSERT_TRUE(shows(tots, "Record will be Added")) << tots.dump();
  ASSERT_TRUE(tots.type(today_as("%m/%d/%y") + "{Enter}{Enter}PVT{Enter}DRA{Enter}" +
                        "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}" + today_as("%m%d%y") +
                        "{Enter}99213{Enter}{Enter}VISIT{Enter}47{Enter}{F3}0{Enter}{Enter}{Enter}"))
      << tots.error() << "\n" << tots.dump();
  ASSERT_TRUE(shows(tots, "ENCOUNTER FORMS")) << tots.dump();
  // Out: Ctrl-Esc leaves each screen at once, up to the start screen.
  for (int i = 0; i < 6 && !tots.ended(); ++i) tots.type("{CtrlEsc}");
  ASSERT_TRUE(tots.wait_end(15000)) << tots.dump();

  Session fin;
  fin.use_data_dir(tots.data_dir());
  ASSERT_TRUE(fin.start({ZANO_ZANOFIN})) << fin.error();
  EXPECT_TRUE(shows(fin, "ZANOTOTS: Practice Finance Module; Version 3.1")) << fin.dump();
  // Start Program; N to other income; the main menu.
  ASSERT_TRUE(fin.type("{Enter}")) << fin.error();
  EXPECT_TRUE(shows(fin, "Do you want to enter Other Income?")) << fin.dump();
  ASSERT_TRUE(fin.type("{Enter}")) << fin.error();
  EXPECT_TRUE(shows(fin, "ZANOTOTS Finance Module")) << fin.dump();
  // Extract Records for Today: EXTRACT.EXE runs and says what it took.
  // The program run by name reads its keys uncounted: the menu's count
  // goes on when it is back.
  ASSERT_TRUE(fin.send("{Enter}")) << fin.error();
  ASSERT_TRUE(fin.wait_for_text("Press any key to continue", 15000)) << fin.dump();
  EXPECT_TRUE(shows(fin, "1 encounters")) << fin.dump();
  EXPECT_TRUE(shows(fin, "Charges 47.00")) << fin.dump();
  ASSERT_TRUE(fin.send("x", false));
  ASSERT_TRUE(fin.wait_for_text("ZANOTOTS Finance Module", 15000)) << fin.dump();
  ASSERT_TRUE(fin.wait_idle()) << fin.error();
  // Daily Log Report to disk: DISK in the device window, Enter to print.
  ASSERT_TRUE(fin.send("{Down}{Enter}")) << fin.error();
  ASSERT_TRUE(fin.wait_for_text("Select Report Device", 15000)) << fin.dump();
  ASSERT_TRUE(fin.send("{Right}{Enter}{Enter}", false));
  ASSERT_TRUE(fin.wait_for_text("Press any key to continue", 15000)) << fin.dump();
  EXPECT_TRUE(shows(fin, "Today's Charges        47.00")) << fin.dump();
  const std::string log_name = "FINANCE\\" + today_as("%m_%d_%y") + ".LOG";
  EXPECT_TRUE(shows(fin, "Written to " + log_name)) << fin.dump();
  ASSERT_TRUE(fin.send("x", false));
  ASSERT_TRUE(fin.wait_for_text("ZANOTOTS Finance Module", 15000)) << fin.dump();
  std::ifstream in(fin.data_dir() + "/FINANCE/" + today_as("%m_%d_%y") + ".LOG", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(log.find("ANDERSON, EMMA R"), std::string::npos) << log;
  EXPECT_NE(log.find("47.00"), std::string::npos) << log;
  // Exit Program, then the start window's exit.
  ASSERT_TRUE(fin.wait_idle()) << fin.error();
  ASSERT_TRUE(fin.type("{Up}{Up}{Enter}{Down}{Enter}")) << fin.error() << "\n" << fin.dump();
  EXPECT_TRUE(fin.wait_end(15000)) << fin.dump();
}

#endif

#ifdef ZANO_ZANOFIN

// The day's close on a fresh data directory: the daily figures, the month
// to date, the A/R control report to FINANCE, the cash control.
TEST(FinanceTest, ADaysCloseThroughTheScreens) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  Session fin;
  ASSERT_EQ(::mkdir((fin.data_dir() + "/FINANCE").c_str(), 0770), 0);
  ASSERT_TRUE(fin.start({ZANO_ZANOFIN})) << fin.error();
  const std::string month = today_as("%m"), day = today_as("%m/%d/%y");
  // Start, N, Accounts Receivable Control, the month: the empty month opens
  // the daily form at once.
  ASSERT_TRUE(fin.type("{Enter}{Enter}{Down}{Down}{Enter}" + month + "{Enter}")) << fin.error() << "\n" << fin.dump();
  EXPECT_TRUE(shows(fin, "Update Accounts Receivable")) << fin.dump();
  // Other income without an entry: the second advice, Enter closes it.
  ASSERT_TRUE(fin.type(day + "{Enter}1000{Enter}200{Enter}150{Enter}50{Enter}25{Enter}10{Enter}")) << fin.error();
  EXPECT_TRUE(shows(fin, "You are about to enter or change an Other")) << fin.dump();
  ASSERT_TRUE(fin.type("{Enter}")) << fin.error();
  EXPECT_TRUE(shows(fin, "Total A\\R:    985.00")) << fin.dump();
  ASSERT_TRUE(fin.type("{Enter}")) << fin.error() << "\n" << fin.dump();
  // The list and its month to date.
  EXPECT_NE(fin.row(22).find("200.00    150.00     50.00     25.00     10.00"), std::string::npos) << fin.dump();
  // F2: the month to date of today's record, typed as the sums.
  ASSERT_TRUE(fin.type("{F2}{Enter}")) << fin.error() << "\n" << fin.dump();
  EXPECT_TRUE(shows(fin, "ACCOUNTS RECEIVABLE: MONTH TO DATE")) << fin.dump();
  ASSERT_TRUE(fin.type("{Enter}200{Enter}150{Enter}50{Enter}25{Enter}10{Enter}{Enter}")) << fin.error() << "\n"
                                                                                           << fin.dump();
  EXPECT_TRUE(shows(fin, "-15.00")) << fin.dump();  // no first-of-month value: 200 - 225 + 10
  // F7: the A/R control to FINANCE.
  ASSERT_TRUE(fin.type("{F7}{Right}{Enter}{Enter}")) << fin.error() << "\n" << fin.dump();
  std::ifstream in(fin.data_dir() + "/FINANCE/" + today_as("%m_%d_%y") + ".ACT", std::ios::binary);
  std::string report((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(report.find("    Total A\\R                               985.00"), std::string::npos) << report;
  EXPECT_NE(report.find("-15.00"), std::string::npos) << report;
  // Back to the main menu; Daily Cash Control: payments and ROA as the daily form's.
  ASSERT_TRUE(fin.type("{Esc}{Esc}{Esc}{Esc}{Down}{Enter}" + month + "{Enter}")) << fin.error() << "\n"
                                                                                 << fin.dump();
  EXPECT_TRUE(shows(fin, "Update Cash Control")) << fin.dump();
  ASSERT_TRUE(fin.type(day + "{Enter}200{Enter}150{Enter}50{Enter}15{Enter}180{Enter}20{Enter}{Enter}"))
      << fin.error() << "\n" << fin.dump();
  EXPECT_TRUE(shows(fin, "DAILY CASH CONTROL")) << fin.dump();
  EXPECT_NE(fin.row(6).find("185.00"), std::string::npos) << fin.dump();  // ending cash on hand
  for (int i = 0; i < 4 && !fin.ended(); ++i) fin.type("{CtrlEsc}");
  EXPECT_TRUE(fin.wait_end(15000)) << fin.dump();
}

#endif

}  // namespace
}  // namespace zano::e2e
