// TADLCryptoHeader: the 268-byte proof of a key, stored in the database file
// header and in the backup file header. It holds 256 random bytes encrypted
// with the parameters in force and the CRC of those bytes before
// encryption, so that a later caller can check its parameters without the
// key being stored.
//
// Layout (little-endian, fields back to back):
//   0  256  ControlBlock      the random bytes, encrypted
//   256  4  ControlBlockCRC   BufferCRC32(0, bytes before encryption, 256)
//   260  1  CryptoAlgorithm   0 (craNone) for an unencrypted database
//   261  1  CryptoMode
//   262  1  CryptoAskPassword 1 when the parameters carried a password
//   263  5  Reserverd         never written here: the caller's bytes stay
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/crypto/database/info.h"

namespace adl {

class TADLCryptoHeader {
public:
  static constexpr std::size_t Size = 268;
  static constexpr std::size_t ControlBlockOffset = 0;
  static constexpr std::size_t ControlBlockSize = 256;
  static constexpr std::size_t ControlBlockCRCOffset = 256;
  static constexpr std::size_t CryptoAlgorithmOffset = 260;
  static constexpr std::size_t CryptoModeOffset = 261;
  static constexpr std::size_t CryptoAskPasswordOffset = 262;
  static constexpr std::size_t ReservedOffset = 263;

  // The header's bytes as stored; a new header is all zero.
  std::span<uint8_t, Size> Bytes() { return FBytes; }
  std::span<const uint8_t, Size> Bytes() const { return FBytes; }

  uint8_t* ControlBlock() { return FBytes.data() + ControlBlockOffset; }
  const uint8_t* ControlBlock() const { return FBytes.data() + ControlBlockOffset; }
  uint32_t ControlBlockCRC() const;
  void SetControlBlockCRC(uint32_t value);
  TADLCryptoAlgorithm CryptoAlgorithm() const;
  void SetCryptoAlgorithm(TADLCryptoAlgorithm value);
  TADLCryptoMode CryptoMode() const;
  void SetCryptoMode(TADLCryptoMode value);
  bool CryptoAskPassword() const;
  void SetCryptoAskPassword(bool value);

private:
  std::array<uint8_t, Size> FBytes{};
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
