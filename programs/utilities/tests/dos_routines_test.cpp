// The DOS routines: the search with its pending first result and its
// codes, the 128-character limits, making and removing directories, the
// spooler's answer, the environment, and GODOS through the exit procedures.
#include "utilities/dos_routines.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "file_manager_fixture.h"
#include "runtime/run.h"

namespace zano::utilities {
namespace {

using fm_test::Scratch;

class DosRoutines : public Scratch {
 protected:
  // Lists what a pattern finds. SETDIR's own code is not looked at, because a failure there comes
  // back at the first NEXTDIR and ends the loop with an empty list.
  std::vector<std::string> names(const std::string& pattern) {
    std::vector<std::string> out;
    FindArea area;
    SETDIR(pattern, area);
    // The bound stops a search that never reports its end from hanging the test.
    for (int guard = 0; guard < 1000; ++guard) {
      NEXTDIR(area);
      if (ERRORCODE() != 0) break;
      out.push_back(area.entry.name);
    }
    last_code = ERRORCODE();
    return out;
  }
  // The code that ended the last listing, kept because later calls set ERRORCODE anew.
  int last_code = 0;
};

TEST_F(DosRoutines, EveryEntryComesThroughNextdirAndTheEndIs18) {
  write("b.STM", "x");
  write("A.TXT", "hello");
  mkdir("LEDGER");
  // The order ignores case: b.STM stands before LEDGER, though in ASCII a small b comes after a
  // capital L.
  EXPECT_EQ(names("*.*"), (std::vector<std::string>{".", "..", "A.TXT", "b.STM", "LEDGER"}));
  EXPECT_EQ(last_code, 18);
  EXPECT_EQ(ERROR(), "NO MORE FILES");
  EXPECT_EQ(names("*.stm"), (std::vector<std::string>{"b.STM"})) << "without regard to case";
}

TEST_F(DosRoutines, TheFindAreaHoldsTheDosLayoutAndTheWholeName) {
  const std::string long_name = "a report with a long name.txt";
  write(long_name, std::string(300, 'x'), fm_test::local_time(2026, 3, 15, 13, 5));
  FindArea area;
  // A filler that shows which bytes the search writes; the first 21 must still hold it at the end.
  area.bytes.fill(0xEE);
  SETDIR("*.TXT", area);
  EXPECT_EQ(ERRORCODE(), 0);
  NEXTDIR(area);
  ASSERT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(area.entry.name, long_name) << "the whole name is kept";
  EXPECT_EQ(area.name13(), std::string("a report wit") + std::string(1, '\0'))
      << "cut to 12 bytes and a zero in the 13";
  EXPECT_EQ(area.size(), 300u);
  // The hour lies above bit 11 and the minutes in the six bits from bit 5. For 13:05 that is 13 *
  // 2048 + 5 * 32 = 26784; shifted by 5 it gives 837, whose low six bits are 5.
  EXPECT_EQ(area.time() >> 11, 13);
  EXPECT_EQ((area.time() >> 5) & 63, 5);
  // The year is counted from 1980, so 2026 is stored as 46.
  EXPECT_EQ((area.date() >> 9) + 1980, 2026);
  for (size_t i = 0; i < 21; ++i) EXPECT_EQ(area.bytes[i], 0xEE) << "the reserved bytes are left alone";
  write("SHORT.TXT", "");
  SETDIR("SHORT.TXT", area);
  NEXTDIR(area);
  // Nine characters, the zero and three blanks fill the 13 bytes.
  EXPECT_EQ(area.name13(), std::string("SHORT.TXT") + '\0' + "   ") << "blank padded after the zero";
}

TEST_F(DosRoutines, NoMatchGivesItsCodeAtSetdirAndAgainAtTheFirstNextdir) {
  write("A.TXT", "");
  struct Case {
    const char* pattern;
    // Three ways to find nothing: a wildcard without a match gives 18, a plain name that is
    // missing 2, a missing directory 3.
    int code;
  } cases[] = {{"*.XYZ", 18}, {"NOSUCH.TXT", 2}, {"NODIR\\*.*", 3}};
  for (const Case& c : cases) {
    FindArea area;
    SETDIR(c.pattern, area);
    EXPECT_EQ(ERRORCODE(), c.code) << c.pattern;
    NEXTDIR(area);
    EXPECT_EQ(ERRORCODE(), c.code) << c.pattern << ": the pending first result repeats the failure";
    NEXTDIR(area);
    // Only the pending result is tied to an exact code; after it any failure will do.
    EXPECT_NE(ERRORCODE(), 0) << c.pattern << ": no entry ever comes";
  }
}

TEST_F(DosRoutines, AnEmptyDirectoryStillHasDotAndDotDot) {
  mkdir("EMPTY");
  ASSERT_EQ(manager_shell().change_dir("EMPTY"), 0);
  EXPECT_EQ(names("*.*"), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(last_code, 18);
}

TEST_F(DosRoutines, StringsOf128AreTakenAnd129Refused) {
  // Trailing blanks do not count: a fixed-width field's padding is dropped.
  std::string dir128(128, 'D');
  std::string dir129(129, 'D');
  // 133 characters are passed, but the five blanks are dropped before the length is checked.
  MAKEDIR(dir128 + "     ");
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_TRUE(exists(dir128));
  MAKEDIR(dir129);
  EXPECT_EQ(ERRORCODE(), 3);
  EXPECT_FALSE(exists(dir129));
  REMOVEDIR(dir129);
  EXPECT_EQ(ERRORCODE(), 3);
  write("A.TXT", "");
  FindArea area;
  SETDIR(std::string(126, '?') + ".*", area);  // 128
  EXPECT_EQ(ERRORCODE(), 0);
  // One more character makes 129, and the pattern is refused with the same 3 as a directory name
  // that is too long.
  SETDIR(std::string(126, '?') + ".*?", area);  // 129
  EXPECT_EQ(ERRORCODE(), 3);
  NEXTDIR(area);
  EXPECT_EQ(ERRORCODE(), 3) << "remembered for NEXTDIR";
  REMOVEDIR(dir128);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_FALSE(exists(dir128));
  SPOOL(std::string(129, 'F'));
  EXPECT_NE(ERRORCODE(), 0);
}

TEST_F(DosRoutines, MakeAndRemoveReportTheDosCodes) {
  MAKEDIR("REPORTS");
  EXPECT_EQ(ERRORCODE(), 0);
  struct stat st;
  ASSERT_EQ(::stat((dir + "/REPORTS").c_str(), &st), 0);
  // The last octal digit of the mode holds the rights of others, and none may be set.
  EXPECT_EQ(st.st_mode & 07, 0u) << "no world access";
  MAKEDIR("reports");
  EXPECT_EQ(ERRORCODE(), 5) << "exists already, in another case";
  MAKEDIR("NOPARENT\\SUB");
  EXPECT_EQ(ERRORCODE(), 3);
  write("REPORTS/KEEP.TXT", "x");
  REMOVEDIR("REPORTS");
  EXPECT_EQ(ERRORCODE(), 5) << "not empty";
  EXPECT_TRUE(exists("REPORTS/KEEP.TXT"));
  REMOVEDIR("NOSUCH");
  EXPECT_EQ(ERRORCODE(), 3);
  ASSERT_EQ(manager_shell().change_dir("REPORTS"), 0);
  REMOVEDIR("..\\REPORTS");
  // REPORTS still holds KEEP.TXT, yet the answer is 16 and not 5: being the current directory
  // counts before not being empty.
  EXPECT_EQ(ERRORCODE(), 16) << "the manager's current directory";
  EXPECT_TRUE(exists("REPORTS"));
  EXPECT_EQ(ERROR(), "ATTEMPT TO REMOVE CURRENT DIR");
}

TEST_F(DosRoutines, TheSpoolerAnswersAccessDenied) {
  // The file exists, so the 5 below cannot come from a missing name.
  write("A.TXT", "x");
  SPOOL("A.TXT");
  EXPECT_EQ(ERRORCODE(), 5);
}

TEST_F(DosRoutines, EnvironmentIsLookedUpUpperCased) {
  ::setenv("ZANOTESTVAR", "value  ", 1);
  EXPECT_EQ(ENVIRONMENT("zanotestvar"), "value") << "trailing blanks removed";
  EXPECT_EQ(ENVIRONMENT("ZanoTestVar="), "value");
  EXPECT_EQ(ENVIRONMENT("ZANOTESTVA"), "") << "a whole name, not a prefix";
  EXPECT_EQ(ENVIRONMENT(std::string(256, 'Z')), "");
  ::unsetenv("ZANOTESTVAR");
  EXPECT_EQ(ENVIRONMENT("ZANOTESTVAR"), "");
}

TEST_F(DosRoutines, CommandLineIsTheArgumentsWithoutTheProgramName) {
  std::string tail = COMMAND_LINE();
  // The arguments depend on how the test is started, so only the absence of the program name can
  // be checked.
  EXPECT_EQ(tail.find("dos_routines_test"), std::string::npos) << tail;
}

TEST(GodosTest, EndsThroughTheExitProceduresWithItsNumber) {
  // mkdtemp writes the final name over the X's, so this has to be an array that can be changed.
  char tmpl[] = "/tmp/zano-godos-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string mark = std::string(tmpl) + "/ran";
  // The statement runs in a child process, where a variable set by the exit procedure would be
  // lost to the test; a file on disk carries the proof across.
  EXPECT_EXIT(
      {
        register_exit_procedure([mark] { std::ofstream(mark) << "exit procedure"; });
        GODOS(7);
      },
      ::testing::ExitedWithCode(7), "");
  std::ifstream in(mark);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "exit procedure");
  // The file goes first, as rmdir removes only an empty directory.
  std::remove(mark.c_str());
  ::rmdir(tmpl);
}

}  // namespace
}  // namespace zano::utilities
