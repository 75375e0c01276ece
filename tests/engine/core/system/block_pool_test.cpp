#include "engine/core/system/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "engine/core/system/memory_manager.h"
#include "rtl/base/system.h"
#include "support/raised_error.h"

namespace {

using namespace adl;
using test::RaisedBy;

constexpr std::size_t BlockSize = 4160;
const std::size_t PerRegion = rtl::HugeRegionSize / BlockSize;

uintptr_t RegionBase(const void* block) {
  return reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{rtl::HugeRegionSize} - 1);
}

TEST(BlockPool, BlocksAreDistinctReusedFromTheLowestRegionAndEmptyRegionsGoBack) {
  TADLBlockPool pool(BlockSize);
  std::vector<void*> blocks;
  std::set<uintptr_t> regions;
  bool fresh = false;
  for (std::size_t i = 0; i < 2 * PerRegion + 1; ++i) {
    blocks.push_back(pool.Take(fresh));
    ASSERT_NE(blocks.back(), nullptr);
    EXPECT_TRUE(fresh);
    const auto* bytes = static_cast<const uint8_t*>(blocks.back());
    ASSERT_TRUE(std::all_of(bytes, bytes + BlockSize, [](uint8_t b) { return b == 0; }));
    std::memset(blocks.back(), 0x5A, BlockSize);
    EXPECT_TRUE(pool.Owns(blocks.back()));
    regions.insert(RegionBase(blocks.back()));
  }
  pool.CheckInvariants();
  EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
  EXPECT_EQ(pool.RegionCount(), 3);
  EXPECT_EQ(regions.size(), 3u);
  EXPECT_EQ(pool.TakenCount(), static_cast<int64_t>(blocks.size()));

  // A block given back in the lowest region is the next one taken, before
  // the room left in the highest.
  const uintptr_t lowest = *regions.begin();
  std::size_t inLowest = 0;
  while (RegionBase(blocks[inLowest]) != lowest) ++inLowest;
  void* freed = blocks[inLowest];
  pool.Give(freed);
  pool.CheckInvariants();
  EXPECT_EQ(pool.Take(fresh), freed);
  EXPECT_FALSE(fresh);
  pool.CheckInvariants();

  // Emptying every region keeps one of them for the next large change.
  for (void* block : blocks) {
    pool.Give(block);
    pool.CheckInvariants();
  }
  EXPECT_EQ(pool.TakenCount(), 0);
  EXPECT_EQ(pool.RegionCount(), 1);
  void* again = pool.Take(fresh);
  EXPECT_EQ(pool.RegionCount(), 1);
  pool.Give(again);

  int onStack = 0;
  EXPECT_FALSE(pool.Owns(&onStack));
  std::vector<uint8_t> onHeap(BlockSize);
  EXPECT_FALSE(pool.Owns(onHeap.data()));
}

TEST(BlockPool, PooledMemoryIsAnyOtherBlockToTheManager) {
  TADLMemoryManager mm;
  void* first = mm.AllocPooledMem(4096);
  std::memset(first, 0xA5, 4096);
  mm.FreeAndNilMem(first);
  // A block used before comes back zeroed, framed like a heap block.
  auto* p = static_cast<uint8_t*>(mm.AllocPooledMem(4096));
  mm.CheckInvariants();
  EXPECT_EQ(mm.PooledBlockCount(), 1);
  const uint8_t header[9] = {0x00, 0x10, 0, 0, 2, 0xAC, 0xCC, 0xCA, 0xAC};
  EXPECT_EQ(std::memcmp(p - 9, header, 9), 0);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(mm.GetMemoryBufferSize(p), 4096);
  EXPECT_EQ(mm.TotalMemAllocated(), 4096);
  EXPECT_EQ(mm.AllocMemCallCount(), 2);

  // Growing moves it to the heap with its content.
  p[4095] = 7;
  void* grown = p;
  mm.ReallocMem(grown, 6000, true);
  mm.CheckInvariants();
  EXPECT_EQ(mm.PooledBlockCount(), 0);
  EXPECT_EQ(static_cast<uint8_t*>(grown)[4095], 7);
  EXPECT_EQ(static_cast<uint8_t*>(grown)[5999], 0);
  EXPECT_EQ(mm.TotalMemAllocated(), 6000);
  mm.FreeAndNilMem(grown);

  // An overrun of a pooled block is reported as for any block.
  void* overrun = mm.AllocPooledMem(4096);
  static_cast<uint8_t*>(overrun)[4096] = 0;
  EXPECT_EQ(RaisedBy([&] { mm.FreeAndNilMem(overrun); }).NativeError(), 30137);
  EXPECT_EQ(mm.PooledBlockCount(), 0);

  // Sizes beyond the pooled ones come from the heap; limits hold for both.
  void* large = mm.AllocPooledMem(TADLMemoryManager::MaxPooledSize + 1);
  EXPECT_EQ(mm.PooledBlockCount(), 0);
  mm.FreeAndNilMem(large);
  TADLMemoryManager limited(6000);
  void* kept = limited.AllocPooledMem(4096);
  EXPECT_EQ(RaisedBy([&] { limited.AllocPooledMem(4096); }).NativeError(), 30004);
  EXPECT_EQ(limited.PooledBlockCount(), 1);
  limited.FreeAndNilMem(kept);
  EXPECT_EQ(mm.TotalMemAllocated(), 0);
  EXPECT_EQ(mm.BlockCount(), 0);
  mm.CheckInvariants();
  limited.CheckInvariants();
}

}  // namespace
