/*
 * Checks that reading or writing past the end of a byte array raises with the error code the
 * reader or writer holds at that moment.
 */
#include "engine/core/stream/byte_io.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/raised_error.h"

namespace adl {
namespace {

TEST(EngineByteIO, OverrunRaisesTheNativeCodeInForce) {
  std::array<uint8_t, 6> bytes{};
  TADLByteReader reader(bytes, 10401);
  reader.Read<int32_t>();
  reader.SetNativeErrorCode(10426);
  // Four of the 6 bytes are used, so a second 4-byte read finds only 2.
  const EADLException e = test::RaisedBy([&] { reader.Read<int32_t>(); });
  EXPECT_EQ(e.NativeError(), 10426);
  EXPECT_EQ(e.Message(),
            u"Cannot read from stream. Position = 4, Stream size = 6, Block size = 4, Bytes Read = 2 - Native "
            u"error: 10426");

  TADLByteWriter writer(bytes, 10398);
  // One byte is left, too few for a 2-byte value.
  writer.Skip(5);
  EXPECT_EQ(test::CodeOf([&] { writer.Write<uint16_t>(1); }), 10398);
}

}  // namespace
}  // namespace adl
