// SEARCH.EXE's search over the three patient files.
#include "utilities/search.h"

#include <filesystem>

#include "utilities_util.h"

namespace zano::utilities::testing {
namespace {

// The four records are built around one search word: SMITH begins SMITHERS, ends BLACKSMITH and is
// the whole of the special name, while JONES lacks it. Number 8 belongs to an active patient and,
// as the text 00008, to a special one.
class SearchTest : public UtilityTest {
 protected:
  // The base SetUp has to run first, since it makes the data directory and opens the files these
  // records are added to.
  void SetUp() override {
    UtilityTest::SetUp();
    add_patient(7, "SMITHERS", "ANNA");
    add_encounter(7, 1, 5000);
    add_encounter(7, 2, 2550);
    add_patient(8, "JONES", "BEN");
    INACTIVE.file().clear();
    INACTIVE.rec().set_string("INA:PT_LNAME", "BLACKSMITH");
    INACTIVE.rec().set_string("INA:PT_FNAME", "JOE");
    INACTIVE.rec().set_long("INA:ID_NO", 12);
    EXPECT_EQ(INACTIVE.file().add(), 0);
    SPECIAL.file().clear();
    SPECIAL.rec().set_string("SPE:ID_NO", "00008");
    SPECIAL.rec().set_string("SPE:PT_LNAME", "SMITH");
    SPECIAL.rec().set_string("SPE:PT_FNAME", "ZOE");
    EXPECT_EQ(SPECIAL.file().add(), 0);
  }
};

TEST_F(SearchTest, APartOfANameIsFoundInAllThreeFilesWithTheActiveBalance) {
  SearchResult r = search_patients("smith");
  ASSERT_EQ(r.matches.size(), 3u);
  EXPECT_EQ(r.matches[0].where, "active");
  EXPECT_EQ(r.matches[0].name, "SMITHERS, ANNA");
  EXPECT_TRUE(r.matches[0].has_balance);
  // The sum in cents of patient 7's two encounters, 5000 + 2550.
  EXPECT_EQ(r.matches[0].balance, 7550);
  EXPECT_EQ(r.matches[1].where, "inactive");
  EXPECT_EQ(r.matches[1].number, "12");
  EXPECT_FALSE(r.matches[1].has_balance);
  EXPECT_EQ(r.matches[2].where, "special");
  EXPECT_EQ(r.matches[2].name, "SMITH, ZOE");
  EXPECT_TRUE(r.problems.empty());
}

TEST_F(SearchTest, DigitsFindTheNumberAsEachFileKeepsIt) {
  SearchResult r = search_patients(" 8");
  ASSERT_EQ(r.matches.size(), 2u);
  EXPECT_EQ(r.matches[0].name, "JONES, BEN");
  EXPECT_EQ(r.matches[1].where, "special");
  EXPECT_EQ(r.matches[1].number, "00008");
  EXPECT_TRUE(search_patients("   ").matches.empty());
  // Eleven digits exceed a 32-bit number (at most 2147483647), so the search must find nothing
  // instead of matching a wrapped value.
  EXPECT_TRUE(search_patients("99999999999").matches.empty());
}

TEST_F(SearchTest, NothingIsWrittenAndAMissingFileIsToldNotCreated) {
  // A removed file stays readable through a handle that is still open, so the files are closed
  // before the removal.
  prog->close_files();
  std::filesystem::remove(dir + "/SPECIAL.DAT");
  auto before = std::filesystem::last_write_time(dir + "/MASTER.DAT");
  SearchResult r = search_patients("SMITH");
  // SMITHERS and BLACKSMITH are still found, so one missing file doesn't stop the search of the
  // others.
  EXPECT_EQ(r.matches.size(), 2u);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].find("SPECIAL.DAT"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "/SPECIAL.DAT"));
  EXPECT_EQ(std::filesystem::last_write_time(dir + "/MASTER.DAT"), before);
}

}  // namespace
}  // namespace zano::utilities::testing
