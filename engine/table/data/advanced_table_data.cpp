#include "engine/table/data/advanced_table_data.h"

#include <typeinfo>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/table/data/transaction.h"
#include "engine/table/data/transaction_session.h"
#include "engine/table/page/page_manager.h"
#include "rtl/text/code_page.h"

namespace adl {

namespace {

std::u16string_view BoolText(bool value) { return value ? u"True" : u"False"; }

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
  const int32_t sessionID = session->SessionID();
  const bool inTransaction = session->InTransaction();
  if (Exclusive()) {
    // No locks; the table still joins the session's transaction once.
    if (!inTransaction) return;
    TADLTransaction& transaction = SessionTransaction(*session);
    TADLThreadSyncGuard guard(FTransactionSync, true);
    if (transaction.AddTableData(this)) ++FTransactionCount;
    if (bWriteMode) FTransactionSessionID = sessionID;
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
                            {TableName(), BoolText(InMemory()), FTransactionSessionID, sessionID});
      }
    }
  }
  if (!granted)
    throw EADLException(errorCode, msg::SCannotLockTableMode, {modeText, TableName(), BoolText(InMemory()), sessionID});

  FSessionsSync.Lock(true);
  try {
    EnterOperation(sessionID, newlyInTransaction);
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
  TADLThreadSyncGuard guard(FLockSync, true);
  const bool writer = IsTransactionWriter(sessionID);
  if (FLockCount == 0) {
    // The first holder sees what other processes changed meanwhile.
    TADLPageManager* pageManager = PageManager();
    if (pageManager == nullptr || !pageManager->Exclusive()) LoadTableState();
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

void TADLAdvancedTableData::ReleaseGrant(bool bWriteMode, TADLBaseSession& session) {
  if (session.InTransaction()) return;
  if (bWriteMode)
    TryToUnlockTableRW(session.SessionID());
  else
    TryToUnlockTableS(session.SessionID());
}

void TADLAdvancedTableData::UnlockTable(bool bWriteMode, TADLBaseSession* session, bool doNotLockThread) {
  if (Exclusive()) return;
  ReleaseGrant(bWriteMode, *session);
  {
    TADLThreadSyncGuard guard(FLockSync, true);
    if (FLockCount > 0) --FLockCount;
  }
  if (!doNotLockThread) FSessionsSync.Unlock();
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
}

void TADLAdvancedTableData::ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2) {
  TADLTableData::ApplyChanges(state1, stateType2, state2);
  FMUDState = state1;
  FMUDLoaded = true;
  FTransactionMUD = false;
}

void TADLAdvancedTableData::ApplyAtOnce(TADLBaseSession& session, TADLLastTableOperation operation) {
  if (session.InTransaction()) return;
  IncrementTableState(operation);
  // Set while the pages are replaced: a table found with the flag set was
  // left halfway.
  SetTableFailureFlag(true);
  SaveTableState();
  ApplyChanges(TableState().TableState, dbstNone, 0);
  SetTableFailureFlag(false);
  SaveTableState();
}

void TADLAdvancedTableData::CancelFailedChange(int32_t sessionID) {
  if (IsTransactionWriter(sessionID)) return;
  CancelChanges();
  LoadMostUpdatedData(sessionID);
}

// ---- Transactions ----------------------------------------------------------

void TADLAdvancedTableData::PrepareCommit(int32_t aSessionID) {
  if (!IsTransactionWriter(aSessionID) || FTransactionMUD || !FIsTableOpened) return;
  LoadMostUpdatedData(aSessionID);
  FTransactionMUD = true;
}

void TADLAdvancedTableData::Commit(int32_t aSessionID) {
  if (IsTransactionWriter(aSessionID)) {
    PrepareCommit(aSessionID);
    SetTableFailureFlag(true);
    IncrementTableState(ltoCommit);
    SaveTableState();
    ApplyChanges(TableState().TableState, dbstTableMetaData, TableState().TableMetaDataState);
    SetTableFailureFlag(false);
    SaveTableState();
  }
  if (!InMemory() && !FIsTableOpened && Cache() != nullptr) {
    try {
      Cache()->ExportPagesToParent();
    } catch (const rtl::Exception&) {
      // The pages are read again from the file when next needed.
    }
  }
  {
    TADLThreadSyncGuard guard(FTransactionSync, true);
    RequireLockManager().FinishTransaction(aSessionID);
    if (FTransactionSessionID == aSessionID) FTransactionSessionID = -1;
    if (FTransactionCount > 0) --FTransactionCount;
  }
  {
    TADLThreadSyncGuard guard(FLockSync, true);
    if (FLockCount > 0) --FLockCount;
  }
  if (!FIsTableOpened) FreeIfNoSessionsConnected();
}

void TADLAdvancedTableData::Rollback(int32_t aSessionID) {
  try {
    CancelChanges();
  } catch (const rtl::Exception&) {
    // Nothing of the session's is left to drop.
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
  {
    TADLThreadSyncGuard guard(FLockSync, true);
    if (FLockCount > 0) --FLockCount;
  }
  if (!FIsTableOpened) FreeIfNoSessionsConnected();
}

// ---- Record operations -----------------------------------------------------

bool TADLAdvancedTableData::IsRecordExists(TADLCursor& cursor) {
  TTableOperation operation(*this, false, cursor.Session(), 11895);
  return TADLTableData::IsRecordExists(cursor);
}

// ---- Properties ------------------------------------------------------------

int32_t TADLAdvancedTableData::TransactionSessionID() const {
  TADLThreadSyncGuard guard(FTransactionSync, true);
  return FTransactionSessionID;
}

uint32_t TADLAdvancedTableData::TransactionCount() const {
  TADLThreadSyncGuard guard(FTransactionSync, true);
  return FTransactionCount;
}

uint32_t TADLAdvancedTableData::LockCount() const { return FLockCount; }

uint32_t TADLAdvancedTableData::MaxWaitLockTime() const { return RequireLockManager().MaxWaitLockTime(); }

}  // namespace adl
