// Calendar helpers of the engine's date arithmetic.
#pragma once

#include <cstdint>

namespace adl {

// Days of a month under the Gregorian rule; 31 for a month number outside
// 1..12.
int32_t GetMonthDays(int32_t month, int32_t year);

}  // namespace adl
