/*
 * Pins the days per month, including century leap years, large and negative years, and months out
 * of range.
 */
#include "engine/core/value/calendar.h"

#include <gtest/gtest.h>

namespace {

using adl::GetMonthDays;

TEST(EngineDates, MonthDays) {
  EXPECT_EQ(GetMonthDays(2, 1900), 28);
  EXPECT_EQ(GetMonthDays(2, 2000), 29);
  EXPECT_EQ(GetMonthDays(2, 2024), 29);
  EXPECT_EQ(GetMonthDays(2, 2023), 28);
  EXPECT_EQ(GetMonthDays(4, 2023), 30);
  EXPECT_EQ(GetMonthDays(12, 2023), 31);
  // Month numbers outside 1 to 12 yield 31 instead of failing.
  EXPECT_EQ(GetMonthDays(13, 2000), 31);
  EXPECT_EQ(GetMonthDays(0, 2000), 31);
  EXPECT_EQ(GetMonthDays(2, 67700), 28);  // beyond 16 bits, 2164 (a leap year) when cut
  EXPECT_EQ(GetMonthDays(2, -4), 29);
}

}  // namespace
