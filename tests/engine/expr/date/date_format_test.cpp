/*
 * Checks pattern-driven date formatting in both directions and the calendar arithmetic for weeks
 * and days. One formatter object serves both ways: it writes a date as text by its pattern and
 * reads such text back into a date. The tests go from splitting the pattern into tokens, through a
 * write-and-read round trip, to the edge cases of each direction. The calendar tests stand apart
 * and use dates near the turn of a year, where the week's year and the date's year can differ.
 */
#include "engine/expr/date/date_format.h"

#include <gtest/gtest.h>

#include "engine/expr/date/calendar.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using rtl::EncodeDate;
using rtl::EncodeTime;

TEST(DateFormater, TokenisesPatterns) {
  EXPECT_EQ(TDateFormater(u"DD/MM").DebugGetTokenList(), u"1 <dfDD> = 'DD'\r\n2 <dfText> = '/'\r\n3 <dfMM> = 'MM'\r\n");
  // The longer name wins and case is ignored: "Mon" is one token, while "Mo" matches no longer
  // name and falls apart into M and the literal "o".
  EXPECT_EQ(TDateFormater(u"MONTH Mon Mo").DebugGetTokenList(),
            u"1 <dfMONTH> = 'MONTH'\r\n2 <dfText> = ' '\r\n3 <dfMON> = 'Mon'\r\n4 <dfText> = ' '\r\n"
            u"5 <dfM> = 'M'\r\n6 <dfText> = 'o'\r\n");
  // Double quotes turn the first Q into literal text, so the bare Q after them is still the
  // quarter. An empty pair of single quotes leaves an empty text token.
  EXPECT_EQ(TDateFormater(u"YYYY \"Q\"Q''").DebugGetTokenList(),
            u"1 <dfYYYY> = 'YYYY'\r\n2 <dfText> = ' '\r\n3 <dfText> = 'Q'\r\n4 <dfQ> = 'Q'\r\n5 <dfText> = ''\r\n");
  EXPECT_TRUE(TDateFormater(u"").Tokens().empty());
  EXPECT_EQ(MaxDateFormatTokenLength, 5);
}

TEST(DateFormater, RoundTrips) {
  // The afternoon hour means a twelve-hour pattern must carry AMPM to survive, and the
  // single-digit parts test padded and unpadded forms.
  const rtl::TDateTime when = EncodeDate(2019, 5, 8) + EncodeTime(19, 7, 3, 45);
  const std::u16string_view patterns[] = {
      u"YYYY-MM-DD HH24:NN:SS.ZZZ", u"DD.MM.YYYY HH24:NN:SS.ZZZ", u"YYYYMMDD H24NNSSZZZ",
      u"D.M.YYYY HH:NN:SS.ZZZ AMPM", u"DD RM YYYY HH12:NN:SS.ZZZ AMPM", u"YY-MM-DD HH24:N:S.Z",
  };
  for (std::u16string_view pattern : patterns) {
    const TDateFormater formater(pattern);
    const std::u16string text = formater.TOString(when);
    // A TDateTime counts days, so 1e-9 is about 0.09 ms and losing a single millisecond would
    // fail.
    EXPECT_NEAR(formater.ToDate(text), when, 1e-9) << rtl::WideToUtf8(pattern) << " " << rtl::WideToUtf8(text);
  }
}

TEST(DateFormater, Reading) {
  EXPECT_EQ(TDateFormater(u"YYYY-MM-DD").ToDate(u"2019-05-08"), EncodeDate(2019, 5, 8));
  EXPECT_EQ(TDateFormater(u"HH24:NN").ToDate(u"13:45"), EncodeTime(13, 45, 0, 0));
  // Two-digit years split between 29 and 30: 29 gives 2029 and 30 gives 1930.
  EXPECT_EQ(TDateFormater(u"YY").ToDate(u"29"), EncodeDate(2029, 1, 1));
  EXPECT_EQ(TDateFormater(u"YY").ToDate(u"30"), EncodeDate(1930, 1, 1));
  EXPECT_EQ(TDateFormater(u"DD.MM.YYYY").ToDate(u"8.5.2019"), EncodeDate(2019, 5, 8));
  EXPECT_EQ(TDateFormater(u"RM YYYY").ToDate(u"IV 2020"), EncodeDate(2020, 4, 1));
  EXPECT_EQ(TDateFormater(u"RM YYYY").ToDate(u"IX 2020"), EncodeDate(2020, 9, 1));
  // A quarter stands for its first month; a missing day is the first.
  EXPECT_EQ(TDateFormater(u"YYYY Q").ToDate(u"2020 1"), EncodeDate(2020, 1, 1));
  // Quarter 3 starts in month (3 - 1) * 3 + 1 = 7.
  EXPECT_EQ(TDateFormater(u"YYYY Q").ToDate(u"2020 3"), EncodeDate(2020, 7, 1));
  EXPECT_EQ(TDateFormater(u"YYYY-MM").ToDate(u"2020-02"), EncodeDate(2020, 2, 1));
  // Twelve-hour clock: 12 AM is midnight, 12 PM noon, 00 PM noon too.
  const TDateFormater twelve(u"HH:NN AMPM");
  EXPECT_EQ(twelve.ToDate(u"07:30 PM"), EncodeTime(19, 30, 0, 0));
  EXPECT_EQ(twelve.ToDate(u"12:30 PM"), EncodeTime(12, 30, 0, 0));
  EXPECT_EQ(twelve.ToDate(u"12:30 AM"), EncodeTime(0, 30, 0, 0));
  EXPECT_EQ(twelve.ToDate(u"00:30 PM"), EncodeTime(12, 30, 0, 0));
  EXPECT_EQ(test::CodeOf([&] { twelve.ToDate(u"07:30 XM"); }), 30129);
  EXPECT_THROW(TDateFormater(u"DD.MM.YYYY").ToDate(u"x8.05.2019"), rtl::EConvertError);
  // A missing Roman month is an error, unlike a missing day, which becomes the first.
  EXPECT_THROW(TDateFormater(u"YYYY RM").ToDate(u"2020"), rtl::ERangeError);
  EXPECT_THROW(TDateFormater(u"YYYY-MM-DD").ToDate(u"2019-13-01"), rtl::EConvertError);
}

TEST(DateFormater, Writing) {
  const TDateFormater twelve(u"HH:NN AMPM");
  EXPECT_EQ(twelve.TOString(EncodeTime(12, 30, 0, 0)), u"12:30 PM");
  EXPECT_EQ(twelve.TOString(EncodeTime(0, 5, 0, 0)), u"12:05 AM");
  EXPECT_EQ(twelve.TOString(EncodeTime(13, 5, 0, 0)), u"01:05 PM");
  EXPECT_EQ(TDateFormater(u"RM").TOString(EncodeDate(2019, 12, 1)), u"XII");
  // The longest month numeral is VIII, with four characters.
  EXPECT_EQ(TDateFormater(u"RM").GetStringMaxSize(), 4);
  EXPECT_EQ(TDateFormater(u"YYYY \"Q\"Q").TOString(EncodeDate(2019, 5, 8)), u"2019 Q2");
  // 3 February is day 31 + 3 = 34, and a Sunday, which DW writes as 7.
  EXPECT_EQ(TDateFormater(u"DDD DW D.M.YY").TOString(EncodeDate(2019, 2, 3)), u"34 7 3.2.19");
  EXPECT_EQ(TDateFormater(u"DD.MM.YYYY HH24:NN:SS").GetStringMaxSize(), 19);
}

TEST(Calendar, WeeksAcrossYearEnds) {
  // ISO weeks belong to the year of their Thursday. 1 January 2021 is a Friday, so its week still
  // counts as week 53 of 2020.
  EXPECT_EQ(DateISOWeek(EncodeDate(2021, 1, 1)), 53);
  uint16_t year, week, day;
  DateDecodeISOWeek(EncodeDate(2021, 1, 1), year, week, day);
  EXPECT_EQ(year, 2020);
  // This Monday's week has its Thursday on 2 January 2020, which makes it week 1 of 2020.
  DateDecodeISOWeek(EncodeDate(2019, 12, 30), year, week, day);
  EXPECT_EQ(week, 1);
  EXPECT_EQ(year, 2020);
  EXPECT_EQ(day, 1);
  EXPECT_EQ(DateISOWeek(EncodeDate(2020, 12, 31)), 53);
  EXPECT_EQ(DateISOWeek(EncodeDate(2018, 12, 31)), 1);
  EXPECT_EQ(DateISOWeek(EncodeDate(2016, 1, 3)), 53);
  // Unlike the ISO week, this count puts 1 January in week 1 and moves on at Monday: Sunday the
  // 3rd is week 1, Monday the 4th week 2.
  EXPECT_EQ(DateWeekOfYear(EncodeDate(2021, 1, 3)), 1);
  EXPECT_EQ(DateWeekOfYear(EncodeDate(2021, 1, 4)), 2);
  EXPECT_EQ(DateDayOfWeekSunday(EncodeDate(2021, 1, 3)), 1);
  EXPECT_EQ(DateDayOfWeekISO(EncodeDate(2021, 1, 3)), 7);
  EXPECT_EQ(DateDayOfYear(EncodeDate(2020, 12, 31)), 366);
  EXPECT_EQ(TimeHour(EncodeDate(2020, 1, 1) + EncodeTime(23, 59, 0, 0)), 23);
}

}  // namespace
}  // namespace adl
