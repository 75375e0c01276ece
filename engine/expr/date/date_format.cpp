/*
 * Compiles a date pattern into a token list and then walks that list to read text into a
 * date-time, to write one as text, or to add up the widest output. The parser tries the known
 * token names at each position and gathers the rest into literals. Reading moves one 1-based
 * position through the text, collects the parts in local variables and encodes them at the end.
 * Writing decodes the value first and appends one piece per token. These walks leave the token
 * list unchanged.
 */
#include "engine/expr/date/date_format.h"

#include <algorithm>
#include <cmath>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/conversion.h"
#include "engine/expr/date/calendar.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/text_case.h"

namespace adl {

namespace {

constexpr std::u16string_view RomanMonths[] = {u"I",   u"II", u"III", u"IV", u"V",  u"VI",
                                               u"VII", u"VIII", u"IX", u"X", u"XI", u"XII"};

// The index found is cast straight to the enum, so DateFormatTokenTexts must keep the order of
// TDateFormatType. dfText stands after the last named type and is also the answer for no match.
// Upper-casing makes yyyy and YYYY the same token.
TDateFormatType TokenTypeOfText(std::u16string_view text) {
  const std::u16string upper = rtl::WideUpperCase(text);
  for (std::size_t i = 0; i < DateFormatTokenTexts.size(); ++i)
    if (DateFormatTokenTexts[i] == upper) return static_cast<TDateFormatType>(i);
  return dfText;
}

// Pads with zeros on the left and never cuts: 7 in two digits gives 07, while 123 in two digits
// stays 123.
std::u16string Number(int32_t value, int32_t digits) {
  std::string text = std::to_string(value);
  if (static_cast<int32_t>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return std::u16string(text.begin(), text.end());
}

[[noreturn]] void RaiseConvertError(std::u16string_view text) {
  throw rtl::EConvertError(u"'" + std::u16string(text) + u"' is not a valid integer value");
}

std::size_t LongestName(const std::array<std::u16string, 12>& names) {
  std::size_t longest = 0;
  for (const auto& name : names) longest = std::max(longest, name.size());
  return longest;
}

std::size_t LongestName(const std::array<std::u16string, 7>& names) {
  std::size_t longest = 0;
  for (const auto& name : names) longest = std::max(longest, name.size());
  return longest;
}

}  // namespace

TDateFormater::TDateFormater(std::u16string_view dateFormat) { ParseFormat(dateFormat); }

void TDateFormater::ParseFormat(std::u16string_view pattern) {
  FDateFormat.clear();
  std::u16string pending;
  // A closing quote passes true, so an empty pair of quotes still leaves a token of its own;
  // elsewhere an empty literal is not stored.
  auto emitPending = [&](bool evenEmpty) {
    if (!pending.empty() || evenEmpty) FDateFormat.push_back({dfText, pending});
    pending.clear();
  };
  char16_t quote = 0;
  std::size_t p = 0;
  while (p < pattern.size()) {
    const char16_t c = pattern[p];
    if (quote != 0) {
      // Only the quote character that opened the literal closes it, so the other kind may stand
      // inside as plain text.
      if (c == quote) {
        emitPending(true);
        quote = 0;
      } else {
        pending += c;
      }
      ++p;
      continue;
    }
    if (c == u'\'' || c == u'"') {
      emitPending(false);
      quote = c;
      ++p;
      continue;
    }
    bool matched = false;
    // Longer pieces are tried first; with shorter ones first, YYYY would split into two YY.
    for (std::size_t length = std::min<std::size_t>(MaxDateFormatTokenLength, pattern.size() - p); length > 0;
         --length) {
      const std::u16string_view piece = pattern.substr(p, length);
      const TDateFormatType type = TokenTypeOfText(piece);
      if (type == dfText) continue;
      emitPending(false);
      FDateFormat.push_back({type, std::u16string(piece)});
      p += length;
      matched = true;
      break;
    }
    if (!matched) pending += pattern[p++];
  }
  // Text after a quote that is never closed also ends up here as a literal.
  emitPending(false);
}

void TDateFormater::ConvertStrToWord(int32_t maxSigns, std::u16string_view str, int32_t& start, uint16_t& w) {
  const auto size = static_cast<int32_t>(str.size());
  if (start < 1 || start > size) RaiseConvertError(u"");
  // The first character is taken unseen, and a non-digit there fails in the digit loop below. From
  // 7.5 with maxSigns 2 the run stops at the point, giving w = 7 and start one further.
  int32_t end = start;  // 1-based, one past the last taken
  ++end;
  while (end <= size && end - start < maxSigns && str[static_cast<std::size_t>(end) - 1] >= u'0' &&
         str[static_cast<std::size_t>(end) - 1] <= u'9')
    ++end;
  const std::u16string_view text = str.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(end - start));
  uint32_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') RaiseConvertError(text);
    value = value * 10 + static_cast<uint32_t>(c - u'0');
  }
  w = static_cast<uint16_t>(value);
  start = end;
}

void TDateFormater::ConvertRMToWord(std::u16string_view str, int32_t& start, uint16_t& w) {
  const auto size = static_cast<int32_t>(str.size());
  if (start < 1 || start > size) throw rtl::ERangeError(u"Range check error");
  auto at = [&](int32_t position) { return str[static_cast<std::size_t>(position) - 1]; };
  int32_t end = start + 1;
  while (end <= size && end - start < 4 && (at(end) == u'I' || at(end) == u'V' || at(end) == u'X')) ++end;
  // The number of letters and the first one or two decide the month; the others are not looked at.
  // XII has three letters and begins with X, so it gives 12. IX has two, and its second letter
  // tells it from IV and II.
  const int32_t length = end - start;
  const char16_t first = at(start);
  switch (length) {
    case 1: w = first == u'I' ? 1 : first == u'V' ? 5 : 10; break;
    case 2:
      if (first == u'I')
        w = at(start + 1) == u'V' ? 4 : at(start + 1) == u'X' ? 9 : 2;
      else
        w = first == u'V' ? 6 : 11;
      break;
    case 3: w = first == u'I' ? 3 : first == u'V' ? 7 : 12; break;
    default: w = 8; break;
  }
  start = end;
}

rtl::TDateTime TDateFormater::ToDate(std::u16string_view str) const {
  int32_t p = 1;
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  auto fixed = [&](int32_t count) {
    // Takes up to count digits at p, then moves p by count however many were found. Under
    // YYYYMMDD, 20240131 gives 2024 here and leaves p at 5; 01 and 31 are then read by direct
    // calls, which move p only past the digits taken.
    int32_t start = p;
    uint16_t value = 0;
    ConvertStrToWord(count, str.substr(0, std::min<std::size_t>(str.size(), static_cast<std::size_t>(p - 1 + count))),
                     start, value);
    p += count;
    return value;
  };
  for (const TDateFormatToken& token : FDateFormat) {
    switch (token.TokenType) {
      case dfYYYY: case dfYEAR: year = fixed(4); break;
      case dfYY: {
        const uint16_t y = fixed(2);
        // Two-digit years turn at 30: 29 becomes 2029 and 30 becomes 1930.
        year = static_cast<uint16_t>(y < 30 ? 2000 + y : 1900 + y);
        break;
      }
      case dfQ: {
        const uint16_t q = fixed(1);
        month = static_cast<uint16_t>(3 * q - 2);
        break;
      }
      case dfMM: case dfM: ConvertStrToWord(2, str, p, month); break;
      case dfRM: ConvertRMToWord(str, p, month); break;
      case dfDD: case dfD: ConvertStrToWord(2, str, p, day); break;
      case dfHH12: case dfHH24: case dfHH: case dfH12: case dfH24: case dfH: ConvertStrToWord(2, str, p, hour); break;
      case dfNN: case dfN: ConvertStrToWord(2, str, p, minute); break;
      case dfSS: case dfS: ConvertStrToWord(2, str, p, second); break;
      case dfZZZ: case dfZ: ConvertStrToWord(3, str, p, msec); break;
      case dfAMPM: {
        // Corrects the hour read so far, so the hour must come before this token in the pattern:
        // 03 PM gives 15, 12 PM stays 12 and 12 AM becomes 0. At the end of the text the word is
        // empty and 30129 is raised.
        const std::u16string word = rtl::WideUpperCase(
            p - 1 < static_cast<int32_t>(str.size()) ? str.substr(static_cast<std::size_t>(p) - 1, 2) : u"");
        if (word == u"PM") {
          if (hour < 12) hour = static_cast<uint16_t>(hour + 12);
        } else if (word == u"AM") {
          if (hour == 12) hour = 0;
        } else {
          throw EADLException(30129, msg::SAMPMExpected, {word});
        }
        p += 2;
        break;
      }
      // Literals are passed over by length and not compared with the text. Types without a case
      // above also read nothing and skip the length of their own pattern text.
      default: p += static_cast<int32_t>(token.Text.size()); break;
    }
  }
  rtl::TDateTime date = 0;
  if (year != 0) date = rtl::EncodeDate(year, month == 0 ? 1 : month, day == 0 ? 1 : day);
  return date + rtl::EncodeTime(hour, minute, second, msec);
}

std::u16string TDateFormater::TOString(rtl::TDateTime dt) const {
  uint16_t year, month, day, hour, minute, second, msec;
  rtl::DecodeDateTime(dt, year, month, day, hour, minute, second, msec);
  const rtl::FormatSettings& settings = ValueFormatSettings();
  // Hours 0 and 12 leave no remainder and become 12; 15 becomes 3.
  const int32_t hour12 = hour % 12 == 0 ? 12 : hour % 12;
  std::u16string result;
  for (const TDateFormatToken& token : FDateFormat) {
    switch (token.TokenType) {
      case dfYYYY: case dfYEAR: result += Number(year, 4); break;
      case dfYY: result += Number(year % 100, 2); break;
      case dfQ: result += Number((month - 1) / 3 + 1, 1); break;
      // Months count from 1 and the name arrays from 0, hence the 1 taken off. The weekday names
      // below are indexed the same way, with Sunday first.
      case dfMONTH: result += settings.LongMonthNames[month - 1u]; break;
      case dfMON: result += settings.ShortMonthNames[month - 1u]; break;
      case dfMM: result += Number(month, 2); break;
      case dfM: result += Number(month, 1); break;
      case dfRM: result += RomanMonths[month - 1u]; break;
      case dfDDD: result += Number(DateDayOfYear(dt), 1); break;
      case dfDD: result += Number(day, 2); break;
      case dfD: result += Number(day, 1); break;
      case dfDAY: result += settings.LongDayNames[DateDayOfWeekSunday(dt) - 1u]; break;
      case dfDY: result += settings.ShortDayNames[DateDayOfWeekSunday(dt) - 1u]; break;
      case dfDW: result += Number(DateDayOfWeekISO(dt), 1); break;
      case dfHH12: case dfHH: result += Number(hour12, 2); break;
      case dfH12: case dfH: result += Number(hour12, 1); break;
      case dfHH24: result += Number(hour, 2); break;
      case dfH24: result += Number(hour, 1); break;
      case dfNN: result += Number(minute, 2); break;
      case dfN: result += Number(minute, 1); break;
      case dfSS: result += Number(second, 2); break;
      case dfS: result += Number(second, 1); break;
      case dfZZZ: result += Number(msec, 3); break;
      case dfZ: result += Number(msec, 1); break;
      case dfAMPM: result += hour > 11 ? u"PM" : u"AM"; break;
      case dfText: result += token.Text; break;
      default: throw rtl::Exception(std::u16string(msg::SUnknownDateFormatType));
    }
  }
  return result;
}

// Adds up an upper bound for each token, so the sum depends on the pattern and the current
// settings but not on a date.
int32_t TDateFormater::GetStringMaxSize() const {
  const rtl::FormatSettings& settings = ValueFormatSettings();
  std::size_t size = 0;
  for (const TDateFormatToken& token : FDateFormat) {
    switch (token.TokenType) {
      case dfYYYY: case dfYEAR: case dfRM: size += 4; break;
      case dfQ: size += 1; break;
      // Names as long as the current settings' longest, never less than
      // the fixed widths.
      case dfMONTH: size += std::max<std::size_t>(9, LongestName(settings.LongMonthNames)); break;
      case dfMON: size += std::max<std::size_t>(3, LongestName(settings.ShortMonthNames)); break;
      case dfDAY: size += std::max<std::size_t>(12, LongestName(settings.LongDayNames)); break;
      case dfDY: size += std::max<std::size_t>(3, LongestName(settings.ShortDayNames)); break;
      case dfDDD: case dfZZZ: case dfZ: size += 3; break;
      case dfText: size += token.Text.size(); break;
      // Unpadded forms count two as well, because a value such as 12 still needs both characters.
      case dfYY: case dfMM: case dfM: case dfDD: case dfDW: case dfD: case dfHH12: case dfHH24: case dfHH:
      case dfH12: case dfH24: case dfH: case dfNN: case dfN: case dfSS: case dfS: case dfAMPM:
        size += 2;
        break;
      default: throw rtl::Exception(std::u16string(msg::SUnknownDateFormatType));
    }
  }
  return static_cast<int32_t>(size);
}

std::u16string TDateFormater::DebugGetTokenList() const {
  std::u16string result;
  int32_t number = 0;
  for (const TDateFormatToken& token : FDateFormat) {
    result += Number(++number, 1);
    // dfText has no entry in DateFormatTokenTexts, so indexing the table with it would run past
    // the end.
    result += token.TokenType == dfText ? u" <dfText> = '"
                                        : u" <df" + std::u16string(DateFormatTokenTexts[token.TokenType]) + u"> = '";
    result += token.Text + u"'\r\n";
  }
  return result;
}

}  // namespace adl
