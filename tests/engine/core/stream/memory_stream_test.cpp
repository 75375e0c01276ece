#include "engine/core/stream/memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/system/memory_manager.h"
#include "support/test_streams.h"

namespace {

using namespace adl;

TEST(MemoryStream, CapacityGrowsBySteps) {
  TADLMemoryStream stream;
  stream.WriteBuffer("0123456789", 10);
  EXPECT_EQ(stream.BufferSize(), 1024);
  struct Step {
    int64_t NewSize;
    int64_t Capacity;
    int32_t FastReallocCount;
  };
  // Grow past the capacity (one step of 1024), shrink by less than a step
  // (kept), grow within it (absorbed), shrink by a step or more (exact).
  const Step steps[] = {{2000, 2048, 0}, {1500, 2048, 0}, {1800, 2048, 1}, {500, 500, 0}, {2001, 2004, 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.NewSize);
    stream.SetSize(step.NewSize);
    EXPECT_EQ(stream.Size(), step.NewSize);
    EXPECT_EQ(stream.BufferSize(), step.Capacity);
    EXPECT_EQ(stream.FastReallocCount(), step.FastReallocCount);
    EXPECT_EQ(EngineMemoryManager->GetMemoryBufferSize(stream.Buffer()), step.Capacity);
  }
  // From 500 bytes the step is 1024, but 1501 more were asked: rounded to 4.
  EXPECT_EQ(stream.ReallocDelta(), 1504);
  EXPECT_EQ(std::memcmp(stream.Buffer(), "0123456789", 10), 0);
}

TEST(MemoryStream, LargeCapacityGrowsByHalfItself) {
  TADLMemoryStream stream;
  stream.SetSize(int64_t{8} << 20);
  EXPECT_EQ(stream.BufferSize(), int64_t{8} << 20);
  // The band step at 8 MB is 1 MB; half the capacity is more.
  stream.SetSize((int64_t{8} << 20) + 1);
  EXPECT_EQ(stream.BufferSize(), int64_t{12} << 20);
  // A request beyond that is taken as it is.
  stream.SetSize(int64_t{30} << 20);
  EXPECT_EQ(stream.BufferSize(), int64_t{30} << 20);
}

TEST(MemoryStream, WritingPastTheEndGrows) {
  TADLMemoryStream stream;
  stream.SetPosition(3000);
  stream.WriteBuffer("xy", 2);
  EXPECT_EQ(stream.Size(), 3002);
  EXPECT_EQ(stream.Position(), 3002);
  EXPECT_EQ(std::memcmp(stream.Buffer() + 3000, "xy", 2), 0);
}

TEST(MemoryStream, TakesOverAnEngineBlockAndFreesIt) {
  int64_t before = EngineMemoryManager->TotalMemAllocated();
  {
    void* block = EngineMemoryManager->GetMem(64);
    std::memset(block, 'a', 64);
    TADLMemoryStream stream(block, -1);
    EXPECT_EQ(stream.Size(), 64);
    EXPECT_EQ(stream.BufferSize(), 64);
    EXPECT_EQ(stream.Position(), 0);
    stream.SetSize(0);
    EXPECT_EQ(stream.Buffer(), nullptr);
    EXPECT_EQ(EngineMemoryManager->TotalMemAllocated(), before);
    stream.WriteBuffer("b", 1);
  }
  EXPECT_EQ(EngineMemoryManager->TotalMemAllocated(), before);

  void* mine = EngineMemoryManager->GetMem(16);
  void* other = EngineMemoryManager->GetMem(8);
  {
    TADLMemoryStream stream(mine, 16);
    stream.SetBuffer(other, 8);
    EXPECT_EQ(stream.Size(), 8);
    EXPECT_EQ(stream.Buffer(), other);
  }
  // The first block stayed with the caller.
  EngineMemoryManager->FreeAndNilMem(mine);
  EXPECT_EQ(EngineMemoryManager->TotalMemAllocated(), before);
}

}  // namespace
