#include "engine/core/system/memory_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/mman.h>

#include "engine/core/error/exception.h"
#include "engine/core/system/block_pool.h"
#include "engine/core/system/constants.h"
#include "engine/core/error/messages.h"
#include "rtl/text/code_page.h"
#include "rtl/base/assert.h"
#include "rtl/base/little_endian.h"
#include "rtl/base/system.h"

namespace adl {
namespace {

// Block layout: size (4) | kind (1) | header guard (4) | data | trailer guard (4).
// An in-memory header, never stored: read with the unchecked rtl::GetLE
// because a caller's pointer carries no span; the guard is what checks it.
constexpr int64_t SizeOffset = 0;
constexpr int64_t KindOffset = 4;
constexpr int64_t GuardOffset = 5;
constexpr int64_t HeaderSize = 9;
constexpr int64_t Overhead = HeaderSize + 4;
static_assert(TADLMemoryManager::LargeBlockSize + Overhead == static_cast<int64_t>(TADLMemoryManager::HugePageSize));
constexpr uint32_t HeaderGuard = 0xACCACCAC;
constexpr uint32_t TrailerGuard = 0xACCEACCE;

// Which system allocator the original bands name: 0 the runtime heap, 2 the
// system's fixed global memory. Both map onto the C heap here; the kind is
// still recorded so the header reads the same.
constexpr uint8_t RuntimeHeap = 0;
constexpr uint8_t GlobalMemory = 2;

uint8_t AllocatorKindFor(int64_t totalSize) {
  if (totalSize <= 726) return RuntimeHeap;
  if (totalSize <= 64500) return GlobalMemory;
  if (totalSize <= 1048576) return RuntimeHeap;
  return GlobalMemory;
}

uint8_t* BlockOf(const void* buffer) {
  return const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)) - HeaderSize;
}

bool HasHeaderGuard(const void* buffer) {
  return rtl::GetLE<uint32_t>(BlockOf(buffer) + GuardOffset) == HeaderGuard;
}

int64_t RecordedSize(const void* buffer) { return rtl::GetLE<uint32_t>(BlockOf(buffer) + SizeOffset); }

// Writes the header and trailer of a block of bufferSize bytes of data.
void WriteFrame(uint8_t* block, int64_t bufferSize) {
  rtl::PutLE<uint32_t>(block + SizeOffset, static_cast<uint32_t>(bufferSize));
  block[KindOffset] = AllocatorKindFor(bufferSize + Overhead);
  rtl::PutLE<uint32_t>(block + GuardOffset, HeaderGuard);
  rtl::PutLE<uint32_t>(block + HeaderSize + bufferSize, TrailerGuard);
}

int MemoryManagerReferences = 0;

// A new block of totalSize bytes from the C heap. A block of a huge page
// or more starts on a huge page, and its whole huge pages are asked to be
// backed by huge pages: a large result is written once front to back, and
// taking its memory a 4 KB page at a time costs more than writing it. The
// part past the last whole huge page keeps small pages, so the block takes
// no more memory than its size. Freed and resized as any other heap block.
uint8_t* NewHeapBlock(std::size_t totalSize) {
  if (totalSize < TADLMemoryManager::HugePageSize) return static_cast<uint8_t*>(std::malloc(totalSize));
  void* block = nullptr;
  if (posix_memalign(&block, TADLMemoryManager::HugePageSize, totalSize) != 0) return nullptr;
  const std::size_t whole = totalSize / TADLMemoryManager::HugePageSize * TADLMemoryManager::HugePageSize;
  // Only advice: without huge pages the block works the same.
  static_cast<void>(madvise(block, whole, MADV_HUGEPAGE));
  return static_cast<uint8_t*>(block);
}

}  // namespace

TADLMemoryManager::TADLMemoryManager() = default;

TADLMemoryManager::TADLMemoryManager(int64_t maxMemorySize) : FMaxMemorySize(maxMemorySize) {}

TADLMemoryManager::~TADLMemoryManager() = default;

void* TADLMemoryManager::GetMem(int64_t bufferSize) {
  ++FGetMemCallCount;
  return InternalGetMem(bufferSize);
}

void* TADLMemoryManager::AllocMem(int64_t bufferSize) {
  ++FAllocMemCallCount;
  void* buffer = InternalGetMem(bufferSize);
  std::memset(buffer, 0, static_cast<std::size_t>(bufferSize));
  return buffer;
}

void* TADLMemoryManager::AllocPooledMem(int64_t bufferSize) {
  if (bufferSize <= 0 || bufferSize > MaxPooledSize) return AllocMem(bufferSize);
  // Whole cache lines, so that neighbouring blocks share none.
  TADLBlockPool* pool = PoolFor(static_cast<std::size_t>((bufferSize + Overhead + 63) & ~int64_t{63}));
  CheckLimit(bufferSize);
  bool fresh = false;
  auto* block = pool != nullptr ? static_cast<uint8_t*>(pool->Take(fresh)) : nullptr;
  if (block == nullptr) return AllocMem(bufferSize);
  ++FAllocMemCallCount;
  WriteFrame(block, bufferSize);
  // A block never handed out is still as the system mapped it: zero.
  if (!fresh) std::memset(block + HeaderSize, 0, static_cast<std::size_t>(bufferSize));
  return CountNewBlock(block, bufferSize);
}

TADLBlockPool* TADLMemoryManager::PoolFor(std::size_t blockSize) {
  for (const std::atomic<TADLBlockPool*>& slot : FPools) {
    TADLBlockPool* pool = slot.load(std::memory_order_acquire);
    if (pool != nullptr && pool->BlockSize() == blockSize) return pool;
  }
  std::lock_guard lock(FPoolsSync);
  for (std::size_t i = 0; i < PoolSlots; ++i) {
    TADLBlockPool* pool = FPools[i].load(std::memory_order_acquire);
    if (pool != nullptr && pool->BlockSize() == blockSize) return pool;
    if (pool == nullptr) {
      FOwnedPools[i] = std::make_unique<TADLBlockPool>(blockSize);
      FPools[i].store(FOwnedPools[i].get(), std::memory_order_release);
      return FOwnedPools[i].get();
    }
  }
  return nullptr;
}

TADLBlockPool* TADLMemoryManager::PoolOf(const void* block) const {
  for (const std::atomic<TADLBlockPool*>& slot : FPools) {
    TADLBlockPool* pool = slot.load(std::memory_order_acquire);
    if (pool != nullptr && pool->Owns(block)) return pool;
  }
  return nullptr;
}

int64_t TADLMemoryManager::PooledBlockCount() const {
  int64_t count = 0;
  for (const std::atomic<TADLBlockPool*>& slot : FPools)
    if (TADLBlockPool* pool = slot.load(std::memory_order_acquire)) count += pool->TakenCount();
  return count;
}

void* TADLMemoryManager::InternalGetMem(int64_t bufferSize) {
  return CountNewBlock(ResizeBlock(nullptr, bufferSize), bufferSize);
}

void TADLMemoryManager::CheckLimit(int64_t bufferSize) const {
  if (bufferSize == 0) throw EADLException(30286, msg::SCannotAllocateZeroBytes);
  if (FMaxMemorySize != 0 && FTotalMemAllocated + bufferSize > FMaxMemorySize)
    throw EADLException(30004, msg::SMemoryLimitExceeded, {FMaxMemorySize});
}

void* TADLMemoryManager::CountNewBlock(uint8_t* block, int64_t bufferSize) {
  TADLThreadSyncGuard guard(FThreadSync, true);
  FTotalMemAllocated += bufferSize;
  FMaxMemAllocated = std::max<int64_t>(FMaxMemAllocated, FTotalMemAllocated);
  ++FBlockCount;
  return block + HeaderSize;
}

uint8_t* TADLMemoryManager::ResizeBlock(uint8_t* block, int64_t bufferSize) {
  CheckLimit(bufferSize);
  try {
    if (bufferSize < 0 || bufferSize > static_cast<int64_t>(UINT32_MAX)) rtl::RaiseRangeError();
    const auto totalSize = static_cast<std::size_t>(bufferSize + Overhead);
    auto* resized = block == nullptr ? NewHeapBlock(totalSize) : static_cast<uint8_t*>(std::realloc(block, totalSize));
    if (resized == nullptr) throw rtl::EOutOfMemory(u"Out of memory");
    block = resized;
    WriteFrame(block, bufferSize);
  } catch (const rtl::Exception& e) {
    throw EADLException(30015, msg::SGetMemError, {e.Message()});
  }
  return block;
}

bool TADLMemoryManager::InternalFree(void* buffer, int32_t invalidPointerCode) {
  if (!HasHeaderGuard(buffer)) throw EADLException(invalidPointerCode, msg::SInvalidPointer);
  int64_t size = RecordedSize(buffer);
  uint8_t* block = BlockOf(buffer);
  bool trailerIntact = rtl::GetLE<uint32_t>(block + HeaderSize + size) == TrailerGuard;
  {
    TADLThreadSyncGuard guard(FThreadSync, true);
    --FBlockCount;
    if (size >= FTotalMemAllocated) {
      FTotalMemAllocated = 0;
    } else {
      FTotalMemAllocated -= size;
    }
  }
  if (TADLBlockPool* pool = PoolOf(block)) {
    pool->Give(block);
  } else {
    std::free(block);
  }
  return trailerIntact;
}

void TADLMemoryManager::FreeAndNilMem(void*& buffer) {
  ++FFreeMemCallCount;
  bool trailerIntact = InternalFree(buffer, 30001);
  buffer = nullptr;
  if (!trailerIntact) throw EADLException(30137, msg::SMemoryOverrun);
}

void TADLMemoryManager::ReallocMem(void*& buffer, int64_t bufferSize, bool clearTail) {
  ++FReallocMemCallCount;
  try {
    if (!HasHeaderGuard(buffer)) throw EADLException(30002, msg::SInvalidPointer);
    const int64_t oldSize = RecordedSize(buffer);
    uint8_t* block = BlockOf(buffer);
    const bool trailerIntact = rtl::GetLE<uint32_t>(block + HeaderSize + oldSize) == TrailerGuard;
    // Resized in place by the C heap: a large block grows by remapping its
    // pages rather than by copying them into a new block, which made
    // growing arrays cost their whole size at every step. A pooled block
    // moves to the heap.
    if (TADLBlockPool* pool = PoolOf(block)) {
      uint8_t* moved = ResizeBlock(nullptr, bufferSize);
      std::memcpy(moved + HeaderSize, block + HeaderSize, static_cast<std::size_t>(std::min(oldSize, bufferSize)));
      pool->Give(block);
      block = moved;
    } else {
      block = ResizeBlock(block, bufferSize);
    }
    {
      TADLThreadSyncGuard guard(FThreadSync, true);
      FTotalMemAllocated += bufferSize - oldSize;
      FMaxMemAllocated = std::max<int64_t>(FMaxMemAllocated, FTotalMemAllocated);
    }
    buffer = block + HeaderSize;
    if (clearTail && oldSize < bufferSize)
      std::memset(static_cast<uint8_t*>(buffer) + oldSize, 0, static_cast<std::size_t>(bufferSize - oldSize));
    // The caller keeps the resized block even when the old one was overrun.
    if (!trailerIntact) throw EADLException(30137, msg::SMemoryOverrun);
  } catch (const EADLException& e) {
    throw EADLException(30014, msg::SReallocMemError, {e.Message()});
  }
}

int64_t TADLMemoryManager::GetMemoryBufferSize(const void* buffer) const {
  if (buffer == nullptr) return 0;
  if (!HasHeaderGuard(buffer)) throw EADLException(30005, msg::SInvalidPointer);
  return RecordedSize(buffer);
}

void TADLMemoryManager::CheckInvariants() const {
  {
    TADLThreadSyncGuard guard(FThreadSync, true);
    ADL_ASSERT(FBlockCount >= 0);
    ADL_ASSERT(FTotalMemAllocated >= FBlockCount);
    ADL_ASSERT(FMaxMemAllocated >= FTotalMemAllocated);
  }
  for (const std::atomic<TADLBlockPool*>& slot : FPools)
    if (TADLBlockPool* pool = slot.load(std::memory_order_acquire)) pool->CheckInvariants();
}

int64_t TADLMemoryManager::GetFreeMemorySize() {
  FFreeSystemMemorySize = static_cast<int64_t>(rtl::AvailablePhysicalMemory());
  if (FMaxMemorySize != 0) return std::min<int64_t>(FFreeSystemMemorySize, FMaxMemorySize);
  return FFreeSystemMemorySize;
}

void InitMemoryManager() {
  if (EngineMemoryManager == nullptr) {
    EngineMemoryManager = new TADLMemoryManager();
    MaxMemoryPageCount = static_cast<int32_t>(
        std::min<int64_t>(EngineMemoryManager->GetFreeMemorySize() / 10 / 4096, INT32_MAX));
  }
  ++MemoryManagerReferences;
}

void DoneMemoryManager() {
  MemoryManagerReferences = MemoryManagerReferences < 2 ? 0 : MemoryManagerReferences - 1;
  if (MemoryManagerReferences == 0) {
    delete EngineMemoryManager;
    EngineMemoryManager = nullptr;
  }
}

TADLMemoryBlock::TADLMemoryBlock(int64_t size, bool zeroed, bool wipe)
    : FData(static_cast<uint8_t*>(zeroed ? EngineMemoryManager->AllocMem(size)
                                         : EngineMemoryManager->GetMem(size))),
      FWipe(wipe) {}

TADLMemoryBlock::~TADLMemoryBlock() {
  try {
    Free();
  } catch (const rtl::Exception&) {
    // An overrun found while freeing has no one left to report to.
  }
}

TADLMemoryBlock& TADLMemoryBlock::operator=(TADLMemoryBlock&& other) {
  if (this != &other) {
    Free();
    FData = std::exchange(other.FData, nullptr);
    FWipe = other.FWipe;
  }
  return *this;
}

void TADLMemoryBlock::Free() {
  if (FData == nullptr) return;
  if (FWipe) rtl::SecureZero(FData, static_cast<std::size_t>(EngineMemoryManager->GetMemoryBufferSize(FData)));
  void* block = FData;
  FData = nullptr;
  EngineMemoryManager->FreeAndNilMem(block);
}

int64_t CalcReallocDelta(int64_t size) {
  struct Band {
    int64_t UpTo;
    int64_t Step;
  };
  static constexpr Band Bands[] = {
      {10240, 1024},         {102400, 10240},         {1048576, 102400},      {10485760, 1048576},
      {104857600, 2097152},  {1073741824, 10485760},
  };
  for (const Band& band : Bands)
    if (size <= band.UpTo) return band.Step;
  return 104857600;
}

void ADLMove(const void* source, void* dest, int32_t count) {
  if (count > 0) std::memmove(dest, source, static_cast<std::size_t>(count));
}

}  // namespace adl
