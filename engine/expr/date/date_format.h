// TDateFormater: the date format patterns of TODATE and TOSTRING, such as
// 'DD.MM.YYYY HH24:NN'. A pattern is split into tokens once; the formatter
// then reads text into a date-time (ToDate) and writes a date-time as text
// (TOString). Text in quotes is literal. Month and weekday names come from
// the engine's format settings (ValueFormatSettings).
//
// Text that does not fit its pattern raises the runtime's EConvertError.
// One thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/time/date_time.h"

namespace adl {

enum TDateFormatType : uint8_t {
  dfYYYY, dfYY, dfYEAR, dfQ, dfMONTH, dfMON, dfMM, dfM, dfRM, dfDDD, dfDD, dfDAY, dfDY, dfDW, dfD, dfHH12, dfHH24,
  dfHH, dfH12, dfH24, dfH, dfNN, dfN, dfSS, dfS, dfZZZ, dfZ, dfAMPM, dfText
};

inline constexpr std::array<std::u16string_view, 28> DateFormatTokenTexts = {
    u"YYYY", u"YY", u"YEAR", u"Q",  u"MONTH", u"MON", u"MM", u"M",    u"RM", u"DDD", u"DD", u"DAY", u"DY", u"DW",
    u"D",    u"HH12", u"HH24", u"HH", u"H12", u"H24", u"H", u"NN", u"N",  u"SS",  u"S",  u"ZZZ", u"Z",  u"AMPM"};

inline constexpr int32_t MaxDateFormatTokenLength = [] {
  std::size_t longest = 0;
  for (std::u16string_view text : DateFormatTokenTexts) longest = text.size() > longest ? text.size() : longest;
  return static_cast<int32_t>(longest);
}();

inline constexpr std::array<std::u16string_view, 7> EnglishDayNames = {
    u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
inline constexpr std::array<std::u16string_view, 12> EnglishMonthNames = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};

struct TDateFormatToken {
  TDateFormatType TokenType = dfText;
  std::u16string Text;  // as written, or a literal's text
};

class TDateFormater {
public:
  explicit TDateFormater(std::u16string_view dateFormat = {});

  // Reads text by the pattern. Missing parts: with a year, month and day
  // count 1; without one, the date is 1899-12-30 (a time only). A quarter
  // stands for its first month. 30129 when an AMPM word is neither AM nor PM.
  rtl::TDateTime ToDate(std::u16string_view str) const;
  // 12-hour forms show 12 for noon and midnight.
  std::u16string TOString(rtl::TDateTime dt) const;
  // The longest text TOString can give (names by the current settings).
  int32_t GetStringMaxSize() const;

  // The character at start and the digits after it, up to maxSigns in all,
  // as a decimal number; start moves past them.
  static void ConvertStrToWord(int32_t maxSigns, std::u16string_view str, int32_t& start, uint16_t& w);
  // A Roman month number of up to four I, V or X at start.
  static void ConvertRMToWord(std::u16string_view str, int32_t& start, uint16_t& w);

  void Assign(const TDateFormater& source) { FDateFormat = source.FDateFormat; }
  // One line per token: "n <dfXX> = 'text'" and CR LF.
  std::u16string DebugGetTokenList() const;
  const std::vector<TDateFormatToken>& Tokens() const { return FDateFormat; }

private:
  void ParseFormat(std::u16string_view dateFormat);

  std::vector<TDateFormatToken> FDateFormat;
};

}  // namespace adl
