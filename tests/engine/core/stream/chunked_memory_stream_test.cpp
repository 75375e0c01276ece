#include "engine/core/stream/chunked_memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/system/memory_manager.h"
#include "support/test_streams.h"

namespace {

using namespace adl;
using Bytes = std::vector<uint8_t>;

TEST(ChunkedMemoryStream, TheFirstChunkGrowsToNeedThenWholeChunksAreAdded) {
  TADLChunkedMemoryStream stream(4096);
  stream.WriteBuffer("0123456789", 10);
  EXPECT_EQ(stream.Capacity(), 1024);
  struct Step {
    int64_t NewSize;
    int64_t ChunkCount;
    int64_t Capacity;
  };
  // Doubling up to one chunk, then whole chunks; shrinking frees the chunks
  // wholly past the end and keeps a lone first chunk as it is.
  const Step steps[] = {{1500, 1, 2048}, {3000, 1, 4096}, {4097, 2, 8192}, {12289, 4, 16384},
                        {8192, 2, 8192}, {5000, 2, 8192}, {100, 1, 4096}, {0, 0, 0}, {10, 1, 1024}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.NewSize);
    stream.SetSize(step.NewSize);
    EXPECT_EQ(stream.Size(), step.NewSize);
    EXPECT_EQ(stream.ChunkCount(), step.ChunkCount);
    EXPECT_EQ(stream.Capacity(), step.Capacity);
    stream.CheckInvariants();
  }
}

// Random writes, reads and size changes against a plain byte vector, over
// chunks of 64 bytes so that nearly every transfer crosses an edge.
TEST(ChunkedMemoryStream, KeepsItsContentAcrossChunkEdgesAndSizeChanges) {
  const int64_t blocksBefore = EngineMemoryManager->BlockCount();
  {
    TADLChunkedMemoryStream stream(64);
    Bytes model;
    std::mt19937 random(7);
    auto upTo = [&](int64_t n) { return std::uniform_int_distribution<int64_t>(0, n)(random); };
    for (int i = 0; i < 3000; ++i) {
      const int64_t size = static_cast<int64_t>(model.size());
      switch (upTo(3)) {
        case 0:
        case 1: {  // a write that may run past the end (never leaving a gap)
          const int64_t at = upTo(size);
          const Bytes data = test::NoiseBytes(static_cast<std::size_t>(upTo(300)), static_cast<uint32_t>(i));
          stream.SetPosition(at);
          stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
          model.resize(std::max(model.size(), static_cast<std::size_t>(at) + data.size()));
          std::copy(data.begin(), data.end(), model.begin() + at);
          ASSERT_EQ(stream.Position(), at + static_cast<int64_t>(data.size()));
          break;
        }
        case 2: {  // a read that may stop at the end
          const int64_t at = upTo(size);
          Bytes read(static_cast<std::size_t>(upTo(300)));
          stream.SetPosition(at);
          const int64_t n = stream.Read(read.data(), static_cast<int64_t>(read.size()));
          ASSERT_EQ(n, std::min<int64_t>(static_cast<int64_t>(read.size()), size - at));
          ASSERT_TRUE(std::equal(read.begin(), read.begin() + n, model.begin() + at));
          break;
        }
        default: {  // a size change, the grown bytes then written
          const int64_t newSize = upTo(std::min<int64_t>(size * 2 + 100, 4000));
          stream.SetPosition(size);
          stream.SetSize(newSize);
          ASSERT_EQ(stream.Position(), std::min(size, newSize));
          model.resize(static_cast<std::size_t>(newSize), 0xAB);
          if (newSize > size) {
            const Bytes fill(static_cast<std::size_t>(newSize - size), 0xAB);
            stream.WriteBuffer(fill.data(), static_cast<int64_t>(fill.size()));
          }
          break;
        }
      }
      ASSERT_EQ(stream.Size(), static_cast<int64_t>(model.size()));
      stream.CheckInvariants();
    }
    EXPECT_EQ(test::Content(stream), model);
  }
  // Every chunk went back to the memory manager.
  EXPECT_EQ(EngineMemoryManager->BlockCount(), blocksBefore);
}

TEST(ChunkedMemoryStream, ContiguousBytesLieWithinOneChunkOfContent) {
  TADLChunkedMemoryStream stream(64);
  const Bytes data = test::NoiseBytes(200);
  stream.WriteBuffer(data.data(), 200);
  struct Case {
    int64_t Position;
    int64_t Count;
    bool InPlace;
  };
  const Case cases[] = {{0, 64, true},  {10, 20, true},  {64, 64, true},    {63, 2, false}, {192, 8, true},
                        {192, 9, false},  {-1, 1, false}, {200, 0, false}, {0, 200, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Position << "+" << c.Count);
    const uint8_t* bytes = stream.Contiguous(c.Position, c.Count);
    ASSERT_EQ(bytes != nullptr, c.InPlace);
    if (bytes != nullptr) {
      EXPECT_EQ(std::memcmp(bytes, data.data() + c.Position, static_cast<std::size_t>(c.Count)), 0);
    }
  }
}

}  // namespace
