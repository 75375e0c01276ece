// The scalar fields and counts of the metadata definitions' stored forms,
// on top of the engine's checked stream transfers (stream/stream_helpers.h).
//
// Scalars are little-endian. A count read from a stream is checked against
// the bytes left before anything is made for it: a count that is negative,
// or whose items would need more bytes than are left, raises the short-read
// text with the read code.
#pragma once

#include <cstdint>

#include "engine/core/stream/stream_helpers.h"
#include "rtl/base/little_endian.h"

namespace adl {

template <rtl::LittleEndianField T>
void SaveScalarToStream(T value, rtl::TStream& stream, int32_t nativeErrorCode) {
  uint8_t bytes[sizeof(T)];
  rtl::WriteLE<T>(bytes, 0, value);
  StreamWriteBuffer(bytes, sizeof(T), stream, nativeErrorCode);
}

template <rtl::LittleEndianField T>
void LoadScalarFromStream(T& value, rtl::TStream& stream, int32_t nativeErrorCode) {
  uint8_t bytes[sizeof(T)];
  StreamReadBuffer(bytes, sizeof(T), stream, nativeErrorCode);
  value = rtl::ReadLE<T>(bytes, 0);
}

// A 32-bit count of items that take at least minItemSize bytes each.
int32_t LoadCountFromStream(rtl::TStream& stream, int32_t minItemSize, int32_t nativeErrorCode);

}  // namespace adl
