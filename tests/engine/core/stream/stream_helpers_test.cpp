/*
 * Pins down the byte form the stream helpers write and the errors they raise. The round-trip tests
 * compare the raw bytes first and then load them back. The failure tests use a short, capped or
 * refusing stream and check that the code passed in by the caller comes out in the exception. Some
 * compare the whole message, so rewording one in the engine breaks them.
 */
#include "engine/core/stream/stream_helpers.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/services/crypto_seam.h"
#include "engine/core/services/registry.h"
#include "support/raised_error.h"
#include "support/test_streams.h"

namespace {

using namespace adl;
using test::CodeOf;
using test::Content;
using test::RaisedBy;
using Bytes = std::vector<uint8_t>;

// Rewinds after writing, so that the next load starts at the first byte.
void Fill(rtl::TStream& stream, const Bytes& bytes) {
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
}

// Each string is a 32-bit little-endian byte count followed by its UTF-16 units. u"ab" takes 4 + 4
// bytes and the empty string 4, so the second load ends at 12, having cleared the text the first
// one left in s.
TEST(StreamHelpers, WideStringForm) {
  TADLMemoryStream stream;
  SaveWideStringToStream(u"ab", stream, 1);
  SaveWideStringToStream(u"", stream, 1);
  SaveWideStringToStream(u"\u20AC", stream, 1);
  EXPECT_EQ(Content(stream), (Bytes{4, 0, 0, 0, 0x61, 0, 0x62, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xAC, 0x20}));

  stream.SetPosition(0);
  std::u16string s = u"old";
  LoadWideStringFromStream(s, stream, 1);
  EXPECT_EQ(s, u"ab");
  LoadWideStringFromStream(s, stream, 1);
  EXPECT_EQ(s, u"");
  EXPECT_EQ(stream.Position(), 12);
  LoadWideStringFromStream(s, stream, 1);
  EXPECT_EQ(s, u"\u20AC");
}

// A count of 3 holds one whole unit: the load gives "A" but still consumes the odd byte, ending at
// 4 + 3 = 7. A count of -1 gives an empty string and moves past the count only, to 11.
TEST(StreamHelpers, OddAndNegativeByteCountsOfWideStrings) {
  TADLMemoryStream stream;
  Fill(stream, {3, 0, 0, 0, 0x41, 0, 0x42, 0xFF, 0xFF, 0xFF, 0xFF, 0x43});
  std::u16string s;
  LoadWideStringFromStream(s, stream, 1);
  EXPECT_EQ(s, u"A");
  EXPECT_EQ(stream.Position(), 7);
  stream.SetPosition(7);
  LoadWideStringFromStream(s, stream, 1);
  EXPECT_EQ(s, u"");
  EXPECT_EQ(stream.Position(), 11);
}

TEST(StreamHelpers, ByteCountBeyondTheStreamIsRefusedBeforeReading) {
  TADLMemoryStream stream;
  Fill(stream, {0xFE, 0xFF, 0xFF, 0x7F, 0x41, 0});
  std::u16string s;
  EADLException e = RaisedBy([&] { LoadWideStringFromStream(s, stream, 10555); });
  EXPECT_EQ(e.NativeError(), 10555);
  EXPECT_EQ(e.Message(),
            u"Cannot read from stream. Position = 4, Stream size = 6, Block size = 2147483646, Bytes Read = 2"
            u" - Native error: 10555");
  // From position 1 the count is built from FF FF 7F 41, again far more than the one byte left.
  EXPECT_EQ(CodeOf([&] {
              stream.SetPosition(1);
              LoadWideStringFromStream(s, stream, 10556);
            }),
            10556);
}

TEST(StreamHelpers, BooleanForm) {
  TADLMemoryStream stream;
  SaveBooleanToStream(true, stream, 1);
  SaveBooleanToStream(false, stream, 1);
  stream.WriteBuffer("\x01", 1);
  EXPECT_EQ(Content(stream), (Bytes{255, 0, 1}));
  stream.SetPosition(0);
  bool values[3] = {false, true, false};
  for (bool& value : values) LoadBooleanFromStream(value, stream, 1);
  EXPECT_TRUE(values[0]);
  EXPECT_FALSE(values[1]);
  EXPECT_TRUE(values[2]);
  // The three bytes are used up, so this load meets the end of the stream.
  EXPECT_EQ(CodeOf([&] { LoadBooleanFromStream(values[0], stream, 10777); }), 10777);
}

// The position reported is the one before the transfer. With 3 of 5 bytes filled, a write of 5
// moves 2 and the message still says 3.
TEST(StreamHelpers, ShortTransfersRaiseTheCallersCode) {
  test::TCappedStream capped(5);
  capped.WriteBuffer("abc", 3);
  EADLException e = RaisedBy([&] { StreamWriteBuffer("defgh", 5, capped, 10600); });
  EXPECT_EQ(e.Message(),
            u"Cannot write to stream. Position = 3, Stream size = 5, Block size = 5, Bytes Write = 2"
            u" - Native error: 10600");

  char buffer[8];
  capped.SetPosition(1);
  e = RaisedBy([&] { StreamReadBuffer(buffer, 8, capped, 10601); });
  EXPECT_EQ(e.Message(),
            u"Cannot read from stream. Position = 1, Stream size = 5, Block size = 8, Bytes Read = 4"
            u" - Native error: 10601");
}

TEST(StreamHelpers, RefusedSeekRaises) {
  test::TCappedStream stream(0);
  StreamSetPosition(stream, 1, 7);
  EXPECT_EQ(stream.Position(), 7);
  // The runtime's file streams refuse a negative position; ours stand in.
  class TNoNegative : public rtl::TMemoryStream {
  public:
    // Undoes a seek that landed below zero and returns the old position, so the caller sees 3
    // where it asked for -5.
    int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override {
      int64_t before = rtl::TMemoryStream::Seek(0, rtl::soCurrent);
      int64_t after = rtl::TMemoryStream::Seek(offset, origin);
      return after < 0 ? rtl::TMemoryStream::Seek(before, rtl::soBeginning) : after;
    }
  } file;
  file.WriteBuffer("xyz", 3);
  EADLException e = RaisedBy([&] { StreamSetPosition(file, 10103, -5); });
  EXPECT_EQ(e.Message(), u"Cannot set stream position to -5. Position = 3, Size = 3 - Native error: 10103");
}

// A null service stands in for the cipher, and both directions must then raise 10027.
TEST(CryptoSeam, WithoutARegisteredCipherTheCallFails) {
  const TADLScopedService<TADLBufferCrypto> none(nullptr);
  TADLBufferCryptoKey key;
  key.CryptoAlgorithm = BufferCryptoBlowfish;
  uint8_t buffer[4] = {};
  EADLException e = RaisedBy([&] { EncryptBufferWithKey(key, buffer, 4); });
  EXPECT_EQ(e.Message(), u"Error - unknown crypto algorithm = 3 - Native error: 10027");
  EXPECT_EQ(CodeOf([&] { DecryptBufferWithKey(key, buffer, 4); }), 10027);
}

}  // namespace
