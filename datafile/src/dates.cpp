/*
 * Converts calendar dates and clock times to single numbers and back, and supplies the current
 * date and time. Dates count days, with 1 January 1801 as 4; times count hundredths of a second
 * from midnight, starting at 1. Rejected input gives -1. Checking or splitting a date also updates
 * a shared month-length table and leap flag, so month_length and leap_flag answer for the year
 * handled last. The current values come from a replaceable clock that falls back to the system's.
 */
#include "datafile/dates.h"

#include <atomic>
#include <ctime>

namespace zano {
namespace {

constexpr int kCommonLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The shared table that leap_year_set maintains for callers that read it.
int g_month_lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
bool g_leap = false;

uint16_t full_year(uint16_t year) { return year < 100 ? uint16_t(year + 1900) : year; }

bool year_in_range(uint16_t year) { return year <= 99 || (year >= 1801 && year <= 2099); }

// The conversions compute month lengths locally so that they stay correct
// whoever else touches the shared table.
int length_of(int month, uint16_t year) {
  if (month == 2 && is_leap_year(year)) return 29;
  return kCommonLengths[month - 1];
}

}  // namespace

// Divisibility by four, with 1900 excepted, is enough for the range 1801 to 2099: 2000 is a leap
// year, and 2100 lies outside.
bool is_leap_year(uint16_t year) {
  uint16_t y = full_year(year);
  return y % 4 == 0 && y != 1900;
}

void leap_year_set(uint16_t year) {
  g_leap = is_leap_year(year);
  g_month_lengths[1] = g_leap ? 29 : 28;
}

int month_length(int month) { return month >= 1 && month <= 12 ? g_month_lengths[month - 1] : 0; }
bool leap_flag() { return g_leap; }

int32_t date_valid(StandardDate value) { return value >= kDateFirst && value <= kDateLast ? 0 : -1; }

// A bad month or year returns before leap_year_set and leaves the shared table alone. A bad day
// fails after it, so 30 February 2024 still switches the table to a leap year.
int32_t date_parts_valid(uint16_t month, uint16_t day, uint16_t year) {
  if (!year_in_range(year) || month < 1 || month > 12) return -1;
  uint16_t y = full_year(year);
  leap_year_set(y);
  return day >= 1 && day <= length_of(month, y) ? 0 : -1;
}

StandardDate date_from_parts(uint16_t month, uint16_t day, uint16_t year) {
  uint16_t y = full_year(year);
  if (date_parts_valid(month, day, y) != 0) return -1;
  // Four years make 1461 days, and multiplying before dividing puts the leap day at the end of the
  // fourth: 1804 starts after 3 * 1461 / 4 = 1095 days, 1805 after 1461. The 3 makes 1 January
  // 1801 come out as 4.
  int32_t value = (int32_t(y) - 1801) * 1461 / 4 + kDaysBefore[month - 1] + day + 3;
  if (y > 1900) value -= 1;  // the four-year rule counts 1900 as a leap year
  if (month > 2 && is_leap_year(y)) value += 1;
  return value;
}

int32_t date_to_parts(StandardDate value, uint16_t& month, uint16_t& day, uint16_t& year) {
  month = day = year = 0;
  if (date_valid(value) != 0) return -1;
  // From 1901 on one day is counted as if 29 February 1900 had existed.
  int32_t a = value <= 36527 ? value - 4 : value - 3;
  // 36527 is 31 December 1900; the next value, 36528, gives a = 36525 and r = 0, which is 1
  // January 1901.
  int32_t y = a / 1461 * 4 + 1801;
  int32_t r = a % 1461;
  int32_t day_of_year;
  // The last day of a leap year ends the cycle, and 1460 / 365 = 4 would push it into the next
  // year. 31 December 1804 (value 1464) is such a day.
  if (r == 1460) {
    y += 3;
    day_of_year = 365;
  } else {
    y += r / 365;
    day_of_year = r % 365;
  }
  leap_year_set(uint16_t(y));
  int m = 1;
  while (m < 12 && day_of_year >= length_of(m, uint16_t(y))) {
    day_of_year -= length_of(m, uint16_t(y));
    ++m;
  }
  month = uint16_t(m);
  day = uint16_t(day_of_year + 1);
  year = uint16_t(y);
  return 0;
}

int32_t time_valid(StandardTime value) { return value >= kTimeFirst && value <= kTimeLast ? 0 : -1; }

int32_t time_parts_valid(uint16_t hour, uint16_t minute, uint16_t second, uint16_t hundredths) {
  return hour <= 23 && minute <= 59 && second <= 59 && hundredths <= 99 ? 0 : -1;
}

StandardTime time_from_parts(uint16_t hour, uint16_t minute, uint16_t second, uint16_t hundredths) {
  if (time_parts_valid(hour, minute, second, hundredths) != 0) return -1;
  // The final 1 keeps midnight apart from 0: 00:00:00.00 is 1 and 23:59:59.99 is 8640000.
  return int32_t(hour) * 360000 + int32_t(minute) * 6000 + int32_t(second) * 100 + hundredths + 1;
}

int32_t time_to_parts(StandardTime value, uint16_t& hour, uint16_t& minute, uint16_t& second,
                      uint16_t& hundredths) {
  hour = minute = second = hundredths = 0;
  if (time_valid(value) != 0) return -1;
  int32_t t = value - 1;
  hour = uint16_t(t / 360000);
  minute = uint16_t(t % 360000 / 6000);
  second = uint16_t(t % 6000 / 100);
  hundredths = uint16_t(t % 100);
  return 0;
}

namespace {

class SystemClock : public Clock {
 public:
  StandardDate today() const override {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (localtime_r(&now, &tm) == nullptr) return -1;
    int year = tm.tm_year + 1900;
    if (year < 1801 || year > 2099) return -1;
    return date_from_parts(uint16_t(tm.tm_mon + 1), uint16_t(tm.tm_mday), uint16_t(year));
  }
  StandardTime now() const override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    if (localtime_r(&ts.tv_sec, &tm) == nullptr) return kTimeFirst;
    // A leap second reads as the last second of its minute.
    int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    return time_from_parts(uint16_t(tm.tm_hour), uint16_t(tm.tm_min), uint16_t(sec),
                           uint16_t(ts.tv_nsec / 10000000));
  }
};

const SystemClock g_system_clock;
std::atomic<const Clock*> g_clock{nullptr};

}  // namespace

const Clock& system_clock() { return g_system_clock; }

// The pointer is stored without taking ownership, so the clock must outlive its use here; null
// brings back the system clock.
void set_clock(const Clock* clock) { g_clock.store(clock); }

const Clock& current_clock() {
  const Clock* c = g_clock.load();
  return c != nullptr ? *c : g_system_clock;
}

StandardDate date_today() { return current_clock().today(); }
StandardTime time_now() { return current_clock().now(); }

}  // namespace zano
