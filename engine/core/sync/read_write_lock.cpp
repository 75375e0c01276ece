#include "engine/core/sync/read_write_lock.h"

#include <algorithm>
#include <chrono>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/sync/wait_timing.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format.h"
#include "rtl/base/system.h"

namespace adl {
namespace {

// Asked on every take and release: ask the system once per thread.
int32_t CallingThread() {
  thread_local const auto id = static_cast<int32_t>(rtl::GetCurrentThreadId());
  return id;
}

}  // namespace

std::string TADLReadWriteThreadSync::OwnerName() const {
  std::string name = FOwner == nullptr ? std::string("NULL Pointer") : std::string(FOwnerClassName);
  if (!FOwnerDesc.empty()) name += " - " + std::string(FOwnerDesc);
  name += " - " + rtl::WideToAnsi(rtl::Format(u"%8.8x", {reinterpret_cast<uintptr_t>(FOwner)}));
  return name;
}

void TADLReadWriteThreadSync::Lock(bool exclusive) {
  if (exclusive) {
    WaitAndLockForWrite();
  } else {
    WaitAndLockForRead();
  }
}

TADLReadWriteThreadSyncByCriticalSections::TADLReadWriteThreadSyncByCriticalSections(
    bool /*bAllowNestedLocks*/, const void* owner, std::string_view ownerClassName, std::string_view ownerDesc,
    uint32_t maxWaitTime)
    : TADLReadWriteThreadSync(owner, ownerClassName, ownerDesc),
      FMaxWaitTime(maxWaitTime) {}

void TADLReadWriteThreadSyncByCriticalSections::WaitAndLockForRead() { WaitAndLock(false); }

void TADLReadWriteThreadSyncByCriticalSections::WaitAndLockForWrite() { WaitAndLock(true); }

void TADLReadWriteThreadSyncByCriticalSections::WaitAndLock(bool write) {
  const int32_t thread = CallingThread();
  std::unique_lock lock(FSect);
  // Our own read hold would keep the write lock away until the limit.
  if (write && FActive > 0 && FindReadHolds(thread) != FReadHolds.end())
    throw EADLException(12363, msg::SLockTimeoutExceeded, {0, FMaxWaitTime});
  uint8_t& maxWaitLevel = write ? FMaxWaitWriteLevel : FMaxWaitReadLevel;
  // The first attempt has waited no time, and most are granted: the clock
  // and the timing of a wait are looked at only once it is refused.
  uint8_t level = GetWaitLevelAt(0, 0, FMaxWaitTime);
  const auto granted = [&] {
    if (!TryGrant(write, level, thread)) return false;
    maxWaitLevel = 0;
    NotifyWaiters();
    return true;
  };
  if (granted()) return;
  // Levels change once per step; waking more often than that (or than every
  // 10 ms) only matters when the lock changes, which notifies.
  const uint32_t levelStep = FMaxWaitTime <= 255 ? 1 : FMaxWaitTime / 255 + 1;
  const auto pollPeriod = std::chrono::milliseconds(std::clamp<uint32_t>(levelStep, 1, 10));
  const uint32_t start = GetCurrentTicks();
  for (uint32_t now = start;; now = GetCurrentTicks()) {
    maxWaitLevel = std::max(maxWaitLevel, level);
    const uint32_t elapsed = GetTicksElapsed(now, start);
    if (elapsed > FMaxWaitTime) {
      // Withdraw our claim: left standing it would hold every newcomer of
      // this kind back for the whole limit.
      maxWaitLevel = 0;
      NotifyWaiters();
      throw EADLException(write ? 12363 : 12362, msg::SLockTimeoutExceeded, {elapsed, FMaxWaitTime});
    }
    ++FWaiting;
    ++FRefusals;
    FChanged.wait_for(lock, pollPeriod);
    --FWaiting;
    level = GetWaitLevel(start, FMaxWaitTime);
    if (granted()) return;
  }
}

bool TADLReadWriteThreadSyncByCriticalSections::TryGrant(bool write, uint8_t level, int32_t thread) {
  // The writing thread nests its holds at once: everybody who waits is
  // waiting for it, so fairness cannot ask it to wait too.
  if (FActive < 0 && thread == FActiveThreadID) {
    --FActive;
    return true;
  }
  if (write) {
    if (FActive != 0 || level < FMaxWaitWriteLevel) return false;
    FActive = -1;
    FActiveThreadID = thread;
    return true;
  }
  if (FActive < 0 || level < FMaxWaitReadLevel) return false;
  if (FActive == 0) FActiveThreadID = thread;
  ++FActive;
  auto holds = FindReadHolds(thread);
  if (holds == FReadHolds.end()) {
    // Room for the usual few readers at the first read hold, so that later
    // ones do not allocate: most locks (a result table has several) are
    // only ever taken for writing and need none.
    if (FReadHolds.capacity() == 0) FReadHolds.reserve(8);
    FReadHolds.emplace_back(thread, 1);
  } else {
    ++holds->second;
  }
  return true;
}

auto TADLReadWriteThreadSyncByCriticalSections::FindReadHolds(int32_t thread) -> ReadHoldList::iterator {
  return std::find_if(FReadHolds.begin(), FReadHolds.end(),
                      [thread](const auto& entry) { return entry.first == thread; });
}

void TADLReadWriteThreadSyncByCriticalSections::Unlock() {
  std::lock_guard lock(FSect);
  if (FActive < 0) {
    ++FActive;
  } else {
    --FActive;
    auto holds = FindReadHolds(CallingThread());
    if (holds != FReadHolds.end() && --holds->second == 0) FReadHolds.erase(holds);
  }
  if (FActive == 0) FActiveThreadID = -1;
  NotifyWaiters();
}

void TADLReadWriteThreadSyncByCriticalSections::NotifyWaiters() {
  if (FWaiting > 0) FChanged.notify_all();
}

int32_t TADLReadWriteThreadSyncByCriticalSections::Active() const {
  std::lock_guard lock(FSect);
  return FActive;
}

int32_t TADLReadWriteThreadSyncByCriticalSections::ActiveThreadID() const {
  std::lock_guard lock(FSect);
  return FActiveThreadID;
}

uint8_t TADLReadWriteThreadSyncByCriticalSections::MaxWaitReadLevel() const {
  std::lock_guard lock(FSect);
  return FMaxWaitReadLevel;
}

uint8_t TADLReadWriteThreadSyncByCriticalSections::MaxWaitWriteLevel() const {
  std::lock_guard lock(FSect);
  return FMaxWaitWriteLevel;
}

int32_t TADLReadWriteThreadSyncByCriticalSections::Waiting() const {
  std::lock_guard lock(FSect);
  return FWaiting;
}

uint64_t TADLReadWriteThreadSyncByCriticalSections::Refusals() const {
  std::lock_guard lock(FSect);
  return FRefusals;
}

}  // namespace adl
