#include "rtl/text/currency.h"

#include <cmath>

#include "rtl/base/exceptions.h"

namespace rtl {

Currency Currency::FromExtended(long double value) {
  long double scaled = std::nearbyint(value * Scale);  // ties to even in the default mode
  // [-2^63, 2^63): what a signed 64-bit store holds; NaN fails the test too.
  if (!(scaled >= -0x1p63L && scaled < 0x1p63L)) RaiseInvalidOp();
  return Currency{static_cast<int64_t>(scaled)};
}

}  // namespace rtl
