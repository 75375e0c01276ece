// TCipher_Twofish: Twofish, 16-byte blocks. A key of N bytes is zero-padded
// to 16 (N <= 16), 24 (N <= 24) or 32 bytes; of a longer key only the first
// 32 bytes count.
#pragma once

#include "engine/crypto/cipher/cipher.h"

namespace adl {

class TCipher_Twofish : public TCryptCipher {
  ADL_CRYPT_CLASS
public:
  TCipher_Twofish();
  static TCipherContext Context();

protected:
  void SetupKey(const uint8_t* key, int32_t size) override;
  void EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override;
  void DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override;
};

}  // namespace adl
