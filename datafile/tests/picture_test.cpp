/*
 * Turns picture strings into cell layouts and checks the result codes, the layouts and the text
 * that values produce through them. Most cases are table rows run by two parameterized suites: one
 * compiles and formats through show(), the other looks at the compile result alone, where 0 means
 * success. Values are passed as text, so dates and times are first turned into serial numbers and
 * then into decimal digits. Single tests after the tables inspect the compiled fields, and one
 * swaps the process-wide options block and must put the default back.
 */
#include "datafile/picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datafile/dates.h"
#include "datafile/options.h"

namespace zano {
namespace {

std::string date_text(int month, int day, int year) {
  return std::to_string(date_from_parts(uint16_t(month), uint16_t(day), uint16_t(year)));
}
std::string time_text(int hour, int minute, int second) {
  return std::to_string(time_from_parts(uint16_t(hour), uint16_t(minute), uint16_t(second), 0));
}

// A compile failure is returned as text, so a table row can expect it like any other output:
// "N-9.2-" shows "compile error 6".
std::string show(const std::string& picture, const std::string& value) {
  CompiledPicture p;
  uint16_t r = picture_compile(picture, p);
  if (r != 0) return "compile error " + std::to_string(r);
  return picture_format(value, p);
}

struct FormatCase {
  const char* picture;
  std::string value;
  std::string shown;
};

class Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Format, ShowsValue) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(show(c.picture, c.value), c.shown) << c.picture << " of " << c.value;
}

// Shown in all twelve date layouts below. Day and month differ and both have one digit, so a
// swapped order or wrong padding is visible.
const std::string kJan5_1995 = date_text(1, 5, 1995);

// The first number is the full width, with separators, signs and currency counted in, and a value
// that does not fit fills it with asterisks. N7 takes 123456 as "123,456" but not 1234567, since
// the grouping comma uses one cell. Rounding comes before the fit check: 9999.995 becomes
// 10,000.00, which N10.2 holds and N7.2 does not. A trailing sign or closing bracket keeps its
// cell for positive values, so 5 in N(10.2) ends in a blank.
INSTANTIATE_TEST_SUITE_P(
    Numeric, Format,
    ::testing::Values(
        FormatCase{"N9.2", "1234.5", " 1,234.50"},
        FormatCase{"N9.2", "-1234.5", " 1,234.50"},  // no sign element
        FormatCase{"N9.2", "12345678", "*********"},
        FormatCase{"N-9.2", "-1234.5", "-1,234.50"},
        FormatCase{"N-9.2", "-5", "    -5.00"},
        FormatCase{"N(10.2)", "-5", "    (5.00)"},
        FormatCase{"N(10.2)", "5", "     5.00 "},
        FormatCase{"N09.2", "12.3", "000012.30"},
        FormatCase{"N*9.2", "12.3", "****12.30"},
        FormatCase{"N$9.2", "12.3", "   $12.30"},
        FormatCase{"N$-10.2", "-12.3", "   $-12.30"},
        FormatCase{"N6.2", "0.5", "  0.50"},
        FormatCase{"N3.2", "0.5", ".50"},
        FormatCase{"N3.2", "1.5", "***"},
        FormatCase{"N9.2B", "0", "         "},
        FormatCase{"N9.2", "0", "     0.00"},
        FormatCase{"N9", "0.4", "        0"},
        FormatCase{"N9", "0.5", "        1"},
        FormatCase{"N9", "-0.4", "        0"},  // rounds to 0: no sign
        FormatCase{"N-9", "-0.4", "        0"},
        FormatCase{"N9B", "0.4", "         "},
        FormatCase{"N12_.2", "1234567.891", "1 234 567.89"},
        FormatCase{"N12`2", "1234567.891", "1.234.567,89"},
        FormatCase{"N10.2", "9999.995", " 10,000.00"},  // carry adds a digit
        FormatCase{"N7.2", "9999.995", "*******"},
        FormatCase{"N7", "1234567", "*******"},
        FormatCase{"N7", "123456", "123,456"},
        FormatCase{"N9", "1.5E3", "    1,500"},
        FormatCase{"N9.2", "abc", "     0.00"},  // not a number counts as 0
        FormatCase{"N-9.2-", "", "compile error 6"},
        FormatCase{"N9.2-", "-7", "    7.00-"},
        FormatCase{"N9.2-", "7", "    7.00 "},
        FormatCase{"N-09.2", "-12.3", "-00012.30"},  // fixed sign at the left edge
        FormatCase{"N$09.2", "12.3", "$00012.30"},
        FormatCase{"N_9.2", "1234.5", "  1234.50"},  // fill turns grouping off
        FormatCase{"N09_.2", "1234.5", "01 234.50"},  // two separators turn it on again
        FormatCase{"N12.2~ EUR~", "-1234.5", "1,234.50 EUR"},
        FormatCase{"N~DM ~-12.2", "-1234.5", "DM -1,234.50"}));

// The number after the point is the count of digits before the decimal point, so 1234.5 is
// 1.2345E+003 with 1 and .12345E+004 with none. E12.1 spends its 12 cells on a sign, one digit,
// the point, four decimals and a five-character exponent. 9.99999 rounds to 10.0000 and must be
// shifted once more, to 1.0000E+001. Text that is no number leaves the field blank here, where an
// N picture shows zero.
INSTANTIATE_TEST_SUITE_P(
    Scientific, Format,
    ::testing::Values(FormatCase{"E12.1", "1234.5", " 1.2345E+003"},
                      FormatCase{"E12.1", "-0.00012345", "-1.2345E-004"},
                      FormatCase{"E12.1", "0", " 0.0000E+000"},
                      FormatCase{"E12.1B", "0", "            "},
                      FormatCase{"E12.1", "x", "            "},
                      FormatCase{"E12.1", "9.99999", " 1.0000E+001"},  // rounding shifts again
                      FormatCase{"E12", "1234.5", " .12345E+004"},
                      FormatCase{"E14.4", "1234567", " 1,234.57E+003"},
                      FormatCase{"E12.1", "1E1000", "************"}));

// Serial numbers 4 to 109211 are dates; the rows with 3 and 109212 sit just outside and show only
// the separators, or nothing but blanks with B. The width stays the same whatever the date: D4
// pads to 21 cells after both January and September.
INSTANTIATE_TEST_SUITE_P(
    Dates, Format,
    ::testing::Values(
        FormatCase{"D1", kJan5_1995, " 1/05/95"}, FormatCase{"D2", kJan5_1995, " 1/05/1995"},
        FormatCase{"D3", kJan5_1995, "JAN  5,1995"},
        FormatCase{"D4", kJan5_1995, "January 5, 1995      "},
        FormatCase{"D5", kJan5_1995, " 5/01/95"}, FormatCase{"D6", kJan5_1995, " 5/01/1995"},
        FormatCase{"D7", kJan5_1995, " 5 JAN 95"}, FormatCase{"D8", kJan5_1995, " 5 JAN 1995"},
        FormatCase{"D9", kJan5_1995, "95/01/05"}, FormatCase{"D10", kJan5_1995, "1995/01/05"},
        FormatCase{"D11", kJan5_1995, "950105"}, FormatCase{"D12", kJan5_1995, "19950105"},
        FormatCase{"D1", date_text(12, 31, 1999), "12/31/99"},
        FormatCase{"D2", date_text(1, 1, 2000), " 1/01/2000"},
        FormatCase{"D9", date_text(1, 5, 2005), "05/01/05"},
        FormatCase{"D4", date_text(9, 15, 2026), "September 15, 2026   "},
        FormatCase{"D4_", kJan5_1995, "January 5 1995       "},
        FormatCase{"D1.", kJan5_1995, " 1.05.95"}, FormatCase{"D1-", kJan5_1995, " 1-05-95"},
        FormatCase{"D3`", kJan5_1995, "JAN  5,1995"}, FormatCase{"D7_", kJan5_1995, " 5 JAN 95"},
        FormatCase{"D9_", kJan5_1995, "95 01 05"},
        FormatCase{"D1", "0", "  /  /  "},  // not a valid date: literal cells only
        FormatCase{"D1", "3", "  /  /  "},
        FormatCase{"D1", "109212", "  /  /  "},
        FormatCase{"D1B", "0", "        "},
        FormatCase{"D3", "0", "      ,    "},
        FormatCase{"D1", "4", " 1/01/01"},
        FormatCase{"D2", "109211", "12/31/2099"}));

// Times count hundredths of a second from 1, which is midnight and shows as 24:00. The last valid
// value is 24 * 60 * 60 * 100 = 8640000, so 8640001 is refused like 0. T3 shows 12 for the hours 0
// and 12, and only the AM or PM word tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Times, Format,
    ::testing::Values(FormatCase{"T1", time_text(14, 5, 30), "14:05"},
                      FormatCase{"T2", time_text(14, 5, 30), "1405"},
                      FormatCase{"T3", time_text(14, 5, 30), " 2:05PM"},
                      FormatCase{"T4", time_text(14, 5, 30), "14:05:30"},
                      FormatCase{"T1", "1", "24:00"},
                      FormatCase{"T1", time_text(0, 5, 0), " 0:05"},
                      FormatCase{"T2", time_text(0, 5, 0), "0005"},
                      FormatCase{"T4", "1", "24:00:00"},
                      FormatCase{"T3", time_text(0, 30, 0), "12:30AM"},
                      FormatCase{"T3", time_text(12, 30, 0), "12:30PM"},
                      FormatCase{"T3", time_text(9, 0, 0), " 9:00AM"},
                      FormatCase{"T1.", time_text(14, 5, 0), "14.05"},
                      FormatCase{"T1", "0", "  :  "},
                      FormatCase{"T1", "8640001", "  :  "},
                      FormatCase{"T1B", "0", "     "},
                      FormatCase{"T3", "0", "  :    "}));

// Digits fill a pattern from the right: 12345 in ###-##-#### gives 000-01-2345. A '#' shows a
// leading zero where '<' leaves a blank, so 10595 becomes " 1/ 5/95". Too many digits give
// asterisks in a P picture, while an S picture cuts the text at its width.
INSTANTIATE_TEST_SUITE_P(
    StringsAndPatterns, Format,
    ::testing::Values(FormatCase{"P###-##-####P", "123456789", "123-45-6789"},
                      FormatCase{"P###-##-####P", "12345", "000-01-2345"},
                      FormatCase{"P<#/<#/##P", "10595", " 1/ 5/95"},
                      FormatCase{"P##/##/##P", "123195", "12/31/95"},
                      FormatCase{"P##/##/##PB", "0", "        "},
                      FormatCase{"P##/##/##P", "0", "00/00/00"},
                      FormatCase{"P###P", "1234", "***"},
                      FormatCase{"P###P", "12.9", "012"},  // fraction cut at the point
                      FormatCase{"P####P", "12E2", "1200"},
                      FormatCase{"P####P", "12E-2", "0000"},
                      FormatCase{"p(###)p", "45", "(045)"},
                      FormatCase{"S5", "AB", "AB   "},
                      FormatCase{"S5", "ABCDEFG", "ABCDE"},
                      FormatCase{"s3", "", "   "}));

struct CompileCase {
  const char* picture;
  uint16_t result;
};

class Compile : public ::testing::TestWithParam<CompileCase> {};

TEST_P(Compile, Result) {
  CompiledPicture p;
  EXPECT_EQ(picture_compile(GetParam().picture, p), GetParam().result) << GetParam().picture;
  // A failed compile must leave the width at 0.
  if (GetParam().result != 0) {
    EXPECT_EQ(p.width, 0);
  }
}

// Many failure codes are positions counted from 1. A stray character gives its own place, 5 for
// the X in N9.2X, and a picture that ends too early gives its length plus one, so P## gives 4.
// Pictures too narrow for their elements give 1. Case matters for the closing P: it must match the
// opening one, so P#p counts as unfinished.
INSTANTIATE_TEST_SUITE_P(
    All, Compile,
    ::testing::Values(
        CompileCase{"Q5", 2}, CompileCase{"N(9.2", 6}, CompileCase{"N0", 3},
        CompileCase{"", 1}, CompileCase{"   ", 1}, CompileCase{"@N9", 2}, CompileCase{"NN9", 2},
        CompileCase{"N9.2", 0}, CompileCase{"n9.2b", 0}, CompileCase{"N9.2   ", 0},
        CompileCase{"N3.2-", 1},         // too narrow for its elements
        CompileCase{"N1-", 1},           // no digit cell left
        CompileCase{"N256", 2}, CompileCase{"N-9.2-", 6}, CompileCase{"N9.2)", 5},
        CompileCase{"N$9.2$", 6},        // at most one currency
        CompileCase{"N~ABCDEFGH~9", 10}, // currency of more than 7 characters
        CompileCase{"N~AB9", 6}, CompileCase{"N9.2X", 5}, CompileCase{"N9.._2", 5},
        CompileCase{"E12.1", 0}, CompileCase{"E6", 1}, CompileCase{"E7", 0},
        CompileCase{"E6.1", 1}, CompileCase{"E7.1", 0}, CompileCase{"E", 2},
        CompileCase{"D0", 2}, CompileCase{"D13", 2}, CompileCase{"D12", 0},
        CompileCase{"D1/", 3}, CompileCase{"D1-B", 0}, CompileCase{"D", 2},
        CompileCase{"T5", 2}, CompileCase{"T2.", 3}, CompileCase{"T1_B", 0},
        CompileCase{"S0", 2}, CompileCase{"S255", 0}, CompileCase{"S256", 2},
        CompileCase{"S1000", 5}, CompileCase{"P##", 4}, CompileCase{"PP", 2},
        CompileCase{"P#p", 4}, CompileCase{"p#p", 0}, CompileCase{"P#PX", 4}));

TEST(CompileTest, LongPatternIsRefused) {
  CompiledPicture p;
  std::string text = "P" + std::string(255, '#') + "P";
  EXPECT_EQ(picture_compile(text, p), 0);
  EXPECT_EQ(p.width, 255);
  EXPECT_EQ(p.digit_cells, 255);
  text = "P" + std::string(256, '#') + "P";
  // The opening P is character 1, so the 256th '#', the first one over the limit, is character
  // 257.
  EXPECT_EQ(picture_compile(text, p), 257);
}

TEST(CompileTest, StoredFormSkipsTheAt) {
  CompiledPicture p;
  EXPECT_EQ(picture_compile_stored("@P###P", p), 0);
  EXPECT_EQ(picture_format("42", p), "042");
  EXPECT_EQ(picture_compile_stored("S10", p), 0);
  // Positions count from after the '@', so the code is the same 6 that "N(9.2" gives without it. A
  // lone '@' leaves an empty picture, code 1.
  EXPECT_EQ(picture_compile_stored("@N(9.2", p), 6);
  EXPECT_EQ(picture_compile_stored("@", p), 1);
}

TEST(CompileTest, NumericLayout) {
  // $, leading sign, width 11, two decimals: cells from the left are the
  // currency, the sign, 6 integer cells (one grouping) and ".dd".
  CompiledPicture p;
  ASSERT_EQ(picture_compile("N$-11.2", p), 0);
  EXPECT_EQ(p.width, 11);
  EXPECT_EQ(p.kind(), kPictureNumeric);
  EXPECT_TRUE(p.kind_flags & kPicturePlainEntry);
  EXPECT_EQ(p.count, 5);    // integer digit cells
  EXPECT_EQ(p.setting, 2);  // decimals
  EXPECT_EQ(p.numeric_flags,
            uint16_t(1 | kNumFloating | kNumCurrencyFront | kNumLeadingSign));
  // These cell numbers count from 1, while the cells array counts from 0: the sign in cell 2 is
  // cells[1] and the point in cell 9 is cells[8].
  EXPECT_EQ(p.lead_sign_cell, 2);
  EXPECT_EQ(p.point_cell, 9);
  EXPECT_EQ(p.point_char, '.');
  EXPECT_EQ(p.first_digit, 3);
  EXPECT_EQ(p.last_digit, 11);
  // Five integer digits plus two decimals. The grouping cell lies between first_digit and
  // last_digit but is not counted.
  EXPECT_EQ(p.digit_cells, 7);
  const uint8_t classes[11] = {kCellCurrency, kCellLeadingSign, kCellDigit, kCellDigit,
                               kCellGrouping, kCellDigit, kCellDigit, kCellDigit,
                               kCellDecimalPoint, kCellDigit, kCellDigit};
  // The mask drops the extra bits checked below, which share the byte with the class.
  for (int k = 0; k < 11; ++k) EXPECT_EQ(p.cells[k].cls & kCellClassMask, classes[k]) << k;
  // The units digit is the last cell before the point. Zeros to its left may turn blank, but a
  // decimal place may not, so small amounts keep their ".00".
  EXPECT_TRUE(p.cells[7].cls & kCellUnits);
  EXPECT_TRUE(p.cells[6].cls & kCellZeroBlank);
  EXPECT_FALSE(p.cells[9].cls & kCellZeroBlank);
}

TEST(CompileTest, DateAndTimeFlags) {
  CompiledPicture p;
  for (int n = 1; n <= 12; ++n) {
    ASSERT_EQ(picture_compile("D" + std::to_string(n), p), 0);
    EXPECT_EQ(p.kind(), kPictureDate);
    EXPECT_EQ(p.count, n);
    // Layouts with a month name are not plain entry, and neither is T3 below with its AM or PM
    // word.
    bool names = n == 3 || n == 4 || n == 7 || n == 8;
    EXPECT_EQ((p.kind_flags & kPicturePlainEntry) != 0, !names) << n;
  }
  ASSERT_EQ(picture_compile("T3", p), 0);
  EXPECT_FALSE(p.kind_flags & kPicturePlainEntry);
  EXPECT_EQ(p.cells[5].cls & kCellClassMask, kCellAmPm);
  ASSERT_EQ(picture_compile("D1.B", p), 0);
  // For a date this field holds the separator character; for a numeric picture the same field held
  // the number of decimals.
  EXPECT_EQ(p.setting, '.');
  EXPECT_TRUE(p.blank_when_zero());
}

// Month names and the AM/PM words come from the options block.
TEST(FormatTest, NamesFollowTheOptionsBlock) {
  OptionsBlock block;
  const uint8_t ene[4] = {'E', 'N', 'E', 0};
  std::vector<uint8_t> bytes(block.bytes().begin(), block.bytes().end());
  std::memcpy(bytes.data() + OptionsBlock::kShortMonths, ene, 4);
  // Length 3 copies the terminating NUL along with the two letters, filling the slot.
  std::memcpy(bytes.data() + OptionsBlock::kPmWord, "pm", 3);
  block.overlay(bytes.data(), bytes.size());
  options_install(block);
  EXPECT_EQ(show("D3", kJan5_1995), "ENE  5,1995");
  EXPECT_EQ(show("T3", time_text(14, 5, 30)), " 2:05pm");
  // The block is shared by the whole process, so other tests would otherwise see the changed
  // names. The check below confirms that the default month is back in use.
  options_install(OptionsBlock());
  EXPECT_EQ(show("D3", kJan5_1995), "JAN  5,1995");
}

TEST(FormatTest, BufferFormGetsNul) {
  CompiledPicture p;
  ASSERT_EQ(picture_compile("N5", p), 0);
  char buf[8];
  // The filler shows how far the call writes: five characters and a NUL at buf[5], with buf[6]
  // untouched. A buffer therefore needs the picture's width plus one byte.
  std::memset(buf, 'x', sizeof buf);
  picture_format("42", p, buf);
  EXPECT_STREQ(buf, "   42");
  EXPECT_EQ(buf[6], 'x');
}

TEST(FormatTest, FailedPictureShowsNothing) {
  CompiledPicture p;
  // The failed compile leaves a layout of width 0, which formats to an empty string and not to
  // asterisks or blanks.
  ASSERT_NE(picture_compile("N(9.2", p), 0);
  EXPECT_EQ(picture_format("12", p), "");
}

}  // namespace
}  // namespace zano
