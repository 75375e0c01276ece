// TADLMemoryStream: a stream over one block of the engine memory manager.
//
// The block grows by CalcReallocDelta steps or by half its capacity,
// whichever is more, or straight to the size asked (capacity a multiple of
// 4), and keeps its spare room when it shrinks by less than one
// CalcReallocDelta step, so repeated small size changes do not reallocate. Bytes between the old end and a
// write or size beyond it are not cleared. The buffer is zeroed before it is
// freed while encryption is in use. Not thread-safe.
#pragma once

#include <cstdint>

#include "engine/core/stream/engine_stream.h"

namespace adl {

class TADLMemoryStream : public TADLStream {
public:
  TADLMemoryStream() = default;
  // Takes over `buffer`, an engine block, as the whole content and frees it
  // later; a negative bufferSize means the block's recorded size.
  TADLMemoryStream(void* buffer, int64_t bufferSize);
  ~TADLMemoryStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Any position is accepted; Read and Write move nothing at a negative one.
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return FSize; }

  // Uses aBuffer as content and capacity; the block used before is left to
  // the caller (take it through Buffer first).
  void SetBuffer(void* aBuffer, int64_t aBufferSize);

  uint8_t* Buffer() const { return FBuffer; }
  int64_t BufferSize() const { return FBufferSize; }
  int64_t StreamSize() const { return FSize; }
  int64_t ReallocDelta() const { return FReallocDelta; }
  int32_t FastReallocCount() const { return FFastReallocCount; }

private:
  void FreeBuffer();
  void Reallocate(int64_t capacity);

  uint8_t* FBuffer = nullptr;
  int64_t FPosition = 0;
  int64_t FSize = 0;
  int64_t FBufferSize = 0;
  int32_t FFastReallocCount = 0;
  int64_t FReallocDelta = 0;
};

}  // namespace adl
