#include "engine/core/stream/engine_stream.h"

#include <algorithm>

#include "engine/core/error/exception.h"
#include "engine/core/system/memory_manager.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/stream_helpers.h"

namespace adl {
namespace {

// Puts a stream back where it stood when the scope began.
class TPositionKeeper {
public:
  explicit TPositionKeeper(rtl::TStream& stream) : FStream(stream), FPosition(stream.Position()) {}
  ~TPositionKeeper() {
    try {
      FStream.SetPosition(FPosition);
    } catch (const rtl::Exception&) {
      // The copy's own failure is what the caller hears about.
    }
  }
  TPositionKeeper(const TPositionKeeper&) = delete;
  TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
  rtl::TStream& FStream;
  int64_t FPosition;
};

}  // namespace

void TADLStream::SaveToStream(rtl::TStream& stream) {
  if (FBlockSize == 0) throw EADLException(10418, msg::SStreamBlockSizeZero);
  TPositionKeeper ownPosition(*this);
  TPositionKeeper targetPosition(stream);
  SetPosition(0);
  CopyChunks(*this, stream, Size(), 10146, 10147);
}

void TADLStream::LoadFromStreamWithPosition(rtl::TStream& stream, int64_t fromPosition, int64_t streamSize) {
  if (FBlockSize == 0) throw EADLException(10419, msg::SStreamBlockSizeZero);
  TPositionKeeper ownPosition(*this);
  TPositionKeeper sourcePosition(stream);
  stream.SetPosition(fromPosition);
  SetSize(0);
  SetPosition(0);
  CopyChunks(stream, *this, fromPosition + streamSize, 10148, 10149);
}

void TADLStream::Reset() {
  SetSize(0);
  SetPosition(0);
}

void TADLStream::CopyChunks(rtl::TStream& source, rtl::TStream& target, int64_t end, int32_t readCode,
                            int32_t writeCode) {
  FAbort = false;
  Progress(0);
  TADLMemoryBlock buffer(FBlockSize);
  int64_t sourceSize = source.Size();
  // A stop asked for at the start still lets the first chunk through.
  for (int64_t position = source.Position(); position < end;) {
    int64_t count = std::min<int64_t>(FBlockSize, end - position);
    StreamReadBuffer(buffer.Data(), count, source, readCode);
    StreamWriteBuffer(buffer.Data(), count, target, writeCode);
    position += count;
    Progress(static_cast<double>(position) / static_cast<double>(sourceSize) * 100);
    if (FAbort) return;
  }
  if (!FAbort) Progress(100);
}

void TADLStream::Progress(double percentDone) {
  if (FOnProgress) FOnProgress(this, percentDone, FAbort);
}

}  // namespace adl
