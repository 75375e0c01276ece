/*
 * Translates between the engine's day numbers and milliseconds and the platform's fractional days.
 * Dates are shifted by rtl::DateDelta, times are scaled by the milliseconds in a day, and the
 * combined functions build on the single ones. Values that cannot be represented raise platform
 * errors.
 */
#include "engine/core/value/date_time.h"

#include <cmath>

#include "rtl/base/exceptions.h"

namespace adl {
namespace {

// Milliseconds of the time of day, rounded half to even; may be a whole day.
int64_t RoundedTimeOfDay(rtl::TDateTime dateTime) {
  if (!std::isfinite(dateTime)) rtl::RaiseRangeError();
  // The sign is dropped: -2.75 has the time 0.75, or 64800000 ms.
  const double fraction = std::fabs(dateTime - std::trunc(dateTime));
  return static_cast<int64_t>(std::nearbyint(fraction * rtl::MSecsPerDay));
}

}  // namespace

rtl::TDateTime ADLDateToDateTime(int32_t date) {
  if (date == NullEngineDate) return 0;
  // Checked first because the subtraction below would overflow 32 bits.
  if (date < NullEngineDate + rtl::DateDelta) rtl::RaiseIntOverflow();
  return static_cast<double>(date - rtl::DateDelta);
}

int32_t DateTimeToADLDate(rtl::TDateTime dateTime) {
  const double days = std::trunc(dateTime) + rtl::DateDelta;
  // Negated so that NaN fails too.
  if (!(days >= INT32_MIN && days <= INT32_MAX)) rtl::RaiseRangeError();
  return static_cast<int32_t>(days);
}

rtl::TDateTime ADLTimeToDateTime(int32_t time) {
  if (time == ADLNullTime) return 0;
  const double days = static_cast<double>(time) / rtl::MSecsPerDay;
  // Drops whole days: 90000000 ms gives one hour.
  return days - std::trunc(days);
}

int32_t DateTimeToADLTime(rtl::TDateTime dateTime) {
  return static_cast<int32_t>(RoundedTimeOfDay(dateTime) % rtl::MSecsPerDay);
}

rtl::TDateTime ADLDateTimeToDateTime(TADLDateTime value) {
  const rtl::TDateTime date = ADLDateToDateTime(value.Date);
  if (value.Time == ADLNullTime) return date;
  return rtl::ComposeDateTime(date, ADLTimeToDateTime(value.Time));
}

TADLDateTime DateTimeToADLDateTime(rtl::TDateTime dateTime) {
  TADLDateTime result{DateTimeToADLDate(dateTime), 0};
  const int64_t time = RoundedTimeOfDay(dateTime);
  if (time < rtl::MSecsPerDay) {
    result.Time = static_cast<int32_t>(time);
  } else {
    // Checked before the increment, which would overflow.
    if (result.Date == INT32_MAX) rtl::RaiseRangeError();
    ++result.Date;
  }
  return result;
}

}  // namespace adl
