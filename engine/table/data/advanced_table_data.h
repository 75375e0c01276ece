// TADLAdvancedTableData: the table data of tables that sessions share (disk
// and memory tables; temporary tables take no locks).
//
// Every record operation of a cursor runs between LockTable and
// UnlockTable: a read outside a transaction holds ltS, a write outside one
// ltRW, and inside a transaction the table joins the session's transaction
// with an ltIRW kept until the transaction ends. Outside a transaction a
// change is applied to the shared table before the operation returns;
// inside one the session's private pages and its view of the most-updated
// data (the per-table data that changes with almost every record change:
// sequences, page maps) stay with the session until the commit.
//
// Locks, in the order they are taken: the lock manager's table lock, then
// FSessionsSync (the operation lock, held from LockTable to UnlockTable, so
// operations on one table run one at a time; re-entrant for its thread),
// then FLockSync briefly. FTransactionSync is taken alone. The sessions
// lock has no time-out: two threads working on two tables in opposite
// orders can block each other (the program runs its sessions on one
// thread).
//
// Ownership: as TADLTableData; owns its lock manager, which the storage
// kinds create.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/table/cache/file_board.h"
#include "engine/table/data/table_data.h"
#include "engine/table/lock/table_lock_manager.h"

namespace adl {

class TADLTransaction;

class TADLAdvancedTableData : public TADLTableData {
public:
  explicit TADLAdvancedTableData(TADLDatabaseData* aDatabaseData);
  ~TADLAdvancedTableData() override;

  // The table lock of a read or a write; ErrorCode is the native code of a
  // refusal. With doNotLockThread the operation lock is not kept.
  void LockTable(bool bWriteMode, TADLBaseSession* session, int32_t errorCode, bool doNotLockThread) override;
  void UnlockTable(bool bWriteMode, TADLBaseSession* session, bool doNotLockThread) override;

  // The reads of the table data under a read lock, with their own native
  // codes; an internal search or count takes none.
  bool FindRecord(TADLCursor& cursor, TADLExpression* searchExpression, const TADLScanSearchCondition* keyCondition,
                  bool restart, bool goForward, TADLRecordID* resultRecordID, TADLRecordBitmap* recordBitmap,
                  bool internalCall, bool stopAtFirstFoundRecord) override;
  bool IsRecordExists(TADLCursor& cursor) override;
  // The key search under the read lock (11894), whichever way it searches.
  bool FindKey(TADLCursor& cursor, TADLSearchCondition searchCondition) override;
  // The search and the reading of the found record under one read lock, so
  // that the record read is the one found.
  bool Locate(TADLCursor& cursor, TADLExpression* searchExpression) override;
  // Keeps the record found and read, under the same lock, for the next read
  // of the current record (see TADLReadAhead), where reads ahead are kept.
  bool LocateReadingAhead(TADLCursor& cursor, TADLExpression* searchExpression, TADLReadAhead& readAhead) override;
  // The same for FindKey, also on a filtered or ranged view (see
  // KeepsFoundRecord): the search reads the record it finds whole, under
  // its lock, and keeps it for the read of the current record that
  // follows, which neither reads nor tests it again while nothing changed.
  bool FindKeyReadingAhead(TADLCursor& cursor, TADLSearchCondition searchCondition,
                           TADLReadAhead& readAhead) override;
  TADLGetRecordResult GetRecordBuffer(TADLCursor& cursor, TADLGetRecordMode getRecordMode) override;
  // Outside a transaction, a next or prior read of a disk table without
  // BLOB fields and without a filter or range reads a batch of the records
  // after it under the same table lock, which the cursor's following reads
  // in that direction take without a lock (see TADLReadAhead for what they
  // see of changes).
  TADLGetRecordResult GetRecordBufferReadingAhead(TADLCursor& cursor, TADLGetRecordMode getRecordMode,
                                                  TADLReadAhead& readAhead) override;
  int64_t GetRecordCount(TADLCursor& cursor, bool internalCall) override;
  void SetRecNo(TADLCursor& cursor, int64_t recNo) override;
  int64_t GetRecNo(TADLCursor& cursor) override;
  // The changes of a record, each under a write lock and applied at once
  // outside a transaction. Checks run before anything changes; a failure
  // after a change leaves the table as before it: outside a transaction the
  // session's pages are dropped, inside the session's own writing
  // transaction the transaction is rolled back and the failure says so.
  bool InsertRecord(TADLCursor& cursor) override;
  // The cursor then stands on the next record, else the prior one, else on
  // its first position.
  bool DeleteRecord(TADLCursor& cursor) override;
  bool UpdateRecord(TADLCursor& cursor) override;
  // Takes the record lock that UpdateRecord releases, and CancelRecord of
  // an edit.
  void EditRecord(TADLCursor& cursor) override;
  void CancelRecord(TADLCursor& cursor, bool toInsert) override;
  // Every visible record; the whole table in one step when every record is
  // visible (11311 for more visible records than stored ones). The cursor
  // then stands on its first position.
  void DeleteVisibleRecords(TADLCursor& cursor) override;
  void UpdateVisibleRecords(TADLCursor& cursor, const TADLWideStringList& fieldNames,
                            std::span<const TADLVariant* const> values, bool skipFKCheck) override;
  // The session's last value of the sequence of autoincrement field
  // fieldNo, under a read lock (11905).
  int64_t LastAutoincValue(int32_t fieldNo, TADLBaseSession* session) override;
  // The field's sequence continues after value; a new table state also
  // inside a transaction, applied at once outside one (11906).
  void SetLastAutoincValue(int64_t value, int32_t fieldNo, TADLCursor& cursor) override;
  // The inherited apply, then the most-updated data counts as loaded under
  // state1 and as the committed view.
  void ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2) override;

  // Loads the most-updated data as the session sees it; here only the
  // bookkeeping of what is loaded.
  virtual void LoadMostUpdatedData(int32_t sessionID);
  // Writes the most-updated data into the session's private pages (a
  // writing transaction's may wait until SavePendingMostUpdatedData).
  virtual void SaveMostUpdatedData(int32_t /*sessionID*/) {}
  // Writes what the writing transaction left pending, before its commit
  // applies any page.
  virtual void SavePendingMostUpdatedData() {}
  // Removes every record in one step (tables in memory).
  virtual void EmptyAllRecords(int32_t sessionID) = 0;
  // Before each write of the table's writing transaction, under the
  // operation lock: a storage that changes its data in place keeps here
  // what a rollback gives back.
  virtual void KeepTransactionStart(int32_t /*sessionID*/) {}
  // The writing transaction ends, its changes dropped (rollback) or kept.
  virtual void EndTransactionWrites(int32_t /*sessionID*/, bool /*rollback*/) {}
  // Whether the writing transaction left anything for its commit to apply;
  // true unless the storage can tell.
  virtual bool HoldsTransactionChanges() const { return true; }
  // The same for one change outside a transaction, under its operation
  // lock: kept before it, given back when it fails (CancelFailedChange).
  virtual void KeepChangeStart(int32_t /*sessionID*/) {}
  virtual void CancelChangeInPlace(int32_t /*sessionID*/) {}
  // The stored state carries the mark of a change left halfway, or another
  // process changed the table since this one last held it: a storage whose
  // writers keep what takes a commit back rolls back the commits of writers
  // that died (or waits for the process doing it), so that nobody builds on
  // half of one. A writer killed while it cleared its commit's marks leaves
  // some tables of the commit without one: their first holder takes the
  // whole commit back all the same. True when something was taken back.
  virtual bool TakeBackInterruptedChanges() { return false; }
  // Whether a transaction of another session may hold the table now: a
  // look without a lock, true whenever in doubt. An edit outside a
  // transaction probes the table with a waiting lock only then.
  virtual bool MayBeInOtherTransaction(int32_t sessionID);

  // The lock manager's requests, each answering whether it was granted.
  bool TryToLockTableS(int32_t aSessionID, bool bInTransaction);
  bool TryToLockTableIRW(int32_t aSessionID, bool bInTransaction);
  bool TryToLockTableRW(int32_t aSessionID);
  bool TryToLockTableX(int32_t aSessionID);
  bool TryToLockTableIS(int32_t aSessionID);
  bool TryToLockRecordU(int32_t aSessionID, const TADLRecordID& aRecordID);
  void TryToUnlockTableS(int32_t aSessionID);
  void TryToUnlockTableIRW(int32_t aSessionID);
  void TryToUnlockTableRW(int32_t aSessionID);
  void TryToUnlockTableX(int32_t aSessionID);
  void TryToUnlockTableIS(int32_t aSessionID);
  // A session holds at most one record lock per table.
  void TryToUnlockRecordU(int32_t aSessionID);
  void RemoveAllSessionLocks(int32_t aSessionID);
  bool TryToLockRWForCommit(int32_t sessionID);

  // The session's transaction on this table: PrepareCommit does what may
  // fail before any page is applied (loading the writer's most-updated
  // data); Commit applies the writer's pages and ends the transaction here;
  // Rollback drops them.
  void PrepareCommit(int32_t aSessionID);
  void Commit(int32_t aSessionID);
  void Rollback(int32_t aSessionID);
  // A commit that writes several tables marks each of them as being changed
  // before the first page of any is written and clears the marks after the
  // last, so that a commit cut short leaves every one of its tables marked:
  // MarkCommit stores the writer's mark (the state as it stands, flagged);
  // CommitMarked applies the writer's pages and keeps the mark stored;
  // UnmarkCommit clears a stored mark; FinishCommit then ends the
  // transaction here as Commit does. Each does nothing for a table the
  // session did not write. CommitLeftNoTrace: the last CommitMarked failed
  // and storage holds what it held before it.
  void MarkCommit(int32_t aSessionID);
  void CommitMarked(int32_t aSessionID);
  void UnmarkCommit();
  void FinishCommit(int32_t aSessionID);
  bool CommitLeftNoTrace() const { return FCommitMark == cmMarked; }
  // Whether the session's commit writes this table: it is the transaction's
  // writer and changed something. A writer that changed nothing (an UPDATE
  // or DELETE that found no row) commits as a reader: no commit lock, no
  // mark, and the table's state and pages stay as they are.
  bool WritesAtCommit(int32_t aSessionID) const;

  int32_t TransactionSessionID() const;
  uint32_t TransactionCount() const;
  uint32_t LockCount() const;
  uint32_t MaxWaitLockTime() const;
  bool IsTableOpened() const { return FIsTableOpened; }
  bool MUDLoaded() const { return FMUDLoaded; }
  bool TransactionMUD() const { return FTransactionMUD; }
  TADLTableLockManager* LockManager() const { return FLockManager.get(); }

protected:
  void SetLockManager(std::unique_ptr<TADLTableLockManager> value) { FLockManager = std::move(value); }
  // Set by the storage kind when it has loaded the table for use.
  void SetTableOpened(bool value) { FIsTableOpened = value; }
  // Told by the storage kind after each read or write of the stored state
  // record: whether the record in storage is now known to be TableState().
  void NoteStoredState(bool known);
  // Applies the session's private pages at once when it is outside a
  // transaction: the state counter and the failure flag around the apply.
  void ApplyAtOnce(TADLBaseSession& session, TADLLastTableOperation operation);
  // After a failed change: the session's private pages are dropped and the
  // most-updated data reloaded, so that the table is as before the change.
  void CancelFailedChange(int32_t sessionID);
  // Called inside a handler for a failure after a change: undoes the change
  // (above) and raises.
  [[noreturn]] void FailChange(TADLBaseSession& session, int32_t errorCode);
  // A record manager that refused a change the indexes already took.
  bool RefuseChange(TADLBaseSession& session, int32_t errorCode);

private:
  // Key actions of the table for deletions / updates.
  bool HasDeleteActions() const;
  bool HasUpdateActions() const;
  // Outside a transaction, a change whose key actions reach other tables
  // runs inside a transaction of its own (implicit), committed when the
  // change succeeds and rolled back when it fails or is refused (false).
  bool NeedsImplicitTransaction(TADLBaseSession& session, bool toUpdate) const;
  bool RunInImplicitTransaction(TADLBaseSession& session, const std::function<bool()>& change);
  // A cursor on a view WITH CHECK OPTION refuses a record the view does
  // not show.
  void CheckViewOption(TADLCursor& cursor, int32_t errorCode, std::u16string_view text);
  TADLTableLockManager& RequireLockManager() const;
  // The session's current transaction; 11909 for a session that has none
  // to offer.
  TADLTransaction& SessionTransaction(TADLBaseSession& session);
  // Steps after the grant: the operation lock, the reload of the state and
  // the most-updated data for the first holder, the holder count.
  void EnterOperation(int32_t sessionID, bool newlyInTransaction);
  // Gives back one unit of the holder count (never below zero).
  void LeaveOperation();
  void ReleaseGrant(bool bWriteMode, TADLBaseSession& session);
  bool IsTransactionWriter(int32_t sessionID) const;
  // Applies the pages of the new table state with the failure flag set
  // around the apply. When the apply fails and the cache put the stored
  // pages back, the flag is cleared again: the table is as it was. A flag
  // set before the change (left by one that failed or was cut short) is
  // never cleared: only a repair clears it.
  // With marked, the flag was stored before (MarkCommit) and stays stored
  // after the apply; the board hears of the commit when the mark goes.
  void ApplyFlagged(TADLDBStateType stateType2 = dbstNone, uint32_t state2 = 0, bool marked = false);
  // Tells the file's board which pages the commit from `before` to the
  // stored record changed.
  void RecordCommitOnBoard(const std::optional<TADLFileBoard::TStateRecord>& before);
  // After the state record moved from `before` on another process's
  // commits: the cache keeps the pages those commits left alone when the
  // file's board names every page they changed.
  void FollowOtherCommits(const TADLTableState& before);
  int32_t FieldSequenceID(int32_t fieldNo) const;
  void CheckCursorPosition(const TADLCursor& cursor, int32_t bofCode, int32_t eofCode) const;
  bool ReadsAhead(const TADLCursor& cursor, TADLGetRecordMode getRecordMode) const;
  // Whether what the cursor reads may be kept for its later reads.
  bool KeepsReads(const TADLCursor& cursor) const;
  // Whether the record a key search of the cursor finds is kept for its
  // next read of the current record.
  bool KeepsFoundRecord(const TADLCursor& cursor) const;
  // Under the table lock of the cursor's read, after its record.
  void ReadAhead(TADLCursor& cursor, TADLGetRecordMode getRecordMode, TADLReadAhead& readAhead);
  [[noreturn]] void RaiseRecordLockRefused(int32_t errorCode, int32_t sessionID, const TADLRecordID& recordID) const;
  // The id of the record after the cursor's, else before it, else {0, 0};
  // the cursor's position and record buffer stay as they were.
  TADLRecordID FindNeighbour(TADLCursor& cursor);

  TADLReadWriteThreadSyncBySingleCriticalSection FLockSync;
  // Operations and transactions holding the table: the first holder reloads
  // the state under FLockSync. Atomic, so that the transaction writer's own
  // operations, which its transaction's unit keeps from being first, count
  // without FLockSync.
  std::atomic<uint32_t> FLockCount{0};
  TADLReadWriteThreadSyncBySingleCriticalSection FSessionsSync;
  bool FMUDLoaded = false;
  uint32_t FMUDState = 0;
  // Changed under FSessionsSync and FLockSync; the writer's operations read
  // it under FSessionsSync alone.
  std::atomic<bool> FTransactionMUD{false};
  bool FIsTableOpened = false;
  mutable TADLReadWriteThreadSyncBySingleCriticalSection FTransactionSync;
  uint32_t FTransactionCount = 0;
  // Changed under FTransactionSync; read without it by TransactionSessionID,
  // asked with every change a session makes.
  std::atomic<int32_t> FTransactionSessionID{-1};
  std::unique_ptr<TADLTableLockManager> FLockManager;
  // The state record as storage holds it, while known (see NoteStoredState):
  // what a commit's slot on the file's board names as its start.
  std::optional<TADLFileBoard::TStateRecord> FStoredRecord;
  // Where the table stands in a marked commit: cmApplied once its pages
  // are written; cmMarked also after a failed apply that left no trace.
  enum TCommitMark : uint8_t { cmNone, cmMarked, cmApplied, cmFailed };
  TCommitMark FCommitMark = cmNone;
  // The stored record before the mark: the commit's start on the board.
  std::optional<TADLFileBoard::TStateRecord> FRecordBeforeMark;
  // The table was marked already when the commit marked it (damaged by an
  // earlier change): clearing the commit's mark leaves it marked.
  bool FMarkedWhenMarking = false;
};

}  // namespace adl
