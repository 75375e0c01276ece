#include "rtl/time/date_time_text.h"

#include "rtl/base/exceptions.h"
#include "rtl/text/format.h"
#include "rtl/text/number_text.h"
#include "rtl/text/text_case.h"

namespace rtl {
namespace {

// Nested formats (ddddd inside a pattern, a short date format naming tt, ...)
// are expanded this deep and no deeper, so a settings record that names
// itself cannot loop.
constexpr int kMaxFormatDepth = 2;
// Room for a date and a long time ("dd.MM.yyyy hh:nn:ss") in the first
// allocation, so the common texts do not grow their string twice.
constexpr std::size_t kUsualTextLength = 23;
// Two-digit years are read within this many years before the current year
// (and the rest of the century after it).
constexpr int kTwoDigitYearWindow = 50;

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

bool StartsWithText(std::u16string_view s, std::size_t at, std::u16string_view word) {
  return !word.empty() && s.size() - at >= word.size() && SameText(s.substr(at, word.size()), word);
}

class DateTimeWriter {
public:
  DateTimeWriter(TDateTime value, const FormatSettings& settings) : FSettings(settings), FValue(value) {
    DecodeDateTime(value, FYear, FMonth, FDay, FHour, FMinute, FSecond, FMSec);
    FOut.reserve(kUsualTextLength);
  }

  void Append(std::u16string_view pattern, int depth) {
    if (depth >= kMaxFormatDepth) return;
    if (pattern.empty()) pattern = u"c";
    char16_t lastToken = 0;
    bool use12Hour = false;
    std::size_t i = 0;
    while (i < pattern.size()) {
      const char16_t starter = pattern[i];
      char16_t token = UpperAscii(starter);
      if (token >= u'A' && token <= u'Z') {
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      std::size_t count = 1;
      while (i + count < pattern.size() && pattern[i + count] == starter) ++count;
      switch (token) {
        case u'Y':
          Number(count <= 2 ? FYear % 100 : FYear, count <= 2 ? 2 : 4);
          break;
        case u'M':
          if (count <= 2) Number(FMonth, static_cast<int>(count));
          else Name(count == 3 ? FSettings.ShortMonthNames : FSettings.LongMonthNames, FMonth);
          break;
        case u'D':
          if (count <= 2) Number(FDay, static_cast<int>(count));
          else if (count <= 4) Name(count == 3 ? FSettings.ShortDayNames : FSettings.LongDayNames, DayOfWeek(FValue));
          else Append(count == 5 ? FSettings.ShortDateFormat : FSettings.LongDateFormat, depth + 1);
          break;
        case u'H': {
          use12Hour = use12Hour || MarkerFollows(pattern, i + count);
          int hour = FHour;
          if (use12Hour) hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
          Number(hour, count >= 2 ? 2 : 1);
          break;
        }
        case u'N':
          Number(FMinute, count >= 2 ? 2 : 1);
          break;
        case u'S':
          Number(FSecond, count >= 2 ? 2 : 1);
          break;
        case u'Z':
          Number(FMSec, count >= 2 ? 3 : 1);
          break;
        case u'T':
          Append(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, depth + 1);
          break;
        case u'C':
          Append(FSettings.ShortDateFormat, depth + 1);
          if (FHour != 0 || FMinute != 0 || FSecond != 0 || FMSec != 0) {
            FOut += u' ';
            Append(FSettings.LongTimeFormat, depth + 1);
          }
          break;
        case u'A':
          count = Marker(pattern, i);
          break;
        case u'/':
          count = 1;
          FOut += FSettings.DateSeparator;
          break;
        case u':':
          count = 1;
          FOut += FSettings.TimeSeparator;
          break;
        case u'\'':
        case u'"': {
          std::size_t close = pattern.find(starter, i + 1);
          if (close == std::u16string_view::npos) close = pattern.size();
          FOut += pattern.substr(i + 1, close - i - 1);
          count = close - i + (close < pattern.size() ? 1 : 0);
          break;
        }
        default:
          FOut.append(count, starter);
      }
      i += count;
    }
  }

  std::u16string Result() && { return std::move(FOut); }

private:
  void Number(int value, int minDigits) { AppendDigits(FOut, static_cast<uint64_t>(value), 10, minDigits); }

  // The name of number `n` (from 1); none for the month 0 of dates before
  // 0001-01-01.
  template <std::size_t N>
  void Name(const std::array<std::u16string, N>& names, int n) {
    if (n >= 1 && n <= static_cast<int>(N)) FOut += names[n - 1];
  }

  // Whether an hour at `from` reads on a 12-hour clock: the next "a" outside
  // quotes, before any further hour, starts an AM/PM marker.
  static bool MarkerFollows(std::u16string_view pattern, std::size_t from) {
    bool quoted = false;
    for (std::size_t i = from; i < pattern.size(); ++i) {
      char16_t c = UpperAscii(pattern[i]);
      if (c == u'\'' || c == u'"') quoted = !quoted;
      else if (c == u'H' && !quoted) return false;
      else if (c == u'A' && !quoted)
        return StartsWithText(pattern, i, u"am/pm") || StartsWithText(pattern, i, u"a/p") ||
               StartsWithText(pattern, i, u"ampm");
    }
    return false;
  }

  // Writes the marker starting at pattern[i]; returns the characters used.
  std::size_t Marker(std::u16string_view pattern, std::size_t i) {
    const bool pm = FHour >= 12;
    if (StartsWithText(pattern, i, u"am/pm")) {
      FOut += pattern.substr(pm ? i + 3 : i, 2);
      return 5;
    }
    if (StartsWithText(pattern, i, u"a/p")) {
      FOut += pattern[pm ? i + 2 : i];
      return 3;
    }
    if (StartsWithText(pattern, i, u"ampm")) {
      FOut += pm ? FSettings.TimePMString : FSettings.TimeAMString;
      return 4;
    }
    FOut += pattern[i];
    return 1;
  }

  const FormatSettings& FSettings;
  uint16_t FYear, FMonth, FDay, FHour, FMinute, FSecond, FMSec;
  // The weekday is worked out only for a pattern that names it.
  TDateTime FValue;
  std::u16string FOut;
};

// A cursor over text being read as a date or time; blanks are spaces.
class DateTimeScanner {
public:
  DateTimeScanner(std::u16string_view s, const FormatSettings& settings) : FText(s), FSettings(settings) {}

  bool AtEnd() const { return FPos == FText.size(); }

  bool Date(TDateTime& date) {
    uint16_t n1, n2, n3;
    int length1, length2, length3;
    if (!Number(n1, length1) || !Char(FSettings.DateSeparator) || !Number(n2, length2)) return false;
    const char16_t order = DateOrder();
    uint16_t year, month, day;
    if (Char(FSettings.DateSeparator)) {
      if (!Number(n3, length3)) return false;
      int yearLength;
      if (order == u'Y') {
        year = n1;
        yearLength = length1;
        month = n2;
        day = n3;
      } else {
        year = n3;
        yearLength = length3;
        month = order == u'M' ? n1 : n2;
        day = order == u'M' ? n2 : n1;
      }
      if (yearLength <= 2) year = WidenYear(year);
    } else {
      uint16_t unused;
      DecodeDate(Now(), year, unused, unused);
      month = order == u'D' ? n2 : n1;
      day = order == u'D' ? n1 : n2;
    }
    Char(FSettings.DateSeparator);  // a closing separator ("1.2.2020.") is allowed
    Blanks();
    return TryEncodeDate(year, month, day, date);
  }

  bool Time(TDateTime& time) {
    int baseHour = AmPm();
    uint16_t hour, minute = 0, second = 0, msec = 0;
    int length;
    if (!Number(hour, length)) return false;
    if (Char(FSettings.TimeSeparator)) {
      if (!Number(minute, length)) return false;
      if (Char(FSettings.TimeSeparator)) {
        if (!Number(second, length)) return false;
        if (Char(FSettings.DecimalSeparator) && !Number(msec, length)) return false;
      }
    }
    if (baseHour < 0) baseHour = AmPm();
    if (baseHour >= 0) {
      if (hour == 0 || hour > 12) return false;
      hour = static_cast<uint16_t>(hour % 12 + baseHour);
    }
    Blanks();
    return TryEncodeTime(hour, minute, second, msec, time);
  }

private:
  void Blanks() {
    while (FPos < FText.size() && FText[FPos] == u' ') ++FPos;
  }

  // At most four digits' worth: reading stops once the value reaches 1000.
  bool Number(uint16_t& value, int& length) {
    Blanks();
    std::size_t start = FPos;
    int n = 0;
    while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9' && n < 1000)
      n = n * 10 + (FText[FPos++] - u'0');
    length = static_cast<int>(FPos - start);
    value = static_cast<uint16_t>(n);
    return length > 0;
  }

  bool Char(char16_t c) {
    Blanks();
    if (FPos < FText.size() && FText[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }

  bool Word(std::u16string_view word) {
    if (word.empty()) return false;
    Blanks();
    if (!StartsWithText(FText, FPos, word)) return false;
    FPos += word.size();
    return true;
  }

  // 0 after an AM marker, 12 after a PM marker, -1 when there is none.
  int AmPm() {
    if (Word(FSettings.TimeAMString) || Word(u"AM")) return 0;
    if (Word(FSettings.TimePMString) || Word(u"PM")) return 12;
    return -1;
  }

  // 'Y', 'M' or 'D': the part the short date format starts with.
  char16_t DateOrder() const {
    for (char16_t c : FSettings.ShortDateFormat) {
      c = UpperAscii(c);
      if (c == u'Y' || c == u'M' || c == u'D') return c;
    }
    return u'M';
  }

  static uint16_t WidenYear(uint16_t year) {
    uint16_t current, unused;
    DecodeDate(Now(), current, unused, unused);
    int base = current - kTwoDigitYearWindow;
    int widened = year + base / 100 * 100;
    if (widened < base) widened += 100;
    return static_cast<uint16_t>(widened);
  }

  std::u16string_view FText;
  const FormatSettings& FSettings;
  std::size_t FPos = 0;
};

// The whole text as one date or time; `value` changes only on success.
bool ScanWhole(std::u16string_view s, TDateTime& value, const FormatSettings& settings,
               bool (DateTimeScanner::*part)(TDateTime&)) {
  DateTimeScanner scan(s, settings);
  TDateTime v;
  if (!(scan.*part)(v) || !scan.AtEnd()) return false;
  value = v;
  return true;
}

TDateTime OrRaise(bool (*tryRead)(std::u16string_view, TDateTime&, const FormatSettings&),
                  const char16_t* message, std::u16string_view s, const FormatSettings& settings) {
  TDateTime v;
  if (!tryRead(s, v, settings)) throw EConvertError(Format(message, {s}));
  return v;
}

}  // namespace

std::u16string FormatDateTime(std::u16string_view pattern, TDateTime value,
                              const FormatSettings& settings) {
  DateTimeWriter writer(value, settings);
  writer.Append(pattern, 0);
  return std::move(writer).Result();
}

std::u16string DateToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}

std::u16string TimeToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.LongTimeFormat, value, settings);
}

std::u16string DateTimeToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(u"c", value, settings);
}

bool TryStrToDate(std::u16string_view s, TDateTime& value, const FormatSettings& settings) {
  return ScanWhole(s, value, settings, &DateTimeScanner::Date);
}

bool TryStrToTime(std::u16string_view s, TDateTime& value, const FormatSettings& settings) {
  return ScanWhole(s, value, settings, &DateTimeScanner::Time);
}

bool TryStrToDateTime(std::u16string_view s, TDateTime& value, const FormatSettings& settings) {
  DateTimeScanner scan(s, settings);
  TDateTime date, time = 0;
  if (scan.Date(date) && (scan.AtEnd() || (scan.Time(time) && scan.AtEnd()))) {
    value = ComposeDateTime(date, time);
    return true;
  }
  return TryStrToTime(s, value, settings);
}

TDateTime StrToDate(std::u16string_view s, const FormatSettings& settings) {
  return OrRaise(TryStrToDate, u"'%s' is not a valid date", s, settings);
}

TDateTime StrToTime(std::u16string_view s, const FormatSettings& settings) {
  return OrRaise(TryStrToTime, u"'%s' is not a valid time", s, settings);
}

TDateTime StrToDateTime(std::u16string_view s, const FormatSettings& settings) {
  return OrRaise(TryStrToDateTime, u"'%s' is not a valid date and time", s, settings);
}

}  // namespace rtl
