/*
 * Presents a stretch of a host stream, raw or block-compressed, as a stream of its own. With
 * algorithm 0 the calls go to the host, shifted by the start position. Otherwise the constructor
 * loads the block headers into FHeaders, and a position divided by the block size picks the block.
 * Read fetches through LoadBlock; Write goes through AppendAtEnd to CompressBlock and WriteBlock;
 * SetSize uses Grow, which calls back into Write, or Shrink. FHeaders and FUncompressedSize hold
 * the state, and SizesChanged must follow a change to either so that the descriptor agrees.
 */
#include "engine/core/compress/compressed_blob_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/compress/codecs.h"
#include "engine/core/system/memory_manager.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/stream/stream_helpers.h"
#include "rtl/base/assert.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

using THeader = TADLCompressedStreamBlockHeader;

// The order and widths here are the stored format, and ReadHeader must mirror them. Writing field
// by field keeps the struct's padding out of the host.
constexpr void WriteHeader(rtl::TByteWriter& writer, const THeader& header) {
  writer.Write<int32_t>(header.CompressedSize);
  writer.Write<int32_t>(header.UncompressedSize);
  writer.Write<uint32_t>(header.Crc32);
  writer.Write<int64_t>(header.OffsetToNextHeader);
}

THeader ReadHeader(rtl::TByteReader& reader) {
  THeader header;
  header.CompressedSize = reader.Read<int32_t>();
  header.UncompressedSize = reader.Read<int32_t>();
  header.Crc32 = reader.Read<uint32_t>();
  header.OffsetToNextHeader = reader.Read<int64_t>();
  return header;
}

// LoadFromBytes reads the same fields in the same order, so a change here needs its twin there.
constexpr void WriteDescriptor(rtl::TByteWriter& writer, const TADLBLOBDescriptor& descriptor) {
  writer.Write<int32_t>(descriptor.BlockSize);
  writer.Write<int64_t>(descriptor.NumBlocks);
  writer.Write<int64_t>(descriptor.UncompressedSize);
  writer.Write<int64_t>(descriptor.StartPosition);
  writer.Write<uint8_t>(descriptor.CompressionAlgorithm);
  writer.Write<uint8_t>(descriptor.CompressionMode);
  writer.Write<uint16_t>(descriptor.Reserved);
}

// The writers are constexpr so that these checks can run them at compile time: 4 + 4 + 4 + 8 = 20
// for the header and 4 + 8 + 8 + 8 + 1 + 1 + 2 = 32 for the descriptor.
static_assert(rtl::StoredSizeOf<64>([](rtl::TByteWriter& w) { WriteHeader(w, {}); }) ==
              CompressedBlockHeaderSize);
static_assert(rtl::StoredSizeOf<64>([](rtl::TByteWriter& w) { WriteDescriptor(w, {}); }) ==
              TADLBLOBDescriptor::StoredSize);

}  // namespace

void TADLBLOBDescriptor::SaveToBytes(std::span<uint8_t> bytes, std::size_t offset) const {
  rtl::TByteWriter writer(bytes);
  writer.Seek(offset);
  WriteDescriptor(writer, *this);
}

// Values are taken as stored, without range checks; the stream's constructor tests the start, the
// size of a raw BLOB and the block size of a compressed one.
TADLBLOBDescriptor TADLBLOBDescriptor::LoadFromBytes(std::span<const uint8_t> bytes, std::size_t offset) {
  rtl::TByteReader reader(bytes);
  reader.Seek(offset);
  TADLBLOBDescriptor descriptor;
  descriptor.BlockSize = reader.Read<int32_t>();
  descriptor.NumBlocks = reader.Read<int64_t>();
  descriptor.UncompressedSize = reader.Read<int64_t>();
  descriptor.StartPosition = reader.Read<int64_t>();
  descriptor.CompressionAlgorithm = reader.Read<uint8_t>();
  descriptor.CompressionMode = reader.Read<uint8_t>();
  descriptor.Reserved = reader.Read<uint16_t>();
  return descriptor;
}

TADLCompressedBLOBStream::TADLCompressedBLOBStream(rtl::TStream& stream, const TADLBLOBDescriptor& blobDescriptor,
                                                   bool toCreate, bool toRepair)
    : FRepair(toRepair),
      FStartPosition(blobDescriptor.StartPosition),
      FCompressionMode(blobDescriptor.CompressionMode),
      FCompressionAlgorithm(blobDescriptor.CompressionAlgorithm),
      FCompressedStream(&stream),
      FBLOBDescriptor(blobDescriptor) {
  // Needed here for a raw BLOB, which returns before the second call below.
  SetBlockSize(blobDescriptor.BlockSize);
  // The descriptor comes from stored bytes: a start outside the host would
  // make every later position arithmetic overflow or grow the host to it.
  int64_t hostSize = stream.Size();
  // A start equal to the host's size is accepted, so a new BLOB can begin at the host's end.
  if (FStartPosition < 0 || FStartPosition > hostSize)
    throw EADLException(10103, msg::SCannotSetStreamPosition, {FStartPosition, stream.Position(), hostSize});
  StreamSetPosition(stream, 10103, FStartPosition);
  if (!Compressed()) {
    int64_t size = blobDescriptor.UncompressedSize;
    // Subtracting cannot overflow, as the start is already known to lie within the host. With a
    // host of 100 bytes and a start of 40, a raw size of 60 is accepted and 61 is refused. Repair
    // mode lets the larger size through, but a negative one is refused there too.
    int64_t available = hostSize - FStartPosition;
    if (toCreate) {
      FBLOBDescriptor.UncompressedSize = 0;
    } else if (size < 0 || (!toRepair && size > available)) {
      throw EADLException(10081, msg::SStreamSizeTooSmall,
                          {hostSize, size > INT64_MAX - FStartPosition ? INT64_MAX : FStartPosition + size});
    }
    FUncompressedSize = FBLOBDescriptor.UncompressedSize;
    SizesChanged();
    return;
  }
  if (toCreate) {
    if (FBLOBDescriptor.BlockSize == 0) FBLOBDescriptor.BlockSize = DefaultBLOBBlockSize(FCompressionMode);
    // With no blocks to expect, LoadHeaders only clears the table and the sizes, so creating and
    // opening share the rest of the path.
    FBLOBDescriptor.NumBlocks = 0;
  }
  // Repeated because a new BLOB may just have received its default block size.
  SetBlockSize(FBLOBDescriptor.BlockSize);
  // Blocks are found by dividing positions by the block size.
  if (BlockSize() <= 0) throw EADLException(10084, msg::SInvalidBLOBBlockSize, {BlockSize()});
  LoadHeaders();
}

// Rebuilds the table by hopping from header to header without decompressing anything, so damaged
// block contents show up only in LoadBlock. When repair stops the walk early, SizesChanged lowers
// the descriptor's block count and length to what was kept.
void TADLCompressedBLOBStream::LoadHeaders() {
  FHeaders.SetSize(0);
  FUncompressedSize = 0;
  StreamSetPosition(*FCompressedStream, 10080, FStartPosition);
  int64_t hostSize = FCompressedStream->Size();
  int64_t position = FStartPosition;
  for (int64_t blockNo = 0; blockNo < FBLOBDescriptor.NumBlocks; ++blockNo) {
    if (hostSize - position < CompressedBlockHeaderSize) {
      if (FRepair) break;
      throw EADLException(10082, msg::SStreamSizeTooSmall, {hostSize, position + CompressedBlockHeaderSize});
    }
    uint8_t bytes[CompressedBlockHeaderSize];
    StreamReadBuffer(bytes, CompressedBlockHeaderSize, *FCompressedStream, 10082);
    rtl::TByteReader reader(bytes);
    THeader header = ReadHeader(reader);
    // Sizes from the host drive allocations and seeks: they must describe a
    // block of this BLOB, and only the last block may be short.
    bool sound = header.CompressedSize >= 0 &&
                 header.OffsetToNextHeader == CompressedBlockHeaderSize + int64_t{header.CompressedSize} &&
                 header.UncompressedSize > 0 && header.UncompressedSize <= BlockSize() &&
                 (blockNo == 0 || FHeaders.Items[blockNo - 1].UncompressedSize == BlockSize());
    // With a block size of 1000, lengths 1000, 1000, 300 pass, while 1000, 300, 1000 fail at the
    // third block because the one before it is short. A short block in the middle would make the
    // division of a position by the block size pick the wrong block.
    if (!sound) {
      if (FRepair) break;
      throw EADLException(10084, msg::SInvalidBlockHeader,
                          {header.CompressedSize, header.UncompressedSize, header.OffsetToNextHeader});
    }
    FUncompressedSize += header.UncompressedSize;
    FHeaders.AppendItem(header, position);
    position += header.OffsetToNextHeader;
    StreamSetPosition(*FCompressedStream, 10083, position);
  }
  SizesChanged();
}

// Takes the sizes from the table and seeks past the stored header straight to the codec output.
// The block is handed out only after the codec, the length and the checksum have all agreed, so
// callers need not check the bytes again.
std::vector<uint8_t> TADLCompressedBLOBStream::LoadBlock(int32_t blockNo) {
  const THeader& header = FHeaders.Items[blockNo];
  StreamSetPosition(*FCompressedStream, 10086, FHeaders.Positions[blockNo] + CompressedBlockHeaderSize);
  StreamRequireBytes(*FCompressedStream, header.CompressedSize, 10086);
  std::vector<uint8_t> data;
  int32_t outSize = header.UncompressedSize;
  bool decompressed = false;
  // A compressed size of 0 passes LoadHeaders, yet a block must hold at least one byte, so it is
  // reported here as a failed decompression.
  if (header.CompressedSize > 0) {
    TADLMemoryBlock compressed(header.CompressedSize);
    StreamReadBuffer(compressed.Data(), header.CompressedSize, *FCompressedStream, 10086);
    decompressed = DecompressBuffer(FCompressionAlgorithm, compressed.Data(), header.CompressedSize, outSize, data);
  }
  if (!decompressed)
    throw EADLException(10087, msg::SDecompressBufferFailed, {FCompressionAlgorithm, header.CompressedSize, outSize});
  if (outSize != header.UncompressedSize)
    throw EADLException(10088, msg::SDecompressSizeMismatch, {outSize, header.UncompressedSize});
  uint32_t crc = CalcCRC32(0, data.data(), outSize);
  if (crc != header.Crc32) throw EADLException(10089, msg::SDecompressChecksumMismatch, {crc, header.Crc32});
  return data;
}

// Fills all four header fields but not the block's position, which the caller chooses. The
// checksum covers the bytes before compression, matching LoadBlock, which checks after
// decompression. WriteBlock later stores the whole of out, so its length has to equal the size
// recorded here.
void TADLCompressedBLOBStream::CompressBlock(const uint8_t* data, int32_t count, THeader& header,
                                             std::vector<uint8_t>& out) {
  header.UncompressedSize = count;
  header.Crc32 = CalcCRC32(0, data, count);
  int32_t outSize = 0;
  if (!CompressBuffer(FCompressionAlgorithm, FCompressionMode, data, count, out, outSize))
    throw EADLException(10085, msg::SCompressBufferFailed, {FCompressionAlgorithm, FCompressionMode, count, outSize});
  header.CompressedSize = outSize;
  header.OffsetToNextHeader = CompressedBlockHeaderSize + int64_t{outSize};
}

void TADLCompressedBLOBStream::WriteBlock(int64_t position, int32_t seekCode, const THeader& header,
                                          const std::vector<uint8_t>& data, int32_t headerCode, int32_t dataCode,
                                          bool plainWriteError) {
  rtl::TStream& host = *FCompressedStream;
  auto write = [&](const void* bytes, int64_t size, int32_t code) {
    if (!plainWriteError) {
      StreamWriteBuffer(bytes, size, host, code);
    } else if (host.Write(bytes, size) != size) {
      throw EADLException(code, msg::SErrorWritingToStream);
    }
  };
  StreamSetPosition(host, seekCode, position);
  // The header goes through a byte buffer in the stored layout; writing the struct itself would
  // include its padding.
  uint8_t bytes[CompressedBlockHeaderSize];
  rtl::TByteWriter writer(bytes);
  WriteHeader(writer, header);
  write(bytes, CompressedBlockHeaderSize, headerCode);
  write(data.data(), static_cast<int64_t>(data.size()), dataCode);
}

int64_t TADLCompressedBLOBStream::Read(void* buffer, int64_t count) {
  if (!Compressed()) {
    int64_t n = FCompressedStream->Read(buffer, count);
    // Taken from the host rather than added up, so a short read leaves the right position.
    FPosition = FCompressedStream->Position() - FStartPosition;
    return n;
  }
  if (count <= 0 || FPosition < 0 || FPosition >= FUncompressedSize) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t copied = 0;
  while (copied < count && FPosition < FUncompressedSize) {
    FCurrentHeader = static_cast<int32_t>(FPosition / BlockSize());
    ADL_ASSERT(FCurrentHeader < FHeaders.ItemCount);
    std::vector<uint8_t> data = LoadBlock(FCurrentHeader);
    int64_t offset = FPosition % BlockSize();
    // The smallest limit wins: the block's rest, the caller's rest, the BLOB's rest and the bytes
    // actually decoded. With block size 1000, length 2500 and position 1900, a read of 300 takes
    // 100 bytes from block 1 at offset 900, then 200 from block 2 at offset 0. Blocks are not kept
    // between calls, so a later read in block 2 decompresses it again.
    int64_t n = std::min({BlockSize() - offset, count - copied, FUncompressedSize - FPosition,
                          static_cast<int64_t>(data.size()) - offset});
    // Without progress the loop would never end, and a negative count would become a huge memcpy
    // size.
    if (n <= 0) throw EADLException(10090, msg::SCannotReadSize, {n});
    std::memcpy(out + copied, data.data() + offset, static_cast<std::size_t>(n));
    copied += n;
    FPosition += n;
  }
  return copied;
}

int64_t TADLCompressedBLOBStream::Write(const void* buffer, int64_t count) {
  if (!Compressed()) {
    int64_t n = FCompressedStream->Write(buffer, count);
    // A raw BLOB is taken to run from its start to the host's end, so its length follows the
    // host's size.
    FUncompressedSize = FCompressedStream->Size() - FStartPosition;
    FPosition = FCompressedStream->Position() - FStartPosition;
    SizesChanged();
    return n;
  }
  // Blocks are only ever added or extended at the end.
  if (count <= 0 || FPosition < FUncompressedSize) return 0;
  // A position past the end comes from an earlier Seek. SetSize fills the gap with zeros through
  // Grow, which calls Write again, but with the position at the end, so that inner call goes
  // straight to AppendAtEnd.
  if (FPosition > FUncompressedSize) {
    SetSize(FPosition);
    if (FUncompressedSize != FPosition)
      throw EADLException(10092, msg::SInvalidStreamSize, {FUncompressedSize, FPosition});
  }
  return AppendAtEnd(static_cast<const uint8_t*>(buffer), count);
}

// Fills up the short last block first, then adds new ones. With block size 1000 and length 2300,
// appending 1500 bytes recompresses block 2 with 700 more and adds a block of 800, for a length of
// 3800. The caller must have put FPosition at the end, since both advance by the same amounts.
int64_t TADLCompressedBLOBStream::AppendAtEnd(const uint8_t* buffer, int64_t count) {
  THeader header;
  std::vector<uint8_t> out;
  int64_t written = 0;
  // Length and headers move together, so a failure leaves a readable BLOB.
  auto appended = [&](int64_t n) {
    written += n;
    FUncompressedSize += n;
    FPosition += n;
    SizesChanged();
  };
  int64_t partial = FUncompressedSize % BlockSize();
  if (partial > 0) {
    auto last = static_cast<int32_t>(FHeaders.ItemCount - 1);
    ADL_ASSERT(last >= 0 && FHeaders.Items[last].UncompressedSize == partial);
    std::vector<uint8_t> data = LoadBlock(last);
    int64_t n = std::min(BlockSize() - partial, count);
    data.insert(data.end(), buffer, buffer + n);
    CompressBlock(data.data(), static_cast<int32_t>(data.size()), header, out);
    // The block is rewritten in place, which works because no block follows it and its output may
    // take more room than before. The table entry is replaced only after the write returns.
    WriteBlock(FHeaders.Positions[last], 10099, header, out, 10100, 10101, false);
    FHeaders.Items[last] = header;
    appended(n);
  }
  // Worked out after the refill above, because recompressing the last block changes its offset to
  // the next header. In an empty BLOB the first block goes to the start position.
  int64_t position = FStartPosition;
  if (FHeaders.ItemCount > 0) {
    int64_t last = FHeaders.ItemCount - 1;
    position = FHeaders.Positions[last] + FHeaders.Items[last].OffsetToNextHeader;
  }
  while (written < count) {
    auto n = static_cast<int32_t>(std::min<int64_t>(BlockSize(), count - written));
    CompressBlock(buffer + written, n, header, out);
    WriteBlock(position, 10102, header, out, 10100, 10101, false);
    FHeaders.AppendItem(header, position);
    position += header.OffsetToNextHeader;
    appended(n);
  }
  return count;
}

int64_t TADLCompressedBLOBStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
  int64_t target = SeekTarget(offset, origin, FPosition, FUncompressedSize);
  if (!Compressed()) {
    // The bytes before the start belong to others; the host's positions end
    // at the 64-bit limit.
    target = std::clamp<int64_t>(target, 0, INT64_MAX - FStartPosition);
    FCompressedStream->Seek(FStartPosition + target, rtl::soBeginning);
    FPosition = FCompressedStream->Position() - FStartPosition;
  } else {
    // The host is not moved: LoadBlock and WriteBlock seek it themselves before they touch a
    // block.
    FPosition = std::max<int64_t>(target, 0);
  }
  return FPosition;
}

void TADLCompressedBLOBStream::SetSize(int64_t newSize) {
  newSize = std::max<int64_t>(newSize, 0);
  if (!Compressed()) {
    FCompressedStream->SetSize(FStartPosition + newSize);
    FUncompressedSize = newSize;
  } else if (newSize > FUncompressedSize) {
    Grow(newSize);
  } else if (newSize < FUncompressedSize) {
    Shrink(newSize);
  }
  SizesChanged();
  // Shrinking pulls the position back to the new end; growing leaves it where it was.
  if (FPosition > FUncompressedSize) FPosition = FUncompressedSize;
}

// Zeros appended through Write, a block at a time.
void TADLCompressedBLOBStream::Grow(int64_t newSize) {
  // Write accepts data only at the end, so the position has to move there during the loop and is
  // put back afterwards.
  int64_t position = FPosition;
  TADLMemoryBlock zeros(BlockSize(), true);
  rtl::Finally(
      [&] {
        while (FUncompressedSize < newSize) {
          FPosition = FUncompressedSize;
          // The first piece ends on a block boundary so that later ones are whole blocks and no
          // block is recompressed twice. With block size 1000, growing from 2300 to 4500 writes
          // 700, 1000 and 500 zeros.
          int64_t n = std::min(BlockSize() - FUncompressedSize % BlockSize(), newSize - FUncompressedSize);
          StreamWriteBuffer(zeros.Data(), n, *this, 10097);
        }
      },
      [&] { FPosition = position; });
}

// Keeps the whole blocks below newSize; a block cut inside is compressed
// again at its new length and written where the host is cut.
void TADLCompressedBLOBStream::Shrink(int64_t newSize) {
  // Going from 2500 to 1300 with block size 1000 gives kept = 1 and rest = 300: block 0 stays as
  // it is and block 1 is compressed again from its first 300 bytes.
  auto kept = static_cast<int32_t>(newSize / BlockSize());
  auto rest = static_cast<int32_t>(newSize % BlockSize());
  if (rest > 0) {
    // Loading and compressing must come before the host is cut, since the cut removes the only
    // copy of this block.
    std::vector<uint8_t> data = LoadBlock(kept);
    THeader header;
    std::vector<uint8_t> out;
    CompressBlock(data.data(), rest, header, out);
    int64_t position = FHeaders.Positions[kept];
    FHeaders.SetSize(kept + 1);
    FHeaders.Items[kept] = header;
    FUncompressedSize = newSize;
    FCompressedStream->SetSize(position);
    if (FCompressedStream->Size() != position)
      throw EADLException(10093, msg::SInvalidStreamSize, {FCompressedStream->Size(), position});
    WriteBlock(FCompressedStream->Size(), 10094, header, out, 10095, 10096, true);
  } else {
    // A cut on a block boundary changes only the table and the length. The host keeps its size,
    // and the next append starts right after the last kept block, over the dropped ones.
    FHeaders.SetSize(kept);
    FUncompressedSize = newSize;
  }
}

void TADLCompressedBLOBStream::SizesChanged() {
  FBLOBDescriptor.UncompressedSize = FUncompressedSize;
  if (!Compressed()) {
    FCompressedSize = FUncompressedSize;
    return;
  }
  FBLOBDescriptor.NumBlocks = FHeaders.ItemCount;
  // Summed afresh from the table, so it cannot drift from the headers. Only codec output counts;
  // the 20 bytes of each header are left out, and so CompressionRate ignores them too.
  FCompressedSize = 0;
  for (int64_t i = 0; i < FHeaders.ItemCount; ++i) FCompressedSize += FHeaders.Items[i].CompressedSize;
}

void TADLCompressedBLOBStream::CheckInvariants() const {
  ADL_ASSERT(FPosition >= 0);
  ADL_ASSERT(FBLOBDescriptor.UncompressedSize == FUncompressedSize);
  if (!Compressed()) {
    ADL_ASSERT(FHeaders.ItemCount == 0 && FCompressedSize == FUncompressedSize);
    return;
  }
  ADL_ASSERT(FBLOBDescriptor.NumBlocks == FHeaders.ItemCount);
  int64_t uncompressed = 0;
  int64_t compressed = 0;
  // Rebuilt from the offsets alone, so a wrong offset in one block shows as a wrong position at
  // the next.
  int64_t position = FStartPosition;
  for (int64_t i = 0; i < FHeaders.ItemCount; ++i) {
    const THeader& header = FHeaders.Items[i];
    ADL_ASSERT(FHeaders.Positions[i] == position);
    ADL_ASSERT(header.CompressedSize >= 0 &&
               header.OffsetToNextHeader == CompressedBlockHeaderSize + int64_t{header.CompressedSize});
    ADL_ASSERT(header.UncompressedSize > 0 && header.UncompressedSize <= BlockSize());
    ADL_ASSERT(i == FHeaders.ItemCount - 1 || header.UncompressedSize == BlockSize());
    uncompressed += header.UncompressedSize;
    compressed += header.CompressedSize;
    position += header.OffsetToNextHeader;
  }
  ADL_ASSERT(uncompressed == FUncompressedSize && compressed == FCompressedSize);
}

// 1000 bytes stored as 250 give 75. The result is negative when the codec output is larger than
// the data: 1100 for 1000 gives -10. An empty BLOB answers 0, which avoids dividing by zero.
double TADLCompressedBLOBStream::CompressionRate() const {
  if (!Compressed() || FUncompressedSize == 0) return 0;
  return (1 - static_cast<double>(FCompressedSize) / static_cast<double>(FUncompressedSize)) * 100;
}

}  // namespace adl
