/*
 * Runs DES on blocks of 8, 16 or 24 bytes, in one step under one key or in three steps under two
 * or three keys. The lookup tables are worked out at compile time from the standard's lists.
 * SetupKey cuts the key into 8-byte parts and has MakeSchedules write an encryption and a
 * decryption schedule for each into the own area. EncodeBlock and DecodeBlock go through
 * CodeParts, which picks schedules by key count and direction and calls DesBlock on each 8-byte
 * part. The classes differ in context and key count, and these two have to agree.
 */
#include "engine/crypto/cipher/des.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "engine/crypto/cipher/block_words.h"
#include "rtl/base/assert.h"

namespace adl {
namespace {

// The tables of the standard; bit 1 is the most significant bit.
constexpr uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// Multiples of 8 do not appear, so the lowest bit of each key byte has no effect. The first 28
// entries fill C, the other 28 fill D.
constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                              23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                              41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                              44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, so C and D are back at their starting position after the sixteenth
// round.
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// S1 to S8, each four rows of sixteen.
constexpr uint8_t kS[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,
     0,  15, 7,  4,  14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3,  8,
     4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5,  0,
     15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0,  1,  10, 6,  9,  11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,  9,  3,  2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3,  4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15,
     13, 8,  11, 5,  6,  15, 0,  3,  4,  7,  2,  12, 1,  10, 14, 9,
     10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14, 5,  2,  8,  4,
     3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9,  8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3,  0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7,  12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,
     13, 0,  11, 7,  4,  9,  1,  10, 14, 3,  5,  12, 2,  15, 8,  6,
     1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,  0,  5,  9,  2,
     6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8,  10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// A 64-bit permutation as eight lookups, one per input byte.
using PermTable = std::array<std::array<uint64_t, 256>, 8>;

// source[out] is the 1-based input bit that lands at output bit out. For the first entry of kIP,
// 58, in is 57: byte 7, bit value 64, so t[7][v] gets the top output bit for those v that have 64
// set.
constexpr PermTable MakePermTable(const std::array<uint8_t, 64>& source) {
  PermTable t{};
  for (int out = 0; out < 64; ++out) {
    const int in = source[out] - 1;
    for (int v = 0; v < 256; ++v)
      if (v >> (7 - in % 8) & 1) t[in / 8][v] |= uint64_t{1} << (63 - out);
  }
  return t;
}

constexpr std::array<uint8_t, 64> InitialPermutation() {
  std::array<uint8_t, 64> a{};
  for (int i = 0; i < 64; ++i) a[i] = kIP[i];
  return a;
}

// Inverts kIP: its first entry takes input bit 58 to output bit 1, so a[57] becomes 1.
constexpr std::array<uint8_t, 64> FinalPermutation() {
  std::array<uint8_t, 64> a{};
  for (int i = 0; i < 64; ++i) a[kIP[i] - 1] = static_cast<uint8_t>(i + 1);
  return a;
}

constexpr PermTable kIPTable = MakePermTable(InitialPermutation());
constexpr PermTable kFPTable = MakePermTable(FinalPermutation());

// Byte 0 is the most significant, as in MakePermTable. An input bit goes to a single output bit,
// so the eight partial results share no set bits and can be or-ed.
uint64_t Permute(const PermTable& t, uint64_t x) {
  uint64_t r = 0;
  for (int b = 0; b < 8; ++b) r |= t[b][(x >> (56 - 8 * b)) & 0xFF];
  return r;
}

// S-box s of a 6-bit input, followed by the permutation P.
constexpr std::array<std::array<uint32_t, 64>, 8> MakeSPTables() {
  std::array<std::array<uint32_t, 64>, 8> sp{};
  for (int s = 0; s < 8; ++s)
    for (int x = 0; x < 64; ++x) {
      // The outer two bits choose the row and the inner four the column. For s = 0 and x = 0x2B
      // that is row 3, column 5, value 9; it moves to the top nibble as 0x90000000, and P spreads
      // it to 0x00800002.
      const int row = (x >> 4 & 2) | (x & 1);
      const int col = x >> 1 & 0xF;
      const uint32_t out = uint32_t{kS[s][row * 16 + col]} << (28 - 4 * s);
      uint32_t p = 0;
      for (int i = 0; i < 32; ++i)
        if (out >> (32 - kP[i]) & 1) p |= 1u << (31 - i);
      sp[s][x] = p;
    }
  return sp;
}

constexpr auto kSP = MakeSPTables();

// A key schedule: per round two words holding the eight 6-bit subkey groups
// as bytes (groups 0-3 in the first word, 4-7 in the second).
constexpr int kDesScheduleWords = 32;

uint32_t F(uint32_t r, const uint32_t* subkey) {
  uint32_t f = 0;
  // Group 0 rotates by 27 and so takes the lowest bit of R followed by its top five; for group 7
  // the amount 27 - 28 is -1, which the mask turns into 31.
  for (int s = 0; s < 8; ++s) {
    // The expansion E: group s is bits 4s to 4s+5 of R taken cyclically.
    const uint32_t six = std::rotr(r, (27 - 4 * s) & 31) & 0x3F;
    f ^= kSP[s][six ^ ByteOf(subkey[s / 4], s % 4)];
  }
  return f;
}

void DesBlock(const uint32_t* schedule, uint8_t* block) {
  const uint64_t x = Permute(kIPTable, LoadBE64(block));
  auto l = static_cast<uint32_t>(x >> 32), r = static_cast<uint32_t>(x);
  for (int round = 0; round < 16; ++round) {
    const uint32_t t = l ^ F(r, schedule + 2 * round);
    l = r;
    r = t;
  }
  // The halves are joined with r first, undoing the swap of the last round. This lets the same
  // routine decrypt when given the subkeys in reverse order.
  StoreBE64(block, Permute(kFPTable, uint64_t{r} << 32 | l));
}

// Fills the encryption schedule and the decryption schedule (the same
// subkeys in reverse order) of one 8-byte key.
void MakeSchedules(const uint8_t* key, uint32_t* encrypt, uint32_t* decrypt) {
  const uint64_t k = LoadBE64(key);
  uint32_t c = 0, d = 0;
  for (int i = 0; i < 28; ++i) c = c << 1 | static_cast<uint32_t>(k >> (64 - kPC1[i]) & 1);
  for (int i = 28; i < 56; ++i) d = d << 1 | static_cast<uint32_t>(k >> (64 - kPC1[i]) & 1);
  constexpr uint32_t mask28 = (1u << 28) - 1;
  for (int round = 0; round < 16; ++round) {
    const int n = kShifts[round];
    // A 28-bit rotation inside a 32-bit word: bits pushed past the top return through the right
    // shift, and the mask drops them above.
    c = (c << n | c >> (28 - n)) & mask28;
    d = (d << n | d >> (28 - n)) & mask28;
    const uint64_t cd = uint64_t{c} << 28 | d;
    uint32_t words[2] = {0, 0};
    for (int s = 0; s < 8; ++s) {
      uint32_t six = 0;
      for (int j = 0; j < 6; ++j)
        six = six << 1 | static_cast<uint32_t>(cd >> (56 - kPC2[6 * s + j]) & 1);
      words[s / 4] |= six << (8 * (s % 4));
    }
    encrypt[2 * round] = decrypt[2 * (15 - round)] = words[0];
    encrypt[2 * round + 1] = decrypt[2 * (15 - round) + 1] = words[1];
  }
}

// Schedule i of the own area: E_K1, D_K1, E_K2, D_K2, E_K3, D_K3.
constexpr int E(int key) { return 2 * key; }
// SetupKey and the step tables both rely on this order. A schedule is 32 words or 128 bytes, so
// three keys fill 6 * 128 = 768 bytes, the UserSize their contexts ask for.
constexpr int D(int key) { return 2 * key + 1; }

// The steps per number of keys: single DES, then EDE with K1-K2-K1 and
// K1-K2-K3; decryption runs the inverse steps in reverse order.
constexpr int kEncryptSteps[3][3] = {{E(0)}, {E(0), D(1), E(0)}, {E(0), D(1), E(2)}};
// Rows are picked by FKeyCount - 1. The single-key row has one real step; the rest of it is zero
// filler, which stepCount keeps CodeParts from running.
constexpr int kDecryptSteps[3][3] = {{D(0)}, {D(0), E(1), D(0)}, {D(2), E(1), D(0)}};

}  // namespace

ADL_DEFINE_CRYPT_CLASS(TCipher_1DES, TCryptCipher)
ADL_DEFINE_CRYPT_CLASS(TCipher_2DES, TCipher_1DES)
ADL_DEFINE_CRYPT_CLASS(TCipher_3DES, TCipher_1DES)
ADL_DEFINE_CRYPT_CLASS(TCipher_2DDES, TCipher_2DES)
ADL_DEFINE_CRYPT_CLASS(TCipher_3DDES, TCipher_3DES)
ADL_DEFINE_CRYPT_CLASS(TCipher_3TDES, TCipher_3DES)

TCipher_1DES::TCipher_1DES() : TCipher_1DES(Context(), 1) {}

// keyCount must be 1 to 3, and the context's UserSize at least 256 bytes per key, or SetupKey
// would write past the own area.
TCipher_1DES::TCipher_1DES(const TCipherContext& context, int keyCount)
    : TCryptCipher(context), FKeyCount(keyCount) {}

TCipherContext TCipher_1DES::Context() { return {8, 8, 8, 256, false}; }

// Short keys are filled up with zero bytes and long ones cut at 8 * FKeyCount: 16 bytes given to a
// three-key cipher make K3 zero. The padded copy holds key bytes, so it is wiped before returning.
void TCipher_1DES::SetupKey(const uint8_t* key, int32_t size) {
  uint8_t padded[24] = {};
  if (size > 0) std::memcpy(padded, key, static_cast<std::size_t>(std::min(size, 8 * FKeyCount)));
  for (int i = 0; i < FKeyCount; ++i)
    MakeSchedules(padded + 8 * i, User() + E(i) * kDesScheduleWords, User() + D(i) * kDesScheduleWords);
  WipeBuffer(padded, sizeof(padded));
}

void TCipher_1DES::CodeParts(const uint8_t* source, uint8_t* dest, int32_t size, bool decrypt) {
  ADL_ASSERT(size == InitVectorSize());
  if (dest != source) std::memcpy(dest, source, static_cast<std::size_t>(size));
  const int parts = size / 8;
  const int* steps = (decrypt ? kDecryptSteps : kEncryptSteps)[FKeyCount - 1];
  const int stepCount = FKeyCount == 1 ? 1 : 3;
  // With 16 bytes, words W0 W1 W2 W3 become W0 W2 W1 W3, and with 24 bytes W0 W2 W1 W4 W3 W5,
  // which carries the effect of one part into its neighbour. The exchange undoes itself, so
  // decryption applies the same one between its reversed steps. A single part has nothing to
  // exchange.
  for (int step = 0; step < stepCount; ++step) {
    // Between the steps the parts exchange words: W1 with W2, W3 with W4.
    if (step > 0)
      for (int j = 0; j + 1 < parts; ++j)
        std::swap_ranges(dest + 4 * (2 * j + 1), dest + 4 * (2 * j + 2), dest + 4 * (2 * j + 2));
    for (int p = 0; p < parts; ++p) DesBlock(User() + steps[step] * kDesScheduleWords, dest + 8 * p);
  }
}

void TCipher_1DES::EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) {
  CodeParts(source, dest, size, false);
}

void TCipher_1DES::DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) {
  CodeParts(source, dest, size, true);
}

TCipher_2DES::TCipher_2DES() : TCipher_1DES(Context(), 2) {}
TCipherContext TCipher_2DES::Context() { return {16, 8, 8, 512, false}; }

TCipher_3DES::TCipher_3DES() : TCipher_1DES(Context(), 3) {}
TCipherContext TCipher_3DES::Context() { return {24, 8, 8, 768, false}; }

// Context() here names this class's own function, so the base gets 16-byte blocks and CodeParts
// handles two parts per block, with the same two keys and steps as the 8-byte variant.
TCipher_2DDES::TCipher_2DDES() : TCipher_2DES(Context(), 2) {}
TCipherContext TCipher_2DDES::Context() { return {16, 16, 16, 512, false}; }

TCipher_3DDES::TCipher_3DDES() : TCipher_3DES(Context(), 3) {}
TCipherContext TCipher_3DDES::Context() { return {24, 16, 16, 768, false}; }

// A 24-byte block makes three parts, the case where both word pairs are exchanged.
TCipher_3TDES::TCipher_3TDES() : TCipher_3DES(Context(), 3) {}
TCipherContext TCipher_3TDES::Context() { return {24, 24, 24, 768, false}; }

}  // namespace adl
