/*
 * Checks two RIPEMD hashes and the key derivation functions built on them. A hash object is used
 * in the order Init, any number of Calc calls, Done, and then DigestStr; the tests compare that
 * path with the one-call CalcBinary and check that Calc is refused outside it. The derivation
 * tests rebuild the hashed input by hand and compare the mask byte by byte or block by block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/format/format.h"
#include "engine/crypto/hash/ripemd.h"

namespace adl {
namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Vector {
  std::string message;
  const char* ripemd128;
  const char* ripemd256;
};

// The published digests of both hashes.
const Vector KVectors[] = {
    {"", "cdf26213a150dc3ecb610f18f6b38b46",
     "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
    {"a", "86be7afa339d0fc7cfc785e72f578d33",
     "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925"},
    {"abc", "c14a12199c66e4ba84636b0f69144c77",
     "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
    {"message digest", "9e327b3d6e523062afc1132d7df9d1b8",
     "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e"},
    {"abcdefghijklmnopqrstuvwxyz", "fd2aa607f71dc8f510714922b371834e",
     "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"},
    // 56 bytes: the length padding no longer fits the block.
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "a1aa0689d0fafa2ddc22e88b49133a06",
     "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d1e959eb179c911faea4624c60c5c702",
     "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "3f45ef194732c2dbb2c4a2c769795fa3",
     "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"},
    {std::string(1000000, 'a'), "4a7f5723f954eba1216c9d8f6320431f",
     "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"},
};

TEST(RipeMD, PublishedDigests) {
  for (const Vector& v : KVectors) {
    SCOPED_TRACE(v.message.substr(0, 20));
    EXPECT_EQ(Lower(THash_RipeMD128().CalcBinary(v.message, TFormat_HEX())), v.ripemd128);
    EXPECT_EQ(Lower(THash_RipeMD256().CalcBinary(v.message, TFormat_HEX())), v.ripemd256);
  }
  // A null pointer is fine with length 0, and the digest still has its full 16 or 32 bytes.
  EXPECT_EQ(THash_RipeMD128().CalcBuffer(nullptr, 0).size(), 16u);
  EXPECT_EQ(THash_RipeMD256().CalcBuffer(nullptr, 0).size(), 32u);
}

TEST(RipeMD, PiecewiseFeedingEqualsOneCall) {
  std::string message;
  for (int i = 0; i < 1000; ++i) message.push_back(static_cast<char>(i * 7 + 3));
  // Goes through the class objects, so creating a hash by its class is tested along with the
  // feeding.
  for (const TCryptClass* cls : {&THash_RipeMD128::Class(), &THash_RipeMD256::Class()}) {
    const auto whole = static_cast<const TCryptHash&>(*cls->Create()).CalcBinary(message);
    // A block has 64 bytes. Pieces of 64 fill it exactly, while 63 and 65 move the fill level with
    // each call, so data must be carried over from one call to the next.
    for (int piece : {1, 63, 64, 65}) {
      SCOPED_TRACE(piece);
      auto object = cls->Create();
      auto& hash = static_cast<TCryptHash&>(*object);
      hash.Init();
      for (std::size_t pos = 0; pos < message.size(); pos += piece) {
        // The last piece is cut to what is left: with pieces of 63, fifteen make 945 bytes and the
        // last has 55.
        const auto n = std::min<std::size_t>(piece, message.size() - pos);
        hash.Calc(message.data() + pos, static_cast<int32_t>(n));
      }
      hash.Done();
      EXPECT_EQ(hash.DigestStr(), whole);
    }
  }
}

TEST(RipeMD, ObjectsCanHashOneMessageAfterAnother) {
  THash_RipeMD128 hash;
  for (const char* text : {"abc", "message digest"}) {
    // Init must clear the state of the previous message, or the second digest would depend on the
    // first text.
    hash.Init();
    hash.Calc(text, static_cast<int32_t>(std::strlen(text)));
    hash.Calc(text, 0);
    // Zero and negative sizes add nothing to the message and raise no error.
    hash.Calc(text, -5);
    hash.Done();
    EXPECT_EQ(hash.DigestStr(TFormat_HEX()), THash_RipeMD128().CalcBinary(text, TFormat_HEX()));
  }
}

TEST(RipeMD, CalcOutsideInitAndDoneIsRefused) {
  THash_RipeMD256 hash;
  // Refused in both states: before the first Init and again after Done, which closes the message.
  EXPECT_THROW(hash.Calc("x", 1), ECryptException);
  hash.Init();
  hash.Calc("x", 1);
  hash.Done();
  try {
    hash.Calc("x", 1);
    FAIL();
  } catch (const ECryptException& e) {
    EXPECT_STREQ(e.what(), "Hash must be initialized");
  }
}

TEST(RipeMD, AnotherPaddingByteGivesAnotherDigest) {
  THash_RipeMD128 hash;
  hash.SetPaddingByte(0x01);
  hash.Init();
  hash.Calc("abc", 3);
  hash.Done();
  EXPECT_NE(hash.DigestStr(), THash_RipeMD128().CalcBinary("abc"));
  // Setting 0 restores the default padding byte 0x80, so the digest equals that of a fresh object
  // again.
  hash.SetPaddingByte(0);
  hash.Init();
  hash.Calc("abc", 3);
  hash.Done();
  EXPECT_EQ(hash.PaddingByte(), 0x80);
  EXPECT_EQ(hash.DigestStr(), THash_RipeMD128().CalcBinary("abc"));
}

// data | counter (big-endian) | seed, hashed by hand.
rtl::AnsiString Block(const std::string& data, uint32_t counter, const std::string& seed) {
  std::string text = data;
  // Writes the highest byte first, so counter 1 becomes 00 00 00 01.
  for (int shift = 24; shift >= 0; shift -= 8) text.push_back(static_cast<char>(counter >> shift));
  return THash_RipeMD128().CalcBinary(text + seed);
}

TEST(KeyDerivation, Kdf2CountsFromZeroAndCutsTheMask) {
  const THash_RipeMD128 hash;
  EXPECT_EQ(hash.KDF2("key", "salt", 0), "");
  EXPECT_EQ(hash.KDF2("key", "salt", 16), Block("key", 0, "salt"));
  const rtl::AnsiString mask = hash.KDF2("key", "salt", 17);
  // 17 bytes need a second 16-byte block, of which only the first byte is used.
  EXPECT_EQ(mask, Block("key", 0, "salt") + Block("key", 1, "salt").substr(0, 1));
  EXPECT_EQ(hash.MGF1("key", 40), hash.KDF2("key", "", 40));
  // The mask is cut to 5 bytes before it is formatted, so the size counts bytes and the text has
  // 10 digits.
  EXPECT_EQ(hash.KDF2("key", "salt", 5, TFormat_HEX()),
            TFormat_HEX().Encode(Block("key", 0, "salt").substr(0, 5)));
  // A negative mask size is refused, and so is a negative data size in the next call.
  EXPECT_THROW(hash.KDF2("key", 3, "salt", 4, -1), ECryptException);
  EXPECT_THROW(hash.KDF2("key", -3, "salt", 4, 8), ECryptException);
}

TEST(KeyDerivation, KdfxFeedsEachMaskByteBackIntoTheNextHash) {
  const THash_RipeMD256 hash;
  const rtl::AnsiString mask = hash.KDFx("data", "seed", 3, 7);
  ASSERT_EQ(mask.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    std::string text;
    auto word = [&](uint32_t v) {
      for (int shift = 24; shift >= 0; shift -= 8) text.push_back(static_cast<char>(v >> shift));
    };
    // The hashed text is the counter, the mask bytes so far, the index 7, then seed and data, each
    // after its length. For i = 2 that makes 4 + 2 + 4 + 4 + 4 + 4 + 4 = 26 bytes.
    word(static_cast<uint32_t>(i));
    text += mask.substr(0, static_cast<std::size_t>(i));
    word(7);
    word(4);
    text += "seed";
    word(4);
    text += "data";
    uint8_t expected = 0;
    // Each round yields a single mask byte, the XOR of all 32 digest bytes.
    for (char c : THash_RipeMD256().CalcBinary(text)) expected ^= static_cast<uint8_t>(c);
    EXPECT_EQ(static_cast<uint8_t>(mask[static_cast<std::size_t>(i)]), expected) << i;
  }
  EXPECT_EQ(hash.MGFx("data", 3, 7), hash.KDFx("data", "", 3, 7));
  EXPECT_THROW(hash.KDFx("data", 4, "seed", -1, 3, 7), ECryptException);
}

}  // namespace
}  // namespace adl
