/*
 * Hands out blocks from a region's free list, which is threaded through the free blocks
 * themselves, and carves new ones from the region's tail only when that list is empty. Take works
 * from FFirstWithRoom, which Take and Give both keep at the lowest region with a free block. Give
 * finds a block's region from its address alone. RegionOf and LowestWithRoom take no lock: their
 * callers hold FSync.
 */
#include "engine/core/system/block_pool.h"

#include "rtl/base/assert.h"
#include "rtl/base/system.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ADL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ADL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ADL_POISON(address, size) ((void)(address), (void)(size))
#define ADL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace adl {

// A free block holds the address of the next free one in its first bytes.
struct TADLBlockPool::TRegion {
  uint8_t* Base = nullptr;
  void* FreeList = nullptr;
  std::size_t Carved = 0;     // blocks handed out at least once
  std::size_t FreeCount = 0;  // blocks not taken, carved or not
};

// The division rounds down, so a remainder at a region's end is never used: blocks of 3000 bytes
// fit 699 times into 2097152, leaving 152.
TADLBlockPool::TADLBlockPool(std::size_t blockSize)
    : FBlockSize(blockSize), FBlocksPerRegion(rtl::HugeRegionSize / blockSize) {
  ADL_ASSERT(blockSize >= sizeof(void*) && FBlocksPerRegion > 0);
}

TADLBlockPool::~TADLBlockPool() {
  for (auto& entry : FRegions) {
    // The poison marks addresses, not the mapping, so it is lifted before the range goes back and
    // may be mapped for something else.
    ADL_UNPOISON(entry.second->Base, rtl::HugeRegionSize);
    rtl::FreeHugeRegion(entry.second->Base);
  }
}

void* TADLBlockPool::Take(bool& fresh) {
  std::lock_guard lock(FSync);
  TRegion* region = FFirstWithRoom;
  if (region == nullptr) {
    auto* base = static_cast<uint8_t*>(rtl::AllocHugeRegion());
    // Nothing has changed yet, so a failed mapping leaves the pool as it was; fresh is not set.
    if (base == nullptr) return nullptr;
    ADL_POISON(base, rtl::HugeRegionSize);
    auto owned = std::make_unique<TRegion>();
    owned->Base = base;
    owned->FreeCount = FBlocksPerRegion;
    region = owned.get();
    FRegions.emplace(reinterpret_cast<uintptr_t>(base), std::move(owned));
    // The span only widens; releasing a region does not narrow it.
    FLowest = std::min(FLowest.load(), reinterpret_cast<uintptr_t>(base));
    FHighest = std::max(FHighest.load(), reinterpret_cast<uintptr_t>(base) + rtl::HugeRegionSize);
    FFirstWithRoom = region;
  }
  void* block = region->FreeList;
  fresh = block == nullptr;
  if (block != nullptr) {
    // Must precede the read of the link, which lies inside the poisoned block.
    ADL_UNPOISON(block, FBlockSize);
    region->FreeList = *static_cast<void**>(block);
  } else {
    block = region->Base + region->Carved * FBlockSize;
    ++region->Carved;
    ADL_UNPOISON(block, FBlockSize);
  }
  --region->FreeCount;
  ++FTakenCount;
  // The regions below this one are full.
  if (region->FreeCount == 0) FFirstWithRoom = LowestWithRoom(reinterpret_cast<uintptr_t>(region->Base) + 1);
  return block;
}

void TADLBlockPool::Give(void* block) {
  std::lock_guard lock(FSync);
  TRegion* region = RegionOf(block);
  ADL_ASSERT(region != nullptr);
  *static_cast<void**>(block) = region->FreeList;
  region->FreeList = block;
  // Poisoned only after the link has been written into the block.
  ADL_POISON(block, FBlockSize);
  ++region->FreeCount;
  --FTakenCount;
  if (FFirstWithRoom == nullptr || region->Base < FFirstWithRoom->Base) FFirstWithRoom = region;
  if (region->FreeCount < FBlocksPerRegion) return;
  // Wholly free: kept when it is the only such region, for the next change.
  bool another = false;
  // The region just emptied is the one released when another is already wholly free, whichever
  // lies lower.
  for (const auto& entry : FRegions)
    another |= entry.second.get() != region && entry.second->FreeCount == FBlocksPerRegion;
  if (!another) return;
  ADL_UNPOISON(region->Base, rtl::HugeRegionSize);
  rtl::FreeHugeRegion(region->Base);
  FRegions.erase(reinterpret_cast<uintptr_t>(region->Base));
  // Runs after the erase, so that the search cannot return the region just released.
  if (FFirstWithRoom == region) FFirstWithRoom = LowestWithRoom(0);
}

bool TADLBlockPool::Owns(const void* address) const {
  const auto at = reinterpret_cast<uintptr_t>(address);
  // Being inside the span proves nothing, as it may have gaps between regions; the map decides
  // under the mutex.
  if (at < FLowest.load(std::memory_order_relaxed) || at >= FHighest.load(std::memory_order_relaxed)) return false;
  std::lock_guard lock(FSync);
  return RegionOf(address) != nullptr;
}

TADLBlockPool::TRegion* TADLBlockPool::LowestWithRoom(uintptr_t from) const {
  for (auto it = FRegions.lower_bound(from); it != FRegions.end(); ++it)
    if (it->second->FreeCount > 0) return it->second.get();
  return nullptr;
}

TADLBlockPool::TRegion* TADLBlockPool::RegionOf(const void* address) const {
  // Works because a region's base is a multiple of its power-of-two size: in a 2 MB region,
  // 0x40212345 gives 0x40200000.
  const uintptr_t base = reinterpret_cast<uintptr_t>(address) & ~(uintptr_t{rtl::HugeRegionSize} - 1);
  auto it = FRegions.find(base);
  return it == FRegions.end() ? nullptr : it->second.get();
}

int64_t TADLBlockPool::RegionCount() const {
  std::lock_guard lock(FSync);
  return static_cast<int64_t>(FRegions.size());
}

int64_t TADLBlockPool::TakenCount() const {
  std::lock_guard lock(FSync);
  return FTakenCount;
}

void TADLBlockPool::CheckInvariants() const {
  std::lock_guard lock(FSync);
  int64_t taken = 0;
  int32_t whollyFree = 0;
  for (const auto& entry : FRegions) {
    const TRegion* region = entry.second.get();
    ADL_ASSERT(region->Carved <= FBlocksPerRegion && region->FreeCount <= FBlocksPerRegion);
    std::size_t listed = 0;
    for (void* block = region->FreeList; block != nullptr; ++listed) {
      ADL_ASSERT(RegionOf(block) == region);
      // Only the link's bytes are opened, and they are closed again before moving on.
      ADL_UNPOISON(block, sizeof(void*));
      void* next = *static_cast<void**>(block);
      ADL_POISON(block, sizeof(void*));
      block = next;
    }
    // With 512 blocks per region, 10 carved and 3 of them listed, 3 + 502 gives 505 free, so 7
    // count as taken.
    ADL_ASSERT(listed + (FBlocksPerRegion - region->Carved) == region->FreeCount);
    taken += static_cast<int64_t>(FBlocksPerRegion - region->FreeCount);
    if (region->FreeCount == FBlocksPerRegion) ++whollyFree;
  }
  ADL_ASSERT(taken == FTakenCount);
  ADL_ASSERT(whollyFree <= 1);
  ADL_ASSERT(FFirstWithRoom == LowestWithRoom(0));
}

}  // namespace adl

// The library compiles its sources in batches: the macros end with this file.
#undef ADL_POISON
#undef ADL_UNPOISON
