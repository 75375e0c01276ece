/*
 * Checks date values held as a double: whole days counted from 1899-12-30, with the time of day as
 * the fraction. Encoding, composing and decoding are compared against known dates and then against
 * each other over the whole calendar range. Values below zero get special attention, because their
 * fraction still counts forward from midnight. The last tests read the clock, first the real one
 * and then a replaced one.
 */
#include "rtl/time/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "rtl/base/exceptions.h"
#include "support/fake_now.h"

namespace {

// The defaulted comparison lets a whole decoded moment be checked in one expectation.
struct Parts {
  uint16_t Year, Month, Day, Hour, Minute, Second, MSec;
  bool operator==(const Parts&) const = default;
};

Parts Decode(rtl::TDateTime v) {
  Parts p;
  rtl::DecodeDateTime(v, p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MSec);
  return p;
}

// For a negative value the whole part picks the day and the size of the fraction gives the time.
// So -1.5 is day -1, 1899-12-29, at 0.5 of a day, noon; and -0.25 is 06:00 on day 0, the same
// moment as 0.25.
TEST(DateTime, AnchorsAndTheSignRuleOfNegativeValues) {
  EXPECT_EQ(rtl::EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(rtl::EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(rtl::EncodeDate(1, 1, 1), -rtl::DateDelta + 1.0);
  EXPECT_EQ(Decode(0.0), (Parts{1899, 12, 30, 0, 0, 0, 0}));
  EXPECT_EQ(Decode(2.0), (Parts{1900, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Decode(-1.5), (Parts{1899, 12, 29, 12, 0, 0, 0}));
  EXPECT_EQ(Decode(-0.25), (Parts{1899, 12, 30, 6, 0, 0, 0}));
  // Composing must subtract the time from a negative date: -1 and 0.5 give -1.5, where plain
  // addition would give -0.5, noon on the following day.
  EXPECT_EQ(rtl::ComposeDateTime(rtl::EncodeDate(1899, 12, 29), rtl::EncodeTime(12, 0, 0, 0)), -1.5);
  EXPECT_EQ(rtl::ComposeDateTime(2.0, 0.25), 2.25);
  // Decoding rounds to the millisecond, carrying into the next day.
  EXPECT_EQ(Decode(1.0 - 1e-10), (Parts{1899, 12, 31, 0, 0, 0, 0}));
  double t = rtl::EncodeDate(2019, 5, 8) + rtl::EncodeTime(13, 45, 30, 123);
  EXPECT_EQ(Decode(t), (Parts{2019, 5, 8, 13, 45, 30, 123}));
  EXPECT_THROW(Decode(NAN), rtl::EInvalidOp);
  EXPECT_THROW(Decode(1e300), rtl::EInvalidOp);
  uint16_t y, m, d;
  rtl::DecodeDate(-rtl::DateDelta - 1.0, y, m, d);  // before 0001-01-01
  // The parts are unsigned, so a sum of zero means that year, month and day are each zero.
  EXPECT_EQ(y + m + d, 0);
  // 200 cycles of 400 years past 2020-02-29: the full year, and the
  // platform's 16-bit cut of it.
  const double far = rtl::EncodeDate(2020, 2, 29) + 146097.0 * 200;
  int64_t fullYear = 0;
  rtl::DecodeDateFullYear(far, fullYear, m, d);
  // One cycle of 400 years has 146097 days, so 200 cycles add 80000 years and keep the month and
  // day: 2020 becomes 82020. The 16-bit year below is 82020 - 65536 = 16484.
  EXPECT_EQ(std::tuple(fullYear, m, d), std::tuple(int64_t{82020}, 2, 29));
  rtl::DecodeDate(far, y, m, d);
  EXPECT_EQ(y, 82020 % 65536);
}

TEST(DateTime, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(rtl::DayOfWeek(0.0), 7);                              // 1899-12-30, a Saturday
  // The time of day must not round the date up; 0.9 would otherwise turn Wednesday into Thursday.
  EXPECT_EQ(rtl::DayOfWeek(rtl::EncodeDate(2019, 5, 8) + 0.9), 4);  // a Wednesday
  EXPECT_EQ(rtl::DayOfWeek(rtl::EncodeDate(2024, 3, 3)), 1);        // a Sunday
  // The whole part is cut towards zero, to day -1. Rounding down to -2 would give Thursday, 5.
  EXPECT_EQ(rtl::DayOfWeek(-1.5), 6);                             // 1899-12-29, a Friday
  EXPECT_EQ(rtl::DayOfWeek(rtl::EncodeDate(1, 1, 1)), 2);           // a Monday
}

TEST(DateTime, LeapYearsAndMonthLengths) {
  EXPECT_FALSE(rtl::IsLeapYear(1900));
  EXPECT_TRUE(rtl::IsLeapYear(2000));
  EXPECT_TRUE(rtl::IsLeapYear(2024));
  EXPECT_FALSE(rtl::IsLeapYear(2023));
  EXPECT_FALSE(rtl::IsLeapYear(2100));
  EXPECT_EQ(rtl::DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(rtl::DaysInAMonth(1900, 2), 28);
  EXPECT_EQ(rtl::DaysInAMonth(2023, 12), 31);
  EXPECT_THROW(rtl::DaysInAMonth(2023, 13), rtl::ERangeError);
}

TEST(DateTime, InvalidPartsRaise) {
  struct Date {
    uint16_t Year, Month, Day;
  };
  // Covers February 29 outside leap years, years outside 1 to 9999, and months and days that are
  // zero or too large.
  const Date bad[] = {{2023, 2, 29}, {1900, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2020, 13, 1},
                      {2020, 0, 1},  {2020, 4, 31}, {2020, 1, 0}};
  for (const Date& d : bad) {
    // A marker value: a failed attempt must leave the caller's variable as it was.
    rtl::TDateTime v = 123;
    EXPECT_FALSE(rtl::TryEncodeDate(d.Year, d.Month, d.Day, v));
    EXPECT_EQ(v, 123);
    try {
      rtl::EncodeDate(d.Year, d.Month, d.Day);
      // Records the failure without leaving the loop, so the remaining dates are still tried.
      ADD_FAILURE() << d.Year << '-' << d.Month << '-' << d.Day;
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
    }
  }
  EXPECT_EQ(rtl::EncodeDate(2024, 2, 29), rtl::EncodeDate(2024, 3, 1) - 1);
  EXPECT_THROW(rtl::EncodeTime(24, 0, 0, 0), rtl::EConvertError);
  EXPECT_THROW(rtl::EncodeTime(0, 60, 0, 0), rtl::EConvertError);
  EXPECT_THROW(rtl::EncodeTime(0, 0, 60, 0), rtl::EConvertError);
  try {
    rtl::EncodeTime(0, 0, 0, 1000);
    FAIL();
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Invalid argument to time encode");
  }
  // The last millisecond of the day is 86399999 / 86400000, still below 1.
  EXPECT_EQ(rtl::EncodeTime(23, 59, 59, 999), (rtl::MSecsPerDay - 1.0) / rtl::MSecsPerDay);
}

// Every day from 0001-01-01 to 9999-12-31 decodes to the date that encodes
// it, and consecutive days are consecutive numbers.
TEST(DateTime, EncodeDecodeRoundTripOverTheWholeRange) {
  // Whole day numbers are exact in a double, so stepping by one and comparing for equality is
  // sound over the range.
  double expected = rtl::EncodeDate(1, 1, 1);
  for (uint16_t y = 1; y <= 9999; ++y) {
    for (uint16_t m = 1; m <= 12; ++m) {
      for (uint16_t d = 1, n = rtl::DaysInAMonth(y, m); d <= n; ++d, ++expected) {
        double v = rtl::EncodeDate(y, m, d);
        ASSERT_EQ(v, expected) << y << '-' << m << '-' << d;
        uint16_t yy, mm, dd;
        // Adding 18:00 through ComposeDateTime also exercises dates before 1899-12-30, where the
        // fraction is subtracted.
        rtl::DecodeDate(rtl::ComposeDateTime(v, 0.75), yy, mm, dd);
        ASSERT_TRUE(yy == y && mm == m && dd == d) << y << '-' << m << '-' << d;
      }
    }
  }
}

TEST(DateTime, NowIsTodayPlusTheTime) {
  double now = rtl::Now();
  EXPECT_GT(now, rtl::EncodeDate(2020, 1, 1));
  // The extra day allows for midnight passing between the two clock readings.
  EXPECT_LE(rtl::Date(), now + 1);
  EXPECT_GE(rtl::Time(), 0.0);
  EXPECT_LT(rtl::Time(), 1.0);
}

TEST(DateTime, AReplacedClockServesNowDateAndTimeUntilItGoes) {
  const double real = rtl::Now();
  {
    // The replacement lasts as long as this object; the closing brace brings the real clock back,
    // which the final check relies on.
    adl::test::TFakeNow clock(rtl::EncodeDate(2019, 5, 8) + rtl::EncodeTime(18, 0, 0, 0));
    EXPECT_EQ(rtl::Now(), rtl::EncodeDate(2019, 5, 8) + 0.75);
    EXPECT_EQ(rtl::Date(), rtl::EncodeDate(2019, 5, 8));
    EXPECT_EQ(rtl::Time(), 0.75);
  }
  EXPECT_GE(rtl::Now(), real);
}

}  // namespace
