// TADLCompressedBLOBStream: a BLOB value in a host stream, raw or as a run
// of independently compressed blocks, presented as an ordinary stream.
//
// A compressed BLOB is NumBlocks blocks back to back from StartPosition,
// each a 20-byte header (compressed size, uncompressed size, CRC-32 of the
// uncompressed bytes from 0, offset to the next header = 20 + compressed
// size; little-endian) and the codec's output. Every block but the last
// holds BlockSize bytes. Reading decompresses each block it touches;
// writing happens only at the end (a write below it moves nothing and
// returns 0, so callers use StreamWriteBuffer); appending recompresses the
// last partial block only. Headers read from the host are checked before
// they are trusted (10084); repair mode keeps the sound headers before a
// truncated or damaged one. The descriptor is kept current for the owner to
// store. The host stream is not owned; the owner serialises access to it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/stream/engine_stream.h"
#include "engine/core/collections/containers.h"

namespace adl {

// What the owner of a BLOB keeps (32 bytes when stored).
struct TADLBLOBDescriptor {
  static constexpr std::size_t StoredSize = 32;

  int32_t BlockSize = 0;
  int64_t NumBlocks = 0;
  int64_t UncompressedSize = 0;
  int64_t StartPosition = 0;
  uint8_t CompressionAlgorithm = 0;
  uint8_t CompressionMode = 0;
  uint16_t Reserved = 0;

  // The stored form at `offset` (ERangeError when it does not fit).
  void SaveToBytes(std::span<uint8_t> bytes, std::size_t offset) const;
  static TADLBLOBDescriptor LoadFromBytes(std::span<const uint8_t> bytes, std::size_t offset);
};

inline constexpr int32_t CompressedBlockHeaderSize = 20;

class TADLCompressedBLOBStream : public TADLStream {
public:
  // toCreate starts an empty BLOB (a compressed one with BlockSize 0 gets
  // DefaultBLOBBlockSize of its mode); otherwise the headers are read.
  TADLCompressedBLOBStream(rtl::TStream& stream, const TADLBLOBDescriptor& blobDescriptor, bool toCreate,
                           bool toRepair);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Compressed: any target at or beyond 0 (a later Write fills a gap with zeros).
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;

  rtl::TStream& CompressedStream() const { return *FCompressedStream; }
  // Percent saved by compression.
  double CompressionRate() const;
  uint8_t CompressionAlgorithm() const { return FCompressionAlgorithm; }
  uint8_t CompressionMode() const { return FCompressionMode; }
  // The host stream's size.
  int64_t CompressedSize() const { return FCompressedStream->Size(); }
  const TADLBLOBDescriptor& BLOBDescriptor() const { return FBLOBDescriptor; }

  // Checks (ADL_ASSERT) that the headers chain from StartPosition, each
  // framing its codec output, every block full but the last; that the sizes
  // and the descriptor agree with them; and that the position is not negative.
  void CheckInvariants() const;

private:
  bool Compressed() const { return FCompressionAlgorithm != 0; }
  void LoadHeaders();
  // The uncompressed bytes of block i.
  std::vector<uint8_t> LoadBlock(int32_t blockNo);
  // Compresses count bytes into header; the codec output goes to out.
  void CompressBlock(const uint8_t* data, int32_t count, TADLCompressedStreamBlockHeader& header,
                     std::vector<uint8_t>& out);
  // Seeks the host to position and writes the header and the codec output;
  // a short write raises its code with the write text, or with the plain
  // "Error writing to stream" when plainWriteError is set.
  void WriteBlock(int64_t position, int32_t seekCode, const TADLCompressedStreamBlockHeader& header,
                  const std::vector<uint8_t>& data, int32_t headerCode, int32_t dataCode, bool plainWriteError);
  int64_t AppendAtEnd(const uint8_t* buffer, int64_t count);
  void Grow(int64_t newSize);
  void Shrink(int64_t newSize);
  // Brings the descriptor's counts and the compressed size up to date.
  void SizesChanged();

  bool FRepair;
  TADLCompressedStreamBlockHeadersArray FHeaders;
  int64_t FUncompressedSize = 0;
  int64_t FCompressedSize = 0;
  int64_t FStartPosition;
  int32_t FCurrentHeader = 0;
  int64_t FPosition = 0;
  uint8_t FCompressionMode;
  uint8_t FCompressionAlgorithm;
  rtl::TStream* FCompressedStream;
  TADLBLOBDescriptor FBLOBDescriptor;
};

}  // namespace adl
