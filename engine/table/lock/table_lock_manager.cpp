#include "engine/table/lock/table_lock_manager.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/sync/wait_timing.h"
#include "rtl/base/assert.h"
#include "engine/table/cache/file_board.h"
#include "engine/table/data/advanced_table_data.h"
#include "engine/table/database/database_data.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/scope_guard.h"
#include "rtl/base/system.h"

namespace adl {

namespace {

constexpr uint32_t FirstPauseMicroseconds = 20;
// A holder keeps the table for some tens of microseconds; a waiter that
// slept would often be woken and scheduled again only well after the
// release, leaving the table unused meanwhile.
constexpr uint32_t SpinMicroseconds = 50;
// A read lets waiting writers go first for this long at most: some writes,
// never a sizeable part of a wait budget (a quarter).
constexpr uint32_t MaxDeferTicks = 2;
constexpr uint32_t MaxDeferPauseMicroseconds = 500;
// A holder that dies frees its lock bytes without a release on the board:
// no pause is longer than this, so that its waiters try again soon after.
constexpr uint32_t MaxPauseMicroseconds = 250000;

bool HoldsAnything(const TADLSessionLockInfo& entry) {
  return entry.NumLocksIS > 0 || entry.NumLocksS > 0 || entry.NumLocksIRW > 0 || entry.LockRW || entry.LockU ||
         entry.LockX;
}

bool& TransactionFlag(TADLTransactionLockInfo& info, TADLLockType lockType) {
  switch (lockType) {
    case ltIS: return info.IS;
    case ltS: return info.S;
    case ltIRW: return info.IRW;
    default: ADL_ASSERT(lockType == ltRW); return info.RW;
  }
}

bool IsReadWriteRequest(TADLLockType lockType) { return lockType == ltS || lockType == ltIRW || lockType == ltRW; }

// A waits for a kind that does not conflict with what B holds or waits for.
bool IsWaitCompatible(const TADLSessionLockInfo& a, const TADLSessionLockInfo& b) {
  if (&a == &b) return true;
  switch (a.WaitLockType) {
    case ltIS: return !b.LockX;
    case ltS:
    case ltIRW:
    case ltRW: return !IsReadWriteRequest(b.WaitLockType);
    case ltU: return b.LockU ? !(b.LockedRecordID == a.LockedRecordID) : !b.LockX;
    case ltX: return false;
  }
  return false;
}

// A may go before B whatever their ages: an exclusive request before an
// open, and a reader or transaction already on the table before newcomers.
bool HasPrecedence(const TADLSessionLockInfo& a, const TADLSessionLockInfo& b) {
  if (a.WaitLockType == ltX && b.WaitLockType == ltIS) return true;
  if (a.WaitLockType == ltU || a.WaitLockType == ltIS) return false;
  return (a.NumLocksS > 0 && b.NumLocksS == 0) || a.NumLocksIRW > 0;
}

// A refused write request's place among the table's waiting writers on the
// file's board, from its first refusal until it is granted or gives up.
class TQueuedWriter {
public:
  TQueuedWriter(const TADLFileBoard::TWriterQueue* queue, const bool& granted) : FQueue(queue), FGranted(granted) {
    if (FQueue != nullptr) FQueue->Join();
  }
  ~TQueuedWriter() {
    if (FQueue != nullptr) FQueue->Leave(FGranted);
  }
  TQueuedWriter(const TQueuedWriter&) = delete;
  TQueuedWriter& operator=(const TQueuedWriter&) = delete;

private:
  const TADLFileBoard::TWriterQueue* FQueue;
  const bool& FGranted;
};

// Runs a release step; a release never raises.
template <typename TStep>
void Swallow(TStep step) noexcept {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

TADLTableLockManager::TADLTableLockManager(TADLAdvancedTableData* aTableData, bool aFileServer)
    : FFileServer(aFileServer), LTableData(aTableData) {
  if (aTableData == nullptr) throw EADLException(11944, msg::SNilPointer);
  const TADLLockParams params =
      aTableData->DatabaseData() != nullptr ? aTableData->DatabaseData()->LockParams() : TADLLockParams{};
  FMaxWaitLockTime = GetLockWaitTimeout(params);
  FNormalDelay = static_cast<uint32_t>(std::max(params.Delay, 0));
  if (FFileServer) {
    FNormalDelay = std::max<uint32_t>(FNormalDelay, 1);
    FMinDelay = 1;
  }
  FDeferTicks = std::min(MaxDeferTicks, FMaxWaitLockTime / 4);
}

TADLTableLockManager::~TADLTableLockManager() {
  std::lock_guard guard(FThreadSync);
  while (!FSessionLocks.empty()) {
    TADLSessionLockInfo& entry = *FSessionLocks.front();
    Swallow([&] {
      for (TADLLockType kind : {ltIS, ltS, ltIRW, ltRW, ltU, ltX}) ReleaseKind(entry, kind, true);
    });
    StopWaiting(entry);
    FSessionLocks.erase(FSessionLocks.begin());
  }
}

// ---- Requests ------------------------------------------------------------

bool TADLTableLockManager::LockTable(int32_t sessionID, TADLLockType lockType, const TADLRecordID* pRecordID,
                                     bool bInTransaction) {
  const bool transactionKind = bInTransaction && lockType < ltU;
  if (transactionKind) {
    TADLThreadSyncGuard guard(FThreadSyncTransactions, true);
    TADLTransactionLockInfo* info = FindTransaction(sessionID);
    if (info != nullptr && TransactionFlag(*info, lockType)) return true;
  }
  if (!transactionKind && (lockType == ltIS || lockType == ltS)) {
    // A counted kind the session holds already (a record operation's read
    // inside its statement's) is counted once more at once, as the first
    // attempt below would, without the board's wait point and writer queue:
    // a session holding the kind never defers.
    std::lock_guard guard(FThreadSync);
    TADLSessionLockInfo* entry = FindSession(sessionID);
    if (entry != nullptr && !entry->IsWaiting) {
      entry->WaitLockType = lockType;
      if (IsLockHeld(*entry)) {
        GrantLock(*entry, lockType);
        return true;
      }
    }
  }
  uint32_t waitTime = 0;
  // Holders keep a table for a record operation, a fraction of a
  // millisecond: the first pauses are that short and double up to the
  // delay of the wait's level, so that a released lock is taken soon after
  // without polling a long holder all the time.
  uint32_t pause = FirstPauseMicroseconds;
  // With the file's board, a pause ends at the next release of a lock on
  // the table by any process; the count is read before each attempt, so a
  // release after the attempt's refusal ends the pause at once. The waiter
  // watches the count for a moment before it sleeps.
  TADLFileBoard* board = FFileServer ? FileBoard() : nullptr;
  std::optional<TADLFileBoard::TWaitPoint> point;
  std::optional<TADLFileBoard::TWriterQueue> writers;
  if (board != nullptr) {
    point = board->TableWaitPoint(LTableData->TableID());
    writers = board->TableWriterQueue(LTableData->TableID());
  }
  // The time a read spent letting writers go first counts against its wait.
  uint32_t deferred = 0;
  if (writers && lockType == ltS && TADLFileBoard::TWriterQueue::HasWriters(writers->State()) &&
      MayDeferToWriters(sessionID))
    deferred = DeferToWriters(*point, *writers);
  uint32_t releases = point ? point->ReleaseCount() : 0;
  // A request that fails (a lock-file write refused) waits no more: left
  // waiting, it would hold back the table's later requests.
  const auto attempt = [&] {
    return rtl::OnFailure([&] { return TryLock(sessionID, lockType, pRecordID, waitTime); },
                          [&] { GiveUpWait(sessionID); });
  };
  bool granted = attempt();
  TQueuedWriter queued(writers && lockType == ltRW && !granted ? &*writers : nullptr, granted);
  while (!granted && GetTicksElapsed(GetCurrentTicks(), waitTime) + deferred <= FMaxWaitLockTime) {
    if (!point)
      std::this_thread::sleep_for(std::chrono::microseconds(pause));
    else if (!point->SpinForRelease(releases, SpinMicroseconds))
      point->WaitForRelease(releases, pause);
    pause = std::min({pause * 2, 1000 * std::max<uint32_t>(GetWaitDelay(waitTime), 1), MaxPauseMicroseconds});
    if (point) releases = point->ReleaseCount();
    granted = attempt();
  }
  if (!granted) {
    GiveUpWait(sessionID);
    return false;
  }
  if (transactionKind) {
    TADLThreadSyncGuard guard(FThreadSyncTransactions, true);
    TADLTransactionLockInfo* info = FindTransaction(sessionID);
    if (info == nullptr) info = &FTransactionLocks.emplace_back(TADLTransactionLockInfo{sessionID});
    TransactionFlag(*info, lockType) = true;
  }
  return true;
}

bool TADLTableLockManager::TryLock(int32_t sessionID, TADLLockType lockType, const TADLRecordID* pRecordID,
                                   uint32_t& waitTime) {
  std::lock_guard guard(FThreadSync);
  return TryLockHeld(sessionID, lockType, pRecordID, waitTime);
}

bool TADLTableLockManager::TryLockHeld(int32_t sessionID, TADLLockType lockType, const TADLRecordID* pRecordID,
                                       uint32_t& waitTime) {
  TADLSessionLockInfo* entry = FindSession(sessionID);
  if (entry == nullptr) {
    entry = FSessionLocks.emplace_back(std::make_unique<TADLSessionLockInfo>()).get();
    entry->SessionID = sessionID;
  }
  entry->WaitLockType = lockType;
  if (lockType == ltU && pRecordID != nullptr) entry->LockedRecordID = *pRecordID;
  // A request that is not waiting yet starts its wait now; one in progress
  // keeps its start, so its level keeps growing. The start is read only
  // where it matters (other waiters, the lock file, a refusal): an
  // uncontended grant never counts as waiting.
  const bool fresh = !entry->IsWaiting;
  bool started = !fresh;
  bool granted = IsLockHeld(*entry);
  if (!granted && CanLock(*entry)) {
    const std::size_t waiters = FWaitingSessionLocks.size() + (fresh ? 1 : 0);
    if (!started && (waiters > 1 || FFileServer)) {
      entry->WaitTime = GetCurrentTicks();
      started = true;
    }
    granted = (waiters <= 1 || !HasPriorWaiter(*entry)) && AskFileServerLock(*entry);
  }
  if (granted) {
    if (!fresh) StopWaiting(*entry);
    GrantLock(*entry, lockType);
    return true;
  }
  if (fresh) {
    entry->IsWaiting = true;
    if (!started) entry->WaitTime = GetCurrentTicks();
    FWaitingSessionLocks.push_back(entry);
  }
  waitTime = entry->WaitTime;
  return false;
}

bool TADLTableLockManager::IsLockHeld(const TADLSessionLockInfo& entry) const {
  if (entry.LockX) return true;
  switch (entry.WaitLockType) {
    case ltIS: return entry.NumLocksIS > 0;
    case ltS: return entry.NumLocksS > 0 || entry.NumLocksIRW > 0 || entry.LockRW;
    case ltIRW: return entry.NumLocksIRW > 0 || entry.LockRW;
    case ltRW: return entry.LockRW;
    case ltU:
    case ltX: return false;
  }
  return false;
}

bool TADLTableLockManager::CanLock(const TADLSessionLockInfo& entry) const {
  const TADLTableLockInfo& table = FTableLockInfo;
  switch (entry.WaitLockType) {
    case ltIS: return entry.NumLocksIS > 0 || table.LockXSessionID == -1;
    case ltS: return entry.NumLocksS > 0 || table.LockRWSessionID == -1;
    case ltIRW:
      return entry.NumLocksIRW > 0 || (table.LockIRWSessionID == -1 && table.LockRWSessionID == -1);
    case ltRW:
      return table.LockRWSessionID == -1 &&
             (table.LockIRWSessionID == -1 || table.LockIRWSessionID == entry.SessionID) &&
             (table.NumLockS == 0 || (entry.NumLocksS > 0 && entry.NumLocksS >= table.NumLockS));
    case ltU:
      return std::none_of(FSessionLocks.begin(), FSessionLocks.end(), [&](const auto& other) {
        return other.get() != &entry && other->LockU && other->LockedRecordID == entry.LockedRecordID;
      });
    case ltX: return table.LockXSessionID == -1 && entry.NumLocksIS >= table.NumLockIS;
  }
  return false;
}

bool TADLTableLockManager::HasPriorWaiter(const TADLSessionLockInfo& entry) const {
  const uint32_t now = GetCurrentTicks();
  const uint8_t level = GetWaitLevelAt(now, entry.WaitTime, FMaxWaitLockTime);
  return std::any_of(FWaitingSessionLocks.begin(), FWaitingSessionLocks.end(), [&](const TADLSessionLockInfo* other) {
    return !HasPrecedence(entry, *other) && !IsWaitCompatible(entry, *other) &&
           GetWaitLevelAt(now, other->WaitTime, FMaxWaitLockTime) > level;
  });
}

void TADLTableLockManager::GrantLock(TADLSessionLockInfo& entry, TADLLockType lockType) {
  switch (lockType) {
    case ltIS:
      ++entry.NumLocksIS;
      ++FTableLockInfo.NumLockIS;
      break;
    case ltS:
      ++entry.NumLocksS;
      ++FTableLockInfo.NumLockS;
      break;
    case ltIRW:
      ++entry.NumLocksIRW;
      FTableLockInfo.LockIRWSessionID = entry.SessionID;
      break;
    case ltRW:
      if (entry.LockRW) ++entry.NestedRW;
      entry.LockRW = true;
      FTableLockInfo.LockRWSessionID = entry.SessionID;
      break;
    case ltU:
      entry.LockU = true;
      ++FTableLockInfo.NumLockU;
      break;
    case ltX:
      entry.LockX = true;
      FTableLockInfo.LockXSessionID = entry.SessionID;
      break;
  }
}

// Longer sleeps while the wait is young, shorter ones as it nears its limit.
TADLFileBoard* TADLTableLockManager::FileBoard() const {
  return LTableData->PageManager() != nullptr ? LTableData->PageManager()->FileBoard() : nullptr;
}

uint32_t TADLTableLockManager::GetWaitDelay(uint32_t waitTime) const {
  const uint8_t level = GetWaitLevel(waitTime, FMaxWaitLockTime);
  if (level <= 127) return FMaxWaitLockTime / 256 + 1;
  if (level <= 192) return FNormalDelay;
  return FMinDelay;
}

// Only a read that holds nothing a writer waits for: any other would keep
// the writer out while it waits for it.
bool TADLTableLockManager::MayDeferToWriters(int32_t sessionID) const {
  if (FDeferTicks == 0) return false;
  std::lock_guard guard(FThreadSync);
  const TADLSessionLockInfo* entry = FindSession(sessionID);
  return entry == nullptr ||
         (entry->NumLocksS == 0 && entry->NumLocksIRW == 0 && !entry->LockRW && !entry->LockX);
}

// A read taking the table while writers wait would make each of them wait
// for it in turn, one read between every two writes: the read waits until
// the writers are through (the last one's release wakes it) and then reads
// together with the others. It waits FDeferTicks at most, so that a steady
// stream of writers cannot keep it out, and a count of writers that saw no
// grant meanwhile is taken for writers that died waiting.
uint32_t TADLTableLockManager::DeferToWriters(const TADLFileBoard::TWaitPoint& point,
                                              const TADLFileBoard::TWriterQueue& writers) const {
  using TQueue = TADLFileBoard::TWriterQueue;
  const uint32_t seen = writers.State();
  if (!TQueue::HasWriters(seen)) return 0;
  const uint32_t start = GetCurrentTicks();
  uint32_t pause = FirstPauseMicroseconds;
  for (;;) {
    const uint32_t releases = point.ReleaseCount();
    const uint32_t state = writers.State();
    const uint32_t elapsed = GetTicksElapsed(GetCurrentTicks(), start);
    if (!TQueue::HasWriters(state)) return elapsed;
    if (elapsed >= FDeferTicks) {
      if (TQueue::Grants(state) == TQueue::Grants(seen)) writers.Forget(state);
      return elapsed;
    }
    if (!point.SpinForRelease(releases, SpinMicroseconds)) point.WaitForRelease(releases, pause);
    pause = std::min(pause * 2, MaxDeferPauseMicroseconds);
  }
}

// The wait leaves the lock file, also that of a session holding nothing
// (a request before its IS, as an open's look at a table left in the middle
// of a change): its level would keep others back while this process lives.
// An entry that still holds locks stays; one that holds nothing goes.
void TADLTableLockManager::GiveUpWait(int32_t sessionID) {
  std::lock_guard guard(FThreadSync);
  TADLSessionLockInfo* entry = FindSession(sessionID);
  if (entry == nullptr) return;
  StopWaiting(*entry);
  if (FFileServer && !FClearWaitLevelInFileServer) FFileServer = false;
  if (FFileServer) Swallow([&] { FClearWaitLevelInFileServer(*entry); });
  RemoveIfUnused(*entry);
}

bool TADLTableLockManager::TryToLockRWForCommit(int32_t sessionID) {
  {
    TADLThreadSyncGuard guard(FThreadSyncTransactions, true);
    const TADLTransactionLockInfo* info = FindTransaction(sessionID);
    if (info == nullptr || !info->IRW) return LTableData->Exclusive();
  }
  bool granted = false;
  uint32_t waitTime = 0;
  try {
    granted = TryLock(sessionID, ltRW, nullptr, waitTime);
  } catch (const rtl::Exception&) {
    granted = false;
  }
  if (!granted) return false;
  TADLThreadSyncGuard guard(FThreadSyncTransactions, true);
  if (TADLTransactionLockInfo* info = FindTransaction(sessionID)) info->RW = true;
  return true;
}

void TADLTableLockManager::FinishTransaction(int32_t sessionID) {
  Swallow([&] {
    std::lock_guard guard(FThreadSync);
    if (TADLSessionLockInfo* entry = FindSession(sessionID)) StopWaiting(*entry);
  });
  std::optional<TADLTransactionLockInfo> info;
  Swallow([&] {
    TADLThreadSyncGuard guard(FThreadSyncTransactions, true);
    auto it = std::find_if(FTransactionLocks.begin(), FTransactionLocks.end(),
                           [&](const TADLTransactionLockInfo& i) { return i.SessionID == sessionID; });
    if (it == FTransactionLocks.end()) return;
    info = *it;
    FTransactionLocks.erase(it);
  });
  if (!info) return;
  std::lock_guard guard(FThreadSync);
  for (TADLLockType kind : {ltRW, ltIRW, ltS, ltIS}) {
    if (!TransactionFlag(*info, kind)) continue;
    TADLSessionLockInfo* entry = FindSession(sessionID);
    if (entry == nullptr) return;
    // A commit's RW and the transaction's IRW go together, as one step of
    // the lock file.
    if (kind == ltRW && info->IRW && entry->LockRW && entry->NestedRW == 0 && entry->NumLocksIRW == 1) {
      ReleaseRWWithIRW(*entry);
      info->IRW = false;
      continue;
    }
    ReleaseSessionLock(*entry, false, kind);
  }
}

void TADLTableLockManager::ReleaseRWWithIRW(TADLSessionLockInfo& entry) {
  Swallow([&] {
    entry.WaitLockType = ltRW;
    entry.WithIRW = true;
    AskFileServerUnlock(entry);
    ReleaseLock(entry, ltRW, false);
    ReleaseLock(entry, ltIRW, false);
  });
  entry.WithIRW = false;
  RemoveIfUnused(entry);
}

// ---- Releases ------------------------------------------------------------

void TADLTableLockManager::UnlockTable(int32_t sessionID, TADLLockType lockType) {
  std::lock_guard guard(FThreadSync);
  TADLSessionLockInfo* entry = FindSession(sessionID);
  if (entry == nullptr) return;
  // One of several grants of a counted kind (a record operation's read
  // inside its statement's): the kind stays held, in the lock file and in
  // a transaction alike.
  const uint32_t held = lockType == ltS ? entry->NumLocksS : lockType == ltIS ? entry->NumLocksIS : 0;
  if (held > 1) {
    entry->WaitLockType = lockType;
    ReleaseLock(*entry, lockType, false);
    return;
  }
  ReleaseSessionLock(*entry, false, lockType);
}

void TADLTableLockManager::UnlockSessionAll(int32_t sessionID) {
  std::lock_guard guard(FThreadSync);
  if (TADLSessionLockInfo* entry = FindSession(sessionID)) ReleaseSessionLock(*entry, true, ltIS);
}

void TADLTableLockManager::ReleaseSessionLock(TADLSessionLockInfo& entry, bool all, TADLLockType lockType) {
  Swallow([&] {
    if (!all && (lockType == ltX || lockType == ltIS)) {
      bool kept = false;
      HandOverToTransaction(entry, lockType);
      if (lockType == ltIS && entry.NumLocksIS == 1) {
        TADLThreadSyncGuard guard(FThreadSyncTransactions, true);
        if (TADLTransactionLockInfo* info = FindTransaction(entry.SessionID)) kept = info->IS = true;
      }
      if (kept) return;
    }
    if (all) {
      for (TADLLockType kind : {ltIS, ltS, ltIRW, ltRW, ltU, ltX}) ReleaseKind(entry, kind, true);
    } else {
      ReleaseKind(entry, lockType, false);
    }
  });
  RemoveIfUnused(entry);
}

// Before the exclusive use of a session in a transaction ends, the session
// takes the locks that keep the table in its transaction; ltX covers them,
// so each single attempt is granted.
void TADLTableLockManager::HandOverToTransaction(TADLSessionLockInfo& entry, TADLLockType lockType) {
  if (lockType != ltX || !entry.LockX) return;
  TADLTransactionLockInfo info;
  {
    TADLThreadSyncGuard guard(FThreadSyncTransactions, true);
    const TADLTransactionLockInfo* found = FindTransaction(entry.SessionID);
    if (found == nullptr) return;
    info = *found;
  }
  std::vector<TADLLockType> kinds;
  if (!info.IS) kinds.push_back(ltIS);
  if (entry.SessionID == LTableData->TransactionSessionID()) {
    if (!info.IRW) kinds.push_back(ltIRW);
  } else if (!info.S) {
    kinds.push_back(ltS);
  }
  uint32_t waitTime = 0;
  for (TADLLockType kind : kinds) {
    if (!TryLockHeld(entry.SessionID, kind, nullptr, waitTime)) continue;
    TADLThreadSyncGuard guard(FThreadSyncTransactions, true);
    if (TADLTransactionLockInfo* found = FindTransaction(entry.SessionID)) TransactionFlag(*found, kind) = true;
  }
}

void TADLTableLockManager::ReleaseKind(TADLSessionLockInfo& entry, TADLLockType lockType, bool all) {
  entry.WaitLockType = lockType;
  switch (lockType) {
    case ltIS:
      if (entry.NumLocksIS == 0) return;
      ReleaseLock(entry, lockType, all);
      if (entry.NumLocksIS == 0) AskFileServerUnlock(entry);
      return;
    case ltS:
    case ltIRW: {
      const uint32_t count = lockType == ltS ? entry.NumLocksS : entry.NumLocksIRW;
      if (count == 0) return;
      if (all || count == 1) AskFileServerUnlock(entry);
      ReleaseLock(entry, lockType, all);
      return;
    }
    case ltRW:
      if (!entry.LockRW) return;
      if (!all && entry.NestedRW > 0) {
        --entry.NestedRW;
        return;
      }
      AskFileServerUnlock(entry);
      ReleaseLock(entry, lockType, all);
      return;
    case ltU:
    case ltX:
      if (!(lockType == ltU ? entry.LockU : entry.LockX)) return;
      ReleaseLock(entry, lockType, all);
      AskFileServerUnlock(entry);
      return;
  }
}

void TADLTableLockManager::ReleaseLock(TADLSessionLockInfo& entry, TADLLockType lockType, bool all) {
  auto releaseCounted = [all](uint32_t& own, uint32_t& table) {
    const uint32_t taken = all ? own : std::min<uint32_t>(own, 1);
    table = table > taken ? table - taken : 0;
    own -= taken;
  };
  switch (lockType) {
    case ltIS: releaseCounted(entry.NumLocksIS, FTableLockInfo.NumLockIS); break;
    case ltS: releaseCounted(entry.NumLocksS, FTableLockInfo.NumLockS); break;
    case ltIRW:
      entry.NumLocksIRW = all || entry.NumLocksIRW == 0 ? 0 : entry.NumLocksIRW - 1;
      if (entry.NumLocksIRW == 0 && FTableLockInfo.LockIRWSessionID == entry.SessionID)
        FTableLockInfo.LockIRWSessionID = -1;
      break;
    case ltRW:
      entry.LockRW = false;
      entry.NestedRW = 0;
      if (FTableLockInfo.LockRWSessionID == entry.SessionID) FTableLockInfo.LockRWSessionID = -1;
      break;
    case ltU:
      entry.LockU = false;
      if (FTableLockInfo.NumLockU > 0) --FTableLockInfo.NumLockU;
      break;
    case ltX:
      entry.LockX = false;
      if (FTableLockInfo.LockXSessionID == entry.SessionID) FTableLockInfo.LockXSessionID = -1;
      break;
  }
}

// An entry lives while it holds any lock, so that the table's counts never
// outlive the entries they belong to.
void TADLTableLockManager::RemoveIfUnused(TADLSessionLockInfo& entry) {
  if (HoldsAnything(entry)) return;
  StopWaiting(entry);
  std::erase_if(FSessionLocks, [&](const auto& e) { return e.get() == &entry; });
}

void TADLTableLockManager::StopWaiting(TADLSessionLockInfo& entry) {
  entry.IsWaiting = false;
  std::erase(FWaitingSessionLocks, &entry);
}

bool TADLTableLockManager::AskFileServerLock(const TADLSessionLockInfo& entry) {
  if (!FFileServer) return true;
  if (!FLockTableInFileServer) {
    FFileServer = false;
    return true;
  }
  return FLockTableInFileServer(entry);
}

// Only a release that gives a kind up in the lock file can let a waiter
// on: a session that still counts the kind keeps it from the others. So
// the waiters are woken here and not for every release.
void TADLTableLockManager::AskFileServerUnlock(const TADLSessionLockInfo& entry) {
  if (!FFileServer) return;
  if (!FUnlockTableInFileServer) {
    FFileServer = false;
    return;
  }
  FUnlockTableInFileServer(entry);
  if (TADLFileBoard* board = FileBoard()) board->TableWaitPoint(LTableData->TableID()).NoteRelease(true);
}

// ---- Lookups and diagnostics ---------------------------------------------

TADLSessionLockInfo* TADLTableLockManager::FindSession(int32_t sessionID) const {
  auto it = std::find_if(FSessionLocks.begin(), FSessionLocks.end(),
                         [&](const auto& entry) { return entry->SessionID == sessionID; });
  return it == FSessionLocks.end() ? nullptr : it->get();
}

TADLTransactionLockInfo* TADLTableLockManager::FindTransaction(int32_t sessionID) {
  return const_cast<TADLTransactionLockInfo*>(std::as_const(*this).FindTransaction(sessionID));
}

const TADLTransactionLockInfo* TADLTableLockManager::FindTransaction(int32_t sessionID) const {
  auto it = std::find_if(FTransactionLocks.begin(), FTransactionLocks.end(),
                         [&](const TADLTransactionLockInfo& info) { return info.SessionID == sessionID; });
  return it == FTransactionLocks.end() ? nullptr : &*it;
}

TADLTableLockInfo TADLTableLockManager::TableLockInfo() const {
  std::lock_guard guard(FThreadSync);
  return FTableLockInfo;
}

std::optional<TADLSessionLockInfo> TADLTableLockManager::SessionLockInfo(int32_t sessionID) const {
  std::lock_guard guard(FThreadSync);
  const TADLSessionLockInfo* entry = FindSession(sessionID);
  if (entry == nullptr) return std::nullopt;
  return *entry;
}

std::optional<TADLTransactionLockInfo> TADLTableLockManager::TransactionLockInfo(int32_t sessionID) const {
  TADLThreadSyncGuard guard(FThreadSyncTransactions, true);
  const TADLTransactionLockInfo* info = FindTransaction(sessionID);
  if (info == nullptr) return std::nullopt;
  return *info;
}

int32_t TADLTableLockManager::WaitingCount() const {
  std::lock_guard guard(FThreadSync);
  return static_cast<int32_t>(FWaitingSessionLocks.size());
}

void TADLTableLockManager::CheckInvariants() const {
  std::lock_guard guard(FThreadSync);
  uint32_t numIS = 0;
  uint32_t numS = 0;
  uint32_t numU = 0;
  size_t waiting = 0;
  for (const auto& entry : FSessionLocks) {
    ADL_ASSERT(FindSession(entry->SessionID) == entry.get());
    numIS += entry->NumLocksIS;
    numS += entry->NumLocksS;
    numU += entry->LockU ? 1 : 0;
    ADL_ASSERT((entry->NumLocksIRW > 0) == (FTableLockInfo.LockIRWSessionID == entry->SessionID));
    ADL_ASSERT(entry->LockRW == (FTableLockInfo.LockRWSessionID == entry->SessionID));
    ADL_ASSERT(entry->NestedRW == 0 || entry->LockRW);
    ADL_ASSERT(entry->LockX == (FTableLockInfo.LockXSessionID == entry->SessionID));
    const bool listed = std::count(FWaitingSessionLocks.begin(), FWaitingSessionLocks.end(), entry.get()) == 1;
    ADL_ASSERT(entry->IsWaiting == listed);
    waiting += entry->IsWaiting ? 1 : 0;
  }
  ADL_ASSERT(waiting == FWaitingSessionLocks.size());
  ADL_ASSERT(numIS == FTableLockInfo.NumLockIS);
  ADL_ASSERT(numS == FTableLockInfo.NumLockS);
  // A session that asks for a second record lock before releasing the first
  // counts twice.
  ADL_ASSERT(numU <= FTableLockInfo.NumLockU);
  auto holderKnown = [&](int32_t id) { return id == -1 || FindSession(id) != nullptr; };
  ADL_ASSERT(holderKnown(FTableLockInfo.LockIRWSessionID));
  ADL_ASSERT(holderKnown(FTableLockInfo.LockRWSessionID));
  ADL_ASSERT(holderKnown(FTableLockInfo.LockXSessionID));
  TADLThreadSyncGuard transactions(FThreadSyncTransactions, true);
  for (const TADLTransactionLockInfo& info : FTransactionLocks)
    ADL_ASSERT(FindTransaction(info.SessionID) == &info);
}

}  // namespace adl
