// The cipher modes, the message state machine and the starting vector,
// first on a transparent cipher whose bytes can be followed by hand, then on
// every real cipher.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "engine/crypto/cipher/blowfish.h"
#include "engine/crypto/cipher/des.h"
#include "engine/crypto/cipher/rijndael.h"
#include "engine/crypto/cipher/square.h"
#include "engine/crypto/cipher/twofish.h"
#include "support/crypto_test_util.h"
#include "engine/crypto/base/messages.h"

namespace {

using namespace adl;
using crypto_test::Bytes;
using crypto_test::Code;
using crypto_test::Counting;
using crypto_test::FromHex;
using crypto_test::ToHex;

// E(x) = x xor key (the key zero-padded to the block), so E is its own
// inverse and every mode's bytes can be computed by hand.
class TransparentCipher : public TCryptCipher {
public:
  explicit TransparentCipher(int32_t blockSize = 4)
      : TCryptCipher({blockSize, blockSize, blockSize, blockSize, false}) {}

protected:
  void SetupKey(const uint8_t* key, int32_t size) override {
    auto* k = reinterpret_cast<uint8_t*>(User());
    std::memcpy(k, key, static_cast<std::size_t>(std::min(size, UserSize())));
  }
  void EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override {
    XorBuffers(source, User(), size, dest);
  }
  void DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override {
    XorBuffers(source, User(), size, dest);
  }
};

const Bytes kKey = FromHex("10203040");
const Bytes kVector = FromHex("01020304");
const Bytes kPlain = FromHex("A0A1A2A3A4A5");

void InitTransparent(TCryptCipher& c, TCipherMode mode) {
  c.Init(kKey.data(), 4, kVector.data(), 4);
  c.SetMode(mode);
}

struct HandComputed {
  TCipherMode mode;
  const char* cipher;
};

class TransparentModes : public testing::TestWithParam<HandComputed> {};

// Key 10 20 30 40, vector 01 02 03 04, message A0 .. A5 (a block and two
// bytes). For instance CTSx: block 0 is (A0..A3 ^ 01..04) ^ key = B1 83 91 E7,
// F becomes V ^ that = B0 81 92 E3; the tail runs CFS8 from there: E(F)[0] =
// A0 gives A4 ^ A0 = 04, F = 81 92 E3 (E3 ^ 04); E(F)[0] = 91 gives A5 ^ 91 = 34.
TEST_P(TransparentModes, ProducesTheHandComputedBytes) {
  const HandComputed& h = GetParam();
  TransparentCipher c;
  InitTransparent(c, h.mode);
  EXPECT_EQ(ToHex(Code(c, kPlain)), h.cipher);
  InitTransparent(c, h.mode);
  EXPECT_EQ(ToHex(Code(c, FromHex(h.cipher), true)), ToHex(kPlain));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TransparentModes,
    testing::Values(HandComputed{cmCTSx, "B18391E70434"},  // CFS8 tail
                    HandComputed{cmCBCx, "B18391E70536"},  // CFB8 tail from B1 83 91 E7
                    HandComputed{cmCFB8, "B1B3B1B70506"}, HandComputed{cmOFB8, "B1B3B1B7A5A7"},
                    HandComputed{cmCFS8, "B1B3B1B701B3"},
                    // Block feedback: E(V) = 11 22 33 44 keys the first block.
                    HandComputed{cmCFBx, "B18391E70506"},
                    // E(E(V)) = V keys the tail.
                    HandComputed{cmOFBx, "B18391E7A5A7"}, HandComputed{cmCFSx, "B18391E70404"}),
    [](const testing::TestParamInfo<HandComputed>& info) {
      return std::to_string(static_cast<int>(info.param.mode));
    });

TEST(CipherModes, ECBTransformsWholeBlocksOnly) {
  TransparentCipher c;
  InitTransparent(c, cmECBx);
  EXPECT_EQ(ToHex(Code(c, FromHex("A0A1A2A3"))), "B08192E3");
  EXPECT_EQ(c.State(), csInitialized);  // whole blocks leave the state as it was

  // A message that is not a whole number of blocks is refused before any
  // byte is transformed.
  Bytes buffer = kPlain;
  try {
    c.Encode(buffer.data(), buffer.data(), 6);
    FAIL();
  } catch (const ECryptException& e) {
    EXPECT_EQ(e.Message(), u"Message length for 8 must be a multiple of 4 bytes");
  }
  EXPECT_EQ(buffer, kPlain);
  EXPECT_EQ(c.State(), csPadded);
}

TEST(CipherModes, StartingVectorFromFillerOrInitVector) {
  TransparentCipher c(8);
  const Bytes key = FromHex("0102030405060708");
  c.Init(key.data(), 8, nullptr, 0, 0xFF);
  // No init vector: the filler block encrypted once.
  EXPECT_EQ(ToHex(c.InitVector(), 8), "FEFDFCFBFAF9F8F7");
  const Bytes iv5 = FromHex("1122334455");
  c.Init(key.data(), 8, iv5.data(), 5, 0xAB);
  EXPECT_EQ(ToHex(c.InitVector(), 8), "1122334455ABABAB");
  EXPECT_EQ(ToHex(c.Feedback(), 8), "1122334455ABABAB");
  EXPECT_EQ(c.State(), csInitialized);
}

// An init vector longer than the block contributes its first block and
// nothing beyond the vector is touched (the key schedule follows it).
TEST(CipherModes, InitVectorLongerThanABlockUsesItsFirstBlock) {
  const Bytes iv32 = Counting(32, 0x61);
  const Bytes key = Counting(32, 0x01);
  const Bytes plain = Counting(100);
  TCipher_Blowfish longVector, oneBlock;
  longVector.Init(key.data(), 32, iv32.data(), 32);
  oneBlock.Init(key.data(), 32, iv32.data(), 8);
  EXPECT_EQ(ToHex(longVector.InitVector(), 8), ToHex(iv32.data(), 8));
  const Bytes encrypted = Code(longVector, plain);
  EXPECT_EQ(encrypted, Code(oneBlock, plain));
  longVector.Init(key.data(), 32, iv32.data(), 32);
  EXPECT_EQ(Code(longVector, encrypted, true), plain);
}

TEST(CipherState, PaddedTailRefusesFurtherDataUntilDone) {
  TCipher_Rijndael c;
  const Bytes key = Counting(16);
  const Bytes message = Counting(2 * 16 + 3);
  c.Init(key.data(), 16, nullptr, 0);
  c.SetMode(cmCBCx);
  const Bytes first = Code(c, message);
  EXPECT_EQ(c.State(), csPadded);
  try {
    Code(c, message);
    FAIL();
  } catch (const ECryptException& e) {
    EXPECT_EQ(e.Message(), cryptmsg::SCipherAlreadyPadded);
  }
  c.Done();
  EXPECT_EQ(c.State(), csDone);
  // The feedback is back at the starting vector: the same message encrypts alike.
  EXPECT_EQ(Code(c, message), first);
}

TEST(CipherState, DirectionMayNotChangeWithinAMessage) {
  TCipher_Twofish c;
  const Bytes key = Counting(16);
  Bytes data = Counting(16);
  EXPECT_THROW(Code(c, data), ECryptException);  // not keyed
  c.Init(key.data(), 16, nullptr, 0);
  Code(c, data);
  try {
    Code(c, data, true);
    FAIL();
  } catch (const ECryptException& e) {
    EXPECT_EQ(e.Message(), cryptmsg::SCipherInvalidState);
  }
  // Changing the mode finishes the message.
  c.SetMode(cmOFBx);
  EXPECT_EQ(c.State(), csDone);
  EXPECT_NO_THROW(Code(c, data, true));
}

TEST(CipherState, EmptyMessages) {
  TransparentCipher c;
  for (TCipherMode mode : {cmCTSx, cmCBCx, cmCFB8, cmCFBx, cmOFB8, cmOFBx, cmCFS8, cmCFSx}) {
    InitTransparent(c, mode);
    c.Encode(nullptr, nullptr, 0);
    EXPECT_EQ(c.State(), csEncode) << mode;
  }
  InitTransparent(c, cmECBx);
  c.Encode(nullptr, nullptr, 0);
  EXPECT_EQ(c.State(), csInitialized);
}

// A cipher that changes its own area as it works (a block counter), kept in
// a saved copy so that every message starts from the keyed state.
class CountingCipher : public TCryptCipher {
public:
  CountingCipher() : TCryptCipher({4, 4, 4, 4, true}) {}

protected:
  void SetupKey(const uint8_t*, int32_t) override { User()[0] = 0x01010101; }
  void EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override {
    XorBuffers(source, User(), size, dest);
    User()[0] += 0x01010101;
  }
  void DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t size) override {
    EncodeBlock(source, dest, size);
  }
};

TEST(CipherState, SavedOwnAreaIsRestoredAfterEachMessage) {
  CountingCipher c;
  c.Init(nullptr, 0, kVector.data(), 4);
  c.SetMode(cmCFBx);
  const Bytes first = Code(c, Counting(12));
  c.Done();
  EXPECT_EQ(Code(c, Counting(12)), first);
}

// Every cipher, every mode, lengths around the block size: decoding with a
// fresh cipher of the same key and vector restores the message.
using Factory = std::function<std::unique_ptr<TCryptCipher>()>;

struct NamedCipher {
  const char* name;
  Factory make;
};

template <class C>
NamedCipher Named(const char* name) {
  return {name, [] { return std::make_unique<C>(); }};
}

const NamedCipher kCiphers[] = {
    Named<TCipher_Blowfish>("Blowfish"), Named<TCipher_Twofish>("Twofish"),
    Named<TCipher_Rijndael>("Rijndael"), Named<TCipher_Square>("Square"),
    Named<TCipher_1DES>("1DES"),         Named<TCipher_2DES>("2DES"),
    Named<TCipher_3DES>("3DES"),         Named<TCipher_2DDES>("2DDES"),
    Named<TCipher_3DDES>("3DDES"),       Named<TCipher_3TDES>("3TDES")};

constexpr TCipherMode kModes[] = {cmCTSx, cmCBCx, cmCFB8, cmCFBx, cmOFB8,
                                  cmOFBx, cmCFS8, cmCFSx, cmECBx};

class RoundTrip : public testing::TestWithParam<std::tuple<NamedCipher, TCipherMode>> {};

TEST_P(RoundTrip, EveryLengthDecodesToTheMessage) {
  const auto& [cipher, mode] = GetParam();
  const Bytes key = Counting(32, 0x42);
  const Bytes iv = Counting(32, 0x17);
  auto enc = cipher.make();
  auto dec = cipher.make();
  const int32_t b = enc->InitVectorSize();
  for (int32_t n : {0, 1, b - 1, b, b + 1, 2 * b + 3, 100}) {
    for (int32_t ivSize : {0, 32}) {
      enc->Init(key.data(), 32, iv.data(), ivSize);
      dec->Init(key.data(), 32, iv.data(), ivSize);
      enc->SetMode(mode);
      dec->SetMode(mode);
      const Bytes plain = Counting(static_cast<std::size_t>(n), 0x80);
      Bytes data = plain;
      if (mode == cmECBx && n % b != 0) {
        EXPECT_THROW(enc->Encode(data.data(), data.data(), n), ECryptException);
        EXPECT_EQ(data, plain);
        continue;
      }
      enc->Encode(data.data(), data.data(), n);
      if (n >= 8) {
        EXPECT_NE(data, plain) << n;
      }
      dec->Decode(data.data(), data.data(), n);
      EXPECT_EQ(data, plain) << "length " << n << ", vector " << ivSize;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ciphers, RoundTrip, testing::Combine(testing::ValuesIn(kCiphers), testing::ValuesIn(kModes)),
    [](const testing::TestParamInfo<RoundTrip::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             std::to_string(static_cast<int>(std::get<1>(info.param)));
    });

// The modes that carry a partial block over give the same bytes however the
// message is split across calls.
class SplitCalls : public testing::TestWithParam<std::tuple<NamedCipher, TCipherMode>> {};

TEST_P(SplitCalls, EqualOneCall) {
  const auto& [cipher, mode] = GetParam();
  const Bytes key = Counting(16, 0x33);
  const Bytes plain = Counting(100, 0x05);
  auto c = cipher.make();
  c->Init(key.data(), 16, nullptr, 0);
  c->SetMode(mode);
  const Bytes whole = Code(*c, plain);
  for (int32_t step : {1, 3, 7, 16, 33}) {
    c->Init(key.data(), 16, nullptr, 0);
    c->SetMode(mode);
    Bytes pieces(plain.size());
    for (int32_t i = 0; i < 100; i += step)
      c->Encode(plain.data() + i, pieces.data() + i, std::min(step, 100 - i));
    EXPECT_EQ(pieces, whole) << step;
    c->Init(key.data(), 16, nullptr, 0);
    c->SetMode(mode);
    for (int32_t i = 0; i < 100; i += step)
      c->Decode(pieces.data() + i, pieces.data() + i, std::min(step, 100 - i));
    EXPECT_EQ(pieces, plain) << step;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ciphers, SplitCalls,
    testing::Combine(testing::Values(kCiphers[0], kCiphers[2], kCiphers[9]),
                     testing::Values(cmCFBx, cmOFBx, cmCFSx)),
    [](const testing::TestParamInfo<SplitCalls::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             std::to_string(static_cast<int>(std::get<1>(info.param)));
    });

TEST(CipherModes, MACIsTheEncryptedFinalFeedback) {
  TransparentCipher c;
  InitTransparent(c, cmCBCx);
  Code(c, FromHex("A0A1A2A3"));  // one CBC block: F = B1 83 91 E7
  EXPECT_EQ(c.CalcMAC(TFormat_HEX()), "A1A3A1A7");  // E(F)
  EXPECT_EQ(c.State(), csDone);
  InitTransparent(c, cmECBx);
  try {
    c.CalcMAC();
    FAIL();
  } catch (const ECryptException& e) {
    EXPECT_EQ(e.Message(), cryptmsg::SCipherInvalidMACMode);
  }
}

TEST(CipherModes, BinaryStringsThroughAFormat) {
  TCipher_Blowfish c;
  c.Init("key", "");
  const rtl::AnsiString encoded = c.EncodeBinary("a message of some length", TFormat_MIME64());
  EXPECT_EQ(encoded.size(), 32u);  // 24 bytes as Base64
  c.Init("key", "");
  EXPECT_EQ(c.DecodeBinary(encoded, TFormat_MIME64()), "a message of some length");
  c.Init("key", "");
  const rtl::AnsiString copied = c.EncodeBinary("abc");
  EXPECT_EQ(copied.size(), 3u);
  c.Init("key", "");
  EXPECT_EQ(c.DecodeBinary(copied), "abc");
}

TEST(CipherModes, OFB8IsItsOwnInverse) {
  TCipher_Square c;
  const Bytes key = Counting(16);
  const Bytes plain = Counting(40);
  c.Init(key.data(), 16, nullptr, 0);
  c.SetMode(cmOFB8);
  const Bytes once = Code(c, plain);
  c.Init(key.data(), 16, nullptr, 0);
  EXPECT_EQ(Code(c, once), plain);
}

}  // namespace
