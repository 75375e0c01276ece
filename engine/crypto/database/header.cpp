#include "engine/crypto/database/header.h"

#include "engine/crypto/random/os_random.h"
#include "engine/crypto/database/buffer_crypto.h"
namespace adl {

static_assert(rtl::StoredSizeOf<512>([](rtl::TByteWriter& w) { TADLCryptoHeader{}.WriteFields(w); }) ==
              TADLCryptoHeader::Size);

void TADLCryptoHeader::SaveToBytes(std::span<uint8_t, Size> bytes) const {
  rtl::TByteWriter writer(bytes);
  WriteFields(writer);
}

void TADLCryptoHeader::LoadFromBytes(std::span<const uint8_t, Size> bytes) {
  rtl::TByteReader reader(bytes);
  reader.ReadBytes(FControlBlock);
  FControlBlockCRC = reader.Read<uint32_t>();
  FCryptoAlgorithm = reader.Read<uint8_t>();
  FCryptoMode = reader.Read<uint8_t>();
  FCryptoAskPassword = reader.Read<uint8_t>();
  reader.ReadBytes(FReserverd);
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
