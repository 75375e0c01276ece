// The parameters of the engine's encryption: the algorithm and mode numbers
// (stored in crypto headers of database and backup files, so they never
// change), an explicit key, and TADLCryptoInfo, the complete set every
// engine crypto call takes.
//
// TADLCryptoInfo holds secrets: it lives in memory only, is never written to
// a file as a whole, and every copy wipes its password, key and init vector
// when it is dropped or overwritten.
#pragma once

#include <array>
#include <cstdint>

#include "rtl/text/code_page.h"

namespace adl {

enum TADLCryptoAlgorithm : uint8_t {
  craNone,
  craRijndael_128,
  craRijndael_256,
  craBlowfish,
  craTwofish_128,
  craTwofish_256,
  craSquare,
  craDES_Single_8,
  craDES_Double_8,
  craDES_Double_16,
  craDES_Triple_8,
  craDES_Triple_16,
  craDES_Triple_24
};

enum TADLCryptoMode : uint8_t {
  acmCTS, acmCBC, acmCFB, acmOFB, acmCFS, acmECB, acmCFB8, acmOFB8, acmCFS8
};

inline constexpr int32_t MaxCryptoKeySize = 56;
inline constexpr int32_t MaxCryptoInitVectorSize = 32;

struct TADLCryptoKey {
  std::array<uint8_t, MaxCryptoKeySize> Key{};
  uint16_t KeySize = 0;  // only the first KeySize bytes of Key are used
};

struct TADLCryptoInfo {
  TADLCryptoKey KeyInfo;  // used only when Password is empty
  std::array<uint8_t, MaxCryptoInitVectorSize> InitVector{};
  uint16_t InitVectorSize = 0;
  rtl::AnsiString Password;  // the password's bytes in the ANSI code page
  TADLCryptoAlgorithm CryptoAlgorithm = craNone;
  TADLCryptoMode CryptoMode = acmCTS;
  bool UseInitVector = false;

  TADLCryptoInfo() = default;
  TADLCryptoInfo(const TADLCryptoInfo& other) = default;
  TADLCryptoInfo& operator=(const TADLCryptoInfo& other);
  ~TADLCryptoInfo();

  // Overwrites the key, the init vector and the password (with 255) and
  // empties the password.
  void Wipe();
};

}  // namespace adl
