#include "engine/table/cache/shared_page_sync.h"

namespace adl {

void TADLSharedPageSync::WaitAndLockForRead() {
  TADLReadWriteThreadSyncByCriticalSections::WaitAndLockForRead();
  // The writing thread's reads nest in its write hold: counted so that its
  // last Unlock opens the lookup door.
  if (FWriter.load(std::memory_order_relaxed) == std::this_thread::get_id()) ++FWriterHolds;
}

void TADLSharedPageSync::WaitAndLockForWrite() {
  TADLReadWriteThreadSyncByCriticalSections::WaitAndLockForWrite();
  const std::thread::id self = std::this_thread::get_id();
  if (FWriter.load(std::memory_order_relaxed) == self) {
    ++FWriterHolds;
    return;
  }
  // Shut the door, then let the lookups already in finish: each of them is
  // a search and an atomic increment, never a wait, so this is brief.
  FLookups.fetch_or(WriterBit, std::memory_order_acquire);
  while ((FLookups.load(std::memory_order_acquire) & ~WriterBit) != 0) std::this_thread::yield();
  FWriter.store(self, std::memory_order_relaxed);
  FWriterHolds = 1;
}

void TADLSharedPageSync::Unlock() {
  if (FWriter.load(std::memory_order_relaxed) == std::this_thread::get_id() && --FWriterHolds == 0) {
    FWriter.store(std::thread::id(), std::memory_order_relaxed);
    // Publishes the writer's changes to the lookups that come in next.
    FLookups.fetch_and(~WriterBit, std::memory_order_release);
  }
  TADLReadWriteThreadSyncByCriticalSections::Unlock();
}

}  // namespace adl
