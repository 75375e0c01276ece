#include "engine/crypto/database/services.h"

#include <algorithm>
#include <memory>

#include "engine/core/services/crypto_seam.h"
#include "engine/core/services/registry.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "engine/crypto/database/info.h"

namespace adl {
namespace {

// The temporary files' calls carry an explicit key and nothing else.
TADLCryptoInfo InfoFor(const TADLBufferCryptoKey& key) {
  TADLCryptoInfo info;
  info.CryptoAlgorithm = static_cast<TADLCryptoAlgorithm>(key.CryptoAlgorithm);
  info.CryptoMode = static_cast<TADLCryptoMode>(key.CryptoMode);
  info.KeyInfo.KeySize = std::min<uint16_t>(key.KeySize, MaxCryptoKeySize);
  std::copy_n(key.Key.begin(), info.KeyInfo.KeySize, info.KeyInfo.Key.begin());
  return info;
}

class TLibraryBufferCrypto final : public TADLBufferCrypto {
public:
  void EncryptBuffer(const TADLBufferCryptoKey& key, void* buffer, int32_t size) const override {
    adl::EncryptBuffer(InfoFor(key), buffer, size);
  }
  void DecryptBuffer(const TADLBufferCryptoKey& key, void* buffer, int32_t size) const override {
    adl::DecryptBuffer(InfoFor(key), buffer, size);
  }
};

}  // namespace

void RegisterEngineCryptoServices() {
  TADLServices::Register<TADLBufferCrypto>(std::make_unique<TLibraryBufferCrypto>());
}

}  // namespace adl
