// The DES family: single DES, two- and three-key triple DES (encrypt,
// decrypt, encrypt) and the library's own wider-block constructions 2DDES,
// 3DDES (16-byte blocks) and 3TDES (24-byte blocks), which run the triple-DES
// steps over each 8-byte part of the block and exchange 32-bit words between
// the parts after the first and second step.
//
// Keys: the first 8 bytes per DES key (8, 16 or 24 in all), zero-padded when
// shorter; parity bits are ignored. K1 = bytes 0-7, K2 = 8-15, K3 = 16-23.
#pragma once

#include "engine/crypto/cipher/cipher.h"

namespace adl {

class TCipher_1DES : public TCryptCipher {
  ADL_CRYPT_CLASS
public:
  TCipher_1DES();
  static TCipherContext Context();

protected:
  // keyCount DES keys (1 to 3) over blocks of context.BlockSize / 8 parts.
  TCipher_1DES(const TCipherContext& context, int keyCount);

  void SetupKey(const uint8_t* key, int32_t size) override;
  void EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override;
  void DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override;

private:
  void CodeParts(const uint8_t* source, uint8_t* dest, int32_t size, bool decrypt);

  int FKeyCount;
};

class TCipher_2DES : public TCipher_1DES {
  ADL_CRYPT_CLASS
public:
  TCipher_2DES();
  static TCipherContext Context();

protected:
  using TCipher_1DES::TCipher_1DES;
};

class TCipher_3DES : public TCipher_1DES {
  ADL_CRYPT_CLASS
public:
  TCipher_3DES();
  static TCipherContext Context();

protected:
  using TCipher_1DES::TCipher_1DES;
};

class TCipher_2DDES : public TCipher_2DES {
  ADL_CRYPT_CLASS
public:
  TCipher_2DDES();
  static TCipherContext Context();
};

class TCipher_3DDES : public TCipher_3DES {
  ADL_CRYPT_CLASS
public:
  TCipher_3DDES();
  static TCipherContext Context();
};

class TCipher_3TDES : public TCipher_3DES {
  ADL_CRYPT_CLASS
public:
  TCipher_3TDES();
  static TCipherContext Context();
};

}  // namespace adl
