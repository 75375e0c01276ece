/*
 * Tests the writer and the reader that step through a byte buffer, each with its own position.
 * Values are read back in the order they were written, and raw bytes are compared as well, because
 * a mistake shared by both directions would survive a round trip. Requests beyond the buffer must
 * raise rtl::ERangeError, and one stored size is checked at compile time.
 */
#include "rtl/base/byte_io.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(ByteIO, FieldsInOrderRoundTrip) {
  // The fields below fill it exactly: 4 + 2 + 4 + 2 + 8 + 1 + 2 = 23.
  std::array<uint8_t, 23> bytes{};
  rtl::TByteWriter writer(bytes);
  writer.Write<int32_t>(-2);
  writer.Write<uint16_t>(0x1234);
  writer.WriteUTF16(u"ab");
  writer.Fill(2, 0xEE);
  writer.Write<double>(-0.5);
  writer.Skip(1);
  writer.WriteBytes(std::array<uint8_t, 2>{7, 8});
  EXPECT_EQ(writer.Remaining(), 0u);
  EXPECT_EQ((std::array<uint8_t, 10>{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6],
                                     bytes[7], bytes[8], bytes[9]}),
            (std::array<uint8_t, 10>{0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 'a', 0, 'b', 0}));

  rtl::TByteReader reader(bytes);
  EXPECT_EQ(reader.Read<int32_t>(), -2);
  EXPECT_EQ(reader.Read<uint16_t>(), 0x1234);
  EXPECT_EQ(reader.ReadUTF16(2), u"ab");
  EXPECT_EQ(reader.ReadSpan(2)[1], 0xEE);
  EXPECT_EQ(reader.Read<double>(), -0.5);
  reader.Skip(1);
  std::array<uint8_t, 2> tail{};
  reader.ReadBytes(tail);
  EXPECT_EQ(tail[1], 8);
  EXPECT_EQ(reader.Position(), bytes.size());
}

// Wide text is stored low byte first whatever the unit.
TEST(ByteIO, WideTextIsLittleEndian) {
  std::array<uint8_t, 6> bytes{};
  rtl::TByteWriter(bytes).WriteUTF16(u"\u20AC\u00DFz");
  EXPECT_EQ(bytes, (std::array<uint8_t, 6>{0xAC, 0x20, 0xDF, 0x00, 'z', 0}));
  EXPECT_EQ(rtl::TByteReader(bytes).ReadUTF16(3), u"\u20AC\u00DFz");
}

// A field that does not fit raises and moves nothing: the position stays,
// the bytes behind it are untouched.
TEST(ByteIO, PastTheEndRaisesBeforeMoving) {
  std::array<uint8_t, 5> bytes{};
  rtl::TByteWriter writer(bytes);
  writer.Write<uint16_t>(1);
  EXPECT_THROW(writer.Write<uint32_t>(0xFFFFFFFF), rtl::ERangeError);
  EXPECT_EQ(writer.Position(), 2u);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_THROW(writer.WriteUTF16(u"ab"), rtl::ERangeError);
  // The position may equal the size, 5, but not pass it.
  EXPECT_THROW(writer.Seek(6), rtl::ERangeError);
  EXPECT_NO_THROW(writer.Seek(5));

  rtl::TByteReader reader(bytes);
  reader.Skip(3);
  EXPECT_THROW(reader.Read<uint32_t>(), rtl::ERangeError);
  // Twice this count wraps to 0, so a check of the byte count alone would let it through. In the
  // Skip below, position 3 plus SIZE_MAX wraps to 2 in the same way.
  EXPECT_THROW(reader.ReadUTF16(SIZE_MAX / 2 + 1), rtl::ERangeError);
  EXPECT_THROW(reader.Skip(SIZE_MAX), rtl::ERangeError);
  EXPECT_THROW(reader.ReadExtended(), rtl::ERangeError);
  EXPECT_EQ(reader.Position(), 3u);
  EXPECT_EQ(reader.ReadSpan(2).size(), 2u);
}

TEST(ByteIO, ExtendedThroughTheRuntimeField) {
  std::array<uint8_t, 11> bytes{};
  rtl::TByteWriter writer(bytes);
  writer.Skip(1);
  writer.WriteExtended(1.0L);
  // The value takes bytes 1 to 10, so its sign and high exponent bits land in the last one.
  EXPECT_EQ(bytes[10], 0x3F);
  rtl::TByteReader reader(bytes);
  reader.Skip(1);
  EXPECT_EQ(reader.ReadExtended(), 1.0L);
}

constexpr void WriteSample(rtl::TByteWriter& writer) {
  writer.Write<int32_t>(0);
  writer.Write<uint8_t>(0);
  writer.Fill(3, 0);
}
// 4 + 1 + 3 bytes; WriteSample must stay constexpr to be usable here.
static_assert(rtl::StoredSizeOf<16>([](rtl::TByteWriter& w) { WriteSample(w); }) == 8);

}  // namespace
