// The engine's crypto calls and the crypto header: how parameters select and
// key the ciphers (part of the stored format), the failures, and the header
// byte by byte.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/system/constants.h"
#include "engine/crypto/cipher/blowfish.h"
#include "engine/crypto/cipher/rijndael.h"
#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/database/header.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "support/crypto_test_util.h"

namespace {

using namespace adl;
using crypto_test::Bytes;
using crypto_test::Counting;
using crypto_test::FromHex;
using crypto_test::ToHex;

// Checks buffer encryption and the crypto header through parameter records built from either a
// password or an explicit key. Small wrappers encrypt or decrypt a copy of the data, so results
// can be compared with a directly keyed Rijndael, with another parameter set or with the input.
// The header tests fill a header with a known byte, let MakeCryptoHeader write into it and look at
// the saved bytes, then see which parameters CheckCryptoHeader accepts. EncryptionInUse is a
// global that the calls set, so tests that look at it clear it first.
TADLCryptoInfo WithPassword(TADLCryptoAlgorithm algorithm, TADLCryptoMode mode,
                            const rtl::AnsiString& password) {
  TADLCryptoInfo info;
  info.CryptoAlgorithm = algorithm;
  info.CryptoMode = mode;
  info.Password = password;
  return info;
}

// The password stays empty, which is what makes the engine use the key bytes as they are. The key
// must fit KeyInfo.Key; the longest one used here has 56 bytes.
TADLCryptoInfo WithKey(TADLCryptoAlgorithm algorithm, TADLCryptoMode mode, const Bytes& key) {
  TADLCryptoInfo info;
  info.CryptoAlgorithm = algorithm;
  info.CryptoMode = mode;
  // An empty vector may return a null pointer, which memcpy must not be given even for zero bytes.
  if (!key.empty()) std::memcpy(info.KeyInfo.Key.data(), key.data(), key.size());
  info.KeyInfo.KeySize = static_cast<uint16_t>(key.size());
  return info;
}

// The data is taken by value because EncryptBuffer works in place; the caller's bytes stay as they
// were and the length never changes.
Bytes Encrypted(const TADLCryptoInfo& info, Bytes data) {
  EncryptBuffer(info, data.data(), static_cast<int32_t>(data.size()));
  return data;
}

Bytes Decrypted(const TADLCryptoInfo& info, Bytes data) {
  DecryptBuffer(info, data.data(), static_cast<int32_t>(data.size()));
  return data;
}

TEST(EngineCrypto, NoneLeavesBytesAndFlagAlone) {
  EncryptionInUse = false;
  const TADLCryptoInfo info = WithPassword(craNone, acmCBC, "pw");
  const Bytes data = Counting(100);
  EXPECT_EQ(Encrypted(info, data), data);
  EXPECT_EQ(Decrypted(info, data), data);
  EXPECT_FALSE(EncryptionInUse);
  // Choosing an algorithm is enough to set the flag, even when there are no bytes to encrypt.
  EXPECT_EQ(Encrypted(WithPassword(craSquare, acmCBC, "pw"), Bytes{}), Bytes{});
  EXPECT_TRUE(EncryptionInUse);
}

// The password's RIPEMD digest is the cipher key: the published digests of
// "abc" key the published AES.
TEST(EngineCrypto, PasswordKeysWithItsDigest) {
  const Bytes block = FromHex("00112233445566778899AABBCCDDEEFF");
  TCipher_Rijndael aes;
  // The mode is set once and survives the later Init calls, so the lambda only has to change the
  // key. Its length picks the variant: 16 bytes give AES-128, 32 bytes AES-256.
  aes.SetMode(cmECBx);
  const auto aesEcb = [&](const Bytes& key) {
    Bytes out = block;
    aes.Init(key.data(), static_cast<int32_t>(key.size()), nullptr, 0);
    aes.Encode(out.data(), out.data(), 16);
    return out;
  };
  const Bytes ripemd128 = FromHex("C14A12199C66E4BA84636B0F69144C77");
  const Bytes ripemd256 =
      FromHex("AFBD6E228B9D8CBBCEF5CA2D03E6DBA10AC0BC7DCBE4680E1E42D2E975459B65");
  EXPECT_EQ(Encrypted(WithPassword(craRijndael_128, acmECB, "abc"), block), aesEcb(ripemd128));
  EXPECT_EQ(Encrypted(WithPassword(craRijndael_256, acmECB, "abc"), block), aesEcb(ripemd256));
  // An explicit key is not hashed: passing the digest itself gives the same result as the password
  // it came from.
  EXPECT_EQ(Encrypted(WithKey(craRijndael_256, acmECB, ripemd256), block), aesEcb(ripemd256));

  // With a password, the init vector still only sets the vector.
  TADLCryptoInfo withVector = WithPassword(craTwofish_128, acmCBC, "abc");
  withVector.UseInitVector = true;
  withVector.InitVectorSize = 16;
  withVector.InitVector[0] = 0x42;
  TADLCryptoInfo keyed = WithKey(craTwofish_128, acmCBC, ripemd128);
  keyed.UseInitVector = true;
  keyed.InitVectorSize = 16;
  keyed.InitVector[0] = 0x42;
  // 50 bytes are three Twofish blocks and a tail of 2, so the vector, the chaining and the tail
  // must all agree.
  EXPECT_EQ(Encrypted(withVector, Counting(50)), Encrypted(keyed, Counting(50)));
}

TEST(EngineCrypto, EmptyPasswordAndEmptyKeyUseTheEmptyKey) {
  // AES with an empty key is AES-128 under sixteen zero bytes.
  EXPECT_EQ(ToHex(Encrypted(WithKey(craRijndael_128, acmECB, {}), Bytes(16, 0))),
            "66E94BD4EF8A2C3B884CFA59CA342B2E");
}

TEST(EngineCrypto, TwofishTakesTheFirst32BytesOfALongerKey) {
  // The last 8 of the 40 bytes have no effect and cause no error.
  const Bytes key = Counting(40, 3);
  EXPECT_EQ(Encrypted(WithKey(craTwofish_256, acmCTS, key), Counting(64)),
            Encrypted(WithKey(craTwofish_256, acmCTS, Bytes(key.begin(), key.begin() + 32)),
                      Counting(64)));
}

TEST(EngineCrypto, SameParametersGiveTheSameBytes) {
  const TADLCryptoInfo info = WithPassword(craBlowfish, acmCFB, "secret");
  // Each call starts again from the key and vector, so nothing carries over from one buffer to the
  // next. Stored data depends on this and on the mode mapping below: a change to either would make
  // existing data unreadable.
  EXPECT_EQ(Encrypted(info, Counting(300)), Encrypted(info, Counting(300)));
  // CFS8 has always selected OFB8.
  EXPECT_EQ(Encrypted(WithPassword(craBlowfish, acmCFS8, "secret"), Counting(40)),
            Encrypted(WithPassword(craBlowfish, acmOFB8, "secret"), Counting(40)));
}

TEST(EngineCrypto, CBCEncryptsWholeBlocksThenAByteWiseTail) {
  const TADLCryptoInfo info = WithPassword(craBlowfish, acmCBC, "secret");
  // 100 bytes are 12 blocks of 8 and a tail of 4. The tail is encrypted without padding, so a
  // buffer can be coded in place at its own size.
  const Bytes c100 = Encrypted(info, Counting(100));
  ASSERT_EQ(c100.size(), 100u);
  // The 12 whole blocks are plain CBC: the same as a 96-byte message.
  EXPECT_EQ(Bytes(c100.begin(), c100.begin() + 96), Encrypted(info, Counting(96)));
  EXPECT_EQ(Decrypted(info, c100), Counting(100));
}

TEST(EngineCrypto, InitVectorOfFourBlocksRoundTripsOnAnEightByteCipher) {
  TADLCryptoInfo info = WithPassword(craDES_Triple_8, acmCTS, "secret");
  info.UseInitVector = true;
  info.InitVectorSize = 32;
  // Every byte of the vector differs, C0 up to DF, so a cipher that used a later block than the
  // first would give other bytes when the size drops to 8.
  for (std::size_t i = 0; i < 32; ++i) info.InitVector[i] = static_cast<uint8_t>(0xC0 + i);
  const Bytes encrypted = Encrypted(info, Counting(500));
  EXPECT_NE(encrypted, Counting(500));
  EXPECT_EQ(Decrypted(info, encrypted), Counting(500));
  // Only the first block of the vector counts.
  info.InitVectorSize = 8;
  EXPECT_EQ(Encrypted(info, Counting(500)), encrypted);
}

TEST(EngineCrypto, UnknownAlgorithmOrModeIsRefusedBeforeTouchingTheBuffer) {
  Bytes data = Counting(32);
  EncryptionInUse = false;
  try {
    // 13 is one past the last algorithm, and the 9 used below is one past the last mode.
    EncryptBuffer(WithPassword(static_cast<TADLCryptoAlgorithm>(13), acmCTS, "x"), data.data(), 32);
    FAIL();
  } catch (const EADLException& e) {
    EXPECT_EQ(e.NativeError(), 10027);
    EXPECT_EQ(e.Message(), u"Error - unknown crypto algorithm = 13 - Native error: 10027");
  }
  // The flag is set before the algorithm is looked up, so even a refused call leaves it true.
  EXPECT_TRUE(EncryptionInUse);
  try {
    DecryptBuffer(WithPassword(craSquare, static_cast<TADLCryptoMode>(9), "x"), data.data(), 32);
    FAIL();
  } catch (const EADLException& e) {
    EXPECT_EQ(e.NativeError(), 10028);
    EXPECT_EQ(e.Message(), u"Error - unknown crypto mode = 9 - Native error: 10028");
  }
  // ECB refuses a partial block before anything is transformed.
  EXPECT_THROW(EncryptBuffer(WithPassword(craSquare, acmECB, "x"), data.data(), 20), ECryptException);
  // All three refused calls were given this same buffer, so one comparison covers them. The ECB
  // call failed because 20 bytes are one Square block of 16 and 4 bytes over.
  EXPECT_EQ(data, Counting(32));
}

// Every algorithm and mode, with a password and with an explicit key.
class EngineRoundTrip
    : public testing::TestWithParam<std::tuple<TADLCryptoAlgorithm, TADLCryptoMode>> {};

TEST_P(EngineRoundTrip, DecryptRestoresTheBuffer) {
  // The other modes get 4099 bytes, which is not a multiple of any of these block sizes, so their
  // tail handling runs as well. The 56-byte key is longer than many of the ciphers take, and such
  // keys must be accepted too.
  const auto [algorithm, mode] = GetParam();
  // ECB needs whole blocks of every cipher: 8, 16 and 24 divide 4080.
  const Bytes page = Counting(mode == acmECB ? 4080 : 4099, 7);
  for (const TADLCryptoInfo& info :
       {WithPassword(algorithm, mode, "Kennwort"), WithKey(algorithm, mode, Counting(56, 1))}) {
    const Bytes encrypted = Encrypted(info, page);
    EXPECT_NE(encrypted, page);
    EXPECT_EQ(Decrypted(info, encrypted), page);
    EXPECT_NO_THROW(EncryptBuffer(info, nullptr, 0));
  }
}

// The end of a range is exclusive, so the last values are algorithm 12 and mode 8. craNone is left
// out because its output equals its input, which the test would reject.
INSTANTIATE_TEST_SUITE_P(
    All, EngineRoundTrip,
    testing::Combine(testing::Range(craRijndael_128, static_cast<TADLCryptoAlgorithm>(13)),
                     testing::Range(acmCTS, static_cast<TADLCryptoMode>(9))),
    [](const testing::TestParamInfo<EngineRoundTrip::ParamType>& info) {
      return std::to_string(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
    });

TEST(BufferCRC32, IsTheUninvertedReflectedCRC) {
  const char* text = "123456789";
  // The start value is used as given and the result is not inverted, so a CRC can be continued:
  // the value after "1234" is the start for "56789". The common CRC-32, which inverts at both
  // ends, gives a different number for this text.
  EXPECT_EQ(BufferCRC32(0, text, 9), 0x2DFD2D88u);
  EXPECT_EQ(BufferCRC32(BufferCRC32(0, text, 4), text + 4, 5), 0x2DFD2D88u);
  // A null buffer returns the start value whatever the length, while a negative length is an
  // error.
  EXPECT_EQ(BufferCRC32(0x1234, nullptr, 9), 0x1234u);
  EXPECT_THROW(BufferCRC32(0, text, -1), rtl::ERangeError);
}

// A header saved to bytes, and one loaded from bytes that are all `fill`.
std::array<uint8_t, TADLCryptoHeader::Size> HeaderBytes(const TADLCryptoHeader& header) {
  std::array<uint8_t, TADLCryptoHeader::Size> bytes{};
  header.SaveToBytes(bytes);
  return bytes;
}

// Loading a known byte everywhere shows afterwards which bytes MakeCryptoHeader wrote and which it
// left alone.
TADLCryptoHeader FilledHeader(uint8_t fill) {
  std::array<uint8_t, TADLCryptoHeader::Size> bytes;
  bytes.fill(fill);
  TADLCryptoHeader header;
  header.LoadFromBytes(bytes);
  return header;
}

TEST(CryptoHeader, LayoutByOffset) {
  TADLCryptoHeader header = FilledHeader(0xAB);
  TADLCryptoInfo info = WithPassword(craSquare, acmCFB, "pw");
  MakeCryptoHeader(info, header);
  const auto bytes = HeaderBytes(header);
  // After the 256-byte control block and its 4-byte CRC come the algorithm, the mode and a flag
  // that is 1 for a password and 0 for an explicit key. The five bytes after that keep what the
  // header held before.
  EXPECT_EQ(bytes[260], craSquare);
  EXPECT_EQ(bytes[261], acmCFB);
  EXPECT_EQ(bytes[262], 1);
  for (std::size_t i = 263; i < 268; ++i) EXPECT_EQ(bytes[i], 0xAB) << i;
  // The CRC (little-endian at 256) is that of the block before encryption.
  Bytes block(bytes.begin(), bytes.begin() + 256);
  // The saved block is encrypted, so it has to be decrypted with the same parameters before its
  // CRC can be compared.
  DecryptBuffer(info, block.data(), 256);
  const uint32_t crc = BufferCRC32(0, block.data(), 256);
  // The bytes are promoted to int before shifting. The top one is cast first because a value of
  // 0x80 or more shifted by 24 would run into the sign bit.
  EXPECT_EQ(bytes[256] | bytes[257] << 8 | bytes[258] << 16 | static_cast<uint32_t>(bytes[259]) << 24, crc);
  EXPECT_EQ(header.ControlBlockCRC(), crc);

  TADLCryptoHeader keyed;
  MakeCryptoHeader(WithKey(craBlowfish, acmCTS, Counting(20)), keyed);
  EXPECT_EQ(HeaderBytes(keyed)[262], 0);
}

TEST(CryptoHeader, NoneWritesOnlyTheAlgorithm) {
  TADLCryptoHeader header = FilledHeader(0xCD);
  MakeCryptoHeader(WithPassword(craNone, acmOFB, "pw"), header);
  const auto bytes = HeaderBytes(header);
  // Even the mode byte keeps its old value. The check that follows passes with a different
  // password and with no CRC written, since without encryption there is nothing to verify.
  for (std::size_t i = 0; i < TADLCryptoHeader::Size; ++i) EXPECT_EQ(bytes[i], i == 260 ? 0 : 0xCD) << i;
  EXPECT_TRUE(CheckCryptoHeader(header, WithPassword(craNone, acmOFB, "other")));
}

TEST(CryptoHeader, ChecksOnlyWithTheSameParameters) {
  TADLCryptoHeader header;
  MakeCryptoHeader(WithPassword(craRijndael_256, acmCFS8, "right"), header);
  // Kept to show that checking works on a copy of the block: decrypting it inside the header would
  // spoil the checks that follow.
  const TADLCryptoHeader before = header;
  EXPECT_TRUE(CheckCryptoHeader(header, WithPassword(craRijndael_256, acmCFS8, "right")));
  // CFS8 and OFB8 encrypt alike, so a header made with one is accepted with the other.
  EXPECT_TRUE(CheckCryptoHeader(header, WithPassword(craRijndael_256, acmOFB8, "right")));
  EXPECT_FALSE(CheckCryptoHeader(header, WithPassword(craRijndael_256, acmCFS8, "wrong")));
  EXPECT_FALSE(CheckCryptoHeader(header, WithPassword(craRijndael_256, acmCTS, "right")));
  EXPECT_FALSE(CheckCryptoHeader(header, WithPassword(craTwofish_256, acmCFS8, "right")));
  EXPECT_EQ(HeaderBytes(before), HeaderBytes(header));

  TADLCryptoInfo vector = WithKey(craDES_Double_16, acmCBC, Counting(16));
  vector.UseInitVector = true;
  vector.InitVectorSize = 16;
  MakeCryptoHeader(vector, header);
  EXPECT_TRUE(CheckCryptoHeader(header, vector));
  // Byte 3 lies in the first block of the vector, the part that counts. Changing it alters the
  // decrypted control block, so its CRC no longer matches.
  vector.InitVector[3] = 1;
  EXPECT_FALSE(CheckCryptoHeader(header, vector));
}

}  // namespace
