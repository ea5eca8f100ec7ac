/*
 * Pins the conversions between calendar dates and day numbers, and between clock times and counts
 * of hundredths of a second, then the clock that supplies today and now. Fixed tables hold the
 * ends of each range, and loops take numbers to parts and back to prove the two directions agree.
 * Failure is -1 throughout, and the to-parts calls also zero their outputs. Two pieces of state
 * are shared by the whole program: the month table behind leap_year_set and the clock behind
 * set_clock. The clock test puts the system clock back before it ends.
 */
#include "datafile/dates.h"

#include <gtest/gtest.h>

namespace zano {
namespace {

struct DateCase {
  uint16_t month, day, year;
  StandardDate value;  // -1: cannot be made
};

TEST(Dates, FromPartsKnownValues) {
  // Day 4 is 1 January 1801. The 100 years to the end of 1900 hold 24 leap days, 1900 not being
  // one, so 1 January 1901 is 4 + 36524 = 36528. In 1804, three years of 365 days plus 59 days
  // give 4 + 1095 + 59 = 1158.
  const DateCase cases[] = {
      {1, 1, 1801, 4},        {12, 31, 1900, 36527}, {1, 1, 1901, 36528},
      {12, 31, 2099, 109211}, {2, 28, 1900, 36221},
      {2, 29, 1900, -1},      {2, 29, 2000, 72746},
      {1, 1, 2100, -1},       {12, 31, 1800, -1},     {0, 1, 1950, -1},
      {13, 1, 1950, -1},      {4, 31, 1950, -1},     {4, 0, 1950, -1},
      {2, 29, 2001, -1},      {2, 29, 1804, 1158},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(date_from_parts(c.month, c.day, c.year), c.value)
        << c.month << "/" << c.day << "/" << c.year;
  }
}

TEST(Dates, LeapDaysAndNeighbours) {
  // 1 March follows 28 February in 1900 and 29 February in 2000.
  EXPECT_EQ(date_from_parts(3, 1, 1900) - date_from_parts(2, 28, 1900), 1);
  EXPECT_EQ(date_from_parts(2, 29, 2000) - date_from_parts(2, 28, 2000), 1);
  EXPECT_EQ(date_from_parts(3, 1, 2000) - date_from_parts(2, 29, 2000), 1);
  EXPECT_EQ(date_parts_valid(2, 29, 1900), -1);
  EXPECT_EQ(date_parts_valid(2, 29, 0), -1);  // year 0 is 1900
  EXPECT_EQ(date_parts_valid(2, 29, 2000), 0);
  EXPECT_EQ(date_parts_valid(2, 29, 96), 0);
  // A year of 100 is too large to be a two-digit year and too small for the range 1801 to 2099, so
  // no century is added and it fails.
  EXPECT_EQ(date_parts_valid(1, 1, 100), -1);
  EXPECT_EQ(date_parts_valid(1, 1, 1800), -1);
  EXPECT_EQ(date_parts_valid(1, 1, 2100), -1);
}

TEST(Dates, TwoDigitYearsMeanNineteenHundreds) {
  EXPECT_EQ(date_from_parts(3, 1, 95), date_from_parts(3, 1, 1995));
  EXPECT_EQ(date_from_parts(12, 31, 0), 36527);
  EXPECT_EQ(date_from_parts(1, 1, 99), date_from_parts(1, 1, 1999));
}

TEST(Dates, ValidBounds) {
  EXPECT_EQ(date_valid(3), -1);
  EXPECT_EQ(date_valid(4), 0);
  EXPECT_EQ(date_valid(109211), 0);
  EXPECT_EQ(date_valid(109212), -1);
  EXPECT_EQ(date_valid(0), -1);
  EXPECT_EQ(date_valid(-1), -1);
}

TEST(Dates, ToPartsFailureZeroesOutputs) {
  // The two extremes of the integer type are here because arithmetic on them before the range
  // check would overflow.
  for (StandardDate bad : {3, 109212, 0, -5, INT32_MAX, INT32_MIN}) {
    // The outputs start at 7 so that a zero afterwards proves the call wrote them.
    uint16_t m = 7, d = 7, y = 7;
    EXPECT_EQ(date_to_parts(bad, m, d, y), -1);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(y, 0);
  }
}

TEST(Dates, ToPartsKnownValues) {
  const DateCase cases[] = {
      {1, 1, 1801, 4}, {12, 31, 1900, 36527}, {1, 1, 1901, 36528}, {12, 31, 2099, 109211},
  };
  for (const auto& c : cases) {
    uint16_t m, d, y;
    ASSERT_EQ(date_to_parts(c.value, m, d, y), 0);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(y, c.year);
  }
}

// Every day number turns into parts and back into itself, and consecutive day
// numbers are consecutive calendar days.
TEST(Dates, RoundTripEveryDay) {
  // Starts on the day before the first valid date, so the first pass counts as a new year instead
  // of needing a special case.
  uint16_t pm = 12, pd = 31, py = 1800;
  for (StandardDate v = kDateFirst; v <= kDateLast; ++v) {
    uint16_t m, d, y;
    // A fatal assertion ends the loop at the first bad day; otherwise one mistake could print a
    // failure for more than 100,000 days.
    ASSERT_EQ(date_to_parts(v, m, d, y), 0) << v;
    ASSERT_EQ(date_from_parts(m, d, y), v) << v;
    bool next_day = (y == py && m == pm && d == pd + 1);
    bool next_month = (y == py && m == pm + 1 && d == 1);
    bool next_year = (y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31);
    ASSERT_TRUE(next_day || next_month || next_year) << v;
    pm = m, pd = d, py = y;
  }
  EXPECT_EQ(py, 2099);
}

TEST(Dates, LeapYearSetUpdatesSharedTable) {
  // This call rewrites the table that leap_flag and month_length read, so each expectation below
  // depends on the latest call before it. The year 2000 is a leap year and 1900 is not.
  leap_year_set(2000);
  EXPECT_TRUE(leap_flag());
  EXPECT_EQ(month_length(2), 29);
  leap_year_set(1900);
  EXPECT_FALSE(leap_flag());
  EXPECT_EQ(month_length(2), 28);
  leap_year_set(96);
  EXPECT_EQ(month_length(2), 29);
  EXPECT_EQ(month_length(4), 30);
  // A month outside the table gives a length of 0.
  EXPECT_EQ(month_length(13), 0);
}

TEST(Times, FromParts) {
  struct Case {
    uint16_t h, m, s, hs;
    // One more than the hundredths since midnight, which leaves 0 free to mean no time. For
    // 1:02:03.04 that is 3723 * 100 + 4 + 1 = 372305.
    StandardTime value;
  } cases[] = {
      {0, 0, 0, 0, 1},         {23, 59, 59, 99, 8640000}, {24, 0, 0, 0, -1},
      {0, 60, 0, 0, -1},       {0, 0, 60, 0, -1},         {0, 0, 0, 100, -1},
      {12, 30, 15, 50, 4501551}, {1, 2, 3, 4, 372305},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(time_from_parts(c.h, c.m, c.s, c.hs), c.value) << c.h << ":" << c.m << ":" << c.s
                                                             << "." << c.hs;
  }
}

TEST(Times, PartsValid) {
  EXPECT_EQ(time_parts_valid(23, 59, 59, 99), 0);
  EXPECT_EQ(time_parts_valid(0, 0, 0, 0), 0);
  EXPECT_EQ(time_parts_valid(0, 0, 0, 100), -1);
  EXPECT_EQ(time_parts_valid(24, 0, 0, 0), -1);
}

TEST(Times, ValidBounds) {
  EXPECT_EQ(time_valid(0), -1);
  EXPECT_EQ(time_valid(1), 0);
  EXPECT_EQ(time_valid(8640000), 0);
  EXPECT_EQ(time_valid(8640001), -1);
  EXPECT_EQ(time_valid(-1), -1);
}

TEST(Times, ToPartsFailureZeroesOutputs) {
  for (StandardTime bad : {0, 8640001, -1}) {
    uint16_t h = 9, m = 9, s = 9, hs = 9;
    EXPECT_EQ(time_to_parts(bad, h, m, s, hs), -1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(hs, 0);
  }
}

TEST(Times, RoundTripEveryHundredthOfFirstAndLastHour) {
  // The second start is 8280001, which is 23:00:00.00, so the two runs cover the first and last
  // hours of the day.
  for (StandardTime t : {1, 8640000 - 360000 + 1}) {
    for (StandardTime v = t; v < t + 360000; ++v) {
      uint16_t h, m, s, hs;
      ASSERT_EQ(time_to_parts(v, h, m, s, hs), 0);
      ASSERT_EQ(time_from_parts(h, m, s, hs), v);
    }
  }
  uint16_t h, m, s, hs;
  ASSERT_EQ(time_to_parts(8640000, h, m, s, hs), 0);
  EXPECT_EQ(h, 23);
  EXPECT_EQ(m, 59);
  EXPECT_EQ(s, 59);
  EXPECT_EQ(hs, 99);
}

TEST(Clock, FixedClockIsInstalledAndRemoved) {
  FixedClock fixed(date_from_parts(7, 4, 1996), time_from_parts(9, 30, 0, 0));
  set_clock(&fixed);
  EXPECT_EQ(date_today(), date_from_parts(7, 4, 1996));
  EXPECT_EQ(time_now(), time_from_parts(9, 30, 0, 0));
  // Changing the object after it is installed must show through date_today and time_now, so
  // set_clock keeps the pointer rather than a copy.
  fixed.set(kDateLast, kTimeLast);
  EXPECT_EQ(date_today(), kDateLast);
  EXPECT_EQ(time_now(), kTimeLast);
  // Must run before fixed goes out of scope, or the program would keep a pointer to a dead object.
  // The checks above are non-fatal, so this line is reached even when they fail.
  set_clock(nullptr);
  EXPECT_EQ(&current_clock(), &system_clock());
}

TEST(Clock, SystemClockGivesValidValues) {
  // Checks only the form of the values, never which date or time they are.
  EXPECT_EQ(date_valid(system_clock().today()), 0);
  EXPECT_EQ(time_valid(system_clock().now()), 0);
}

}  // namespace
}  // namespace zano
