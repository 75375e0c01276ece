// The cursor's BLOB stream: reads and seeks pass to the compressed stream it
// wraps; a read-only stream refuses writes and size changes and stays
// unmodified; a writable one marks the wrapped stream, which is what the
// table data stores.
#include "engine/core/stream/local_blob_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/stream/memory_stream.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

class LocalBLOBStreamTest : public ::testing::Test {
protected:
  // A stream over a value holding text, compressed with ZLIB in blocks of 8.
  std::unique_ptr<TADLLocalBLOBStream> Open(TADLBLOBOpenMode mode, const std::string& text) {
    TADLBLOBDescriptor descriptor;
    descriptor.BlockSize = 8;
    descriptor.CompressionAlgorithm = 1;
    descriptor.CompressionMode = 6;
    auto writer = std::make_unique<TADLCompressedBLOBStream>(FHost, descriptor, true, false);
    writer->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    auto value = std::make_unique<TADLCompressedBLOBStream>(FHost, writer->BLOBDescriptor(), false, false);
    return std::make_unique<TADLLocalBLOBStream>(std::move(value), nullptr, mode, 3);
  }
  static std::string ReadAll(TADLStream& stream) {
    std::string text(static_cast<std::size_t>(stream.Size()), '\0');
    stream.Seek(0, rtl::soBeginning);
    stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
    return text;
  }

  TADLMemoryStream FHost;
};

TEST_F(LocalBLOBStreamTest, AReadOnlyStreamReadsAndRefusesChanges) {
  auto stream = Open(bomRead, "a value of twenty-six bytes");
  EXPECT_EQ(stream->FieldNo(), 3);
  EXPECT_EQ(ReadAll(*stream), "a value of twenty-six bytes");
  EXPECT_EQ(stream->Seek(-5, rtl::soEnd), stream->Size() - 5);
  char tail[5];
  EXPECT_EQ(stream->Read(tail, 5), 5);
  EXPECT_EQ(std::string(tail, 5), "bytes");
  EXPECT_EQ(CodeOf([&] { stream->Write("x", 1); }), 10115);
  EXPECT_EQ(CodeOf([&] { stream->SetSize(0); }), 10116);
  EXPECT_FALSE(stream->Modified());
  EXPECT_FALSE(stream->TemporaryStream().Modified());
  EXPECT_EQ(ReadAll(*stream), "a value of twenty-six bytes");
}

TEST_F(LocalBLOBStreamTest, WritesAndSizeChangesMarkTheWrappedStream) {
  for (TADLBLOBOpenMode mode : {bomWrite, bomReadWrite}) {
    SCOPED_TRACE(mode);
    auto stream = Open(mode, "0123456789");
    stream->Seek(0, rtl::soEnd);
    stream->WriteBuffer("abcdefghij", 10);
    EXPECT_TRUE(stream->Modified());
    EXPECT_TRUE(stream->TemporaryStream().Modified());
    EXPECT_EQ(ReadAll(*stream), "0123456789abcdefghij");
    stream->SetSize(4);
    EXPECT_EQ(ReadAll(*stream), "0123");
    EXPECT_EQ(stream->TemporaryStream().BLOBDescriptor().UncompressedSize, 4);
    stream->TemporaryStream().CheckInvariants();
  }
}

}  // namespace
}  // namespace adl
