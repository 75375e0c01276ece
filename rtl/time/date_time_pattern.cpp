/*
 * Turns a date pattern into a flat list of steps once, then writes values by walking that list.
 * Read goes through the pattern run by run and passes through Name back into itself when a letter
 * stands for one of the settings' formats, so nested formats land in the same list. Cached keeps
 * the results per thread, and Matches decides by comparing texts whether an entry still holds.
 * Text decodes the value and runs the steps into a stack buffer. Steps hold offsets into FText
 * rather than pointers, so they stay right while that string grows.
 */
#include "rtl/time/date_time_pattern.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "rtl/base/assert.h"
#include "rtl/text/number_text.h"
#include "rtl/text/text_case.h"

namespace rtl {
namespace {

// Nested formats (ddddd inside a pattern, a short date format naming tt, ...)
// are expanded this deep and no deeper, so a settings record that names
// itself cannot loop.
constexpr int kMaxFormatDepth = 2;
// The patterns a thread keeps read: the program's few formats and its own
// patterns fit.
constexpr std::size_t kCachedPatterns = 8;

// Room on the stack for the usual texts; a longer one (long names, long
// literals) continues in a string.
constexpr std::size_t kStackUnits = 48;
// The most digits a date or time part (a uint16_t) has.
constexpr int kNumberUnits = 5;

// A text built on the stack, so the result is the only string made.
class TTextBuilder {
public:
  void Add(char16_t c) {
    Room(1);
    FUnits[FUsed++] = c;
  }
  void Add(std::u16string_view s) {
    // Separators are one unit: written without a copy call.
    if (s.size() == 1) {
      Add(s[0]);
      return;
    }
    // With 40 units used, a text of 10 does not fit in the 8 left: the 40 move to FSpilled and the
    // 10 start the empty buffer.
    if (s.size() > kStackUnits - FUsed) {
      // The buffer goes out before a long text is appended, or the units written earlier would end
      // up behind it.
      Spill();
      if (s.size() > kStackUnits) {
        FSpilled += s;
        return;
      }
    }
    std::copy(s.begin(), s.end(), FUnits + FUsed);
    FUsed += s.size();
  }
  // At most 5 units: a date part has at most 5 digits and is padded to 4.
  void AddNumber(uint16_t n, int minDigits) {
    ADL_ASSERT(minDigits <= kNumberUnits);
    // Room for the widest number is made before any digit is written, so the branches below need
    // no checks of their own.
    Room(kNumberUnits);
    if (n < 100 && minDigits <= 2) {  // day, month, hours, minutes, seconds: written straight
      if (n >= 10 || minDigits == 2) FUnits[FUsed++] = static_cast<char16_t>(u'0' + n / 10);
      FUnits[FUsed++] = static_cast<char16_t>(u'0' + n % 10);
      return;
    }
    // Filled from the last digit back: 2024 puts 4 at offset 3, then 2, 0 and 2 before it.
    if (n >= 1000 && n < 10000 && minDigits <= 4) {  // a year of four digits
      for (std::size_t i = 4; i-- > 0; n = static_cast<uint16_t>(n / 10))
        FUnits[FUsed + i] = static_cast<char16_t>(u'0' + n % 10);
      FUsed += 4;
      return;
    }
    FUsed += static_cast<std::size_t>(WriteDigits(FUnits + FUsed, n, 10, minDigits));
  }
  // The name of number `n` (from 1); none for the month 0 of dates before
  // 0001-01-01.
  template <std::size_t N>
  void AddName(const std::array<std::u16string, N>& names, int n) {
    if (n >= 1 && n <= static_cast<int>(N)) Add(names[n - 1]);
  }
  // Callable only on a builder that is given up, as FSpilled may be moved out. The buffer holds
  // the newest units, so it is appended last.
  std::u16string Text() && {
    if (FSpilled.empty()) return std::u16string(FUnits, FUsed);
    FSpilled.append(FUnits, FUsed);
    return std::move(FSpilled);
  }

private:
  void Room(std::size_t units) {
    if (units > kStackUnits - FUsed) Spill();
  }
  void Spill() {
    FSpilled.append(FUnits, FUsed);
    FUsed = 0;
  }

  char16_t FUnits[kStackUnits];
  std::size_t FUsed = 0;
  std::u16string FSpilled;
};

// Equal texts, compared as bytes (an empty view may have no data pointer).
bool SameUnits(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Whether an hour at `from` reads on a 12-hour clock: the next "a" outside
// quotes, before any further hour, starts an AM/PM marker.
bool MarkerFollows(std::u16string_view pattern, std::size_t from) {
  bool quoted = false;
  // The first unquoted h or a decides. In "hh:nn am/pm" the scan from index 2 passes ":nn " and
  // stops at the a with true; in "h h am/pm" the first hour meets the second h and gets false.
  for (std::size_t i = from; i < pattern.size(); ++i) {
    char16_t c = AsciiUpperChar(pattern[i]);
    if (c == u'\'' || c == u'"') quoted = !quoted;
    else if (c == u'H' && !quoted) return false;
    else if (c == u'A' && !quoted)
      return StartsWithText(pattern, i, u"am/pm") || StartsWithText(pattern, i, u"a/p") ||
             StartsWithText(pattern, i, u"ampm");
  }
  return false;
}

}  // namespace

TDateTimePattern::TDateTimePattern(std::u16string_view pattern, const FormatSettings& settings)
    : FPattern(pattern) {
  Read(pattern, settings, 0);
  CheckInvariants();
}

// Tries the entry found last, then all entries, and builds a new one on a miss. Slots are replaced
// in turn, not by how recently they were used: the ninth different pattern takes slot 0 again.
const TDateTimePattern& TDateTimePattern::Cached(std::u16string_view pattern, const FormatSettings& settings) {
  struct TCache {
    std::array<std::unique_ptr<TDateTimePattern>, kCachedPatterns> Patterns;
    std::size_t Last = 0;  // the entry found last: the grid reads one format again and again
    std::size_t Next = 0;  // the entry replaced next
  };
  thread_local TCache cache;
  if (cache.Patterns[cache.Last] && cache.Patterns[cache.Last]->Matches(pattern, settings))
    return *cache.Patterns[cache.Last];
  for (std::size_t i = 0; i < kCachedPatterns; ++i) {
    if (cache.Patterns[i] && cache.Patterns[i]->Matches(pattern, settings)) {
      cache.Last = i;
      return *cache.Patterns[i];
    }
  }
  cache.Last = cache.Next;
  cache.Next = (cache.Next + 1) % kCachedPatterns;
  // The new steps are built before the old entry is released, so if reading throws, the slot keeps
  // its old entry, which Matches still checks before use.
  cache.Patterns[cache.Last] = std::make_unique<TDateTimePattern>(pattern, settings);
  return *cache.Patterns[cache.Last];
}

const std::u16string& TDateTimePattern::NamedText(const FormatSettings& settings, int format) {
  switch (format) {
    case ShortDate: return settings.ShortDateFormat;
    case LongDate: return settings.LongDateFormat;
    case ShortTime: return settings.ShortTimeFormat;
    default: return settings.LongTimeFormat;
  }
}

bool TDateTimePattern::Matches(std::u16string_view pattern, const FormatSettings& settings) const {
  if (!SameUnits(pattern, FPattern)) return false;
  // Formats the pattern did not name are passed over, so a new long date format leaves the entry
  // for "hh:nn" in use.
  for (int format = 0; format < NamedFormats; ++format)
    if ((FNamed & (1u << format)) != 0 && !SameUnits(NamedText(settings, format), FNamedTexts[format])) return false;
  return true;
}

std::u16string TDateTimePattern::Text(TDateTime value, const FormatSettings& settings) const {
  uint16_t year, month, day, hour, minute, second, msec;
  DecodeDateTime(value, year, month, day, hour, minute, second, msec);
  TTextBuilder out;
  // Pointers, not indexes: the writes cannot be taken to change FSteps.
  const TStep* const end = FSteps.data() + FSteps.size();
  for (const TStep* at = FSteps.data(); at < end; ++at) {
    const TStep& step = *at;
    switch (step.Kind) {
      case TKind::Text:
        out.Add(std::u16string_view(FText).substr(step.At, step.Length));
        break;
      case TKind::Marker:
        // Both halves have the same length, so the PM text starts at At + Length: "am/pm" is
        // stored as "ampm" with Length 2, and hour 13 reads from At + 2.
        out.Add(std::u16string_view(FText).substr(hour >= 12 ? step.At + step.Length : step.At, step.Length));
        break;
      case TKind::SettingsMarker:
        out.Add(hour >= 12 ? settings.TimePMString : settings.TimeAMString);
        break;
      case TKind::DateSeparator:
        out.Add(settings.DateSeparator);
        break;
      case TKind::TimeSeparator:
        out.Add(settings.TimeSeparator);
        break;
      case TKind::ShortYear:
        out.AddNumber(static_cast<uint16_t>(year % 100), step.Digits);
        break;
      case TKind::Year:
        out.AddNumber(year, step.Digits);
        break;
      case TKind::Month:
        out.AddNumber(month, step.Digits);
        break;
      case TKind::Day:
        out.AddNumber(day, step.Digits);
        break;
      case TKind::Hour:
        out.AddNumber(hour, step.Digits);
        break;
      case TKind::Hour12:
        // Hour 0 is written as 12, 1 to 12 stay as they are, and 15 becomes 3.
        out.AddNumber(hour == 0 ? 12 : hour > 12 ? static_cast<uint16_t>(hour - 12) : hour, step.Digits);
        break;
      case TKind::Minute:
        out.AddNumber(minute, step.Digits);
        break;
      case TKind::Second:
        out.AddNumber(second, step.Digits);
        break;
      case TKind::MSec:
        out.AddNumber(msec, step.Digits);
        break;
      case TKind::ShortMonthName:
        out.AddName(settings.ShortMonthNames, month);
        break;
      case TKind::LongMonthName:
        out.AddName(settings.LongMonthNames, month);
        break;
      case TKind::ShortDayName:
        out.AddName(settings.ShortDayNames, DayOfWeek(value));
        break;
      case TKind::LongDayName:
        out.AddName(settings.LongDayNames, DayOfWeek(value));
        break;
      case TKind::SkipAtMidnight:
        // The loop's own increment steps over the skip step itself, so adding Length lands just
        // behind the group.
        if (hour == 0 && minute == 0 && second == 0 && msec == 0) at += step.Length;
        break;
    }
  }
  return std::move(out).Text();
}

void TDateTimePattern::CheckInvariants() const {
  for (std::size_t i = 0; i < FSteps.size(); ++i) {
    const TStep& step = FSteps[i];
    if (step.Kind == TKind::Text) ADL_ASSERT(step.At + step.Length <= FText.size());
    if (step.Kind == TKind::Marker) ADL_ASSERT(step.At + 2 * step.Length <= FText.size());
    // Strictly less, because the group's last step must exist; otherwise the jump in Text would
    // pass the end of the list.
    if (step.Kind == TKind::SkipAtMidnight) ADL_ASSERT(i + step.Length < FSteps.size());
  }
  ADL_ASSERT(FSealed <= FSteps.size());
  for (int format = 0; format < NamedFormats; ++format)
    ADL_ASSERT((FNamed & (1u << format)) != 0 || FNamedTexts[format].empty());
}

void TDateTimePattern::Read(std::u16string_view pattern, const FormatSettings& settings, int depth) {
  if (depth >= kMaxFormatDepth) return;
  // An empty format named by the settings also becomes "c" here, at depth 1; the formats that "c"
  // names then stop at the depth test above.
  if (pattern.empty()) pattern = u"c";
  char16_t lastToken = 0;
  bool use12Hour = false;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char16_t starter = pattern[i];
    char16_t token = AsciiUpperChar(starter);
    if (token >= u'A' && token <= u'Z') {
      // Separators leave lastToken alone, so in "hh:mm" the mm still follows H and means minutes.
      // N is then stored, so a further mm is the month again.
      if (token == u'M' && lastToken == u'H') token = u'N';
      lastToken = token;
    }
    // The run is compared as written, not in upper case: "dD" is two specifiers of one letter
    // each.
    std::size_t count = 1;
    while (i + count < pattern.size() && pattern[i + count] == starter) ++count;
    const int digits = count >= 2 ? 2 : 1;
    switch (token) {
      case u'Y':
        if (count <= 2) Add(TKind::ShortYear, 2);
        else Add(TKind::Year, 4);
        break;
      case u'M':
        if (count <= 2) Add(TKind::Month, digits);
        else Add(count == 3 ? TKind::ShortMonthName : TKind::LongMonthName);
        break;
      case u'D':
        if (count <= 2) Add(TKind::Day, digits);
        else if (count <= 4) Add(count == 3 ? TKind::ShortDayName : TKind::LongDayName);
        else Name(count == 5 ? ShortDate : LongDate, settings, depth);
        break;
      case u'H':
        // Once one hour is on the 12-hour clock, later hours in the same text stay on it, even
        // behind the marker. A nested format decides for itself, since the flag is local to each
        // Read.
        use12Hour = use12Hour || MarkerFollows(pattern, i + count);
        Add(use12Hour ? TKind::Hour12 : TKind::Hour, digits);
        break;
      case u'N':
        Add(TKind::Minute, digits);
        break;
      case u'S':
        Add(TKind::Second, digits);
        break;
      case u'Z':
        Add(TKind::MSec, count >= 2 ? 3 : 1);
        break;
      case u'T':
        Name(count == 1 ? ShortTime : LongTime, settings, depth);
        break;
      case u'C': {
        Name(ShortDate, settings, depth);
        // An index is kept rather than a reference, because the steps added below may move the
        // vector's storage.
        const std::size_t skip = FSteps.size();
        Add(TKind::SkipAtMidnight);
        AddText(u" ");
        Name(LongTime, settings, depth);
        // With a long time format of "hh:nn:ss" the group is the space, three numbers and two
        // separators, so Length is 6.
        FSteps[skip].Length = static_cast<uint32_t>(FSteps.size() - skip - 1);
        FSealed = FSteps.size();
        break;
      }
      case u'A':
        // A marker mixes letters, so the run length is replaced by the characters ReadMarker used.
        count = ReadMarker(pattern, i);
        break;
      case u'/':
        count = 1;
        Add(TKind::DateSeparator);
        break;
      case u':':
        count = 1;
        Add(TKind::TimeSeparator);
        break;
      case u'\'':
      case u'"': {
        // Only the same kind of quote closes the text; without one the rest of the pattern is
        // literal. For 'ab' close is 3 and count 4, both quotes included; without the last quote
        // close and count are both 3.
        std::size_t close = pattern.find(starter, i + 1);
        if (close == std::u16string_view::npos) close = pattern.size();
        AddText(pattern.substr(i + 1, close - i - 1));
        count = close - i + (close < pattern.size() ? 1 : 0);
        break;
      }
      default:
        AddText(pattern.substr(i, count));
    }
    i += count;
  }
}

void TDateTimePattern::Name(TNamedFormat format, const FormatSettings& settings, int depth) {
  const std::u16string& text = NamedText(settings, format);
  // A format named twice has its text kept once, but it is read each time, as each place needs its
  // own steps.
  if ((FNamed & (1u << format)) == 0) {
    FNamed |= static_cast<uint8_t>(1u << format);
    FNamedTexts[format] = text;
  }
  Read(text, settings, depth + 1);
}

// Reads the marker starting at pattern[i]; returns the characters used.
std::size_t TDateTimePattern::ReadMarker(std::u16string_view pattern, std::size_t i) {
  const auto marker = [&](std::u16string_view am, std::u16string_view pm) {
    // The step is pushed before the texts are appended, while FText.size() is still where the AM
    // text will start.
    FSteps.push_back({TKind::Marker, 0, static_cast<uint32_t>(FText.size()), static_cast<uint32_t>(am.size())});
    FText += am;
    FText += pm;
  };
  if (StartsWithText(pattern, i, u"am/pm")) {
    marker(pattern.substr(i, 2), pattern.substr(i + 3, 2));
    return 5;
  }
  if (StartsWithText(pattern, i, u"a/p")) {
    marker(pattern.substr(i, 1), pattern.substr(i + 2, 1));
    return 3;
  }
  if (StartsWithText(pattern, i, u"ampm")) {
    Add(TKind::SettingsMarker);
    return 4;
  }
  // An a that starts no marker is copied as a literal. One character is used, so the next a of a
  // run is tested afresh.
  AddText(pattern.substr(i, 1));
  return 1;
}

void TDateTimePattern::Add(TKind kind, int digits) { FSteps.push_back({kind, static_cast<uint8_t>(digits)}); }

void TDateTimePattern::AddText(std::u16string_view text) {
  if (text.empty()) return;
  // A step can grow only if its text ends where FText ends, since the new units are appended
  // there. Two quoted texts side by side, 'a' and "b", thus become one step of Length 2.
  const bool extends = FSteps.size() > FSealed && FSteps.back().Kind == TKind::Text &&
                       FSteps.back().At + FSteps.back().Length == FText.size();
  if (extends) FSteps.back().Length += static_cast<uint32_t>(text.size());
  else FSteps.push_back({TKind::Text, 0, static_cast<uint32_t>(FText.size()), static_cast<uint32_t>(text.size())});
  FText += text;
}

}  // namespace rtl
