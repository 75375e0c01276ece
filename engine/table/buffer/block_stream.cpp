/*
 * Copies a stream block by block, compressing and then encrypting on the way out, and decrypting
 * and then decompressing on the way back. A compressed block is stored behind a header with its
 * two sizes, while a block that is only encrypted has no header, so its bounds follow from the
 * block size alone. With neither step active, the whole copy is handed to the stream's own save or
 * load method. Progress is reported after each block, and an abort set by the event ends the loop
 * before the next one, without an exception.
 */
#include "engine/table/buffer/block_stream.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/byte_io.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/memory_manager.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

// These codes tell which step failed. HeaderWriteCode also covers a failed compression, and
// RestoredWriteCode a failed decompression or a wrong restored size.
constexpr int32_t SourceReadCode = 11360;
constexpr int32_t PlainBlockWriteCode = 11361;
constexpr int32_t HeaderWriteCode = 11362;
constexpr int32_t CompressedWriteCode = 11363;
constexpr int32_t PlainBlockReadCode = 11364;
constexpr int32_t PlainBlockRestoreCode = 11365;
constexpr int32_t HeaderReadCode = 11366;
constexpr int32_t CompressedReadCode = 11367;
constexpr int32_t RestoredWriteCode = 11368;

// Reports progress when an event is set; the event may set abort.
class TProgress {
public:
  // Only a reference to the event is kept, so the event must outlive this object.
  TProgress(const TADLProgressEvent& event, TADLStream* sender) : FEvent(event), FSender(sender) {}
  void Report(double percentDone) {
    if (FEvent) FEvent(FSender, percentDone, FAbort);
  }
  // Called only after a block has been read, so Size() is not zero in the division.
  void ReportPosition(rtl::TStream& source) {
    Report(static_cast<double>(source.Position()) / static_cast<double>(source.Size()) * 100);
  }
  bool Aborted() const { return FAbort; }

private:
  const TADLProgressEvent& FEvent;
  TADLStream* FSender;
  bool FAbort = false;
};

bool MoreToCopy(const TProgress& progress, rtl::TStream& source) {
  return !progress.Aborted() && source.Position() < source.Size();
}

// A block size of zero would give reads of zero bytes, and the copy loops would never advance. The
// code tells which direction was called.
void CheckBlockSize(int32_t blockSize, int32_t code) {
  if (blockSize <= 0) throw EADLException(code, msg::SStreamBlockSizeZero);
}

// Data of an encrypted backup passes through plain in these buffers.
void WipeBlockIfEncrypting(std::vector<uint8_t>& bytes) {
  if (EncryptionInUse) rtl::SecureZero(bytes.data(), bytes.size());
}

void WriteBlockHeader(const TADLStreamBlockHeader& header, rtl::TStream& dest) {
  std::array<uint8_t, TADLStreamBlockHeader::Size> bytes{};
  TADLByteWriter writer(bytes, HeaderWriteCode);
  header.WriteFields(writer);
  StreamWriteBuffer(bytes.data(), TADLStreamBlockHeader::Size, dest, HeaderWriteCode);
}

// The sizes are checked before the caller allocates or decompresses by them. With a blockSize of
// 100, a header of 60 and 100 passes, but 60 and 101 raises 11366, so blockSize must not be
// smaller than the largest block written.
TADLStreamBlockHeader ReadBlockHeader(rtl::TStream& source, int32_t blockSize) {
  std::array<uint8_t, TADLStreamBlockHeader::Size> bytes{};
  StreamReadBuffer(bytes.data(), TADLStreamBlockHeader::Size, source, HeaderReadCode);
  TADLByteReader reader(bytes, HeaderReadCode);
  TADLStreamBlockHeader header;
  header.ReadFields(reader);
  if (header.CompressedSize <= 0 || header.UncompressedSize <= 0 || header.UncompressedSize > blockSize)
    throw EADLException(HeaderReadCode, msg::SInvalidStreamBlockHeader,
                        {header.CompressedSize, header.UncompressedSize, blockSize});
  return header;
}

}  // namespace

// The order of the two reads is part of the stored format: swapping them would misread existing
// streams.
void TADLStreamBlockHeader::ReadFields(rtl::TByteReader& reader) {
  CompressedSize = reader.Read<int32_t>();
  UncompressedSize = reader.Read<int32_t>();
}

void CompressAndEncryptStream(const TADLCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm,
                              uint8_t compressionMode, int32_t blockSize, TADLStream& source, rtl::TStream& dest,
                              const TADLProgressEvent& onProgress) {
  CheckBlockSize(blockSize, 10418);
  source.SetBlockSize(blockSize);
  source.SetOnProgress(onProgress);
  bool compress = compressionAlgorithm != acaNone;
  bool encrypt = cryptoInfo.CryptoAlgorithm != craNone;
  if (!compress && !encrypt) {
    source.SaveToStream(dest);
    return;
  }
  TProgress progress(onProgress, &source);
  progress.Report(0);
  TADLMemoryBlock block(blockSize, false, EncryptionInUse);
  std::vector<uint8_t> compressed;
  while (MoreToCopy(progress, source)) {
    // The minimum is taken in 64 bits, so a large remainder is not cut before the cast. From
    // position 0, 250 bytes with a blockSize of 100 give blocks of 100, 100 and 50, reported as
    // 40, 80 and 100 percent.
    int32_t count = static_cast<int32_t>(std::min<int64_t>(blockSize, source.Size() - source.Position()));
    StreamReadBuffer(block.Data(), count, source, SourceReadCode);
    if (compress) {
      int32_t compressedSize = 0;
      // Compression has to come before encryption, as encrypted bytes hardly compress.
      if (!CompressBuffer(compressionAlgorithm, compressionMode, block.Data(), count, compressed, compressedSize))
        throw EADLException(HeaderWriteCode, msg::SCompressBufferFailed,
                            {compressionAlgorithm, compressionMode, count, compressedSize});
      EncryptBuffer(cryptoInfo, compressed.data(), compressedSize);
      // The header is written unencrypted, since the reader needs CompressedSize to know how many
      // bytes to fetch and decrypt.
      WriteBlockHeader({compressedSize, count}, dest);
      StreamWriteBuffer(compressed.data(), compressedSize, dest, CompressedWriteCode);
    } else {
      EncryptBuffer(cryptoInfo, block.Data(), count);
      StreamWriteBuffer(block.Data(), count, dest, PlainBlockWriteCode);
    }
    progress.ReportPosition(source);
  }
  if (!progress.Aborted()) progress.Report(100);
}

void DecryptAndDecompressStream(const TADLCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm,
                                uint8_t /*compressionMode: the stored form tells the codec all it needs*/,
                                int32_t blockSize, rtl::TStream& source, TADLStream& dest,
                                const TADLProgressEvent& onProgress) {
  CheckBlockSize(blockSize, 10419);
  dest.SetBlockSize(blockSize);
  dest.SetOnProgress(onProgress);
  bool compress = compressionAlgorithm != acaNone;
  bool encrypt = cryptoInfo.CryptoAlgorithm != craNone;
  if (!compress && !encrypt) {
    int64_t from = source.Position();
    dest.LoadFromStreamWithPosition(source, from, source.Size() - from);
    return;
  }
  // The sender is null when the source is not a TADLStream, so an event handler must allow for
  // that.
  TProgress progress(onProgress, dynamic_cast<TADLStream*>(&source));
  progress.Report(0);
  std::vector<uint8_t> restored;
  while (MoreToCopy(progress, source)) {
    if (compress) {
      TADLStreamBlockHeader header = ReadBlockHeader(source, blockSize);
      // Checked ahead of the allocation below, because ReadBlockHeader sets no upper limit on
      // CompressedSize.
      StreamRequireBytes(source, header.CompressedSize, CompressedReadCode);
      TADLMemoryBlock stored(header.CompressedSize, false, EncryptionInUse);
      StreamReadBuffer(stored.Data(), header.CompressedSize, source, CompressedReadCode);
      DecryptBuffer(cryptoInfo, stored.Data(), header.CompressedSize);
      // Passed in as the expected size and compared with the header again after the call, so a
      // block of another length is never written to dest.
      int32_t restoredSize = header.UncompressedSize;
      if (!DecompressBuffer(compressionAlgorithm, stored.Data(), header.CompressedSize, restoredSize, restored))
        throw EADLException(RestoredWriteCode, msg::SDecompressBufferFailed,
                            {compressionAlgorithm, header.CompressedSize, restoredSize});
      if (restoredSize != header.UncompressedSize)
        throw EADLException(RestoredWriteCode, msg::SDecompressSizeMismatch,
                            {restoredSize, header.UncompressedSize});
      StreamWriteBuffer(restored.data(), restoredSize, dest, RestoredWriteCode);
      WipeBlockIfEncrypting(restored);
    } else {
      // No header marks the blocks here, so they line up with the encrypted ones only if blockSize
      // is the one used for writing.
      int32_t count = static_cast<int32_t>(std::min<int64_t>(blockSize, source.Size() - source.Position()));
      TADLMemoryBlock block(count, false, EncryptionInUse);
      StreamReadBuffer(block.Data(), count, source, PlainBlockReadCode);
      DecryptBuffer(cryptoInfo, block.Data(), count);
      StreamWriteBuffer(block.Data(), count, dest, PlainBlockRestoreCode);
    }
    progress.ReportPosition(source);
  }
  // An empty source skips the loop and still reports 0 and 100; an aborted copy leaves the blocks
  // already written in dest.
  if (!progress.Aborted()) progress.Report(100);
}

}  // namespace adl
