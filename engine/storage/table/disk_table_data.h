// TADLDiskTableData: one table of a disk database as every cursor of the
// process shares it. The advanced table data carries records, table locks
// and transactions; this class adds what lives in the database file: the
// table's entry in the table list with its state record, its metadata and
// most-updated-data files, its table lock file, the disk record manager, and
// the steps that create, open, close, drop, rename and empty the table.
//
// Metadata file (internal file, page type 14, state dbstTableMetaData
// under TableMetaDataState): the field, index and constraint definitions in
// their stream forms, one after the other, written under the database
// header's Version as engine version. Most-updated-data file (page type 15,
// dbstTableMostUpdatedData under TableState): the count of autoincrement
// sequences (4, signed), each sequence, then the table page map.
//
// A closed table knows only its name, table-list entry and state; the first
// OpenTable loads the managers and the lock file. The last CloseTable keeps
// them (the table is idle: loaded, without cursor or table lock), so that
// the next statement's cursor takes the table up again after one look at
// the table list and the state record; a table whose entry or definitions
// changed meanwhile is closed and opened anew. Create,
// drop, rename and empty run on a closed table and leave it closed, and are
// refused while any table data of the process has the table open. A table
// whose state still carries the change-in-progress flag while no process
// holds its write locks was left halfway by a writer that died: opening it
// raises 10827, which recommends a repair (a cursor that opens it for
// repair passes).
// A closed table data that no cursor, hold, transaction or table lock needs
// any more frees itself when a cursor or a transaction lets go of it.
//
// Threads: LockThreadSync serialises DDL and open within the process, the
// table-list lock of the page manager guards the table list between
// processes, the table locks X and IS (through the table lock file in
// file-server mode) guard the table itself.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/catalog/table_list_file.h"
#include "engine/storage/record/disk_table_access.h"
#include "engine/table/data/advanced_table_data.h"

namespace adl {

class TADLDiskDatabaseData;
class TADLDiskPageManager;
class TADLDiskRecordManager;
class TADLDiskValueStorage;
class TADLInternalDBFile;
class TADLTableLockFile;
struct TADLValueReference;

inline constexpr uint16_t TableMetaDataPageType = 14;
inline constexpr uint16_t TableMostUpdatedDataPageType = 15;

class TADLDiskTableData : public TADLAdvancedTableData, public TADLDiskTableAccess {
public:
  // Named after the cursor's table by the database; no file objects yet.
  // The lock manager goes through the table lock file when the database is
  // shared (MaxSessionCount not 0, page manager not exclusive).
  explicit TADLDiskTableData(TADLDiskDatabaseData* aDiskDatabaseData);
  ~TADLDiskTableData() override;

  TADLPageManager* GetPageManager() override;
  int32_t GetTableID() override { return FTableItem.TableID; }
  // The state record of the table-list entry.
  TADLTableState LoadTableState() override;
  void SaveTableState() override;
  // A disk record manager for the current field layout.
  void CreateRecordManager() override;
  void SaveMetaData(int32_t sessionID) override;
  // Closes the table when no cursor has it open, then leaves the
  // database's list and is freed when closed, held by no cursor,
  // out of every transaction and holding no table lock; otherwise it stays
  // listed (and goes with the database). Nothing of the object may be used
  // after the call.
  void FreeIfNoSessionsConnected() override;
  // Gives back the hold and frees a closed table data as
  // FreeIfNoSessionsConnected does, both under the database's exclusive
  // lock; an idle one stays for the next cursor.
  void LetGo() override;

  // A name the table list holds already is re-created in place.
  void CreateTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLIndexDefs& indexDefs,
                   TADLConstraintDefs& constraintDefs) override;
  // Drops the table, or the view of that name (10780 for neither).
  void DeleteTable(TADLBaseSession& session, bool cascade, bool designMode) override;
  void EmptyTable(TADLCursor& cursor, bool skipFKCheck) override;
  void RenameTable(TADLCursor& cursor, std::u16string_view newTableName) override;
  void AddForeignKey(TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef) override;
  void DeleteConstraint(TADLCursor& cursor, std::u16string_view name, bool cascade, bool fkPartialDelete) override;
  void RenameReferenceTableName(TADLCursor& cursor, std::u16string_view oldName,
                                std::u16string_view newName) override;
  // Disk tables have no table stream: 11668 / 11669.
  void LoadTableFromStream(TADLCursor& cursor, rtl::TStream& stream) override;
  void SaveTableToStream(rtl::TStream& stream, TADLCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode,
                         int32_t blockSize, bool skipCheckIsTableOpened) override;
  // The first cursor loads the table; a failure after the table lock was
  // granted gives the lock back.
  void OpenTable(TADLCursor& cursor) override;
  void CloseTable(TADLCursor& cursor) override;
  void RenameField(TADLCursor& cursor, std::u16string_view fieldName, std::u16string_view newFieldName) override;
  void AddIndex(TADLIndexDef& indexDef, TADLCursor& cursor) override;
  void DeleteIndex(int32_t indexID, TADLCursor& cursor) override;
  void DeleteAllIndexes(TADLCursor& cursor) override;
  TADLConstraintDefForeignKeyAction* AddForeignKeyAction(TADLCursor& cursor,
                                                         const TADLConstraintDefForeignKey& constraintDef,
                                                         std::u16string_view referencedTableName,
                                                         int32_t referencedTableObjectID) override;
  // (PageNo << B) | PageItemNo with B the bit length of RecordsPerPage.
  int64_t GetBitmapRecNoByRecordID(const TADLRecordID& recordID) override;
  TADLRecordID GetRecordIDByBitmapRecNo(int64_t recordNo) override;
  // Page numbers compared signed, then the item.
  int32_t CompareRecordID(const TADLRecordID& recordID1, const TADLRecordID& recordID2) override;
  // A stored BLOB value is read from the value pages under a read lock.
  std::unique_ptr<TADLCompressedBLOBStream> InternalCreateBlobStream(TADLCursor& cursor, bool toInsert,
                                                                     int32_t fieldNo,
                                                                     TADLBLOBOpenMode openMode) override;
  // From its value page in place, or gathered from a chain.
  bool ReadStoredBLOB(TADLCursor& cursor, int32_t fieldNo, const TADLBLOBBytesSink& take) override;
  // Frees only a block the buffer owns; a stored value stays.
  void ClearBLOBFieldInRecordBuffer(uint8_t* recordBuffer, int32_t fieldNo) override;
  void InternalSetRecNo(TADLCursor& cursor, int64_t recNo) override;
  int64_t InternalGetRecNo(TADLCursor& cursor) override;
  void LoadMostUpdatedData(int32_t sessionID) override;
  void SaveMostUpdatedData(int32_t sessionID) override;
  void SavePendingMostUpdatedData() override;
  // Private pages, or most-updated data still to be written (or that failed
  // to be).
  bool HoldsTransactionChanges() const override;
  void CancelChanges() override;
  void ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2) override;
  void EmptyAllRecords(int32_t sessionID) override;
  // Also another process's transaction, seen at the lock file's IRW byte.
  bool MayBeInOtherTransaction(int32_t sessionID) override;

  // The metadata and most-updated-data stream forms (the files' content).
  void SaveMetaDataToStream(rtl::TStream& stream);
  void LoadMetaDataFromStream(rtl::TStream& stream);
  void SaveMostUpdatedDataToStream(rtl::TStream& stream);
  void LoadMostUpdatedDataFromStream(rtl::TStream& stream);
  // The most-updated-data file's stream filled with the current data.
  std::span<const uint8_t> StreamMostUpdatedData();
  // Writes the writing transaction's pending most-updated data into its
  // pages.
  void WritePendingMostUpdatedData();
  // Writes the data unless the image shows it stored as it is.
  void WriteMostUpdatedDataIfChanged(int32_t sessionID);

  // Loads the named table's managers without a cursor or a table lock, and
  // frees them again: for the consistency check of a database opened
  // exclusively (10797 for a name the table list does not hold).
  void OpenForCheck(std::u16string_view tableName, int32_t sessionID);
  void CloseForCheck() { InternalCloseTable(); }

  // FDiskOffset + FDiskDataSize of the last field (10515 without fields).
  int32_t GetRecordSize() const;
  const TADLTableListItem& TableItem() const { return FTableItem; }
  TADLDiskRecordManager* DiskRecordManager() const;
  TADLDiskDatabaseData& DiskDatabaseData() const { return *LDiskDatabaseData; }
  // The lock file object while open in file-server mode (else nullptr).
  TADLTableLockFile* TableLockFile() const { return FTableLockFile.get(); }

  // ---- TADLDiskTableAccess ------------------------------------------------
  TADLTablePageAccess& StoragePages() override { return *this; }
  int32_t StorageTableID() const override { return FTableItem.TableID; }
  uint32_t StorageTableState() const override { return CurrentTableState(); }
  std::u16string StorageTableName() const override { return TableName(); }
  const TADLFieldDefs& StorageFieldDefs() const override;
  int32_t StorageRandomSearchRetryCount() const override { return FRandomSearchRetryCount; }
  uint64_t StorageChangeCount() const override { return ChangeCount(); }

private:
  class TTableListLock;
  class TThreadLock;

  int32_t SessionIDOf(const TADLCursor& cursor) const;
  // Runs read(values, sessionID, reference) on the reference of the
  // cursor's stored value of def, under a read lock of the table; a value
  // is read per row, so read is not wrapped.
  template <typename Read>
  void WithStoredValue(TADLCursor& cursor, const TADLFieldDef& def, const Read& read);
  // Both of the above: releaseHold gives the caller's hold back first.
  void FreeIfUnused(bool releaseHold);
  void CreateInternalFiles();
  void FreeInternalFiles();
  void LoadMetaData(int32_t sessionID);
  void OpenTableLockFile();
  // With stateFromList the table state is read from the table list first.
  void InternalOpenTable(int32_t sessionID, bool stateFromList = true);
  void InternalCloseTable();
  // The managers take the new definitions and the indexes get their pages.
  void InstallDefinitions(TADLCursor& cursor, int32_t sessionID, TADLFieldDefs& fieldDefs,
                          TADLConstraintDefs& constraintDefs, TADLIndexDefs& indexDefs);
  void RecreateTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLConstraintDefs& constraintDefs,
                     TADLIndexDefs& indexDefs);
  // The new table's managers and files inside the create's guard; the
  // table is left closed.
  void CreateNewTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLConstraintDefs& constraintDefs,
                      TADLIndexDefs& indexDefs);
  // Random states, no failure flags, ltoCreateTable.
  void NewTableState();
  // The table-list entry of the cursor's name under a shared lock, with
  // the comment (notFoundCode when there is none).
  void ReadTableItem(std::u16string_view tableName, int32_t lockCode, int32_t unlockCode, int32_t notFoundCode);
  // Loaded while no cursor has it open: kept for the next cursor. The
  // caller holds the thread lock.
  bool IsIdle();
  // Closes the table when it is idle.
  void CloseIdle();
  // Opens the cursor on the idle table without loading it again, unless the
  // table list or the stored state shows a change the loaded table does not
  // know; false leaves the table idle and no lock taken.
  bool ReopenIdle(TADLCursor& cursor, int32_t sessionID);
  static bool SameTableItem(const TADLTableListItem& a, const TADLTableListItem& b);
  // The open's table lock, X or IS (10799 / 10800 when refused), and its
  // release.
  void LockForOpen(int32_t sessionID, bool exclusive);
  void UnlockAfterOpen(int32_t sessionID, bool exclusive);
  // 10782-style refusal while this or another table data of the process
  // has the table open (an idle table of this one is closed first).
  void CheckNotInUse(int32_t errorCode);
  // The same for the other table datas of the table only.
  void CheckNotInUseElsewhere(int32_t errorCode);
  // Raises 10827 when the state says a change was being written and no
  // process holds the table's write locks.
  void CheckChangeLeftHalfway(int32_t sessionID);
  bool TakeBackInterruptedChanges() override;
  // The frame of a metadata change: work, SaveMetaData (and the most-updated
  // data with saveMUD), apply, SaveTableState; on failure the session's
  // pages are dropped and the state read again.
  template <typename Work>
  void CommitMetaData(int32_t sessionID, bool saveMUD, Work work);
  // After a failed metadata change of an open table: its managers as
  // stored.
  void ReloadDefinitions(int32_t sessionID);
  // Runs work on the session's page changes, cancelled (and the state
  // reloaded) when it raises.
  template <typename Work>
  void CancelOnFailure(Work work);
  [[noreturn]] void RaiseTableListLock(int32_t code, bool locking) const;
  // The root page numbers the metadata holds; a root made by a change that
  // was dropped afterwards (a rolled-back transaction) is set back.
  void RememberIndexRoots();
  void RestoreIndexRoots();
  // Drop's storage part once the entry left the table list.
  void DropTableStorage(TADLBaseSession& session, bool cascade, bool designMode);

  int32_t FRandomSearchRetryCount;
  TADLTableListItem FTableItem;
  TADLDiskPageManager* LPageManager;
  TADLDiskDatabaseData* LDiskDatabaseData;
  std::unique_ptr<TADLInternalDBFile> FTableMetaDataFile;
  std::unique_ptr<TADLInternalDBFile> FTableMostUpdatedFile;
  std::unique_ptr<TADLTableLockFile> FTableLockFile;
  // The TableMetaDataState the definitions were last loaded or saved under.
  uint8_t FLoadedMetaDataState = 0;
  // The most-updated data as stored under table state FMUDImageState (read
  // there, or applied there by this process): a change outside a
  // transaction that leaves it as it is writes none of its pages.
  // FMUDImagePending: the current change's data is FMUDImage, stored once
  // the change is applied.
  std::vector<uint8_t> FMUDImage;
  bool FMUDImageValid = false;
  bool FMUDImagePending = false;
  uint32_t FMUDImageState = 0;
  // The writing transaction changed the most-updated data since it last
  // wrote it into its pages; FMUDSaveFailure: writing it when the table
  // closed failed, and the transaction cannot commit.
  bool FMUDSavePending = false;
  std::exception_ptr FMUDSaveFailure;
  // The writing transaction wrote the data into its pages, which it reads
  // back from then on, until its commit or rollback.
  bool FMUDWrittenInTransaction = false;
  std::vector<int32_t> FSavedRootPageNos;
};

}  // namespace adl
