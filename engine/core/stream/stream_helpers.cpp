/*
 * Wraps plain stream calls so that a partial transfer or a missed seek becomes an exception
 * instead of a result the caller might overlook. The string and boolean forms are built on
 * StreamWriteBuffer and StreamReadBuffer and so fail the same way. A failure does not move the
 * stream back: bytes already transferred stay transferred.
 */
#include "engine/core/stream/stream_helpers.h"

#include <algorithm>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/byte_io.h"

namespace adl {

void StreamWriteBuffer(const void* buffer, int64_t size, rtl::TStream& stream, int32_t nativeErrorCode) {
  // Taken before the transfer, which moves the position, so that the error can name where it
  // began.
  int64_t position = stream.Position();
  int64_t written = stream.Write(buffer, size);
  if (written != size)
    throw EADLException(nativeErrorCode, msg::SCannotWriteToStream, {position, stream.Size(), size, written});
}

void StreamReadBuffer(void* buffer, int64_t size, rtl::TStream& stream, int32_t nativeErrorCode) {
  int64_t position = stream.Position();
  int64_t read = stream.Read(buffer, size);
  if (read != size)
    throw EADLException(nativeErrorCode, msg::SCannotReadFromStream, {position, stream.Size(), size, read});
}

void StreamRequireBytes(rtl::TStream& stream, int64_t size, int32_t nativeErrorCode) {
  int64_t position = stream.Position();
  int64_t streamSize = stream.Size();
  // A position past the end would give a negative count, so it is reported as 0 bytes left.
  int64_t left = std::max<int64_t>(streamSize - position, 0);
  if (size > left)
    throw EADLException(nativeErrorCode, msg::SCannotReadFromStream, {position, streamSize, size, left});
}

void SaveWideStringToStream(std::u16string_view s, rtl::TStream& stream, int32_t nativeErrorCode) {
  // Count and text are gathered in one buffer and go out in a single write. The string "ab" takes
  // 8 bytes: a count of 4, then two 2-byte units.
  std::vector<uint8_t> bytes(4 + 2 * s.size());
  TADLByteWriter writer(bytes, nativeErrorCode);
  writer.Write<int32_t>(static_cast<int32_t>(2 * s.size()));
  writer.WriteUTF16(s);
  StreamWriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), stream, nativeErrorCode);
}

void LoadWideStringFromStream(std::u16string& s, rtl::TStream& stream, int32_t nativeErrorCode) {
  uint8_t countBytes[4];
  StreamReadBuffer(countBytes, 4, stream, nativeErrorCode);
  int32_t byteCount = rtl::ReadLE<int32_t>(countBytes, 0);
  // Cleared only after the count was read: a failure there leaves s as it was, while a later one
  // leaves it empty.
  s.clear();
  if (byteCount <= 0) return;
  // Stops a damaged count before the allocation: a count of 1000000 with 20 bytes left raises
  // here.
  StreamRequireBytes(stream, byteCount, nativeErrorCode);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(byteCount));
  StreamReadBuffer(bytes.data(), byteCount, stream, nativeErrorCode);
  s = TADLByteReader(bytes, nativeErrorCode).ReadUTF16(bytes.size() / 2);
}

void SaveBooleanToStream(bool value, rtl::TStream& stream, int32_t nativeErrorCode) {
  uint8_t byte = value ? 255 : 0;
  StreamWriteBuffer(&byte, 1, stream, nativeErrorCode);
}

void LoadBooleanFromStream(bool& value, rtl::TStream& stream, int32_t nativeErrorCode) {
  uint8_t byte = 0;
  StreamReadBuffer(&byte, 1, stream, nativeErrorCode);
  // Assigned only after a full read, so a failure leaves the caller's value alone.
  value = byte != 0;
}

void StreamSetPosition(rtl::TStream& stream, int32_t nativeErrorCode, int64_t position) {
  int64_t before = stream.Position();
  stream.Seek(position, rtl::soBeginning);
  // Judged by the position itself, not by what Seek returns, since a stream may decline a target
  // and stay where it was, as TADLFileStream does for a negative one.
  if (stream.Position() != position)
    throw EADLException(nativeErrorCode, msg::SCannotSetStreamPosition, {position, before, stream.Size()});
}

}  // namespace adl
