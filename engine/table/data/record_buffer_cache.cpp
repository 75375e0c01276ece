/*
 * Lends out equally sized buffers and takes them back for reuse, adding a new one when none is
 * free. A buffer's position in the list is also the number of its in-use bit, so both containers
 * grow together under the exclusive lock.
 */
#include "engine/table/data/record_buffer_cache.h"

#include <algorithm>
#include <set>

#include "rtl/base/assert.h"

namespace adl {

uint8_t* TADLRecordBufferCache::GetBuffer() {
  TADLThreadSyncGuard guard(FSync, true);
  int32_t bufferNo = 0;
  if (!FUsedBuffers.Find(false, bufferNo)) {
    FBuffers.emplace_back(FBufferSize);
    bufferNo = static_cast<int32_t>(FBuffers.size()) - 1;
    // The bit array has to be as long as the buffer list before the bit of the new buffer can be
    // set.
    FUsedBuffers.SetSize(bufferNo + 1);
  }
  FUsedBuffers.SetBit(bufferNo, true);
  return FBuffers[static_cast<std::size_t>(bufferNo)].Data();
}

void TADLRecordBufferCache::FreeBuffer(const uint8_t* buffer) {
  TADLThreadSyncGuard guard(FSync, true);
  // The search is linear over the buffers, and the position found is the bit to clear.
  auto it = std::find_if(FBuffers.begin(), FBuffers.end(),
                         [&](const TADLMemoryBlock& block) { return block.Data() == buffer; });
  if (it != FBuffers.end()) FUsedBuffers.SetBit(static_cast<int32_t>(it - FBuffers.begin()), false);
}

int32_t TADLRecordBufferCache::BufferCount() {
  TADLThreadSyncGuard guard(FSync, false);
  return static_cast<int32_t>(FBuffers.size());
}

int32_t TADLRecordBufferCache::UsedBufferCount() {
  TADLThreadSyncGuard guard(FSync, false);
  return FUsedBuffers.NonZeroBitCount();
}

void TADLRecordBufferCache::CheckInvariants() {
  TADLThreadSyncGuard guard(FSync, false);
  FUsedBuffers.CheckInvariants();
  ADL_ASSERT(FUsedBuffers.Size() == static_cast<int32_t>(FBuffers.size()));
  std::set<const uint8_t*> distinct;
  for (const TADLMemoryBlock& block : FBuffers) ADL_ASSERT(block.Data() != nullptr && distinct.insert(block.Data()).second);
}

}  // namespace adl
