// TADLTableLockManager: the lock table of one shared table for every session
// of the process.
//
// It grants and releases the six lock kinds (lock_types.h) per session, lets
// a request wait up to MaxWaitLockTime (polling with short sleeps, which a
// release anywhere ends early when the file has a board: file_board.h; a
// waiter then first watches the board for a moment), lets the
// waiter that has waited longest go first among conflicting requests, lets
// writers of any process that wait on the board go before a new read (for
// a moment at most: DeferToWriters), keeps
// what a session's transaction took until FinishTransaction, and, while the
// database file is shared with other processes (FileServer), has every new
// grant and every release confirmed by the database's table lock file
// through the three calls of lock_types.h. A missing call switches FileServer
// off for good.
//
// Thread-safety: any thread may call in. One lock guards the lock table, the
// session entries and the waiting list (the lock-file calls run inside it);
// another guards the transaction records and is never held while the first
// is taken. The lock-file calls must not call back into the manager. Neither is held while a request sleeps. Releases and
// FinishTransaction never raise.
//
// Ownership: owned by its table data; owns the session entries and the
// transaction records.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/sync/read_write_lock.h"
#include "engine/table/cache/file_board.h"
#include "engine/table/lock/lock_types.h"

namespace adl {

class TADLAdvancedTableData;

class TADLTableLockManager {
public:
  // The wait budget and delays come from the lock parameters of the
  // table's database; 11944 without a table data.
  TADLTableLockManager(TADLAdvancedTableData* aTableData, bool aFileServer);
  // Releases every session's locks, in the lock file too.
  ~TADLTableLockManager();
  TADLTableLockManager(const TADLTableLockManager&) = delete;
  TADLTableLockManager& operator=(const TADLTableLockManager&) = delete;

  // Requests a lock and waits for it up to MaxWaitLockTime; false when it
  // was not granted in time. pRecordID names the record of an ltU. With
  // bInTransaction the kind (ltIS to ltRW) is kept for the session's
  // transaction until FinishTransaction, and a kind it keeps already is
  // granted at once.
  bool LockTable(int32_t sessionID, TADLLockType lockType, const TADLRecordID* pRecordID, bool bInTransaction);
  // Releases one lock of that kind; nothing when the session holds none.
  // An RW granted again while held is released once per grant.
  // The last ltIS of a session in a transaction stays until the transaction
  // ends, and ending an exclusive use inside one first takes the locks the
  // transaction needs to keep the table.
  void UnlockTable(int32_t sessionID, TADLLockType lockType);
  void UnlockSessionAll(int32_t sessionID);
  // One attempt, without waiting, at the ltRW of the session's commit.
  bool TryToLockRWForCommit(int32_t sessionID);
  // Ends the session's transaction on the table: releases what it kept.
  void FinishTransaction(int32_t sessionID);

  bool FileServer() const { return FFileServer; }
  void SetFileServer(bool value) { FFileServer = value; }
  uint32_t MaxWaitLockTime() const { return FMaxWaitLockTime; }
  void SetLockTableInFileServer(TADLLockTableInFileServer value) { FLockTableInFileServer = std::move(value); }
  void SetUnlockTableInFileServer(TADLUnlockTableInFileServer value) { FUnlockTableInFileServer = std::move(value); }
  void SetClearWaitLevelInFileServer(TADLClearWaitLevelInFileServer value) {
    FClearWaitLevelInFileServer = std::move(value);
  }

  // Copies of the state, for diagnostics and tests.
  TADLTableLockInfo TableLockInfo() const;
  std::optional<TADLSessionLockInfo> SessionLockInfo(int32_t sessionID) const;
  std::optional<TADLTransactionLockInfo> TransactionLockInfo(int32_t sessionID) const;
  int32_t WaitingCount() const;
  // The table's counts and holders are the sums and flags of the entries,
  // the waiting list holds exactly the waiting entries, one entry and one
  // transaction record per session.
  void CheckInvariants() const;

private:
  using TSessionLocks = std::vector<std::unique_ptr<TADLSessionLockInfo>>;

  // One attempt; the entry's wait start is returned in waitTime.
  bool TryLock(int32_t sessionID, TADLLockType lockType, const TADLRecordID* pRecordID, uint32_t& waitTime);
  // The same under FThreadSync.
  bool TryLockHeld(int32_t sessionID, TADLLockType lockType, const TADLRecordID* pRecordID, uint32_t& waitTime);
  bool IsLockHeld(const TADLSessionLockInfo& entry) const;
  bool CanLock(const TADLSessionLockInfo& entry) const;
  bool HasPriorWaiter(const TADLSessionLockInfo& entry) const;
  void GrantLock(TADLSessionLockInfo& entry, TADLLockType lockType);
  uint32_t GetWaitDelay(uint32_t waitTime) const;
  bool MayDeferToWriters(int32_t sessionID) const;
  // Returns the ticks it waited.
  uint32_t DeferToWriters(const TADLFileBoard::TWaitPoint& point, const TADLFileBoard::TWriterQueue& writers) const;
  TADLFileBoard* FileBoard() const;
  void GiveUpWait(int32_t sessionID);
  // Under FThreadSync.
  void ReleaseSessionLock(TADLSessionLockInfo& entry, bool all, TADLLockType lockType);
  void HandOverToTransaction(TADLSessionLockInfo& entry, TADLLockType lockType);
  void ReleaseKind(TADLSessionLockInfo& entry, TADLLockType lockType, bool all);
  // The session's only RW grant and its last IRW, given up in one release.
  void ReleaseRWWithIRW(TADLSessionLockInfo& entry);
  void ReleaseLock(TADLSessionLockInfo& entry, TADLLockType lockType, bool all);
  void RemoveIfUnused(TADLSessionLockInfo& entry);
  void StopWaiting(TADLSessionLockInfo& entry);
  bool AskFileServerLock(const TADLSessionLockInfo& entry);
  void AskFileServerUnlock(const TADLSessionLockInfo& entry);
  TADLSessionLockInfo* FindSession(int32_t sessionID) const;
  // Under FThreadSyncTransactions.
  TADLTransactionLockInfo* FindTransaction(int32_t sessionID);
  const TADLTransactionLockInfo* FindTransaction(int32_t sessionID) const;

  // Not re-entrant, for the speed of the uncontended request: nothing
  // called under it (the lock-file calls included) calls back in.
  mutable std::mutex FThreadSync;
  mutable TADLReadWriteThreadSyncBySingleCriticalSection FThreadSyncTransactions;
  bool FFileServer;
  uint32_t FMaxWaitLockTime = 0;
  uint32_t FNormalDelay = 0;
  uint32_t FMinDelay = 0;
  uint32_t FDeferTicks = 0;
  TADLAdvancedTableData* LTableData;
  TADLLockTableInFileServer FLockTableInFileServer;
  TADLUnlockTableInFileServer FUnlockTableInFileServer;
  TADLClearWaitLevelInFileServer FClearWaitLevelInFileServer;
  TADLTableLockInfo FTableLockInfo;
  TSessionLocks FSessionLocks;
  std::vector<TADLSessionLockInfo*> FWaitingSessionLocks;
  std::vector<TADLTransactionLockInfo> FTransactionLocks;
};

}  // namespace adl
