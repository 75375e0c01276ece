/*
 * Turns date values into text by pattern and reads such text back, under German and English
 * settings. The formatting tests go from single pattern letters to formats that refer to other
 * formats, and then to settings that change between calls. The reading tests cover accepted
 * spellings, rejected ones and the wording of the errors. A round trip at the end joins both
 * directions.
 */
#include "rtl/time/date_time_text.h"

#include <gtest/gtest.h>

#include "rtl/base/exceptions.h"

namespace {

using rtl::FormatSettings;

// Both helpers return references to the library's settings; tests that change a setting work on a
// copy.
const FormatSettings& En() { return FormatSettings::English(); }
const FormatSettings& De() { return FormatSettings::German(); }

// Wednesday, 8 May 2019, 13:45:30.123
const rtl::TDateTime kAfternoon = rtl::EncodeDate(2019, 5, 8) + rtl::EncodeTime(13, 45, 30, 123);

// A slash in a pattern stands for the date separator of the settings, so d/m/yy gives 8.5.19 in
// German, while hyphens are copied as they are. The markers am/pm and a/p print their own letters
// in the case written, but ampm takes its text from the settings, which is empty in German and
// leaves "1 ".
TEST(FormatDateTime, PatternLettersInGermanAndEnglish) {
  struct Case {
    const char16_t* pattern;
    const char16_t* german;
    const char16_t* english;
  };
  const Case cases[] = {
      {u"dd.mm.yyyy hh:nn:ss", u"08.05.2019 13:45:30", u"08.05.2019 13:45:30"},
      {u"d/m/yy", u"8.5.19", u"8/5/19"},
      {u"ddd dddd", u"Mi Mittwoch", u"Wed Wednesday"},
      {u"mmm mmmm", u"Mai Mai", u"May May"},
      {u"ddddd", u"08.05.2019", u"05/08/2019"},
      {u"dddddd", u"Mittwoch, 8. Mai 2019", u"Wednesday, May 8, 2019"},
      {u"yyyy-mm-dd", u"2019-05-08", u"2019-05-08"},
      {u"hh:mm", u"13:45", u"13:45"},                // m after h: minutes
      {u"hh'h'mm", u"13h45", u"13h45"},              // also across a literal
      {u"h:nn am/pm", u"1:45 pm", u"1:45 pm"},
      {u"hh AM/PM", u"01 PM", u"01 PM"},
      {u"h a/p", u"1 p", u"1 p"},
      {u"h ampm", u"1 ", u"1 PM"},
      {u"z zzz", u"123 123", u"123 123"},
      {u"t|tt", u"13:45|13:45:30", u"13:45|13:45:30"},
      {u"c", u"08.05.2019 13:45:30", u"05/08/2019 13:45:30"},
      {u"'Uhr' hh \"d\" d", u"Uhr 13 d 8", u"Uhr 13 d 8"},
      {u"DD.MM.YYYY", u"08.05.2019", u"08.05.2019"},  // letters in either case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::FormatDateTime(c.pattern, kAfternoon, De()), c.german);
    EXPECT_EQ(rtl::FormatDateTime(c.pattern, kAfternoon, En()), c.english);
  }
  EXPECT_EQ(rtl::FormatDateTime(u"mmm mmmm", rtl::EncodeDate(2020, 3, 1), De()), u"M\u00E4r M\u00E4rz");
  // The marker comes after the hour yet still switches it to the 12-hour clock, so the formatter
  // has to know of it before writing hh. Hour 0 becomes 12 am, and hour 12 stays 12 with pm.
  EXPECT_EQ(rtl::FormatDateTime(u"hh:nn am/pm z", rtl::EncodeTime(0, 5, 0, 7), En()), u"12:05 am 7");
  EXPECT_EQ(rtl::FormatDateTime(u"hh:nn am/pm", rtl::EncodeTime(12, 0, 0, 0), En()), u"12:00 pm");
}

TEST(FormatDateTime, MidnightLeavesTheTimeOutOfC) {
  rtl::TDateTime midnight = rtl::EncodeDate(2019, 5, 8);
  // An empty pattern gives the same text as c: the short date, followed by the long time unless
  // the time is exactly midnight.
  EXPECT_EQ(rtl::FormatDateTime(u"", midnight, De()), u"08.05.2019");
  EXPECT_EQ(rtl::FormatDateTime(std::u16string_view(), midnight, De()), u"08.05.2019");  // no data pointer
  EXPECT_EQ(rtl::DateTimeToStr(midnight, En()), u"05/08/2019");
  EXPECT_EQ(rtl::DateTimeToStr(kAfternoon, De()), u"08.05.2019 13:45:30");
  EXPECT_EQ(rtl::DateToStr(kAfternoon, De()), u"08.05.2019");
  EXPECT_EQ(rtl::TimeToStr(kAfternoon, En()), u"13:45:30");
  // Day -1 with a fraction of 0.5 is noon on 29 December 1899, so the sign rule for negative
  // values holds in text too.
  EXPECT_EQ(rtl::DateTimeToStr(-1.5, De()), u"29.12.1899 12:00:00");
}

// The short date and the long time each name themselves here. Expansion must end instead of
// recursing without limit; both sides come out empty and what remains is the space that c puts
// between them.
TEST(FormatDateTime, SelfNamingFormatsStop) {
  FormatSettings s = De();
  s.ShortDateFormat = u"ddddd";
  s.LongTimeFormat = u"tt";
  EXPECT_EQ(rtl::FormatDateTime(u"c", kAfternoon, s), u" ");
}

// Patterns are read once and kept: a format they name, changed in place on
// the same settings record, shows in the next text, and so do names and
// separators; more patterns than are kept, read in turn, stay right.
TEST(FormatDateTime, KeptPatternsFollowTheSettings) {
  const rtl::TDateTime midnight = rtl::EncodeDate(2019, 5, 8);
  // One record is carried through all cases and the changes add up, so the order of the table
  // matters. The time format set in the second case, for example, still shows as "13 Uhr" in the
  // later ones, until the last case restores the German settings.
  FormatSettings s = De();
  struct Case {
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(FormatSettings&);
    const char16_t* pattern;
    const char16_t* afternoon;
    const char16_t* midnight;
  };
  // With the short date yyyy/m/d the text is first 2019.5.8 and then 2019-5-8, though only the
  // separator changed: kept patterns must look separators up anew. Month names count from zero, so
  // index 4 is May. Midnight stays "12:00 " after the PM text is set, because the German AM text
  // is still empty.
  const Case cases[] = {
      {[](FormatSettings&) {}, u"c'!'", u"08.05.2019 13:45:30!", u"08.05.2019!"},
      {[](FormatSettings& f) { f.LongTimeFormat = u"hh 'Uhr'"; }, u"c'!'", u"08.05.2019 13 Uhr!", u"08.05.2019!"},
      {[](FormatSettings& f) { f.ShortDateFormat = u"yyyy/m/d"; }, u"c'!'", u"2019.5.8 13 Uhr!", u"2019.5.8!"},
      {[](FormatSettings& f) { f.DateSeparator = u'-'; }, u"c'!'", u"2019-5-8 13 Uhr!", u"2019-5-8!"},
      {[](FormatSettings& f) { f.ShortDateFormat = u"dddddd"; }, u"dddddd", u"Mittwoch, 8. Mai 2019", u"Mittwoch, 8. Mai 2019"},
      // the short date now names the long date one level deeper than is expanded
      {[](FormatSettings&) {}, u"c", u" 13 Uhr", u""},
      {[](FormatSettings& f) { f.LongDateFormat = u"mmmm yyyy"; }, u"dddddd", u"Mai 2019", u"Mai 2019"},
      {[](FormatSettings& f) { f.LongMonthNames[4] = u"Wonnemond"; }, u"dddddd", u"Wonnemond 2019", u"Wonnemond 2019"},
      {[](FormatSettings& f) { f.ShortTimeFormat = u"h:nn ampm"; }, u"t", u"1:45 ", u"12:00 "},
      {[](FormatSettings& f) { f.TimePMString = u"nachm."; }, u"t", u"1:45 nachm.", u"12:00 "},
      {[](FormatSettings& f) { f = De(); }, u"", u"08.05.2019 13:45:30", u"08.05.2019"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Applied once, ahead of both rounds, so the first round meets a pattern that may have been
    // kept under the previous settings.
    c.change(s);
    for (int round = 0; round < 2; ++round) {  // read again once the pattern is kept
      EXPECT_EQ(rtl::FormatDateTime(c.pattern, kAfternoon, s), c.afternoon) << i;
      EXPECT_EQ(rtl::FormatDateTime(c.pattern, midnight, s), c.midnight) << i;
    }
  }
  // Each pattern pairs with the text at the same index. A lone m means the month, as no hour
  // precedes it, and n is the minute. The second round meets patterns that later ones may have
  // pushed out.
  const char16_t* patterns[] = {u"d", u"dd", u"m", u"mm", u"yy", u"yyyy", u"h", u"hh", u"n", u"nn", u"s", u"ss"};
  const char16_t* texts[] = {u"8", u"08", u"5", u"05", u"19", u"2019", u"13", u"13", u"45", u"45", u"30", u"30"};
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = 0; i < std::size(patterns); ++i)
      EXPECT_EQ(rtl::FormatDateTime(patterns[i], kAfternoon, De()), texts[i]) << i;
}

TEST(DateTimeText, ReadingDates) {
  const rtl::TDateTime may8 = rtl::EncodeDate(2019, 5, 8);
  // Blanks around the parts, a trailing separator and a two-digit year are all accepted; 19 is
  // read as 2019.
  for (const char16_t* text : {u"08.05.2019", u" 8.5.2019 ", u"8.5.2019.", u"8 . 5 . 2019", u"8.5.19"})
    EXPECT_EQ(rtl::StrToDate(text, De()), may8);
  // The settings decide which number is the month: 05/08 is 8 May in English.
  EXPECT_EQ(rtl::StrToDate(u"05/08/2019", En()), may8);
  uint16_t year, month, day, thisYear, unused;
  rtl::DecodeDate(rtl::Date(), thisYear, unused, unused);
  // A date without a year takes the current one, so the expected year comes from the clock. Month
  // and day are checked together as 5 * 100 + 8 = 508.
  rtl::DecodeDate(rtl::StrToDate(u"8.5", De()), year, month, day);
  EXPECT_EQ(year, thisYear);
  EXPECT_EQ(month * 100 + day, 508);

  for (const char16_t* text : {u"31.02.2019", u"8.5.2019x", u"", u"08/05/2019", u"2019", u"8..2019", u"0.5.2019"}) {
    // The value 7 must survive each failed attempt, showing that the result is written on success
    // alone.
    rtl::TDateTime v = 7;
    EXPECT_FALSE(rtl::TryStrToDate(text, v, De()));
    EXPECT_EQ(v, 7);
  }
  try {
    rtl::StrToDate(u"31.02.2019", De());
    FAIL();
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'31.02.2019' is not a valid date");
  }
}

TEST(DateTimeText, ReadingTimes) {
  EXPECT_EQ(rtl::StrToTime(u"13:45:30", De()), rtl::EncodeTime(13, 45, 30, 0));
  // The digits after the comma are a count of milliseconds, not a decimal fraction: 5 means 5 ms,
  // not half a second.
  EXPECT_EQ(rtl::StrToTime(u"13:45:30,5", De()), rtl::EncodeTime(13, 45, 30, 5));
  EXPECT_EQ(rtl::StrToTime(u"14", De()), rtl::EncodeTime(14, 0, 0, 0));
  EXPECT_EQ(rtl::StrToTime(u"1:45 PM", En()), rtl::EncodeTime(13, 45, 0, 0));
  EXPECT_EQ(rtl::StrToTime(u"12:00 am", En()), 0.0);
  // The marker may also stand before the time; 12:30 PM stays 12:30.
  EXPECT_EQ(rtl::StrToTime(u"PM 12:30", En()), rtl::EncodeTime(12, 30, 0, 0));
  // With a marker the hour must lie from 1 to 12, which rules out both 13:00 PM and 0:30 AM.
  for (const char16_t* text : {u"13:00 PM", u"0:30 AM", u"25:00", u"12:60", u"12:", u"12:30x", u""})
    EXPECT_THROW(rtl::StrToTime(text, En()), rtl::EConvertError);
}

TEST(DateTimeText, ReadingDateAndTimeRoundTrips) {
  EXPECT_EQ(rtl::StrToDateTime(u"08.05.2019 13:45:30", De()),
            rtl::EncodeDate(2019, 5, 8) + rtl::EncodeTime(13, 45, 30, 0));
  // A time alone is accepted and belongs to day 0, so the result is just the fraction.
  EXPECT_EQ(rtl::StrToDateTime(u"13:45", De()), rtl::EncodeTime(13, 45, 0, 0));
  // Date and time are joined by the sign rule: day -1 at noon is -1.5, not -0.5.
  EXPECT_EQ(rtl::StrToDateTime(u"29.12.1899 12:00", De()), -1.5);
  // The default text stops at seconds, so these values carry no milliseconds that would be lost.
  // The last one lies before day 0, where subtracting 0.5 means noon on 31 January 1850.
  const rtl::TDateTime values[] = {rtl::EncodeDate(2019, 5, 8), rtl::EncodeDate(2000, 2, 29) + 0.75,
                                   rtl::EncodeDate(1850, 1, 31) - 0.5};
  for (const FormatSettings* s : {&De(), &En()}) {
    for (rtl::TDateTime v : values) EXPECT_EQ(rtl::StrToDateTime(rtl::DateTimeToStr(v, *s), *s), v);
  }
  // A valid date does not rescue an invalid time; the whole text is refused.
  EXPECT_THROW(rtl::StrToDateTime(u"08.05.2019 25:00", De()), rtl::EConvertError);
  try {
    rtl::StrToDateTime(u"gestern", De());
    FAIL();
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'gestern' is not a valid date and time");
  }
}

}  // namespace
