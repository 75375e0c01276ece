// Integers, floating-point numbers and currency amounts to and from text.
//
// Integer text: optional blanks, an optional sign, then decimal digits or hex
// digits after "$", "x", "0x" (either case), then optional blanks. Decimal
// text is range-checked; hex text may use every bit of the width ("$FFFFFFFF"
// is -1 as a 32-bit value). Float and currency text: blanks, sign, digits with
// the settings' decimal separator, an optional exponent ("E-3"), blanks; no
// thousands separators. Every routine takes its separators explicitly and
// keeps no state: thread-safe. Failures raise EConvertError with the
// platform's texts ("'%s' is not a valid integer value",
// "'%s' is not a valid floating point value").
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "rtl/text/currency.h"
#include "rtl/text/format_settings.h"

namespace rtl {

// Integer types proper: not bool and not the character types.
template <typename T>
concept IntegerValue = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                       !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
                       !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;

// Digits of `value` in `base` (10 or 16, upper case), zero-padded to `minDigits`.
std::u16string UIntToDigits(uint64_t value, unsigned base, int minDigits);
// The same digits written at `out`, which has room for them (the larger of
// `minDigits` and the digits `value` has), without a string; their count.
int WriteDigits(char16_t* out, uint64_t value, unsigned base, int minDigits);

template <IntegerValue T>
std::u16string IntToStr(T value) {
  if constexpr (std::is_signed_v<T>) {
    // The sign is put in front with insert, not with `literal + temporary`,
    // which GCC 12 warns about (-Wrestrict) where it is inlined.
    if (value < 0) return UIntToDigits(0 - static_cast<uint64_t>(value), 10, 1).insert(0, 1, u'-');
  }
  return UIntToDigits(static_cast<uint64_t>(value), 10, 1);
}

// Upper-case hex with at least `digits` digits; a negative value shows the
// two's complement of its own width (IntToHex(int32_t{-1}, 1) is "FFFFFFFF").
template <IntegerValue T>
std::u16string IntToHex(T value, int digits) {
  return UIntToDigits(static_cast<std::make_unsigned_t<T>>(value), 16, digits);
}

int32_t StrToInt(std::u16string_view s);
int64_t StrToInt64(std::u16string_view s);
int32_t StrToIntDef(std::u16string_view s, int32_t defaultValue);
int64_t StrToInt64Def(std::u16string_view s, int64_t defaultValue);
bool TryStrToInt(std::u16string_view s, int32_t& value);
bool TryStrToInt64(std::u16string_view s, int64_t& value);

// "NAN", "INF" and "-INF" (as FloatToStr writes them) are read back too.
long double StrToFloat(std::u16string_view s, const FormatSettings& settings);
bool TryStrToFloat(std::u16string_view s, long double& value, const FormatSettings& settings);
// Fails, too, when the value lies outside the range of a double.
bool TryStrToFloat(std::u16string_view s, double& value, const FormatSettings& settings);

// General form: the digits the amount needs, at most four decimals ("12.5").
std::u16string CurrToStr(Currency value, const FormatSettings& settings);
// Rounded to four decimals, ties to even; outside the range the text is invalid.
Currency StrToCurr(std::u16string_view s, const FormatSettings& settings);
bool TryStrToCurr(std::u16string_view s, Currency& value, const FormatSettings& settings);

}  // namespace rtl
