/*
 * Checks reading displayed text back into a plain value under the picture that displayed it, and
 * the text-to-number helpers beside it. One parameterised test, ReadsBack, serves the tables of
 * numbers, dates, times and patterns: it compiles the row's picture, reads the display text and
 * compares both value and status. The round-trip tests format a value first and then read the
 * result back, so they need picture_format and picture_deformat to agree. The last tests call the
 * helpers directly, including their error flags and stop positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "datafile/dates.h"
#include "datafile/picture.h"

namespace zano {
namespace {

// Gives the day number as decimal text, the form in which a date comes back from picture_deformat.
// The year must be written in full, because date_from_parts takes 36 as 1936 and not 2036.
std::string date_text(int month, int day, int year) {
  return std::to_string(date_from_parts(uint16_t(month), uint16_t(day), uint16_t(year)));
}
// Seconds and hundredths are zero, so 14:05 becomes (14 * 3600 + 5 * 60) * 100 + 1 = 5070001.
std::string time_text(int hour, int minute) {
  return std::to_string(time_from_parts(uint16_t(hour), uint16_t(minute), 0, 0));
}

// A picture that fails to compile is reported here with its text, but the caller still goes on
// with the result, so later failures in the same test may follow from this one.
CompiledPicture compiled(const std::string& text) {
  CompiledPicture p;
  EXPECT_EQ(picture_compile(text, p), 0) << text;
  return p;
}

// The year from which two-digit years are placed. It is fixed so that the expected centuries do
// not change with the day the tests run. The window goes from 89 years before it to 10 years after
// it.
constexpr int kRef = 2026;

struct DeformatCase {
  const char* picture;  // "" for none
  std::string display;
  // Compared as text, so its exact form matters: "5.0" and "5.00" differ. An invalid display can
  // still give a value made of what could be read.
  std::string value;
  DeformatStatus status;
};

class Deformat : public ::testing::TestWithParam<DeformatCase> {};

TEST_P(Deformat, ReadsBack) {
  const DeformatCase& c = GetParam();
  DeformatResult r;
  // An empty picture becomes a null pointer, which makes picture_deformat read the text as a free
  // number.
  if (*c.picture) {
    CompiledPicture p = compiled(c.picture);
    r = picture_deformat(c.display, &p, kRef);
  } else {
    r = picture_deformat(c.display, nullptr, kRef);
  }
  EXPECT_EQ(r.value, c.value) << c.picture << " of \"" << c.display << "\"";
  EXPECT_EQ(r.status, c.status) << c.picture << " of \"" << c.display << "\"";
}

constexpr DeformatStatus ok = DeformatStatus::ok;
constexpr DeformatStatus bad = DeformatStatus::invalid;

// Without a picture, surrounding blanks, commas and leading zeros go, but trailing zeros of the
// fraction stay: "-12.50" is kept while "007" becomes "7". A minus between digits is skipped and
// makes the text invalid, yet the digits still join into 125. An exponent letter with no digits
// after it is dropped without an error. The S10 row has a picture and is read the same way.
INSTANTIATE_TEST_SUITE_P(
    FreeNumbers, Deformat,
    ::testing::Values(DeformatCase{"", "  -12.50 ", "-12.50", ok},
                      DeformatCase{"", "abc", "0", bad}, DeformatCase{"", "1.5e-3", "1.5E-3", ok},
                      DeformatCase{"", "007", "7", ok}, DeformatCase{"", "0", "0", ok},
                      DeformatCase{"", "", "0", ok}, DeformatCase{"", "1,234.50", "1234.50", ok},
                      DeformatCase{"", "12-5", "125", bad}, DeformatCase{"", "5E", "5", ok},
                      DeformatCase{"S10", "  42 ", "42", ok}));

INSTANTIATE_TEST_SUITE_P(
    Numbers, Deformat,
    ::testing::Values(DeformatCase{"N9.2", " 1,234.50", "1234.5", ok},
                      DeformatCase{"N(10.2)", "    (5.00)", "-5.0", ok},
                      DeformatCase{"N-9.2", "-1,234.50", "-1234.5", ok},
                      DeformatCase{"N-9.2", "    -5.00", "-5.0", ok},
                      DeformatCase{"N9.2", "     0.00", "0.0", ok},
                      DeformatCase{"N9.2", "         ", "0.0", ok},
                      DeformatCase{"N9", "    1,500", "1500", ok},
                      DeformatCase{"N$9.2", "   $12.30", "12.3", ok},
                      DeformatCase{"N09.2", "000012.30", "12.3", ok},
                      DeformatCase{"N9.2-", "    7.00-", "-7.0", ok},
                      DeformatCase{"N9.2", "*********", "0.0", bad},
                      DeformatCase{"N9.2", "   12x.50", "12.5", bad},
                      DeformatCase{"N9.2", " 1,2", "12", ok},  // read up to the length given
                      DeformatCase{"E12.1", " 1.2345E+003", "1.2345E+3", ok},
                      DeformatCase{"E12.1", "-1.2000E-004", "-1.2E-4", ok},
                      DeformatCase{"E12.1", " 0.0000E+000", "0.0E+0", ok}));

// The value is "0" both for a blank date, which is ok, and for an impossible one, which is
// invalid, so callers need the status. The picture decides the order of parts: " 1/05/95" under D1
// and " 5/01/95" under D5 are both 5 January. A month name must start with a capital, though "JUL"
// is accepted. The number of year digits typed matters: "5" is moved into the window and becomes
// 2005, but "0095" is taken as the year 95 and refused, although date_from_parts would read 95 as
// 1995.
INSTANTIATE_TEST_SUITE_P(
    Dates, Deformat,
    ::testing::Values(
        DeformatCase{"D1", " 1/05/95", date_text(1, 5, 1995), ok},
        DeformatCase{"D1", "13/05/95", "0", bad},
        DeformatCase{"D1", "  /  /  ", "0", ok},
        DeformatCase{"D1", "        ", "0", ok},
        DeformatCase{"D1", " 2/29/00", date_text(2, 29, 2000), ok},
        DeformatCase{"D2", " 2/29/1900", "0", bad},
        DeformatCase{"D1", " 1/05/  ", "0", bad},
        DeformatCase{"D3", "Jun  5,1995", date_text(6, 5, 1995), ok},
        DeformatCase{"D3", "jun  5,1995", "0", bad},
        DeformatCase{"D3", "JUL  4,1976", date_text(7, 4, 1976), ok},
        DeformatCase{"D4", "January 5, 1995", date_text(1, 5, 1995), ok},
        DeformatCase{"D4", "August 31, 2026", date_text(8, 31, 2026), ok},
        DeformatCase{"D5", " 5/01/95", date_text(1, 5, 1995), ok},
        DeformatCase{"D6", "31/12/2099", date_text(12, 31, 2099), ok},
        DeformatCase{"D7", " 5 MAR 95", date_text(3, 5, 1995), ok},
        DeformatCase{"D8", "15 Apr 1801", date_text(4, 15, 1801), ok},
        DeformatCase{"D9", "95/01/05", date_text(1, 5, 1995), ok},
        DeformatCase{"D10", "2000/02/29", date_text(2, 29, 2000), ok},
        DeformatCase{"D11", "950105", date_text(1, 5, 1995), ok},
        DeformatCase{"D12", "19950105", date_text(1, 5, 1995), ok},
        DeformatCase{"D12", "21000101", "0", bad},
        // Two-digit years fall in 1937-2036 for 2026; longer years as typed.
        DeformatCase{"D1", " 1/05/36", date_text(1, 5, 2036), ok},
        DeformatCase{"D1", " 1/05/37", date_text(1, 5, 1937), ok},
        DeformatCase{"D1", " 1/05/26", date_text(1, 5, 2026), ok},
        DeformatCase{"D1", " 1/05/5", date_text(1, 5, 2005), ok},
        DeformatCase{"D2", " 1/05/2050", date_text(1, 5, 2050), ok},
        DeformatCase{"D2", " 1/05/1850", date_text(1, 5, 1850), ok},
        DeformatCase{"D2", " 1/05/0095", "0", bad},
        DeformatCase{"D11", "360105", date_text(1, 5, 2036), ok},
        DeformatCase{"D11", "370105", date_text(1, 5, 1937), ok}));

// Twelve is the odd hour: 12:30AM is half past midnight and 12:30PM stays at 12, while 1:15PM
// gains twelve hours. Text without AM or PM is read as it stands. Midnight is typed as 24:00 and
// gives 1, whereas 0:00 and blank text give 0, meaning no time.
INSTANTIATE_TEST_SUITE_P(
    Times, Deformat,
    ::testing::Values(DeformatCase{"T3", "12:30AM", time_text(0, 30), ok},
                      DeformatCase{"T3", "12:30PM", time_text(12, 30), ok},
                      DeformatCase{"T3", " 1:15PM", time_text(13, 15), ok},
                      DeformatCase{"T3", " 9:05AM", time_text(9, 5), ok},
                      DeformatCase{"T3", " 1:15pm", time_text(13, 15), ok},
                      DeformatCase{"T3", "12:30am", time_text(0, 30), ok},
                      DeformatCase{"T3", " 7:45", time_text(7, 45), ok},
                      DeformatCase{"T1", "24:00", "1", ok},
                      DeformatCase{"T1", " 0:00", "0", ok},
                      DeformatCase{"T1", "14:05", time_text(14, 5), ok},
                      DeformatCase{"T1", "  :  ", "0", ok},
                      DeformatCase{"T1", "25:00", "0", bad},
                      DeformatCase{"T1", "14:60", "0", bad},
                      DeformatCase{"T2", "1405", time_text(14, 5), ok},
                      DeformatCase{"T4", "14:05:30",
                                   std::to_string(time_from_parts(14, 5, 30, 0)), ok}));

// Only the digit positions of a pattern are read, so the punctuation disappears while typed
// leading zeros stay. A leading blank is dropped, but a blank further in counts as 0, which turns
// " 1/ 5/95" into 10595. A letter in a digit position also counts as 0 and makes the result
// invalid: "1a/31/95" gives 103195.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Deformat,
    ::testing::Values(DeformatCase{"P###-##-####P", "000-01-2345", "000012345", ok},
                      DeformatCase{"P###-##-####P", "123-45-6789", "123456789", ok},
                      DeformatCase{"P<#/<#/##P", " 1/ 5/95", "10595", ok},
                      DeformatCase{"P##/##/##P", "12/31/95", "123195", ok},
                      DeformatCase{"P<<<P", "   ", "0", ok},
                      DeformatCase{"P##/##/##P", "1a/31/95", "103195", bad}));

TEST(DeformatTest, ReferenceYearMovesTheWindow) {
  CompiledPicture p = compiled("D1");
  EXPECT_EQ(picture_deformat(" 1/05/95", &p, 1989).value, date_text(1, 5, 1995));
  // For 1989 the window is 1900 to 1999, so 00 falls at its very start. For 2026 the same text
  // means 2000.
  EXPECT_EQ(picture_deformat(" 1/05/00", &p, 1989).value, date_text(1, 5, 1900));
  EXPECT_EQ(picture_deformat(" 1/05/00", &p, 2026).value, date_text(1, 5, 2000));
  EXPECT_EQ(picture_deformat(" 1/05/99", &p, 2089).value, date_text(1, 5, 2099));
}

// Every date shown by every picture reads back as itself (two-digit years
// within the window of the reference year).
TEST(DeformatTest, DatesRoundTrip) {
  const StandardDate first = date_from_parts(1, 1, 1937), last = date_from_parts(12, 31, 2036);
  for (int n = 1; n <= 12; ++n) {
    CompiledPicture p = compiled("D" + std::to_string(n));
    // Pictures that show four year digits lose nothing, so they are tried over the whole valid
    // range. The others can only return dates from 1937 to 2036.
    bool four = n == 2 || n == 3 || n == 4 || n == 6 || n == 8 || n == 10 || n == 12;
    StandardDate from = four ? kDateFirst : first, to = four ? kDateLast : last;
    // Odd-numbered pictures try each day and even-numbered ones every seventh, which shortens the
    // run.
    for (StandardDate d = from; d <= to; d += (n % 2 ? 1 : 7)) {
      std::string shown = picture_format(std::to_string(d), p);
      DeformatResult r = picture_deformat(shown, &p, kRef);
      ASSERT_EQ(r.value, std::to_string(d)) << "D" << n << " \"" << shown << "\"";
      ASSERT_EQ(r.status, DeformatStatus::ok);
    }
  }
}

TEST(DeformatTest, TimesRoundTripToTheMinute) {
  for (const char* pic : {"T1", "T2", "T3", "T4"}) {
    CompiledPicture p = compiled(pic);
    for (int h = 0; h < 24; ++h) {
      for (int m = 0; m < 60; ++m) {
        // Seconds stay zero because T1, T2 and T3 do not show them, so any other value could not
        // come back.
        StandardTime t = time_from_parts(uint16_t(h), uint16_t(m), 0, 0);
        DeformatResult r = picture_deformat(picture_format(std::to_string(t), p), &p, kRef);
        // Midnight shows as 24:00 and reads back as the first hundredth.
        ASSERT_EQ(r.value, std::to_string(t)) << pic << " " << h << ":" << m;
      }
    }
  }
}

TEST(DeformatTest, NumbersRoundTrip) {
  // Each picture has a way to show a sign, since the values include negative ones.
  const char* pictures[] = {"N-12.2", "N(14.3)", "N$-13.2", "N-012.2", "N12`2-", "N-10"};
  const char* values[] = {"0", "1", "-1", "0.5", "-0.25", "1234.5", "-99999.99", "1000000"};
  for (const char* pic : pictures) {
    CompiledPicture p = compiled(pic);
    for (const char* v : values) {
      std::string shown = picture_format(v, p);
      DeformatResult r = picture_deformat(shown, &p, kRef);
      // Both sides are scaled by the picture's decimals and rounded, so the comparison is in units
      // of the last digit shown: with two decimals -0.25 compares as -25. With none, 0.5 must come
      // back as 1, which ties picture_format to rounding halves away from zero.
      double want = std::round(text_to_real(v) * std::pow(10, p.setting));
      double got = std::round(text_to_real(r.value) * std::pow(10, p.setting));
      EXPECT_EQ(got, want) << pic << " \"" << shown << "\" -> " << r.value;
    }
  }
}

// A final H, B or O in either case selects base 16, 2 or 8. Reading stops at the first digit that
// does not fit and keeps what came before: "12B" gives 1, because 2 is not binary. On overflow the
// last digit is dropped, so 2147483648 gives 214748364 with an error. Empty text is a plain 0, but
// a lone H is an error.
TEST(NumberTextTest, TextToLong) {
  struct Case {
    const char* text;
    int32_t value;
    bool error;
  } cases[] = {
      {"1FH", 31, false}, {"101B", 5, false},  {"17O", 15, false},     {"-42", -42, false},
      {"12X", 12, true},  {"", 0, false},      {"  7  ", 7, false},    {"+8", 8, false},
      {"ffh", 255, false}, {"H", 0, true},     {"12B", 1, true},       {"2147483647", INT32_MAX, false},
      {"-2147483648", INT32_MIN, false},       {"2147483648", 214748364, true},
      {"1 2", 1, true},
  };
  for (const Case& c : cases) {
    bool error = false;
    EXPECT_EQ(text_to_long(c.text, &error), c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// The point flag tells whether the text was written as a real number, and an exponent sets it too:
// "1E" has no point but reports one, along with an error and 0. Radix text such as "10H" leaves it
// false.
TEST(NumberTextTest, TextToReal) {
  struct Case {
    const char* text;
    double value;
    bool error;
    bool point;
  } cases[] = {
      {"1.5", 1.5, false, true},  {"10H", 16, false, false}, {"-2.5E2", -250, false, true},
      {"", 0, false, false},      {"12", 12, false, false},  {"1E", 0, true, true},
      {"12Q", 12, true, false},   {"1010b", 10, false, false}, {"19O", 1, true, false},
      {"  .5  ", 0.5, false, true}, {"abc", 0, true, false},
  };
  for (const Case& c : cases) {
    bool error = false, point = false;
    EXPECT_EQ(text_to_real(c.text, &error, &point), c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(point, c.point) << c.text;
  }
  EXPECT_EQ(radix_text_to_real('H', "FF"), 255);
  bool error = false;
  // Here the base is an argument and the text has no suffix. Reading stops at the 2, leaving
  // binary 10, which is 2.
  EXPECT_EQ(radix_text_to_real('B', "1021", &error), 2);
  EXPECT_TRUE(error);
}

// The second result is the position of the first digit, or the length of the text when it has
// none, and it is set even when no month matches. One letter can be enough, as "F" gives 2, but a
// small first letter gives 0.
TEST(NumberTextTest, MonthFromName) {
  struct Case {
    const char* text;
    int month;
    size_t digit;
  } cases[] = {
      {"JAN 5", 1, 4}, {"Jun", 6, 3},   {"July 4", 7, 5}, {"Mar", 3, 3},  {"May", 5, 3},
      {"Apr", 4, 3},   {"Aug", 8, 3},   {"F", 2, 1},      {"Sep", 9, 3},  {"Oct", 10, 3},
      {"Nov", 11, 3},  {"Dec", 12, 3},  {"jan", 0, 3},    {"Xyz 1", 0, 4}, {"", 0, 0},
  };
  for (const Case& c : cases) {
    // No case expects 99, so a position left unset would show.
    size_t pos = 99;
    EXPECT_EQ(month_from_name(c.text, &pos), c.month) << c.text;
    EXPECT_EQ(pos, c.digit) << c.text;
  }
}

// One digit always stays after the point, so "0." grows to "0.0". Zeros of a whole number or of an
// exponent are not touched.
TEST(NumberTextTest, TrimFractionZeros) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"5.00", "5.0"}, {"1.250", "1.25"}, {"100", "100"}, {"0.", "0.0"}, {"1.5E10", "1.5E10"}};
  for (const Case& c : cases) {
    // The function edits its argument in place and returns the new length, hence the copy.
    std::string s = c.in;
    EXPECT_EQ(trim_fraction_zeros(s), std::string(c.out).size());
    EXPECT_EQ(s, c.out);
  }
}

}  // namespace
}  // namespace zano
