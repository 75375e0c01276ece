// The engine's lock objects: TADLReadWriteThreadSync and its two kinds.
//
// TADLReadWriteThreadSyncByCriticalSections lets many threads read or one
// thread write; the writing thread may take further read and write holds,
// which it gets at once. Waiting is bounded (MaxWaitTime, 40960 ms unless
// set otherwise): a reader that waited too long raises 12362, a writer
// 12363. Fairness is by age: a waiter's level grows with its waiting time
// (GetWaitLevel), and a newcomer of the same kind whose level is below the
// highest refused level is refused even when the lock is free, until a
// waiter of that kind is served (or gives up). Readers and writers are
// ordered only among themselves. There is no upgrade: a thread holding a
// read lock that asks for the write lock fails at once with 12363 instead of
// waiting out the limit.
//
// TADLReadWriteThreadSyncBySingleCriticalSection is a plain re-entrant
// exclusive lock without time-out.
//
// Every successful take is paired with one Unlock by the same thread
// (TADLThreadSyncGuard does it). A lock must be free when it is destroyed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/system/constants.h"

namespace adl {

class TADLReadWriteThreadSync {
public:
  virtual ~TADLReadWriteThreadSync() = default;
  TADLReadWriteThreadSync(const TADLReadWriteThreadSync&) = delete;
  TADLReadWriteThreadSync& operator=(const TADLReadWriteThreadSync&) = delete;

  virtual void WaitAndLockForRead() = 0;
  virtual void WaitAndLockForWrite() = 0;
  virtual void Unlock() = 0;
  void Lock(bool exclusive);

  // For diagnostics: the owner's class name (or "NULL Pointer"), its
  // description when given, and its address. Built when asked: locks are
  // made with every object that has one, the text is rarely wanted.
  std::string OwnerName() const;

protected:
  TADLReadWriteThreadSync() = default;
  // The names are kept as views: they must outlive the lock (literals).
  TADLReadWriteThreadSync(const void* owner, std::string_view ownerClassName, std::string_view ownerDesc)
      : FOwner(owner), FOwnerClassName(ownerClassName), FOwnerDesc(ownerDesc) {}

private:
  const void* FOwner = nullptr;
  std::string_view FOwnerClassName;
  std::string_view FOwnerDesc;
};

class TADLReadWriteThreadSyncByCriticalSections : public TADLReadWriteThreadSync {
public:
  // Holds nest the same way whatever bAllowNestedLocks says (the engine
  // always passes false).
  TADLReadWriteThreadSyncByCriticalSections(bool bAllowNestedLocks = false,
                                            const void* owner = nullptr,
                                            std::string_view ownerClassName = {},
                                            std::string_view ownerDesc = {},
                                            uint32_t maxWaitTime = LockWaitLimit);

  void WaitAndLockForRead() override;
  void WaitAndLockForWrite() override;
  void Unlock() override;

  uint32_t MaxWaitTime() const { return FMaxWaitTime; }
  // Read-only views of the state, for diagnostics and tests.
  int32_t Active() const;
  int32_t ActiveThreadID() const;
  uint8_t MaxWaitReadLevel() const;
  uint8_t MaxWaitWriteLevel() const;
  // Threads waiting now, and refusals so far (each refused attempt of a
  // waiter counts once): what lets a test see a thread held back.
  int32_t Waiting() const;
  uint64_t Refusals() const;

private:
  void WaitAndLock(bool write);
  bool TryGrant(bool write, uint8_t level, int32_t thread);
  // A grant resets a wait level and an unlock frees the lock: waiters look again.
  void NotifyWaiters();
  using ReadHoldList = std::vector<std::pair<int32_t, int32_t>>;
  ReadHoldList::iterator FindReadHolds(int32_t thread);

  mutable std::mutex FSect;
  std::condition_variable FChanged;
  int32_t FActive = 0;
  uint8_t FMaxWaitReadLevel = 0;
  uint8_t FMaxWaitWriteLevel = 0;
  int32_t FActiveThreadID = -1;
  int32_t FWaiting = 0;  // threads in FChanged.wait_for
  uint64_t FRefusals = 0;
  uint32_t FMaxWaitTime;
  // Read holds per thread, so that a thread asking for the write lock while
  // it reads is refused at once.
  ReadHoldList FReadHolds;
};

class TADLReadWriteThreadSyncBySingleCriticalSection : public TADLReadWriteThreadSync {
public:
  TADLReadWriteThreadSyncBySingleCriticalSection() = default;

  void WaitAndLockForRead() override { WaitAndLock(); }
  void WaitAndLockForWrite() override { WaitAndLock(); }
  void Unlock() override { FSect.unlock(); }
  // Threads waiting for the lock now, for tests.
  int32_t Waiting() const { return FWaiting; }

private:
  void WaitAndLock() {
    if (FSect.try_lock()) return;
    ++FWaiting;
    FSect.lock();
    --FWaiting;
  }

  std::recursive_mutex FSect;
  std::atomic<int32_t> FWaiting{0};
};

// Holds a lock for a scope.
class TADLThreadSyncGuard {
public:
  TADLThreadSyncGuard(TADLReadWriteThreadSync& sync, bool exclusive) : FSync(sync) {
    FSync.Lock(exclusive);
  }
  ~TADLThreadSyncGuard() { FSync.Unlock(); }
  TADLThreadSyncGuard(const TADLThreadSyncGuard&) = delete;
  TADLThreadSyncGuard& operator=(const TADLThreadSyncGuard&) = delete;

private:
  TADLReadWriteThreadSync& FSync;
};

}  // namespace adl
