/*
 * Writes dates through cached patterns and reads them with a cursor that moves over the text part
 * by part. The Try functions run a scanner over the whole text and set the value only on success;
 * the StrTo functions wrap them and raise EConvertError instead of returning false. A failed scan
 * does not move its cursor back, so a second attempt at the same text needs a new scanner.
 */
#include "rtl/time/date_time_text.h"

#include "rtl/base/exceptions.h"
#include "rtl/text/format.h"
#include "rtl/text/text_case.h"
#include "rtl/time/date_time_pattern.h"

namespace rtl {
namespace {

// Two-digit years are read within this many years before the current year
// (and the rest of the century after it).
constexpr int kTwoDigitYearWindow = 50;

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
    // A separator after the second number makes a third one required, so "1/2/" alone is refused.
    if (Char(FSettings.DateSeparator)) {
      if (!Number(n3, length3)) return false;
      int yearLength;
      if (order == u'Y') {
        year = n1;
        yearLength = length1;
        month = n2;
        day = n3;
      } else {
        // For "3/4/2020" a short date format starting with m gives March 4, one starting with d
        // gives April 3.
        year = n3;
        yearLength = length3;
        month = order == u'M' ? n1 : n2;
        day = order == u'M' ? n2 : n1;
      }
      // Judged by the digits written, not by the value: "20" is widened, while "0020" stays the
      // year 20.
      if (yearLength <= 2) year = WidenYear(year);
    } else {
      uint16_t unused;
      DecodeDate(Now(), year, unused, unused);
      // A format that starts with the year also reads two numbers as month, then day.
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
        // The digits count whole milliseconds, not a fraction: ".5" is 5 ms.
        if (Char(FSettings.DecimalSeparator) && !Number(msec, length)) return false;
      }
    }
    // The marker may stand before or after the time; it is looked for here only if none was found
    // in front.
    if (baseHour < 0) baseHour = AmPm();
    if (baseHour >= 0) {
      if (hour == 0 || hour > 12) return false;
      // The remainder turns 12 into 0, so 12 AM is hour 0, 12 PM is 12 and 3 PM is 15.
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
    // The limit is tested before each digit, so n is at most 9999 and fits the result. Of "12345"
    // the 5 stays unread for the caller's next check to meet.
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
    // An empty word would match anywhere, and settings without an AM text would then make every
    // time a morning one.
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
      c = AsciiUpperChar(c);
      if (c == u'Y' || c == u'M' || c == u'D') return c;
    }
    return u'M';
  }

  static uint16_t WidenYear(uint16_t year) {
    uint16_t current, unused;
    DecodeDate(Now(), current, unused, unused);
    // If the current year is 2024, base is 1974 and its century 1900: 80 becomes 1980, while 30
    // gives 1930, below base, and so becomes 2030.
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
  // Text left over fails the scan. Trailing spaces do not, because Date and Time skip them before
  // they return.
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
  // The steps are used at once, as the reference may not outlive this thread's next call of
  // Cached.
  return TDateTimePattern::Cached(pattern, settings).Text(value, settings);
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
  // The time starts at 0, so a date alone gives midnight.
  TDateTime date, time = 0;
  if (scan.Date(date) && (scan.AtEnd() || (scan.Time(time) && scan.AtEnd()))) {
    value = ComposeDateTime(date, time);
    return true;
  }
  // Starts again from the first character with a scanner of its own, since the attempt above may
  // have read part of the text.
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
