/*
 * Pins the conversions between a floating-point day count, whose zero is 1899-12-30, and the
 * engine's integer pair of day number and milliseconds since midnight. The separate date and time
 * conversions cannot see each other, so a carry past midnight survives only in the combined one.
 */
#include "engine/core/value/date_time.h"

#include <gtest/gtest.h>

#include <limits>

#include "rtl/base/exceptions.h"

namespace {

using namespace adl;

TEST(ADLDateTime, DayNumbersCountFromTheFirstOfJanuaryOfYearOne) {
  EXPECT_EQ(DateTimeToADLDate(0.0), 693594);         // 1899-12-30
  EXPECT_EQ(DateTimeToADLDate(-693593.0), 1);        // 0001-01-01
  EXPECT_EQ(ADLDateToDateTime(1), -693593.0);
  EXPECT_EQ(ADLDateToDateTime(NullEngineDate), 0.0);
  EXPECT_EQ(DateTimeToADLTime(0.0), 0);
  EXPECT_EQ(DateTimeToADLTime(0.25), 21600000);
}

TEST(ADLDateTime, ATimeRoundingUpToMidnightIsCarriedIntoTheNextDay) {
  // This is 86399999.9 ms, which rounds to a full day. The time alone wraps to 0, while the
  // combined form also raises the date.
  EXPECT_EQ(DateTimeToADLTime(0.999999999), 0);
  const TADLDateTime v = DateTimeToADLDateTime(0.999999999);
  EXPECT_EQ(v.Date, 693595);
  EXPECT_EQ(v.Time, 0);
  const TADLDateTime before = DateTimeToADLDateTime(-1.9999999999);  // 1899-12-29 23:59:59.99999
  EXPECT_EQ(before.Date, 693594);
  EXPECT_EQ(before.Time, 0);
}

TEST(ADLDateTime, NegativeDateTimesKeepAPositiveTimeOfDay) {
  const TADLDateTime v = DateTimeToADLDateTime(-1.5);  // 1899-12-29 12:00
  EXPECT_EQ(v.Date, 693593);
  EXPECT_EQ(v.Time, 43200000);
  EXPECT_EQ(ADLDateTimeToDateTime(v), -1.5);
  EXPECT_EQ(ADLDateTimeToDateTime({693595, 43200000}), 1.5);
}

TEST(ADLDateTime, NullPartsCombine) {
  // A null date counts as day zero and a null time as midnight: 693600 - 693594 = 6.
  EXPECT_EQ(ADLDateTimeToDateTime({NullEngineDate, 43200000}), 0.5);
  EXPECT_EQ(ADLDateTimeToDateTime({693600, ADLNullTime}), 6.0);
  EXPECT_EQ(ADLTimeToDateTime(ADLNullTime), 0.0);
}

TEST(ADLDateTime, ValuesOutsideThirtyTwoBitsRaiseRuntimeErrors) {
  EXPECT_THROW(DateTimeToADLDate(3e9), rtl::ERangeError);
  EXPECT_THROW(DateTimeToADLDate(std::numeric_limits<double>::quiet_NaN()), rtl::ERangeError);
  EXPECT_THROW(ADLDateToDateTime(NullEngineDate + 1), rtl::EIntOverflow);
}

}  // namespace
