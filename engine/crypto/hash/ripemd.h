// The MD4 family of the library: THashBaseMD4 (64-byte blocks, length
// padding, little-endian words) and the two hashes the engine derives cipher
// keys with, RIPEMD-128 and RIPEMD-256, exactly as published.
//
//   THash_RipeMD128().CalcBuffer(p, n)   // 16-byte digest
//   THash_RipeMD256().CalcBuffer(p, n)   // 32-byte digest
#pragma once

#include <cstdint>

#include "engine/crypto/hash/hash.h"

namespace adl {

class THashBaseMD4 : public TCryptHash {
  ADL_CRYPT_CLASS
public:
  ~THashBaseMD4() override;
  // The state words in little-endian order.
  const uint8_t* Digest() const override;
  int32_t DigestSize() const override;
  int32_t BlockSize() const override;

protected:
  // The four published RIPEMD-128 starting words.
  void ResetState() override;
  // The padding byte, zeros, and the low 64 bits of the bit count.
  void FinishPadding() override;

  uint32_t StateWord(int i) const;
  void SetStateWord(int i, uint32_t value);

private:
  uint8_t FDigest[40] = {};  // up to ten state words, little-endian
};

class THash_RipeMD128 : public THashBaseMD4 {
  ADL_CRYPT_CLASS
protected:
  void TransformBlock(const uint8_t* block) override;
};

class THash_RipeMD256 : public THashBaseMD4 {
  ADL_CRYPT_CLASS
public:
  int32_t DigestSize() const override;

protected:
  void ResetState() override;
  void TransformBlock(const uint8_t* block) override;
};

}  // namespace adl
