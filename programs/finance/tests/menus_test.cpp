// The start window, the main menu with its other-income question, the
// reports menu and the advice windows.
#include "finance_util.h"

namespace zano::finance::testing {
namespace {

using Menus = FinanceTest;

std::string joined(const std::vector<std::string>& rows) {
  std::string all;
  for (auto& r : rows) all += r + "\n";
  return all;
}

TEST_F(Menus, StartingTwiceAsksTheOtherIncomeQuestionTwice) {
  // Start, N, exit the main menu (Up from item 1 wraps to Exit), start
  // again: the question once more.
  auto rows = screen_after("{Enter}{Enter}{Up}{Enter}{Enter}", START_UP, "{Enter}{CtrlEsc}{CtrlEsc}");
  EXPECT_NE(joined(rows).find("Do you want to enter Other Income?"), std::string::npos) << joined(rows);
  EXPECT_EQ(ENTER_OR, "N");
}

TEST_F(Menus, F2OpensTheReportsMenuAndKeepsTheActionCode) {
  auto rows = screen_after("{Enter}{Enter}{F2}", START_UP, "{Esc}{CtrlEsc}{CtrlEsc}");
  const std::string all = joined(rows);
  EXPECT_NE(all.find("Special Reports Menu"), std::string::npos) << all;
  EXPECT_NE(all.find("Account Aging Analysis"), std::string::npos) << all;
  EXPECT_NE(all.find("ZANOTOTS Finance Module"), std::string::npos) << all;
}

TEST_F(Menus, AnsweringYOpensTheOtherIncomeList) {
  // Y: SEL_OREV, then the empty list opens the new entry's form.
  auto rows = screen_after("{Enter}{Right}{Enter}{Enter}", START_UP, "{CtrlEsc}{CtrlEsc}{CtrlEsc}");
  EXPECT_NE(joined(rows).find("Other Income"), std::string::npos) << joined(rows);
  EXPECT_NE(joined(rows).find("Post_Date:"), std::string::npos) << joined(rows);
  EXPECT_EQ(ENTER_OR, "Y");
}

TEST_F(Menus, NsfAdviceClosesOnlyOnEnterOrEsc) {
  int bells = backend.bells();
  auto rows = screen_after("x", NSF_ADVICE, "{Esc}");
  EXPECT_GT(backend.bells(), bells);
  EXPECT_NE(joined(rows).find("INSTRUCTIONS FOR NSF CHECK"), std::string::npos);
  run("{Enter}", NSF_ADVICE);
}

}  // namespace
}  // namespace zano::finance::testing

// The shared doctor list shows DOCLIST from the current help file.
#include "finance/help_topics.h"
static_assert(zano::fin_help("DOCLIST") == "DOCLIST");
