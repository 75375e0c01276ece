#include "engine/core/stream/chunked_memory_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/core/system/constants.h"
#include "engine/core/system/memory_manager.h"
#include "rtl/base/assert.h"
#include "rtl/text/code_page.h"

namespace adl {
void TADLChunkedMemoryStream::TChunkFree::operator()(uint8_t* chunk) const noexcept {
  void* block = chunk;
  try {
    if (EncryptionInUse) rtl::SecureZero(block, static_cast<std::size_t>(EngineMemoryManager->GetMemoryBufferSize(block)));
    EngineMemoryManager->FreeAndNilMem(block);
  } catch (const rtl::Exception&) {
    // An overrun found while freeing has no one left to report to.
  }
}

TADLChunkedMemoryStream::TADLChunkedMemoryStream(int64_t chunkSize) : FChunkSize(std::max<int64_t>(chunkSize, 1)) {}

TADLChunkedMemoryStream::~TADLChunkedMemoryStream() = default;

int64_t TADLChunkedMemoryStream::Capacity() const {
  if (FChunks.empty()) return 0;
  return FFirstChunkCapacity + (ChunkCount() - 1) * FChunkSize;
}

// Calls copy(bytes in a chunk, offset into the caller's buffer, length) for
// each piece of [position, position + count) in turn; all of it is held.
template <typename Copy>
void TADLChunkedMemoryStream::ForEachPiece(int64_t position, int64_t count, Copy copy) const {
  int64_t done = 0;
  while (done < count) {
    const int64_t at = position + done;
    const int64_t offset = at % FChunkSize;
    const int64_t n = std::min(count - done, FChunkSize - offset);
    copy(FChunks[static_cast<std::size_t>(at / FChunkSize)].get() + offset, done, n);
    done += n;
  }
}

int64_t TADLChunkedMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  auto* out = static_cast<uint8_t*>(buffer);
  ForEachPiece(FPosition, n, [out](uint8_t* bytes, int64_t done, int64_t piece) {
    std::memcpy(out + done, bytes, static_cast<std::size_t>(piece));
  });
  FPosition += n;
  return n;
}

int64_t TADLChunkedMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0) return 0;
  if (FPosition + count > FSize) SetSize(FPosition + count);
  const auto* in = static_cast<const uint8_t*>(buffer);
  ForEachPiece(FPosition, count, [in](uint8_t* bytes, int64_t done, int64_t piece) {
    std::memcpy(bytes, in + done, static_cast<std::size_t>(piece));
  });
  FPosition += count;
  return count;
}

int64_t TADLChunkedMemoryStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
  FPosition = SeekTarget(offset, origin, FPosition, FSize);
  return FPosition;
}

void TADLChunkedMemoryStream::SetSize(int64_t newSize) {
  if (newSize == FSize) return;
  if (newSize <= 0) {
    FChunks.clear();
    FFirstChunkCapacity = 0;
  } else if (newSize > Capacity()) {
    Reserve(newSize);
  } else if (ChunkCount() > 1) {
    FChunks.resize(static_cast<std::size_t>((newSize + FChunkSize - 1) / FChunkSize));
  }
  FSize = std::max<int64_t>(newSize, 0);
  if (FPosition > FSize) FPosition = FSize;
}

void TADLChunkedMemoryStream::EmptyKeepingFirstChunk() {
  if (ChunkCount() > 1) FChunks.resize(1);
  FSize = 0;
  FPosition = 0;
}

const uint8_t* TADLChunkedMemoryStream::Contiguous(int64_t position, int64_t count) const {
  if (position < 0 || count <= 0 || count > FSize - position) return nullptr;
  const int64_t offset = position % FChunkSize;
  if (count > FChunkSize - offset) return nullptr;
  return FChunks[static_cast<std::size_t>(position / FChunkSize)].get() + offset;
}

void TADLChunkedMemoryStream::Reserve(int64_t size) {
  if (size <= FChunkSize) {
    GrowFirstChunk(std::min(FChunkSize, std::max({size, 2 * FFirstChunkCapacity, MinimumFirstChunk})));
    return;
  }
  if (FFirstChunkCapacity < FChunkSize) GrowFirstChunk(FChunkSize);
  const std::size_t held = FChunks.size();
  try {
    while (Capacity() < size) FChunks.emplace_back(static_cast<uint8_t*>(EngineMemoryManager->GetMem(FChunkSize)));
  } catch (...) {
    // Only chunks the content reaches are kept.
    FChunks.resize(held);
    throw;
  }
}

void TADLChunkedMemoryStream::GrowFirstChunk(int64_t capacity) {
  if (FChunks.empty()) {
    FChunks.emplace_back(static_cast<uint8_t*>(EngineMemoryManager->GetMem(capacity)));
  } else if (capacity == FChunkSize) {
    // A whole chunk is a new block, as every later one: resizing would keep
    // the small pages of the block it grew from.
    TChunk chunk(static_cast<uint8_t*>(EngineMemoryManager->GetMem(capacity)));
    std::memcpy(chunk.get(), FChunks.front().get(), static_cast<std::size_t>(std::min(FSize, FFirstChunkCapacity)));
    FChunks.front() = std::move(chunk);
  } else {
    void* block = FChunks.front().release();
    try {
      EngineMemoryManager->ReallocMem(block, capacity, false);
    } catch (...) {
      FChunks.front().reset(static_cast<uint8_t*>(block));
      throw;
    }
    FChunks.front().reset(static_cast<uint8_t*>(block));
  }
  FFirstChunkCapacity = capacity;
}

void TADLChunkedMemoryStream::CheckInvariants() const {
  ADL_ASSERT(FChunkSize > 0);
  ADL_ASSERT(FSize >= 0 && FSize <= Capacity());
  ADL_ASSERT(FFirstChunkCapacity <= FChunkSize);
  if (FChunks.empty()) {
    ADL_ASSERT(FSize == 0 && FFirstChunkCapacity == 0);
    return;
  }
  ADL_ASSERT(FFirstChunkCapacity > 0);
  ADL_ASSERT(ChunkCount() == 1 || FFirstChunkCapacity == FChunkSize);
  ADL_ASSERT(ChunkCount() == 1 || (ChunkCount() - 1) * FChunkSize < FSize);
  for (const TChunk& chunk : FChunks) ADL_ASSERT(chunk != nullptr);
}

}  // namespace adl
