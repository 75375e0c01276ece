#include "engine/crypto/database/info.h"

namespace adl {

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
