#include "engine/crypto/cipher/twofish.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine/crypto/cipher/block_words.h"
#include "engine/crypto/cipher/galois_field.h"
#include "rtl/base/assert.h"

namespace adl {
namespace {

constexpr int kTwofishRounds = 16;
constexpr int kTwofishSubkeys = 8 + 2 * kTwofishRounds;
constexpr int kTwofishScheduleWords = kTwofishSubkeys + 4 * 256;

// The fixed permutations q0 and q1, each built from four 4-bit tables.
constexpr uint8_t kQTables[2][4][16] = {
    {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
     {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
     {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
     {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
    {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
     {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
     {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
     {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}}};

constexpr std::array<std::array<uint8_t, 256>, 2> MakeQ() {
  std::array<std::array<uint8_t, 256>, 2> q{};
  const auto ror4 = [](int x) { return (x >> 1 | x << 3) & 0xF; };
  for (int n = 0; n < 2; ++n)
    for (int x = 0; x < 256; ++x) {
      const auto& t = kQTables[n];
      int a = x >> 4, b = x & 0xF;
      int a1 = a ^ b, b1 = (a ^ ror4(b) ^ (8 * a)) & 0xF;
      a = t[0][a1];
      b = t[1][b1];
      a1 = a ^ b;
      b1 = (a ^ ror4(b) ^ (8 * a)) & 0xF;
      q[n][x] = static_cast<uint8_t>(t[3][b1] << 4 | t[2][a1]);
    }
  return q;
}

constexpr auto kQ = MakeQ();

constexpr unsigned kMDSPolynomial = 0x169;
constexpr unsigned kRSPolynomial = 0x14D;

constexpr uint8_t kMDS[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B}, {0x5B, 0xEF, 0xEF, 0x01}, {0xEF, 0x5B, 0x01, 0xEF}, {0xEF, 0x01, 0xEF, 0x5B}};

constexpr uint8_t kRS[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                               {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                               {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                               {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// Column j of the MDS matrix times y, as a little-endian word.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeMDSColumns() {
  std::array<std::array<uint32_t, 256>, 4> t{};
  for (int j = 0; j < 4; ++j)
    for (int y = 0; y < 256; ++y)
      for (int i = 0; i < 4; ++i)
        t[j][y] |= uint32_t{GFMul(kMDS[i][j], static_cast<uint8_t>(y), kMDSPolynomial)} << (8 * i);
  return t;
}

constexpr auto kMDSColumns = MakeMDSColumns();

// The byte path j of h: the chain of q permutations, each followed by the
// xor with byte j of a key word, the last key word (list[k-1]) first.
uint8_t HByte(int j, uint8_t y, const uint32_t* list, int k) {
  // Which q (0 or 1) each stage applies, per byte position; stage i is
  // followed by the xor with list[i].
  constexpr int stage3[4] = {1, 0, 0, 1}, stage2[4] = {1, 1, 0, 0};
  constexpr int stage1[4] = {0, 1, 0, 1}, stage0[4] = {0, 0, 1, 1}, last[4] = {1, 0, 1, 0};
  if (k == 4) y = kQ[stage3[j]][y] ^ ByteOf(list[3], j);
  if (k >= 3) y = kQ[stage2[j]][y] ^ ByteOf(list[2], j);
  y = kQ[stage1[j]][y] ^ ByteOf(list[1], j);
  y = kQ[stage0[j]][y] ^ ByteOf(list[0], j);
  return kQ[last[j]][y];
}

uint32_t H(uint32_t x, const uint32_t* list, int k) {
  uint32_t z = 0;
  for (int j = 0; j < 4; ++j) z ^= kMDSColumns[j][HByte(j, ByteOf(x, j), list, k)];
  return z;
}

// The own area: 40 subkeys, then the key-dependent S-boxes already
// multiplied by the MDS columns, so that g is four lookups.
struct TwofishSchedule {
  uint32_t* k;
  uint32_t* s;
  explicit TwofishSchedule(uint32_t* user) : k(user), s(user + kTwofishSubkeys) {}
  uint32_t G(uint32_t x) const {
    return s[ByteOf(x, 0)] ^ s[256 + ByteOf(x, 1)] ^ s[512 + ByteOf(x, 2)] ^ s[768 + ByteOf(x, 3)];
  }
};

}  // namespace

ADL_DEFINE_CRYPT_CLASS(TCipher_Twofish, TCryptCipher)

TCipher_Twofish::TCipher_Twofish() : TCryptCipher(Context()) {}

TCipherContext TCipher_Twofish::Context() { return {32, 16, 16, kTwofishScheduleWords * 4, false}; }

void TCipher_Twofish::SetupKey(const uint8_t* key, int32_t size) {
  const int32_t used = std::clamp(size, 0, 32);
  const int k = used <= 16 ? 2 : used <= 24 ? 3 : 4;
  uint8_t padded[32] = {};
  if (used > 0) std::memcpy(padded, key, static_cast<std::size_t>(used));
  uint32_t even[4] = {}, odd[4] = {}, sbox[4] = {};
  for (int i = 0; i < k; ++i) {
    even[i] = LoadLE32(padded + 8 * i);
    odd[i] = LoadLE32(padded + 8 * i + 4);
    // The S-box key words, last one first.
    uint32_t s = 0;
    for (int r = 0; r < 4; ++r) {
      uint8_t v = 0;
      for (int c = 0; c < 8; ++c) v ^= GFMul(kRS[r][c], padded[8 * i + c], kRSPolynomial);
      s |= uint32_t{v} << (8 * r);
    }
    sbox[k - 1 - i] = s;
  }
  TwofishSchedule ks(User());
  constexpr uint32_t rho = 0x01010101;
  for (uint32_t i = 0; i < kTwofishSubkeys / 2; ++i) {
    const uint32_t a = H(2 * i * rho, even, k);
    const uint32_t b = std::rotl(H((2 * i + 1) * rho, odd, k), 8);
    ks.k[2 * i] = a + b;
    ks.k[2 * i + 1] = std::rotl(a + 2 * b, 9);
  }
  for (int j = 0; j < 4; ++j)
    for (int x = 0; x < 256; ++x)
      ks.s[256 * j + x] = kMDSColumns[j][HByte(j, static_cast<uint8_t>(x), sbox, k)];
  WipeBuffer(padded, sizeof(padded));
  WipeBuffer(even, sizeof(even));
  WipeBuffer(odd, sizeof(odd));
  WipeBuffer(sbox, sizeof(sbox));
}

void TCipher_Twofish::EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) {
  ADL_ASSERT(size == 16);
  (void)size;
  const TwofishSchedule ks(User());
  uint32_t r[4];
  for (int i = 0; i < 4; ++i) r[i] = LoadLE32(source + 4 * i) ^ ks.k[i];
  for (int round = 0; round < kTwofishRounds; ++round) {
    const uint32_t t0 = ks.G(r[0]);
    const uint32_t t1 = ks.G(std::rotl(r[1], 8));
    const uint32_t f0 = t0 + t1 + ks.k[8 + 2 * round];
    const uint32_t f1 = t0 + 2 * t1 + ks.k[9 + 2 * round];
    const uint32_t n2 = std::rotr(r[2] ^ f0, 1);
    const uint32_t n3 = std::rotl(r[3], 1) ^ f1;
    r[2] = r[0];
    r[3] = r[1];
    r[0] = n2;
    r[1] = n3;
  }
  // The last exchange undone, then the output whitening.
  for (int i = 0; i < 4; ++i) StoreLE32(dest + 4 * i, r[(i + 2) % 4] ^ ks.k[4 + i]);
}

void TCipher_Twofish::DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) {
  ADL_ASSERT(size == 16);
  (void)size;
  const TwofishSchedule ks(User());
  uint32_t r[4];
  for (int i = 0; i < 4; ++i) r[(i + 2) % 4] = LoadLE32(source + 4 * i) ^ ks.k[4 + i];
  for (int round = kTwofishRounds - 1; round >= 0; --round) {
    const uint32_t t0 = ks.G(r[2]);
    const uint32_t t1 = ks.G(std::rotl(r[3], 8));
    const uint32_t f0 = t0 + t1 + ks.k[8 + 2 * round];
    const uint32_t f1 = t0 + 2 * t1 + ks.k[9 + 2 * round];
    const uint32_t p2 = std::rotl(r[0], 1) ^ f0;
    const uint32_t p3 = std::rotr(r[1] ^ f1, 1);
    r[0] = r[2];
    r[1] = r[3];
    r[2] = p2;
    r[3] = p3;
  }
  for (int i = 0; i < 4; ++i) StoreLE32(dest + 4 * i, r[i] ^ ks.k[i]);
}

}  // namespace adl
