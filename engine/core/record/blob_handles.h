// BLOB value blocks held by record buffers.
//
// A record buffer never holds a host pointer. A BLOB field's 8-byte slot is
//
//   bytes 0..3  a 32-bit handle of this table naming the value block the
//               buffer owns (0: none), or, for a value the buffer does not
//               own, the storage's own 6-byte reference in bytes 0..5
//   bytes 6..7  the marker: BLOBModifiedMarker while the buffer owns a
//               block written for it, BLOBNotModifiedMarker otherwise
//
// The table maps handles to blocks of the engine memory manager and owns
// every block registered until it is taken back or freed. A handle stays
// valid and unique while its block is registered; released handles are
// reused oldest first, so a stale slot is unlikely to meet a new block and
// finds nullptr instead. Thread-safe: one lock around every operation. The
// block behind a handle is the business of whoever owns the slot; the table
// does not guard a block against a concurrent free of its own handle.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

#include "engine/core/value/block.h"

namespace adl {

inline constexpr uint32_t NoBLOBHandle = 0;
inline constexpr int32_t BLOBSlotSize = 8;
inline constexpr int32_t BLOBMarkerOffset = 6;
inline constexpr uint16_t BLOBModifiedMarker = 0x0F0F;
inline constexpr uint16_t BLOBNotModifiedMarker = 0xF0F0;

class TADLBLOBHandleTable {
public:
  TADLBLOBHandleTable() = default;
  TADLBLOBHandleTable(const TADLBLOBHandleTable&) = delete;
  TADLBLOBHandleTable& operator=(const TADLBLOBHandleTable&) = delete;
  // Blocks still registered are left alone: the memory manager they came
  // from may be gone already when a process-wide table is destroyed.
  ~TADLBLOBHandleTable() = default;

  // Takes the block (not null) over; returns its new handle, never 0.
  // EOutOfMemory when every handle is in use.
  uint32_t Add(ValueBlockPtr block);
  // The block of a registered handle; nullptr for 0 or a handle not
  // registered.
  void* Find(uint32_t handle) const;
  // Unregisters the handle and hands its block back; empty for 0 or a
  // handle not registered.
  ValueBlockPtr Take(uint32_t handle);
  // Unregisters the handle and frees its block, zero-filled first while
  // encryption is in use; false for 0 or a handle not registered.
  bool Free(uint32_t handle);
  // Blocks registered.
  int64_t Count() const;

  // Every registered handle names a block, the free handles name none and
  // are each queued once, and the count matches.
  void CheckInvariants() const;

private:
  mutable std::mutex FLock;
  std::vector<void*> FBlocks;  // handle h at h - 1; nullptr: free
  std::deque<uint32_t> FFreeHandles;
  int64_t FCount = 0;
};

// The process-wide table that record buffers' slots refer to.
TADLBLOBHandleTable& BLOBHandles();

// The slot's handle and marker, read and written little-endian.
uint32_t ReadBLOBHandle(std::span<const uint8_t> slot);
void WriteBLOBHandle(std::span<uint8_t> slot, uint32_t handle);
bool IsBLOBSlotModified(std::span<const uint8_t> slot);
void SetBLOBSlotModified(std::span<uint8_t> slot, bool modified);

}  // namespace adl
