// DATEADD and DATEDIFF of TADLVariant (value/variant.h).
//
// The rules are those of stepping one unit at a time (months carrying into
// years, days into months, time units into days; DateDiff counting the unit
// boundaries crossed), but every result is computed in closed form, so a
// count of two thousand million milliseconds costs no more than one. Day
// arithmetic runs on the platform's day numbers, which follow the Gregorian
// calendar from 0001-01-01 to 9999-12-31; anything beyond fails.
#include <algorithm>

#include "engine/core/value/variant.h"
#include "engine/core/system/constants.h"
#include "engine/core/value/numbers.h"
#include "rtl/time/date_time.h"
#include "rtl/base/exceptions.h"

namespace adl {
namespace {

// A date and time split into its calendar parts; the year may leave the
// calendar while a result is being worked out.
struct DateParts {
  int64_t Year;
  int64_t Month;
  int64_t Day;
  int64_t MSecOfDay;
};

int64_t UnitMSecs(TADLDatePart part) {
  switch (part) {
    case dpHOUR: return 3600000;
    case dpMINUTE: return 60000;
    case dpSECOND: return 1000;
    default: return 1;
  }
}

// Years are decoded whole: a date far beyond 9999 must fail, not come back
// as some year of the calendar.
DateParts Split(rtl::TDateTime value) {
  int64_t y;
  uint16_t m, d, h, n, s, ms;
  rtl::DecodeDateFullYear(value, y, m, d);
  rtl::DecodeTime(value, h, n, s, ms);
  return {y, m, d, ((int64_t(h) * 60 + n) * 60 + s) * 1000 + ms};
}

// The platform's day number of the date; ERangeError outside the calendar.
int64_t DayNumber(const DateParts& p) {
  if (p.Year < 1 || p.Year > 9999) rtl::RaiseRangeError();
  return static_cast<int64_t>(rtl::EncodeDate(static_cast<uint16_t>(p.Year),
                                              static_cast<uint16_t>(p.Month),
                                              static_cast<uint16_t>(p.Day)));
}

void SetDayNumber(DateParts& p, int64_t day) {
  static const int64_t first = static_cast<int64_t>(rtl::EncodeDate(1, 1, 1));
  static const int64_t last = static_cast<int64_t>(rtl::EncodeDate(9999, 12, 31));
  if (day < first || day > last) rtl::RaiseRangeError();
  uint16_t y, m, d;
  rtl::DecodeDate(static_cast<rtl::TDateTime>(day), y, m, d);
  p.Year = y;
  p.Month = m;
  p.Day = d;
}

rtl::TDateTime Join(const DateParts& p) {
  const int64_t ms = p.MSecOfDay;
  const rtl::TDateTime time = rtl::EncodeTime(
      static_cast<uint16_t>(ms / 3600000), static_cast<uint16_t>(ms / 60000 % 60),
      static_cast<uint16_t>(ms / 1000 % 60), static_cast<uint16_t>(ms % 1000));
  return rtl::ComposeDateTime(static_cast<rtl::TDateTime>(DayNumber(p)), time);
}

// Months move the year along; a day the resulting month lacks becomes its
// last day.
void AddMonths(DateParts& p, int64_t months) {
  const int64_t index = p.Year * 12 + (p.Month - 1) + months;
  p.Year = FloorDiv(index, 12);
  p.Month = index - p.Year * 12 + 1;
  if (p.Year < 1 || p.Year > 9999) rtl::RaiseRangeError();
  p.Day = std::min<int64_t>(
      p.Day, rtl::DaysInAMonth(static_cast<uint16_t>(p.Year), static_cast<uint16_t>(p.Month)));
}

DateParts Moved(DateParts p, TADLDatePart part, int64_t number) {
  switch (part) {
    case dpYEAR: AddMonths(p, number * 12); break;
    case dpQUARTER: AddMonths(p, number * 3); break;
    case dpMONTH: AddMonths(p, number); break;
    case dpDAY: SetDayNumber(p, DayNumber(p) + number); break;
    case dpWEEK: SetDayNumber(p, DayNumber(p) + number * 7); break;
    default: {
      const int64_t ms = p.MSecOfDay + number * UnitMSecs(part);
      const int64_t days = FloorDiv(ms, rtl::MSecsPerDay);
      SetDayNumber(p, DayNumber(p) + days);
      p.MSecOfDay = ms - days * rtl::MSecsPerDay;
    }
  }
  return p;
}

// Unit boundaries crossed from `a` to the later `b`.
int64_t Boundaries(const DateParts& a, const DateParts& b, TADLDatePart part,
                   rtl::TDateTime earlier) {
  const int64_t days = DayNumber(b) - DayNumber(a);
  switch (part) {
    case dpYEAR: return b.Year - a.Year;
    case dpQUARTER: return (b.Year * 4 + (b.Month - 1) / 3) - (a.Year * 4 + (a.Month - 1) / 3);
    case dpMONTH: return (b.Year * 12 + b.Month) - (a.Year * 12 + a.Month);
    case dpDAY: return days;
    case dpWEEK: {
      // Steps from Saturday to Sunday: the first comes after 1 to 7 days.
      const int64_t firstSunday = 8 - rtl::DayOfWeek(earlier);
      return days < firstSunday ? 0 : (days - firstSunday) / 7 + 1;
    }
    default: {
      const int64_t unit = UnitMSecs(part);
      return days * (rtl::MSecsPerDay / unit) + b.MSecOfDay / unit - a.MSecOfDay / unit;
    }
  }
}

// The date-time of a date value; a value holding the null date without its
// NULL flag (a record field, a cast) has no calendar date and fails.
rtl::TDateTime CalendarDateTime(const TADLVariant& value) {
  if (value.DataType() != bftTime && value.AsADLDateTime().Date == NullEngineDate) rtl::RaiseRangeError();
  return value.AsTDateTime();
}

}  // namespace

void TADLVariant::DateAdd(TADLDatePart datePart, int32_t number) {
  if (datePart == dpUNDEFINED) return;
  try {
    if (!IsDateTimeDataType()) Cast(bftDateTime);
    SetAsTDateTime(Join(Moved(Split(CalendarDateTime(*this)), datePart, number)));
  } catch (const rtl::Exception&) {
    Clear(bftUnknown);
  }
}

void TADLVariant::DateDiff(TADLDatePart datePart, TADLVariant& startDate, TADLVariant& endDate) {
  if (datePart == dpUNDEFINED) return;
  try {
    for (TADLVariant* date : {&startDate, &endDate})
      if (!date->IsDateTimeDataType()) date->Cast(bftDateTime);
    const bool swapped = startDate.Compare(endDate, false, false, false) == cmprGreater;
    const rtl::TDateTime earlier = CalendarDateTime(swapped ? endDate : startDate);
    const rtl::TDateTime later = CalendarDateTime(swapped ? startDate : endDate);
    const int64_t count = Boundaries(Split(earlier), Split(later), datePart, earlier);
    if (count > INT32_MAX || count < INT32_MIN) rtl::RaiseRangeError();
    Clear(bftSignedInt32);
    SetAsInteger(static_cast<int32_t>(swapped ? -count : count));
  } catch (const rtl::Exception&) {
    Clear(bftUnknown);
  }
}

}  // namespace adl
