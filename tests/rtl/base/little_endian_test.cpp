/*
 * Tests reading and writing numbers at given offsets of a byte buffer, low byte first, including
 * the 80-bit extended format. Fixed byte patterns pin the layout, and reading back shows that
 * nothing is lost. The extended tests also compare with the host's long double, so they need a
 * machine where that is the x87 type.
 */
#include "rtl/base/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Bytes = std::array<uint8_t, 16>;

TEST(LittleEndian, FieldsAtOffsets) {
  Bytes b{};
  rtl::WriteLE<uint32_t>(b, 1, 0x11223344u);
  EXPECT_EQ(b[1], 0x44);
  EXPECT_EQ(b[4], 0x11);
  EXPECT_EQ(rtl::ReadLE<uint32_t>(b, 1), 0x11223344u);
  // Bytes 1 to 4 hold 44 33 22 11, so the two from offset 2 are 33 22, which read as 0x2233.
  EXPECT_EQ(rtl::ReadLE<uint16_t>(b, 2), 0x2233);
  rtl::WriteLE<int16_t>(b, 6, -2);
  EXPECT_EQ(b[6], 0xFE);
  EXPECT_EQ(b[7], 0xFF);
  EXPECT_EQ(rtl::ReadLE<int16_t>(b, 6), -2);
  rtl::WriteLE<float>(b, 8, 1.0f);
  EXPECT_EQ((std::array<uint8_t, 4>{b[8], b[9], b[10], b[11]}), (std::array<uint8_t, 4>{0, 0, 0x80, 0x3F}));
  rtl::WriteLE<double>(b, 8, -0.1);
  EXPECT_EQ(rtl::ReadLE<double>(b, 8), -0.1);
  EXPECT_EQ(b[15], 0xBF);
  rtl::WriteLE<int64_t>(b, 0, INT64_MIN);
  EXPECT_EQ(rtl::ReadLE<int64_t>(b, 0), INT64_MIN);
  EXPECT_EQ(b[7], 0x80);
}

TEST(LittleEndian, FieldsPastTheBufferRaise) {
  Bytes b{};
  EXPECT_THROW(rtl::ReadLE<uint32_t>(b, 13), rtl::ERangeError);
  EXPECT_THROW(rtl::WriteLE<uint8_t>(b, 16, 1), rtl::ERangeError);
  // Offset plus size wraps here: SIZE_MAX - 2 + 8 gives 5, which a plain sum check would accept.
  EXPECT_THROW(rtl::ReadLE<uint64_t>(b, SIZE_MAX - 2), rtl::ERangeError);
  EXPECT_THROW(rtl::ReadExtended(b, 7), rtl::ERangeError);
  EXPECT_THROW(rtl::WriteExtended(std::span<uint8_t>(b).first(9), 0, 1.0L), rtl::ERangeError);
  // The last offset that fits: 6 + 10 = 16.
  EXPECT_NO_THROW(rtl::WriteExtended(b, 6, 1.0L));
}

TEST(LittleEndian, ExtendedHasTheX87Layout) {
  Bytes b{};
  rtl::WriteExtended(b, 0, 1.0L);
  // Unlike float and double, this format stores the leading 1 of the mantissa, hence 0x80 in byte
  // 7; the exponent 0 is stored as 0x3FFF.
  EXPECT_EQ((std::array<uint8_t, 10>{b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9]}),
            (std::array<uint8_t, 10>{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
  rtl::WriteExtended(b, 0, -2.0L);
  EXPECT_EQ(b[7], 0x80);
  EXPECT_EQ(b[8], 0x00);
  EXPECT_EQ(b[9], 0xC0);
}

// Against the machine's own 80-bit representation: the codec reproduces it
// byte for byte and reads every such value back exactly.
TEST(LittleEndian, ExtendedRoundTripsExactly) {
  using L = std::numeric_limits<long double>;
  // Includes both zeros, a value beyond the range of double, and the smallest and largest
  // denormals.
  const long double values[] = {0.0L, -0.0L, 1.0L / 3, -12345.678L, 1e4000L, L::max(), L::min(),
                                L::denorm_min(), 3 * L::denorm_min(), L::min() - L::denorm_min(),
                                L::infinity(), -L::infinity(), static_cast<long double>(0.1)};
  for (long double v : values) {
    Bytes b{};
    rtl::WriteExtended(b, 3, v);
    uint8_t host[sizeof(long double)];
    std::memcpy(host, &v, sizeof v);
    // Only the ten value bytes are compared, since the rest of a long double is padding with no
    // fixed content.
    EXPECT_EQ(std::memcmp(host, b.data() + 3, rtl::kExtendedSize), 0) << static_cast<double>(v);
    long double back = rtl::ReadExtended(b, 3);
    EXPECT_EQ(back, v);
    // -0.0 equals 0.0, so the comparison above would miss a lost sign.
    EXPECT_EQ(std::signbit(back), std::signbit(v));
  }
  // A NaN is unequal even to itself, so it cannot go through the loop.
  Bytes b{};
  rtl::WriteExtended(b, 0, -L::quiet_NaN());
  long double nan = rtl::ReadExtended(b, 0);
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_TRUE(std::signbit(nan));
  EXPECT_EQ(b[7], 0xC0);
  EXPECT_EQ(b[9], 0xFF);
}

}  // namespace
