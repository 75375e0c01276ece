/*
 * Keeps its content in one engine block, tracking the bytes in use (FSize) apart from the bytes
 * allocated (FBufferSize). Write extends the content through SetSize, which decides whether to
 * allocate, reuse spare room, reallocate or free. The block may move on a reallocation, so a
 * pointer taken from Buffer holds only until the next size change.
 */
#include "engine/core/stream/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/system/constants.h"
#include "engine/core/system/memory_manager.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

// Floor for the first allocation only: a first size of 10 gives FSize 10 and FBufferSize 1024.
constexpr int64_t MinimumCapacity = 1024;

// The release step for a block of `capacity` bytes.
int64_t ReallocStep(int64_t capacity) { return capacity == 4 ? 1020 : CalcReallocDelta(capacity); }

// The growth step: at least half the capacity, so that a stream filled to
// many megabytes is reallocated a few dozen times rather than once per
// fixed band step.
int64_t GrowthStep(int64_t capacity) { return std::max(ReallocStep(capacity), capacity / 2); }

}  // namespace

TADLMemoryStream::TADLMemoryStream(void* buffer, int64_t bufferSize) {
  if (buffer == nullptr) return;
  SetBuffer(buffer, bufferSize < 0 ? EngineMemoryManager->GetMemoryBufferSize(buffer) : bufferSize);
}

TADLMemoryStream::~TADLMemoryStream() {
  try {
    FreeBuffer();
  } catch (const rtl::Exception&) {
    // An overrun found while freeing has no one left to report to.
  }
}

void TADLMemoryStream::SetBuffer(void* aBuffer, int64_t aBufferSize) {
  FBuffer = static_cast<uint8_t*>(aBuffer);
  FBufferSize = aBufferSize;
  FSize = aBufferSize;
  FPosition = 0;
  FFastReallocCount = 0;
}

int64_t TADLMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
  int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FBuffer + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

int64_t TADLMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0) return 0;
  // Must precede the copy, since it may replace FBuffer. With size 10 and position 100, writing 4
  // bytes makes the size 104 and leaves the position at 100.
  if (FPosition + count > FSize) SetSize(FPosition + count);
  std::memcpy(FBuffer + FPosition, buffer, static_cast<std::size_t>(count));
  FPosition += count;
  return count;
}

int64_t TADLMemoryStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
  FPosition = SeekTarget(offset, origin, FPosition, FSize);
  return FPosition;
}

void TADLMemoryStream::SetSize(int64_t newSize) {
  if (newSize == FSize) return;
  if (newSize <= 0) {
    FreeBuffer();
  } else if (FBuffer == nullptr) {
    FBuffer = static_cast<uint8_t*>(EngineMemoryManager->GetMem(std::max(newSize, MinimumCapacity)));
    FBufferSize = std::max(newSize, MinimumCapacity);
  } else if (newSize < FSize) {
    // Compares the room that would be released, not the size change, so several small shrinks can
    // add up to one reallocation.
    if (FBufferSize - newSize >= ReallocStep(FBufferSize)) {
      Reallocate(newSize);
      FFastReallocCount = 0;
    }
  } else if (newSize <= FBufferSize) {
    // Counts growths served from spare room; a reallocation or a new buffer starts the count
    // again.
    ++FFastReallocCount;
  } else {
    FReallocDelta = std::max(GrowthStep(FBufferSize), newSize - FBufferSize);
    // Rounds up to a multiple of 4, so a sum of 5001 becomes 5004; the delta is then corrected to
    // the growth really made.
    int64_t capacity = (FBufferSize + FReallocDelta + 3) / 4 * 4;
    FReallocDelta = capacity - FBufferSize;
    Reallocate(capacity);
    FFastReallocCount = 0;
  }
  FSize = std::max<int64_t>(newSize, 0);
  if (FPosition > FSize) FPosition = FSize;
}

void TADLMemoryStream::Reallocate(int64_t capacity) {
  void* block = FBuffer;
  // Works on a local pointer, so the members keep their old values if this raises.
  EngineMemoryManager->ReallocMem(block, capacity, false);
  FBuffer = static_cast<uint8_t*>(block);
  FBufferSize = capacity;
}

void TADLMemoryStream::FreeBuffer() {
  FSize = 0;
  FBufferSize = 0;
  FReallocDelta = 0;
  FFastReallocCount = 0;
  if (FBuffer == nullptr) return;
  // The member is cleared before the block is freed, so an exception from the free cannot lead to
  // a second free by the destructor.
  void* block = std::exchange(FBuffer, nullptr);
  // Asks the memory manager for the size because FBufferSize is already 0 here.
  if (EncryptionInUse) rtl::SecureZero(block, static_cast<std::size_t>(EngineMemoryManager->GetMemoryBufferSize(block)));
  EngineMemoryManager->FreeAndNilMem(block);
}

}  // namespace adl
