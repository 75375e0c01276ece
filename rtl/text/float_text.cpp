/*
 * Turns a floating-point value into text in two stages. ToDecimal produces rounded decimal digits
 * with an exponent, and the layout helpers then place separators, exponent, sign and currency mark
 * around them. FloatToText handles NaN and infinities, clamps its limits and picks the layout.
 * Rounding belongs to ToDecimal alone, so the layout helpers can take the digits as final.
 */
#include "rtl/text/float_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rtl {
namespace {

constexpr int kMaxDigits = 18;

// value = 0.Digits * 10^Exponent; Digits has no trailing zeros and is empty
// for zero.
struct DecimalForm {
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;
};

// Rounds `value` to at most `precision` significant digits and, when
// `decimals` >= 0, to `decimals` places after the point.
DecimalForm ToDecimal(long double value, int precision, int decimals) {
  DecimalForm d;
  if (value == 0) return d;
  d.Negative = std::signbit(value);
  char buffer[64];
  // One digit before the point and 17 after it make the 18 significant digits that the rounding
  // below works on.
  std::snprintf(buffer, sizeof buffer, "%.*Le", kMaxDigits - 1, std::fabs(value));
  // buffer: "d.ddddddddddddddddde[+-]xx"
  std::string digits;
  const char* p = buffer;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  // The printed form has one digit before the point and DecimalForm has none, hence the extra 1:
  // 123.45 prints with e+02 and gets Exponent 3, meaning 0.12345 * 10^3.
  int exponent = std::atoi(p + 1) + 1;

  int keep = std::min(precision, kMaxDigits);
  // Places after the point become a count of leading digits: 123.456 with 2 decimals keeps 3 + 2 =
  // 5 digits, while 0.005 (Exponent -2) keeps none.
  if (decimals >= 0) keep = std::min(keep, exponent + decimals);
  // The value is below a tenth of the last place asked for, so it cannot round up to it.
  if (keep < 0) return DecimalForm{};
  bool roundUp = keep < static_cast<int>(digits.size()) && digits[keep] >= '5';
  digits.resize(keep);
  if (roundUp) {
    // The carry runs left through the nines. 9.996 with 2 decimals keeps "999", which turns to
    // "000"; the leading 1 then gives "100" with Exponent 2, that is 10.00.
    int i = keep - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      // Every kept digit was a nine (or none was kept): the carry leads.
      digits.insert(digits.begin(), '1');
      // Drops the extra zero so that the length stays at keep. With keep 0 the new 1 is the whole
      // result: 0.005 at 2 decimals becomes 0.01.
      if (keep > 0) digits.pop_back();
      ++exponent;
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // A fresh form also drops the sign, so -0.001 at 2 decimals reads "0.00" and not "-0.00".
  if (digits.empty()) return DecimalForm{};
  d.Exponent = exponent;
  d.Digits = std::move(digits);
  return d;
}

// Positions outside Digits read as zero. This supplies both the trailing zeros that ToDecimal
// strips and, for a negative index, the zeros between the point and the first digit.
char16_t DigitAt(const DecimalForm& d, int i) {
  return i >= 0 && i < static_cast<int>(d.Digits.size()) ? static_cast<char16_t>(d.Digits[i]) : u'0';
}

std::u16string ExponentText(int exponent, int minWidth, bool plusSign) {
  std::u16string s;
  if (exponent < 0) s += u'-';
  else if (plusSign) s += u'+';
  std::string n = std::to_string(std::abs(exponent));
  if (static_cast<int>(n.size()) < minWidth) n.insert(0, minWidth - n.size(), '0');
  for (char c : n) s += static_cast<char16_t>(c);
  return s;
}

// Integer part and `decimals` places of a rounded value, without sign.
std::u16string FixedText(const DecimalForm& d, int decimals, char16_t thousands,
                         const FormatSettings& settings) {
  std::u16string s;
  // At least one place, so that 0.5 is written with a leading zero.
  int intDigits = std::max(d.Exponent, 1);
  for (int i = 0; i < intDigits; ++i) {
    int pos = d.Exponent - intDigits + i;  // digit index into Digits
    // A separator goes in where the number of integer digits still to come is a multiple of three:
    // 1234 gets it before the 2.
    if (thousands && i > 0 && (intDigits - i) % 3 == 0) s += thousands;
    s += d.Exponent > 0 ? DigitAt(d, pos) : u'0';
  }
  if (decimals > 0) {
    s += settings.DecimalSeparator;
    // For 0.05 (Digits "5", Exponent -1) the indexes are -1 and 0, giving "05".
    for (int i = 0; i < decimals; ++i) s += DigitAt(d, d.Exponent + i);
  }
  return s;
}

// The number arrives without a sign; for negative amounts the chosen pattern adds it. With "$",
// NegCurrFormat 1 makes "-$1.50" and 0 makes "($1.50)".
std::u16string CurrencyText(std::u16string number, bool negative, const FormatSettings& s) {
  const std::u16string& c = s.CurrencyString;
  if (!negative) {
    switch (s.CurrencyFormat) {
      case 0: return c + number;
      case 1: return number + c;
      case 2: return c + u" " + number;
      default: return number + u" " + c;
    }
  }
  switch (s.NegCurrFormat) {
    case 0: return u"(" + c + number + u")";
    case 1: return u"-" + c + number;
    case 2: return c + u"-" + number;
    case 3: return c + number + u"-";
    case 4: return u"(" + number + c + u")";
    case 5: return u"-" + number + c;
    case 6: return number + u"-" + c;
    case 7: return number + c + u"-";
    case 8: return u"-" + number + u" " + c;
    case 9: return u"-" + c + u" " + number;
    case 10: return number + u" " + c + u"-";
    case 11: return c + u" " + number + u"-";
    case 12: return c + u" -" + number;
    case 13: return number + u"- " + c;
    case 14: return u"(" + c + u" " + number + u")";
    default: return u"(" + number + u" " + c + u")";
  }
}

}  // namespace

std::u16string FloatToText(long double value, TFloatFormat format, int precision, int digits,
                           const FormatSettings& settings) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  // The lower bound guarantees a leading digit to print; the upper one is all that ToDecimal can
  // deliver.
  precision = std::clamp(precision, 1, kMaxDigits);
  digits = std::clamp(digits, 0, kMaxDigits);

  switch (format) {
    case ffGeneral: {
      DecimalForm d = ToDecimal(value, precision, -1);
      if (d.Digits.empty()) return u"0";
      std::u16string s = d.Negative ? u"-" : u"";
      // Plain notation holds while the integer part fits the precision and the value is not too
      // small: 0.0001 (Exponent -3) stays plain, 0.00001 becomes 1E-5.
      if (d.Exponent > precision || d.Exponent < -3) {
        s += DigitAt(d, 0);
        if (d.Digits.size() > 1) {
          s += settings.DecimalSeparator;
          for (std::size_t i = 1; i < d.Digits.size(); ++i) s += static_cast<char16_t>(d.Digits[i]);
        }
        return s + u"E" + ExponentText(d.Exponent - 1, std::min(digits, 4), false);
      }
      // Only the digits present right of the point are shown: 1.5 gives 1, and 1500 (Digits "15",
      // Exponent 4) gives 0.
      int decimals = std::max(0, static_cast<int>(d.Digits.size()) - d.Exponent);
      return s + FixedText(d, decimals, 0, settings);
    }
    case ffExponent: {
      DecimalForm d = ToDecimal(value, precision, -1);
      std::u16string s = d.Negative ? u"-" : u"";
      s += DigitAt(d, 0);
      if (precision > 1) {
        s += settings.DecimalSeparator;
        for (int i = 1; i < precision; ++i) s += DigitAt(d, i);
      }
      // Zero has no digits and must show exponent 0, not the -1 the subtraction would give.
      int exponent = d.Digits.empty() ? 0 : d.Exponent - 1;
      return s + u"E" + ExponentText(exponent, std::min(digits, 4), true);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      DecimalForm probe = ToDecimal(value, kMaxDigits, -1);
      // More integer digits than the precision allows switches to the general form; currency keeps
      // its layout at any size.
      if (probe.Exponent > precision && format != ffCurrency)
        return FloatToText(value, ffGeneral, precision, 0, settings);
      DecimalForm d = ToDecimal(value, kMaxDigits, digits);
      char16_t thousands = format == ffFixed ? 0 : settings.ThousandSeparator;
      std::u16string number = FixedText(d, digits, thousands, settings);
      if (format == ffCurrency) return CurrencyText(std::move(number), d.Negative, settings);
      return d.Negative ? u"-" + number : number;
    }
  }
  return {};
}

std::u16string FloatToStr(long double value, const FormatSettings& settings) {
  return FloatToText(value, ffGeneral, 15, 0, settings);
}

std::u16string FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                           const FormatSettings& settings) {
  return FloatToText(value, format, precision, digits, settings);
}

}  // namespace rtl
