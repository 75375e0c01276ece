// TADLTableData: one open table of one open database, shared by every
// cursor of every session of the process that opens it.
//
// It owns the table's field, index, constraint, record and sequence
// managers, its table cache (through TADLIndexedTable, the part its indexes
// and record managers see), its state
// record, the list of cursors that have it open and, while any cursor has
// it open, the record-buffer cache. It carries the storage-independent part
// of the table operations; what depends on where rows live is abstract here
// and supplied by the storage layer's disk, memory and temporary kinds,
// which also combine the base parts with their own storage work.
//
// Ownership: the database data's table-data list owns it
// (TADLDatabaseData::RemoveTableData gives it back to whoever frees it).
// Cursors in the list are not owned. A cursor holds the table data (Hold)
// from the moment its database hands it out until the cursor lets go of it
// (LetGo), and a transaction holds the tables it touched until it ends: no
// path frees a held table data, so one that a cursor has found but not
// opened yet stays alive while another session's last cursor of the table
// closes.
//
// Locks: the thread lock "Main" (LockThreadSync) serialises the storage's
// DDL; the cursor-list lock "CursorList" (LockCursorList) guards the list
// and is held by the storage around open, close and index changes; the
// base takes it itself only in CheckCannotOpenExclusive. Record operations
// run under the table locks of the locking layer; the state counters are
// plain fields changed under those locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/meta/table_info.h"
#include "engine/core/record/record_id.h"
#include "engine/core/record/search_condition.h"
#include "engine/core/sync/read_write_lock.h"
#include "engine/table/data/indexed_table.h"
#include "rtl/base/assert.h"

namespace adl {

class TADLBaseConstraintManager;
class TADLCompressedBLOBStream;
class TADLBaseFieldManager;
class TADLBaseIndexManager;
class TADLBaseRecordManager;
class TADLBaseSequenceManager;
class TADLDatabaseData;
class TADLExpression;
class TADLFindRecordCache;
class TADLPartnerCursor;
class TADLPartnerCursors;
class TADLReadAhead;
class TADLRecordBitmap;
class TADLRecordBufferCache;
class TADLWideStringList;

// Where a key search puts the record it finds, read whole (Buffer holds
// the table's record buffer size); Read: it was, a failed read being left
// to the caller's own.
struct TADLFoundRecord {
  uint8_t* Buffer = nullptr;
  bool Read = false;
};

class TADLTableData : public TADLIndexedTable {
public:
  // The two locks, an empty cursor list, no managers and no caches, state
  // 0 stamped now, and a table cache over the database's page manager when
  // it has one.
  explicit TADLTableData(TADLDatabaseData* aDatabaseData);
  ~TADLTableData() override;

  // ---- Storage-dependent and overridable slots --------------------------
  virtual TADLPageManager* GetPageManager() = 0;
  // -1 here; the disk table's id in the table list.
  virtual int32_t GetTableID() { return -1; }
  // The table state; disk tables reload it first.
  virtual TADLTableState LoadTableState() { return FTableState; }
  // Stores the state where other processes read it; nothing here.
  virtual void SaveTableState() {}
  virtual TADLLastTableOperation GetLastTableOperation() { return FTableState.LastTableOperation; }
  // TableState + 1 (0 after 4294967295), the operation, stamped now.
  virtual void IncrementTableState(TADLLastTableOperation lastTableOperation);
  // TableMetaDataState + 1 (0 after 255), stamped now, the operation.
  virtual void IncrementTableMetaDataState(TADLLastTableOperation lastTableOperation);
  // Replaces the record manager by one of the storage kind for the current
  // field layout.
  virtual void CreateRecordManager() = 0;
  // A new index manager holding IndexDefs, each definition first given a
  // new object id (written into the caller's definitions).
  virtual void InitIndexManager(TADLIndexDefs& indexDefs);
  // A read-only list, laid out, equal to what the field manager would make
  // of numbered (given its object ids), for it to share instead of a copy;
  // nullptr here.
  virtual std::shared_ptr<const TADLFieldDefs> KeptFieldDefs(TADLFieldDefs& /*numbered*/) { return nullptr; }
  // Checks that the cursor's record layout is the table's: the first
  // field's MemoryOffset and GetRecordBufferSize (the cursor computes both
  // from its copy of the definitions).
  virtual void InitCursorRecordLayout(TADLCursor& cursor);
  virtual void LockThreadSync(bool bWriteMode) { FThreadSync.Lock(bWriteMode); }
  virtual void UnlockThreadSync() { FThreadSync.Unlock(); }
  // Stores the definitions on behalf of the session; nothing here.
  virtual void SaveMetaData(int32_t /*sessionID*/) {}
  // Frees the table data when no session uses it; nothing here.
  virtual void FreeIfNoSessionsConnected() {}
  // Gives back a hold (Hold); a table data marked deleted goes with its
  // last hold. A kind that frees unused table datas frees this one too
  // when nothing needs it any more. Nothing of the object may be used after
  // the call.
  virtual void LetGo();
  // Table locks; nothing here (the locking layer takes them).
  virtual void LockTable(bool /*bWriteMode*/, TADLBaseSession* /*session*/, int32_t /*errorCode*/,
                         bool /*doNotLockThread*/) {}
  virtual void UnlockTable(bool /*bWriteMode*/, TADLBaseSession* /*session*/, bool /*doNotLockThread*/) {}
  // Creates the table's storage and definitions with the services below.
  virtual void CreateTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLIndexDefs& indexDefs,
                           TADLConstraintDefs& constraintDefs) = 0;
  // Table DDL (table_data_ddl.cpp). Each slot the storage must supply has
  // a storage-independent part here, which the storage kind calls first
  // and then stores the changed definitions, or drops or empties its rows.
  virtual void DeleteTable(TADLBaseSession& session, bool cascade, bool designMode) = 0;
  virtual void EmptyTable(TADLCursor& cursor, bool skipFKCheck) = 0;
  virtual void RenameTable(TADLCursor& cursor, std::u16string_view newTableName) = 0;
  virtual void AddForeignKey(TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef) = 0;
  virtual void DeleteConstraint(TADLCursor& cursor, std::u16string_view name, bool cascade,
                                bool fkPartialDelete) = 0;
  virtual void RenameReferenceTableName(TADLCursor& cursor, std::u16string_view oldName,
                                        std::u16string_view newName) = 0;
  // The base part refuses while any cursor has the table open (10152 /
  // 10153; saving only unless skipCheckIsTableOpened); the storage reads
  // or writes the stream after it.
  virtual void LoadTableFromStream(TADLCursor& cursor, rtl::TStream& stream);
  virtual void SaveTableToStream(rtl::TStream& stream, TADLCompressionAlgorithm compressionAlgorithm,
                                 uint8_t compressionMode, int32_t blockSize, bool skipCheckIsTableOpened);
  // Appends the cursor, makes the two caches when missing, and
  // gives the cursor the table's definitions and comment; 12434 for a
  // table data marked deleted.
  virtual void OpenTable(TADLCursor& cursor);
  // Removes the cursor (11631 for one without a session, after removing
  // it); clears its session's index cache when that session has no other
  // cursor here; recomputes Exclusive; frees the caches with the last cursor.
  virtual void CloseTable(TADLCursor& cursor);
  virtual void RenameField(TADLCursor& cursor, std::u16string_view fieldName, std::u16string_view newFieldName) = 0;
  virtual void AddIndex(TADLIndexDef& indexDef, TADLCursor& cursor) = 0;
  virtual void DeleteIndex(int32_t indexID, TADLCursor& cursor) = 0;
  // The index manager's EmptyIndex, then TableState + 1 (ltoEmptyIndex).
  virtual void EmptyIndex(int32_t indexID, int32_t sessionID);
  // DeleteIndex of the first definition until none is left.
  virtual void DeleteAllIndexes(TADLCursor& cursor);
  // The index manager's EmptyAllIndexes; no counter changes.
  virtual void EmptyAllIndexes(int32_t sessionID);
  // On the referenced table: the action side of a new foreign key of table
  // referencedTableName, which the base part adds to the definitions (11875
  // when none is made) with a metadata state of ltoAddForeignKey.
  virtual TADLConstraintDefForeignKeyAction* AddForeignKeyAction(TADLCursor& cursor,
                                                                 const TADLConstraintDefForeignKey& constraintDef,
                                                                 std::u16string_view referencedTableName,
                                                                 int32_t referencedTableObjectID) = 0;
  // The storage's own numbering of record ids for record bitmaps.
  virtual int64_t GetBitmapRecNoByRecordID(const TADLRecordID& recordID) = 0;
  virtual TADLRecordID GetRecordIDByBitmapRecNo(int64_t recordNo) = 0;
  // The record manager's IsRecordExists for the cursor's current record and
  // session.
  virtual bool IsRecordExists(TADLCursor& cursor);
  // Storage order of two record ids: negative, 0 or positive.
  virtual int32_t CompareRecordID(const TADLRecordID& recordID1, const TADLRecordID& recordID2) = 0;
  // Inserting, deleting and updating one record (the locking layer).
  virtual bool InsertRecord(TADLCursor& cursor) = 0;
  virtual bool DeleteRecord(TADLCursor& cursor) = 0;
  virtual bool UpdateRecord(TADLCursor& cursor) = 0;
  virtual void EditRecord(TADLCursor& /*cursor*/) {}

  // ---- Records and visible records (table_data_records.cpp) ---------------
  // A cursor whose view is restricted reads, counts and numbers its records
  // through its record bitmap, which is filled first whenever it is not
  // active; other cursors read the table directly.
  //
  // One move (or re-read) into the cursor's current record buffer. A table
  // without records answers grrEOF and leaves the cursor alone; every
  // failure of the engine's exception family answers grrError.
  virtual TADLGetRecordResult GetRecordBuffer(TADLCursor& cursor, TADLGetRecordMode getRecordMode);
  // The same read for a cursor that keeps a read-ahead (TADLReadAhead):
  // a kind whose reads lock the table between processes serves it from
  // there or reads a batch ahead; here the read alone.
  virtual TADLGetRecordResult GetRecordBufferReadingAhead(TADLCursor& cursor, TADLGetRecordMode getRecordMode,
                                                          TADLReadAhead& readAhead);
  // The visible records: the table's count for an unrestricted view. A
  // view restricted by its range alone, its bitmap out of date, is counted
  // from the index's key positions and the bitmap left as it was; any other
  // restricted view through its bitmap, filled first.
  virtual int64_t GetRecordCount(TADLCursor& cursor, bool internalCall);
  // Sets CurrentRecordID only (a number at or past the count: the last).
  virtual void SetRecNo(TADLCursor& cursor, int64_t recNo);
  // 1-based; -1 off the records or without any.
  virtual int64_t GetRecNo(TADLCursor& cursor);
  // The constraint manager's checks unless it is empty.
  virtual void CheckConstraints(TADLCursor& cursor, int32_t sessionID, uint8_t* newRecordBuffer,
                                uint8_t* oldRecordBuffer, bool toInsert, const TADLRecordID& currentRecordID,
                                bool skipFKCheck);
  // The key actions of this (referenced) table for the cursor's current
  // record, being deleted or updated (old values in its edit record
  // buffer). Every restricting action is checked before any other runs, so
  // that a refusal leaves the referencing tables as they were.
  virtual void ExecuteForeignKeyActions(TADLCursor& cursor, bool toUpdate);
  // The same with the partner cursors of a statement that runs the actions
  // for each of its records.
  void ExecuteForeignKeyActions(TADLCursor& cursor, bool toUpdate, TADLPartnerCursors& partners);
  // Frees the BLOB values written during the edit.
  virtual void CancelRecord(TADLCursor& cursor, bool toInsert);
  // Every record the cursor sees, by the bitmap's ids (activated first for a
  // restricted view) or the table in storage order; stops at the first
  // failure (11466 / 11449 for a record that cannot be read). The bitmap is
  // left for the caller to bring up to date.
  virtual void DeleteVisibleRecords(TADLCursor& cursor);
  // Sets the named visible fields of every record the cursor sees: 11448
  // when the counts differ or are 0, 11447 for an unknown name, 12608 for a
  // record leaving a view WITH CHECK OPTION.
  virtual void UpdateVisibleRecords(TADLCursor& cursor, const TADLWideStringList& fieldNames,
                                    std::span<const TADLVariant* const> values, bool skipFKCheck);
  // The record manager's count; 0 without one.
  int64_t InternalGetRecordCount();
  // One read through the index manager (an index and a move) or the record
  // manager: 10015 / 10380 / 10016 without record manager, index manager
  // or record buffer.
  void GetRecordByNavigationInfo(int32_t sessionID, TADLNavigationInfo& navigationInfo);
  // One move of a cursor that does not read through its bitmap: a
  // restricted one searches the next visible record. Never raises. With
  // currentRecordRead the cursor's record buffer holds its current record
  // as read under this table lock (TADLNavigationInfo::CurrentRecordRead).
  TADLGetRecordResult NavigateRecord(TADLCursor& cursor, TADLGetRecordMode getRecordMode,
                                     TADLRecordBitmap* recordBitmap, bool currentRecordRead = false);
  // Refills the cursor's bitmap with every record it accepts and activates
  // it (left inactive and empty for a table without records).
  void ActivateRecordBitmap(TADLCursor& cursor);
  // The cursor's current record buffer against its range, then its
  // filters and its record filter.
  bool IsRecordInRange(TADLCursor& cursor);
  bool IsRecordAccepted(TADLCursor& cursor);
  // Puts the cursor's current record into its active bitmap at its place
  // in index order.
  void ShowRecord(TADLCursor& cursor);
  // An active bitmap kept in step with an insert or update made through the
  // cursor: the record joins, moves or leaves the visible records.
  void SyncCursorAfterInsert(TADLCursor& cursor, const TADLSavedPosition& savedPosition);
  void SyncCursorAfterUpdate(TADLCursor& cursor);

  // ---- Constraint checks and key actions (table_data_foreign_keys.cpp) ----
  // The unique index indexID refuses the new record buffer (false for a
  // table without records).
  bool IsUniqueConstraintFailed(int32_t sessionID, int32_t indexID, uint8_t* newRecordBuffer,
                                uint8_t* oldRecordBuffer, bool toInsert, const TADLRecordID& currentRecordID);
  // The cursor's current record breaks the foreign key: its key matches no
  // record of the referenced table, opened for the question (11423 when it
  // cannot be), or breaks MATCH FULL.
  bool IsForeignKeyConstraintFailed(TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef);
  // The same with a cursor already open on the referenced table.
  bool IsCurrentRecordForeignKeyViolated(TADLCursor& cursor, TADLCursor& referencedCursor,
                                         const TADLConstraintDefForeignKey& constraintDef);
  // A record whose first keyFieldCount columns of the index equal those of
  // keyBuffer (a key buffer of this table) is visible to the cursor's
  // session, looked up under the table's read lock.
  bool ContainsKey(TADLCursor& cursor, const TADLIndexDef& index, uint8_t* keyBuffer, int32_t keyFieldCount);
  // Whether the key of the cursor's current record counts as NULL under
  // the key's match type (11421, 11422); a mix of NULL and non-NULL columns
  // under MATCH FULL sets matchFullViolated instead.
  bool IsForeignKeyNull(TADLCursor& cursor, const TADLConstraintDefForeignKeyAction& constraintDef,
                        bool& matchFullViolated);
  // The referenced records whose primary key equals the key of the
  // cursor's current record (11424, 11425 for a missing or short primary
  // key).
  std::unique_ptr<TADLExpression> CreateForeignKeyCheckExpression(TADLCursor& referencedCursor, TADLCursor& cursor,
                                                                  const TADLConstraintDefForeignKey& constraintDef);
  // The referenced table's primary key for the foreign key (11424, 11425).
  const TADLIndexDef& ReferencedPrimaryKey(TADLCursor& referencedCursor,
                                           const TADLConstraintDefForeignKey& constraintDef);
  // Fills keyBuffer, a zeroed record buffer of the referenced table, with
  // the key of the cursor's current record in the primary-key columns;
  // false, with nothing to use, when a column pair is not of one integer
  // type or a column is NULL. referencedFields are the referenced table's
  // field definitions, as its cursor referencedCursor lays its record
  // buffers out.
  bool BuildPrimaryKeySearch(const TADLCursor& referencedCursor, const TADLFieldDefs& referencedFields,
                             TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef,
                             const TADLIndexDef& primary, std::span<uint8_t> keyBuffer);
  // The key check without a cursor of its own: when a cursor of the
  // session already has the referenced table open, and the primary index
  // decides the key by itself (BuildPrimaryKeySearch over the whole key),
  // sets violated from one probe of that index and returns true; false
  // when the check needs a partner cursor.
  bool ProbeKeyInTableOpenInSession(TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef,
                                    bool& violated);
  // The primary key of the cursor's current record differs from its edit
  // record buffer's.
  bool IsPrimaryKeyUpdated(TADLCursor& cursor);
  // Filters the referencing cursor to the records referencing the cursor's
  // current record (the old one for an update) and fills its bitmap; true
  // when none does.
  bool SelectReferencingRecords(TADLPartnerCursor& referencing, TADLCursor& cursor,
                                const TADLConstraintDefForeignKeyAction& actionDef, bool toUpdate);
  // Sets the key columns of the selected referencing records: NULL, their
  // defaults or, for a cascade, this record's new primary key.
  void ApplyForeignKeyAction(TADLCursor& referencingCursor, TADLCursor& cursor,
                             const TADLConstraintDefForeignKeyAction& actionDef, TADLConstraintForeignKeyAction action);

  // ---- Foreign-key maintenance (table_data_ddl.cpp) -----------------------
  // Every foreign key and action naming oldName on this side renamed,
  // through the related tables' partner cursors and then here.
  void RenameReferencingTables(TADLCursor& cursor, std::u16string_view oldName, std::u16string_view newName);
  // The key against the referenced primary key: its existence and size
  // (11442, 11443), the fields on both sides (11444, 11445) and their types
  // (11446). selfReferencing: this table's own definitions.
  void CheckForeignKeyDefinition(const TADLConstraintDefForeignKey& constraintDef, TADLCursor& referencedCursor,
                                 bool selfReferencing);
  // Every record of the table satisfies the key (11586 at the first that
  // does not); the cursor's buffer and position come back.
  void CheckForeignKeyOnExistingRecords(TADLCursor& cursor, TADLCursor& referencedCursor,
                                        const TADLConstraintDefForeignKey& constraintDef);
  // While a new table is created: the actions of its foreign keys in the
  // referenced tables, stored there only when every key succeeded; on a
  // failure the actions already added are removed again.
  void CreateForeignKeyActions(TADLCursor& cursor);
  void RemoveTempForeignKeyPrefixes(TADLConstraintDefForeignKeyAction& constraintDef);
  // The name without a leading temporary prefix (compared upper-cased);
  // 11585 for the prefix alone.
  static std::u16string StripTempForeignKeyPrefix(std::u16string_view name);

  // ---- BLOB values in record buffers (table_data_blobs.cpp) ---------------
  // A BLOB slot refers to its value block (NumBlocks i32, UncompressedSize
  // i64, then the compressed stream's bytes) by a handle of BLOBHandles();
  // the buffer owns the block while the slot is marked modified.
  //
  // A compressed stream that owns its temporary host, over a copy of the
  // field's value (empty for bomWrite or a NULL field); the storage wraps it
  // for the cursor. 10420 for block size 0, 10112 for a slot naming no block.
  virtual std::unique_ptr<TADLCompressedBLOBStream> InternalCreateBlobStream(TADLCursor& cursor, bool toInsert,
                                                                             int32_t fieldNo,
                                                                             TADLBLOBOpenMode openMode);
  // Hands the stored, uncompressed value of a non-NULL BLOB field of the
  // cursor's current record buffer to take as it lies, without a stream;
  // false (take not called) where the table keeps the value otherwise (a
  // compressed or changed value): the stream then reads it.
  virtual bool ReadStoredBLOB(TADLCursor& cursor, int32_t fieldNo, const TADLBLOBBytesSink& take) {
    static_cast<void>(cursor);
    static_cast<void>(fieldNo);
    static_cast<void>(take);
    return false;
  }
  // A modified stream (a wrapper passes the one it wraps, marked with its
  // own Modified) becomes the field's new value block (NULL when empty),
  // owned by the buffer; 10117 when its bytes read short.
  virtual void WriteBLOBFieldToRecordBuffer(TADLCursor& cursor, int32_t fieldNo,
                                            TADLCompressedBLOBStream& blobStream);
  // The field's whole new value in the cursor's current record buffer, as
  // a write stream written with bytes and closed leaves it (NULL when
  // empty): an uncompressed field's block made from bytes at once, a
  // compressed one's through the stream that lays out its blocks.
  virtual void WriteBLOBValueToRecordBuffer(TADLCursor& cursor, int32_t fieldNo, std::span<const uint8_t> bytes);
  // Frees the block of a non-NULL BLOB field (10118 when the slot names
  // none) and makes the field NULL.
  virtual void ClearBLOBFieldInRecordBuffer(uint8_t* recordBuffer, int32_t fieldNo);
  void ClearBLOBFieldsInRecordBuffer(uint8_t* recordBuffer);
  // The blocks the cursor's current record buffer owns.
  void ClearTemporaryBLOBValues(TADLCursor& cursor);
  // Marks every non-NULL BLOB field of the current record buffer.
  void SetBLOBValuesModified(bool modified, TADLCursor& cursor);
  bool IsBLOBModified(const uint8_t* recordBuffer, const TADLFieldDef& fieldDef) const;
  void SetBLOBModified(bool modified, uint8_t* recordBuffer, const TADLFieldDef& fieldDef) const;

  // ---- Searching (table_data_search.cpp) ----------------------------------
  // The one search over the table: from the start of the cursor's order
  // (restart) or from its current record, in the direction, for a record
  // matching the search expression, the key condition and the cursor's
  // filters and range. With a bitmap every match is appended to it and the
  // answer is false (but for stopAtFirstFoundRecord in another index's
  // order). The expressions are whole again afterwards, also on failure.
  virtual bool FindRecord(TADLCursor& cursor, TADLExpression* searchExpression,
                          const TADLScanSearchCondition* keyCondition, bool restart, bool goForward,
                          TADLRecordID* resultRecordID, TADLRecordBitmap* recordBitmap, bool internalCall,
                          bool stopAtFirstFoundRecord);
  // The cursor on the first record matching the expression (11375 without
  // one), read; it stays where it was when none matches or on failure.
  virtual bool Locate(TADLCursor& cursor, TADLExpression* searchExpression);
  // The same for a cursor that keeps a read-ahead: a kind whose reads lock
  // the table between processes keeps the record read there for the re-read
  // of the current record that usually follows; here the Locate alone.
  virtual bool LocateReadingAhead(TADLCursor& cursor, TADLExpression* searchExpression, TADLReadAhead& readAhead);
  // The cursor on the first record whose key on the cursor's index meets
  // the cursor's key buffer; not read. Stays where it was otherwise.
  virtual bool FindKey(TADLCursor& cursor, TADLSearchCondition searchCondition);
  // The same for a cursor that keeps a read-ahead: a kind whose reads lock
  // the table between processes also reads the record found, under the same
  // lock, into the cursor's current record buffer and keeps it there for the
  // read of the current record that follows; here the FindKey alone.
  virtual bool FindKeyReadingAhead(TADLCursor& cursor, TADLSearchCondition searchCondition,
                                   TADLReadAhead& readAhead);
  // The records of a view restricted only by its range on the cursor's
  // index, from the index alone: false (count untouched) when anything else
  // restricts the view or a record must be read to decide.
  bool CountRangeByIndex(TADLCursor& cursor, int64_t& count);

  // The cursor on the recNo-th record in storage order (1-based), and back.
  virtual void InternalSetRecNo(TADLCursor& cursor, int64_t recNo) = 0;
  virtual int64_t InternalGetRecNo(TADLCursor& cursor) = 0;
  // 0 and nothing here (the locking layer keeps them).
  virtual int64_t LastAutoincValue(int32_t /*fieldNo*/, TADLBaseSession* /*session*/) { return 0; }
  virtual void SetLastAutoincValue(int64_t /*value*/, int32_t /*fieldNo*/, TADLCursor& /*cursor*/) {}

  // ---- Services for CreateTable, in the order it uses them --------------
  void SetTableName(std::u16string_view value);
  // The checks of a new table's definitions (11427 to 11434), made before
  // any manager is replaced.
  void CheckFieldDefs(const TADLFieldDefs& fieldDefs) const;
  void CheckIndexDefs(const TADLIndexDefs& indexDefs) const;
  void CheckConstraintDefs(const TADLConstraintDefs& constraintDefs) const;
  void InitSequenceManager();
  // A new field manager holding the definitions (given new object ids in
  // the caller's list), offsets computed, or the equal list KeptFieldDefs
  // finds; 10421 for a BLOB field with block size 0.
  void InitFieldManager(TADLFieldDefs& fieldDefs);
  // A new constraint manager holding the definitions (new object ids in the
  // caller's list), linked and named.
  void InitConstraintManager(TADLConstraintDefs& constraintDefs);
  // A sequence of its own for every autoincrement field, in field order.
  void CreateAutoincSequences();
  // Every manager of a new table from its definitions, in the order above,
  // then the record manager and the cursor's record layout over them.
  void InstallManagers(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLIndexDefs& indexDefs,
                       TADLConstraintDefs& constraintDefs);

  // ---- Other services ----------------------------------------------------
  // The cursor's session id; -1 without a session.
  static int32_t CursorSessionID(const TADLCursor& cursor);
  // Two record buffers on the first indexFieldCount columns of the index
  // (0: all; 11497 for an unknown id then), through the open index, which
  // stays open: a scan may hold it meanwhile.
  int32_t CompareRecordBuffersByIndex(int32_t indexID, const uint8_t* buffer1, const uint8_t* buffer2,
                                      int32_t indexFieldCount);
  // MemoryOffset + MemoryDataSize of the last field; 10131 without fields.
  int32_t GetRecordBufferSize() const;
  // Every definition gets a new object id, in list order.
  void AssignNewObjectIds(TADLMetaObjectDefs& defs);
  uint32_t GetRandomState() const;
  uint8_t GetRandomByteState() const;
  // The sequences of the autoincrement fields: the count (10205 / 10218 on
  // a short transfer), then each field's sequence in field order, once.
  void SaveSequencesToStream(rtl::TStream& stream) const;
  void LoadSequencesFromStream(rtl::TStream& stream);
  void SetTableFailureFlag(bool value);
  bool TableFailureFlag() const { return (FTableState.TableFailureFlags & 1) != 0; }
  // The name of the index over these columns, empty when none; 11384 for
  // an id without definition.
  std::u16string FindIndex(const TADLWideStringList* fieldNamesList, const TADLWideStringList* ascDescList,
                           const TADLWideStringList* caseSensitivityList) const;
  // True when the cursor asks for exclusive use while a cursor of another
  // session has the table open.
  bool CheckCannotOpenExclusive(const TADLCursor* cursor);
  // A cursor of session in the cursor list, nullptr when none.
  TADLCursor* FindSessionCursor(const TADLBaseSession& session);
  void LockCursorList(bool bWriteMode) { FCursorListThreadSync.Lock(bWriteMode); }
  void UnlockCursorList() { FCursorListThreadSync.Unlock(); }

  // ---- Holds --------------------------------------------------------------
  // Taken under the database's lock (TADLDatabaseData::HoldTableData), or
  // by one that holds the table data already through a cursor (a
  // transaction joined), and looked at under the exclusive lock by whoever
  // frees: a table data is freed only while nobody holds it. Any thread,
  // hence atomic. The count and the deleted mark share one word, so that
  // of the holders of a deleted table data exactly one sees its hold go
  // last, whatever the order of the mark and the releases.
  void Hold() { FHoldState.fetch_add(1); }
  // Gives back a hold. True when it was the last hold of a table data
  // marked deleted: nobody finds or holds it any more, and the caller has
  // its database free it (TADLDatabaseData::FreeDeletedTableData) without
  // touching the object again.
  bool ReleaseHold() {
    const int32_t before = FHoldState.fetch_sub(1);
    ADL_ASSERT((before & ~DeletedMark) > 0);
    return before == (DeletedMark | 1);
  }
  bool IsHeld() const { return (FHoldState.load() & ~DeletedMark) > 0; }
  int32_t HoldCount() const { return FHoldState.load() & ~DeletedMark; }
  // The table is gone (dropped, or its create or load failed): lookups by
  // name pass the table data over from now on, and an open refuses it.
  // Set by whoever holds it (TADLDatabaseData::DeleteTableData), for a
  // memory table under its X lock, so that a cursor waiting to open it
  // sees the mark once it gets its lock.
  void MarkDeleted() { FHoldState.fetch_or(DeletedMark); }
  bool IsDeleted() const { return (FHoldState.load() & DeletedMark) != 0; }

  // ---- Changes seen by this process ----------------------------------------
  // Grows with every change of the table made or noticed by this process:
  // each record change (as it starts and as it ends), new table or
  // definition states, a commit or rollback, another process's commit found
  // by a read. A read-ahead is served only while it stays as it was. Any
  // thread, hence atomic.
  uint64_t ChangeCount() const override { return FChangeCount.load(std::memory_order_acquire); }

  // ---- Properties --------------------------------------------------------
  TADLDatabaseData* DatabaseData() const { return FDatabaseData; }
  // The id of a new column, index, constraint or sequence of the table: the
  // database's next, unique in it, since other tables' definitions (foreign
  // keys, their actions) refer to them.
  virtual int32_t NewObjectId();
  TADLPageManager* PageManager() { return GetPageManager(); }
  int32_t TableID() { return GetTableID(); }
  TADLLastTableOperation LastTableOperation() { return GetLastTableOperation(); }
  const std::u16string& TableName() const { return FTableName; }
  uint32_t TableNameCRC() const { return FTableNameCRC; }
  const std::u16string& Comment() const { return FComment; }
  void SetComment(std::u16string_view value) { FComment = value; }
  double CreationDate() const { return FCreationDate; }
  void SetCreationDate(double value) { FCreationDate = value; }
  bool Repair() const { return FRepair; }
  void SetRepair(bool value) { FRepair = value; }
  bool BLOBFieldsPresent() const { return FBLOBFieldsPresent; }
  bool InMemory() const { return FInMemory; }
  void SetInMemory(bool value) { FInMemory = value; }
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool value) { FTemporary = value; }
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value) { FExclusive = value; }
  TADLTableState& TableState() { return FTableState; }
  const TADLTableState& TableState() const { return FTableState; }
  const std::vector<TADLCursor*>& CursorList() const { return FCursorList; }

  TADLBaseFieldManager* FieldManager() const { return FFieldManager.get(); }
  TADLBaseIndexManager* IndexManager() const { return FIndexManager.get(); }
  TADLBaseConstraintManager* ConstraintManager() const { return FConstraintManager.get(); }
  // The definitions the table's cursors share (core/cursor/
  // shared_definitions.h): the last ones while no manager's stamp moved
  // since, else copies taken now (empty lists for a missing manager). Any
  // thread.
  std::shared_ptr<const TADLSharedTableDefinitions> SharedDefinitions();
  TADLBaseRecordManager* RecordManager() const override { return FRecordManager.get(); }
  const TADLFieldDefs* IndexFieldDefs() const override;
  uint32_t CurrentTableState() const override { return FTableState.TableState; }
  TADLBaseSequenceManager* SequenceManager() const { return FSequenceManager.get(); }
  // Both exist from the first OpenTable to the last CloseTable.
  TADLRecordBufferCache* RecordBufferCache() const { return FRecordBufferCache.get(); }
  TADLFindRecordCache* FindRecordCache() const { return FFindRecordCache.get(); }

protected:
  // The storage kinds make their record managers and load their managers
  // from their metadata.
  void SetRecordManager(std::unique_ptr<TADLBaseRecordManager> value);
  void SetFieldManager(std::unique_ptr<TADLBaseFieldManager> value);
  void SetIndexManager(std::unique_ptr<TADLBaseIndexManager> value);
  void SetConstraintManager(std::unique_ptr<TADLBaseConstraintManager> value);
  void SetSequenceManager(std::unique_ptr<TADLBaseSequenceManager> value);
  // Every cursor of the table takes the index manager's definitions again.
  void RefreshCursorIndexDefs();
  // The unstamped set SharedDefinitions hands out for these lists, which it
  // calls under its lock: TADLSharedTableDefinitions::Build here.
  virtual std::shared_ptr<TADLSharedTableDefinitions> BuildSharedDefinitions(
      const TADLFieldDefs& fieldDefs, const TADLIndexDefs& indexDefs, const TADLConstraintDefs& constraintDefs);
  // For field definitions loaded by the storage rather than set by
  // InitFieldManager.
  void SetBLOBFieldsPresent(bool value) { FBLOBFieldsPresent = value; }
  // A record buffer of the table seen through the table's fields.
  TADLRecordView TableRecordView(uint8_t* recordBuffer) const;
  // WriteBLOBValueToRecordBuffer through a write stream of the kind's own,
  // written and handed to WriteBLOBFieldToRecordBuffer.
  void WriteBLOBValueThroughStream(TADLCursor& cursor, int32_t fieldNo, std::span<const uint8_t> bytes);
  void NoteChange() {
    FChangeCount.fetch_add(1, std::memory_order_acq_rel);
    NotePageViewChange();
  }
  // A write operation starts or ends: read-aheads go, while the session's
  // view of the pages changes only through the write itself.
  void NoteWriteBoundary() { FChangeCount.fetch_add(1, std::memory_order_acq_rel); }
  // The record manager gives back what it kept across the batch's reads.
  void ReadBatchEnding() override;
  // Locate, answering also how the found record was read (grrEOF when none
  // was found); the caller holds the table lock.
  bool LocateAndRead(TADLCursor& cursor, TADLExpression* searchExpression, TADLGetRecordResult& readResult);
  // FindKey, the caller holding the table lock where the kind takes one.
  // With foundRecord the search reads the record it finds whole there,
  // after its test of the columns a filter checks.
  bool FindKeyRecord(TADLCursor& cursor, TADLSearchCondition searchCondition, TADLFoundRecord* foundRecord = nullptr);

private:
  // The field's slot takes a new value block: its head (numBlocks,
  // uncompressedSize) and size bytes that fill writes behind it, returning
  // how many it wrote (10117 for fewer); an owned block before it is freed.
  void PutBLOBBlock(uint8_t* recordBuffer, int32_t fieldNo, int32_t numBlocks, int64_t uncompressedSize, int64_t size,
                    const std::function<int64_t(uint8_t*)>& fill);
  // Whether FindKeyRecord's search is a lookup of one key by one descent of
  // the cursor's index: an equality on every column of that index, and,
  // where the cursor filters, a key a unique index holds at most once.
  bool IsWholeKeyLookup(const TADLCursor& cursor, const TADLScanSearchCondition& key) const;
  // That lookup, the caller holding the table lock: the first entry of the
  // key in index order (its key meets the cursor's range when the key
  // does), its record tested alone against the cursor's filters; with
  // foundRecord, read whole there.
  bool LookUpWholeKey(TADLCursor& cursor, const TADLScanSearchCondition& key, TADLRecordID& found,
                      TADLFoundRecord* foundRecord);
  // FindRecord's search, the caller holding the table lock; with
  // foundRecord, the record found is read whole into it.
  bool SearchRecords(TADLCursor& cursor, TADLExpression* searchExpression, const TADLScanSearchCondition* keyCondition,
                     bool restart, bool goForward, TADLRecordID* resultRecordID, TADLRecordBitmap* recordBitmap,
                     bool stopAtFirstFoundRecord, TADLFoundRecord* foundRecord);
  // The records of the bitmap of a restricted view, filled first.
  int64_t GetBitmapRecordCount(TADLCursor& cursor);
  // Reads each record the cursor sees in turn into its current record
  // buffer (index id -1) and runs action on it; loadErrorCode for a record
  // that cannot be read.
  template <typename Action>
  void ForEachVisibleRecord(TADLCursor& cursor, int32_t loadErrorCode, Action action);
  // DeleteVisibleRecords by the active bitmap of a table with indexes and
  // without BLOB fields or key actions on deletes: the records are read a
  // run ahead of their deletes, so that an index may take the entries of
  // several along.
  void DeleteVisibleRecordRuns(TADLCursor& cursor);
  [[noreturn]] void RaiseCreateTableError(int32_t code, std::u16string_view text,
                                          std::u16string_view name = {}) const;

  TADLReadWriteThreadSyncByCriticalSections FThreadSync;
  bool FRepair = false;
  TADLDatabaseData* FDatabaseData;
  std::unique_ptr<TADLRecordBufferCache> FRecordBufferCache;
  std::unique_ptr<TADLFindRecordCache> FFindRecordCache;
  std::u16string FTableName;
  std::u16string FComment;
  double FCreationDate = 0;
  uint32_t FTableNameCRC = 0;
  std::unique_ptr<TADLBaseSequenceManager> FSequenceManager;
  std::unique_ptr<TADLBaseFieldManager> FFieldManager;
  std::unique_ptr<TADLBaseConstraintManager> FConstraintManager;
  std::unique_ptr<TADLBaseRecordManager> FRecordManager;
  // Goes first: its open indexes may still read through the others.
  std::unique_ptr<TADLBaseIndexManager> FIndexManager;
  std::vector<TADLCursor*> FCursorList;
  TADLReadWriteThreadSyncByCriticalSections FCursorListThreadSync;
  std::mutex FSharedDefinitionsLock;
  std::shared_ptr<const TADLSharedTableDefinitions> FSharedDefinitions;
  bool FBLOBFieldsPresent = false;
  bool FInMemory = false;
  bool FTemporary = false;
  TADLTableState FTableState;
  bool FExclusive = false;
  static constexpr int32_t DeletedMark = 1 << 30;
  std::atomic<int32_t> FHoldState{0};
  std::atomic<uint64_t> FChangeCount{0};
};

}  // namespace adl
