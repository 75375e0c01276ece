// TADLSharedPageSync: the lock over a cache's shared pages, with a cheap
// way in for page lookups.
//
// It is the engine's read/write lock (waits bounded, holds nested by the
// writing thread), and besides it lets a lookup in without touching that
// lock's mutex: TryLockLookup counts the lookup in with one atomic step and
// succeeds unless a thread holds the lock for writing. A writer, once it
// has the lock, shuts the lookup door and waits for the lookups already in
// (each is a search and a raised use count, never a wait) before it
// changes anything; the door opens again with its last hold. A lookup so
// sees the pages exactly as a read hold would. A lookup refused (a writer
// is in) takes the read hold instead, which waits with the usual limit and
// fairness, and is granted at once to the writing thread itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/core/sync/read_write_lock.h"

namespace adl {

class TADLSharedPageSync : public TADLReadWriteThreadSyncByCriticalSections {
public:
  using TADLReadWriteThreadSyncByCriticalSections::TADLReadWriteThreadSyncByCriticalSections;

  void WaitAndLockForRead() override;
  void WaitAndLockForWrite() override;
  void Unlock() override;

  // true: the caller may read what the lock guards until UnlockLookup, and
  // must neither wait for anything nor take this lock meanwhile.
  bool TryLockLookup() {
    if ((FLookups.fetch_add(1, std::memory_order_acquire) & WriterBit) == 0) return true;
    FLookups.fetch_sub(1, std::memory_order_release);
    return false;
  }
  void UnlockLookup() { FLookups.fetch_sub(1, std::memory_order_release); }

private:
  static constexpr uint32_t WriterBit = 0x80000000u;
  // Lookups in progress, and WriterBit while a thread holds the lock for writing.
  std::atomic<uint32_t> FLookups{0};
  // The writing thread; set and cleared by that thread alone, so that a
  // thread finds its own id here exactly while it writes.
  std::atomic<std::thread::id> FWriter{};
  // The writing thread's holds (nested reads included); only it touches them.
  int32_t FWriterHolds = 0;
};

}  // namespace adl
