// The two stored forms that compress and encrypt engine data, read from any
// bytes: the buffer form of internal files (checksum, cipher, stored size)
// and the block stream of backups (block headers, block sizes). Damage must
// be refused with the engine's errors, and a restored stream must never be
// longer than its blocks allow.
#include <cstring>

#include "engine/core/compress/codecs.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/system/memory_manager.h"
#include "engine/table/buffer/block_stream.h"
#include "engine/table/buffer/buffer_codec.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {

namespace {

void RestoreBuffer(const adl::TADLCryptoInfo& crypto, uint8_t algorithm, uint8_t mode,
                   std::span<const uint8_t> bytes) {
  void* buffer = nullptr;
  if (!bytes.empty()) {
    buffer = adl::EngineMemoryManager->GetMem(static_cast<int64_t>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
  }
  auto size = static_cast<int32_t>(bytes.size());
  try {
    if (adl::DecryptAndDecompressBuffer(crypto, algorithm, mode, buffer, size))
      FuzzCheck(size >= 0, "a restored buffer has a size");
  } catch (const rtl::Exception&) {
  }
  if (buffer != nullptr) adl::EngineMemoryManager->FreeAndNilMem(buffer);
}

void RestoreStream(const adl::TADLCryptoInfo& crypto, uint8_t algorithm, uint8_t mode, int32_t blockSize,
                   std::span<const uint8_t> bytes) {
  adl::TADLMemoryStream source, dest;
  source.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  source.SetPosition(0);
  try {
    adl::DecryptAndDecompressStream(crypto, algorithm, mode, blockSize, source, dest, {});
  } catch (const rtl::Exception&) {
    return;
  }
  // A block header states at most blockSize bytes for every 9 stored bytes
  // (header and one compressed byte); without compression the copy is block
  // for block.
  const int64_t bound = algorithm == adl::acaNone ? static_cast<int64_t>(bytes.size()) + blockSize
                                                  : static_cast<int64_t>(bytes.size() / 9 + 1) * blockSize;
  FuzzCheck(dest.Size() <= bound, "a restored stream stays within its blocks");
}

}  // namespace

int FuzzBackupBlocks(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const uint8_t options = input.Byte();
  const auto algorithm = static_cast<uint8_t>(options % 4);
  const bool encrypted = (options & 0x10) != 0;
  const bool stream = (options & 0x20) != 0;
  const auto mode = static_cast<uint8_t>(input.Byte() % 10);
  const int32_t blockSize = static_cast<int32_t>(input.Number<uint16_t>() % 8192) + 1;
  adl::TADLCryptoInfo crypto;
  if (encrypted) {
    crypto.CryptoAlgorithm = adl::craBlowfish;
    crypto.CryptoMode = adl::acmCBC;
    crypto.Password = "fuzz";
  }
  if (stream) {
    RestoreStream(crypto, algorithm, mode, blockSize, input.Rest());
  } else {
    RestoreBuffer(crypto, algorithm, mode, input.Rest());
  }
  return 0;
}

}  // namespace fuzz
