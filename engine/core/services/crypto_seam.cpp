#include "engine/core/services/crypto_seam.h"

#include <atomic>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

std::atomic<TADLBufferCryptoCall> RegisteredEncrypt{nullptr};
std::atomic<TADLBufferCryptoCall> RegisteredDecrypt{nullptr};

void Run(const std::atomic<TADLBufferCryptoCall>& call, const TADLBufferCryptoKey& key, void* buffer,
         int32_t size) {
  TADLBufferCryptoCall registered = call.load();
  if (registered == nullptr) throw EADLException(10027, msg::SUnknownCryptoAlgorithm, {key.CryptoAlgorithm});
  registered(key, buffer, size);
}

}  // namespace

TADLBufferCryptoKey::~TADLBufferCryptoKey() { rtl::SecureZero(Key.data(), Key.size()); }

void RegisterBufferCrypto(const TADLBufferCrypto& crypto) {
  RegisteredEncrypt = crypto.EncryptBuffer;
  RegisteredDecrypt = crypto.DecryptBuffer;
}

void EncryptBufferWithKey(const TADLBufferCryptoKey& key, void* buffer, int32_t size) {
  Run(RegisteredEncrypt, key, buffer, size);
}

void DecryptBufferWithKey(const TADLBufferCryptoKey& key, void* buffer, int32_t size) {
  Run(RegisteredDecrypt, key, buffer, size);
}

}  // namespace adl
