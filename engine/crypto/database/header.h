// TADLCryptoHeader: the 268-byte proof of a key, stored in the database file
// header and in the backup file header. It holds 256 random bytes encrypted
// with the parameters in force and the CRC of those bytes before
// encryption, so that a later caller can check its parameters without the
// key being stored.
//
// Stored form (little-endian, fields back to back, 268 bytes):
//   256  ControlBlock      the random bytes, encrypted
//     4  ControlBlockCRC   BufferCRC32(0, bytes before encryption, 256)
//     1  CryptoAlgorithm   0 (craNone) for an unencrypted database
//     1  CryptoMode
//     1  CryptoAskPassword 1 when the parameters carried a password
//     5  Reserverd         never set here: loaded bytes are saved back as
//                          they were
// The one-byte fields keep whatever byte was loaded until set.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/crypto/database/info.h"
#include "rtl/base/byte_io.h"

namespace adl {

class TADLCryptoHeader {
public:
  static constexpr std::size_t Size = 268;
  static constexpr std::size_t ControlBlockSize = 256;
  static constexpr std::size_t ReserverdSize = 5;

  // A new header is all zero.
  void SaveToBytes(std::span<uint8_t, Size> bytes) const;
  void LoadFromBytes(std::span<const uint8_t, Size> bytes);

  uint8_t* ControlBlock() { return FControlBlock.data(); }
  const uint8_t* ControlBlock() const { return FControlBlock.data(); }
  uint32_t ControlBlockCRC() const { return FControlBlockCRC; }
  void SetControlBlockCRC(uint32_t value) { FControlBlockCRC = value; }
  TADLCryptoAlgorithm CryptoAlgorithm() const { return static_cast<TADLCryptoAlgorithm>(FCryptoAlgorithm); }
  void SetCryptoAlgorithm(TADLCryptoAlgorithm value) { FCryptoAlgorithm = value; }
  TADLCryptoMode CryptoMode() const { return static_cast<TADLCryptoMode>(FCryptoMode); }
  void SetCryptoMode(TADLCryptoMode value) { FCryptoMode = value; }
  bool CryptoAskPassword() const { return FCryptoAskPassword != 0; }
  void SetCryptoAskPassword(bool value) { FCryptoAskPassword = value ? 1 : 0; }

  // Writes the stored form; constexpr so that its size is checked.
  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    writer.WriteBytes(FControlBlock);
    writer.Write<uint32_t>(FControlBlockCRC);
    writer.Write<uint8_t>(FCryptoAlgorithm);
    writer.Write<uint8_t>(FCryptoMode);
    writer.Write<uint8_t>(FCryptoAskPassword);
    writer.WriteBytes(FReserverd);
  }

private:
  std::array<uint8_t, ControlBlockSize> FControlBlock{};
  uint32_t FControlBlockCRC = 0;
  uint8_t FCryptoAlgorithm = 0;
  uint8_t FCryptoMode = 0;
  uint8_t FCryptoAskPassword = 0;
  std::array<uint8_t, ReserverdSize> FReserverd{};
};

// Fills a header for these parameters: with craNone only the algorithm byte
// is written; otherwise a fresh random control block, its CRC, the mode, the
// password flag, and the block encrypted with the parameters.
void MakeCryptoHeader(const TADLCryptoInfo& cryptoInfo, TADLCryptoHeader& header);
// True when the parameters open the header: always for craNone; otherwise
// when a copy of the control block, decrypted with the caller's algorithm
// and mode (not the stored ones), matches the stored CRC. The header is not
// changed and nothing is raised for a wrong key.
bool CheckCryptoHeader(const TADLCryptoHeader& header, const TADLCryptoInfo& cryptoInfo);

}  // namespace adl
