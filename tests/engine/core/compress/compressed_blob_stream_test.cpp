/*
 * Writes BLOBs into a memory stream behind a short prefix, then checks both what the BLOB stream
 * returns and the raw bytes left in the host. A compressed BLOB is a chain of blocks, each a
 * 20-byte header followed by its packed body; an uncompressed one is just its bytes. The host does
 * not record where a BLOB lies or how long it is: that is in the descriptor, which has to be
 * fetched from the stream after the last change and handed to the next Open. Damage tests alter
 * the host between those two steps and expect an error code or a repaired chain.
 */
#include "engine/core/compress/compressed_blob_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/stream/stream_helpers.h"
#include "support/raised_error.h"
#include "rtl/base/little_endian.h"
#include "support/test_streams.h"

namespace {

using namespace adl;
using test::CodeOf;
using test::Content;
using Bytes = std::vector<uint8_t>;

constexpr int64_t Start = 7;  // the host holds other bytes before the BLOB

// The decoded form of a header, not an overlay for it. In the host the fields lie packed at 0, 4,
// 8 and 12, whereas alignment may move the last one to 16 here.
struct StoredHeader {
  int32_t CompressedSize;
  int32_t UncompressedSize;
  uint32_t Crc32;
  int64_t OffsetToNextHeader;
};

// Does not derive from testing::Test, so that a fixture can combine it with either Test or
// TestWithParam without getting two Test bases.
class BLOBTest {
protected:
  // The literal has exactly Start characters; changing one means changing the other.
  BLOBTest() { FHost.WriteBuffer("prefix!", Start); }

  TADLBLOBDescriptor Descriptor(uint8_t algorithm, uint8_t mode, int32_t blockSize) const {
    TADLBLOBDescriptor descriptor;
    descriptor.BlockSize = blockSize;
    descriptor.StartPosition = Start;
    descriptor.CompressionAlgorithm = algorithm;
    descriptor.CompressionMode = mode;
    return descriptor;
  }
  // The constructor checks the descriptor and the header chain and throws on failure, which is why
  // tests can wrap a bare Open in CodeOf.
  std::unique_ptr<TADLCompressedBLOBStream> Open(const TADLBLOBDescriptor& descriptor, bool toCreate = false,
                                                 bool toRepair = false) {
    return std::make_unique<TADLCompressedBLOBStream>(FHost, descriptor, toCreate, toRepair);
  }
  // Moves the stream to 0 and leaves it at the end. The length comes from the descriptor, so a
  // Read that delivers less fails here.
  static Bytes ReadAll(TADLCompressedBLOBStream& blob) {
    blob.SetPosition(0);
    Bytes bytes(static_cast<std::size_t>(blob.BLOBDescriptor().UncompressedSize));
    EXPECT_EQ(blob.Read(bytes.data(), static_cast<int64_t>(bytes.size())), static_cast<int64_t>(bytes.size()));
    return bytes;
  }
  StoredHeader HeaderAt(int64_t position) {
    // Works on a fresh copy of the host, so changes made through the stream are seen. The caller
    // must pass a position with 20 bytes behind it.
    Bytes host = Content(FHost);
    const uint8_t* p = host.data() + position;
    return {rtl::GetLE<int32_t>(p), rtl::GetLE<int32_t>(p + 4), rtl::GetLE<uint32_t>(p + 8),
            rtl::GetLE<int64_t>(p + 12)};
  }
  // The host position of every header, following the chain from Start.
  std::vector<int64_t> Chain(int64_t numBlocks) {
    std::vector<int64_t> positions;
    // The step reads the header just pushed, so nothing past the last block is decoded. Offsets
    // are followed unchecked, so a test must take the chain before it damages a header.
    for (int64_t position = Start; static_cast<int64_t>(positions.size()) < numBlocks;
         position += HeaderAt(position).OffsetToNextHeader)
      positions.push_back(position);
    return positions;
  }
  void Poke(int64_t position, const void* bytes, int64_t size) {
    FHost.SetPosition(position);
    FHost.WriteBuffer(bytes, size);
  }

  TADLMemoryStream FHost;
};

// Every codec and mode band with a small block size, so that BLOBs of a few
// blocks stay cheap.
class CompressedBLOB : public BLOBTest, public ::testing::TestWithParam<std::tuple<uint8_t, uint8_t>> {
protected:
  // The 10000 bytes used in most tests make blocks of 4096, 4096 and 1808.
  static constexpr int32_t BS = 4096;
  TADLBLOBDescriptor NewDescriptor() const {
    return Descriptor(std::get<0>(GetParam()), std::get<1>(GetParam()), BS);
  }
  // A BLOB of `size` text bytes, written in one call and reopened.
  TADLBLOBDescriptor Written(const Bytes& data) {
    auto blob = Open(NewDescriptor(), true);
    EXPECT_EQ(blob->Write(data.data(), static_cast<int64_t>(data.size())), static_cast<int64_t>(data.size()));
    return blob->BLOBDescriptor();
  }
};

TEST_P(CompressedBLOB, FramingAndRoundTrip) {
  Bytes data = test::TextBytes(10000);
  TADLBLOBDescriptor descriptor = Written(data);
  EXPECT_EQ(descriptor.BlockSize, BS);
  EXPECT_EQ(descriptor.NumBlocks, 3);
  EXPECT_EQ(descriptor.UncompressedSize, 10000);
  EXPECT_EQ(descriptor.StartPosition, Start);

  std::vector<int64_t> chain = Chain(3);
  const int32_t sizes[] = {BS, BS, 10000 - 2 * BS};
  int64_t end = Start;
  for (int i = 0; i < 3; ++i) {
    StoredHeader header = HeaderAt(chain[i]);
    EXPECT_EQ(header.UncompressedSize, sizes[i]);
    // The offset counts from the start of its own header, so adding it to that position gives the
    // next one.
    EXPECT_EQ(header.OffsetToNextHeader, 20 + header.CompressedSize);
    // The checksum covers the text before compression, which lets it catch a codec that decodes
    // damaged input without complaint.
    EXPECT_EQ(header.Crc32, CalcCRC32(0, data.data() + i * BS, sizes[i]));
    end = chain[i] + header.OffsetToNextHeader;
  }
  EXPECT_EQ(FHost.Size(), end);

  auto blob = Open(descriptor);
  EXPECT_EQ(blob->Size(), 10000);
  EXPECT_EQ(ReadAll(*blob), data);
  // The expected value is a position in the host, so the prefix and the headers are counted too.
  EXPECT_EQ(blob->CompressedSize(), end);
  if (std::get<1>(GetParam()) > 0) {
    EXPECT_GT(blob->CompressionRate(), 50);
  }
  // Reads that straddle block boundaries.
  blob->SetPosition(4000);
  // From 4000 the read takes the last 96 bytes of the first block, all 4096 of the second and 808
  // of the third. The next read gets the 1000 that remain, and the one after it 0.
  Bytes piece(5000);
  EXPECT_EQ(blob->Read(piece.data(), 5000), 5000);
  EXPECT_EQ(piece, Bytes(data.begin() + 4000, data.begin() + 9000));
  EXPECT_EQ(blob->Read(piece.data(), 5000), 1000);
  EXPECT_EQ(blob->Read(piece.data(), 5000), 0);
}

TEST_P(CompressedBLOB, AppendingRecompressesOnlyTheLastPartialBlock) {
  Bytes data = test::TextBytes(10000);
  // 5000 bytes leave a second block of 904. The append first fills that block with 3192 more and
  // puts the other 1808 into a third.
  TADLBLOBDescriptor descriptor = Written(Bytes(data.begin(), data.begin() + 5000));
  Bytes firstBlock = Content(FHost);
  // Keeps the prefix and the whole first block, header included, to prove that the append leaves
  // them untouched byte for byte.
  firstBlock.resize(static_cast<std::size_t>(Start + 20 + HeaderAt(Start).CompressedSize));
  {
    auto blob = Open(descriptor);
    // Needed because a write inside the content is refused.
    blob->Seek(0, rtl::soEnd);
    blob->WriteBuffer(data.data() + 5000, 5000);
    descriptor = blob->BLOBDescriptor();
  }
  EXPECT_EQ(descriptor.NumBlocks, 3);
  Bytes host = Content(FHost);
  EXPECT_TRUE(std::equal(firstBlock.begin(), firstBlock.end(), host.begin()));
  EXPECT_EQ(HeaderAt(Chain(3)[1]).UncompressedSize, BS);
  EXPECT_EQ(ReadAll(*Open(descriptor)), data);
}

TEST_P(CompressedBLOB, WritingPastTheEndFillsTheGapWithZeros) {
  auto blob = Open(NewDescriptor(), true);
  blob->WriteBuffer("abcde", 5);
  // Ten past a size of 5 is position 15, so the byte written there makes the size 16.
  blob->Seek(10, rtl::soEnd);
  EXPECT_EQ(blob->Write("z", 1), 1);
  EXPECT_EQ(blob->Size(), 16);
  // This gap runs from 16 to 9000 and crosses two block boundaries. The final 9001 bytes fill two
  // blocks and put 809 into a third.
  blob->SetPosition(9000);
  blob->WriteBuffer("y", 1);
  Bytes expected(9001, 0);
  std::copy_n("abcde", 5, expected.begin());
  expected[15] = 'z';
  expected[9000] = 'y';
  EXPECT_EQ(blob->BLOBDescriptor().NumBlocks, 3);
  EXPECT_EQ(ReadAll(*Open(blob->BLOBDescriptor())), expected);
}

TEST_P(CompressedBLOB, WritingInsideTheContentIsRefused) {
  auto blob = Open(NewDescriptor(), true);
  blob->WriteBuffer("abcde", 5);
  blob->SetPosition(0);
  EXPECT_EQ(blob->Write("x", 1), 0);
  // Write reports refusal by returning 0; StreamWriteBuffer turns that into an error with the code
  // it was given.
  EXPECT_EQ(CodeOf([&] { StreamWriteBuffer("x", 1, *blob, 10555); }), 10555);
  EXPECT_EQ(ReadAll(*blob), (Bytes{'a', 'b', 'c', 'd', 'e'}));
}

TEST_P(CompressedBLOB, SetSize) {
  Bytes data = test::TextBytes(10000);
  auto blob = Open(Written(data));
  int64_t hostSize = FHost.Size();
  // On a block boundary only the headers go.
  blob->SetSize(2 * BS);
  EXPECT_EQ(blob->BLOBDescriptor().NumBlocks, 2);
  // The third block's bytes stay behind the shortened chain, so the host size alone does not tell
  // where the BLOB ends.
  EXPECT_EQ(FHost.Size(), hostSize);
  // Inside a block, that block is compressed again and the host cut after it.
  blob->SetSize(5000);
  EXPECT_EQ(blob->BLOBDescriptor().NumBlocks, 2);
  int64_t second = Chain(2)[1];
  EXPECT_EQ(HeaderAt(second).UncompressedSize, 5000 - BS);
  EXPECT_EQ(FHost.Size(), second + HeaderAt(second).OffsetToNextHeader);
  EXPECT_EQ(ReadAll(*Open(blob->BLOBDescriptor())), Bytes(data.begin(), data.begin() + 5000));

  // Growing appends 1000 zeros but must leave the caller's position where it was, although the
  // work happens at the end.
  blob->SetPosition(4999);
  blob->SetSize(6000);
  EXPECT_EQ(blob->Position(), 4999);
  Bytes expected(data.begin(), data.begin() + 5000);
  expected.resize(6000);
  EXPECT_EQ(ReadAll(*blob), expected);
  blob->SetSize(0);
  EXPECT_EQ(blob->BLOBDescriptor().NumBlocks, 0);
  EXPECT_EQ(blob->Size(), 0);
}

TEST_P(CompressedBLOB, DamagedBlocksAreReportedWhenRead) {
  Bytes data = test::TextBytes(10000);
  TADLBLOBDescriptor descriptor = Written(data);
  int64_t second = Chain(3)[1];
  // Only the stored checksum changes. The body still decodes, so the error must come from the
  // comparison.
  uint32_t wrongCrc = HeaderAt(second).Crc32 ^ 1;
  Poke(second + 8, &wrongCrc, 4);
  auto blob = Open(descriptor);
  Bytes bytes(100);
  // Opening and reading the first block succeed, since a block's checksum is tested when that
  // block is read.
  EXPECT_EQ(blob->Read(bytes.data(), 100), 100);
  blob->SetPosition(BS + 10);
  EXPECT_EQ(CodeOf([&] { blob->Read(bytes.data(), 100); }), 10089);

  // Damaged codec output fails in the codec or in the check.
  Bytes noise = test::NoiseBytes(16, 99);
  Poke(Start + 20 + 4, noise.data(), 16);
  blob->SetPosition(0);
  int32_t code = CodeOf([&] { blob->Read(bytes.data(), 100); });
  EXPECT_TRUE(code == 10087 || code == 10088 || code == 10089) << code;
}

TEST_P(CompressedBLOB, HeadersThatDoNotDescribeABlockAreRefused) {
  Bytes data = test::TextBytes(10000);
  TADLBLOBDescriptor descriptor = Written(data);
  std::vector<int64_t> chain = Chain(3);
  // Each round starts from this copy, because the previous one has left a damaged header and a
  // repair behind.
  Bytes sound = Content(FHost);
  struct Damage {
    int Block;
    int Offset;  // in the header
    int32_t Value;
  };
  const Damage damages[] = {
      {1, 0, -5},            // negative compressed size
      {1, 12, 7},            // offset to the next header unlike 20 + compressed size
      {1, 4, 0},             // empty block
      {2, 4, BS + 1},        // more than a block holds
      {1, 4, BS - 1},        // a short block before the last
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(testing::Message() << damage.Block << "/" << damage.Offset);
    FHost.SetPosition(0);
    FHost.WriteBuffer(sound.data(), static_cast<int64_t>(sound.size()));
    uint8_t field[8] = {};
    // In little-endian order the low four bytes of the 64-bit value are also the 32-bit one: -5
    // begins FB FF FF FF. One buffer thus serves both field widths.
    rtl::PutLE<int64_t>(field, damage.Value);
    Poke(chain[damage.Block] + damage.Offset, field, damage.Offset == 12 ? 8 : 4);
    EXPECT_EQ(CodeOf([&] { Open(descriptor); }), 10084);
    // Repair keeps the sound blocks before the damaged one (for a short
    // middle block that is the block itself, now the last).
    auto repaired = Open(descriptor, false, true);
    // A length of BS - 1 is valid for a last block, so repair ends the chain with it and keeps
    // two. In the other rows the damaged block goes too, leaving as many as its index.
    int64_t kept = damage.Value == BS - 1 ? 2 : damage.Block;
    EXPECT_EQ(repaired->BLOBDescriptor().NumBlocks, kept);
    // The shortened header no longer matches the 4096 bytes in its body, so the content is not
    // compared in that case.
    if (damage.Value != BS - 1) {
      EXPECT_EQ(ReadAll(*repaired), Bytes(data.begin(), data.begin() + kept * BS));
    }
  }
}

TEST_P(CompressedBLOB, RepairKeepsTheHeadersBeforeATruncatedChain) {
  Bytes data = test::TextBytes(10000);
  TADLBLOBDescriptor descriptor = Written(data);
  // Cuts the host 10 bytes into the third header, so that header cannot be read whole. Repair then
  // keeps the two full blocks before it.
  FHost.SetSize(Chain(3)[2] + 10);
  EADLException e = test::RaisedBy([&] { Open(descriptor); });
  EXPECT_EQ(e.NativeError(), 10082);
  auto blob = Open(descriptor, false, true);
  EXPECT_EQ(blob->BLOBDescriptor().NumBlocks, 2);
  EXPECT_EQ(blob->Size(), 2 * BS);
  EXPECT_EQ(ReadAll(*blob), Bytes(data.begin(), data.begin() + 2 * BS));
}

INSTANTIATE_TEST_SUITE_P(EveryCodec, CompressedBLOB,
                         ::testing::Values(std::make_tuple(acaZLIB, 0), std::make_tuple(acaZLIB, 1),
                                           std::make_tuple(acaBZIP, 9), std::make_tuple(acaPPM, 4)));

class BLOBStream : public BLOBTest, public ::testing::Test {};

TEST_F(BLOBStream, DescriptorBytes) {
  TADLBLOBDescriptor descriptor = Descriptor(acaBZIP, 7, 0x01020304);
  descriptor.NumBlocks = 0x1122334455667788;
  descriptor.UncompressedSize = -2;
  descriptor.StartPosition = 0x0A0B;
  // The record takes 32 bytes: block size 4, block count, uncompressed size and start 8 each,
  // algorithm and mode 1 each, and two zeros. The 0xEE at either end shows that nothing outside it
  // is written.
  Bytes bytes(34, 0xEE);
  descriptor.SaveToBytes(bytes, 1);
  EXPECT_EQ(bytes, (Bytes{0xEE, 4,    3,    2,    1,    0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22,
                          0x11, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0B, 0x0A, 0,
                          0,    0,    0,    0,    0,    2,    7,    0,    0,    0xEE}));
  TADLBLOBDescriptor loaded = TADLBLOBDescriptor::LoadFromBytes(bytes, 1);
  EXPECT_EQ(loaded.NumBlocks, descriptor.NumBlocks);
  EXPECT_EQ(loaded.UncompressedSize, -2);
  EXPECT_EQ(loaded.CompressionMode, 7);
  // From offset 3 the record would need 35 bytes, but there are 34.
  EXPECT_THROW(TADLBLOBDescriptor::LoadFromBytes(bytes, 3), rtl::ERangeError);
}

TEST_F(BLOBStream, ANewBLOBTakesTheBlockSizeOfItsMode) {
  for (uint8_t mode : {0, 3, 4, 9}) {
    auto blob = Open(Descriptor(acaZLIB, mode, 0), true);
    EXPECT_EQ(blob->BlockSize(), DefaultBLOBBlockSize(mode));
    EXPECT_EQ(blob->BLOBDescriptor().BlockSize, DefaultBLOBBlockSize(mode));
  }
  // A block size of 0 means the default only when creating; an existing BLOB must state its own. A
  // negative one is refused even for a new BLOB.
  EXPECT_EQ(CodeOf([&] { Open(Descriptor(acaZLIB, 1, 0)); }), 10084);
  EXPECT_EQ(CodeOf([&] { Open(Descriptor(acaZLIB, 1, -4), true); }), 10084);
}

TEST_F(BLOBStream, LargeZlibBlocks) {
  Bytes data = test::TextBytes(600000);
  auto blob = Open(Descriptor(acaZLIB, 1, 0), true);
  blob->WriteBuffer(data.data(), 300000);
  // The partial block is already in the host after the write, with no need to close the stream
  // first.
  EXPECT_EQ(blob->BLOBDescriptor().NumBlocks, 1);
  StoredHeader first = HeaderAt(Start);
  EXPECT_EQ(first.UncompressedSize, 300000);
  EXPECT_EQ(first.OffsetToNextHeader, 20 + first.CompressedSize);
  // The first block takes 224288 of these bytes to reach 524288, and the remaining 75712 start the
  // second.
  blob->WriteBuffer(data.data() + 300000, 300000);
  EXPECT_EQ(blob->BLOBDescriptor().NumBlocks, 2);
  std::vector<int64_t> chain = Chain(2);
  EXPECT_EQ(HeaderAt(chain[0]).UncompressedSize, 524288);
  EXPECT_EQ(HeaderAt(chain[1]).UncompressedSize, 75712);
  EXPECT_EQ(ReadAll(*blob), data);

  int64_t hostSize = FHost.Size();
  blob->SetSize(524288);
  EXPECT_EQ(blob->BLOBDescriptor().NumBlocks, 1);
  EXPECT_EQ(FHost.Size(), hostSize);
  blob->SetSize(1000);
  EXPECT_EQ(HeaderAt(Start).UncompressedSize, 1000);
  EXPECT_EQ(FHost.Size(), Start + 20 + HeaderAt(Start).CompressedSize);
}

TEST_F(BLOBStream, AHugeCompressedSizeIsCheckedBeforeReading) {
  auto blob = Open(Descriptor(acaZLIB, 1, 4096), true);
  blob->WriteBuffer("abc", 3);
  TADLBLOBDescriptor descriptor = blob->BLOBDescriptor();
  // Closes the stream before its header is overwritten behind its back.
  blob.reset();
  uint8_t header[20];
  rtl::PutLE<int32_t>(header, 0x7FFFFFF0);
  rtl::PutLE<int32_t>(header + 4, 3);
  rtl::PutLE<uint32_t>(header + 8, 0);
  // The offset agrees with the false size, so the header check at opening passes and the error
  // comes from Read. The sum is 2147483652, too large for 32 bits, hence the int64_t.
  rtl::PutLE<int64_t>(header + 12, 20 + int64_t{0x7FFFFFF0});
  Poke(Start, header, 20);
  blob = Open(descriptor);
  uint8_t bytes[3];
  EXPECT_EQ(CodeOf([&] { blob->Read(bytes, 3); }), 10086);
}

TEST_F(BLOBStream, UncompressedBLOBsLieInTheHostAsTheyAre) {
  auto blob = Open(Descriptor(acaNone, 0, 0), true);
  blob->WriteBuffer("hello world", 11);
  EXPECT_EQ(blob->BLOBDescriptor().UncompressedSize, 11);
  EXPECT_EQ(Content(FHost), Bytes({'p', 'r', 'e', 'f', 'i', 'x', '!', 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o',
                                   'r', 'l', 'd'}));
  blob->Seek(-5, rtl::soEnd);
  char buffer[8] = {};
  // Asks for 8 bytes from position 6 and gets the 5 that are left.
  EXPECT_EQ(blob->Read(buffer, 8), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(blob->Position(), 11);
  blob->SetSize(5);
  EXPECT_EQ(FHost.Size(), Start + 5);
  EXPECT_EQ(blob->CompressionRate(), 0);

  TADLBLOBDescriptor tooLong = blob->BLOBDescriptor();
  // Six bytes from position 7 need a host of 13, and it now holds 12. Repair accepts the declared
  // size instead of cutting it to 5.
  tooLong.UncompressedSize = 6;
  EXPECT_EQ(CodeOf([&] { Open(tooLong); }), 10081);
  EXPECT_EQ(Open(tooLong, false, true)->Size(), 6);
  EXPECT_EQ(ReadAll(*Open(blob->BLOBDescriptor())), (Bytes{'h', 'e', 'l', 'l', 'o'}));
}

// A stored descriptor is checked against the host before any position is
// computed from it: the host here holds 7 bytes of others and 11 of the BLOB.
TEST_F(BLOBStream, DescriptorsOutsideTheHostAreRefused) {
  auto created = Open(Descriptor(acaNone, 0, 0), true);
  created->WriteBuffer("hello world", 11);
  created.reset();
  struct Case {
    uint8_t Algorithm;
    int64_t StartPosition, UncompressedSize;
    bool Repair;
    int32_t Code;
  };
  const Case cases[] = {
      {acaNone, INT64_MAX - 50, 100, false, 10103},  // start + size wraps below the host size
      {acaNone, -1, 5, false, 10103},
      {acaNone, Start, -5, false, 10081},
      {acaNone, Start, -5, true, 10081},
      {acaNone, Start, INT64_MAX, false, 10081},
      {acaZLIB, -20, 0, false, 10103},  // a negative start for the header chain
      {acaZLIB, 100, 0, true, 10103},   // repair would append at 100, growing the host
      {acaZLIB, INT64_MAX, 0, true, 10103},
  };
  for (const Case& c : cases) {
    TADLBLOBDescriptor descriptor = Descriptor(c.Algorithm, 1, 16);
    descriptor.StartPosition = c.StartPosition;
    descriptor.UncompressedSize = c.UncompressedSize;
    // A compressed BLOB needs a block to make the stream look for a header at the start position.
    descriptor.NumBlocks = c.Algorithm == acaNone ? 0 : 1;
    EXPECT_EQ(CodeOf([&] { Open(descriptor, false, c.Repair); }), c.Code) << c.StartPosition;
    // The refusal must come before anything is written, even with repair on.
    EXPECT_EQ(FHost.Size(), Start + 11);
  }
}

TEST_F(BLOBStream, SeeksStopAtTheRangeOfTheBLOB) {
  auto raw = Open(Descriptor(acaNone, 0, 0), true);
  raw->WriteBuffer("hello world", 11);
  EXPECT_EQ(raw->Seek(-3, rtl::soBeginning), 0);  // the prefix is not the BLOB's
  // A position in an uncompressed BLOB is a host position less Start, so the largest is INT64_MAX
  // - 7. Seeking on from there must stop at the limit rather than overflow.
  EXPECT_EQ(raw->Seek(INT64_MAX, rtl::soBeginning), INT64_MAX - Start);
  EXPECT_EQ(raw->Seek(INT64_MAX, rtl::soCurrent), INT64_MAX - Start);
  raw.reset();

  auto blob = Open(Descriptor(acaZLIB, 1, 16), true);
  blob->WriteBuffer("abc", 3);
  // A compressed BLOB's position is not tied to a host position, so the full range is open.
  EXPECT_EQ(blob->Seek(INT64_MAX, rtl::soEnd), INT64_MAX);
  EXPECT_EQ(blob->Seek(INT64_MAX, rtl::soCurrent), INT64_MAX);
  // INT64_MAX + INT64_MIN is -1, which is raised to 0. The read that follows shows the stream
  // still works after the extreme seeks.
  EXPECT_EQ(blob->Seek(INT64_MIN, rtl::soCurrent), 0);
  uint8_t byte = 0;
  EXPECT_EQ(blob->Read(&byte, 1), 1);
  EXPECT_EQ(byte, 'a');
}

}  // namespace
