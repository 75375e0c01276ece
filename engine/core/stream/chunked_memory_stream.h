// TADLChunkedMemoryStream: a memory stream held in chunks of ChunkSize bytes
// from the engine memory manager, so that growing it never copies what it
// already holds nor keeps an old and a new block alive together.
//
// Byte p lies in chunk p / ChunkSize. While the stream fits in one chunk,
// that chunk is sized to need (at least 1024 bytes, doubling), so that a
// small stream takes little memory; past it every chunk is ChunkSize bytes
// and is never moved. Shrinking frees the chunks wholly beyond the new end.
// Otherwise it behaves as TADLMemoryStream: any position is accepted, Read
// and Write move nothing at a negative one, bytes between the old end and a
// write or size beyond it are not cleared, and the chunks are zeroed before
// they are freed while encryption is in use. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/stream/engine_stream.h"
#include "engine/core/system/memory_manager.h"

namespace adl {

class TADLChunkedMemoryStream : public TADLStream {
public:
  // A chunk with its block frame fills one huge page (memory_manager.h).
  static constexpr int64_t DefaultChunkSize = TADLMemoryManager::LargeBlockSize;
  static constexpr int64_t MinimumFirstChunk = 1024;

  explicit TADLChunkedMemoryStream(int64_t chunkSize = DefaultChunkSize);
  ~TADLChunkedMemoryStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return FSize; }

  // Size and position 0, the first chunk kept for the next writes (the
  // rest freed): a stream used again takes no memory anew for what fits
  // that chunk. Its old bytes stay until overwritten, as beyond any end.
  void EmptyKeepingFirstChunk();

  // The count bytes from position in place, or nullptr when they are not
  // all content or run across a chunk edge.
  const uint8_t* Contiguous(int64_t position, int64_t count) const;

  int64_t ChunkSize() const { return FChunkSize; }
  int64_t ChunkCount() const { return static_cast<int64_t>(FChunks.size()); }
  // Bytes held in chunks: at least the size.
  int64_t Capacity() const;

  // Checks (ADL_ASSERT) that the chunks hold the content and no chunk but a
  // kept first one lies wholly beyond it, and that only a lone chunk is
  // smaller than ChunkSize.
  void CheckInvariants() const;

private:
  struct TChunkFree {
    void operator()(uint8_t* chunk) const noexcept;
  };
  using TChunk = std::unique_ptr<uint8_t, TChunkFree>;

  template <typename Copy>
  void ForEachPiece(int64_t position, int64_t count, Copy copy) const;
  // Makes the chunks hold at least `size` bytes.
  void Reserve(int64_t size);
  // Grows the lone first chunk to `capacity` bytes.
  void GrowFirstChunk(int64_t capacity);

  int64_t FChunkSize;
  std::vector<TChunk> FChunks;
  int64_t FFirstChunkCapacity = 0;
  int64_t FPosition = 0;
  int64_t FSize = 0;
};

}  // namespace adl
