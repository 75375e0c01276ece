// Calendar routines of the date functions over TDateTime values (days since
// 1899-12-30, the time of day as the fraction), proleptic Gregorian.
// Pure and thread-safe.
#pragma once

#include <cstdint>

#include "rtl/time/date_time.h"

namespace adl {

uint16_t DateYear(rtl::TDateTime t);
uint16_t DateMonth(rtl::TDateTime t);
rtl::TDateTime DateYearStart(rtl::TDateTime t);  // January 1 of t's year
uint16_t DateDayOfYear(rtl::TDateTime t);
uint16_t DateDayOfWeekISO(rtl::TDateTime t);     // Monday = 1 .. Sunday = 7
uint16_t DateDayOfWeekSunday(rtl::TDateTime t);  // Sunday = 1 .. Saturday = 7
// The ISO 8601 week date: weeks start on Monday, week 1 holds the year's
// first Thursday.
void DateDecodeISOWeek(rtl::TDateTime t, uint16_t& year, uint16_t& week, uint16_t& dayOfWeek);
uint16_t DateISOWeek(rtl::TDateTime t);
// Weeks start on Monday; week 1 holds January 1.
uint16_t DateWeekOfYear(rtl::TDateTime t);
uint16_t TimeHour(rtl::TDateTime t);

}  // namespace adl
