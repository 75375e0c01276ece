// TCipher_Rijndael: AES (Rijndael with 16-byte blocks). The round count
// follows the key length N: 10 rounds for N <= 16, 12 for N <= 24, 14
// otherwise; the key is zero-padded to 16, 24 or 32 bytes and bytes beyond
// the 32nd do not count.
#pragma once

#include "engine/crypto/cipher/cipher.h"

namespace adl {

class TCipher_Rijndael : public TCryptCipher {
  ADL_CRYPT_CLASS
public:
  TCipher_Rijndael();
  static TCipherContext Context();

  int32_t Rounds() const { return FRounds; }

protected:
  void SetupKey(const uint8_t* key, int32_t size) override;
  void EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override;
  void DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override;

private:
  int32_t FRounds = 0;
};

}  // namespace adl
