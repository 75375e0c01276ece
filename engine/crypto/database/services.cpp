#include "engine/crypto/database/services.h"

#include <algorithm>
#include <memory>

#include "engine/core/text/blob_text_codec.h"
#include "engine/core/services/crypto_seam.h"
#include "engine/crypto/format/format.h"
#include "engine/crypto/database/info.h"
#include "engine/crypto/database/buffer_crypto.h"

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

void EncryptWithKey(const TADLBufferCryptoKey& key, void* buffer, int32_t size) {
  EncryptBuffer(InfoFor(key), buffer, size);
}

void DecryptWithKey(const TADLBufferCryptoKey& key, void* buffer, int32_t size) {
  DecryptBuffer(InfoFor(key), buffer, size);
}

class TCryptFormatCodec : public TBlobTextCodec {
public:
  std::string Encode(TBlobTextFormat format, const void* data, int32_t size) const override {
    if (size <= 0) return {};
    return Format(format).Encode(data, size);
  }
  std::string Decode(TBlobTextFormat format, std::string_view text) const override {
    return Format(format).Decode(text);
  }

private:
  static const TCryptFormat& Format(TBlobTextFormat format) {
    if (format == btfHex) return FHex;
    return FMime64;
  }
  static inline const TFormat_HEX FHex{};
  static inline const TFormat_MIME64 FMime64{};
};

}  // namespace

void RegisterEngineCryptoServices() {
  RegisterBufferCrypto({&EncryptWithKey, &DecryptWithKey});
  RegisterBlobTextCodec(std::make_unique<TCryptFormatCodec>());
}

}  // namespace adl
