/*
 * Turns text into integers, floating-point values and currency amounts, and integers and currency
 * back into digits. Integers are scanned and range-checked in one pass. Floats and currency share
 * ScanDecimal, which keeps the decimal digits exact, so that rounding happens once, in the target
 * type. The Try functions report failure by their result and leave the target untouched; the StrTo
 * functions wrap them and raise an error or return a default.
 */
#include "rtl/text/number_text.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "rtl/base/exceptions.h"
#include "rtl/text/format.h"
#include "rtl/text/text_case.h"

namespace rtl {
namespace {

// Blanks around numbers are spaces, as the platform's number scanner has them.
std::size_t SkipBlanks(std::u16string_view s, std::size_t i) {
  while (i < s.size() && s[i] == u' ') ++i;
  return i;
}

// Reads an optional sign at s[i]; true for "-".
bool ScanSign(std::u16string_view s, std::size_t& i) {
  // At most one sign is taken: "--5" stops at the second one and fails for want of a digit, and so
  // does "- 5" at the blank.
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) return s[i++] == u'-';
  return false;
}

int DigitValue(char16_t c, unsigned base) {
  int v = -1;
  if (c >= u'0' && c <= u'9') v = c - u'0';
  else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
  else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
  // A digit too large for the base counts as no digit, so "1A" in base 10 stops at the "A" and
  // fails as trailing text.
  return v < static_cast<int>(base) ? v : -1;
}

// Integer text of `bits` (32 or 64) bits; see the header for the syntax.
bool ScanInteger(std::u16string_view s, int bits, int64_t& out) {
  std::size_t i = SkipBlanks(s, 0);
  bool negative = ScanSign(s, i);
  unsigned base = 10;
  if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // Hex may fill the width's bits; decimal stays within the signed range.
  const uint64_t signBit = uint64_t{1} << (bits - 1);
  // For 32 bits the limit is 4294967295 in hex, 2147483648 after a minus sign and 2147483647
  // otherwise.
  const uint64_t limit = base == 16 ? signBit + (signBit - 1) : negative ? signBit : signBit - 1;
  uint64_t value = 0;
  std::size_t digits = 0;
  for (int d; i < s.size() && (d = DigitValue(s[i], base)) >= 0; ++i, ++digits) {
    // Tested before multiplying, so that value never wraps. With limit 2147483647 and value
    // 214748364, a 7 still passes, while an 8 lowers the quotient to 214748363 and fails.
    if (value > (limit - d) / base) return false;
    value = value * base + d;
  }
  // A lone sign or hex prefix has no digits and is invalid, as is anything but blanks behind the
  // number.
  if (digits == 0 || SkipBlanks(s, i) != s.size()) return false;
  if (negative) value = 0 - value;  // two's complement, wrapping as the platform does for hex
  // The cast to uint32_t drops the upper half, which the negation may have filled, and int32_t
  // then extends the sign: "-$FFFFFFFF" gives 1.
  out = bits == 32 ? static_cast<int32_t>(static_cast<uint32_t>(value)) : static_cast<int64_t>(value);
  return true;
}

// A decimal number as scanned: Digits (ASCII, leading zeros dropped; empty
// for zero) × 10^Exponent.
struct DecimalNumber {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

// Beyond this any exponent over- or underflows every type; clamping keeps the
// arithmetic below in range.
constexpr int kExponentClamp = 100000;

// Expects a fresh `out`, since digits and exponent are added to what it holds. "0.050" becomes
// Digits "50" and Exponent -3: each fraction digit lowers the exponent, even a leading zero that
// is not stored.
bool ScanDecimal(std::u16string_view s, char16_t decimalSeparator, DecimalNumber& out) {
  std::size_t i = SkipBlanks(s, 0);
  out.Negative = ScanSign(s, i);
  std::size_t mantissaDigits = 0;
  bool inFraction = false;
  for (; i < s.size(); ++i) {
    // A second separator is not skipped; it ends the mantissa and makes the text invalid.
    if (s[i] == decimalSeparator && !inFraction) {
      inFraction = true;
      continue;
    }
    if (s[i] < u'0' || s[i] > u'9') break;
    ++mantissaDigits;
    if (inFraction) --out.Exponent;
    if (s[i] != u'0' || !out.Digits.empty()) out.Digits += static_cast<char>(s[i]);
  }
  // Counts zeros too, unlike Digits, so "0" is valid while a lone separator is not; "5." and ".5"
  // both pass.
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
    ++i;
    bool negativeExponent = ScanSign(s, i);
    int exponent = 0;
    std::size_t exponentDigits = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i, ++exponentDigits)
      exponent = std::min(exponent * 10 + (s[i] - u'0'), kExponentClamp);
    if (exponentDigits == 0) return false;
    out.Exponent = std::clamp(out.Exponent + (negativeExponent ? -exponent : exponent),
                              -kExponentClamp, kExponentClamp);
  }
  return SkipBlanks(s, i) == s.size();
}

// The texts FloatToText writes for the values that have no digits.
bool ScanSpecialFloat(std::u16string_view s, long double& value) {
  std::size_t begin = SkipBlanks(s, 0);
  std::size_t end = s.size();
  while (end > begin && s[end - 1] == u' ') --end;
  // Upper-casing makes the match ignore case, so "nan" is read as well.
  std::u16string word = WideUpperCase(s.substr(begin, end - begin));
  if (word == u"NAN") value = std::numeric_limits<long double>::quiet_NaN();
  else if (word == u"INF" || word == u"+INF") value = std::numeric_limits<long double>::infinity();
  else if (word == u"-INF") value = -std::numeric_limits<long double>::infinity();
  else return false;
  return true;
}

// Made once, on first use, and kept for the life of the process. With it, parsing does not depend
// on the locale the process has set.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

// The unnamed last parameter only selects the overload by type. A double is thus parsed directly
// instead of being rounded to long double first and then a second time.
long double Parse(const char* text, char** end, long double) { return strtold_l(text, end, CLocale()); }
double Parse(const char* text, char** end, double) { return strtod_l(text, end, CLocale()); }

// Float text into T, correctly rounded; an overflow of T fails, an
// underflow gives the nearest denormal or zero.
template <typename T>
bool TryTextToFloat(std::u16string_view s, T& value, const FormatSettings& settings) {
  long double special;
  if (ScanSpecialFloat(s, special)) {
    value = static_cast<T>(special);
    return true;
  }
  DecimalNumber number;
  if (!ScanDecimal(s, settings.DecimalSeparator, number)) return false;
  // The number is rebuilt without any separator: "-1,50" with a comma as DecimalSeparator becomes
  // "-150e-2". The sign is kept for zero, too.
  std::string text = number.Negative ? "-" : "";
  text += number.Digits.empty() ? "0" : number.Digits;
  text += 'e';
  text += std::to_string(number.Exponent);
  T result = Parse(text.c_str(), nullptr, T{});
  if (std::isinf(result)) return false;
  value = result;
  return true;
}

// digits × 10^exponent, rounded to an integer with ties to even, or false
// when it exceeds `limit`.
bool RoundToInteger(const std::string& digits, int exponent, uint64_t limit, uint64_t& out) {
  const long size = static_cast<long>(digits.size());
  const long intLength = size + exponent;  // digits before the point; <= 0 below 1
  if (intLength > std::numeric_limits<uint64_t>::digits10 + 1) return false;
  // Positions outside the stored digits read as 0, which supplies the zeros a positive exponent
  // appends and those between the point and the first digit of a small fraction.
  auto digitAt = [&](long p) -> unsigned { return p >= 0 && p < size ? digits[p] - '0' : 0; };
  uint64_t value = 0;
  for (long p = 0; p < intLength; ++p) {
    unsigned d = digitAt(p);
    if (value > (limit - d) / 10) return false;
    value = value * 10 + d;
  }
  // The first dropped digit decides, and the rest matters only at exactly 5. As currency,
  // "0.00015" gives value 1 with 5 dropped and rounds up to 2, as 1 is odd; "0.00025" stays at 2.
  unsigned dropped = digitAt(intLength);
  bool restNonZero = false;
  for (long p = std::max(intLength + 1, 0L); p < size && !restNonZero; ++p) restNonZero = digits[p] != '0';
  if (dropped > 5 || (dropped == 5 && (restNonZero || value % 2 == 1))) {
    // Rounding up may itself step over the limit, which the loop above could not see.
    if (value == limit) return false;
    ++value;
  }
  out = value;
  return true;
}

[[noreturn]] void RaiseInvalid(const char16_t* text, std::u16string_view s) {
  throw EConvertError(Format(text, {s}));
}

constexpr const char16_t* kInvalidInteger = u"'%s' is not a valid integer value";
constexpr const char16_t* kInvalidFloat = u"'%s' is not a valid floating point value";

}  // namespace

// A uint64_t has at most 64 binary digits.
constexpr int kMostDigits = 64;

// Beyond the buffer's size the padding goes into the string instead; minDigits - count is then
// positive, as count is at most 64.
std::u16string UIntToDigits(uint64_t value, unsigned base, int minDigits) {
  char16_t digits[kMostDigits];
  // The usual case, padded within the buffer: the string is made once.
  if (minDigits <= kMostDigits)
    return std::u16string(digits, static_cast<std::size_t>(WriteDigits(digits, value, base, minDigits)));
  const int count = WriteDigits(digits, value, base, 0);
  std::u16string s(static_cast<std::size_t>(minDigits - count), u'0');
  s.append(digits, static_cast<std::size_t>(count));
  return s;
}

// The remainders come lowest digit first, hence the reversed buffer. Zero still yields one digit
// because the loop runs before its test. 31 in base 16 with minDigits 4 gives "001F" and returns
// 4.
int WriteDigits(char16_t* out, uint64_t value, unsigned base, int minDigits) {
  char16_t reversed[kMostDigits];
  int count = 0;
  do {
    reversed[count++] = u"0123456789ABCDEF"[value % base];
    value /= base;
  } while (value != 0);
  int written = 0;
  for (; written < minDigits - count; ++written) out[written] = u'0';
  while (count > 0) out[written++] = reversed[--count];
  return written;
}

bool TryStrToInt(std::u16string_view s, int32_t& value) {
  int64_t v;
  if (!ScanInteger(s, 32, v)) return false;
  // Loses nothing, as ScanInteger has already held the value to 32 bits.
  value = static_cast<int32_t>(v);
  return true;
}

bool TryStrToInt64(std::u16string_view s, int64_t& value) { return ScanInteger(s, 64, value); }

int32_t StrToInt(std::u16string_view s) {
  int32_t v;
  // RaiseInvalid does not return, so v is never read unset.
  if (!TryStrToInt(s, v)) RaiseInvalid(kInvalidInteger, s);
  return v;
}

int64_t StrToInt64(std::u16string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) RaiseInvalid(kInvalidInteger, s);
  return v;
}

int32_t StrToIntDef(std::u16string_view s, int32_t defaultValue) {
  int32_t v;
  return TryStrToInt(s, v) ? v : defaultValue;
}

int64_t StrToInt64Def(std::u16string_view s, int64_t defaultValue) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : defaultValue;
}

bool TryStrToFloat(std::u16string_view s, long double& value, const FormatSettings& settings) {
  return TryTextToFloat(s, value, settings);
}

bool TryStrToFloat(std::u16string_view s, double& value, const FormatSettings& settings) {
  return TryTextToFloat(s, value, settings);
}

long double StrToFloat(std::u16string_view s, const FormatSettings& settings) {
  long double v;
  if (!TryStrToFloat(s, v, settings)) RaiseInvalid(kInvalidFloat, s);
  return v;
}

std::u16string CurrToStr(Currency value, const FormatSettings& settings) {
  bool negative = value.Scaled < 0;
  // Negating as unsigned also works for the lowest int64_t, which has no positive counterpart.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value.Scaled) : value.Scaled;
  std::u16string s = negative ? u"-" : u"";
  s += UIntToDigits(magnitude / Currency::Scale, 10, 1);
  if (uint64_t fraction = magnitude % Currency::Scale) {
    // Padding to four digits keeps the zeros behind the point: Scaled 50500 leaves the fraction
    // 500, written "0500" and trimmed to "05", giving "5.05". The fraction is not zero here, so
    // the trim always leaves a digit.
    std::u16string decimals = UIntToDigits(fraction, 10, 4);
    decimals.erase(decimals.find_last_not_of(u'0') + 1);
    s += settings.DecimalSeparator + decimals;
  }
  return s;
}

bool TryStrToCurr(std::u16string_view s, Currency& value, const FormatSettings& settings) {
  DecimalNumber number;
  if (!ScanDecimal(s, settings.DecimalSeparator, number)) return false;
  const uint64_t signBit = uint64_t{1} << 63;
  uint64_t scaled;
  // Adding 4 to the exponent counts in ten-thousandths, the unit of Scaled, without touching the
  // digits. The negative side may reach one unit further, as int64_t does.
  if (!RoundToInteger(number.Digits, number.Exponent + 4, number.Negative ? signBit : signBit - 1,
                      scaled))
    return false;
  value.Scaled = static_cast<int64_t>(number.Negative ? 0 - scaled : scaled);
  return true;
}

Currency StrToCurr(std::u16string_view s, const FormatSettings& settings) {
  Currency v;
  // Currency shares the floating-point message; "INF" and "NAN" end here as well, since
  // ScanDecimal finds no digit in them.
  if (!TryStrToCurr(s, v, settings)) RaiseInvalid(kInvalidFloat, s);
  return v;
}

}  // namespace rtl
