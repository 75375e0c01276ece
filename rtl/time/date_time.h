// TDateTime: the platform's date and time value.
//
// A double counting days since 1899-12-30 (0.0); the fraction is the time of
// day. For negative values the time is the fraction's absolute value, so
// -1.5 is 1899-12-29 12:00. Decoding rounds to the millisecond. Dates run
// from 0001-01-01 to 9999-12-31. Pure routines except Now/Date/Time, which
// read the local clock; all thread-safe.
#pragma once

#include <cstdint>

namespace rtl {

using TDateTime = double;

constexpr int32_t HoursPerDay = 24;
constexpr int32_t MinsPerDay = HoursPerDay * 60;
constexpr int32_t SecsPerDay = MinsPerDay * 60;
constexpr int32_t MSecsPerDay = SecsPerDay * 1000;
// Days from 0001-01-01 to 1899-12-30: day 1 of the platform's time stamps.
constexpr int32_t DateDelta = 693594;

bool IsLeapYear(uint16_t year);
// Days of `month` (1..12) in `year`; ERangeError for another month.
uint16_t DaysInAMonth(uint16_t year, uint16_t month);

// EConvertError "Invalid argument to date encode" / "... time encode" when a
// part is out of range (year 1..9999, hour < 24, minute and second < 60,
// milliseconds < 1000).
TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day);
TDateTime EncodeTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec);
bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& date);
bool TryEncodeTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec, TDateTime& time);
// Date plus time under the sign rule above (a date before 1899-12-30 takes
// the time away).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Before 0001-01-01 the date parts are 0. A value too large to count in
// milliseconds, infinity or NaN raises EInvalidOp.
// DecodeDate keeps the platform's 16-bit year, which cuts years beyond 65535;
// DecodeDateFullYear gives them whole, for callers that must tell them apart.
void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeDateFullYear(TDateTime value, int64_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec);
void DecodeDateTime(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour,
                    uint16_t& minute, uint16_t& second, uint16_t& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// The local date and time, to the millisecond.
TDateTime Now();
TDateTime Date();
TDateTime Time();

}  // namespace rtl
