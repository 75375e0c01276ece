#include "engine/crypto/cipher/square.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine/crypto/cipher/block_words.h"
#include "engine/crypto/cipher/galois_field.h"

namespace adl {
namespace {

// The block is four rows of four bytes (row i = bytes 4i to 4i+3). A round is
// the S-box on every byte, the transposition of the rows and columns, the
// linear map theta on each row (the row as a polynomial times c(x) modulo
// x^4 + 1) and the xor with the round key.
constexpr int kSquareRounds = 8;
constexpr int kSquareKeyWords = 4 * (kSquareRounds + 1);
constexpr unsigned kSquarePolynomial = 0x1F5;

constexpr uint8_t kTheta[4] = {2, 1, 1, 3};         // c(x) = 2 + x + x^2 + 3x^3
constexpr uint8_t kThetaInverse[4] = {14, 9, 13, 11};

constexpr bool IsInversePair(const uint8_t (&c)[4], const uint8_t (&d)[4]) {
  for (int j = 0; j < 4; ++j) {
    uint8_t sum = 0;
    for (int k = 0; k < 4; ++k) sum ^= GFMul(c[k], d[(j - k + 4) % 4], kSquarePolynomial);
    if (sum != (j == 0 ? 1 : 0)) return false;
  }
  return true;
}
static_assert(IsInversePair(kTheta, kThetaInverse));

// The published S-box of Square.
constexpr uint8_t kSE[256] = {
    0xB1, 0xCE, 0xC3, 0x95, 0x5A, 0xAD, 0xE7, 0x02, 0x4D, 0x44, 0xFB, 0x91, 0x0C, 0x87, 0xA1, 0x50,
    0xCB, 0x67, 0x54, 0xDD, 0x46, 0x8F, 0xE1, 0x4E, 0xF0, 0xFD, 0xFC, 0xEB, 0xF9, 0xC4, 0x1A, 0x6E,
    0x5E, 0xF5, 0xCC, 0x8D, 0x1C, 0x56, 0x43, 0xFE, 0x07, 0x61, 0xF8, 0x75, 0x59, 0xFF, 0x03, 0x22,
    0x8A, 0xD1, 0x13, 0xEE, 0x88, 0x00, 0x0E, 0x34, 0x15, 0x80, 0x94, 0xE3, 0xED, 0xB5, 0x53, 0x23,
    0x4B, 0x47, 0x17, 0xA7, 0x90, 0x35, 0xAB, 0xD8, 0xB8, 0xDF, 0x4F, 0x57, 0x9A, 0x92, 0xDB, 0x1B,
    0x3C, 0xC8, 0x99, 0x04, 0x8E, 0xE0, 0xD7, 0x7D, 0x85, 0xBB, 0x40, 0x2C, 0x3A, 0x45, 0xF1, 0x42,
    0x65, 0x20, 0x41, 0x18, 0x72, 0x25, 0x93, 0x70, 0x36, 0x05, 0xF2, 0x0B, 0xA3, 0x79, 0xEC, 0x08,
    0x27, 0x31, 0x32, 0xB6, 0x7C, 0xB0, 0x0A, 0x73, 0x5B, 0x7B, 0xB7, 0x81, 0xD2, 0x0D, 0x6A, 0x26,
    0x9E, 0x58, 0x9C, 0x83, 0x74, 0xB3, 0xAC, 0x30, 0x7A, 0x69, 0x77, 0x0F, 0xAE, 0x21, 0xDE, 0xD0,
    0x2E, 0x97, 0x10, 0xA4, 0x98, 0xA8, 0xD4, 0x68, 0x2D, 0x62, 0x29, 0x6D, 0x16, 0x49, 0x76, 0xC7,
    0xE8, 0xC1, 0x96, 0x37, 0xE5, 0xCA, 0xF4, 0xE9, 0x63, 0x12, 0xC2, 0xA6, 0x14, 0xBC, 0xD3, 0x28,
    0xAF, 0x2F, 0xE6, 0x24, 0x52, 0xC6, 0xA0, 0x09, 0xBD, 0x8C, 0xCF, 0x5D, 0x11, 0x5F, 0x01, 0xC5,
    0x9F, 0x3D, 0xA2, 0x9B, 0xC9, 0x3B, 0xBE, 0x51, 0x19, 0x1F, 0x3F, 0x5C, 0xB2, 0xEF, 0x4A, 0xCD,
    0xBF, 0xBA, 0x6F, 0x64, 0xD9, 0xF3, 0x3E, 0xB4, 0xAA, 0xDC, 0xD5, 0x06, 0xC0, 0x7E, 0xF6, 0x66,
    0x6C, 0x84, 0x71, 0x38, 0xB9, 0x1D, 0x7F, 0x9D, 0x48, 0x8B, 0x2A, 0xDA, 0xA5, 0x33, 0x82, 0x39,
    0xD6, 0x78, 0x86, 0xFA, 0xE4, 0x2B, 0xA9, 0x1E, 0x89, 0x60, 0x6B, 0xEA, 0x55, 0x4C, 0xF7, 0xE2};

// One direction of the cipher: its S-box, and the S-box, transposition and
// theta of a round folded into four tables (T[k][v] is the contribution of
// byte v of input row k to an output row).
struct Tables {
  std::array<uint8_t, 256> s{};
  std::array<std::array<uint32_t, 256>, 4> t{};
};

constexpr Tables MakeTables(bool inverse) {
  Tables r;
  for (int v = 0; v < 256; ++v) {
    if (inverse) {
      r.s[kSE[v]] = static_cast<uint8_t>(v);
    } else {
      r.s[v] = kSE[v];
    }
  }
  const uint8_t* coef = inverse ? kThetaInverse : kTheta;
  for (int k = 0; k < 4; ++k)
    for (int v = 0; v < 256; ++v)
      for (int j = 0; j < 4; ++j)
        r.t[k][v] |= uint32_t{GFMul(coef[(j - k + 4) % 4], r.s[v], kSquarePolynomial)} << (8 * j);
  return r;
}

constexpr Tables kEncrypt = MakeTables(false);
constexpr Tables kDecrypt = MakeTables(true);

uint32_t Theta(uint32_t row) {
  uint32_t r = 0;
  for (int j = 0; j < 4; ++j) {
    uint8_t b = 0;
    for (int k = 0; k < 4; ++k) b ^= GFMul(kTheta[(j - k + 4) % 4], ByteOf(row, k), kSquarePolynomial);
    r |= uint32_t{b} << (8 * j);
  }
  return r;
}

// Encryption and decryption have the same shape: key whitening, seven full
// rounds, and a last round without theta.
void SquareCrypt(const Tables& tables, const uint32_t* keys, const uint8_t* source, uint8_t* dest) {
  uint32_t row[4];
  for (int i = 0; i < 4; ++i) row[i] = LoadLE32(source + 4 * i) ^ keys[i];
  const auto mixed = [&](int i) {
    return tables.t[0][ByteOf(row[0], i)] ^ tables.t[1][ByteOf(row[1], i)] ^
           tables.t[2][ByteOf(row[2], i)] ^ tables.t[3][ByteOf(row[3], i)];
  };
  for (int round = 1; round < kSquareRounds; ++round) {
    const uint32_t* k = keys + 4 * round;
    // Four named results, so that the state stays in registers.
    const uint32_t n0 = mixed(0) ^ k[0];
    const uint32_t n1 = mixed(1) ^ k[1];
    const uint32_t n2 = mixed(2) ^ k[2];
    const uint32_t n3 = mixed(3) ^ k[3];
    row[0] = n0;
    row[1] = n1;
    row[2] = n2;
    row[3] = n3;
  }
  for (int i = 0; i < 4; ++i) {
    uint32_t out = 0;
    for (int j = 0; j < 4; ++j) out |= uint32_t{tables.s[ByteOf(row[j], i)]} << (8 * j);
    StoreLE32(dest + 4 * i, out ^ keys[4 * kSquareRounds + i]);
  }
}

}  // namespace

ADL_DEFINE_CRYPT_CLASS(TCipher_Square, TCryptCipher)

TCipher_Square::TCipher_Square() : TCryptCipher(Context()) {}

TCipherContext TCipher_Square::Context() { return {16, 16, 16, 2 * kSquareKeyWords * 4, false}; }

// The own area holds the encryption keys theta(k0) .. theta(k7), k8 and the
// decryption keys k8, k7 .. k1, theta(k0), where k0 is the key and each
// further k the previous one evolved.
void TCipher_Square::SetupKey(const uint8_t* key, int32_t size) {
  uint8_t padded[16] = {};
  if (size > 0) std::memcpy(padded, key, static_cast<std::size_t>(std::min(size, 16)));
  uint32_t* encrypt = User();
  uint32_t* decrypt = User() + kSquareKeyWords;
  uint32_t k[4];
  for (int i = 0; i < 4; ++i) k[i] = LoadLE32(padded + 4 * i);
  uint8_t constant = 1;
  for (int t = 0; t <= kSquareRounds; ++t) {
    for (int i = 0; i < 4; ++i) {
      encrypt[4 * t + i] = t < kSquareRounds ? Theta(k[i]) : k[i];
      decrypt[4 * (kSquareRounds - t) + i] = t > 0 ? k[i] : encrypt[i];
    }
    // The next round key: row 0 takes the last row rotated by one byte and
    // the round constant, each further row the row before it.
    k[0] ^= std::rotr(k[3], 8) ^ constant;
    for (int i = 1; i < 4; ++i) k[i] ^= k[i - 1];
    constant = GFMul(constant, 2, kSquarePolynomial);
  }
  WipeBuffer(padded, sizeof(padded));
  WipeBuffer(k, sizeof(k));
}

void TCipher_Square::EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t) {
  SquareCrypt(kEncrypt, User(), source, dest);
}

void TCipher_Square::DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t) {
  SquareCrypt(kDecrypt, User() + kSquareKeyWords, source, dest);
}

}  // namespace adl
