// TADLMemoryManager: the allocator every engine buffer comes from, reached
// through EngineMemoryManager.
//
// Each block carries a 9-byte header (requested size, allocator kind, guard
// 0xACCACCAC) and a 4-byte trailer guard 0xACCEACCE, so that a foreign
// pointer is refused ("Invalid pointer") and a write past the end is
// reported when the block is freed (30137, after freeing it). The manager
// keeps the total of the requested sizes, its peak and call counters, and may
// refuse allocations beyond a limit (30004). Any thread may allocate and free.
//
// Blocks of a size taken by the thousand (page buffers) may come from a
// pool of that size instead of the C heap (AllocPooledMem, see
// block_pool.h); they have the same header and trailer, and every call
// here takes them as it takes the others.
//
// InitMemoryManager/DoneMemoryManager are called by each engine module's
// start and stop; the first creates EngineMemoryManager, the last frees it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/core/sync/read_write_lock.h"

namespace adl {

class TADLBlockPool;

class TADLMemoryManager {
public:
  TADLMemoryManager();
  explicit TADLMemoryManager(int64_t maxMemorySize);
  ~TADLMemoryManager();
  TADLMemoryManager(const TADLMemoryManager&) = delete;
  TADLMemoryManager& operator=(const TADLMemoryManager&) = delete;

  // bufferSize bytes, uninitialised (GetMem) or zero-filled (AllocMem).
  void* GetMem(int64_t bufferSize);
  void* AllocMem(int64_t bufferSize);
  // AllocMem from the pool of blocks of this size (from the heap when the
  // size is beyond MaxPooledSize or the pool has no memory). A few sizes
  // at most are pooled; further sizes come from the heap.
  void* AllocPooledMem(int64_t bufferSize);
  static constexpr int64_t MaxPooledSize = 65536;
  // Heap blocks of this size or more lie on huge pages where the system
  // gives them; LargeBlockSize bytes of data fill one exactly (the header
  // and trailer included), the size for buffers made of many such blocks.
  static constexpr std::size_t HugePageSize = std::size_t{2} << 20;
  static constexpr int64_t LargeBlockSize = static_cast<int64_t>(HugePageSize) - 13;
  void FreeAndNilMem(void*& buffer);
  // Resizes the block to bufferSize bytes, in place where the C heap can,
  // with the old content; with clearTail the bytes added by growing are
  // zero; the block may move. Every failure comes as
  // 30014 with the inner message.
  void ReallocMem(void*& buffer, int64_t bufferSize, bool clearTail);
  void ReallocMemAndClearTail(void*& buffer, int64_t bufferSize) { ReallocMem(buffer, bufferSize, true); }
  // The requested size of a block; 0 for nullptr.
  int64_t GetMemoryBufferSize(const void* buffer) const;
  // Available physical memory, at most MaxMemorySize when a limit is set.
  int64_t GetFreeMemorySize();

  int64_t MaxMemorySize() const { return FMaxMemorySize; }
  int64_t TotalMemAllocated() const { return FTotalMemAllocated; }
  int64_t MaxMemAllocated() const { return FMaxMemAllocated; }
  int64_t AllocMemCallCount() const { return FAllocMemCallCount; }
  int64_t GetMemCallCount() const { return FGetMemCallCount; }
  int64_t FreeMemCallCount() const { return FFreeMemCallCount; }
  int64_t ReallocMemCallCount() const { return FReallocMemCallCount; }
  // Blocks given out and not yet freed.
  int64_t BlockCount() const { return FBlockCount; }

  // Blocks taken from the pools and not yet freed.
  int64_t PooledBlockCount() const;

  // Checks (ADL_ASSERT) that the total of the live blocks' sizes is at least
  // their count (every block has a byte at least) and at most its peak, and
  // the pools' invariants.
  void CheckInvariants() const;

private:
  void* InternalGetMem(int64_t bufferSize);
  // Allocates (block nullptr) or resizes a whole block of bufferSize bytes
  // of data and writes its header and trailer; the block is left as it was
  // when this raises.
  uint8_t* ResizeBlock(uint8_t* block, int64_t bufferSize);
  // Frees the block; reports whether its trailer guard was intact.
  bool InternalFree(void* buffer, int32_t invalidPointerCode);
  // 30286 for 0 bytes, 30004 beyond the limit.
  void CheckLimit(int64_t bufferSize) const;
  // Counts a new block of bufferSize and returns its data.
  void* CountNewBlock(uint8_t* block, int64_t bufferSize);
  // The pool a block lies in, or nullptr for a heap block.
  TADLBlockPool* PoolOf(const void* block) const;
  // The pool for whole blocks of blockSize bytes, made on first use;
  // nullptr when every slot holds a pool of another size.
  TADLBlockPool* PoolFor(std::size_t blockSize);

  int64_t FMaxMemorySize = 0;  // 0: no limit
  std::atomic<int64_t> FTotalMemAllocated{0};
  std::atomic<int64_t> FMaxMemAllocated{0};
  std::atomic<int64_t> FFreeSystemMemorySize{0};
  std::atomic<int64_t> FAllocMemCallCount{0};
  std::atomic<int64_t> FGetMemCallCount{0};
  std::atomic<int64_t> FFreeMemCallCount{0};
  std::atomic<int64_t> FReallocMemCallCount{0};
  std::atomic<int64_t> FBlockCount{0};
  // Keeps the total, its peak and the block count consistent with each other.
  mutable TADLReadWriteThreadSyncBySingleCriticalSection FThreadSync;
  // Set once each, under FPoolsSync, and read without it.
  static constexpr std::size_t PoolSlots = 4;
  std::array<std::atomic<TADLBlockPool*>, PoolSlots> FPools{};
  std::array<std::unique_ptr<TADLBlockPool>, PoolSlots> FOwnedPools;
  std::mutex FPoolsSync;
};

// Owns one block of EngineMemoryManager for a scope or an object's life.
// With wipe set the block is zeroed before it goes back (buffers that held
// decrypted data). An overrun found when the owner goes is dropped, since
// destructors never throw; Free reports it.
class TADLMemoryBlock {
public:
  TADLMemoryBlock() = default;
  // size bytes, zero-filled when asked.
  explicit TADLMemoryBlock(int64_t size, bool zeroed = false, bool wipe = false);
  ~TADLMemoryBlock();
  TADLMemoryBlock(TADLMemoryBlock&& other) noexcept
      : FData(std::exchange(other.FData, nullptr)), FWipe(other.FWipe) {}
  // Frees the block held before.
  TADLMemoryBlock& operator=(TADLMemoryBlock&& other);

  uint8_t* Data() const { return FData; }
  // Hands the block over to the caller, who frees it through
  // EngineMemoryManager (or gives it to an owner that does).
  uint8_t* Release() { return std::exchange(FData, nullptr); }
  // Gives the block back now (nothing when there is none).
  void Free();

private:
  uint8_t* FData = nullptr;
  bool FWipe = false;
};

// The engine's one manager, from the first InitMemoryManager to the last
// DoneMemoryManager; nullptr outside.
inline TADLMemoryManager* EngineMemoryManager = nullptr;

// Takes a reference; the first creates EngineMemoryManager and sets
// MaxMemoryPageCount from the free memory.
void InitMemoryManager();
// Drops a reference; the last frees EngineMemoryManager.
void DoneMemoryManager();

// Growth step for a buffer of `size` bytes.
int64_t CalcReallocDelta(int64_t size);
// Copies count bytes; overlapping ranges come out right.
void ADLMove(const void* source, void* dest, int32_t count);

}  // namespace adl
