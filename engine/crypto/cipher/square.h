// TCipher_Square: Square, 16-byte blocks and a 16-byte key; a shorter key is
// zero-padded, bytes beyond the 16th do not count.
#pragma once

#include "engine/crypto/cipher/cipher.h"

namespace adl {

class TCipher_Square : public TCryptCipher {
  ADL_CRYPT_CLASS
public:
  TCipher_Square();
  static TCipherContext Context();

protected:
  void SetupKey(const uint8_t* key, int32_t size) override;
  void EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override;
  void DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override;
};

}  // namespace adl
