// Integers in the engine's record form: a value of one of the integer
// storage types read from its bytes, widened, and stored into them with a
// range check. Pure.
#pragma once

#include <cstdint>

#include "engine/core/value/field_types.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/little_endian.h"

namespace adl {

// Any type but the integer ones is read as a 64-bit integer.
inline int64_t LoadInteger(TADLBaseFieldType type, const void* p) {
  auto b = static_cast<const uint8_t*>(p);
  switch (type) {
    case bftSignedInt8: return static_cast<int8_t>(b[0]);
    case bftUnsignedInt8: return b[0];
    case bftSignedInt16: return rtl::GetLE<int16_t>(b);
    case bftUnsignedInt16: return rtl::GetLE<uint16_t>(b);
    case bftSignedInt32: return rtl::GetLE<int32_t>(b);
    case bftUnsignedInt32: return rtl::GetLE<uint32_t>(b);
    default: return rtl::GetLE<int64_t>(b);
  }
}

// Stores value in `size` bytes (a signed or unsigned integer of that
// width), raising ERangeError when it does not fit.
inline void StoreInteger(int64_t value, bool isSigned, int32_t size, uint8_t* p) {
  const int bits = size * 8;
  if (bits < 64) {
    const int64_t low = isSigned ? -(int64_t{1} << (bits - 1)) : 0;
    const int64_t high = isSigned ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
    if (value < low || value > high) rtl::RaiseRangeError();
  }
  for (int32_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

}  // namespace adl
