// The engine's date and time encodings and their conversion to and from the
// platform date-time (rtl::TDateTime).
//
// Engine date: a 32-bit day number in which 0001-01-01 is day 1, that is the
// platform's whole days + rtl::DateDelta (693594); NullEngineDate stands for
// no date. Engine time: milliseconds since midnight, 0 to 86399999;
// ADLNullTime for none. TADLDateTime pairs them (8 bytes: Date, then Time);
// Time = ADLNullTime is a date without a time of day. Pure and thread-safe.
#pragma once

#include <cstdint>

#include "engine/core/system/constants.h"
#include "rtl/time/date_time.h"

namespace adl {

inline constexpr int32_t ADLNullTime = -1;

struct TADLDateTime {
  int32_t Date;
  int32_t Time;
};

// 0 for the null date; EIntOverflow for a date too small to shift.
rtl::TDateTime ADLDateToDateTime(int32_t date);
// Whole days toward zero + 693594; ERangeError when that leaves 32 bits.
int32_t DateTimeToADLDate(rtl::TDateTime dateTime);
// 0 for the null time.
rtl::TDateTime ADLTimeToDateTime(int32_t time);
// The time of day in milliseconds, rounded half to even; a time that rounds
// up to midnight is 0 (of the next day).
int32_t DateTimeToADLTime(rtl::TDateTime dateTime);
// The date alone when Time is null; otherwise date and time combined the
// platform's way (the time is subtracted from a negative day).
rtl::TDateTime ADLDateTimeToDateTime(TADLDateTime value);
// Date and time of day, a time rounding up to midnight carried into Date.
TADLDateTime DateTimeToADLDateTime(rtl::TDateTime dateTime);

}  // namespace adl
