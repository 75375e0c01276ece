// TCipher_Blowfish: Blowfish, 8-byte blocks, keys of 0 to 56 bytes (only the
// first 72 bytes of a longer key could matter: the key bytes are taken
// cyclically into the 18 subkeys).
#pragma once

#include "engine/crypto/cipher/cipher.h"

namespace adl {

class TCipher_Blowfish : public TCryptCipher {
  ADL_CRYPT_CLASS
public:
  TCipher_Blowfish();
  static TCipherContext Context();

protected:
  void SetupKey(const uint8_t* key, int32_t size) override;
  void EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override;
  void DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override;
};

}  // namespace adl
