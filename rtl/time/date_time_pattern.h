// A FormatDateTime pattern read once into the steps that write it (the
// letters' rules are in date_time_text.h), and a small per-thread cache of
// such steps, so the grid's date reads only write.
//
// The steps depend on the pattern's text and on the texts of the settings'
// date and time formats it names (ddddd, dddddd, t, tt, c, an empty pattern);
// separators, names and AM/PM texts are read from the settings at each write.
// A cached pattern is found by those texts, so a setting changed in place is
// seen on the next read. The cache is per thread, so no lock is taken.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/text/format_settings.h"
#include "rtl/time/date_time.h"

namespace rtl {

class TDateTimePattern {
public:
  TDateTimePattern(std::u16string_view pattern, const FormatSettings& settings);

  // The steps of `pattern` under `settings`, read again only when the texts
  // they came from changed; valid until this thread's next call.
  static const TDateTimePattern& Cached(std::u16string_view pattern, const FormatSettings& settings);

  // Whether these steps are those of `pattern` under `settings`.
  bool Matches(std::u16string_view pattern, const FormatSettings& settings) const;
  // `value`'s text.
  std::u16string Text(TDateTime value, const FormatSettings& settings) const;
  void CheckInvariants() const;

private:
  enum class TKind : uint8_t {
    Text,            // FText[At, At + Length)
    Marker,          // the AM text at FText[At, At + Length), the PM text after it
    SettingsMarker,  // the settings' AM or PM text
    DateSeparator,
    TimeSeparator,
    ShortYear,
    Year,
    Month,
    Day,
    Hour,
    Hour12,
    Minute,
    Second,
    MSec,
    ShortMonthName,
    LongMonthName,
    ShortDayName,
    LongDayName,
    SkipAtMidnight,  // the next Length steps are left out for a time of 00:00:00.000
  };
  struct TStep {
    TKind Kind;
    uint8_t Digits = 0;
    uint32_t At = 0;
    uint32_t Length = 0;
  };
  // The settings' formats a pattern can name; FNamed has bit 1 << format set
  // for each one this pattern named.
  enum TNamedFormat : uint8_t { ShortDate, LongDate, ShortTime, LongTime, NamedFormats };

  static const std::u16string& NamedText(const FormatSettings& settings, int format);
  void Read(std::u16string_view pattern, const FormatSettings& settings, int depth);
  void Name(TNamedFormat format, const FormatSettings& settings, int depth);
  std::size_t ReadMarker(std::u16string_view pattern, std::size_t i);
  void Add(TKind kind, int digits = 0);
  void AddText(std::u16string_view text);

  std::u16string FPattern;
  uint8_t FNamed = 0;
  // The named formats' texts as read, for Matches; empty when not named.
  std::array<std::u16string, NamedFormats> FNamedTexts;
  std::vector<TStep> FSteps;
  std::u16string FText;
  // Steps before this index are not extended by later text (they may sit in
  // a part left out at midnight).
  std::size_t FSealed = 0;
};

}  // namespace rtl
