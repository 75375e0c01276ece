/*
 * Tests the temporary file stream through its public calls and, alongside, through the bytes its
 * file holds at that moment. Data passes through a cache of one block, so what was written last
 * reaches the file only when another block takes the cache or the size changes. The parameterised
 * tests run once plain and once with a test cipher registered as the crypto service. That cipher
 * records its key and call count in globals, which the tests use to decrypt file contents and to
 * count stored blocks.
 */
#include "engine/core/stream/temp_file_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/core/services/crypto_seam.h"
#include "engine/core/services/registry.h"
#include "engine/core/system/constants.h"
#include "engine/core/stream/memory_stream.h"
#include "support/raised_error.h"
#include "support/soak.h"
#include "rtl/file/file_system.h"
#include "support/temp_dir.h"
#include "support/test_streams.h"

namespace {

using namespace adl;
using test::CodeOf;
using test::Content;
using Bytes = std::vector<uint8_t>;

// The tests rely on this being 32768: 1024 appends of 64 bytes, for instance, fill exactly two
// blocks.
constexpr int64_t B = TempFileBlockSize;

// A reversible stand-in for the encryption layer: every byte depends on the
// key and on the length of the unit, so a block decrypted at another length
// than it was encrypted with comes out wrong.
std::optional<TADLBufferCryptoKey> LastKey;
// Counts both directions, and the calls made by Plain too, so a test must read it before it
// decrypts anything itself.
int CipherCalls = 0;

// XOR with a stream derived from key, size and index is its own inverse, so one function serves
// both directions, provided the size is the same.
void TestCipher(const TADLBufferCryptoKey& key, void* buffer, int32_t size) {
  LastKey = key;
  ++CipherCalls;
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < size; ++i)
    bytes[i] ^= static_cast<uint8_t>(key.Key[static_cast<std::size_t>(i) % key.Key.size()] ^ (size * 131 + i * 7));
}

struct TTestBufferCrypto final : TADLBufferCrypto {
  void EncryptBuffer(const TADLBufferCryptoKey& key, void* buffer, int32_t size) const override {
    TestCipher(key, buffer, size);
  }
  void DecryptBuffer(const TADLBufferCryptoKey& key, void* buffer, int32_t size) const override {
    TestCipher(key, buffer, size);
  }
};

// The test cipher in place of the encryption layer, with encryption in use.
class TTestEncryption {
public:
  // FCrypto is a member, so the cipher is registered before this body turns encryption on. On the
  // way out the flag is cleared first and the registration ends after it.
  TTestEncryption() { EncryptionInUse = true; }
  ~TTestEncryption() {
    EncryptionInUse = false;
    LastKey.reset();
  }

private:
  TADLScopedService<TADLBufferCrypto> FCrypto{std::make_unique<TTestBufferCrypto>()};
};

// Decrypts one stored unit with the key last seen. The slice must be exactly one block as stored,
// since the cipher depends on its length, and LastKey must be set, which takes an earlier cipher
// call by the stream in question.
Bytes Plain(const Bytes& stored) {
  Bytes bytes = stored;
  TestCipher(*LastKey, bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

// The file's bytes up to the stream's size; a plain file may run ahead of
// the stream as it grows, with zeros only.
Bytes FileBytes(TADLTempFileStream& stream) {
  // Reads the file by name behind the stream's back, so a block still waiting in the cache is not
  // seen here. The result can be shorter than the stream when the file has not caught up.
  std::string bytes = ReadFileBytes(stream.FileName());
  const auto size = static_cast<std::size_t>(stream.Size());
  if (bytes.size() > size) {
    EXPECT_FALSE(stream.Encrypted());
    EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(size), bytes.end(),
                            [](char c) { return c == 0; }));
    bytes.resize(size);
  }
  return Bytes(bytes.begin(), bytes.end());
}

Bytes Slice(const Bytes& bytes, int64_t from, int64_t count) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

// Has side effects the tests use: going back to block 0 pushes a pending later block out to the
// file, and the position ends at the stream's size.
Bytes ReadAll(TADLTempFileStream& stream) {
  stream.SetPosition(0);
  Bytes bytes(static_cast<std::size_t>(stream.Size()));
  EXPECT_EQ(stream.Read(bytes.data(), static_cast<int64_t>(bytes.size())), stream.Size());
  return bytes;
}

// Both kinds of temporary file: plain, and encrypting with the test cipher.
class TempFileStream : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    if (GetParam()) FEncryption.emplace();
  }
  void TearDown() override { FEncryption.reset(); }

  std::optional<TTestEncryption> FEncryption;
};

TEST_P(TempFileStream, TheLastBlockWrittenStaysPending) {
  TADLTempFileStream stream;
  EXPECT_EQ(stream.Encrypted(), GetParam());
  Bytes data = test::NoiseBytes(40000);
  EXPECT_EQ(stream.Write(data.data(), 40000), 40000);
  EXPECT_EQ(stream.Size(), 40000);
  // Block 0 went to the file at once; block 1 waits in the cache.
  Bytes stored = FileBytes(stream);
  ASSERT_EQ(stored.size(), 40000u);  // sized first, zeros beyond block 0
  // Block 1 is the short last unit, 40000 - 32768 = 7232 bytes. With encryption, its zeros were
  // encrypted at that length, so it must be decrypted at that length.
  Bytes blockOne = Slice(stored, B, 40000 - B);
  if (!GetParam()) {
    EXPECT_EQ(Slice(stored, 0, B), Slice(data, 0, B));
  } else {
    EXPECT_EQ(Plain(Slice(stored, 0, B)), Slice(data, 0, B));
    blockOne = Plain(blockOne);
  }
  EXPECT_EQ(blockOne, Bytes(40000 - B, 0));
  EXPECT_EQ(ReadAll(stream), data);
  // Reading from the start made block 0 take the cache, so block 1 has now been stored.
  stored = FileBytes(stream);
  ASSERT_EQ(stored.size(), 40000u);
  if (!GetParam()) {
    EXPECT_EQ(stored, data);
  } else {
    EXPECT_NE(Slice(stored, 0, 100), Slice(data, 0, 100));
    EXPECT_EQ(Plain(Slice(stored, B, 40000 - B)), Slice(data, B, 40000 - B));
  }

  stream.SetSize(100);
  stream.SetPosition(0);
  Bytes buffer(200);
  EXPECT_EQ(stream.Read(buffer.data(), 200), 100);
  EXPECT_EQ(Slice(buffer, 0, 100), Slice(data, 0, 100));
}

// Resizing changes the length of the last unit, which must then be encrypted anew. At 33000 block
// 1 holds 232 bytes; at 70000 it is a full block and block 2 holds 70000 - 65536 = 4464.
TEST_P(TempFileStream, ShrinkAndGrowKeepEachStoredBlockWhole) {
  TADLTempFileStream stream;
  Bytes data = test::NoiseBytes(40000);
  stream.WriteBuffer(data.data(), 40000);
  stream.SetSize(33000);
  Bytes stored = FileBytes(stream);
  ASSERT_EQ(stored.size(), 33000u);
  if (GetParam()) {
    EXPECT_EQ(Plain(Slice(stored, B, 33000 - B)), Slice(data, B, 33000 - B));
  }

  stream.SetSize(70000);
  Bytes expected = Slice(data, 0, 33000);
  expected.resize(70000);
  EXPECT_EQ(ReadAll(stream), expected);
  stored = FileBytes(stream);
  ASSERT_EQ(stored.size(), 70000u);
  if (GetParam()) {
    EXPECT_EQ(Plain(Slice(stored, B, B)), Slice(expected, B, B));
    EXPECT_EQ(Plain(Slice(stored, 2 * B, 70000 - 2 * B)), Slice(expected, 2 * B, 70000 - 2 * B));
  }

  // Cutting inside the cached block, then writing past the end again.
  stream.SetPosition(65560);
  stream.SetSize(65536 + 10);
  EXPECT_EQ(stream.Position(), 65546);
  stream.SetPosition(65536 + 20);
  stream.WriteBuffer("z", 1);
  // The write at 65556 makes the size 65557. The ten bytes from the cut at 65546 up to it must
  // read as zeros.
  expected.resize(65557);
  std::fill(expected.begin() + 65546, expected.end(), 0);
  expected.back() = 'z';
  EXPECT_EQ(ReadAll(stream), expected);
}

// Random writes, reads and size changes against a plain byte vector.
TEST_P(TempFileStream, BehavesLikeAByteVector) {
  TADLTempFileStream stream;
  Bytes model;
  uint32_t seed = 7;
  // The seed is fixed, so a failing step comes back on the next run. The shift drops the low bits,
  // which repeat with short periods in such a generator.
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  const int steps = test::SoakSize(100, 300);
  for (int step = 0; step < steps; ++step) {
    int64_t position = next(3 * B);
    stream.SetPosition(position);
    switch (next(4)) {
      case 0:
      case 1: {
        Bytes bytes = test::NoiseBytes(next(2 * B) + 1, step);
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        // Growing the vector fills it with zeros, which is what the stream must show in a gap left
        // by a write past the end.
        if (model.size() < position + bytes.size()) model.resize(position + bytes.size());
        std::copy(bytes.begin(), bytes.end(), model.begin() + position);
        break;
      }
      case 2: {
        Bytes bytes(next(B) + 1);
        int64_t n = stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
        // A position past the model's end gives a negative remainder, clamped to an expected read
        // of 0.
        int64_t expected = std::clamp<int64_t>(static_cast<int64_t>(model.size()) - position, 0,
                                               static_cast<int64_t>(bytes.size()));
        ASSERT_EQ(n, expected) << step;
        ASSERT_TRUE(std::equal(bytes.begin(), bytes.begin() + n, model.begin() + position)) << step;
        break;
      }
      default:
        stream.SetSize(position);
        model.resize(position);
    }
    ASSERT_EQ(stream.Size(), static_cast<int64_t>(model.size()));
    FileBytes(stream);  // zeros past the end after every growth or cut
  }
  EXPECT_EQ(ReadAll(stream), model);
}

TEST_P(TempFileStream, SmallAppendsStoreEachBlockOnce) {
  TADLTempFileStream stream;
  Bytes data = test::NoiseBytes(64);
  CipherCalls = 0;
  // The appends total 65536 bytes. The 513th starts block 1 and pushes block 0 out, the one cipher
  // call expected.
  for (int i = 0; i < 1024; ++i) stream.WriteBuffer(data.data(), 64);
  // Block 0 went to the file when block 1 took the cache; block 1 waits.
  EXPECT_EQ(CipherCalls, GetParam() ? 1 : 0);
  EXPECT_EQ(FileBytes(stream).size(), GetParam() ? static_cast<std::size_t>(B) : 2u * B);
  Bytes expected;
  for (int i = 0; i < 1024; ++i) expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(ReadAll(stream), expected);
}

TEST_P(TempFileStream, StartsWithItsSourceAndLeavesNoFile) {
  TADLMemoryStream source;
  Bytes data = test::NoiseBytes(50000);
  source.WriteBuffer(data.data(), 50000);
  std::u16string fileName;
  {
    TADLTempFileStream stream(&source);
    fileName = stream.FileName();
    EXPECT_TRUE(rtl::FileExists(fileName));
    EXPECT_EQ(stream.Position(), 0);
    // The source stood at its end when handed over, yet it is copied from its first byte.
    EXPECT_EQ(source.Position(), 50000);
    EXPECT_EQ(ReadAll(stream), data);
  }
  EXPECT_FALSE(rtl::FileExists(fileName));
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, TempFileStream, ::testing::Bool());

TEST(TempFileStreamEncryption, TheKeyIsRandomPerStream) {
  TTestEncryption encryption;
  // Writes that fill a block store it.
  Bytes data(B + 1, 'a');
  TADLTempFileStream first;
  first.WriteBuffer(data.data(), B + 1);
  // Copied, because the second stream's first stored block overwrites LastKey.
  TADLBufferCryptoKey firstKey = *LastKey;
  TADLTempFileStream second;
  second.WriteBuffer(data.data(), B + 1);
  EXPECT_EQ(LastKey->CryptoAlgorithm, BufferCryptoBlowfish);
  EXPECT_EQ(LastKey->CryptoMode, BufferCryptoModeCTS);
  EXPECT_EQ(LastKey->KeySize, 56);
  EXPECT_NE(LastKey->Key, firstKey.Key);
}

TEST(TempFileStreamEncryption, WithoutTheEncryptionLayerBlocksCannotBeStored) {
  const TADLScopedService<TADLBufferCrypto> none(nullptr);
  EncryptionInUse = true;
  TADLTempFileStream stream;
  Bytes data = test::NoiseBytes(B + 1);
  // The extra byte starts block 1, so block 0 has to be stored and the failure shows within this
  // Write.
  EXPECT_EQ(CodeOf([&] { stream.Write(data.data(), B + 1); }), 10027);
  // Reset by hand, since no TTestEncryption does it here; left on, it would carry over into later
  // tests.
  EncryptionInUse = false;
}

}  // namespace
