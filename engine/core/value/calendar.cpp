#include "engine/core/value/calendar.h"

namespace adl {

int32_t GetMonthDays(int32_t month, int32_t year) {
  switch (month) {
    case 2: {
      bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
      return leap ? 29 : 28;
    }
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

}  // namespace adl
