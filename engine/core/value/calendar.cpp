#include "engine/core/value/calendar.h"

#include "rtl/time/date_time.h"

namespace adl {

int32_t GetMonthDays(int32_t month, int32_t year) {
  if (month < 1 || month > 12) return 31;
  // The leap-year rule repeats every 400 years; folding the year keeps it in
  // the runtime's range whatever its sign or size.
  auto cycleYear = static_cast<uint16_t>((year % 400 + 400) % 400);
  return rtl::DaysInAMonth(cycleYear, static_cast<uint16_t>(month));
}

}  // namespace adl
