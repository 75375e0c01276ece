/*
 * Breaks a day count into calendar parts by decoding it with the rtl routines and counting whole
 * days from January 1. Both week numberings reckon weekdays Monday first and differ in how they
 * treat the days around New Year. Nothing is stored between calls.
 */
#include "engine/expr/date/calendar.h"

#include <cmath>

namespace adl {

namespace {

int32_t DaysSince(rtl::TDateTime t, rtl::TDateTime start) { return static_cast<int32_t>(std::trunc(t - start)); }

}  // namespace

uint16_t DateYear(rtl::TDateTime t) {
  uint16_t year, month, day;
  rtl::DecodeDate(t, year, month, day);
  return year;
}

uint16_t DateMonth(rtl::TDateTime t) {
  uint16_t year, month, day;
  rtl::DecodeDate(t, year, month, day);
  return month;
}

rtl::TDateTime DateYearStart(rtl::TDateTime t) { return rtl::EncodeDate(DateYear(t), 1, 1); }

uint16_t DateDayOfYear(rtl::TDateTime t) { return static_cast<uint16_t>(DaysSince(t, DateYearStart(t)) + 1); }

uint16_t DateDayOfWeekSunday(rtl::TDateTime t) { return static_cast<uint16_t>(rtl::DayOfWeek(t)); }

uint16_t DateDayOfWeekISO(rtl::TDateTime t) {
  const int sunday = rtl::DayOfWeek(t);
  return static_cast<uint16_t>(sunday == 1 ? 7 : sunday - 1);
}

void DateDecodeISOWeek(rtl::TDateTime t, uint16_t& year, uint16_t& week, uint16_t& dayOfWeek) {
  uint16_t month, day;
  rtl::DecodeDate(t, year, month, day);
  dayOfWeek = DateDayOfWeekISO(t);
  const rtl::TDateTime january1 = rtl::EncodeDate(year, 1, 1);
  int32_t n = DaysSince(t, january1) + 1;
  const int32_t c = DateDayOfWeekISO(january1);
  // A year starting Friday to Sunday leaves its first days to the week of
  // the year before.
  n += c >= 5 ? c - 8 : c - 1;
  // Friday, 1 January 2021 gives c = 5 and n = 1 - 3 = -2, so December 31, 2020 is decoded
  // instead. Its weekday goes to ignored because dayOfWeek already holds that of t.
  if (n < 1) {
    uint16_t ignored;
    DateDecodeISOWeek(rtl::EncodeDate(static_cast<uint16_t>(year - 1), 12, 31), year, week, ignored);
    return;
  }
  week = static_cast<uint16_t>(n / 7 + (n % 7 != 0 ? 1 : 0));
  if (week >= 53) {
    // December 31 has January 1's weekday, or the next one in a leap year; Monday to Wednesday
    // puts it in week 1 of the next year.
    int32_t december31 = c + (rtl::IsLeapYear(year) ? 1 : 0);
    if (december31 == 8) december31 = 1;
    if (december31 >= 1 && december31 <= 3) {
      ++year;
      week = 1;
    }
  }
}

uint16_t DateISOWeek(rtl::TDateTime t) {
  uint16_t year, week, dayOfWeek;
  DateDecodeISOWeek(t, year, week, dayOfWeek);
  return week;
}

uint16_t DateWeekOfYear(rtl::TDateTime t) {
  const rtl::TDateTime january1 = DateYearStart(t);
  const int32_t d = DaysSince(t, january1) + 1;
  const int32_t c = DateDayOfWeekISO(january1);
  // With January 1 on a Sunday, c = 7: day 1 gives 1 + 6 / 7 = 1 and day 2 gives 1 + 7 / 7 = 2.
  return static_cast<uint16_t>(1 + (d - 2 + c) / 7);
}

uint16_t TimeHour(rtl::TDateTime t) {
  uint16_t hour, minute, second, msec;
  rtl::DecodeTime(t, hour, minute, second, msec);
  return hour;
}

}  // namespace adl
