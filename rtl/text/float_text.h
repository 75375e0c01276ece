// Floating-point values as text, the one place the system turns a number
// into decimal digits.
//
// Digits come from the value's 18 leading significant digits and are then
// rounded half away from zero to the requested place, as the platform's
// runtime does ("%.2f" of 0.125 is "0.13"; a double 2.345, which lies below
// 2.345, gives "2.34").
#pragma once

#include <string>

#include "rtl/text/format_settings.h"

namespace rtl {

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The platform's FloatToText: `precision` significant digits (at most 18);
// `digits` is the minimum exponent width for ffGeneral/ffExponent and the
// number of decimals for ffFixed/ffNumber/ffCurrency.
std::u16string FloatToText(long double value, TFloatFormat format, int precision, int digits,
                           const FormatSettings& settings);

// General form with 15 significant digits ("1.5", "1E20", "0.0001").
std::u16string FloatToStr(long double value, const FormatSettings& settings);
std::u16string FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                           const FormatSettings& settings);

}  // namespace rtl
