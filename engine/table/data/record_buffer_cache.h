// TADLRecordBufferCache: a pool of record buffers of one size, shared by the
// cursors of one table; the record searches take their scratch buffers
// from it instead of allocating one per search.
//
// Buffers come from the engine memory manager and go back only when the
// cache is freed (with the last cursor of the table). Every operation runs
// under the cache's lock; a buffer handed out is used without it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/collections/bit_array.h"
#include "engine/core/sync/read_write_lock.h"
#include "engine/core/system/memory_manager.h"

namespace adl {

class TADLRecordBufferCache {
public:
  explicit TADLRecordBufferCache(int32_t aBufferSize) : FBufferSize(aBufferSize) {}
  TADLRecordBufferCache(const TADLRecordBufferCache&) = delete;
  TADLRecordBufferCache& operator=(const TADLRecordBufferCache&) = delete;

  // The free buffer with the lowest index, else a new one; marked in use.
  uint8_t* GetBuffer();
  // Marks the buffer free again; a buffer the cache did not hand out is
  // passed over.
  void FreeBuffer(const uint8_t* buffer);

  int32_t BufferSize() const { return FBufferSize; }
  int32_t BufferCount();
  int32_t UsedBufferCount();
  // One in-use bit per buffer; every buffer distinct.
  void CheckInvariants();

private:
  TADLReadWriteThreadSyncBySingleCriticalSection FSync;
  std::vector<TADLMemoryBlock> FBuffers;
  int32_t FBufferSize;
  TADLBitsArray FUsedBuffers;
};

}  // namespace adl
