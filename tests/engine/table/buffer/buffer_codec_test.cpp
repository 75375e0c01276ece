// The buffer form of internal files: each layout against bytes assembled
// here from the codec and cipher, round trips, damaged content answering
// false, and the parameter checks.
#include "engine/table/buffer/buffer_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/system/memory_manager.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using Bytes = std::vector<uint8_t>;

TADLCryptoInfo BlowfishInfo() {
  TADLCryptoInfo info;
  info.CryptoAlgorithm = craBlowfish;
  info.CryptoMode = acmCBC;
  info.Password = "buffer secret";
  return info;
}

const TADLCryptoInfo PlainInfo;

Bytes SampleBytes(std::size_t n) {
  Bytes b(n);
  // The text has 22 characters, so the index stays clear of its terminating zero.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>("internal file content "[i % 22]);
  return b;
}

// Lowest byte first whatever the host's byte order: 3000 (0xBB8) becomes B8 0B 00 00.
void PutLE32(Bytes& to, uint32_t v) {
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes ZlibOf(const Bytes& plain, uint8_t level) {
  Bytes out;
  int32_t size = 0;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot be
  // used in a function that returns one.
  EXPECT_TRUE(CompressBuffer(acaZLIB, level, plain.data(), static_cast<int32_t>(plain.size()), out, size));
  return out;
}

// checksum of the plain payload, then the payload encrypted.
Bytes Sealed(const Bytes& payload) {
  // EncryptBuffer works in place, so it gets a copy and the payload stays plain for the checksum.
  Bytes encrypted = payload;
  EncryptBuffer(BlowfishInfo(), encrypted.data(), static_cast<int32_t>(encrypted.size()));
  Bytes out;
  PutLE32(out, BufferCRC32(0, payload.data(), static_cast<int32_t>(payload.size())));
  out.insert(out.end(), encrypted.begin(), encrypted.end());
  return out;
}

// An engine block holding bytes, as the routines take and give them.
void* EngineCopy(const Bytes& b) {
  // The block comes from the engine's manager because DecryptAndDecompressBuffer may release or
  // replace the buffer it is given, and Take frees through the same manager. The caller owns the
  // result.
  void* block = EngineMemoryManager->GetMem(static_cast<int64_t>(b.size()));
  std::memcpy(block, b.data(), b.size());
  return block;
}

// Copies the bytes out before freeing the block and sets the caller's pointer to nullptr, so the
// block must not be used afterwards.
Bytes Take(void*& block, int32_t size) {
  Bytes b(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size);
  EngineMemoryManager->FreeAndNilMem(block);
  return b;
}

Bytes Encode(const TADLCryptoInfo& crypto, uint8_t algorithm, const Bytes& plain) {
  void* out = nullptr;
  int32_t size = 0;
  CompressAndEncryptBuffer(crypto, algorithm, 1, plain.data(), static_cast<int32_t>(plain.size()), out, size);
  // With neither codec nor cipher, or with no input, the routine hands back the input pointer
  // itself, and Take would then free memory owned by the vector. Use Encode only where a new block
  // is made.
  EXPECT_NE(out, static_cast<const void*>(plain.data()));
  return Take(out, size);
}

// Keeps apart the two ways a failed decode can end: the buffer released, with nullptr and size 0,
// or left in place with its content.
struct TDecoded {
  bool Ok;
  Bytes Content;
  bool Empty;  // buffer nullptr and size 0
};

TDecoded Decode(const TADLCryptoInfo& crypto, uint8_t algorithm, const Bytes& stored) {
  void* buffer = EngineCopy(stored);
  int32_t size = static_cast<int32_t>(stored.size());
  bool ok = DecryptAndDecompressBuffer(crypto, algorithm, 1, buffer, size);
  // Buffer and size are both input and output. Whatever block remains is taken and freed here on
  // success and failure alike, so a refused decode does not leak.
  if (buffer == nullptr) return {ok, {}, size == 0};
  return {ok, Take(buffer, size), false};
}

TEST(BufferCodec, EachLayoutMatchesHandBuiltBytesAndRestores) {
  Bytes plain = SampleBytes(3000);
  // The uncompressed size goes in front of the compressed data. With a cipher the two together
  // form the payload, so the size is encrypted as well and only the checksum in front stays
  // readable.
  Bytes sizeAndZlib;
  PutLE32(sizeAndZlib, 3000);
  Bytes zlib = ZlibOf(plain, 1);
  sizeAndZlib.insert(sizeAndZlib.end(), zlib.begin(), zlib.end());

  struct Case {
    const char* Name;
    TADLCryptoInfo Crypto;
    uint8_t Algorithm;
    Bytes Expected;
  } cases[] = {
      {"compression only", PlainInfo, acaZLIB, sizeAndZlib},
      {"compression and encryption", BlowfishInfo(), acaZLIB, Sealed(sizeAndZlib)},
      {"encryption only", BlowfishInfo(), acaNone, Sealed(plain)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes stored = Encode(c.Crypto, c.Algorithm, plain);
    EXPECT_EQ(stored, c.Expected);
    TDecoded back = Decode(c.Crypto, c.Algorithm, stored);
    EXPECT_TRUE(back.Ok);
    EXPECT_EQ(back.Content, plain);
  }
  // The cipher keeps the length, so sealing 3000 bytes adds just the 4 of the checksum.
  EXPECT_EQ(Sealed(plain).size(), plain.size() + 4);
}

TEST(BufferCodec, WithoutCodecOrCipherTheInputIsHandedBack) {
  Bytes plain = SampleBytes(100);
  void* out = nullptr;
  int32_t size = 0;
  // Here out points into the vector, which still owns the bytes, so it must not go through Take or
  // FreeAndNilMem.
  CompressAndEncryptBuffer(PlainInfo, acaNone, 0, plain.data(), 100, out, size);
  EXPECT_EQ(out, static_cast<void*>(plain.data()));
  EXPECT_EQ(size, 100);
  // No input is handed back even with a codec and a cipher.
  CompressAndEncryptBuffer(BlowfishInfo(), acaZLIB, 1, plain.data(), 0, out, size);
  EXPECT_EQ(out, static_cast<void*>(plain.data()));
  EXPECT_EQ(size, 0);

  void* buffer = EngineCopy(plain);
  void* before = buffer;
  int32_t bufferSize = 100;
  EXPECT_TRUE(DecryptAndDecompressBuffer(PlainInfo, acaNone, 0, buffer, bufferSize));
  // Decoding likewise keeps the same block, which still has to be freed, as the Take below does.
  EXPECT_EQ(buffer, before);
  EXPECT_EQ(Take(buffer, bufferSize), plain);

  void* none = nullptr;
  int32_t noneSize = 0;
  EXPECT_TRUE(DecryptAndDecompressBuffer(BlowfishInfo(), acaZLIB, 1, none, noneSize));
  EXPECT_EQ(none, nullptr);
}

TEST(BufferCodec, DamagedChecksumAnswersFalse) {
  Bytes plain = SampleBytes(500);
  Bytes encrypted = Encode(BlowfishInfo(), acaNone, plain);
  // Bytes 0 to 3 hold the checksum, so this flips one bit of it and leaves the encrypted payload
  // intact.
  encrypted[0] ^= 1;
  TDecoded back = Decode(BlowfishInfo(), acaNone, encrypted);
  EXPECT_FALSE(back.Ok);
  EXPECT_EQ(back.Content, encrypted);  // left as it was

  // With compression as well, a checksum mismatch releases the buffer instead of leaving it, so
  // callers must expect nullptr after false.
  Bytes both = Encode(BlowfishInfo(), acaZLIB, plain);
  both[2] ^= 0x40;
  back = Decode(BlowfishInfo(), acaZLIB, both);
  EXPECT_FALSE(back.Ok);
  EXPECT_TRUE(back.Empty);

  // A wrong password decrypts to bytes whose checksum does not match.
  TADLCryptoInfo other = BlowfishInfo();
  other.Password = "another";
  EXPECT_FALSE(Decode(other, acaNone, Encode(BlowfishInfo(), acaNone, plain)).Ok);
}

TEST(BufferCodec, StoredSizeMustBePositiveAndExact) {
  Bytes plain = SampleBytes(2000);
  // Without a cipher there is no checksum, so the altered size is not caught earlier and has to be
  // refused by the size checks themselves.
  Bytes stored = Encode(PlainInfo, acaZLIB, plain);
  struct Case {
    const char* Name;
    uint32_t StoredSize;
  } cases[] = {{"negative", 0x80000000u}, {"zero", 0}, {"one short", 1999}, {"one over", 2001},
               {"huge", 0x7FFFFFF0u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes damaged = stored;
    // Overwrites the leading size lowest byte first; 1999 (0x7CF) is stored as CF 07 00 00.
    for (int i = 0; i < 4; ++i) damaged[i] = static_cast<uint8_t>(c.StoredSize >> (8 * i));
    TDecoded back = Decode(PlainInfo, acaZLIB, damaged);
    EXPECT_FALSE(back.Ok);
    EXPECT_TRUE(back.Empty);
  }
  // Too short to hold a size and data, with and without a cipher.
  EXPECT_FALSE(Decode(PlainInfo, acaZLIB, {1, 0, 0}).Ok);
  // Eight bytes are used up by the checksum and the size, with no compressed data left. Such input
  // is refused with the buffer untouched, unlike the mismatch in DamagedChecksumAnswersFalse.
  TDecoded shortSealed = Decode(BlowfishInfo(), acaZLIB, Bytes(8, 7));
  EXPECT_FALSE(shortSealed.Ok);
  EXPECT_EQ(shortSealed.Content, Bytes(8, 7));
  // Four bytes hold a checksum and no payload.
  EXPECT_FALSE(Decode(BlowfishInfo(), acaNone, Bytes(4, 7)).Ok);
}

TEST(BufferCodec, ParametersOutOfRangeRaise) {
  TADLCryptoInfo badAlgorithm = BlowfishInfo();
  badAlgorithm.CryptoAlgorithm = static_cast<TADLCryptoAlgorithm>(13);
  TADLCryptoInfo badMode = BlowfishInfo();
  badMode.CryptoMode = static_cast<TADLCryptoMode>(9);
  // Offset is the place of the refused parameter in the run of codes: algorithm, mode, cipher,
  // cipher mode. A cipher mode of 9 has offset 3 and gives 12249 when encoding and 12253 when
  // decoding.
  struct Case {
    TADLCryptoInfo Crypto;
    uint8_t Algorithm, Mode;
    int32_t Offset;
  } cases[] = {{BlowfishInfo(), 4, 1, 0}, {BlowfishInfo(), acaZLIB, 10, 1}, {badAlgorithm, acaZLIB, 1, 2},
               {badMode, acaZLIB, 1, 3}};
  Bytes plain = SampleBytes(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Offset);
    void* out = nullptr;
    int32_t size = 0;
    EXPECT_EQ(
        test::CodeOf([&] { CompressAndEncryptBuffer(c.Crypto, c.Algorithm, c.Mode, plain.data(), 10, out, size); }),
        12246 + c.Offset);
    void* buffer = EngineCopy(plain);
    int32_t bufferSize = 10;
    EXPECT_EQ(test::CodeOf([&] { DecryptAndDecompressBuffer(c.Crypto, c.Algorithm, c.Mode, buffer, bufferSize); }),
              12250 + c.Offset);
    // After a raise the block still belongs to the caller, so the test frees it.
    EngineMemoryManager->FreeAndNilMem(buffer);
  }
  // A mode the codec refuses raises rather than storing nothing.
  void* out = nullptr;
  int32_t size = 0;
  EXPECT_EQ(test::CodeOf([&] { CompressAndEncryptBuffer(PlainInfo, acaBZIP, 0, plain.data(), 10, out, size); }), 12246);
}

}  // namespace
}  // namespace adl
