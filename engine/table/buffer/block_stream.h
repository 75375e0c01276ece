// The block stream form of backups: a stream copied block by block,
// compressed and encrypted, with progress that may abort the copy.
//
// With compression each block of at most BlockSize source bytes is stored
// as an 8-byte header (TADLStreamBlockHeader) and the compressed bytes,
// encrypted when a cipher is set. With encryption alone each block is
// stored encrypted and without header, so a reader must use the writer's
// BlockSize. With neither the stream is copied as it is.
//
// Progress goes to the event with 0 first, position ÷ size × 100 after each
// block and 100 at the end; setting abort stops after the current block
// without a failure (and without the final 100). Short reads and writes
// raise 11360 to 11368; the routines keep no state.
#pragma once

#include <cstdint>

#include "engine/core/stream/engine_stream.h"
#include "engine/crypto/database/info.h"
#include "rtl/base/byte_io.h"

namespace adl {

struct TADLStreamBlockHeader {
  static constexpr std::size_t Size = 8;
  int32_t CompressedSize = 0;
  int32_t UncompressedSize = 0;

  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    writer.Write<int32_t>(CompressedSize);
    writer.Write<int32_t>(UncompressedSize);
  }
  void ReadFields(rtl::TByteReader& reader);
};

static_assert(rtl::StoredSizeOf<16>([](rtl::TByteWriter& w) { TADLStreamBlockHeader{}.WriteFields(w); }) ==
              TADLStreamBlockHeader::Size);

// Copies source from its position to dest's position. The source takes
// blockSize and onProgress as its own (its plain copy reports through them).
// A blockSize of 0 or less raises 10418.
void CompressAndEncryptStream(const TADLCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm,
                              uint8_t compressionMode, int32_t blockSize, TADLStream& source, rtl::TStream& dest,
                              const TADLProgressEvent& onProgress);

// Restores the rest of source, from its position, into dest. The dest takes
// blockSize and onProgress as its own; the event's sender is source when it
// is an engine stream, else nullptr. A block header that the writer cannot
// have produced (a compressed size of 0 or less, an uncompressed size of 0
// or less or above blockSize) raises 11366; compressed bytes beyond the end
// of source raise 11367 before anything is allocated for them; a block that
// does not decompress to its header's size raises 11368. A blockSize of 0 or
// less raises 10419.
void DecryptAndDecompressStream(const TADLCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm,
                                uint8_t compressionMode, int32_t blockSize, rtl::TStream& source, TADLStream& dest,
                                const TADLProgressEvent& onProgress);

}  // namespace adl
