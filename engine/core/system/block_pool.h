// TADLBlockPool: blocks of one size carved from 2 MB regions of the pool's
// own (rtl::AllocHugeRegion), for the page buffers a large change allocates
// by the thousand. From the C heap each such buffer costs a page fault or
// two when first touched; a region the system backs with a huge page costs
// one for some five hundred of them, and a freed block is used again before
// a region is carved further.
//
// A block is taken from the region at the lowest address that has a free
// one, so that the pool packs its live blocks into as few regions as it can;
// a region whose blocks are all free is given back to the system, except
// one kept for the next large change. Any thread may take and give; one
// mutex guards the pool.
//
// Under AddressSanitizer the free blocks and the uncarved rest of each
// region are poisoned, so that a use after free is reported as for the heap.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace adl {

class TADLBlockPool {
public:
  // blockSize is at least a pointer's size and at most a region's size.
  explicit TADLBlockPool(std::size_t blockSize);
  // Gives every region back; blocks still taken are lost with them.
  ~TADLBlockPool();
  TADLBlockPool(const TADLBlockPool&) = delete;
  TADLBlockPool& operator=(const TADLBlockPool&) = delete;

  std::size_t BlockSize() const { return FBlockSize; }
  // An uninitialised block, or nullptr when no region can be mapped; fresh
  // tells whether it was never handed out before, and so still holds the
  // zeros the region was mapped with.
  void* Take(bool& fresh);
  // A block Take gave.
  void Give(void* block);
  // Whether the address lies in one of the pool's regions. Cheap for
  // addresses outside the span of all regions (most heap blocks).
  bool Owns(const void* address) const;

  int64_t RegionCount() const;
  int64_t TakenCount() const;
  // Each region's free list and carved part add up to its free count, the
  // taken counts add up, at most one region is wholly free.
  void CheckInvariants() const;

private:
  struct TRegion;
  TRegion* RegionOf(const void* address) const;
  // The region at the lowest base from `from` up with a free block.
  TRegion* LowestWithRoom(uintptr_t from) const;

  const std::size_t FBlockSize;
  const std::size_t FBlocksPerRegion;
  mutable std::mutex FSync;
  // By base address.
  std::map<uintptr_t, std::unique_ptr<TRegion>> FRegions;
  // LowestWithRoom(0), kept up to date as blocks come and go.
  TRegion* FFirstWithRoom = nullptr;
  int64_t FTakenCount = 0;
  // The span of all regions, read without the mutex by Owns.
  std::atomic<uintptr_t> FLowest{UINTPTR_MAX};
  std::atomic<uintptr_t> FHighest{0};
};

}  // namespace adl
