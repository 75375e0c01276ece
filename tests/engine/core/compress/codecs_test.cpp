/*
 * Sends byte buffers through CompressBuffer and DecompressBuffer and checks sizes, content and
 * failure results. The packed length comes back through the last argument of CompressBuffer. The
 * size argument of DecompressBuffer works both ways: the caller passes the expected length, or 0
 * for unknown, and gets back the real one, or 0 on failure. The parameterised fixtures carry
 * algorithm and mode pairs, while the plain tests cover output formats, refused arguments, names
 * and default block sizes.
 */
#include "engine/core/compress/codecs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "support/test_streams.h"

namespace {

using namespace adl;
using Bytes = std::vector<uint8_t>;

// (algorithm, mode) pairs that every codec and mode band round-trips.
class Codec : public ::testing::TestWithParam<std::tuple<uint8_t, uint8_t>> {
protected:
  uint8_t Algorithm() const { return std::get<0>(GetParam()); }
  uint8_t Mode() const { return std::get<1>(GetParam()); }
};

TEST_P(Codec, RoundTrips) {
  // Compressible text, noise that hardly shrinks, and a single byte as the smallest input
  // accepted.
  for (const Bytes& data : {test::TextBytes(70000), test::NoiseBytes(5000), Bytes{42}}) {
    Bytes packed;
    // Starts at a value no success can return, so the comparison with packed.size() shows that the
    // call set it.
    int32_t packedSize = -1;
    ASSERT_TRUE(CompressBuffer(Algorithm(), Mode(), data.data(), static_cast<int32_t>(data.size()), packed,
                               packedSize));
    EXPECT_EQ(packedSize, static_cast<int32_t>(packed.size()));
    // Zlib's mode 0 stores without compressing, so a ratio is asked of the other modes alone:
    // 70000 bytes must pack into fewer than 17500.
    if (data.size() == 70000 && Mode() > 0) {
      EXPECT_LT(packed.size(), data.size() / 4);
    }

    // With the size known, and (but for PPM, which needs it) without.
    for (int32_t expected : {static_cast<int32_t>(data.size()), 0}) {
      if (expected == 0 && Algorithm() == acaPPM) continue;
      Bytes unpacked;
      int32_t size = expected;
      ASSERT_TRUE(DecompressBuffer(Algorithm(), packed.data(), packedSize, size, unpacked));
      EXPECT_EQ(size, static_cast<int32_t>(data.size()));
      EXPECT_EQ(unpacked, data);
    }
  }
}

// The codecs whose output carries a check of its own (PPM's does not; the
// BLOB blocks' CRC catches it).
class CheckedCodec : public Codec {};

TEST_P(CheckedCodec, DamagedInputFails) {
  Bytes data = test::TextBytes(20000);
  Bytes packed;
  int32_t packedSize = 0;
  ASSERT_TRUE(CompressBuffer(Algorithm(), Mode(), data.data(), 20000, packed, packedSize));
  Bytes unpacked;
  int32_t size = 20000;
  EXPECT_FALSE(DecompressBuffer(Algorithm(), packed.data(), packedSize / 2, size, unpacked));
  EXPECT_EQ(size, 0);
  // XOR with a nonzero value is certain to change the byte. The length stays right, so the codec
  // has to notice the content.
  packed[packedSize / 2] ^= 0x5A;
  // The failed call above set size to 0, so the expected length must be put back.
  size = 20000;
  EXPECT_FALSE(DecompressBuffer(Algorithm(), packed.data(), packedSize, size, unpacked));
}

// Mode 0 is paired with zlib alone, because the other two codecs refuse it (see RefusedRequests).
INSTANTIATE_TEST_SUITE_P(EveryCodec, Codec,
                         ::testing::Values(std::make_tuple(acaZLIB, 0), std::make_tuple(acaZLIB, 1),
                                           std::make_tuple(acaZLIB, 9), std::make_tuple(acaBZIP, 1),
                                           std::make_tuple(acaBZIP, 9), std::make_tuple(acaPPM, 1),
                                           std::make_tuple(acaPPM, 5)));
INSTANTIATE_TEST_SUITE_P(ZlibAndBzip, CheckedCodec,
                         ::testing::Values(std::make_tuple(acaZLIB, 0), std::make_tuple(acaZLIB, 6),
                                           std::make_tuple(acaBZIP, 1)));

// The expected size only guides the output buffer: one declared near 2 GiB
// beside a small body costs the memory of the output made, no more.
TEST(Compression, ADeclaredSizeCostsOnlyTheOutputMade) {
  const Bytes data = test::TextBytes(20000);
  for (const uint8_t algorithm : {acaZLIB, acaBZIP, acaPPM}) {
    SCOPED_TRACE(int{algorithm});
    Bytes packed;
    int32_t packedSize = 0;
    ASSERT_TRUE(CompressBuffer(algorithm, 6, data.data(), 20000, packed, packedSize));
    Bytes unpacked;
    int32_t size = INT32_MAX;
    ASSERT_TRUE(DecompressBuffer(algorithm, packed.data(), packedSize, size, unpacked));
    EXPECT_EQ(size, 20000);
    EXPECT_EQ(unpacked, data);
    // Capacity rather than size is measured, since reserved but unused memory counts too. The
    // limit is 4 MiB for 20000 bytes of output.
    EXPECT_LT(unpacked.capacity(), std::size_t{4} << 20);
  }
}

TEST(Compression, ZlibWritesTheZlibFormat) {
  Bytes data = test::TextBytes(1000);
  Bytes packed;
  int32_t packedSize = 0;
  ASSERT_TRUE(CompressBuffer(acaZLIB, 6, data.data(), 1000, packed, packedSize));
  // The low four bits name deflate and the high four a 32 KiB window. The second byte makes the
  // pair, read big-endian, a multiple of 31: 0x78 0x9C gives 30876 = 996 * 31.
  EXPECT_EQ(packed[0], 0x78);
  EXPECT_EQ((packed[0] * 256 + packed[1]) % 31, 0);
  ASSERT_TRUE(CompressBuffer(acaBZIP, 3, data.data(), 1000, packed, packedSize));
  // The fourth byte of a bzip2 stream is the level as a digit, so mode 3 shows up as '3'.
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 4), (Bytes{'B', 'Z', 'h', '3'}));
}

TEST(Compression, RefusedRequests) {
  Bytes data = test::TextBytes(100);
  struct Case {
    uint8_t Algorithm;
    uint8_t Mode;
    int32_t Size;
  };
  // Each row has one bad argument: no codec, no input, an algorithm number without a codec, or a
  // mode out of range. Zlib takes modes 0 to 9, the other two 1 to 9.
  const Case cases[] = {{acaNone, 1, 100}, {acaZLIB, 1, 0}, {4, 1, 100},   {acaPPM, 0, 100},
                        {acaPPM, 10, 100}, {acaZLIB, 10, 100}, {acaBZIP, 0, 100}, {acaBZIP, 10, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Algorithm) << "/" << int(c.Mode) << "/" << c.Size);
    Bytes packed;
    int32_t packedSize = -1;
    EXPECT_FALSE(CompressBuffer(c.Algorithm, c.Mode, data.data(), c.Size, packed, packedSize));
    EXPECT_EQ(packedSize, 0);
  }
  Bytes unpacked;
  for (uint8_t algorithm : {acaZLIB, acaBZIP, acaPPM}) {
    int32_t size = 10;
    // An input length of 0 fails even though the pointer is valid, and clears the expected size.
    EXPECT_FALSE(DecompressBuffer(algorithm, data.data(), 0, size, unpacked));
    EXPECT_EQ(size, 0);
  }
  int32_t size = 0;
  EXPECT_FALSE(DecompressBuffer(acaNone, data.data(), 100, size, unpacked));
  EXPECT_FALSE(DecompressBuffer(4, data.data(), 100, size, unpacked));
}

TEST(Compression, AlgorithmNamesAndBlockSizes) {
  // Letter case does not matter in the lookup. An unknown name gives 0, and an unknown number
  // gives an empty name.
  EXPECT_EQ(CompressionAlgorithmFromName("zlib"), 1);
  EXPECT_EQ(CompressionAlgorithmFromName("Bzip"), 2);
  EXPECT_EQ(CompressionAlgorithmFromName("ppmi"), 4);
  EXPECT_EQ(CompressionAlgorithmFromName("lzma"), 0);
  EXPECT_EQ(CompressionAlgorithmToName(3), "PPM");
  EXPECT_EQ(CompressionAlgorithmToName(5), "");
  // Four bands: 100 KiB for mode 0, 512 KiB for 1 to 3, 1 MiB for 4 to 6 and 1.5 MiB for 7 to 9.
  const int32_t sizes[] = {102400, 524288, 524288, 524288, 1048576, 1048576, 1048576, 1572864, 1572864, 1572864};
  for (uint8_t mode = 0; mode < 10; ++mode) EXPECT_EQ(DefaultBLOBBlockSize(mode), sizes[mode]) << int(mode);
}

}  // namespace
