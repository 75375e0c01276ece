/*
 * Checks DateAdd and DateDiff on engine values against a slow reference that walks a calendar
 * stamp one unit at a time. At() turns a Stamp into a date-time value and StampOf() turns one
 * back, so results are compared field by field. Two sweeps cross a set of start points with date
 * parts and counts; the remaining tests pin exact cases for month ends, kept types, nulls and
 * 32-bit limits. DateAdd changes its receiver and DateDiff may cast its operands in place, so the
 * sweeps build fresh values for each check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <tuple>

#include "engine/core/value/variant.h"
#include "rtl/time/date_time.h"
#include "support/typed_values.h"

namespace {

using namespace adl;
using namespace typed_values;

// --- the slow reference: one unit at a time, as the rule is written --------

struct Stamp {
  // Ordered from largest to smallest unit: Tie() then compares chronologically, which the DateDiff
  // sweep uses to tell which stamp is earlier, and the tables fill the fields by position.
  int Year, Month, Day, Hour, Minute, Second, MSec;
  auto Tie() const { return std::tie(Year, Month, Day, Hour, Minute, Second, MSec); }
  bool operator==(const Stamp& o) const { return Tie() == o.Tie(); }
};

std::ostream& operator<<(std::ostream& os, const Stamp& s) {
  return os << s.Year << '-' << s.Month << '-' << s.Day << ' ' << s.Hour << ':' << s.Minute
            << ':' << s.Second << '.' << s.MSec;
}

// Month must be 1 to 12, as there is no range check. The century rule matters for the start
// points: 1900 has a 28-day February, while 2000 divides by 400 and has 29.
int DaysIn(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Handles one wrap, so dir must be 1 or -1. Day is left alone and may pass the month's end (31
// January becomes 31 February); ReferenceAdd clamps it once at the end, and ReferenceDiff compares
// no days when it steps months.
void StepMonth(Stamp& t, int dir) {
  t.Month += dir;
  if (t.Month > 12) t.Month = 1, ++t.Year;
  if (t.Month < 1) t.Month = 12, --t.Year;
}

void StepDay(Stamp& t, int dir) {
  if (dir > 0 && t.Day == DaysIn(t.Year, t.Month)) {
    t.Day = 1;
    StepMonth(t, 1);
  } else if (dir < 0 && t.Day == 1) {
    // Going back, the month moves first because the new day depends on it: 1 March 2020 becomes
    // February 2020, then day 29.
    StepMonth(t, -1);
    t.Day = DaysIn(t.Year, t.Month);
  } else {
    t.Day += dir;
  }
}

// Steps a time unit, wrapping and carrying into the next larger unit down
// to days.
void StepTime(Stamp& t, TADLDatePart part, int dir) {
  // A pointer to member lets one body serve all four time units. Adding 1 ms to 23:59:59.999
  // zeroes MSec, Second, Minute and Hour through the recursion and ends in StepDay.
  struct Unit {
    int Stamp::*Field;
    int Wrap;
    TADLDatePart Carry;
  };
  // A part that is not millisecond, second or minute is taken as hours, so callers must deal with
  // date parts before coming here.
  const Unit unit = part == dpMILLISECOND ? Unit{&Stamp::MSec, 1000, dpSECOND}
                    : part == dpSECOND    ? Unit{&Stamp::Second, 60, dpMINUTE}
                    : part == dpMINUTE    ? Unit{&Stamp::Minute, 60, dpHOUR}
                                          : Unit{&Stamp::Hour, 24, dpDAY};
  int& field = t.*unit.Field;
  field += dir;
  if (field >= 0 && field < unit.Wrap) return;
  // A single step can leave the range by one at most, so the wrapped value is the opposite end: 0
  // going up, Wrap - 1 going down.
  field = dir > 0 ? 0 : unit.Wrap - 1;
  if (unit.Carry == dpDAY) {
    StepDay(t, dir);
  } else {
    StepTime(t, unit.Carry, dir);
  }
}

// The number must not be INT_MIN, whose absolute value does not fit an int. The resulting year may
// lie outside 1 to 9999; callers test that with InCalendar.
Stamp ReferenceAdd(Stamp t, TADLDatePart part, int number) {
  const int dir = number < 0 ? -1 : 1;
  const int steps = std::abs(number);
  switch (part) {
    case dpYEAR: t.Year += number; break;
    case dpQUARTER: for (int i = 0; i < 3 * steps; ++i) StepMonth(t, dir); break;
    case dpMONTH: for (int i = 0; i < steps; ++i) StepMonth(t, dir); break;
    case dpDAY: for (int i = 0; i < steps; ++i) StepDay(t, dir); break;
    case dpWEEK: for (int i = 0; i < 7 * steps; ++i) StepDay(t, dir); break;
    default: for (int i = 0; i < steps; ++i) StepTime(t, part, dir);
  }
  // Clamping happens once, after the last step. 31 January plus two months is therefore 31 March;
  // clamping at each step would pass through 28 February and give 28 March. The comparison relies
  // on year, quarter and month coming first in the enum.
  if (part <= dpMONTH && t.Day > 28) t.Day = std::min(t.Day, DaysIn(t.Year, t.Month));
  return t;
}

// Parts down to `part` equal.
bool SameDownTo(const Stamp& a, const Stamp& b, TADLDatePart part) {
  const int fields[][7] = {{a.Year, a.Month, a.Day, a.Hour, a.Minute, a.Second, a.MSec},
                           {b.Year, b.Month, b.Day, b.Hour, b.Minute, b.Second, b.MSec}};
  // Number of leading fields to compare. Quarters are walked by month and weeks by day, so they
  // need two and three fields. From hours on, the depth follows from the enum position: dpHOUR is
  // 5 and gives 4 fields, dpMILLISECOND is 8 and gives all 7.
  const int depth = part == dpYEAR ? 1 : part <= dpMONTH ? 2 : part <= dpWEEK ? 3 : part - 1;
  return std::equal(fields[0], fields[0] + depth, fields[1]);
}

int DayOfWeekOf(const Stamp& s) {
  return rtl::DayOfWeek(rtl::EncodeDate(uint16_t(s.Year), uint16_t(s.Month), uint16_t(s.Day)));
}

// Boundaries counted from the earlier `a` to the later `b`.
int ReferenceDiff(Stamp a, const Stamp& b, TADLDatePart part) {
  int count = 0;
  int dayOfWeek = DayOfWeekOf(a);
  // The walk goes forward only, so a start later than `b` would never meet it. Callers swap the
  // operands and negate the count instead.
  while (!SameDownTo(a, b, part)) {
    switch (part) {
      case dpYEAR: ++a.Year; ++count; break;
      case dpQUARTER: {
        // Quarters are numbered 0 to 3 from the month. December to January goes from 3 to 0, so
        // the turn of the year counts as a boundary too.
        const int quarter = (a.Month - 1) / 3;
        StepMonth(a, 1);
        if ((a.Month - 1) / 3 != quarter) ++count;
        break;
      }
      case dpMONTH: StepMonth(a, 1); ++count; break;
      case dpDAY: StepDay(a, 1); ++count; break;
      case dpWEEK:
        StepDay(a, 1);
        // Day 7 is Saturday, so a week is counted on stepping from Saturday to Sunday, whatever
        // weekday the walk began on. The weekday is carried along (7 % 7 + 1 = 1) to avoid
        // encoding the date again for each day.
        if (dayOfWeek == 7) ++count;
        dayOfWeek = dayOfWeek % 7 + 1;
        break;
      default: StepTime(a, part, 1); ++count;
    }
  }
  return count;
}

// --- values ------------------------------------------------------------------

Value At(const Stamp& s, TADLBaseFieldType type = bftDateTime) {
  Value v = Null(type);
  // The encoders take unsigned 16-bit parts, so a year outside the calendar must be filtered out
  // before calling this.
  v->SetAsTDateTime(rtl::ComposeDateTime(
      rtl::EncodeDate(uint16_t(s.Year), uint16_t(s.Month), uint16_t(s.Day)),
      rtl::EncodeTime(uint16_t(s.Hour), uint16_t(s.Minute), uint16_t(s.Second),
                      uint16_t(s.MSec))));
  return v;
}

Stamp StampOf(const TADLVariant& v) {
  uint16_t y, mo, d, h, mi, s, ms;
  rtl::DecodeDateTime(v.AsTDateTime(), y, mo, d, h, mi, s, ms);
  return {y, mo, d, h, mi, s, ms};
}

constexpr TADLDatePart AllParts[] = {dpYEAR, dpQUARTER, dpMONTH,  dpDAY,        dpWEEK,
                                     dpHOUR, dpMINUTE,  dpSECOND, dpMILLISECOND};

// Chosen for their edges: month ends, a leap day's last millisecond, the day after a 28-day
// February in 1900, the zero date 1899-12-30, and the first and last moments of the calendar, from
// which a step can leave it.
const Stamp Starts[] = {
    {2019, 1, 31, 0, 0, 0, 0},      {2020, 2, 29, 23, 59, 59, 999}, {2000, 12, 31, 12, 30, 45, 500},
    {1900, 3, 1, 0, 0, 0, 1},       {2024, 3, 31, 6, 0, 0, 0},      {1899, 12, 30, 0, 0, 0, 0},
    {2019, 12, 28, 18, 15, 0, 250}, {1, 1, 1, 0, 0, 0, 0},          {9999, 12, 31, 23, 59, 59, 999},
};

// Both signs and zero, with 59 and 61 on either side of a minute or hour wrap, and 1441 as one day
// and one minute when counted in minutes.
const int Numbers[] = {-1500, -400, -37, -13, -1, 0, 1, 2, 11, 59, 61, 1441};

// Testing the year is enough, because stepping keeps the other fields within their ranges.
bool InCalendar(const Stamp& s) { return s.Year >= 1 && s.Year <= 9999; }

// Roughly how many `part` units `number` units of `moveBy` span: the
// reference steps that many times.
double ReferenceSteps(TADLDatePart moveBy, int number, TADLDatePart part) {
  // Unit lengths in days, indexed by the enum value, so the order must match it. Moving 1441 days
  // and counting minutes gives 1441 * 1440 = 2075040 steps, which the sweep skips.
  const double days[] = {366, 92, 31, 1, 7, 1 / 24.0, 1 / 1440.0, 1 / 86400.0, 1 / 86400000.0};
  return std::abs(number) * days[moveBy] / days[part];
}

TEST(ValueDateMath, DateAddAgreesWithStepping) {
  for (const Stamp& start : Starts) {
    for (TADLDatePart part : AllParts) {
      for (int number : Numbers) {
        const Stamp expected = ReferenceAdd(start, part, number);
        Value v = At(start);
        v->DateAdd(part, number);
        SCOPED_TRACE(testing::Message() << start << " part " << int(part) << " by " << number);
        // Leaving the calendar is not an exception: the value becomes null and loses its date-time
        // type.
        if (!InCalendar(expected)) {
          EXPECT_TRUE(v->IsNull());
          EXPECT_EQ(v->DataType(), bftUnknown);
        } else {
          ASSERT_FALSE(v->IsNull());
          EXPECT_EQ(v->DataType(), bftDateTime);
          EXPECT_EQ(StampOf(*v), expected);
        }
      }
    }
  }
}

TEST(ValueDateMath, DateDiffAgreesWithStepping) {
  for (const Stamp& start : Starts) {
    for (TADLDatePart moveBy : AllParts) {
      for (int number : Numbers) {
        const Stamp end = ReferenceAdd(start, moveBy, number);
        if (!InCalendar(end)) continue;
        // Equal stamps count as forward, with an expected difference of 0.
        const bool forward = !(end.Tie() < start.Tie());
        for (TADLDatePart part : AllParts) {
          if (ReferenceSteps(moveBy, number, part) > 50000) continue;
          const int expected = forward ? ReferenceDiff(start, end, part)
                                       : -ReferenceDiff(end, start, part);
          Value from = At(start);
          Value to = At(end);
          // Starting from an unknown null shows that both the type and the number come from
          // DateDiff.
          Value v = Null(bftUnknown);
          v->DateDiff(part, *from, *to);
          SCOPED_TRACE(testing::Message() << start << " to " << end << " part " << int(part));
          ASSERT_FALSE(v->IsNull());
          EXPECT_EQ(v->DataType(), bftSignedInt32);
          EXPECT_EQ(v->AsInteger(), expected);
        }
      }
    }
  }
}

TEST(ValueDateMath, DateAddClampsToTheMonthsEndAndKeepsTheType) {
  struct Case {
    Stamp From;
    TADLDatePart Part;
    int Number;
    Stamp To;
  };
  const Case cases[] = {
      {{2019, 1, 31, 0, 0, 0, 0}, dpMONTH, 1, {2019, 2, 28, 0, 0, 0, 0}},
      {{2019, 3, 1, 0, 0, 0, 0}, dpDAY, -1, {2019, 2, 28, 0, 0, 0, 0}},
      {{2020, 2, 29, 0, 0, 0, 0}, dpYEAR, 1, {2021, 2, 28, 0, 0, 0, 0}},
      {{2020, 2, 29, 0, 0, 0, 0}, dpYEAR, 4, {2024, 2, 29, 0, 0, 0, 0}},
      {{2019, 11, 30, 0, 0, 0, 0}, dpQUARTER, 1, {2020, 2, 29, 0, 0, 0, 0}},
      {{2019, 12, 31, 23, 0, 0, 0}, dpHOUR, 1, {2020, 1, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Value v = At(c.From);
    v->DateAdd(c.Part, c.Number);
    EXPECT_EQ(StampOf(*v), c.To) << c.From;
  }

  // A date value keeps no time of day: 25 hours after 31 January is 1 February 01:00, and the hour
  // is dropped.
  Value date = At({2019, 1, 31, 0, 0, 0, 0}, bftDate);
  date->DateAdd(dpHOUR, 25);
  EXPECT_EQ(date->DataType(), bftDate);
  EXPECT_EQ(StampOf(*date), (Stamp{2019, 2, 1, 0, 0, 0, 0}));

  // A time value has no day to carry into, so 23:00 plus two hours wraps to 01:00. Times are held
  // as milliseconds.
  Value time = Int(bftTime, 23 * 3600000);
  time->DateAdd(dpHOUR, 2);
  EXPECT_EQ(time->DataType(), bftTime);
  EXPECT_EQ(time->AsADLTime(), 1 * 3600000);

  // An undefined part leaves the value as it was, unlike the failures below that turn it into a
  // null.
  Value unchanged = At({2019, 1, 31, 0, 0, 0, 0});
  unchanged->DateAdd(dpUNDEFINED, 5);
  EXPECT_EQ(StampOf(*unchanged), (Stamp{2019, 1, 31, 0, 0, 0, 0}));
}

TEST(ValueDateMath, DateDiffBoundaryRuleAndSwap) {
  const auto diff = [](TADLDatePart part, const Stamp& a, const Stamp& b) {
    Value from = At(a);
    Value to = At(b);
    Value v = Null(bftUnknown);
    v->DateDiff(part, *from, *to);
    return v->AsInteger();
  };
  // Boundaries are counted, not elapsed time: one day apart is one year here, and one minute apart
  // is one hour in the last case. Sunday to Saturday spans six days but no week boundary.
  EXPECT_EQ(diff(dpYEAR, {2019, 12, 31, 0, 0, 0, 0}, {2020, 1, 1, 0, 0, 0, 0}), 1);
  EXPECT_EQ(diff(dpDAY, {2020, 1, 2, 0, 0, 0, 0}, {2020, 1, 1, 0, 0, 0, 0}), -1);
  EXPECT_EQ(diff(dpWEEK, {2020, 1, 4, 0, 0, 0, 0}, {2020, 1, 5, 0, 0, 0, 0}), 1);  // Sat to Sun
  EXPECT_EQ(diff(dpWEEK, {2020, 1, 5, 0, 0, 0, 0}, {2020, 1, 11, 0, 0, 0, 0}), 0);
  EXPECT_EQ(diff(dpHOUR, {2020, 1, 1, 10, 59, 0, 0}, {2020, 1, 1, 11, 0, 0, 0}), 1);

  // Text operands are cast to date-times in place (English: month first).
  Value later = At({2020, 3, 1, 0, 0, 0, 0});
  // 31 January to 1 March 2020 is only 30 days, yet it crosses two month boundaries.
  Value text = Text("01/31/2020");
  Value v = Null(bftUnknown);
  v->DateDiff(dpMONTH, *text, *later);
  EXPECT_EQ(text->DataType(), bftDateTime);
  EXPECT_EQ(v->AsInteger(), 2);
  // `v` still holds 2 from the call before, so this also shows that a failure clears an earlier
  // result.
  Value noDate = Text("soon");
  v->DateDiff(dpDAY, *noDate, *later);
  EXPECT_TRUE(v->IsNull());
  EXPECT_EQ(v->DataType(), bftUnknown);
}

TEST(ValueDateMath, FailuresGiveAnUnknownNull) {
  Value far = At({2020, 6, 15, 0, 0, 0, 0});
  far->DateAdd(dpYEAR, 8000);
  EXPECT_TRUE(far->IsNull());
  EXPECT_EQ(far->DataType(), bftUnknown);

  // Engine dates reach far beyond 9999; years past 65535 are no exception.
  for (int32_t date : {4000000, 65536 * 366 + 100, INT32_MAX}) {
    Value beyond = DateTime(date, 0);
    beyond->DateAdd(dpDAY, 1);
    EXPECT_TRUE(beyond->IsNull()) << date;
  }

  Value null = Null(bftDateTime);
  null->DateAdd(dpDAY, 1);
  EXPECT_TRUE(null->IsNull());
  EXPECT_EQ(null->DataType(), bftUnknown);

  // The null date's bit pattern in a value without the NULL flag is no
  // date either, never 1899-12-30.
  for (const TADLDatePart part : {dpDAY, dpMONTH, dpHOUR}) {
    Value pattern = DateTime(NullEngineDate, 0);
    pattern->DateAdd(part, 1);
    EXPECT_TRUE(pattern->IsNull()) << part;
    // Begins as 7 so that a call leaving its receiver untouched would be noticed.
    Value count = Int(bftSignedInt32, 7);
    Value nullDate = DateTime(NullEngineDate, ADLNullTime);
    Value date = At({2020, 1, 1, 0, 0, 0, 0});
    count->DateDiff(part, *nullDate, *date);
    EXPECT_TRUE(count->IsNull()) << part;
  }

  Value from = Null(bftDate);
  Value to = At({2020, 1, 1, 0, 0, 0, 0});
  Value v = Int(bftSignedInt32, 7);
  v->DateDiff(dpDAY, *from, *to);
  EXPECT_TRUE(v->IsNull());
  EXPECT_EQ(v->DataType(), bftUnknown);
}

TEST(ValueDateMath, HugeCountsAreComputedNotStepped) {
  Value v = At({2020, 1, 1, 0, 0, 0, 0});
  v->DateAdd(dpMILLISECOND, INT32_MAX);  // 24 days 20:31:23.647
  EXPECT_EQ(StampOf(*v), (Stamp{2020, 1, 25, 20, 31, 23, 647}));

  Value back = At({2020, 1, 1, 0, 0, 0, 0});
  // INT32_MIN has no positive 32-bit counterpart, so negating the count in 32 bits would overflow.
  // It is 24 days 20:31:23.648 back.
  back->DateAdd(dpMILLISECOND, INT32_MIN);
  EXPECT_EQ(StampOf(*back), (Stamp{2019, 12, 7, 3, 28, 36, 352}));

  for (TADLDatePart part : AllParts) {
    Value huge = At({2020, 1, 1, 0, 0, 0, 0});
    huge->DateAdd(part, INT32_MAX);
    // INT32_MAX hours are about 245000 years and leave the calendar, as do the larger units.
    // INT32_MAX minutes are about 4083 years and end near 6103, still inside it.
    EXPECT_EQ(huge->IsNull(), part <= dpHOUR) << int(part);
  }

  const auto diff = [](TADLDatePart part, const Stamp& a, const Stamp& b) {
    Value from = At(a);
    Value to = At(b);
    Value result = Null(bftUnknown);
    result->DateDiff(part, *from, *to);
    return result;
  };
  const Stamp first{1, 1, 1, 0, 0, 0, 0};
  const Stamp last{9999, 12, 31, 23, 59, 59, 999};
  // The calendar's 3652059 days make 3652058 * 24 + 23 = 87649415 hour boundaries. Sixty times
  // that is past the 32-bit range, so the minute count becomes null.
  EXPECT_EQ(diff(dpHOUR, first, last)->AsInteger(), 87649415);
  EXPECT_EQ(diff(dpHOUR, last, first)->AsInteger(), -87649415);
  EXPECT_TRUE(diff(dpMINUTE, first, last)->IsNull());  // beyond 32 bits
  // 25 days are 2160000000 ms, just above INT32_MAX (2147483647); the 20 days below still fit.
  EXPECT_TRUE(diff(dpMILLISECOND, {2020, 1, 1, 0, 0, 0, 0}, {2020, 1, 26, 0, 0, 0, 0})->IsNull());
  EXPECT_EQ(diff(dpMILLISECOND, {2020, 1, 1, 0, 0, 0, 0}, {2020, 1, 21, 0, 0, 0, 1})->AsInteger(),
            20 * 86400000 + 1);
}

}  // namespace
