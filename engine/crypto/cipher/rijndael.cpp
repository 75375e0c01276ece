#include "engine/crypto/cipher/rijndael.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine/crypto/cipher/block_words.h"
#include "engine/crypto/cipher/galois_field.h"

namespace adl {
namespace {

// The state is four columns of four bytes (column c = bytes 4c to 4c+3, held
// as little-endian words so that byte r of a word is row r).
constexpr unsigned kPolynomial = 0x11B;
constexpr int kMaxRounds = 14;
constexpr int kKeyWords = 4 * (kMaxRounds + 1);

constexpr std::array<uint8_t, 256> MakeSBox() {
  std::array<uint8_t, 256> s{};
  for (int x = 0; x < 256; ++x) {
    uint8_t inverse = 0;
    for (int y = 1; y < 256 && x != 0; ++y)
      if (GFMul(static_cast<uint8_t>(x), static_cast<uint8_t>(y), kPolynomial) == 1) {
        inverse = static_cast<uint8_t>(y);
        break;
      }
    const auto rot = [inverse](int n) { return static_cast<uint8_t>(inverse << n | inverse >> (8 - n)); };
    s[x] = static_cast<uint8_t>(inverse ^ rot(1) ^ rot(2) ^ rot(3) ^ rot(4) ^ 0x63);
  }
  return s;
}

constexpr auto kSBox = MakeSBox();

constexpr std::array<uint8_t, 256> MakeInverseSBox() {
  std::array<uint8_t, 256> s{};
  for (int x = 0; x < 256; ++x) s[kSBox[x]] = static_cast<uint8_t>(x);
  return s;
}

constexpr auto kInverseSBox = MakeInverseSBox();

// A round's S-box and column mixing folded into four tables: T[r][v] is the
// mixed column that byte v of row r contributes (the column of the mixing
// matrix times S[v]).
using RoundTables = std::array<std::array<uint32_t, 256>, 4>;

constexpr RoundTables MakeRoundTables(const std::array<uint8_t, 256>& sbox, const uint8_t (&column)[4]) {
  RoundTables t{};
  for (int v = 0; v < 256; ++v) {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= uint32_t{GFMul(column[i], sbox[v], kPolynomial)} << (8 * i);
    for (int r = 0; r < 4; ++r) t[r][v] = std::rotl(w, 8 * r);
  }
  return t;
}

constexpr uint8_t kMixColumn[4] = {2, 1, 1, 3};
constexpr uint8_t kInverseMixColumn[4] = {14, 9, 13, 11};

constexpr RoundTables kEncryptTables = MakeRoundTables(kSBox, kMixColumn);
constexpr RoundTables kDecryptTables = MakeRoundTables(kInverseSBox, kInverseMixColumn);

// Row r of output column c comes from input column (c + Shift * r) mod 4:
// Shift 1 shifts the rows left (encryption), 3 right (decryption).
template <int Shift>
inline int From(int c, int r) {
  return (c + Shift * r) & 3;
}

template <int Shift>
inline uint32_t MixedColumn(const RoundTables& t, const uint32_t (&s)[4], int c) {
  return t[0][ByteOf(s[From<Shift>(c, 0)], 0)] ^ t[1][ByteOf(s[From<Shift>(c, 1)], 1)] ^
         t[2][ByteOf(s[From<Shift>(c, 2)], 2)] ^ t[3][ByteOf(s[From<Shift>(c, 3)], 3)];
}

// One direction: the round tables, the final S-box and the row shift.
template <int Shift>
void RijndaelCrypt(const RoundTables& t, const std::array<uint8_t, 256>& sbox, const uint32_t* keys,
           int rounds, const uint8_t* source, uint8_t* dest) {
  uint32_t s[4];
  for (int c = 0; c < 4; ++c) s[c] = LoadLE32(source + 4 * c) ^ keys[c];
  for (int round = 1; round < rounds; ++round) {
    const uint32_t* k = keys + 4 * round;
    // Four named results, so that the state stays in registers.
    const uint32_t n0 = MixedColumn<Shift>(t, s, 0) ^ k[0];
    const uint32_t n1 = MixedColumn<Shift>(t, s, 1) ^ k[1];
    const uint32_t n2 = MixedColumn<Shift>(t, s, 2) ^ k[2];
    const uint32_t n3 = MixedColumn<Shift>(t, s, 3) ^ k[3];
    s[0] = n0;
    s[1] = n1;
    s[2] = n2;
    s[3] = n3;
  }
  for (int c = 0; c < 4; ++c) {
    uint32_t w = 0;
    for (int r = 0; r < 4; ++r) w |= uint32_t{sbox[ByteOf(s[From<Shift>(c, r)], r)]} << (8 * r);
    StoreLE32(dest + 4 * c, w ^ keys[4 * rounds + c]);
  }
}

uint32_t SubWord(uint32_t w) {
  uint32_t r = 0;
  for (int i = 0; i < 4; ++i) r |= uint32_t{kSBox[ByteOf(w, i)]} << (8 * i);
  return r;
}

}  // namespace

ADL_DEFINE_CRYPT_CLASS(TCipher_Rijndael, TCryptCipher)

TCipher_Rijndael::TCipher_Rijndael() : TCryptCipher(Context()) {}

TCipherContext TCipher_Rijndael::Context() { return {32, 16, 16, 2 * kKeyWords * 4, false}; }

// The own area holds the encryption round keys, then the decryption round
// keys of the equivalent inverse cipher (reverse order, inner ones with the
// inverse column mixing applied).
void TCipher_Rijndael::SetupKey(const uint8_t* key, int32_t size) {
  const int32_t used = std::clamp(size, 0, 32);
  const int nk = used <= 16 ? 4 : used <= 24 ? 6 : 8;
  FRounds = nk + 6;
  uint8_t padded[32] = {};
  if (used > 0) std::memcpy(padded, key, static_cast<std::size_t>(used));
  uint32_t* encrypt = User();
  uint32_t* decrypt = User() + kKeyWords;
  const int total = 4 * (FRounds + 1);
  for (int i = 0; i < nk; ++i) encrypt[i] = LoadLE32(padded + 4 * i);
  uint8_t rcon = 1;
  for (int i = nk; i < total; ++i) {
    uint32_t temp = encrypt[i - 1];
    if (i % nk == 0) {
      temp = SubWord(std::rotr(temp, 8)) ^ rcon;
      rcon = GFMul(rcon, 2, kPolynomial);
    } else if (nk > 6 && i % nk == 4) {
      temp = SubWord(temp);
    }
    encrypt[i] = encrypt[i - nk] ^ temp;
  }
  for (int round = 0; round <= FRounds; ++round)
    for (int c = 0; c < 4; ++c) {
      const uint32_t w = encrypt[4 * (FRounds - round) + c];
      const bool inner = round > 0 && round < FRounds;
      // The decryption tables start with the inverse S-box; S cancels it.
      decrypt[4 * round + c] = inner ? kDecryptTables[0][kSBox[ByteOf(w, 0)]] ^
                                           kDecryptTables[1][kSBox[ByteOf(w, 1)]] ^
                                           kDecryptTables[2][kSBox[ByteOf(w, 2)]] ^
                                           kDecryptTables[3][kSBox[ByteOf(w, 3)]]
                                     : w;
    }
  WipeBuffer(padded, sizeof(padded));
}

void TCipher_Rijndael::EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t) {
  RijndaelCrypt<1>(kEncryptTables, kSBox, User(), FRounds, source, dest);
}

void TCipher_Rijndael::DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t) {
  RijndaelCrypt<3>(kDecryptTables, kInverseSBox, User() + kKeyWords, FRounds, source, dest);
}

}  // namespace adl
