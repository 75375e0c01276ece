/*
 * Implements a table kept in a database file: opening, closing, creating, dropping and altering
 * it, and moving its definitions and its most-updated data between memory and pages. A change
 * collects in the table's cache; SaveMetaData and SaveMostUpdatedData write the two internal
 * files, ApplyChanges stores the pages and SaveTableState publishes the new state numbers, while
 * CancelChanges drops it all. Those numbers are compared with the stored ones to notice what other
 * processes did. Operations that create, drop or rename take the thread lock before the table-list
 * lock. The last ordinary cursor leaves the table loaded, and ReopenIdle uses it again if its
 * entry and state still match.
 */
#include "engine/storage/table/disk_table_data.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <span>
#include <utility>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/stream/temporary_stream.h"
#include "engine/core/text/name_hash.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/database/disk_database_data.h"
#include "engine/storage/internal/internal_file.h"
#include "engine/storage/lock/table_lock_file.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/storage/record/disk_record_manager.h"
#include "engine/table/data/blob_value_stream.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/manager/sequence_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"
#include "rtl/time/date_time.h"

namespace adl {
namespace {

// The code of a refused drop when the table-list lock cannot be had (the
// operation's own choice).
constexpr int32_t DeleteTableListLockCode = 10781;
constexpr int32_t DamagedTableCode = 10827;
// A bit of TableFailureFlags that stands while a writer's change is being written.
// CheckChangeLeftHalfway tries to repair a table that still carries it, and ReopenIdle refuses to
// reuse one.
constexpr uint16_t ChangeInProgressFlag = 1;

// Both names are upper-cased, so "Orders" and "ORDERS" are the same table. Callers compare the
// hash first; this settles the case of two different names sharing one.
bool SameName(std::u16string_view a, std::u16string_view b) { return rtl::WideUpperCase(a) == rtl::WideUpperCase(b); }

}  // namespace

// Holds the page manager's table-list lock; released by Release (raising
// with its code) or, quietly, when it goes.
class TADLDiskTableData::TThreadLock {
public:
  // If the lock cannot be taken the constructor throws, the destructor does not run and nothing is
  // unlocked. EmptyTable holds one guard while OpenTable takes another on the same table, so the
  // lock must let its own thread in again.
  explicit TThreadLock(TADLDiskTableData& table) : FTable(table) { FTable.LockThreadSync(true); }
  ~TThreadLock() { FTable.UnlockThreadSync(); }
  TThreadLock(const TThreadLock&) = delete;
  TThreadLock& operator=(const TThreadLock&) = delete;

private:
  TADLDiskTableData& FTable;
};

// Has two ways out: Release for the success path, where a failed unlock must be reported, and the
// destructor for an exception on its way, where a second throw would end the process. The codes
// come from the caller, so that each operation reports its own number.
class TADLDiskTableData::TTableListLock {
public:
  TTableListLock(TADLDiskTableData& table, bool exclusive, int32_t lockCode) : FTable(table) {
    // A refusal raises out of the constructor, so the destructor does not run and a lock that was
    // never had is not given back.
    if (!FTable.LDiskDatabaseData->InternalLockTableList(exclusive)) FTable.RaiseTableListLock(lockCode, true);
    FHeld = true;
  }
  ~TTableListLock() {
    if (FHeld) FTable.LDiskDatabaseData->InternalUnlockTableList();
  }
  TTableListLock(const TTableListLock&) = delete;
  TTableListLock& operator=(const TTableListLock&) = delete;

  void Release(int32_t unlockCode) {
    // Cleared before the unlock: if that fails and raises, the destructor runs during the
    // unwinding and must not unlock a second time.
    FHeld = false;
    if (!FTable.LDiskDatabaseData->InternalUnlockTableList()) FTable.RaiseTableListLock(unlockCode, false);
  }

private:
  TADLDiskTableData& FTable;
  bool FHeld = false;
};

TADLDiskTableData::TADLDiskTableData(TADLDiskDatabaseData* aDiskDatabaseData)
    : TADLAdvancedTableData(aDiskDatabaseData),
      FRandomSearchRetryCount(static_cast<int32_t>(aDiskDatabaseData->Options().RandomSearchRetryCount)),
      LPageManager(aDiskDatabaseData->DiskPageManager()),
      LDiskDatabaseData(aDiskDatabaseData) {
  SetInMemory(false);
  SetTemporary(false);
  // Table locks go through a lock file only when there is a page manager, its header has a nonzero
  // MaxSessionCount and the file is not open exclusively. With MaxSessionCount 10 and a shared
  // file this is true; the same file opened exclusively gives false, and OpenTableLockFile then
  // does nothing.
  const bool fileServer =
      LPageManager != nullptr && LPageManager->DBHeader().MaxSessionCount != 0 && !LPageManager->Exclusive();
  SetLockManager(std::make_unique<TADLTableLockManager>(this, fileServer));
}

TADLDiskTableData::~TADLDiskTableData() {
  // The lock manager releases every session's locks, in the lock file too:
  // it goes before the lock file it calls.
  SetLockManager(nullptr);
  SetSequenceManager(nullptr);
}

TADLPageManager* TADLDiskTableData::GetPageManager() { return LPageManager; }

const TADLFieldDefs& TADLDiskTableData::StorageFieldDefs() const { return FieldManager()->FieldDefs(); }

// The cast is unchecked and relies on the manager being the kind CreateRecordManager makes. The
// result is null before the table is opened and after InternalCloseTable, so code that can run
// then has to test for it, as InternalSetRecNo does.
TADLDiskRecordManager* TADLDiskTableData::DiskRecordManager() const {
  return static_cast<TADLDiskRecordManager*>(RecordManager());
}

int32_t TADLDiskTableData::SessionIDOf(const TADLCursor& cursor) const { return CursorSessionID(cursor); }

// Does not return. The database's Unicode name is used when it has one, otherwise the ANSI name is
// widened for the message.
void TADLDiskTableData::RaiseTableListLock(int32_t code, bool locking) const {
  const std::u16string name = LDiskDatabaseData->DatabaseNameUnicode().empty()
                                  ? rtl::AnsiToWide(LDiskDatabaseData->DatabaseName())
                                  : LDiskDatabaseData->DatabaseNameUnicode();
  throw EADLException(code, locking ? msg::SErrorLockingTables : msg::SErrorUnlockingTables, {name});
}

// ---- State ------------------------------------------------------------------

TADLTableState TADLDiskTableData::LoadTableState() {
  // FTableItem must be filled first, since the state is found through it. The copy in memory is
  // overwritten, which is also how the failure paths throw away numbers a cancelled change had
  // raised.
  TableState() = LDiskDatabaseData->LoadTableState(FTableItem);
  NoteStoredState(true);
  return TableState();
}

// Operations that change the table call this after ApplyChanges: other processes judge their
// copies by these numbers, so they are to appear once the pages they describe are stored.
void TADLDiskTableData::SaveTableState() {
  try {
    LDiskDatabaseData->SaveTableState(FTableItem, TableState());
  } catch (...) {
    // A write cut short may have left anything.
    NoteStoredState(false);
    throw;
  }
  NoteStoredState(true);
}

void TADLDiskTableData::NewTableState() {
  TADLTableState& state = TableState();
  // Random starting numbers make it unlikely that a table created again under the same name
  // matches a state another process still remembers; a fixed start would match easily. Clearing
  // the failure flags also drops any change-in-progress mark.
  state.TableState = GetRandomState();
  state.TableMetaDataState = GetRandomByteState();
  state.TableFailureFlags = 0;
  state.LastTableOperation = ltoCreateTable;
  state.LastModificationDate = rtl::Now();
}

// The last field ends the row, so its offset plus its size is the row's length: a last field at
// offset 20 with 4 bytes gives 24. This holds only while the offsets are up to date, which is why
// LoadMetaDataFromStream recalculates them.
int32_t TADLDiskTableData::GetRecordSize() const {
  if (FieldManager() == nullptr || FieldManager()->FieldDefs().Count() == 0)
    throw EADLException(10515, msg::SNoFieldsSpecified);
  const TADLFieldDefs& defs = FieldManager()->FieldDefs();
  const TADLFieldDef* last = defs.GetDef(defs.Count() - 1);
  return last->DiskOffset() + last->DiskDataSize();
}

void TADLDiskTableData::CreateRecordManager() {
  // The old manager is destroyed before the new one is built. The sizes passed are computed from
  // the current field definitions, so this has to run after they are loaded and again whenever
  // they are replaced.
  SetRecordManager(nullptr);
  SetRecordManager(std::make_unique<TADLDiskRecordManager>(GetRecordBufferSize(), this, GetRecordSize()));
}

void TADLDiskTableData::FreeIfNoSessionsConnected() {
  // A table kept loaded for the next cursor is in nobody's use.
  try {
    // CloseIdle comes first because FreeIfUnused leaves an opened table alone. The object may be
    // destroyed by the time this method returns, so the caller must not touch it afterwards.
    TThreadLock guard(*this);
    CloseIdle();
  } catch (const rtl::Exception&) {
    // It stays loaded, and listed, until the database closes.
  }
  FreeIfUnused(false);
}

// Gives back the caller's hold and frees the table if nothing else uses it; as after
// FreeIfNoSessionsConnected, the object may be gone on return.
void TADLDiskTableData::LetGo() { FreeIfUnused(true); }

void TADLDiskTableData::FreeIfUnused(bool releaseHold) {
  // Declared outside the try block so that it outlives the guard. Inside it, the table would be
  // destroyed while the guard still had to unlock it.
  std::unique_ptr<TADLTableData> self;
  try {
    // The table's own lock first, as every DDL takes it before the
    // database's: an open or change in progress finishes before the look.
    TThreadLock guard(*this);
    LDiskDatabaseData->Lock(true);
    rtl::Finally(
        [&] {
          // Given back under the lock that freeing takes: no other thread
          // frees the object between the release and the look.
          if (std::exchange(releaseHold, false)) ReleaseHold();
          // A session ID of -1 means nobody holds that lock, while IS, S and U are counted. One
          // reader with NumLockIS at 1 is therefore enough to keep the table listed.
          const TADLTableLockInfo locks = LockManager()->TableLockInfo();
          const bool locked = locks.LockXSessionID != -1 || locks.LockIRWSessionID != -1 ||
                              locks.LockRWSessionID != -1 || locks.NumLockIS != 0 || locks.NumLockS != 0 ||
                              locks.NumLockU != 0;
          // Each condition stands for a possible user: a loaded table, a cursor, a transaction, a
          // table lock or a hold. If none remains, the database's list hands its ownership over to
          // self.
          if (!IsTableOpened() && CursorList().empty() && TransactionCount() == 0 && !locked && !IsHeld())
            self = LDiskDatabaseData->RemoveTableData(this);
        },
        [&] { LDiskDatabaseData->Unlock(); });
  } catch (const rtl::Exception&) {
    // Freeing only saves memory: a table data that cannot be looked at now
    // stays listed until the database closes.
  }
  // The hold goes back even when the locks could not be taken; nothing of
  // the object is used after it.
  if (releaseHold) ReleaseHold();
  // `self` frees this object on the way out, once its locks are released.
}

// ---- Files ------------------------------------------------------------------

void TADLDiskTableData::CreateInternalFiles() {
  // Makes only the two file objects, one for the definitions and one for the most-updated data,
  // which is the sequences and the record manager's page map. OpenFile or CreateFile ties them to
  // pages later. The table ID is handed over here, so FTableItem must already hold the right one.
  FTableMetaDataFile = std::make_unique<TADLInternalDBFile>(LPageManager, TableMetaDataPageType, FTableItem.TableID,
                                                            false, false, Cache());
  FTableMostUpdatedFile = std::make_unique<TADLInternalDBFile>(LPageManager, TableMostUpdatedDataPageType,
                                                               FTableItem.TableID, false, false, Cache());
}

void TADLDiskTableData::FreeInternalFiles() {
  FTableMetaDataFile.reset();
  FTableMostUpdatedFile.reset();
  // The lock file stays while the table is open, because the lock manager's callbacks call into
  // it.
  if (!IsTableOpened()) FTableLockFile.reset();
}

void TADLDiskTableData::SaveMetaDataToStream(rtl::TStream& stream) {
  // The field manager learns the file's engine version before it writes, as it does before it
  // reads. Fields, indexes and constraints follow each other in the order in which
  // LoadMetaDataFromStream takes them back, so the two methods must change together.
  FieldManager()->SetEngineVersion(LPageManager->DBHeader().Version);
  FieldManager()->SaveToStream(stream);
  IndexManager()->IndexDefs().SaveToStream(stream);
  ConstraintManager()->SaveToStream(stream);
}

void TADLDiskTableData::LoadMetaDataFromStream(rtl::TStream& stream) {
  TADLBaseFieldManager& fields = *FieldManager();
  // Without a page manager there is no header to ask, and the version already set is kept.
  fields.SetEngineVersion(LPageManager != nullptr ? LPageManager->DBHeader().Version : fields.EngineVersion());
  fields.EditFieldDefs().Clear();
  fields.LoadFromStream(stream);
  fields.EditFieldDefs().RecalcFieldOffsets();
  // Open indexes were made on the definitions about to be replaced.
  for (const TADLIndexDef* def : IndexManager()->IndexDefs()) IndexManager()->CloseIndex(def->ObjectID());
  IndexManager()->EditIndexDefs().Clear();
  IndexManager()->EditIndexDefs().LoadFromStream(stream);
  ConstraintManager()->EditConstraintDefs().Clear();
  ConstraintManager()->LoadFromStream(stream);
  // Remembered for the whole table, so that ClearBLOBFieldInRecordBuffer can return at once when
  // there is no BLOB field at all.
  bool blobFields = false;
  for (const TADLFieldDef* def : fields.FieldDefs()) blobFields = blobFields || IsBLOBFieldType(def->BaseFieldType());
  SetBLOBFieldsPresent(blobFields);
}

void TADLDiskTableData::SaveMetaData(int32_t sessionID) {
  TADLMemoryStream& stream = *FTableMetaDataFile->DataStream();
  // Emptied first, so that shorter definitions leave no tail of the longer ones behind.
  stream.SetSize(0);
  SaveMetaDataToStream(stream);
  FTableMetaDataFile->WriteFile(sessionID, dbstTableMetaData, TableState().TableMetaDataState);
  // The definitions in memory are the ones just written. Without this note LoadMostUpdatedData
  // would take the table's own change for another process's and load everything again.
  FLoadedMetaDataState = TableState().TableMetaDataState;
  RememberIndexRoots();
}

void TADLDiskTableData::LoadMetaData(int32_t sessionID) {
  // TableState must be current here: its metadata number goes to ReadFile and is then recorded as
  // the version held in memory.
  FTableMetaDataFile->ReadFile(sessionID, dbstTableMetaData, TableState().TableMetaDataState);
  TADLMemoryStream& stream = *FTableMetaDataFile->DataStream();
  stream.SetPosition(0);
  LoadMetaDataFromStream(stream);
  FLoadedMetaDataState = TableState().TableMetaDataState;
  RememberIndexRoots();
}

void TADLDiskTableData::RememberIndexRoots() {
  // Kept in the order of the index definitions, because RestoreIndexRoots pairs the two lists by
  // position.
  FSavedRootPageNos.clear();
  for (const TADLIndexDef* def : IndexManager()->IndexDefs()) FSavedRootPageNos.push_back(def->RootPageNo());
}

void TADLDiskTableData::RestoreIndexRoots() {
  TADLIndexDefs& defs = IndexManager()->EditIndexDefs();
  // With a different number of indexes the positions no longer correspond, so nothing is restored.
  if (static_cast<std::size_t>(defs.Count()) != FSavedRootPageNos.size()) return;
  // A cancelled change can leave a definition pointing to a root page that was dropped with it,
  // although the metadata number never moved. With saved roots 12 and 40 and current ones 12 and
  // 57, the first index is left alone, while the second goes back to 40 and is closed, since its
  // open form was built on page 57.
  for (int32_t i = 0; i < defs.Count(); ++i) {
    TADLIndexDef& def = *defs.GetDef(i);
    const int32_t saved = FSavedRootPageNos[static_cast<std::size_t>(i)];
    if (def.RootPageNo() == saved) continue;
    // A root made by a change that was dropped: the stored one holds.
    def.SetRootPageNo(saved);
    IndexManager()->CloseIndex(def.ObjectID());
  }
}

void TADLDiskTableData::SaveMostUpdatedDataToStream(rtl::TStream& stream) {
  // Sequences first, then the page map; LoadMostUpdatedDataFromStream reads them in the same
  // order. Both need a record manager to be in place.
  SaveSequencesToStream(stream);
  DiskRecordManager()->SaveTablePFSMapToStream(stream);
}

void TADLDiskTableData::LoadMostUpdatedDataFromStream(rtl::TStream& stream) {
  LoadSequencesFromStream(stream);
  DiskRecordManager()->LoadTablePFSMapFromStream(stream);
}

std::span<const uint8_t> TADLDiskTableData::StreamMostUpdatedData() {
  // The span returned points into the file's own stream and holds only until that stream is next
  // written or read, so the caller compares and copies it at once. If 900 bytes were there and 850
  // are written, the cut leaves 850.
  TADLMemoryStream& stream = *FTableMostUpdatedFile->DataStream();
  // Written over in place and cut to what was written: emptying it first
  // would free and allocate its buffer again on every change.
  stream.SetPosition(0);
  SaveMostUpdatedDataToStream(stream);
  stream.SetSize(stream.Position());
  return {stream.Buffer(), static_cast<std::size_t>(stream.Size())};
}

void TADLDiskTableData::SaveMostUpdatedData(int32_t sessionID) {
  // Within this session's own transaction the call only sets a flag, so a thousand changes with no
  // read in between cost one write. Outside it the data is written at once.
  if (TransactionSessionID() == sessionID) {
    // The data is written once something reads it
    // (WritePendingMostUpdatedData): a transaction of many changes would
    // write the whole page map again with each of them.
    FMUDImagePending = false;
    FMUDSavePending = true;
    return;
  }
  WriteMostUpdatedDataIfChanged(sessionID);
}

void TADLDiskTableData::WriteMostUpdatedDataIfChanged(int32_t sessionID) {
  // FMUDImage is a copy of the last bytes known to be stored, and an equal image saves the write.
  // The state must match too, because WriteFile receives it along with the bytes: an image for
  // state 7 spares a write under state 7, but under state 8 the same bytes are written again. The
  // comparison covers the length as well as the content.
  const std::span<const uint8_t> data = StreamMostUpdatedData();
  // Pages a transaction wrote hold their own data, whatever is stored.
  if (FMUDImageValid && !FMUDWrittenInTransaction && FMUDImageState == TableState().TableState &&
      std::equal(data.begin(), data.end(), FMUDImage.begin(), FMUDImage.end())) {
    FMUDImagePending = true;
    return;
  }
  // Written, the pages hold what the image does not (inside a transaction
  // until the commit applies them, and a rollback drops them): the image
  // counts again only once the change is applied.
  FMUDImageValid = false;
  FMUDImagePending = false;
  // Copied while the image counts as invalid, so a WriteFile that throws leaves an image nobody
  // compares with. FMUDImagePending is set only after the write, and ApplyChanges turns it into a
  // valid image.
  FMUDImage.assign(data.begin(), data.end());
  FTableMostUpdatedFile->WriteFile(sessionID, dbstTableMostUpdatedData, TableState().TableState);
  FMUDImagePending = true;
  // From here on the writer's pages differ from the stored ones. LoadMostUpdatedData checks this
  // so as not to take unapplied data for the stored image.
  if (TransactionSessionID() == sessionID) FMUDWrittenInTransaction = true;
}

void TADLDiskTableData::WritePendingMostUpdatedData() {
  if (!FMUDSavePending) return;
  // The pending flag is set only for the session that owns the transaction, so there must be a
  // writer; -1 would mean that no transaction is running.
  const int32_t writer = TransactionSessionID();
  ADL_ASSERT(writer != -1);
  WriteMostUpdatedDataIfChanged(writer);
  // Cleared only after the write succeeded: if it throws, the data still counts as unwritten.
  FMUDSavePending = false;
}

void TADLDiskTableData::SavePendingMostUpdatedData() {
  // InternalCloseTable cannot always write the data before the managers go, and keeps the error
  // for this point. Without the rethrow a commit would go through with pages that lack the last
  // page map and sequences.
  if (FMUDSaveFailure) std::rethrow_exception(FMUDSaveFailure);
  WritePendingMostUpdatedData();
}

bool TADLDiskTableData::HoldsTransactionChanges() const {
  // Leans towards yes: a table without a cache cannot show that nothing is open, so it counts as
  // holding changes. An active session of -1 means no writer is at work in the cache.
  return FMUDSavePending || FMUDSaveFailure != nullptr || Cache() == nullptr || Cache()->ActiveSessionID() != -1;
}

void TADLDiskTableData::CancelChanges() {
  // The writer's pages go, and with them what was still to be written.
  FMUDSavePending = false;
  FMUDImagePending = false;
  FMUDWrittenInTransaction = false;
  FMUDSaveFailure = nullptr;
  TADLAdvancedTableData::CancelChanges();
}

void TADLDiskTableData::ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2) {
  // A writing transaction's commit wrote it in PrepareCommit.
  ADL_ASSERT(!FMUDSavePending);
  // True only if the last save left the image equal to the pages, so a change applied without such
  // a save leaves the image invalid. It counts as invalid during the base call as well: if that
  // throws, the next save writes in full instead of comparing with bytes that may not be stored.
  const bool pending = std::exchange(FMUDImagePending, false);
  FMUDImageValid = false;
  FMUDWrittenInTransaction = false;
  TADLAdvancedTableData::ApplyChanges(state1, stateType2, state2);
  FMUDImageValid = pending;
  FMUDImageState = state1;
}

void TADLDiskTableData::LoadMostUpdatedData(int32_t sessionID) {
  // A closed table has no record manager to load into; its next open reads the data anyway.
  if (FTableMostUpdatedFile == nullptr || RecordManager() == nullptr) return;
  // The writer's own data is read back from its pages (another session's
  // view replaces it meanwhile): they must hold it first.
  WritePendingMostUpdatedData();
  if (FLoadedMetaDataState != TableState().TableMetaDataState) {
    // Another process changed the definitions.
    LoadMetaData(sessionID);
    // The row size may have changed with the definitions, and the record manager was built for the
    // old one.
    CreateRecordManager();
  } else {
    // Same definitions, but a dropped change may have moved index roots in memory.
    RestoreIndexRoots();
  }
  // Dropped before the read, which replaces the stream's content and may fail halfway. The image
  // is set again below, and only from pages known to be the stored ones.
  FMUDImageValid = false;
  FMUDImagePending = false;
  FTableMostUpdatedFile->ReadFile(sessionID, dbstTableMostUpdatedData, TableState().TableState);
  TADLMemoryStream& stream = *FTableMostUpdatedFile->DataStream();
  stream.SetPosition(0);
  LoadMostUpdatedDataFromStream(stream);
  // What a transaction's writer reads are its own unapplied pages once it
  // wrote them; until then, and for everyone else, the stored ones.
  if (TransactionSessionID() != sessionID || !FMUDWrittenInTransaction) {
    FMUDImage.assign(stream.Buffer(), stream.Buffer() + stream.Size());
    FMUDImageValid = true;
    FMUDImageState = TableState().TableState;
  }
  TADLAdvancedTableData::LoadMostUpdatedData(sessionID);
}

void TADLDiskTableData::OpenTableLockFile() {
  // Without a file server the lock manager keeps its locks within this process and needs no lock
  // file.
  if (!LockManager()->FileServer()) return;
  FTableLockFile = std::make_unique<TADLTableLockFile>(LPageManager, nullptr, FTableItem.TableID,
                                                       LockManager()->MaxWaitLockTime());
  // The three callbacks keep this raw pointer, so the lock file must live as long as the lock
  // manager can call them. Making a new file object, as on a first open, also installs new
  // callbacks.
  TADLTableLockFile* lockFile = FTableLockFile.get();
  LockManager()->SetLockTableInFileServer([lockFile](const TADLSessionLockInfo& info) {
    return lockFile->LockTable(info);
  });
  LockManager()->SetUnlockTableInFileServer([lockFile](const TADLSessionLockInfo& info) {
    return lockFile->UnlockTable(info);
  });
  LockManager()->SetClearWaitLevelInFileServer([lockFile](const TADLSessionLockInfo& info) {
    lockFile->ClearWaitLevel(info);
  });
  FTableLockFile->OpenFile(FTableItem.LockFilePageNo);
}

// ---- Open and close ---------------------------------------------------------

void TADLDiskTableData::InternalOpenTable(int32_t sessionID, bool stateFromList) {
  // The order matters from here to the end: the cache needs the table's ID before pages are read,
  // the field manager is given the sequence manager, the record manager is sized by the loaded
  // fields, and LoadMostUpdatedData returns without loading if there is no record manager yet.
  Cache()->SetTableID(FTableItem.TableID);
  // Pages are shared with the database's cache only outside a transaction, here and when closing,
  // since a transaction's pages may not be applied yet.
  if (TransactionCount() == 0) Cache()->ImportPagesFromParent();
  if (ConstraintManager() == nullptr) SetConstraintManager(std::make_unique<TADLBaseConstraintManager>(this));
  if (SequenceManager() == nullptr) InitSequenceManager();
  if (FieldManager() == nullptr) SetFieldManager(std::make_unique<TADLBaseFieldManager>(this, SequenceManager()));
  SetIndexManager(std::make_unique<TADLBaseIndexManager>(this));
  CreateInternalFiles();
  // DropTableStorage passes false: the entry has left the list by then, and DeleteTable loaded the
  // state beforehand.
  if (stateFromList) LoadTableState();
  FTableMetaDataFile->OpenFile(FTableItem.MetaDataFilePageNo);
  LoadMetaData(sessionID);
  CreateRecordManager();
  FTableMostUpdatedFile->OpenFile(FTableItem.MostUpdatedDataFilePageNo);
  LoadMostUpdatedData(sessionID);
  // Set last, so that a failure on the way leaves the table marked as not opened; the callers then
  // run InternalCloseTable to clear what was built.
  SetTableOpened(true);
}

void TADLDiskTableData::InternalCloseTable() {
  // The managers go: what a writing transaction has not yet written of
  // them goes into its pages now. Should that fail, the commit refuses
  // (SavePendingMostUpdatedData) and the transaction is rolled back.
  try {
    WritePendingMostUpdatedData();
  } catch (...) {
    // Kept rather than thrown, so that the table still closes. The pending flag goes because the
    // managers that would supply the data are about to be destroyed, and a later attempt would
    // have nothing to write.
    FMUDSaveFailure = std::current_exception();
    FMUDSavePending = false;
  }
  SetRecordManager(nullptr);
  SetIndexManager(nullptr);
  SetSequenceManager(nullptr);
  SetConstraintManager(nullptr);
  SetFieldManager(nullptr);
  SetTableOpened(false);
  if (TransactionCount() == 0 && Cache() != nullptr) Cache()->ExportPagesToParent();
}

void TADLDiskTableData::OpenForCheck(std::u16string_view tableName, int32_t sessionID) {
  // Unlike OpenTable this takes no table lock, attaches no cursor and does not look for a change
  // left halfway. The three numbers are the codes for a failed lock, a failed unlock and a table
  // that is not in the list.
  ReadTableItem(tableName, 10796, 10798, 10797);
  SetTableName(tableName);
  try {
    InternalOpenTable(sessionID);
  } catch (...) {
    InternalCloseTable();
    throw;
  }
}

void TADLDiskTableData::ReadTableItem(std::u16string_view tableName, int32_t lockCode, int32_t unlockCode,
                                      int32_t notFoundCode) {
  std::u16string comment;
  // Fills FTableItem directly, so the call must not be made while the table is open on another
  // entry. The comment is taken over only when the table was found.
  if (!LDiskDatabaseData->ReadTableItem(tableName, FTableItem, comment, lockCode, unlockCode))
    throw EADLException(notFoundCode, msg::STableNotInDatabaseFile,
                        {std::u16string(tableName), LPageManager->GetFileNameText()});
  SetComment(comment);
}

void TADLDiskTableData::CheckNotInUse(int32_t errorCode) {
  // A table kept loaded for the next cursor gives way to the change.
  CloseIdle();
  if (IsTableOpened()) throw EADLException(errorCode, msg::STableInUse, {TableName()});
  CheckNotInUseElsewhere(errorCode);
}

void TADLDiskTableData::CheckNotInUseElsewhere(int32_t errorCode) {
  // Cursors of this process may hold another table data of the same table.
  LDiskDatabaseData->Lock(false);
  // The result is collected and raised only after the unlock, so that the exception does not leave
  // the database's list locked. Another table data counts only if it has cursors; one that is
  // merely loaded does not stand in the way.
  bool inUse = false;
  for (const auto& other : LDiskDatabaseData->TableDataList()) {
    if (other.get() == this || other->TableNameCRC() != TableNameCRC()) continue;
    if (!SameName(other->TableName(), TableName())) continue;
    if (!other->CursorList().empty()) inUse = true;
  }
  LDiskDatabaseData->Unlock();
  if (inUse) throw EADLException(errorCode, msg::STableInUse, {TableName()});
}

void TADLDiskTableData::CheckChangeLeftHalfway(int32_t sessionID) {
  // Runs before the table is loaded and needs the lock file open, because it takes the write lock.
  // It returns quietly if the flag is clear or if a live writer holds the lock; otherwise it rolls
  // back, reads the state again and gives up only if the flag is still there.
  LoadTableState();
  if ((TableState().TableFailureFlags & ChangeInProgressFlag) == 0) return;
  // A live writer clears the flag when its change is written: once its
  // write lock can be had, a flag still set was left by a writer that died.
  if (!TryToLockTableRW(sessionID)) return;
  // Its undo file takes the change back whole, on every table it wrote.
  try {
    LPageManager->RollBackInterruptedCommits();
  } catch (...) {
    TryToUnlockTableRW(sessionID);
    throw;
  }
  // The rollback may have put back the older stored state, so the one in memory has to be read
  // again before the flag is judged.
  LoadTableState();
  TryToUnlockTableRW(sessionID);
  if ((TableState().TableFailureFlags & ChangeInProgressFlag) != 0)
    throw EADLException(DamagedTableCode, msg::STableChangeInterrupted, {TableName()});
}

bool TADLDiskTableData::TakeBackInterruptedChanges() {
  // True only if something was actually rolled back; other outcomes of the attempt give false.
  return LPageManager->RollBackInterruptedCommits() == TADLUndoFile::rbRolledBack;
}

bool TADLDiskTableData::IsIdle() {
  // The answer can be out of date as soon as the list is unlocked, so CloseIdle tests again under
  // its own exclusive lock before it closes anything.
  LockCursorList(false);
  const bool idle = IsTableOpened() && CursorList().empty();
  UnlockCursorList();
  return idle;
}

void TADLDiskTableData::CloseIdle() {
  LockCursorList(true);
  rtl::Finally(
      [&] {
        if (IsTableOpened() && CursorList().empty()) InternalCloseTable();
      },
      [&] { UnlockCursorList(); });
}

bool TADLDiskTableData::SameTableItem(const TADLTableListItem& a, const TADLTableListItem& b) {
  // Identity is judged by name hash, table ID and page positions. A table dropped and created anew
  // gets a new ID. RecreateTable keeps all of these and draws a new metadata state, which
  // ReopenIdle compares separately.
  return a.TableNameCRC == b.TableNameCRC && a.TableID == b.TableID &&
         a.TableStateAddress.PageNo == b.TableStateAddress.PageNo &&
         a.TableStateAddress.PageItemNo == b.TableStateAddress.PageItemNo &&
         a.MetaDataFilePageNo == b.MetaDataFilePageNo && a.MostUpdatedDataFilePageNo == b.MostUpdatedDataFilePageNo &&
         a.LockFilePageNo == b.LockFilePageNo;
}

void TADLDiskTableData::LockForOpen(int32_t sessionID, bool exclusive) {
  // An exclusive cursor needs the X lock, others take IS, which several sessions can hold
  // together. Failure raises with nothing taken, so the caller has nothing to give back.
  // UnlockAfterOpen must be called with the same flag, or it would release the wrong kind of lock.
  if (exclusive) {
    if (!TryToLockTableX(sessionID))
      throw EADLException(10799, msg::SCannotLockTableShort, {u"X", TableName(), sessionID});
  } else if (!TryToLockTableIS(sessionID)) {
    throw EADLException(10800, msg::SCannotLockTableShort, {u"IS", TableName(), sessionID});
  }
}

void TADLDiskTableData::UnlockAfterOpen(int32_t sessionID, bool exclusive) {
  if (exclusive)
    TryToUnlockTableX(sessionID);
  else
    TryToUnlockTableIS(sessionID);
}

// False means the caller has to go through a first open, and no table lock is held then. True
// means the cursor is attached and its lock stays until CloseTable gives it back. A failure while
// attaching returns the lock and raises.
bool TADLDiskTableData::ReopenIdle(TADLCursor& cursor, int32_t sessionID) {
  // Another process may have dropped, renamed or re-created the table: its
  // entry must be the one the table was loaded from. The lock file is that
  // entry's, so the check comes before the lock, as a first open reads the
  // entry before it.
  TADLTableListItem item;
  std::u16string comment;
  if (!LDiskDatabaseData->ReadTableItem(cursor.TableName(), item, comment, 10796, 10798) ||
      !SameTableItem(item, FTableItem)) {
    // The pages held belong to a table that is gone: they are not parked
    // with the database's cache under its id.
    if (TransactionCount() == 0 && Cache() != nullptr) Cache()->ClearAllSharedPages();
    return false;
  }
  const bool exclusive = cursor.Flags().Exclusive;
  LockForOpen(sessionID, exclusive);
  // Under the lock nobody changes the definitions any more; a change made
  // before it, or a change left halfway by a writer that died, sends the
  // table through a first open again. The state is only looked at: the
  // first read compares it with the one held here and follows the commits
  // in between.
  const TADLTableState stored = LDiskDatabaseData->LoadTableState(FTableItem);
  if ((stored.TableFailureFlags & ChangeInProgressFlag) != 0 || stored.TableMetaDataState != FLoadedMetaDataState) {
    UnlockAfterOpen(sessionID, exclusive);
    return false;
  }
  try {
    LockCursorList(true);
    rtl::Finally(
        [&] {
          SetComment(comment);
          SetExclusive(exclusive);
          TADLTableData::OpenTable(cursor);
        },
        [&] { UnlockCursorList(); });
  } catch (...) {
    UnlockAfterOpen(sessionID, exclusive);
    throw;
  }
  return true;
}

void TADLDiskTableData::OpenTable(TADLCursor& cursor) {
  // Held to the end, so two threads cannot both find the table unloaded and load it twice.
  TThreadLock guard(*this);
  const int32_t sessionID = SessionIDOf(cursor);
  if (sessionID < 0) throw EADLException(10669, msg::SInvalidSessionIDValue, {sessionID});
  if (IsIdle()) {
    // A repair does not reuse what is in memory: the idle table is closed and read from the file
    // again.
    if (!cursor.Flags().Repair && ReopenIdle(cursor, sessionID)) return;
    CloseIdle();
  }
  // Tells whether this call has to load the table and, if something fails, whether it has to close
  // it. A table that other cursors already use must survive the failure of this one.
  const bool wasOpened = IsTableOpened();
  if (!wasOpened) {
    // Also drops the old lock file, since the table is not open. The entry read next may belong to
    // a re-created table, whose lock file lies on another page.
    FreeInternalFiles();
    ReadTableItem(cursor.TableName(), 10796, 10798, 10797);
    SetTableName(cursor.TableName());
  } else if (CheckCannotOpenExclusive(&cursor)) {
    throw EADLException(10810, msg::STableAlreadyExclusive, {TableName()});
  }
  // Comes before the halfway check and LockForOpen, as both take locks that go through this file.
  if (LockManager()->FileServer() && FTableLockFile == nullptr) OpenTableLockFile();
  if (!wasOpened && !cursor.Flags().Repair) CheckChangeLeftHalfway(sessionID);
  const bool exclusive = cursor.Flags().Exclusive;
  LockForOpen(sessionID, exclusive);
  if (exclusive) SetExclusive(true);
  try {
    LockCursorList(true);
    rtl::Finally(
        [&] {
          if (!wasOpened) {
            // On a first load the flag is set either way, which clears a true left by an earlier
            // CreateTable or DeleteTable. For a table already open a shared cursor leaves it
            // alone.
            SetExclusive(exclusive);
            InternalOpenTable(sessionID);
          }
          TADLTableData::OpenTable(cursor);
        },
        [&] { UnlockCursorList(); });
  } catch (...) {
    // The grant goes back, and a table this call loaded is closed again.
    if (std::find(CursorList().begin(), CursorList().end(), &cursor) != CursorList().end())
      TADLTableData::CloseTable(cursor);
    if (!wasOpened) InternalCloseTable();
    UnlockAfterOpen(sessionID, exclusive);
    throw;
  }
}

void TADLDiskTableData::CloseTable(TADLCursor& cursor) {
  if (!IsTableOpened()) return;
  const bool exclusive = cursor.Flags().Exclusive;
  // A local cursor may hand its table lock on to the operation that closes
  // it.
  const auto* local = dynamic_cast<const TADLLocalCursor*>(&cursor);
  const bool keepLock = local != nullptr && local->DoNotUnlockTable();
  LockCursorList(true);
  // A cursor that is not in the list was never attached or is closed already. Going on would
  // release a lock it does not own, perhaps that of another cursor of the same session.
  if (std::find(CursorList().begin(), CursorList().end(), &cursor) == CursorList().end()) {
    UnlockCursorList();
    return;
  }
  // Kept until the table has been closed, where that is due, and the cursor list unlocked, so that
  // an error in closing the cursor does not leave the list locked.
  std::exception_ptr failure;
  try {
    TADLTableData::CloseTable(cursor);
  } catch (...) {
    failure = std::current_exception();
  }
  // The last cursor leaves the table loaded, its lock file open, for the
  // next statement (ReopenIdle); a repair's or an exclusive user's table,
  // which are about to change, is closed.
  if (CursorList().empty() && (cursor.Flags().Repair || exclusive)) InternalCloseTable();
  UnlockCursorList();
  if (failure) std::rethrow_exception(failure);
  const int32_t sessionID = SessionIDOf(cursor);
  if (sessionID < 0) throw EADLException(10801, msg::SInvalidSessionIDValue, {sessionID});
  if (keepLock) return;
  UnlockAfterOpen(sessionID, exclusive);
}

// ---- Create -----------------------------------------------------------------

template <typename Work>
void TADLDiskTableData::CancelOnFailure(Work work) {
  // For work that applies its own changes. On failure the pages are dropped and the state is read
  // back, because the work may already have raised the numbers in memory. The definitions are not
  // loaded again; CommitMetaData does that for changes to a table that stays open.
  try {
    work();
  } catch (...) {
    CancelChanges();
    LoadTableState();
    throw;
  }
}

void TADLDiskTableData::CreateTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLIndexDefs& indexDefs,
                                    TADLConstraintDefs& constraintDefs) {
  TThreadLock guard(*this);
  SetExclusive(true);
  // The definitions are checked before a lock is taken or a page touched, so bad ones fail with
  // nothing to undo.
  if (fieldDefs.Count() == 0) throw EADLException(10025, msg::SNoFieldsSpecified);
  SetTableName(cursor.TableName());
  CheckFieldDefs(fieldDefs);
  CheckIndexDefs(indexDefs);
  CheckConstraintDefs(constraintDefs);
  CheckNotInUse(10779);
  TADLTableListFile& tableList = *LDiskDatabaseData->TableListFile();
  bool exists = false;
  {
    // The list is locked only for the look-up, and building the table runs without it. Both paths
    // therefore look the name up again under the lock before they store anything.
    TTableListLock lock(*this, true, 10616);
    tableList.Load();
    exists = LDiskDatabaseData->GetTableItemIfExists(TableNameCRC(), TableName(), FTableItem);
    lock.Release(10617);
  }
  rtl::Finally(
      [&] {
        try {
          if (exists)
            RecreateTable(cursor, fieldDefs, constraintDefs, indexDefs);
          else
            CreateNewTable(cursor, fieldDefs, constraintDefs, indexDefs);
        } catch (...) {
          CancelChanges();
          // The list in memory may already hold an entry that was never saved. Marked as not
          // loaded, it is read from the file again instead of showing a table that does not exist.
          tableList.SetNotLoaded(true);
          throw;
        }
      },
      [&] {
        if (TransactionCount() == 0) Cache()->ExportPagesToParent();
      });
}

void TADLDiskTableData::CreateNewTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs,
                                       TADLConstraintDefs& constraintDefs, TADLIndexDefs& indexDefs) {
  const int32_t sessionID = SessionIDOf(cursor);
  TADLTableListFile& tableList = *LDiskDatabaseData->TableListFile();
  NewTableState();
  SetComment(cursor.Comment());
  // Starts from an empty entry, since an earlier look-up may have left another table's values. The
  // ID is set in the entry and the cache before CreateInternalFiles, which passes both on.
  FTableItem = TADLTableListItem{};
  FTableItem.TableNameCRC = TableNameCRC();
  FTableItem.TableID = tableList.GetNewTableID();
  Cache()->SetTableID(FTableItem.TableID);
  FreeInternalFiles();
  CreateInternalFiles();
  // Made on the table's cache, so that its pages are part of this change and go with it if the
  // creation is cancelled.
  TADLTableLockFile lockFile(LPageManager, Cache(), FTableItem.TableID, LockManager()->MaxWaitLockTime());
  rtl::Finally(
      [&] {
        // The files are created first to learn their start pages for the entry. The definitions
        // are written after the indexes exist, because they carry each index's root page.
        InstallDefinitions(cursor, sessionID, fieldDefs, constraintDefs, indexDefs);
        const TADLTableState& state = TableState();
        FTableMetaDataFile->CreateFile(0, sessionID, dbstTableMetaData, state.TableMetaDataState);
        FTableMostUpdatedFile->CreateFile(0, sessionID, dbstTableMostUpdatedData, state.TableState);
        FTableItem.MetaDataFilePageNo = FTableMetaDataFile->StartPageNo();
        FTableItem.MostUpdatedDataFilePageNo = FTableMostUpdatedFile->StartPageNo();
        FTableItem.LockFilePageNo = lockFile.CreateFile(sessionID, state.TableState);
        FTableItem.CreationDate = rtl::Now();
        SaveMetaData(sessionID);
        SaveMostUpdatedData(sessionID);
      },
      [&] {
        // The table is left closed.
        SetRecordManager(nullptr);
        SetFieldManager(nullptr);
        SetSequenceManager(nullptr);
        SetIndexManager(nullptr);
        SetConstraintManager(nullptr);
        FreeInternalFiles();
      });
  // The name is looked up again under the lock that enters it: a table made
  // elsewhere meanwhile refuses this one (30394) before any page is applied,
  // so that the pages go back with the cancel.
  TTableListLock lock(*this, true, 12387);
  tableList.Load();
  // Entering the name comes first because it can still refuse. Then the pages are applied, the
  // list is saved, and the state goes last, since it is stored at a place found through the entry.
  tableList.CreateTable(FTableItem, TableName(), Comment());
  TableState().LastModificationDate = rtl::Now();
  ApplyChanges(TableState().TableState, dbstTableMetaData, TableState().TableMetaDataState);
  tableList.Save();
  SaveTableState();
  lock.Release(12388);
}

void TADLDiskTableData::InstallDefinitions(TADLCursor& cursor, int32_t sessionID, TADLFieldDefs& fieldDefs,
                                           TADLConstraintDefs& constraintDefs, TADLIndexDefs& indexDefs) {
  InstallManagers(cursor, fieldDefs, indexDefs, constraintDefs);
  // Runs once the managers hold the new definitions, and only if there are foreign keys to act on.
  if (ConstraintManager()->ConstraintDefs().ForeignKeysExists()) CreateForeignKeyActions(cursor);
  IndexManager()->CreateAllIndexes(sessionID);
}

void TADLDiskTableData::RecreateTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs,
                                      TADLConstraintDefs& constraintDefs, TADLIndexDefs& indexDefs) {
  const int32_t sessionID = SessionIDOf(cursor);
  SetExclusive(true);
  rtl::Finally(
      [&] {
        // Keeps the existing entry with its ID and start pages and replaces only the content, so
        // the old table has to be opened first for its indexes and rows to be freed.
        InternalOpenTable(sessionID);
        TADLTableData::DeleteTable(*cursor.Session(), true, false);
        // The old indexes go with their pages, the new ones get theirs.
        IndexManager()->DropAllIndexes(sessionID);
        RecordManager()->Empty(sessionID);
        InstallDefinitions(cursor, sessionID, fieldDefs, constraintDefs, indexDefs);
        // New numbers are drawn before the two saves, which write the files under them.
        NewTableState();
        SaveMetaData(sessionID);
        SaveMostUpdatedData(sessionID);
        TTableListLock lock(*this, true, 12385);
        TADLTableListFile& tableList = *LDiskDatabaseData->TableListFile();
        tableList.Load();
        // The position in the list is looked up again under this lock, because entries may have
        // moved or gone since CreateTable looked. Only the index found is used; the entry written
        // back is the table's own with a new creation date.
        int32_t itemIndex = -1;
        TADLTableListItem current;
        if (!LDiskDatabaseData->GetTableItemIfExists(TableNameCRC(), TableName(), current, itemIndex))
          throw EADLException(10780, msg::STableNotInDatabaseFile, {TableName(), LPageManager->GetFileNameText()});
        ApplyChanges(TableState().TableState, dbstTableMetaData, TableState().TableMetaDataState);
        TableState().LastModificationDate = rtl::Now();
        SaveTableState();
        FTableItem.CreationDate = rtl::Now();
        tableList.UpdateTableItem(itemIndex, FTableItem, Comment());
        tableList.Save();
        lock.Release(12386);
      },
      [&] { InternalCloseTable(); });
}

// ---- Drop, empty, rename ------------------------------------------------------

void TADLDiskTableData::DeleteTable(TADLBaseSession& session, bool cascade, bool designMode) {
  TThreadLock guard(*this);
  SetExclusive(true);
  CheckNotInUse(10782);
  const int32_t sessionID = session.SessionID();
  TADLTableListFile& tableList = *LDiskDatabaseData->TableListFile();
  // The entry leaves the list under this lock and an X lock on the table; the pages are freed
  // afterwards by DropTableStorage, without the list lock. A name that is no table is tried as a
  // view.
  TTableListLock lock(*this, true, DeleteTableListLockCode);
  try {
    tableList.Load();
  } catch (...) {
    tableList.SetNotLoaded(true);
    throw;
  }
  std::u16string comment;
  if (LDiskDatabaseData->GetTableItemIfExists(TableNameCRC(), TableName(), FTableItem, comment)) {
    SetComment(comment);
    LoadTableState();
    tableList.DeleteViewsByTable(TableName(), cascade);
    OpenTableLockFile();
    // Refused as long as another session uses the table. The lock can go back before the pages are
    // freed, because by then the saved list no longer leads anyone to the table.
    if (!TryToLockTableX(sessionID)) throw EADLException(11891, msg::STableNotExclusive, {TableName()});
    try {
      tableList.DeleteTable(TableNameCRC(), TableName());
      tableList.Save();
    } catch (...) {
      // The entry is gone from the list in memory but may still be in the file, so the list must
      // be read again.
      tableList.SetNotLoaded(true);
      TryToUnlockTableX(sessionID);
      throw;
    }
    TryToUnlockTableX(sessionID);
    lock.Release(12171);
    DropTableStorage(session, cascade, designMode);
  } else if (tableList.ViewExists(TableName())) {
    tableList.DropView(TableName(), cascade);
    try {
      tableList.Save();
    } catch (...) {
      tableList.SetNotLoaded(true);
      throw;
    }
    lock.Release(12171);
  } else {
    throw EADLException(10780, msg::STableNotInDatabaseFile, {TableName(), LPageManager->GetFileNameText()});
  }
}

void TADLDiskTableData::DropTableStorage(TADLBaseSession& session, bool cascade, bool designMode) {
  const int32_t sessionID = session.SessionID();
  rtl::Finally(
      [&] {
        // The entry, and with it the stored state, left the list already.
        InternalOpenTable(sessionID, false);
        // This step may still refuse the drop, so it comes before anything is freed. Putting the
        // entry back is then enough to restore the table.
        try {
          TADLTableData::DeleteTable(session, cascade, designMode);
        } catch (...) {
          // The table stays: its entry goes back into the list.
          TTableListLock lock(*this, true, DeleteTableListLockCode);
          TADLTableListFile& tableList = *LDiskDatabaseData->TableListFile();
          tableList.Load();
          tableList.CreateTable(FTableItem, TableName(), Comment());
          SaveTableState();
          tableList.Save();
          lock.Release(12171);
          throw;
        }
        // What cannot be freed here is lost space; the table is gone.
        try {
          IndexManager()->DropAllIndexes(sessionID);
        } catch (const rtl::Exception&) {
        }
        try {
          RecordManager()->Empty(sessionID);
        } catch (const rtl::Exception&) {
        }
      },
      [&] { InternalCloseTable(); });
  try {
    // Runs after the close, when no manager reads these pages any more. The close leaves the two
    // file objects in place, and they are needed here to free their own pages.
    FTableMetaDataFile->DeleteFile(sessionID, dbstTableMetaData, TableState().TableMetaDataState);
    FTableMostUpdatedFile->DeleteFile(sessionID, dbstTableMostUpdatedData, TableState().TableState);
    TADLTableLockFile lockFile(LPageManager, Cache(), FTableItem.TableID, LockManager()->MaxWaitLockTime());
    lockFile.DeleteFile(FTableItem.LockFilePageNo, sessionID, TableState().TableState);
    // No state for the definitions is passed, as there are none left. Clearing the shared cache
    // afterwards keeps pages of the dropped table from being found under its ID.
    ApplyChanges(TableState().TableState, dbstNone, 0);
    Cache()->ClearSharedCache();
  } catch (...) {
    // A failing cancel is swallowed so that the caller sees the first error, which is the cause.
    try {
      CancelChanges();
    } catch (const rtl::Exception&) {
    }
    throw;
  }
}

void TADLDiskTableData::EmptyTable(TADLCursor& cursor, bool skipFKCheck) {
  TThreadLock guard(*this);
  // Tested before OpenTable attaches this cursor, which would otherwise count as a user. A
  // transaction is refused because the change is applied at once and could not be rolled back with
  // it.
  CheckNotInUse(10785);
  if (cursor.Session() != nullptr && cursor.Session()->InTransaction())
    throw EADLException(10836, msg::SCursorInsideTransaction);
  const int32_t sessionID = SessionIDOf(cursor);
  OpenTable(cursor);
  rtl::Finally(
      [&] {
        if (!skipFKCheck && ConstraintManager()->ConstraintDefs().GetForeignKeysActionsDeleteExists())
          throw EADLException(11493, msg::SCannotEmptyTableDeleteActions, {TableName()});
        CancelOnFailure([&] {
          // Index entries go before the rows they point to. The state is raised before the save,
          // so that the data is written under the new number.
          EmptyAllIndexes(sessionID);
          RecordManager()->Empty(sessionID);
          IncrementTableState(ltoEmpty);
          SaveMostUpdatedData(sessionID);
          ApplyChanges(TableState().TableState, dbstNone, 0);
          SaveTableState();
        });
      },
      [&] { CloseTable(cursor); });
}

void TADLDiskTableData::RenameTable(TADLCursor& cursor, std::u16string_view newTableName) {
  TThreadLock guard(*this);
  SetExclusive(true);
  const std::u16string oldName = TableName();
  const std::u16string newName(newTableName);
  const uint32_t newCRC = GetNameHashW(newName, true);
  CheckNotInUse(10789);
  const int32_t sessionID = SessionIDOf(cursor);
  TADLTableListFile& tableList = *LDiskDatabaseData->TableListFile();
  TADLTableListItem other;
  {
    // The first look needs only a shared lock on the list. The exclusive one is taken later, just
    // for the part that changes it, which is why the new name is checked twice.
    TTableListLock lock(*this, false, 10790);
    tableList.Load();
    if (tableList.TableExists(newName)) throw EADLException(11490, msg::SCannotRenameTableExists, {oldName, newName});
    if (!LDiskDatabaseData->GetTableItemIfExists(TableNameCRC(), oldName, FTableItem))
      throw EADLException(10791, msg::STableNotInDatabaseFile, {oldName, LPageManager->GetFileNameText()});
    InternalOpenTable(sessionID);
    lock.Release(10794);
  }
  rtl::Finally(
      [&] {
        CancelOnFailure([&] {
          TADLTableData::RenameTable(cursor, newName);
          TTableListLock lock(*this, true, 12169);
          tableList.Load();
          // Another process may have taken the name since the first look.
          if (tableList.TableExists(newName)) throw EADLException(11490, msg::SCannotRenameTableExists, {oldName, newName});
          // The base call may already have given the table its new name, but until the list and
          // the state are saved the table still counts as the old one.
          SetTableName(oldName);
          tableList.RenameTable(oldName, newName);
          SaveMetaData(sessionID);
          ApplyChanges(TableState().TableState, dbstTableMetaData, TableState().TableMetaDataState);
          tableList.Save();
          SaveTableState();
          SetTableName(newName);
          lock.Release(12170);
        });
      },
      [&] {
        // After a success the hash is that of the new name and nothing happens. After a failure
        // the table may carry either name, and the one still in the list is put back.
        if (TableNameCRC() != newCRC) SetTableName(oldName);
        InternalCloseTable();
      });
}

// ---- Metadata changes -----------------------------------------------------------

template <typename Work>
void TADLDiskTableData::CommitMetaData(int32_t sessionID, bool saveMUD, Work work) {
  try {
    // The change is made in memory first, then written, applied and published through the state.
    // Index operations pass true for saveMUD because they take or free pages, which changes the
    // page map; changes to names and constraints pass false.
    work();
    SaveMetaData(sessionID);
    if (saveMUD) SaveMostUpdatedData(sessionID);
    ApplyChanges(TableState().TableState, dbstTableMetaData, TableState().TableMetaDataState);
    SaveTableState();
  } catch (...) {
    // The state is read back before the definitions, because LoadMetaData reads them under the
    // number it holds.
    CancelChanges();
    LoadTableState();
    ReloadDefinitions(sessionID);
    throw;
  }
}

void TADLDiskTableData::ReloadDefinitions(int32_t sessionID) {
  if (!IsTableOpened()) return;
  try {
    // The managers took the change already: they read the stored
    // definitions and most-updated data again.
    LoadMetaData(sessionID);
    CreateRecordManager();
    LoadMostUpdatedData(sessionID);
    // LoadMetaData emptied and refilled the index definitions, so open cursors must be moved from
    // the old ones to the new.
    RefreshCursorIndexDefs();
  } catch (const rtl::Exception&) {
    // The table reads them again at its next open; the first failure is
    // the one reported.
  }
}

void TADLDiskTableData::RenameField(TADLCursor& cursor, std::u16string_view fieldName,
                                    std::u16string_view newFieldName) {
  TThreadLock guard(*this);
  // The table must already be open exclusively, and no cursor may be on another table data of it
  // in this process, since that one would keep using the old field name.
  if (!IsTableOpened() || !Exclusive()) throw EADLException(10804, msg::STableNotExclusive, {TableName()});
  if (cursor.Session() != nullptr && cursor.Session()->InTransaction())
    throw EADLException(10837, msg::SCursorInsideTransaction);
  CheckNotInUseElsewhere(10782);
  CommitMetaData(SessionIDOf(cursor), false, [&] { TADLTableData::RenameField(cursor, fieldName, newFieldName); });
}

void TADLDiskTableData::AddIndex(TADLIndexDef& indexDef, TADLCursor& cursor) {
  TThreadLock guard(*this);
  if (!cursor.Flags().Exclusive) throw EADLException(10609, msg::STableNotExclusive, {TableName()});
  // CommitMetaData applies or cancels whatever the cache holds. Inside a transaction it would
  // store or lose the transaction's row changes along with the index.
  if (TransactionSessionID() != -1) throw EADLException(10834, msg::SCursorInsideTransaction);
  CommitMetaData(SessionIDOf(cursor), true, [&] {
    LockCursorList(true);
    rtl::Finally([&] { TADLTableData::AddIndex(indexDef, cursor); }, [&] { UnlockCursorList(); });
  });
}

void TADLDiskTableData::DeleteIndex(int32_t indexID, TADLCursor& cursor) {
  TThreadLock guard(*this);
  if (!cursor.Flags().Exclusive) throw EADLException(10610, msg::STableNotExclusive, {TableName()});
  if (TransactionSessionID() != -1) throw EADLException(10835, msg::SCursorInsideTransaction);
  CommitMetaData(SessionIDOf(cursor), true, [&] {
    LockCursorList(true);
    rtl::Finally([&] { TADLTableData::DeleteIndex(indexID, cursor); }, [&] { UnlockCursorList(); });
  });
}

void TADLDiskTableData::DeleteAllIndexes(TADLCursor& cursor) {
  TThreadLock guard(*this);
  if (!cursor.Flags().Exclusive) throw EADLException(10611, msg::STableNotExclusive, {TableName()});
  CommitMetaData(SessionIDOf(cursor), true, [&] {
    LockCursorList(true);
    rtl::Finally(
        [&] {
          // Takes the first index each time because the list shrinks: counting up through A, B and
          // C would remove A, then C, and miss B. All removals share one commit, so a failure
          // brings every index back.
          while (IndexManager()->IndexDefs().Count() > 0)
            TADLTableData::DeleteIndex(IndexManager()->IndexDefs().GetDef(0)->ObjectID(), cursor);
        },
        [&] { UnlockCursorList(); });
  });
}

void TADLDiskTableData::AddForeignKey(TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef) {
  TThreadLock guard(*this);
  CommitMetaData(SessionIDOf(cursor), false, [&] { TADLTableData::AddForeignKey(cursor, constraintDef); });
}

void TADLDiskTableData::DeleteConstraint(TADLCursor& cursor, std::u16string_view name, bool cascade,
                                         bool fkPartialDelete) {
  TThreadLock guard(*this);
  CommitMetaData(SessionIDOf(cursor), false,
                 [&] { TADLTableData::DeleteConstraint(cursor, name, cascade, fkPartialDelete); });
}

void TADLDiskTableData::RenameReferenceTableName(TADLCursor& cursor, std::u16string_view oldName,
                                                 std::u16string_view newName) {
  CommitMetaData(SessionIDOf(cursor), false, [&] { TADLTableData::RenameReferenceTableName(cursor, oldName, newName); });
}

TADLConstraintDefForeignKeyAction* TADLDiskTableData::AddForeignKeyAction(
    TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef, std::u16string_view referencedTableName,
    int32_t referencedTableObjectID) {
  // The definition changes at once, so nobody else may have the table open.
  if (!IsTableOpened() || !Exclusive()) throw EADLException(11874, msg::STableAlreadyExclusive, {TableName()});
  TADLConstraintDefForeignKeyAction* action = nullptr;
  CommitMetaData(SessionIDOf(cursor), false, [&] {
    action = TADLTableData::AddForeignKeyAction(cursor, constraintDef, referencedTableName, referencedTableObjectID);
  });
  // A failure leaves by exception, so the pointer returned comes from a change that was committed.
  return action;
}

// ---- Table streams ------------------------------------------------------------

void TADLDiskTableData::LoadTableFromStream(TADLCursor& /*cursor*/, rtl::TStream& /*stream*/) {
  throw EADLException(11668, msg::SOperationNotSupported);
}

void TADLDiskTableData::SaveTableToStream(rtl::TStream& /*stream*/, TADLCompressionAlgorithm /*compressionAlgorithm*/,
                                          uint8_t /*compressionMode*/, int32_t /*blockSize*/,
                                          bool /*skipCheckIsTableOpened*/) {
  throw EADLException(11669, msg::SOperationNotSupported);
}

// ---- Record ids and numbers -----------------------------------------------------

namespace {

// The bit length of RecordsPerPage's low 16 bits (1 for large rows).
int32_t RecordBits(const TADLDiskRecordManager* records) {
  // With 100 rows per page the result is 7, as 100 lies between 64 and 127. A missing manager
  // counts as one row per page, and zero is raised to 1 so that the shifts below stay meaningful.
  const uint32_t perPage = records != nullptr ? static_cast<uint32_t>(records->RecordsPerPage()) & 0xFFFFu : 1u;
  int32_t bits = 0;
  for (uint32_t v = perPage; v != 0; v >>= 1) ++bits;
  return std::max(bits, 1);
}

}  // namespace

int64_t TADLDiskTableData::GetBitmapRecNoByRecordID(const TADLRecordID& recordID) {
  // Packs page and slot into one number: with 100 rows per page, page 5 and slot 3 give 5 * 128 +
  // 3 = 643. Slots 100 to 127 never occur, so the numbers have gaps. The page is widened before
  // the shift, since page 20000000 would already overflow 32 bits.
  const int32_t bits = RecordBits(DiskRecordManager());
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<int64_t>(recordID.PageNo)) << bits) |
                              (recordID.PageItemNo & mask));
}

TADLRecordID TADLDiskTableData::GetRecordIDByBitmapRecNo(int64_t recordNo) {
  // The reverse of GetBitmapRecNoByRecordID: 643 >> 7 is page 5 and 643 & 127 is slot 3. Both must
  // see the same rows per page, so a number does not survive a change of the row size.
  const int32_t bits = RecordBits(DiskRecordManager());
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  const uint64_t value = static_cast<uint64_t>(recordNo);
  return {static_cast<int32_t>(value >> bits), static_cast<uint16_t>(value & mask)};
}

int32_t TADLDiskTableData::CompareRecordID(const TADLRecordID& recordID1, const TADLRecordID& recordID2) {
  // Page first, then slot, so page 4 slot 9 comes before page 5 slot 0. For valid pages this is
  // also the order of the bitmap numbers.
  if (recordID1.PageNo == recordID2.PageNo && recordID1.PageItemNo == recordID2.PageItemNo) return 0;
  if (recordID1.PageNo > recordID2.PageNo ||
      (recordID1.PageNo == recordID2.PageNo && recordID1.PageItemNo > recordID2.PageItemNo))
    return 1;
  return -1;
}

void TADLDiskTableData::InternalSetRecNo(TADLCursor& cursor, int64_t recNo) {
  if (RecordManager() == nullptr) throw EADLException(10566, msg::SNilPointer);
  TADLRecordID recordID;
  DiskRecordManager()->GetRecordIDByRecNo(SessionIDOf(cursor), recordID, recNo);
  // Page -1 means there is no such row. The cursor is moved only after this test, so a refused
  // number leaves it where it was.
  if (recordID.PageNo == -1) throw EADLException(10580, msg::SCannotSetRecNo, {recNo, TableName()});
  cursor.CurrentRecordID = recordID;
}

int64_t TADLDiskTableData::InternalGetRecNo(TADLCursor& cursor) {
  if (RecordManager() == nullptr) throw EADLException(10567, msg::SNilPointer);
  return DiskRecordManager()->GetRecNoByRecordID(cursor.CurrentRecordID, SessionIDOf(cursor));
}

void TADLDiskTableData::EmptyAllRecords(int32_t sessionID) { RecordManager()->Empty(sessionID); }

bool TADLDiskTableData::MayBeInOtherTransaction(int32_t sessionID) {
  if (TADLAdvancedTableData::MayBeInOtherTransaction(sessionID)) return true;
  if (!LockManager()->FileServer()) return false;
  // Without an open lock file other processes cannot be asked, so the answer is yes, the cautious
  // one.
  return FTableLockFile == nullptr || FTableLockFile->IsIRWHeld();
}

// ---- BLOB values ----------------------------------------------------------------

template <typename Read>
void TADLDiskTableData::WithStoredValue(TADLCursor& cursor, const TADLFieldDef& def, const Read& read) {
  TADLBaseSession* session = cursor.Session();
  // The table stays locked from reading the reference in the record buffer until the callback is
  // done with the value. What the callback receives is for use within the call.
  LockTable(false, session, 10629, false);
  rtl::Finally(
      [&] {
        const TADLValueReference reference =
            TADLValueReference::ReadFrom(TableRecordView(cursor.CurrentRecordBuffer()).FieldBytes(def), 0);
        read(DiskRecordManager()->ValueStorage(), SessionIDOf(cursor), reference);
      },
      [&] { UnlockTable(false, session, false); });
}

std::unique_ptr<TADLCompressedBLOBStream> TADLDiskTableData::InternalCreateBlobStream(TADLCursor& cursor,
                                                                                      bool toInsert,
                                                                                      int32_t fieldNo,
                                                                                      TADLBLOBOpenMode openMode) {
  uint8_t* recordBuffer = cursor.CurrentRecordBuffer();
  const TADLFieldDef& def = *FieldManager()->FieldDefs().GetDef(fieldNo);
  // The base class serves writes, nulls and values changed in the buffer. What remains is an
  // unchanged stored value, read from its pages below.
  if (openMode == bomWrite || recordBuffer == nullptr || TableRecordView(recordBuffer).IsFieldNull(fieldNo) ||
      IsBLOBModified(recordBuffer, def))
    return TADLTableData::InternalCreateBlobStream(cursor, toInsert, fieldNo, openMode);
  if (def.BLOBBlockSize() == 0) throw EADLException(10628, msg::SStreamBlockSizeZero);
  auto host = std::make_unique<TADLTemporaryStream>();
  TADLBLOBDescriptor descriptor;
  descriptor.BlockSize = def.BLOBBlockSize();
  descriptor.CompressionAlgorithm = static_cast<uint8_t>(def.BLOBCompressionAlgorithm());
  descriptor.CompressionMode = def.BLOBCompressionMode();
  WithStoredValue(cursor, def, [&](auto& values, int32_t sessionID, const auto& reference) {
    TADLValueHeader header;
    std::vector<uint8_t> data = values.ReadValue(sessionID, reference, header, false);
    // Block count and size come from the stored value's header, not from the field, and must be in
    // the descriptor before the stream is built. The host holds the bytes as stored; the stream
    // expands them. An empty value leaves the host empty.
    descriptor.NumBlocks = header.NumBlocks;
    descriptor.UncompressedSize = header.UncompressedSize;
    if (!data.empty()) host->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    host->SetPosition(0);
  });
  return std::make_unique<TADLBLOBValueStream>(std::move(host), descriptor, false);
}

namespace {

// An uncompressed value is its first size bytes, as its stream reads it.
void TakeRawBLOB(std::span<const uint8_t> data, int64_t size, const TADLBLOBBytesSink& take) {
  const auto available = static_cast<int64_t>(data.size());
  // With 4096 bytes available, a size of 1000 passes on the first 1000, while 5000 or a negative
  // size raises before anything is handed over.
  if (size < 0 || size > available)
    throw EADLException(10081, msg::SStreamSizeTooSmall, {available, size});
  take(data.first(static_cast<std::size_t>(size)));
}

}  // namespace

// Hands the bytes over without building a stream. False means take was not called and the caller
// has to use InternalCreateBlobStream instead.
bool TADLDiskTableData::ReadStoredBLOB(TADLCursor& cursor, int32_t fieldNo, const TADLBLOBBytesSink& take) {
  uint8_t* recordBuffer = cursor.CurrentRecordBuffer();
  const TADLFieldDef& def = *FieldManager()->FieldDefs().GetDef(fieldNo);
  // A compressed value is a run of blocks only the stream expands.
  if (recordBuffer == nullptr || TableRecordView(recordBuffer).IsFieldNull(fieldNo) ||
      IsBLOBModified(recordBuffer, def) || def.BLOBCompressionAlgorithm() != acaNone)
    return false;
  WithStoredValue(cursor, def, [&](auto& values, int32_t sessionID, const auto& reference) {
    TADLValueHeader header;
    // The bytes may lie in the held page or in the gathered buffer, so both must outlive the call
    // to take, which must not keep the span.
    TADLHeldPage held = values.NoRowPage();
    std::vector<uint8_t> gathered;
    const std::span<const uint8_t> data = values.ReadValueBytes(sessionID, reference, header, false, held, gathered);
    TakeRawBLOB(data, header.UncompressedSize, take);
  });
  return true;
}

void TADLDiskTableData::ClearBLOBFieldInRecordBuffer(uint8_t* recordBuffer, int32_t fieldNo) {
  // A table without BLOB fields, or a field already null, has nothing to clear.
  if (!BLOBFieldsPresent() || TableRecordView(recordBuffer).IsFieldNull(fieldNo)) return;
  // A stored value's reference is only forgotten; the record manager frees
  // the value when the row changes.
  if (IsBLOBModified(recordBuffer, *FieldManager()->FieldDefs().GetDef(fieldNo)))
    TADLTableData::ClearBLOBFieldInRecordBuffer(recordBuffer, fieldNo);
  else
    TableRecordView(recordBuffer).SetFieldNull(fieldNo, true);
}

}  // namespace adl
