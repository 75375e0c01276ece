/*
 * Packs a buffer by compressing it, prefixing its length, checksumming the plain payload and
 * encrypting that payload in place, and unpacks it by the reverse steps. Both directions first
 * pass their parameters through one range check, then choose a path from whether compression and
 * encryption are on. Results are built in scoped blocks and released to the caller at the end, so
 * an exception on the way frees them. The process-wide EncryptionInUse flag, not the cipher of the
 * call, decides whether temporary data is wiped.
 */
#include "engine/table/buffer/buffer_codec.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/memory_manager.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

constexpr int32_t CompressCodeBase = 12246;
// CheckCodecParams adds 0 to 3 to a base, so compression uses 12246 to 12249 and this range starts
// right behind it. A fifth check would run into these codes.
constexpr int32_t DecompressCodeBase = 12250;
constexpr int32_t FieldSize = 4;  // the checksum and the uncompressed size
// How far beyond its input a decompression's first allocation may reach on
// the stored size's word alone; the output grows from there as it comes.
constexpr int32_t MaxTrustedExpansion = 65536;

// A block that is wiped before it goes back while encryption is in use: it
// may hold plain data of an encrypted database.
TADLMemoryBlock NewBlock(int64_t size) { return TADLMemoryBlock(size, false, EncryptionInUse); }

uint32_t ReadField(const uint8_t* at) { return rtl::ReadLE<uint32_t>(std::span<const uint8_t>(at, FieldSize), 0); }
void WriteField(uint8_t* at, uint32_t value) { rtl::WriteLE<uint32_t>(std::span<uint8_t>(at, FieldSize), 0, value); }

// Frees a block handed over by the caller, wiped as NewBlock's are.
void FreeHandedBlock(void*& buffer) {
  // The block's length comes from the memory manager, so the wipe covers the whole block even
  // where the caller's size is smaller. It must precede the free.
  if (buffer == nullptr) return;
  if (EncryptionInUse)
    rtl::SecureZero(buffer, static_cast<std::size_t>(EngineMemoryManager->GetMemoryBufferSize(buffer)));
  EngineMemoryManager->FreeAndNilMem(buffer);
}

// Decompresses [uncompressed size, compressed data] of `size` bytes into a
// new block; false unless the stored size is positive and exactly restored.
bool DecompressStored(uint8_t compressionAlgorithm, const uint8_t* stored, int32_t size, void*& outBuffer,
                      int32_t& outSize) {
  // Cleared first, so each failing return below leaves nullptr and 0.
  outBuffer = nullptr;
  outSize = 0;
  if (size <= FieldSize) return false;
  // A stored value above INT32_MAX turns negative in this cast and is refused by the next test.
  int32_t uncompressedSize = static_cast<int32_t>(ReadField(stored));
  if (uncompressedSize <= 0) return false;
  int32_t compressedSize = size - FieldSize;
  // The PPM codec decodes into exactly the stored size; the others grow.
  int32_t expected = uncompressedSize;
  // With 100 compressed bytes and a stored size of 1,000,000, the difference 999,900 is over the
  // limit and expected starts at 65,636. A stored 50,000 is used as it is. Both operands are
  // positive, so the subtraction cannot overflow.
  if (compressionAlgorithm != acaPPM && uncompressedSize - compressedSize > MaxTrustedExpansion)
    expected = compressedSize + MaxTrustedExpansion;
  std::vector<uint8_t> plain;
  bool done = DecompressBuffer(compressionAlgorithm, stored + FieldSize, compressedSize, expected, plain);
  // The call updates expected to the length produced, so a reduced starting value can still match
  // the stored size.
  bool restored = done && expected == uncompressedSize;
  if (restored) {
    TADLMemoryBlock block = NewBlock(expected);
    std::memcpy(block.Data(), plain.data(), static_cast<std::size_t>(expected));
    outBuffer = block.Release();
    outSize = expected;
  }
  // Runs after a failed decompression too, since partial output may also be plain data.
  WipeIfEncrypting(plain);
  return restored;
}

}  // namespace

void WipeIfEncrypting(std::vector<uint8_t>& bytes) {
  if (EncryptionInUse) rtl::SecureZero(bytes.data(), bytes.size());
}

void CheckCodecParams(const TADLCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm, uint8_t compressionMode,
                      int32_t firstCode) {
  // The first parameter out of range decides the code: a bad algorithm together with a bad mode
  // raises firstCode.
  if (compressionAlgorithm > acaPPM)
    throw EADLException(firstCode, msg::SInvalidCompressionAlgorithm, {compressionAlgorithm});
  if (compressionMode > 9) throw EADLException(firstCode + 1, msg::SInvalidCompressionMode, {compressionMode});
  if (cryptoInfo.CryptoAlgorithm > craDES_Triple_24)
    throw EADLException(firstCode + 2, msg::SInvalidCryptoAlgorithm, {int32_t{cryptoInfo.CryptoAlgorithm}});
  if (cryptoInfo.CryptoMode > acmCFS8)
    throw EADLException(firstCode + 3, msg::SInvalidCryptoMode, {int32_t{cryptoInfo.CryptoMode}});
}

void CompressAndEncryptBuffer(const TADLCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm,
                              uint8_t compressionMode, const void* inBuffer, int32_t inSize, void*& outBuffer,
                              int32_t& outSize) {
  CheckCodecParams(cryptoInfo, compressionAlgorithm, compressionMode, CompressCodeBase);
  bool compress = compressionAlgorithm != acaNone;
  bool encrypt = cryptoInfo.CryptoAlgorithm != craNone;
  if ((!compress && !encrypt) || inSize <= 0 || inBuffer == nullptr) {
    // The result aliases the input here, so a caller must compare the pointers before freeing
    // both.
    outBuffer = const_cast<void*>(inBuffer);
    outSize = inSize;
    return;
  }
  // If 100 bytes compress to 40 and are encrypted, the payload is 44 and the block 48: checksum at
  // 0, the size 100 at 4, data at 8. Without encryption, the size moves to 0 and data to 4.
  int32_t checksumSize = encrypt ? FieldSize : 0;
  TADLMemoryBlock block;
  int32_t payloadSize = 0;  // the bytes behind the checksum
  if (compress) {
    std::vector<uint8_t> compressed;
    int32_t compressedSize = 0;
    if (!CompressBuffer(compressionAlgorithm, compressionMode, inBuffer, inSize, compressed, compressedSize) ||
        int64_t{compressedSize} + FieldSize + checksumSize > INT32_MAX)
      throw EADLException(CompressCodeBase, msg::SCompressBufferFailed,
                          {compressionAlgorithm, compressionMode, inSize, compressedSize});
    payloadSize = compressedSize + FieldSize;
    block = NewBlock(checksumSize + payloadSize);
    WriteField(block.Data() + checksumSize, static_cast<uint32_t>(inSize));
    std::memcpy(block.Data() + checksumSize + FieldSize, compressed.data(), static_cast<std::size_t>(compressedSize));
    WipeIfEncrypting(compressed);
  } else {
    if (int64_t{inSize} + checksumSize > INT32_MAX)
      throw EADLException(CompressCodeBase, msg::SCompressBufferFailed,
                          {compressionAlgorithm, compressionMode, inSize, inSize});
    payloadSize = inSize;
    block = NewBlock(checksumSize + payloadSize);
    std::memcpy(block.Data() + checksumSize, inBuffer, static_cast<std::size_t>(inSize));
  }
  if (encrypt) {
    uint8_t* payload = block.Data() + checksumSize;
    // Must come before EncryptBuffer, which overwrites the payload; the checksum itself stays
    // unencrypted.
    WriteField(block.Data(), BufferCRC32(0, payload, payloadSize));
    EncryptBuffer(cryptoInfo, payload, payloadSize);
  }
  outSize = checksumSize + payloadSize;
  outBuffer = block.Release();
}

bool DecryptAndDecompressBuffer(const TADLCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm,
                                uint8_t compressionMode, void*& buffer, int32_t& size) {
  CheckCodecParams(cryptoInfo, compressionAlgorithm, compressionMode, DecompressCodeBase);
  if (size <= 0 || buffer == nullptr) {
    FreeHandedBlock(buffer);
    size = 0;
    return true;
  }
  bool compress = compressionAlgorithm != acaNone;
  bool encrypt = cryptoInfo.CryptoAlgorithm != craNone;
  if (!compress && !encrypt) return true;

  auto* bytes = static_cast<uint8_t*>(buffer);
  if (!encrypt) {
    // Compression only: the input goes whatever the outcome.
    void* restored = nullptr;
    int32_t restoredSize = 0;
    // Reads from the caller's block, so that block can be freed only afterwards.
    bool ok = DecompressStored(compressionAlgorithm, bytes, size, restored, restoredSize);
    FreeHandedBlock(buffer);
    buffer = restored;
    size = restoredSize;
    return ok;
  }

  // Encrypted: the payload behind the checksum is decrypted in a copy.
  if (size <= FieldSize || (compress && size < 2 * FieldSize + 1)) return false;
  // Compressed input has at least 9 bytes here: checksum, size field and one data byte.
  uint32_t storedChecksum = ReadField(bytes);
  int32_t payloadSize = size - FieldSize;
  TADLMemoryBlock payload = NewBlock(payloadSize);
  std::memcpy(payload.Data(), bytes + FieldSize, static_cast<std::size_t>(payloadSize));
  // From here bytes dangles; the checksum and payload were copied out before. A later raise leaves
  // the caller nullptr and 0.
  if (compress) {
    FreeHandedBlock(buffer);
    size = 0;
  }
  DecryptBuffer(cryptoInfo, payload.Data(), payloadSize);
  bool checksumMatches = BufferCRC32(0, payload.Data(), payloadSize) == storedChecksum;
  // On a mismatch nothing is decompressed, and buffer and size keep the nullptr and 0 set above.
  if (compress)
    return checksumMatches && DecompressStored(compressionAlgorithm, payload.Data(), payloadSize, buffer, size);
  if (!checksumMatches) return false;
  // The original is given up only once the checksum has matched; 104 input bytes then become 100.
  FreeHandedBlock(buffer);
  buffer = payload.Release();
  size = payloadSize;
  return true;
}

}  // namespace adl
