/*
 * Pins down the arithmetic behind lock waits: elapsed ticks on a 32-bit counter, the 0 to 255 wait
 * level and the total timeout.
 */
#include "engine/core/sync/wait_timing.h"

#include <gtest/gtest.h>

#include "rtl/base/exceptions.h"
#include "rtl/base/system.h"

namespace {

using namespace adl;

TEST(WaitTiming, TicksElapsedAcrossTheWrap) {
  // Unsigned subtraction carries over the wrap: 6 ticks from 4294967290 up to 0, then 5 more, make
  // 11.
  EXPECT_EQ(GetTicksElapsed(5, 4294967290u), 11u);
  EXPECT_EQ(GetTicksElapsed(10, 10), 0u);
  EXPECT_EQ(GetTicksElapsed(0, 4294967295u), 1u);
  EXPECT_EQ(GetTicksElapsed(1000, 400), 600u);
}

TEST(WaitTiming, WaitLevel) {
  struct Case {
    uint32_t Elapsed, Timeout;
    uint8_t Level;
  };
  // Level 255 is kept for a timeout that has been reached: 40959 of 40960 still gives 254. A short
  // timeout climbs in small steps and then jumps, 99 of 100 giving 99.
  const Case cases[] = {
      {0, 0, 255},         {1, 40960, 0},       {160, 40960, 0},     {161, 40960, 1},
      {40959, 40960, 254}, {40960, 40960, 255}, {99999, 40960, 255}, {1, 100, 0},
      {2, 100, 2},         {99, 100, 99},       {100, 100, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetWaitLevelAt(1000 + c.Elapsed, 1000, c.Timeout), c.Level) << c.Elapsed << "/" << c.Timeout;
}

TEST(WaitTiming, WaitLevelReadsTheTickAcrossItsWrap) {
  rtl::SetTickSource([] { return 4294967295u - 10 + 171; });  // 171 ms after a start just before the wrap
  EXPECT_EQ(GetWaitLevel(4294967295u - 10, 40960), 1);
  // The replaced source would otherwise stay in force for later tests.
  rtl::SetTickSource(nullptr);
}

TEST(WaitTiming, LockWaitTimeout) {
  EXPECT_EQ(GetLockWaitTimeout({25, 0}), 25u);
  // 25 ms times 400 tries; a count of 0, as above, still gives one full wait.
  EXPECT_EQ(GetLockWaitTimeout({25, 400}), 10000u);
  EXPECT_EQ(GetLockWaitTimeout({1000, 1}), 1000u);
  EXPECT_THROW(GetLockWaitTimeout({-1, 10}), rtl::ERangeError);
  EXPECT_THROW(GetLockWaitTimeout({-1, 0}), rtl::ERangeError);
}

}  // namespace
