#include "engine/table/data/advanced_table_data.h"

#include <functional>
#include <optional>
#include <span>
#include <typeinfo>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/table/data/read_ahead.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/data/transaction.h"
#include "engine/table/data/transaction_session.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/manager/record_manager.h"
#include "engine/table/manager/sequence_manager.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/code_page.h"

namespace adl {

namespace {

std::u16string_view BoolText(bool value) { return value ? u"True" : u"False"; }

bool IsBitmapActive(const TADLCursor& cursor) {
  const auto* bitmap = static_cast<const TADLRecordBitmap*>(cursor.RecordBitmap());
  return bitmap != nullptr && bitmap->Active();
}

// Holds the table lock of one operation of a cursor.
class TTableOperation {
public:
  TTableOperation(TADLAdvancedTableData& tableData, bool bWriteMode, TADLBaseSession* session, int32_t errorCode)
      : FTableData(tableData), FWriteMode(bWriteMode), FSession(session) {
    FTableData.LockTable(FWriteMode, FSession, errorCode, false);
  }
  ~TTableOperation() { FTableData.UnlockTable(FWriteMode, FSession, false); }
  TTableOperation(const TTableOperation&) = delete;
  TTableOperation& operator=(const TTableOperation&) = delete;

private:
  TADLAdvancedTableData& FTableData;
  bool FWriteMode;
  TADLBaseSession* FSession;
};

}  // namespace

TADLAdvancedTableData::TADLAdvancedTableData(TADLDatabaseData* aDatabaseData) : TADLTableData(aDatabaseData) {}

TADLAdvancedTableData::~TADLAdvancedTableData() = default;

// ---- Table locks -----------------------------------------------------------

TADLTransaction& TADLAdvancedTableData::SessionTransaction(TADLBaseSession& session) {
  auto* transactionSession = dynamic_cast<TADLTransactionSession*>(&session);
  TADLTransaction* transaction = transactionSession != nullptr ? transactionSession->CurrentTransaction() : nullptr;
  if (transaction == nullptr)
    throw EADLException(11909, msg::SNotLocalSession, {rtl::AnsiToWide(typeid(session).name())});
  return *transaction;
}

void TADLAdvancedTableData::LockTable(bool bWriteMode, TADLBaseSession* session, int32_t errorCode,
                                      bool doNotLockThread) {
  // A change drops every read-ahead of the table before it starts.
  if (bWriteMode) NoteWriteBoundary();
  const int32_t sessionID = session->SessionID();
  const bool inTransaction = session->InTransaction();
  if (Exclusive()) {
    // No locks; the table still joins the session's transaction once.
    if (!inTransaction) {
      if (bWriteMode) KeepChangeStart(sessionID);
      return;
    }
    TADLTransaction& transaction = SessionTransaction(*session);
    {
      TADLThreadSyncGuard guard(FTransactionSync, true);
      if (transaction.AddTableData(this)) ++FTransactionCount;
      if (bWriteMode) FTransactionSessionID = sessionID;
    }
    if (bWriteMode) KeepTransactionStart(sessionID);
    return;
  }
  bool granted = true;
  bool newlyInTransaction = false;
  std::u16string_view modeText;
  if (IsTransactionWriter(sessionID)) {
    granted = true;
  } else if (!inTransaction) {
    modeText = bWriteMode ? u"RW" : u"S";
    granted = bWriteMode ? TryToLockTableRW(sessionID) : TryToLockTableS(sessionID, false);
  } else {
    modeText = u"IRW";
    TADLTransaction& transaction = SessionTransaction(*session);
    // The table joins the transaction only once its lock is granted, so a
    // refused table is not in a transaction that never held it.
    newlyInTransaction = !transaction.Contains(this);
    if (newlyInTransaction) {
      granted = TryToLockTableIRW(sessionID, true);
      if (granted) transaction.AddTableData(this);
    }
    if (granted) {
      TADLThreadSyncGuard guard(FTransactionSync, true);
      if (FTransactionSessionID == -1) {
        if (bWriteMode) FTransactionSessionID = sessionID;
        if (newlyInTransaction) ++FTransactionCount;
      } else if (FTransactionSessionID != sessionID && bWriteMode) {
        throw EADLException(11943, msg::SAnotherTransactionWriting,
                            {TableName(), BoolText(InMemory()), FTransactionSessionID.load(), sessionID});
      }
    }
  }
  if (!granted)
    throw EADLException(errorCode, msg::SCannotLockTableMode, {modeText, TableName(), BoolText(InMemory()), sessionID});

  FSessionsSync.Lock(true);
  try {
    EnterOperation(sessionID, newlyInTransaction);
    if (bWriteMode && inTransaction) KeepTransactionStart(sessionID);
    if (bWriteMode && !inTransaction) KeepChangeStart(sessionID);
  } catch (...) {
    // The grant is given back whole: the operation lock and, outside a
    // transaction, the table lock (a transaction keeps its own).
    FSessionsSync.Unlock();
    ReleaseGrant(bWriteMode, *session);
    throw;
  }
  if (doNotLockThread) FSessionsSync.Unlock();
}

void TADLAdvancedTableData::EnterOperation(int32_t sessionID, bool newlyInTransaction) {
  const bool writer = IsTransactionWriter(sessionID);
  // Each row the transaction's writer changes: its transaction holds the
  // table already (a unit of the count of its own until it ends), so the
  // operation is never the first holder, and the most-updated data it sees
  // is its own unless another session's read loaded the committed one
  // meanwhile (under FSessionsSync, which the caller holds too).
  if (writer && !newlyInTransaction && FTransactionMUD && FLockCount.load() > 0) {
    ++FLockCount;
    return;
  }
  TADLThreadSyncGuard guard(FLockSync, true);
  if (FLockCount == 0) {
    // The first holder sees what other processes changed meanwhile.
    TADLPageManager* pageManager = PageManager();
    if (pageManager == nullptr || !pageManager->Exclusive()) {
      const TADLTableState before = TableState();
      LoadTableState();
      const auto changed = [&] {
        return TableState().TableState != before.TableState ||
               TableState().TableMetaDataState != before.TableMetaDataState;
      };
      if (TableFailureFlag()) {
        TakeBackInterruptedChanges();
        LoadTableState();
        // Taken back, here or by another process: pages read since the dead
        // writer began may hold its half.
        if (!TableFailureFlag() && Cache() != nullptr) Cache()->ClearAllSharedPages();
      } else if (changed() && TakeBackInterruptedChanges()) {
        // The change came from a commit whose writer died while clearing
        // its marks: this table's mark was cleared, another's was not.
        LoadTableState();
        if (Cache() != nullptr) Cache()->ClearAllSharedPages();
      }
      if (changed()) {
        NoteChange();
        FollowOtherCommits(before);
      }
    }
    if (!FMUDLoaded || FMUDState != TableState().TableState) LoadMostUpdatedData(sessionID);
    FTransactionMUD = writer;
  }
  // The writing transaction sees its own most-updated data, everyone else
  // the committed one.
  if (writer != FTransactionMUD) {
    LoadMostUpdatedData(sessionID);
    FTransactionMUD = writer;
  }
  FLockCount += newlyInTransaction ? 2 : 1;
}

void TADLAdvancedTableData::LeaveOperation() {
  uint32_t count = FLockCount.load();
  while (count > 0 && !FLockCount.compare_exchange_weak(count, count - 1)) {
  }
}

void TADLAdvancedTableData::FollowOtherCommits(const TADLTableState& before) {
  TADLPageManager* pageManager = PageManager();
  TADLFileBoard* board = pageManager != nullptr ? pageManager->FileBoard() : nullptr;
  const TADLTableState& after = TableState();
  // A change of definitions is followed by a reload of everything.
  if (board == nullptr || Cache() == nullptr || after.TableMetaDataState != before.TableMetaDataState) return;
  std::vector<int32_t> changed;
  if (!board->ChangedPages(TableID(), TADLFileBoard::Record(before), TADLFileBoard::Record(after), changed)) return;
  Cache()->FollowCommits(before.TableState, after.TableState, after.TableMetaDataState, changed);
}

void TADLAdvancedTableData::NoteStoredState(bool known) {
  if (known)
    FStoredRecord = TADLFileBoard::Record(TableState());
  else
    FStoredRecord.reset();
}

void TADLAdvancedTableData::ReleaseGrant(bool bWriteMode, TADLBaseSession& session) {
  if (session.InTransaction()) return;
  if (bWriteMode)
    TryToUnlockTableRW(session.SessionID());
  else
    TryToUnlockTableS(session.SessionID());
}

void TADLAdvancedTableData::UnlockTable(bool bWriteMode, TADLBaseSession* session, bool doNotLockThread) {
  // Again once it is done: a read-ahead taken meanwhile by a nested read
  // saw the change halfway.
  if (bWriteMode) NoteWriteBoundary();
  if (Exclusive()) return;
  ReleaseGrant(bWriteMode, *session);
  LeaveOperation();
  if (!doNotLockThread) FSessionsSync.Unlock();
}

bool TADLAdvancedTableData::MayBeInOtherTransaction(int32_t sessionID) {
  const int32_t writer = TransactionSessionID();
  if (writer != -1 && writer != sessionID) return true;
  const int32_t holder = RequireLockManager().TableLockInfo().LockIRWSessionID;
  return holder != -1 && holder != sessionID;
}

bool TADLAdvancedTableData::IsTransactionWriter(int32_t sessionID) const {
  return TransactionSessionID() == sessionID;
}

// ---- Lock requests ---------------------------------------------------------

TADLTableLockManager& TADLAdvancedTableData::RequireLockManager() const {
  if (FLockManager == nullptr) throw EADLException(11944, msg::SNilPointer);
  return *FLockManager;
}

bool TADLAdvancedTableData::TryToLockTableS(int32_t aSessionID, bool bInTransaction) {
  return RequireLockManager().LockTable(aSessionID, ltS, nullptr, bInTransaction);
}
bool TADLAdvancedTableData::TryToLockTableIRW(int32_t aSessionID, bool bInTransaction) {
  return RequireLockManager().LockTable(aSessionID, ltIRW, nullptr, bInTransaction);
}
bool TADLAdvancedTableData::TryToLockTableRW(int32_t aSessionID) {
  return RequireLockManager().LockTable(aSessionID, ltRW, nullptr, false);
}
bool TADLAdvancedTableData::TryToLockTableX(int32_t aSessionID) {
  return RequireLockManager().LockTable(aSessionID, ltX, nullptr, false);
}
bool TADLAdvancedTableData::TryToLockTableIS(int32_t aSessionID) {
  return RequireLockManager().LockTable(aSessionID, ltIS, nullptr, false);
}
bool TADLAdvancedTableData::TryToLockRecordU(int32_t aSessionID, const TADLRecordID& aRecordID) {
  return RequireLockManager().LockTable(aSessionID, ltU, &aRecordID, false);
}
void TADLAdvancedTableData::TryToUnlockTableS(int32_t aSessionID) { RequireLockManager().UnlockTable(aSessionID, ltS); }
void TADLAdvancedTableData::TryToUnlockTableIRW(int32_t aSessionID) {
  RequireLockManager().UnlockTable(aSessionID, ltIRW);
}
void TADLAdvancedTableData::TryToUnlockTableRW(int32_t aSessionID) {
  RequireLockManager().UnlockTable(aSessionID, ltRW);
}
void TADLAdvancedTableData::TryToUnlockTableX(int32_t aSessionID) { RequireLockManager().UnlockTable(aSessionID, ltX); }
void TADLAdvancedTableData::TryToUnlockTableIS(int32_t aSessionID) {
  RequireLockManager().UnlockTable(aSessionID, ltIS);
}
void TADLAdvancedTableData::TryToUnlockRecordU(int32_t aSessionID) {
  RequireLockManager().UnlockTable(aSessionID, ltU);
}
void TADLAdvancedTableData::RemoveAllSessionLocks(int32_t aSessionID) {
  RequireLockManager().UnlockSessionAll(aSessionID);
}
bool TADLAdvancedTableData::TryToLockRWForCommit(int32_t sessionID) {
  return RequireLockManager().TryToLockRWForCommit(sessionID);
}

// ---- Most-updated data and applying changes --------------------------------

void TADLAdvancedTableData::LoadMostUpdatedData(int32_t /*sessionID*/) {
  FMUDState = TableState().TableState;
  FMUDLoaded = true;
  NotePageViewChange();
  // A session's remembered place in an index (page, entry) points into
  // pages another process's commit or a rollback may have changed: the
  // next step finds the current record from the root again.
  if (IndexManager() != nullptr) IndexManager()->ClearIndexCache(-1);
}

void TADLAdvancedTableData::ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2) {
  NoteChange();
  TADLTableData::ApplyChanges(state1, stateType2, state2);
  FMUDState = state1;
  FMUDLoaded = true;
  FTransactionMUD = false;
}

void TADLAdvancedTableData::ApplyAtOnce(TADLBaseSession& session, TADLLastTableOperation operation) {
  if (session.InTransaction()) return;
  IncrementTableState(operation);
  ApplyFlagged();
}

void TADLAdvancedTableData::ApplyFlagged(TADLDBStateType stateType2, uint32_t state2, bool marked) {
  // Set while the pages are replaced: a table found with the flag set was
  // left halfway. The flagged record keeps the state the stored pages held
  // before: a process opening the table reads the record and the pages under
  // its intent lock only, so what it reads meanwhile must not carry the state
  // of this change, or it would pass for current once the change is written.
  // A marked commit stored that record before any table of it was written.
  // What the apply overwrites is kept until it is complete (nested in a
  // marked commit's own scope).
  TADLCommitWrites writes(PageManager());
  const uint32_t applied = TableState().TableState;
  // What storage holds before this commit: the start its board slot names.
  const std::optional<TADLFileBoard::TStateRecord> before = FStoredRecord;
  // A change that wrote no page (a record posted with the values it held)
  // still moves the state on; the cache is told below that its pages hold
  // the new state too, or it would read every one of them again.
  const bool writesPages = Cache() == nullptr || Cache()->ActiveSessionID() != -1;
  // A flag found set under the write lock was left by a change that failed
  // or was cut short: the table stays marked until it is repaired.
  const bool damaged = marked ? FMarkedWhenMarking : TableFailureFlag();
  SetTableFailureFlag(true);
  bool applying = marked;
  // The record that closes the apply (without the flag, or with it kept
  // for a marked commit) is written while the cache can still put the
  // pages back: a failure to write it leaves the stored table as it was
  // rather than changed under a failed commit.
  bool closed = false;
  const auto close = [&] {
    SetTableFailureFlag(marked || damaged);
    SaveTableState();
    closed = true;
  };
  try {
    if (!marked) {
      TableState().TableState = applied - 1;
      rtl::Finally([&] { SaveTableState(); }, [&] { TableState().TableState = applied; });
      applying = true;
    }
    if (Cache() != nullptr) Cache()->SetClosingWrite(close);
    rtl::Finally([&] { ApplyChanges(TableState().TableState, stateType2, state2); },
                 [&] { if (Cache() != nullptr) Cache()->SetClosingWrite(nullptr); });
  } catch (...) {
    const bool noTrace = !applying || (Cache() != nullptr && Cache()->PutBack());
    if (marked) {
      // The mark stays whatever happened; the transaction decides.
      SetTableFailureFlag(true);
      FCommitMark = noTrace ? cmMarked : cmFailed;
    } else if (noTrace) {
      SetTableFailureFlag(damaged);
      try {
        SaveTableState();
      } catch (const rtl::Exception&) {
        // The flag stays stored: the table is checked as damaged.
      }
    }
    throw;
  }
  if (!closed) close();
  if (marked) {
    FCommitMark = cmApplied;
    return;
  }
  RecordCommitOnBoard(before);
  if (!writesPages && stateType2 == dbstNone)
    Cache()->FollowCommits(applied - 1, applied, TableState().TableMetaDataState, {});
}

void TADLAdvancedTableData::RecordCommitOnBoard(const std::optional<TADLFileBoard::TStateRecord>& before) {
  // Still under the write lock, after the record that completes the commit.
  TADLPageManager* pageManager = PageManager();
  TADLFileBoard* board = pageManager != nullptr ? pageManager->FileBoard() : nullptr;
  if (board != nullptr && before && FStoredRecord && Cache() != nullptr)
    board->RecordCommit(TableID(), *before, *FStoredRecord, &Cache()->AppliedPages());
}

void TADLAdvancedTableData::CancelFailedChange(int32_t sessionID) {
  if (IsTransactionWriter(sessionID)) return;
  CancelChanges();
  CancelChangeInPlace(sessionID);
  LoadMostUpdatedData(sessionID);
}

void TADLAdvancedTableData::FailChange(TADLBaseSession& session, int32_t errorCode) {
  if (!IsTransactionWriter(session.SessionID())) {
    CancelFailedChange(session.SessionID());
    throw;
  }
  // The transaction's pages hold the half-made change: only the whole
  // transaction can be taken back. An implicit one is taken back by the
  // change that started it.
  TADLTransaction& transaction = SessionTransaction(session);
  if (transaction.Implicit()) throw;
  transaction.Rollback();
  try {
    throw;
  } catch (const rtl::Exception& e) {
    const auto* native = dynamic_cast<const EADLException*>(&e);
    throw EADLException(native != nullptr ? native->NativeError() : errorCode, msg::SChangeFailedInTransaction,
                        {TableName(), e.Message()});
  }
}

bool TADLAdvancedTableData::RefuseChange(TADLBaseSession& session, int32_t errorCode) {
  if (!IsTransactionWriter(session.SessionID())) {
    CancelFailedChange(session.SessionID());
    return false;
  }
  TADLTransaction& transaction = SessionTransaction(session);
  if (transaction.Implicit()) return false;
  transaction.Rollback();
  throw EADLException(errorCode, msg::SChangeFailedInTransaction, {TableName(), msg::SRecordChangeRefused});
}

bool TADLAdvancedTableData::NeedsImplicitTransaction(TADLBaseSession& session, bool toUpdate) const {
  return !session.InTransaction() && (toUpdate ? HasUpdateActions() : HasDeleteActions());
}

bool TADLAdvancedTableData::RunInImplicitTransaction(TADLBaseSession& session, const std::function<bool()>& change) {
  session.StartTransaction();
  SessionTransaction(session).SetImplicit(true);
  auto rollback = [&] {
    try {
      if (session.InTransaction()) session.Rollback();
    } catch (const rtl::Exception&) {
      // The tables drop their pages themselves; the failure that brought
      // us here is the one to report.
    }
  };
  bool changed = false;
  try {
    changed = change();
  } catch (...) {
    rollback();
    throw;
  }
  // A refused change keeps nothing of what it did.
  if (!changed) {
    rollback();
    return false;
  }
  session.Commit(false);
  return true;
}

// ---- Transactions ----------------------------------------------------------

bool TADLAdvancedTableData::WritesAtCommit(int32_t aSessionID) const {
  return IsTransactionWriter(aSessionID) && HoldsTransactionChanges();
}

void TADLAdvancedTableData::PrepareCommit(int32_t aSessionID) {
  if (!WritesAtCommit(aSessionID)) return;
  SavePendingMostUpdatedData();
  if (FTransactionMUD || !FIsTableOpened) return;
  LoadMostUpdatedData(aSessionID);
  FTransactionMUD = true;
}

void TADLAdvancedTableData::Commit(int32_t aSessionID) {
  NoteChange();
  if (WritesAtCommit(aSessionID)) {
    PrepareCommit(aSessionID);
    IncrementTableState(ltoCommit);
    ApplyFlagged(dbstTableMetaData, TableState().TableMetaDataState);
  }
  FinishCommit(aSessionID);
}

void TADLAdvancedTableData::MarkCommit(int32_t aSessionID) {
  if (!WritesAtCommit(aSessionID)) return;
  FRecordBeforeMark = FStoredRecord;
  FCommitMark = cmMarked;
  FMarkedWhenMarking = TableFailureFlag();
  SetTableFailureFlag(true);
  SaveTableState();
}

void TADLAdvancedTableData::CommitMarked(int32_t aSessionID) {
  if (FCommitMark != cmMarked || !IsTransactionWriter(aSessionID)) return;
  NoteChange();
  PrepareCommit(aSessionID);
  IncrementTableState(ltoCommit);
  ApplyFlagged(dbstTableMetaData, TableState().TableMetaDataState, true);
}

void TADLAdvancedTableData::UnmarkCommit() {
  if (FCommitMark == cmNone) return;
  const bool applied = FCommitMark == cmApplied;
  FCommitMark = cmNone;
  SetTableFailureFlag(FMarkedWhenMarking);
  SaveTableState();
  if (applied) RecordCommitOnBoard(FRecordBeforeMark);
}

void TADLAdvancedTableData::FinishCommit(int32_t aSessionID) {
  NoteChange();
  // A mark still set here stays stored: the table is checked as damaged.
  FCommitMark = cmNone;
  if (!InMemory() && !FIsTableOpened && Cache() != nullptr) {
    try {
      Cache()->ExportPagesToParent();
    } catch (const rtl::Exception&) {
      // The pages are read again from the file when next needed.
    }
  }
  if (IsTransactionWriter(aSessionID)) EndTransactionWrites(aSessionID, false);
  {
    TADLThreadSyncGuard guard(FTransactionSync, true);
    RequireLockManager().FinishTransaction(aSessionID);
    if (FTransactionSessionID == aSessionID) {
      FTransactionSessionID = -1;
      // Applied, or left unchanged: what the writer loaded is the
      // committed view.
      FTransactionMUD = false;
    }
    if (FTransactionCount > 0) --FTransactionCount;
  }
  LeaveOperation();
}

void TADLAdvancedTableData::Rollback(int32_t aSessionID) {
  // Only the writer's own pages are dropped: a transaction that only read
  // the table leaves another session's pending pages alone.
  NoteChange();
  FCommitMark = cmNone;
  const int32_t writer = TransactionSessionID();
  if (writer == -1 || writer == aSessionID) {
    try {
      CancelChanges();
    } catch (const rtl::Exception&) {
      // Nothing of the session's is left to drop.
    }
  }
  if (writer == aSessionID) {
    FSessionsSync.Lock(true);
    try {
      EndTransactionWrites(aSessionID, true);
    } catch (const rtl::Exception&) {
      // The transaction ends all the same; its locks must go.
    }
    FSessionsSync.Unlock();
  }
  if (!InMemory() && !FIsTableOpened && Cache() != nullptr) {
    try {
      Cache()->ExportPagesToParent();
    } catch (const rtl::Exception&) {
    }
  }
  {
    TADLThreadSyncGuard guard(FTransactionSync, true);
    if (FTransactionSessionID == aSessionID) {
      TADLThreadSyncGuard lockGuard(FLockSync, true);
      FTransactionSessionID = -1;
      if (FTransactionMUD && FIsTableOpened) {
        LoadMostUpdatedData(aSessionID);
        FTransactionMUD = false;
      }
    }
    if (FLockManager != nullptr) FLockManager->FinishTransaction(aSessionID);
    if (FTransactionCount > 0) --FTransactionCount;
  }
  LeaveOperation();
}

// ---- Record operations -----------------------------------------------------

bool TADLAdvancedTableData::FindRecord(TADLCursor& cursor, TADLExpression* searchExpression,
                                       const TADLScanSearchCondition* keyCondition, bool restart, bool goForward,
                                       TADLRecordID* resultRecordID, TADLRecordBitmap* recordBitmap,
                                       bool internalCall, bool stopAtFirstFoundRecord) {
  std::optional<TTableOperation> operation;
  if (!internalCall) operation.emplace(*this, false, cursor.Session(), 11894);
  return TADLTableData::FindRecord(cursor, searchExpression, keyCondition, restart, goForward, resultRecordID,
                                   recordBitmap, internalCall, stopAtFirstFoundRecord);
}

bool TADLAdvancedTableData::FindKey(TADLCursor& cursor, TADLSearchCondition searchCondition) {
  TTableOperation operation(*this, false, cursor.Session(), 11894);
  return FindKeyRecord(cursor, searchCondition);
}

bool TADLAdvancedTableData::Locate(TADLCursor& cursor, TADLExpression* searchExpression) {
  TTableOperation operation(*this, false, cursor.Session(), 11894);
  return TADLTableData::Locate(cursor, searchExpression);
}

bool TADLAdvancedTableData::LocateReadingAhead(TADLCursor& cursor, TADLExpression* searchExpression,
                                               TADLReadAhead& readAhead) {
  readAhead.Clear();
  TTableOperation operation(*this, false, cursor.Session(), 11894);
  // Taken once the lock is held, after the reload of the table's state.
  const uint64_t changeCount = ChangeCount();
  TADLGetRecordResult readResult = grrEOF;
  if (!LocateAndRead(cursor, searchExpression, readResult)) return false;
  if (readResult == grrOK && KeepsReads(cursor) && ChangeCount() == changeCount)
    readAhead.KeepCurrent(cursor, this, changeCount, GetRecordBufferSize());
  return true;
}

bool TADLAdvancedTableData::FindKeyReadingAhead(TADLCursor& cursor, TADLSearchCondition searchCondition,
                                                TADLReadAhead& readAhead) {
  readAhead.Clear();
  if (!KeepsFoundRecord(cursor)) return FindKey(cursor, searchCondition);
  TTableOperation operation(*this, false, cursor.Session(), 11894);
  const uint64_t changeCount = ChangeCount();
  // The search reads the record it finds whole, under its lock, straight
  // into the room kept for the read a caller makes next.
  TADLFoundRecord found{readAhead.PrepareCurrent(GetRecordBufferSize())};
  const bool any = FindKeyRecord(cursor, searchCondition, &found);
  if (any && found.Read && ChangeCount() == changeCount)
    readAhead.KeepPrepared(cursor, this, changeCount, cursor.IsViewRestricted());
  else
    readAhead.Clear();
  return any;
}

bool TADLAdvancedTableData::IsRecordExists(TADLCursor& cursor) {
  TTableOperation operation(*this, false, cursor.Session(), 11895);
  return TADLTableData::IsRecordExists(cursor);
}

TADLGetRecordResult TADLAdvancedTableData::GetRecordBuffer(TADLCursor& cursor, TADLGetRecordMode getRecordMode) {
  TTableOperation operation(*this, false, cursor.Session(), 11896);
  if (InMemory() || InReadBatch()) return TADLTableData::GetRecordBuffer(cursor, getRecordMode);
  // One record's read is a read batch of its own: its values mostly share
  // a value page, which is then taken from the cache once, not once a value.
  BeginReadBatch();
  return rtl::Finally([&] { return TADLTableData::GetRecordBuffer(cursor, getRecordMode); },
                      [&] { EndReadBatch(); });
}

TADLGetRecordResult TADLAdvancedTableData::GetRecordBufferReadingAhead(TADLCursor& cursor,
                                                                      TADLGetRecordMode getRecordMode,
                                                                      TADLReadAhead& readAhead) {
  // A restricted view's bitmap, once made, answers for the view.
  if ((!cursor.IsViewRestricted() || !IsBitmapActive(cursor)) &&
      readAhead.Serve(cursor, getRecordMode, this, ChangeCount()))
    return grrOK;
  // A read inside a scan that already holds this table's read batch (a
  // sub-query over the table being scanned) reads through that batch: a
  // batch of its own would end the outer one's holds early.
  if (!ReadsAhead(cursor, getRecordMode) || InReadBatch()) return GetRecordBuffer(cursor, getRecordMode);
  TTableOperation operation(*this, false, cursor.Session(), 11896);
  const TADLGetRecordResult result = TADLTableData::GetRecordBuffer(cursor, getRecordMode);
  if (result == grrOK) ReadAhead(cursor, getRecordMode, readAhead);
  return result;
}

bool TADLAdvancedTableData::KeepsFoundRecord(const TADLCursor& cursor) const {
  // One record served right after the search that read it: worth its copy
  // wherever a read costs (the filter's test again for a filtered view),
  // but never for a record filter (the dataset's own code, asked at each
  // read), a view whose bitmap answers, a repair, or a transaction's reads.
  // A memory table's BLOB values are owned by the buffer they are read
  // into; a disk table's buffer holds references only.
  return !cursor.FilterRecord && !IsBitmapActive(cursor) && !cursor.Flags().Repair &&
         !cursor.Session()->InTransaction() && !(InMemory() && BLOBFieldsPresent());
}

bool TADLAdvancedTableData::ReadsAhead(const TADLCursor& cursor, TADLGetRecordMode getRecordMode) const {
  return (getRecordMode == grmNext || getRecordMode == grmPrior) && KeepsReads(cursor);
}

bool TADLAdvancedTableData::KeepsReads(const TADLCursor& cursor) const {
  // Only reads that lock the table between processes gain: in a
  // transaction the table stays locked, exclusive and memory tables take
  // no such lock. A record buffer with BLOB references is not kept: the
  // values they point to may go before the batch is served.
  return !InMemory() && !Exclusive() && !BLOBFieldsPresent() && !cursor.IsViewRestricted() &&
         !cursor.Session()->InTransaction();
}

void TADLAdvancedTableData::ReadAhead(TADLCursor& cursor, TADLGetRecordMode getRecordMode,
                                      TADLReadAhead& readAhead) {
  // The cursor reads on into the batch's slots and then stands again on
  // the record it has just read, with its error text as it was: a failed
  // read ahead only ends the batch, the cursor's own read meets it later.
  const TADLSavedPosition position = cursor.SavePosition();
  uint8_t* const record = cursor.CurrentRecordBuffer();
  const std::u16string errorMessage = cursor.ErrorMessage();
  const uint64_t changeCount = ChangeCount();
  readAhead.Start(cursor, getRecordMode, this, changeCount, GetRecordBufferSize());
  BeginReadBatch();
  rtl::Finally(
      [&] {
        for (uint8_t* slot = readAhead.NextSlot(record); slot != nullptr; slot = readAhead.NextSlot(record)) {
          cursor.SetCurrentRecordBuffer(slot);
          // The slot holds the record before it, just read: the same move
          // as GetRecordBuffer's on a table known to hold records.
          if (NavigateRecord(cursor, getRecordMode, nullptr, true) != grrOK) break;
          readAhead.Keep(cursor.CurrentRecordID);
        }
      },
      [&] {
        EndReadBatch();
        cursor.SetCurrentRecordBuffer(record);
        cursor.RestorePosition(position);
        cursor.SetErrorMessage(errorMessage);
      });
  if (ChangeCount() != changeCount) readAhead.Clear();
}

int64_t TADLAdvancedTableData::GetRecordCount(TADLCursor& cursor, bool internalCall) {
  std::optional<TTableOperation> operation;
  if (!internalCall) operation.emplace(*this, false, cursor.Session(), 11902);
  return TADLTableData::GetRecordCount(cursor, internalCall);
}

void TADLAdvancedTableData::SetRecNo(TADLCursor& cursor, int64_t recNo) {
  TTableOperation operation(*this, false, cursor.Session(), 11903);
  TADLTableData::SetRecNo(cursor, recNo);
}

int64_t TADLAdvancedTableData::GetRecNo(TADLCursor& cursor) {
  TTableOperation operation(*this, false, cursor.Session(), 11904);
  return TADLTableData::GetRecNo(cursor);
}

void TADLAdvancedTableData::CancelRecord(TADLCursor& cursor, bool toInsert) {
  // The record lock goes back whatever clearing the buffer meets.
  rtl::Finally([&] { TADLTableData::CancelRecord(cursor, toInsert); },
               [&] { if (!toInsert) TryToUnlockRecordU(cursor.Session()->SessionID()); });
}

void TADLAdvancedTableData::DeleteVisibleRecords(TADLCursor& cursor) {
  TADLBaseSession& session = *cursor.Session();
  if (NeedsImplicitTransaction(session, false)) {
    RunInImplicitTransaction(session, [&] {
      DeleteVisibleRecords(cursor);
      return true;
    });
    return;
  }
  const int32_t sessionID = session.SessionID();
  TTableOperation operation(*this, true, &session, 11900);
  const int64_t recordCount = InternalGetRecordCount();
  auto* bitmap = static_cast<TADLRecordBitmap*>(cursor.RecordBitmap());
  const int64_t visibleCount = bitmap != nullptr && bitmap->Active() ? bitmap->GetRecordCount() : recordCount;
  if (visibleCount == 0) return;
  if (visibleCount > recordCount)
    throw EADLException(11311, msg::SInvalidVisibleRecordCount, {visibleCount, recordCount});
  try {
    // A restricted view whose bitmap is not filled yet sees fewer records
    // than it counts: the record-by-record path fills it first. Key
    // actions run per record too.
    if (visibleCount < recordCount || (cursor.IsViewRestricted() && !IsBitmapActive(cursor)) ||
        HasDeleteActions()) {
      TADLTableData::DeleteVisibleRecords(cursor);
    } else {
      if (InMemory())
        EmptyAllRecords(sessionID);
      else
        RecordManager()->Empty(sessionID);
      EmptyAllIndexes(sessionID);
    }
    SaveMostUpdatedData(sessionID);
    ApplyAtOnce(session, ltoDelete);
  } catch (...) {
    FailChange(session, 11900);
  }
  cursor.FirstPosition = true;
  cursor.LastPosition = false;
}

void TADLAdvancedTableData::UpdateVisibleRecords(TADLCursor& cursor, const TADLWideStringList& fieldNames,
                                                 std::span<const TADLVariant* const> values, bool skipFKCheck) {
  TADLBaseSession& session = *cursor.Session();
  if (NeedsImplicitTransaction(session, true)) {
    RunInImplicitTransaction(session, [&] {
      UpdateVisibleRecords(cursor, fieldNames, values, skipFKCheck);
      return true;
    });
    return;
  }
  TTableOperation operation(*this, true, &session, 11901);
  try {
    TADLTableData::UpdateVisibleRecords(cursor, fieldNames, values, skipFKCheck);
    SaveMostUpdatedData(session.SessionID());
    ApplyAtOnce(session, ltoUpdate);
  } catch (...) {
    FailChange(session, 11901);
  }
}

bool TADLAdvancedTableData::InsertRecord(TADLCursor& cursor) {
  if (RecordManager() == nullptr) throw EADLException(10531, msg::SNilPointer);
  if (cursor.CurrentRecordBuffer() == nullptr) throw EADLException(10532, msg::SNilPointer);
  TADLBaseSession& session = *cursor.Session();
  const int32_t sessionID = session.SessionID();
  TTableOperation operation(*this, true, &session, 11897);
  const TADLSavedPosition saved = cursor.SavePosition();
  uint8_t* record = cursor.CurrentRecordBuffer();
  try {
    if (!cursor.Flags().DirectSetAutoInc)
      FieldManager()->ApplyAutoIncValuesToRecordBuffer(
          session, std::span<uint8_t>(record, static_cast<std::size_t>(GetRecordBufferSize())));
    CheckConstraints(cursor, sessionID, record, cursor.EditRecordBuffer(), true, cursor.CurrentRecordID, false);
    CheckViewOption(cursor, 12578, msg::SViewCheckOptionInsert);
  } catch (...) {
    CancelFailedChange(sessionID);
    cursor.SetErrorCode(-8);
    throw;
  }
  // A memory table's record keeps the BLOB blocks of the buffer: stored
  // unmodified, they are no longer the buffer's to release on a cancel.
  // Until the record is stored they are, or a refused insert loses them.
  if (InMemory()) SetBLOBValuesModified(false, cursor);
  try {
    // The record manager adds nothing when it refuses.
    if (!RecordManager()->AddRecord(record, cursor.CurrentRecordID, sessionID)) {
      if (InMemory()) SetBLOBValuesModified(true, cursor);
      CancelFailedChange(sessionID);
      return false;
    }
    if (IndexManager() != nullptr) IndexManager()->InsertRecord(cursor);
    SaveMostUpdatedData(sessionID);
    ApplyAtOnce(session, ltoInsert);
    cursor.FirstPosition = false;
    cursor.LastPosition = false;
    if (IsBitmapActive(cursor)) SyncCursorAfterInsert(cursor, saved);
  } catch (...) {
    FailChange(session, 11897);
  }
  return true;
}

bool TADLAdvancedTableData::DeleteRecord(TADLCursor& cursor) {
  TADLBaseSession& session = *cursor.Session();
  CheckCursorPosition(cursor, 11921, 11922);
  if (NeedsImplicitTransaction(session, false))
    return RunInImplicitTransaction(session, [&] { return DeleteRecord(cursor); });
  const int32_t sessionID = session.SessionID();
  if (RecordManager() == nullptr) throw EADLException(10560, msg::SNilPointer);
  TADLRecordID recordID = cursor.CurrentRecordID;
  if (!TryToLockRecordU(sessionID, recordID)) RaiseRecordLockRefused(10562, sessionID, recordID);
  struct TRecordLock {
    TADLAdvancedTableData& Table;
    int32_t SessionID;
    ~TRecordLock() { Table.TryToUnlockRecordU(SessionID); }
  } recordLock{*this, sessionID};
  TTableOperation operation(*this, true, &session, 11898);
  TADLRecordID neighbour;
  try {
    if (!RecordManager()->IsRecordExists(recordID, sessionID))
      throw EADLException(11923, msg::STableRecordDoesNotExist,
                          {TableName(), BoolText(InMemory()), recordID.PageNo, recordID.PageItemNo, sessionID});
    ClearBLOBFieldsInRecordBuffer(cursor.CurrentRecordBuffer());
    neighbour = FindNeighbour(cursor);
  } catch (...) {
    CancelFailedChange(sessionID);
    throw;
  }
  int64_t recordsLeft = 0;
  try {
    if (IndexManager() != nullptr) IndexManager()->DeleteRecord(cursor);
    if (!RecordManager()->DeleteRecord(recordID, sessionID)) return RefuseChange(session, 11898);
    if (HasDeleteActions()) ExecuteForeignKeyActions(cursor, false);
    SaveMostUpdatedData(sessionID);
    ApplyAtOnce(session, ltoDelete);
    auto* bitmap = static_cast<TADLRecordBitmap*>(cursor.RecordBitmap());
    if (IsBitmapActive(cursor) && bitmap->GetRecNoByRecordID(recordID) > 0) bitmap->HideRecord(recordID);
    recordsLeft = RecordManager()->GetRecordCount();
  } catch (...) {
    FailChange(session, 11898);
  }
  cursor.LastPosition = false;
  if (recordsLeft > 0) {
    cursor.FirstPosition = false;
    cursor.CurrentRecordID = neighbour;
  } else {
    cursor.FirstPosition = true;
  }
  return true;
}

TADLRecordID TADLAdvancedTableData::FindNeighbour(TADLCursor& cursor) {
  const TADLSavedPosition saved = cursor.SavePosition();
  uint8_t* record = cursor.CurrentRecordBuffer();
  cursor.SetCurrentRecordBuffer(cursor.TempRecordBuffer());
  TADLRecordID found;
  if (GetRecordBuffer(cursor, grmNext) == grrOK) {
    found = cursor.CurrentRecordID;
  } else {
    cursor.RestorePosition(saved);
    if (GetRecordBuffer(cursor, grmPrior) == grrOK) found = cursor.CurrentRecordID;
  }
  cursor.SetCurrentRecordBuffer(record);
  cursor.RestorePosition(saved);
  return found;
}

bool TADLAdvancedTableData::UpdateRecord(TADLCursor& cursor) {
  TADLBaseSession& session = *cursor.Session();
  CheckCursorPosition(cursor, 11917, 11918);
  // Only a changed primary key reaches the referencing tables.
  if (NeedsImplicitTransaction(session, true) && IsPrimaryKeyUpdated(cursor))
    return RunInImplicitTransaction(session, [&] { return UpdateRecord(cursor); });
  const int32_t sessionID = session.SessionID();
  TTableOperation operation(*this, true, &session, 11899);
  TADLRecordID recordID = cursor.CurrentRecordID;
  if (!RecordManager()->IsRecordExists(recordID, sessionID))
    throw EADLException(11916, msg::STableRecordDoesNotExist,
                        {TableName(), BoolText(InMemory()), recordID.PageNo, recordID.PageItemNo, sessionID});
  uint8_t* record = cursor.CurrentRecordBuffer();
  try {
    CheckConstraints(cursor, sessionID, record, cursor.EditRecordBuffer(), false, recordID, false);
    CheckViewOption(cursor, 12579, msg::SViewCheckOptionViolated);
  } catch (...) {
    CancelFailedChange(sessionID);
    cursor.SetErrorCode(-8);
    throw;
  }
  try {
    if (IndexManager() != nullptr) IndexManager()->UpdateRecord(cursor);
    if (!RecordManager()->UpdateRecord(record, recordID, sessionID)) return RefuseChange(session, 11899);
    if (HasUpdateActions()) ExecuteForeignKeyActions(cursor, true);
    if (InMemory()) SetBLOBValuesModified(false, cursor);
    SaveMostUpdatedData(sessionID);
    ApplyAtOnce(session, ltoUpdate);
    if (IsBitmapActive(cursor)) SyncCursorAfterUpdate(cursor);
  } catch (...) {
    FailChange(session, 11899);
  }
  TryToUnlockRecordU(sessionID);
  return true;
}

void TADLAdvancedTableData::EditRecord(TADLCursor& cursor) {
  const int32_t sessionID = cursor.Session()->SessionID();
  CheckCursorPosition(cursor, 11919, 11920);
  if (!Exclusive() && !cursor.Session()->InTransaction() && MayBeInOtherTransaction(sessionID)) {
    // A probe: another session's transaction holding the table refuses it.
    if (!TryToLockTableIRW(sessionID, false))
      throw EADLException(10552, msg::SCannotLockTableShort, {u"IRW", TableName(), sessionID});
    TryToUnlockTableIRW(sessionID);
  }
  if (!TryToLockRecordU(sessionID, cursor.CurrentRecordID))
    RaiseRecordLockRefused(10583, sessionID, cursor.CurrentRecordID);
}

int64_t TADLAdvancedTableData::LastAutoincValue(int32_t fieldNo, TADLBaseSession* session) {
  TTableOperation operation(*this, false, session, 11905);
  return SequenceManager()->GetLastVal(*session, FieldSequenceID(fieldNo));
}

void TADLAdvancedTableData::SetLastAutoincValue(int64_t value, int32_t fieldNo, TADLCursor& cursor) {
  TADLBaseSession& session = *cursor.Session();
  const int32_t sessionID = session.SessionID();
  TTableOperation operation(*this, true, &session, 11906);
  try {
    SequenceManager()->GetSequenceDef(FieldSequenceID(fieldNo)).SetLastValue(value);
    SaveMostUpdatedData(sessionID);
    IncrementTableState(ltoSetAutoInc);
    if (!session.InTransaction()) ApplyFlagged();
  } catch (...) {
    if (!session.InTransaction()) CancelChanges();
    LoadMostUpdatedData(sessionID);
    throw;
  }
}

int32_t TADLAdvancedTableData::FieldSequenceID(int32_t fieldNo) const {
  return FieldManager()->FieldDefs().GetDef(fieldNo)->SequenceDefObjectId();
}

bool TADLAdvancedTableData::HasDeleteActions() const {
  return ConstraintManager() != nullptr && ConstraintManager()->ConstraintDefs().GetForeignKeysActionsDeleteExists();
}

bool TADLAdvancedTableData::HasUpdateActions() const {
  return ConstraintManager() != nullptr && ConstraintManager()->ConstraintDefs().GetForeignKeysActionsUpdateExists();
}

void TADLAdvancedTableData::CheckViewOption(TADLCursor& cursor, int32_t errorCode, std::u16string_view text) {
  if (cursor.View().IsViewWithCheckOption && !IsRecordAccepted(cursor))
    throw EADLException(errorCode, text, {TableName(), cursor.View().ViewName});
}

void TADLAdvancedTableData::CheckCursorPosition(const TADLCursor& cursor, int32_t bofCode, int32_t eofCode) const {
  const int32_t sessionID = cursor.Session()->SessionID();
  if (cursor.FirstPosition)
    throw EADLException(bofCode, msg::SCursorOnBOF, {TableName(), BoolText(InMemory()), sessionID});
  if (cursor.LastPosition)
    throw EADLException(eofCode, msg::SCursorOnEOF, {TableName(), BoolText(InMemory()), sessionID});
}

void TADLAdvancedTableData::RaiseRecordLockRefused(int32_t errorCode, int32_t sessionID,
                                                   const TADLRecordID& recordID) const {
  throw EADLException(errorCode, msg::SCannotLockRecord,
                      {u"U", TableName(), BoolText(InMemory()), sessionID, recordID.PageNo, recordID.PageItemNo});
}

// ---- Properties ------------------------------------------------------------

int32_t TADLAdvancedTableData::TransactionSessionID() const { return FTransactionSessionID.load(); }

uint32_t TADLAdvancedTableData::TransactionCount() const {
  TADLThreadSyncGuard guard(FTransactionSync, true);
  return FTransactionCount;
}

uint32_t TADLAdvancedTableData::LockCount() const { return FLockCount; }

uint32_t TADLAdvancedTableData::MaxWaitLockTime() const { return RequireLockManager().MaxWaitLockTime(); }

}  // namespace adl
