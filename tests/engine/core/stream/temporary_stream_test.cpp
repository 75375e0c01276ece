/*
 * Checks when a temporary stream leaves memory for a file, and what survives the move. The trigger
 * is SetSize with a value above the limit; writes do not cause it, however far they go. Once on
 * disk the stream stays there, even when cut to a few bytes. Content and position carry over, and
 * the file disappears with the stream.
 */
#include "engine/core/stream/temporary_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "rtl/file/file_system.h"
#include "support/test_streams.h"

namespace {

using namespace adl;
using Bytes = std::vector<uint8_t>;

TEST(TemporaryStream, StaysInMemoryUpToTheLimit) {
  TADLTemporaryStream stream;
  EXPECT_EQ(stream.BlockSize(), 32768);
  EXPECT_EQ(stream.MemoryLimit(), 1048576);
  // Exactly the limit still stays in memory; one byte more would move it.
  stream.SetSize(1048576);
  EXPECT_TRUE(stream.InMemory());
  EXPECT_EQ(stream.FileName(), u"");
  // Writes alone never move it.
  Bytes data = test::NoiseBytes(100000);
  stream.SetPosition(1048576);
  for (int i = 0; i < 15; ++i) stream.WriteBuffer(data.data(), 100000);
  EXPECT_TRUE(stream.InMemory());
  // 1048576 + 15 * 100000.
  EXPECT_EQ(stream.Size(), 2548576);
}

TEST(TemporaryStream, MovesToAFileOnceASizePassesTheLimitAndLeavesNothingBehind) {
  // The set is compared again at the end, so an engine temporary file left behind by this stream
  // would show.
  std::set<std::string> before = test::EngineTempFiles();
  Bytes data = test::NoiseBytes(5000);
  std::u16string fileName;
  {
    TADLTemporaryStream stream;
    stream.WriteBuffer(data.data(), 5000);
    stream.SetPosition(1234);
    stream.SetSize(1048577);
    EXPECT_FALSE(stream.InMemory());
    EXPECT_EQ(stream.MemoryStream(), nullptr);
    ASSERT_NE(stream.FileStream(), nullptr);
    fileName = stream.FileName();
    EXPECT_EQ(fileName, stream.FileStream()->FileName());
    // Only the file that holds the data was made.
    EXPECT_EQ(test::EngineTempFiles().size(), before.size() + 1);
    EXPECT_EQ(stream.Size(), 1048577);
    EXPECT_EQ(stream.Position(), 1234);
    Bytes content = test::Content(stream);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), content.begin()));
    EXPECT_EQ(content.back(), 0);

    stream.SetSize(10);
    EXPECT_FALSE(stream.InMemory());
    EXPECT_EQ(stream.Position(), 10);
  }
  EXPECT_FALSE(rtl::FileExists(fileName));
  EXPECT_EQ(test::EngineTempFiles(), before);
}

TEST(TemporaryStream, TheLimitCanBeLowered) {
  TADLTemporaryStream stream;
  stream.SetMemoryLimit(10);
  stream.WriteBuffer("0123456789abc", 13);
  EXPECT_TRUE(stream.InMemory());
  // Shrinking from 13 to 11 moves it as well: the new size is compared with the limit of 10, not
  // with the old size.
  stream.SetSize(11);
  EXPECT_FALSE(stream.InMemory());
  EXPECT_EQ(stream.Position(), 11);
  EXPECT_EQ(test::Content(stream), Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a'}));
}

// Emptied in memory it keeps its first chunk and the default limit, and is
// written and read as a new one; a stream on disk is not emptied.
TEST(TemporaryStream, EmptiedInMemoryKeepsItsFirstChunkOnly) {
  TADLTemporaryStream stream;
  stream.SetMemoryLimit(8 << 20);
  const Bytes data = test::NoiseBytes(3 << 20);
  stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  // With a single chunk, the later count of 1 would prove nothing.
  ASSERT_GT(stream.MemoryStream()->ChunkCount(), 1);
  ASSERT_TRUE(stream.EmptyInMemory());
  // Valid while the stream is in memory; the SetSize at the end of this test moves it to a file.
  TADLChunkedMemoryStream& memory = *stream.MemoryStream();
  memory.CheckInvariants();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(stream.MemoryLimit(), TemporaryStreamMemoryLimit);
  EXPECT_EQ(memory.ChunkCount(), 1);
  EXPECT_EQ(memory.Capacity(), memory.ChunkSize());
  Bytes read(4);
  EXPECT_EQ(stream.Read(read.data(), 4), 0);
  stream.WriteBuffer("abc", 3);
  memory.CheckInvariants();
  stream.SetPosition(0);
  // Asking for 4 and getting 3 shows that nothing of the old 3 MB follows the new bytes.
  EXPECT_EQ(stream.Read(read.data(), 4), 3);
  EXPECT_EQ(Bytes(read.begin(), read.begin() + 3), (Bytes{'a', 'b', 'c'}));

  // This moves to a file because emptying put the default limit back; under the 8 MB set above it
  // would have stayed in memory.
  stream.SetSize(TemporaryStreamMemoryLimit + 1);
  ASSERT_FALSE(stream.InMemory());
  EXPECT_FALSE(stream.EmptyInMemory());
  EXPECT_EQ(stream.Size(), TemporaryStreamMemoryLimit + 1);
}

}  // namespace
