// The locale record every conversion between text and numbers or dates takes
// explicitly. There is no process-wide switching of separators: callers pass
// the settings of the program's language (German or English).
#pragma once

#include <array>
#include <string>

namespace rtl {

struct FormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  char16_t ListSeparator = u',';
  std::u16string ShortDateFormat;
  std::u16string LongDateFormat;
  std::u16string ShortTimeFormat;
  std::u16string LongTimeFormat;
  std::u16string TimeAMString;
  std::u16string TimePMString;
  std::u16string CurrencyString;
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $": where the currency symbol goes.
  int CurrencyFormat = 0;
  // The platform's 16 negative currency patterns, 0 "($1)" .. 15 "(1 $)".
  int NegCurrFormat = 0;
  int CurrencyDecimals = 2;
  std::array<std::u16string, 12> ShortMonthNames;
  std::array<std::u16string, 12> LongMonthNames;
  std::array<std::u16string, 7> ShortDayNames;  // Sunday first
  std::array<std::u16string, 7> LongDayNames;

  // English (fixed: "MM/dd/yyyy", "hh:nn:ss", "." decimal separator).
  static const FormatSettings& English();
  // German ("dd.MM.yyyy", "hh:nn:ss", "," decimal separator).
  static const FormatSettings& German();
};

}  // namespace rtl
