// TADLStream: the base of the engine's streams, a runtime stream with a
// chunk size for bulk copies, a progress callback that may abort them, a
// Modified mark for its users and a lock.
//
// No stream locks itself on Read, Write, Seek or SetSize: a stream is used
// by one thread at a time, or by threads that bracket their use with Lock
// and Unlock. A failed bulk copy raises with its code, leaves both positions
// restored and the target partly written; an aborted one ends quietly after
// the current chunk.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/sync/read_write_lock.h"
#include "rtl/stream/stream.h"

namespace adl {

class TADLStream;
// Called with 0 at the start of a bulk copy, after every chunk and with 100
// at the end; setting abort stops the copy after the current chunk.
using TADLProgressEvent = std::function<void(TADLStream* sender, double percentDone, bool& abort)>;

inline constexpr int32_t DefaultStreamBlockSize = 102400;

class TADLStream : public rtl::TStream {
public:
  TADLStream() = default;
  TADLStream(const TADLStream&) = delete;
  TADLStream& operator=(const TADLStream&) = delete;

  int32_t BlockSize() const { return FBlockSize; }
  void SetBlockSize(int32_t value) { FBlockSize = value; }
  const TADLProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(TADLProgressEvent value) { FOnProgress = std::move(value); }
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }

  void Lock() { FThreadSync.Lock(true); }
  void Unlock() { FThreadSync.Unlock(); }

  // Copies the whole content, from position 0, to `stream` at its position
  // (10418 for block size 0, 10146 short read, 10147 short write).
  void SaveToStream(rtl::TStream& stream);
  // Replaces the content with streamSize bytes of `stream` from fromPosition
  // (10419 for block size 0, 10148 short read, 10149 short write).
  void LoadFromStreamWithPosition(rtl::TStream& stream, int64_t fromPosition, int64_t streamSize);
  void LoadFromStream(rtl::TStream& stream) { LoadFromStreamWithPosition(stream, 0, stream.Size()); }
  // Size 0, position 0.
  void Reset();

protected:
  // The position a Seek aims at, from the stream's own position and size;
  // a sum beyond the 64-bit range stops at its limit.
  static int64_t SeekTarget(int64_t offset, rtl::TSeekOrigin origin, int64_t position, int64_t size) {
    int64_t base = origin == rtl::soBeginning ? 0 : (origin == rtl::soCurrent ? position : size);
    int64_t target = 0;
    if (__builtin_add_overflow(offset, base, &target)) return offset < 0 ? INT64_MIN : INT64_MAX;
    return target;
  }

private:
  // Copies source from its position up to `end` into target at its position
  // in BlockSize chunks, reporting progress as the share of source passed;
  // both positions are restored afterwards, also after a failure.
  void CopyChunks(rtl::TStream& source, rtl::TStream& target, int64_t end, int32_t readCode,
                  int32_t writeCode);
  // Calls OnProgress when set; it may set FAbort.
  void Progress(double percentDone);

  TADLReadWriteThreadSyncBySingleCriticalSection FThreadSync;
  int32_t FBlockSize = DefaultStreamBlockSize;
  TADLProgressEvent FOnProgress;
  bool FModified = false;
  bool FAbort = false;
};

}  // namespace adl
