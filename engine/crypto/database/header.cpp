#include "engine/crypto/database/header.h"

#include "engine/crypto/random/os_random.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "rtl/base/little_endian.h"

namespace adl {

static_assert(TADLCryptoHeader::ReservedOffset + 5 == TADLCryptoHeader::Size);

uint32_t TADLCryptoHeader::ControlBlockCRC() const {
  return rtl::ReadLE<uint32_t>(FBytes, ControlBlockCRCOffset);
}

void TADLCryptoHeader::SetControlBlockCRC(uint32_t value) {
  rtl::WriteLE<uint32_t>(FBytes, ControlBlockCRCOffset, value);
}

TADLCryptoAlgorithm TADLCryptoHeader::CryptoAlgorithm() const {
  return static_cast<TADLCryptoAlgorithm>(FBytes[CryptoAlgorithmOffset]);
}

void TADLCryptoHeader::SetCryptoAlgorithm(TADLCryptoAlgorithm value) {
  FBytes[CryptoAlgorithmOffset] = value;
}

TADLCryptoMode TADLCryptoHeader::CryptoMode() const {
  return static_cast<TADLCryptoMode>(FBytes[CryptoModeOffset]);
}

void TADLCryptoHeader::SetCryptoMode(TADLCryptoMode value) { FBytes[CryptoModeOffset] = value; }

bool TADLCryptoHeader::CryptoAskPassword() const { return FBytes[CryptoAskPasswordOffset] != 0; }

void TADLCryptoHeader::SetCryptoAskPassword(bool value) {
  FBytes[CryptoAskPasswordOffset] = value ? 1 : 0;
}

void MakeCryptoHeader(const TADLCryptoInfo& cryptoInfo, TADLCryptoHeader& header) {
  header.SetCryptoAlgorithm(cryptoInfo.CryptoAlgorithm);
  if (cryptoInfo.CryptoAlgorithm == craNone) return;
  uint8_t* block = header.ControlBlock();
  constexpr auto blockSize = static_cast<int32_t>(TADLCryptoHeader::ControlBlockSize);
  GenerateRandomBytes(block, blockSize);
  header.SetControlBlockCRC(BufferCRC32(0, block, blockSize));
  header.SetCryptoMode(cryptoInfo.CryptoMode);
  EncryptBuffer(cryptoInfo, block, blockSize);
  header.SetCryptoAskPassword(!cryptoInfo.Password.empty());
}

bool CheckCryptoHeader(const TADLCryptoHeader& header, const TADLCryptoInfo& cryptoInfo) {
  if (cryptoInfo.CryptoAlgorithm == craNone) return true;
  TADLCryptoHeader copy = header;
  constexpr auto blockSize = static_cast<int32_t>(TADLCryptoHeader::ControlBlockSize);
  DecryptBuffer(cryptoInfo, copy.ControlBlock(), blockSize);
  const bool opens = BufferCRC32(0, copy.ControlBlock(), blockSize) == header.ControlBlockCRC();
  rtl::SecureZero(copy.ControlBlock(), TADLCryptoHeader::ControlBlockSize);
  return opens;
}

}  // namespace adl
