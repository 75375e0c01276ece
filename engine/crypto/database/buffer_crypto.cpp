#include "engine/crypto/database/buffer_crypto.h"

#include <algorithm>
#include <memory>

#include "engine/core/error/exception.h"
#include "engine/core/system/constants.h"
#include "engine/core/text/name_hash.h"
#include "engine/crypto/cipher/blowfish.h"
#include "engine/crypto/cipher/des.h"
#include "engine/crypto/cipher/rijndael.h"
#include "engine/crypto/cipher/square.h"
#include "engine/crypto/cipher/twofish.h"
#include "engine/crypto/base/utils.h"
#include "engine/crypto/hash/ripemd.h"
#include "engine/core/error/messages.h"
#include "engine/crypto/base/messages.h"

namespace adl {
namespace {

std::unique_ptr<TCryptCipher> CreateCipher(TADLCryptoAlgorithm algorithm) {
  switch (algorithm) {
    case craRijndael_128:
    case craRijndael_256: return std::make_unique<TCipher_Rijndael>();
    case craBlowfish: return std::make_unique<TCipher_Blowfish>();
    case craTwofish_128:
    case craTwofish_256: return std::make_unique<TCipher_Twofish>();
    case craSquare: return std::make_unique<TCipher_Square>();
    case craDES_Single_8: return std::make_unique<TCipher_1DES>();
    case craDES_Double_8: return std::make_unique<TCipher_2DES>();
    case craDES_Double_16: return std::make_unique<TCipher_2DDES>();
    case craDES_Triple_8: return std::make_unique<TCipher_3DES>();
    case craDES_Triple_16: return std::make_unique<TCipher_3DDES>();
    case craDES_Triple_24: return std::make_unique<TCipher_3TDES>();
    default:
      throw EADLException(10027, msg::SUnknownCryptoAlgorithm, {static_cast<int>(algorithm)});
  }
}

// The cipher mode of each engine mode; acmCFS8 has always selected OFB8, and
// data stored with it depends on that.
constexpr TCipherMode kCipherModes[] = {cmCTSx, cmCBCx, cmCFBx, cmOFBx, cmCFSx,
                                        cmECBx, cmCFB8, cmOFB8, cmOFB8};

TCipherMode CipherMode(TADLCryptoMode mode) {
  if (mode > acmCFS8)
    throw EADLException(10028, cryptmsg::SUnknownCryptoMode, {static_cast<int>(mode)});
  return kCipherModes[mode];
}

rtl::AnsiString PasswordDigest(TADLCryptoAlgorithm algorithm, const rtl::AnsiString& password) {
  const auto size = static_cast<int32_t>(password.size());
  if (algorithm == craRijndael_128 || algorithm == craTwofish_128)
    return THash_RipeMD128().CalcBuffer(password.data(), size);
  return THash_RipeMD256().CalcBuffer(password.data(), size);
}

void CodeBuffer(const TADLCryptoInfo& info, void* buffer, int32_t size, bool decrypt) {
  if (info.CryptoAlgorithm == craNone) return;
  EncryptionInUse = true;
  const std::unique_ptr<TCryptCipher> cipher = CreateCipher(info.CryptoAlgorithm);
  cipher->SetMode(CipherMode(info.CryptoMode));
  // Sizes beyond the record's arrays are not the caller's to give.
  const int32_t vectorSize =
      info.UseInitVector ? std::min<int32_t>(info.InitVectorSize, MaxCryptoInitVectorSize) : 0;
  constexpr uint8_t filler = 0xFF;
  if (!info.Password.empty()) {
    rtl::AnsiString digest = PasswordDigest(info.CryptoAlgorithm, info.Password);
    const TBinaryWiper wiper(digest);
    cipher->Init(digest.data(), static_cast<int32_t>(digest.size()), info.InitVector.data(),
                 vectorSize, filler);
  } else {
    cipher->Init(info.KeyInfo.Key.data(), std::min<int32_t>(info.KeyInfo.KeySize, MaxCryptoKeySize),
                 info.InitVector.data(), vectorSize, filler);
  }
  if (decrypt) {
    cipher->Decode(buffer, buffer, size);
  } else {
    cipher->Encode(buffer, buffer, size);
  }
}

}  // namespace

void EncryptBuffer(const TADLCryptoInfo& cryptoInfo, void* buffer, int32_t size) {
  CodeBuffer(cryptoInfo, buffer, size, false);
}

void DecryptBuffer(const TADLCryptoInfo& cryptoInfo, void* buffer, int32_t size) {
  CodeBuffer(cryptoInfo, buffer, size, true);
}

uint32_t BufferCRC32(uint32_t startCRC, const void* buffer, int32_t size) {
  if (size < 0) rtl::RaiseRangeError();
  return CalcCRC32(startCRC, buffer, size);
}

}  // namespace adl
