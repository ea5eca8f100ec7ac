// Standard dates and times: the plain-number forms in which records and file
// headers keep dates and times, and their conversions to and from calendar and
// clock parts.
//
// A StandardDate counts days: 4 is 1 January 1801, 109,211 is 31 December 2099.
// A StandardTime is hour*360000 + minute*6000 + second*100 + hundredths + 1,
// from 1 (00:00:00.00) to 8,640,000 (23:59:59.99); 0 means "no time".
// Every operation returns -1 (all bits set) for invalid input; a conversion that
// fails sets all its outputs to 0.
#pragma once
#include <cstdint>

namespace zano {

using StandardDate = int32_t;
using StandardTime = int32_t;

inline constexpr StandardDate kDateFirst = 4;       // 1 January 1801
inline constexpr StandardDate kDateLast = 109211;   // 31 December 2099
inline constexpr StandardTime kTimeFirst = 1;       // 00:00:00.00
inline constexpr StandardTime kTimeLast = 8640000;  // 23:59:59.99
inline constexpr StandardTime kNoTime = 0;

// 0 when kDateFirst <= value <= kDateLast, else -1.
int32_t date_valid(StandardDate value);

// 0 when the year is 0-99 (meaning 1900-1999) or 1801-2099, the month 1-12 and
// the day 1 up to that month's length in that year; else -1. Within 1801-2099 a
// year is a leap year when divisible by 4 and not 1900.
int32_t date_parts_valid(uint16_t month, uint16_t day, uint16_t year);

// The StandardDate of the parts, or -1 when date_parts_valid fails.
StandardDate date_from_parts(uint16_t month, uint16_t day, uint16_t year);

// 0 and the parts (four-digit year); -1 with all three parts 0 when
// date_valid fails.
int32_t date_to_parts(StandardDate value, uint16_t& month, uint16_t& day, uint16_t& year);

// Sets February's length (28 or 29) in the shared month table and the leap
// flag for the year (two-digit years mean 1900-1999). The conversions above do
// not depend on this table; it is kept for callers that read it.
void leap_year_set(uint16_t year);
// The shared table as leap_year_set last left it: month 1-12 -> length
// (0 for a month out of range), and the leap flag.
int month_length(int month);
bool leap_flag();

// True when the year (1801-2099, or 0-99 for 1900-1999) is a leap year.
bool is_leap_year(uint16_t year);

// 0 when 1 <= value <= 8,640,000, else -1.
int32_t time_valid(StandardTime value);

// 0 when hour <= 23, minute <= 59, second <= 59 and hundredths <= 99; else -1.
int32_t time_parts_valid(uint16_t hour, uint16_t minute, uint16_t second, uint16_t hundredths);

// The StandardTime of the parts, or -1 when any part is out of range
// (hundredths included).
StandardTime time_from_parts(uint16_t hour, uint16_t minute, uint16_t second, uint16_t hundredths);

// 0 and the four parts; -1 with all four parts 0 when time_valid fails.
int32_t time_to_parts(StandardTime value, uint16_t& hour, uint16_t& minute, uint16_t& second,
                      uint16_t& hundredths);

// Where today's date and the time of day come from. The machine's local clock
// is the default; the run time installs a virtual clock and tests a fixed one.
class Clock {
 public:
  virtual ~Clock() = default;
  // Today's StandardDate, or -1 when the date lies outside 1801-2099.
  virtual StandardDate today() const = 0;
  // The current StandardTime (1 to 8,640,000).
  virtual StandardTime now() const = 0;
};

// A clock that always reads the date and time it holds.
class FixedClock : public Clock {
 public:
  FixedClock(StandardDate date, StandardTime time) : date_(date), time_(time) {}
  StandardDate today() const override { return date_; }
  StandardTime now() const override { return time_; }
  void set(StandardDate date, StandardTime time) {
    date_ = date;
    time_ = time;
  }

 private:
  StandardDate date_;
  StandardTime time_;
};

// The machine's local date and time.
const Clock& system_clock();

// Installs the clock that date_today/time_now read; nullptr restores the
// machine's clock. The clock must outlive its installation.
void set_clock(const Clock* clock);
const Clock& current_clock();

// Today's date and the time of day through the installed clock.
StandardDate date_today();
StandardTime time_now();

}  // namespace zano
