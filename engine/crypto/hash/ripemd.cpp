// RIPEMD-128 and RIPEMD-256: see hash/ripemd.h. Both run the two parallel
// lines of four rounds of 16 steps; RIPEMD-256 keeps the lines apart, trading
// one register between them after each round, and adds both to its state.
#include "engine/crypto/hash/ripemd.h"

#include <cstring>
#include <utility>

#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/base/utils.h"
#include "engine/crypto/base/messages.h"
#include "rtl/text/code_page.h"
#include "rtl/base/little_endian.h"

namespace adl {

ADL_DEFINE_CRYPT_CLASS(THashBaseMD4, TCryptHash)
ADL_DEFINE_CRYPT_CLASS(THash_RipeMD128, THashBaseMD4)
ADL_DEFINE_CRYPT_CLASS(THash_RipeMD256, THashBaseMD4)

namespace {

// Message word order and rotations of the left and right lines, per step.
constexpr uint8_t KLeftWord[64] = {0, 1,  2,  3,  4,  5,  6,  7, 8,  9, 10, 11, 12, 13, 14, 15,
                                   7, 4,  13, 1,  10, 6,  15, 3, 12, 0, 9,  5,  2,  14, 11, 8,
                                   3, 10, 14, 4,  9,  15, 8,  1, 2,  7, 0,  6,  13, 11, 5,  12,
                                   1, 9,  11, 10, 0,  8,  12, 4, 13, 3, 7,  15, 14, 5,  6,  2};
constexpr uint8_t KRightWord[64] = {5,  14, 7, 0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,
                                    6,  11, 3, 7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,
                                    15, 5,  1, 3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,
                                    8,  6,  4, 1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14};
constexpr uint8_t KLeftShift[64] = {11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,
                                    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,
                                    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,
                                    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12};
constexpr uint8_t KRightShift[64] = {8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,
                                     9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,
                                     9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,
                                     15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8};
constexpr uint32_t KLeftConstant[4] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC};
constexpr uint32_t KRightConstant[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};

constexpr uint32_t KInitialState[8] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                       0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567};

uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The boolean function of round `round` (0 to 3) of the left line; the right
// line runs them in reverse order.
uint32_t RoundFunction(int round, uint32_t x, uint32_t y, uint32_t z) {
  switch (round) {
    case 0: return x ^ y ^ z;
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    default: return (x & z) | (y & ~z);
  }
}

void Step(uint32_t v[4], uint32_t f, uint32_t word, uint32_t constant, int shift) {
  const uint32_t t = RotateLeft(v[0] + f + word + constant, shift);
  v[0] = v[3];
  v[3] = v[2];
  v[2] = v[1];
  v[1] = t;
}

// Runs both lines over one block. With `exchange` (RIPEMD-256) register j of
// the two lines is traded after round j.
void RunLines(const uint8_t* block, uint32_t left[4], uint32_t right[4], bool exchange) {
  uint32_t x[16];
  const std::span<const uint8_t> words(block, 64);
  for (int i = 0; i < 16; ++i) x[i] = rtl::ReadLE<uint32_t>(words, 4 * static_cast<std::size_t>(i));
  for (int round = 0; round < 4; ++round) {
    for (int i = round * 16; i < round * 16 + 16; ++i) {
      Step(left, RoundFunction(round, left[1], left[2], left[3]), x[KLeftWord[i]],
           KLeftConstant[round], KLeftShift[i]);
      Step(right, RoundFunction(3 - round, right[1], right[2], right[3]), x[KRightWord[i]],
           KRightConstant[round], KRightShift[i]);
    }
    if (exchange) std::swap(left[round], right[round]);
  }
  rtl::SecureZero(x, sizeof x);  // the words may be a password
}

}  // namespace

THashBaseMD4::~THashBaseMD4() { WipeBuffer(FDigest, sizeof FDigest); }

const uint8_t* THashBaseMD4::Digest() const { return FDigest; }

int32_t THashBaseMD4::DigestSize() const { return 16; }

int32_t THashBaseMD4::BlockSize() const { return 64; }

uint32_t THashBaseMD4::StateWord(int i) const {
  return rtl::ReadLE<uint32_t>(FDigest, 4 * static_cast<std::size_t>(i));
}

void THashBaseMD4::SetStateWord(int i, uint32_t value) {
  rtl::WriteLE(std::span<uint8_t>(FDigest), 4 * static_cast<std::size_t>(i), value);
}

void THashBaseMD4::ResetState() {
  std::memset(FDigest, 0, sizeof FDigest);
  for (int i = 0; i < 4; ++i) SetStateWord(i, KInitialState[i]);
}

void THashBaseMD4::FinishPadding() {
  for (int i = 2; i < 8; ++i) {
    if (FCount[i] != 0) throw ECryptException(std::u16string(cryptmsg::SHashTooManyBits));
  }
  if (FPaddingByte == 0) FPaddingByte = 0x80;
  uint8_t* buffer = FBuffer.get();
  buffer[FBufferIndex++] = FPaddingByte;
  if (FBufferSize - FBufferIndex < 8) {
    std::memset(buffer + FBufferIndex, 0, static_cast<std::size_t>(FBufferSize - FBufferIndex));
    TransformBlock(buffer);
    FBufferIndex = 0;
  }
  std::memset(buffer + FBufferIndex, 0, static_cast<std::size_t>(FBufferSize - 8 - FBufferIndex));
  const std::span<uint8_t> block(buffer, static_cast<std::size_t>(FBufferSize));
  rtl::WriteLE(block, block.size() - 8, FCount[0]);
  rtl::WriteLE(block, block.size() - 4, FCount[1]);
  TransformBlock(buffer);
}

void THash_RipeMD128::TransformBlock(const uint8_t* block) {
  uint32_t h[4];
  for (int i = 0; i < 4; ++i) h[i] = StateWord(i);
  uint32_t left[4] = {h[0], h[1], h[2], h[3]};
  uint32_t right[4] = {h[0], h[1], h[2], h[3]};
  RunLines(block, left, right, false);
  const uint32_t t = h[1] + left[2] + right[3];
  SetStateWord(1, h[2] + left[3] + right[0]);
  SetStateWord(2, h[3] + left[0] + right[1]);
  SetStateWord(3, h[0] + left[1] + right[2]);
  SetStateWord(0, t);
}

int32_t THash_RipeMD256::DigestSize() const { return 32; }

void THash_RipeMD256::ResetState() {
  THashBaseMD4::ResetState();
  for (int i = 4; i < 8; ++i) SetStateWord(i, KInitialState[i]);
}

void THash_RipeMD256::TransformBlock(const uint8_t* block) {
  uint32_t left[4];
  uint32_t right[4];
  for (int i = 0; i < 4; ++i) {
    left[i] = StateWord(i);
    right[i] = StateWord(4 + i);
  }
  RunLines(block, left, right, true);
  for (int i = 0; i < 4; ++i) {
    SetStateWord(i, StateWord(i) + left[i]);
    SetStateWord(4 + i, StateWord(4 + i) + right[i]);
  }
}

}  // namespace adl
