#include "rtl/time/date_time.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "rtl/base/exceptions.h"
#include "rtl/base/system.h"

namespace rtl {
namespace {

constexpr int32_t kDaysPer400Years = 146097;
constexpr int32_t kDaysPer100Years = 36524;
constexpr int32_t kDaysPer4Years = 1461;

// A value as whole days (1 = 0001-01-01) and milliseconds of the day, as the
// platform's time stamp has it.
struct TimeStamp {
  int64_t Date;
  int32_t Time;
};

// The calendar date of a time stamp.
void DecodeStampDate(const TimeStamp& stamp, int64_t& year, uint16_t& month, uint16_t& day) {
  int64_t days = stamp.Date - 1;  // 0 = 0001-01-01
  if (days < 0) {
    year = month = day = 0;
    return;
  }
  int64_t y = 1 + 400 * (days / kDaysPer400Years);
  days %= kDaysPer400Years;
  int64_t centuries = std::min<int64_t>(days / kDaysPer100Years, 3);  // the 400th year is a leap year
  y += 100 * centuries;
  days -= centuries * kDaysPer100Years;
  y += 4 * (days / kDaysPer4Years);
  days %= kDaysPer4Years;
  int64_t years = std::min<int64_t>(days / 365, 3);  // the 4th year is a leap year
  y += years;
  days -= years * 365;
  year = y;
  // Leap years repeat every 400 years, so the month lengths of the year
  // within its cycle serve any year.
  const auto cycleYear = static_cast<uint16_t>((y - 1) % 400 + 1);
  // The days of the year before each month, a leap day after February.
  static constexpr int64_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int64_t leapDay = IsLeapYear(cycleYear) ? 1 : 0;
  auto daysBefore = [leapDay](int64_t m) { return kDaysBefore[m - 1] + (m > 2 ? leapDay : 0); };
  // No month has more than 32 days, so this month is never past the day's;
  // the grid decodes a date for each one it shows.
  int64_t m = days / 32 + 1;
  while (m < 12 && days >= daysBefore(m + 1)) ++m;
  month = static_cast<uint16_t>(m);
  day = static_cast<uint16_t>(days - daysBefore(m) + 1);
}

// The time of day of a time stamp.
void DecodeStampTime(const TimeStamp& stamp, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec) {
  const int32_t ms = stamp.Time;
  hour = static_cast<uint16_t>(ms / 3600000);
  minute = static_cast<uint16_t>(ms / 60000 % 60);
  second = static_cast<uint16_t>(ms / 1000 % 60);
  msec = static_cast<uint16_t>(ms % 1000);
}

TimeStamp ToTimeStamp(TDateTime value) {
  long double ms = std::nearbyint(static_cast<long double>(value) * MSecsPerDay);
  if (!(std::fabs(ms) < 0x1p62L)) RaiseInvalidOp();  // also NaN
  int64_t total = static_cast<int64_t>(ms);
  // Division truncates toward zero: the time is the fraction's absolute value.
  return {total / MSecsPerDay + DateDelta, static_cast<int32_t>(std::llabs(total) % MSecsPerDay)};
}

std::mutex& NowMutex() {
  static std::mutex m;
  return m;
}
std::function<double()>& NowSource() {
  static std::function<double()> source;
  return source;
}
// Whether a source replaces the clock, so that reading the clock takes no
// lock.
std::atomic<bool> NowSourceSet{false};

TDateTime ClockNow() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  // A leap second (:60) counts as :59.
  return ComposeDateTime(
      EncodeDate(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                 static_cast<uint16_t>(local.tm_mday)),
      EncodeTime(static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                 static_cast<uint16_t>(std::min(local.tm_sec, 59)),
                 static_cast<uint16_t>(now.tv_nsec / 1000000)));
}

}  // namespace

void SetNowSource(std::function<double()> source) {
  std::lock_guard lock(NowMutex());
  NowSource() = std::move(source);
  NowSourceSet.store(static_cast<bool>(NowSource()), std::memory_order_release);
}

bool IsLeapYear(uint16_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

uint16_t DaysInAMonth(uint16_t year, uint16_t month) {
  static constexpr uint16_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) RaiseRangeError();
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInAMonth(year, month))
    return false;
  int32_t dayOfYear = day;
  for (uint16_t m = 1; m < month; ++m) dayOfYear += DaysInAMonth(year, m);
  int32_t y = year - 1;
  date = y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - DateDelta;
  return true;
}

bool TryEncodeTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec, TDateTime& time) {
  if (hour >= HoursPerDay || minute >= 60 || second >= 60 || msec >= 1000) return false;
  time = (hour * 3600000 + minute * 60000 + second * 1000 + msec) / static_cast<double>(MSecsPerDay);
  return true;
}

TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day) {
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date)) throw EConvertError(u"Invalid argument to date encode");
  return date;
}

TDateTime EncodeTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec) {
  TDateTime time;
  if (!TryEncodeTime(hour, minute, second, msec, time))
    throw EConvertError(u"Invalid argument to time encode");
  return time;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day) {
  int64_t fullYear = 0;
  DecodeDateFullYear(value, fullYear, month, day);
  year = static_cast<uint16_t>(fullYear);
}

void DecodeDateFullYear(TDateTime value, int64_t& year, uint16_t& month, uint16_t& day) {
  DecodeStampDate(ToTimeStamp(value), year, month, day);
}

void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec) {
  DecodeStampTime(ToTimeStamp(value), hour, minute, second, msec);
}

void DecodeDateTime(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour,
                    uint16_t& minute, uint16_t& second, uint16_t& msec) {
  // The value is rounded to its time stamp once for both halves.
  const TimeStamp stamp = ToTimeStamp(value);
  int64_t fullYear = 0;
  DecodeStampDate(stamp, fullYear, month, day);
  year = static_cast<uint16_t>(fullYear);
  DecodeStampTime(stamp, hour, minute, second, msec);
}

int DayOfWeek(TDateTime value) {
  // Time stamp day 1, 0001-01-01, was a Monday.
  return static_cast<int>((ToTimeStamp(value).Date % 7 + 7) % 7) + 1;
}

TDateTime Now() {
  if (NowSourceSet.load(std::memory_order_acquire)) {
    std::lock_guard lock(NowMutex());
    if (NowSource()) return NowSource()();
  }
  return ClockNow();
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  TDateTime now = Now();
  return now - std::trunc(now);
}

}  // namespace rtl
