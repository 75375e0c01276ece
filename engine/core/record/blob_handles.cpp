/*
 * Maps 32-bit handles to value blocks and reads and writes the handle and marker of a record's
 * BLOB slot. Add takes ownership of a block, Take gives it back, and Free is Take followed by the
 * release of the memory. The slot functions work on the bytes alone and never consult the table,
 * so callers must keep slot and table in agreement.
 */
#include "engine/core/record/blob_handles.h"

#include <cstring>
#include <limits>
#include <unordered_set>

#include "engine/core/system/constants.h"
#include "rtl/base/assert.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/little_endian.h"

namespace adl {

namespace {

void WipeAndFree(void* block) {
  // The size comes from the block itself, so the wipe must precede the free.
  if (EncryptionInUse) std::memset(block, 0, static_cast<std::size_t>(ValueBlockSize(block)));
  FreeValueBlock(block);
}

}  // namespace

uint32_t TADLBLOBHandleTable::Add(ValueBlockPtr block) {
  ADL_ASSERT(block != nullptr);
  std::lock_guard guard(FLock);
  uint32_t handle;
  if (!FFreeHandles.empty()) {
    handle = FFreeHandles.front();
    FFreeHandles.pop_front();
  } else {
    // Handles are index plus one, so 4294967295 entries use up the range; one more would wrap to
    // 0, which means no block.
    if (FBlocks.size() >= std::numeric_limits<uint32_t>::max()) throw rtl::EOutOfMemory(u"Out of memory");
    FBlocks.push_back(nullptr);
    handle = static_cast<uint32_t>(FBlocks.size());
  }
  // Ownership is released only after the vector has grown, so if that throws, the block still
  // belongs to the caller's pointer.
  FBlocks[handle - 1] = block.release();
  ++FCount;
  return handle;
}

void* TADLBLOBHandleTable::Find(uint32_t handle) const {
  std::lock_guard guard(FLock);
  return handle == NoBLOBHandle || handle > FBlocks.size() ? nullptr : FBlocks[handle - 1];
}

ValueBlockPtr TADLBLOBHandleTable::Take(uint32_t handle) {
  std::lock_guard guard(FLock);
  if (handle == NoBLOBHandle || handle > FBlocks.size() || FBlocks[handle - 1] == nullptr) return {};
  ValueBlockPtr block(FBlocks[handle - 1]);
  FBlocks[handle - 1] = nullptr;
  FFreeHandles.push_back(handle);
  --FCount;
  return block;
}

bool TADLBLOBHandleTable::Free(uint32_t handle) {
  // Take locks FLock itself and the mutex is not recursive, so it must not be held here. The wipe
  // then runs outside the lock.
  ValueBlockPtr block = Take(handle);
  if (!block) return false;
  WipeAndFree(block.release());
  return true;
}

int64_t TADLBLOBHandleTable::Count() const {
  std::lock_guard guard(FLock);
  return FCount;
}

void TADLBLOBHandleTable::CheckInvariants() const {
  std::lock_guard guard(FLock);
  std::unordered_set<uint32_t> free(FFreeHandles.begin(), FFreeHandles.end());
  // The set drops duplicates, so differing sizes mean a handle was queued twice.
  ADL_ASSERT(free.size() == FFreeHandles.size());
  int64_t registered = 0;
  for (std::size_t i = 0; i < FBlocks.size(); ++i) {
    const bool isFree = free.contains(static_cast<uint32_t>(i + 1));
    ADL_ASSERT(isFree == (FBlocks[i] == nullptr));
    if (!isFree) ++registered;
  }
  ADL_ASSERT(free.size() + static_cast<std::size_t>(registered) == FBlocks.size());
  ADL_ASSERT(registered == FCount);
}

TADLBLOBHandleTable& BLOBHandles() {
  // Built on the first call; the language makes that initialization thread-safe.
  static TADLBLOBHandleTable table;
  return table;
}

uint32_t ReadBLOBHandle(std::span<const uint8_t> slot) {
  ADL_ASSERT(slot.size() == BLOBSlotSize);
  return rtl::ReadLE<uint32_t>(slot, 0);
}

void WriteBLOBHandle(std::span<uint8_t> slot, uint32_t handle) {
  ADL_ASSERT(slot.size() == BLOBSlotSize);
  // Writes bytes 0..3 only; the marker is set separately through SetBLOBSlotModified.
  rtl::WriteLE<uint32_t>(slot, 0, handle);
}

bool IsBLOBSlotModified(std::span<const uint8_t> slot) {
  ADL_ASSERT(slot.size() == BLOBSlotSize);
  return rtl::ReadLE<uint16_t>(slot, BLOBMarkerOffset) == BLOBModifiedMarker;
}

void SetBLOBSlotModified(std::span<uint8_t> slot, bool modified) {
  ADL_ASSERT(slot.size() == BLOBSlotSize);
  rtl::WriteLE<uint16_t>(slot, BLOBMarkerOffset, modified ? BLOBModifiedMarker : BLOBNotModifiedMarker);
}

}  // namespace adl
