// The core's seam to the encryption layer, which sits above it and registers
// its TADLBufferCrypto in the services registry (services/registry.h) at
// engine start.
//
// The core encrypts only its temporary-file blocks, each with the file's own
// random key: TADLBufferCryptoKey carries what such a call needs (the
// encryption layer's algorithm and mode numbers and an explicit key, no init
// vector, no password). The calls encrypt or decrypt `size` bytes in place,
// size unchanged, starting afresh on every call, so a buffer decrypts only
// as a whole. Calls may come from any thread.
#pragma once

#include <array>
#include <cstdint>

namespace adl {

struct TADLBufferCryptoKey {
  uint8_t CryptoAlgorithm = 0;  // the encryption layer's TADLCryptoAlgorithm
  uint8_t CryptoMode = 0;       // its TADLCryptoMode
  std::array<uint8_t, 56> Key{};
  uint16_t KeySize = 0;         // the first KeySize bytes of Key are used

  ~TADLBufferCryptoKey();  // overwrites the key
};

// The encryption layer's numbers for what the temporary files use.
inline constexpr uint8_t BufferCryptoBlowfish = 3;
inline constexpr uint8_t BufferCryptoModeCTS = 0;

// The service the encryption layer registers.
class TADLBufferCrypto {
public:
  virtual ~TADLBufferCrypto() = default;
  virtual void EncryptBuffer(const TADLBufferCryptoKey& key, void* buffer, int32_t size) const = 0;
  virtual void DecryptBuffer(const TADLBufferCryptoKey& key, void* buffer, int32_t size) const = 0;
};

// Run the registered service; without one they raise 10027 "Error - unknown
// crypto algorithm = %d", as the encryption layer does for an algorithm it
// cannot run.
void EncryptBufferWithKey(const TADLBufferCryptoKey& key, void* buffer, int32_t size);
void DecryptBufferWithKey(const TADLBufferCryptoKey& key, void* buffer, int32_t size);

}  // namespace adl
