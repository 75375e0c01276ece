// Currency: a money amount as a 64-bit integer scaled by 10000 (four exact
// decimals, range about ±922337203685477.5807), as the platform keeps it.
//
// From floating point the amount is rounded to four decimals, ties to even
// (the floating-point unit's rounding); a value outside the range raises
// EInvalidOp as the unit's integer store does. To floating point it goes in
// 80-bit precision. A plain value type; thread-safe.
#pragma once

#include <compare>
#include <cstdint>

namespace rtl {

struct Currency {
  static constexpr int64_t Scale = 10000;

  int64_t Scaled = 0;  // the amount × 10000

  static constexpr Currency FromScaled(int64_t scaled) { return Currency{scaled}; }
  static Currency FromExtended(long double value);

  long double ToExtended() const { return static_cast<long double>(Scaled) / Scale; }
  double ToDouble() const { return static_cast<double>(ToExtended()); }

  friend constexpr auto operator<=>(const Currency&, const Currency&) = default;
};

}  // namespace rtl
