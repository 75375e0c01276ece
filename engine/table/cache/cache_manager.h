// TADLCacheManagerThread: the one background thread of the engine, which
// frees the shared pages nobody uses, and the process-wide registry of
// caches it serves.
//
// Every CacheThreadPeriod ms the thread clears every table cache, then every
// database cache (each list in registration order): an unused page goes
// when it has been idle longer than CacheIdleTime, or, in a pass in which
// the engine's allocated memory has reached CacheReleaseMemoryLimit, however
// short its idle time. The memory figure is taken once per pass, so that a
// pass started over the limit frees every unused page rather than stopping
// as soon as the first frees bring the figure under it.
//
// Lifetime: StartCacheManager (engine start) allows the thread; the first
// cache made creates it; StopCacheManager (engine stop) ends it and joins
// it, waiting for a pass in progress, before anything else is freed. Its
// wait between turns is interruptible.
//
// Locks: "DatabaseSync" and "TableSync" guard the two lists and are taken
// before a cache's SharedSync; the registry's own lock guards the thread's
// creation and end and is never taken inside a cache lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/core/sync/read_write_lock.h"
#include "rtl/thread/thread.h"

namespace adl {

class TADLCache;

class TADLCacheManagerThread : public rtl::TThread {
public:
  TADLCacheManagerThread();
  ~TADLCacheManagerThread() override;

  void AddCache(TADLCache* cache, bool databaseCache);
  void RemoveCache(TADLCache* cache, bool databaseCache);
  // Sets the stop flag, wakes the thread and waits until it has ended.
  void Stop();
  // Ends the current wait at once.
  void Wake();
  // Passes run so far; WaitForPassAfter blocks until more than `count` ran,
  // or answers false once the thread has ended.
  uint64_t PassCount() const;
  bool WaitForPassAfter(uint64_t count);

protected:
  void Execute() override;

private:
  void ClearCaches();

  std::vector<TADLCache*> FDatabaseCacheList;
  std::vector<TADLCache*> FTableCacheList;
  TADLReadWriteThreadSyncByCriticalSections FDatabaseThreadSync;
  TADLReadWriteThreadSyncByCriticalSections FTableThreadSync;
  mutable std::mutex FWaitMutex;
  std::condition_variable FWaitChanged;
  bool FWakeRequested = false;
  bool FEnded = false;
  // The tick of the last pass; the period counts from the thread's creation,
  // not from whenever the new thread first runs.
  uint32_t FLastPass;
  uint64_t FPassCount = 0;
};

// Puts a cache into or out of the thread's lists; the first cache made
// after StartCacheManager creates the thread.
void RegisterCache(TADLCache* cache, bool databaseCache);
void UnregisterCache(TADLCache* cache, bool databaseCache);

void StartCacheManager();
void StopCacheManager();
// The running thread, or nullptr.
TADLCacheManagerThread* CacheManagerThread();

// The engine's allocated memory as the thread sees it: the memory manager's
// TotalMemAllocated unless a source is set (nullptr restores it).
int64_t CacheMemoryAllocated();
void SetCacheMemorySource(std::function<int64_t()> source);

}  // namespace adl
