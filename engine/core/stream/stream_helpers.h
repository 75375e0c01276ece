// The checked stream transfers every stored and streamed form of the engine
// is read and written with.
//
// Each takes the native error code to raise, chosen by the caller, so that a
// failure names the place that read or wrote. A transfer that moves fewer
// bytes than asked raises that code with the short-read or short-write text
// (position before the transfer, stream size, bytes asked, bytes moved).
// Sizes read from a stream are checked against the bytes left in it before
// anything is allocated for them. Engine strings in streams: a 32-bit byte
// count and the UTF-16 code units little-endian; booleans: one byte, 255 for
// true, any non-zero byte reading as true.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/stream/stream.h"

namespace adl {

void StreamWriteBuffer(const void* buffer, int64_t size, rtl::TStream& stream, int32_t nativeErrorCode);
void StreamReadBuffer(void* buffer, int64_t size, rtl::TStream& stream, int32_t nativeErrorCode);
// Raises the short-read text with `nativeErrorCode` unless `size` more bytes
// follow the stream's position.
void StreamRequireBytes(rtl::TStream& stream, int64_t size, int32_t nativeErrorCode);

void SaveWideStringToStream(std::u16string_view s, rtl::TStream& stream, int32_t nativeErrorCode);
// An odd byte count's last byte is read and dropped; a count of 0 or less
// gives the empty string.
void LoadWideStringFromStream(std::u16string& s, rtl::TStream& stream, int32_t nativeErrorCode);

void SaveBooleanToStream(bool value, rtl::TStream& stream, int32_t nativeErrorCode);
void LoadBooleanFromStream(bool& value, rtl::TStream& stream, int32_t nativeErrorCode);

// Seeks to `position`; raises "Cannot set stream position to ..." when the
// stream then stands elsewhere.
void StreamSetPosition(rtl::TStream& stream, int32_t nativeErrorCode, int64_t position);

}  // namespace adl
