#include "engine/crypto/database/info.h"

#include "engine/core/services/crypto_seam.h"

namespace adl {

// The core names the numbers its temporary files encrypt with without
// seeing these enums; they must stay the same numbers.
static_assert(BufferCryptoBlowfish == craBlowfish);
static_assert(BufferCryptoModeCTS == acmCTS);
static_assert(std::tuple_size_v<decltype(TADLBufferCryptoKey::Key)> == MaxCryptoKeySize);

TADLCryptoInfo& TADLCryptoInfo::operator=(const TADLCryptoInfo& other) {
  if (this == &other) return *this;
  // The old password must not survive in a buffer the copy reuses.
  rtl::WipeAnsiString(Password);
  KeyInfo = other.KeyInfo;
  InitVector = other.InitVector;
  InitVectorSize = other.InitVectorSize;
  Password = other.Password;
  CryptoAlgorithm = other.CryptoAlgorithm;
  CryptoMode = other.CryptoMode;
  UseInitVector = other.UseInitVector;
  return *this;
}

TADLCryptoInfo::~TADLCryptoInfo() { Wipe(); }

void TADLCryptoInfo::Wipe() {
  rtl::SecureZero(KeyInfo.Key.data(), KeyInfo.Key.size());
  rtl::SecureZero(InitVector.data(), InitVector.size());
  rtl::WipeAnsiString(Password);
}

}  // namespace adl
