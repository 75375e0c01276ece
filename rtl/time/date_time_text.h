// Dates and times to and from text under an explicit FormatSettings.
//
// FormatDateTime pattern letters (case-insensitive; a run of one letter is
// one specifier): d dd (day), ddd dddd (short/long day name), ddddd dddddd
// (short/long date format), m mm (month; minutes right after an h or hh
// specifier), mmm mmmm (month names), yy yyyy, h hh, n nn, s ss, z zzz,
// t tt (short/long time format), c (short date, then long time unless it is
// midnight), am/pm a/p (12-hour clock, the marker written in the pattern's
// case), ampm (the settings' AM/PM texts); "/" and ":" are the settings'
// separators; text in '...' or "..." is copied. An empty pattern means "c".
//
// Reading: a date is two or three numbers between date separators, in the
// order of the short date format (two numbers: the current year); a
// two-digit year falls in the 100 years from 50 years before the current one.
// A time is hour [":" minute [":" second ["." milliseconds]]] (the settings'
// separators) with an optional AM/PM marker. Blanks between the parts are
// allowed. Failures raise EConvertError ("'%s' is not a valid date", "... time",
// "... date and time"). All routines are thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "rtl/time/date_time.h"
#include "rtl/text/format_settings.h"

namespace rtl {

std::u16string FormatDateTime(std::u16string_view pattern, TDateTime value,
                              const FormatSettings& settings);

std::u16string DateToStr(TDateTime value, const FormatSettings& settings);      // short date
std::u16string TimeToStr(TDateTime value, const FormatSettings& settings);      // long time
std::u16string DateTimeToStr(TDateTime value, const FormatSettings& settings);  // "c"

TDateTime StrToDate(std::u16string_view s, const FormatSettings& settings);
TDateTime StrToTime(std::u16string_view s, const FormatSettings& settings);
// A date with an optional time after it, or a time alone.
TDateTime StrToDateTime(std::u16string_view s, const FormatSettings& settings);
bool TryStrToDate(std::u16string_view s, TDateTime& value, const FormatSettings& settings);
bool TryStrToTime(std::u16string_view s, TDateTime& value, const FormatSettings& settings);
bool TryStrToDateTime(std::u16string_view s, TDateTime& value, const FormatSettings& settings);

}  // namespace rtl
