/*
 * Runs a background thread that periodically asks the registered caches to drop shared pages, and
 * holds the process-wide registry through which that thread is created and ended. Caches reach the
 * thread's two lists through RegisterCache and leave through UnregisterCache; Execute alternates a
 * timed wait with ClearCaches, which walks the lists. FWaitMutex guards the wake flag, pass count
 * and ended flag, and FWaitChanged carries the news of them. StartCacheManager has to come before
 * the first registration, because a cache registered earlier goes onto no list.
 */
#include "engine/table/cache/cache_manager.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/core/sync/wait_timing.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/memory_manager.h"
#include "engine/table/cache/cache.h"

namespace adl {
namespace {

// MemorySourceLock is separate from Lock because a pass reads the memory source while
// StopCacheManager may hold Lock and wait for that pass; a single lock would deadlock there.
struct TADLCacheRegistry {
  std::mutex Lock;
  std::unique_ptr<TADLCacheManagerThread> Thread;
  bool Started = false;
  std::mutex MemorySourceLock;
  std::function<int64_t()> MemorySource;
};

TADLCacheRegistry& Registry() {
  static TADLCacheRegistry registry;
  return registry;
}

}  // namespace

TADLCacheManagerThread::TADLCacheManagerThread()
    : FDatabaseThreadSync(false, this, "TADLCacheManagerThread", "DatabaseSync"),
      FTableThreadSync(false, this, "TADLCacheManagerThread", "TableSync"),
      FLastPass(GetCurrentTicks()) {}

// Stop runs a second time here after StopCacheManager has called it, so it must stay repeatable.
TADLCacheManagerThread::~TADLCacheManagerThread() { Stop(); }

void TADLCacheManagerThread::AddCache(TADLCache* cache, bool databaseCache) {
  TADLThreadSyncGuard guard(databaseCache ? FDatabaseThreadSync : FTableThreadSync, true);
  (databaseCache ? FDatabaseCacheList : FTableCacheList).push_back(cache);
}

void TADLCacheManagerThread::RemoveCache(TADLCache* cache, bool databaseCache) {
  TADLThreadSyncGuard guard(databaseCache ? FDatabaseThreadSync : FTableThreadSync, true);
  // A cache that was never listed is simply not found, so unregistering it does no harm.
  std::erase(databaseCache ? FDatabaseCacheList : FTableCacheList, cache);
}

void TADLCacheManagerThread::Stop() {
  {
    // The flag changes under the mutex so that it cannot slip between the thread's test and its
    // sleep, where the notification would be lost.
    std::lock_guard lock(FWaitMutex);
    Terminate();
  }
  FWaitChanged.notify_all();
  WaitFor();
}

void TADLCacheManagerThread::Wake() {
  {
    std::lock_guard lock(FWaitMutex);
    // The flag stays up until Execute consumes it, so a Wake sent before the wait begins still
    // counts. It ends the wait only; ClearCaches still runs only when the period has elapsed.
    FWakeRequested = true;
  }
  FWaitChanged.notify_all();
}

uint64_t TADLCacheManagerThread::PassCount() const {
  std::lock_guard lock(FWaitMutex);
  return FPassCount;
}

bool TADLCacheManagerThread::WaitForPassAfter(uint64_t count) {
  std::unique_lock lock(FWaitMutex);
  FWaitChanged.wait(lock, [&] { return FPassCount > count || FEnded; });
  return FPassCount > count;
}

void TADLCacheManagerThread::Execute() {
  while (!Terminated()) {
    if (GetTicksElapsed(GetCurrentTicks(), FLastPass) > CacheThreadPeriod) {
      ClearCaches();
      // Taken after the pass, so a slow pass is still followed by a full period.
      FLastPass = GetCurrentTicks();
    }
    std::unique_lock lock(FWaitMutex);
    FWaitChanged.wait_for(lock, std::chrono::milliseconds(CacheThreadStep),
                          [&] { return FWakeRequested || Terminated(); });
    FWakeRequested = false;
  }
  {
    std::lock_guard lock(FWaitMutex);
    FEnded = true;
  }
  FWaitChanged.notify_all();
}

void TADLCacheManagerThread::ClearCaches() {
  uint32_t now = GetCurrentTicks();
  int64_t memoryAllocated = CacheMemoryAllocated();
  for (auto [sync, list] : {std::pair{&FTableThreadSync, &FTableCacheList},
                            std::pair{&FDatabaseThreadSync, &FDatabaseCacheList}}) {
    TADLThreadSyncGuard guard(*sync, false);
    for (TADLCache* cache : *list) {
      try {
        cache->ClearSharedCache(now, memoryAllocated);
      } catch (const rtl::Exception&) {
        // A cache busy beyond the lock limit is cleared in a later pass.
      }
    }
  }
  {
    std::lock_guard lock(FWaitMutex);
    // Counted once both lists are done. A caller that reads 5 during the sixth pass is released by
    // the end of that same pass, which began before it asked.
    ++FPassCount;
  }
  FWaitChanged.notify_all();
}

void RegisterCache(TADLCache* cache, bool databaseCache) {
  TADLCacheRegistry& registry = Registry();
  std::lock_guard lock(registry.Lock);
  if (!registry.Thread && registry.Started) {
    registry.Thread = std::make_unique<TADLCacheManagerThread>();
    registry.Thread->Start();
  }
  if (registry.Thread) registry.Thread->AddCache(cache, databaseCache);
}

void UnregisterCache(TADLCache* cache, bool databaseCache) {
  TADLCacheRegistry& registry = Registry();
  std::lock_guard lock(registry.Lock);
  if (registry.Thread) registry.Thread->RemoveCache(cache, databaseCache);
}

void StartCacheManager() {
  TADLCacheRegistry& registry = Registry();
  std::lock_guard lock(registry.Lock);
  registry.Started = true;
}

void StopCacheManager() {
  TADLCacheRegistry& registry = Registry();
  // Held while the thread ends, so that no cache goes away under a pass.
  std::lock_guard lock(registry.Lock);
  registry.Started = false;
  if (registry.Thread) {
    // Nothing a pass calls, a memory source included, may take the registry's Lock, or this join
    // never returns.
    registry.Thread->Stop();
    registry.Thread.reset();
  }
}

TADLCacheManagerThread* CacheManagerThread() {
  TADLCacheRegistry& registry = Registry();
  std::lock_guard lock(registry.Lock);
  // The lock covers only the read; the pointer is valid until StopCacheManager destroys the
  // thread.
  return registry.Thread.get();
}

int64_t CacheMemoryAllocated() {
  TADLCacheRegistry& registry = Registry();
  std::function<int64_t()> source;
  {
    // The source is copied out and called without the lock, so it may itself call
    // SetCacheMemorySource.
    std::lock_guard lock(registry.MemorySourceLock);
    source = registry.MemorySource;
  }
  if (source) return source();
  return EngineMemoryManager ? EngineMemoryManager->TotalMemAllocated() : 0;
}

void SetCacheMemorySource(std::function<int64_t()> source) {
  TADLCacheRegistry& registry = Registry();
  std::lock_guard lock(registry.MemorySourceLock);
  registry.MemorySource = std::move(source);
}

}  // namespace adl
