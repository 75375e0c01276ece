#include "engine/core/services/crypto_seam.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/services/registry.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

const TADLBufferCrypto& RegisteredCrypto(const TADLBufferCryptoKey& key) {
  const TADLBufferCrypto* crypto = TADLServices::Find<TADLBufferCrypto>();
  if (crypto == nullptr) throw EADLException(10027, msg::SUnknownCryptoAlgorithm, {key.CryptoAlgorithm});
  return *crypto;
}

}  // namespace

TADLBufferCryptoKey::~TADLBufferCryptoKey() { rtl::SecureZero(Key.data(), Key.size()); }

void EncryptBufferWithKey(const TADLBufferCryptoKey& key, void* buffer, int32_t size) {
  RegisteredCrypto(key).EncryptBuffer(key, buffer, size);
}

void DecryptBufferWithKey(const TADLBufferCryptoKey& key, void* buffer, int32_t size) {
  RegisteredCrypto(key).DecryptBuffer(key, buffer, size);
}

}  // namespace adl
