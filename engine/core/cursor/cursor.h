// TADLCursor: one open table, view or query result as one user of the
// engine sees it: the table's field, index and constraint definitions,
// record buffers (record/record_buffer.h), the current position, the selected
// index, filters, ranges and the open BLOB streams.
//
// Abstract: the storage layer's local cursor implements the operations
// declared "= 0" with the contracts written here; the others have their
// body here. Callers outside the engine number fields as the cursor shows
// them (VisibleFieldDefs); the engine maps each through FieldNoReference to
// the stored field (FieldDefs). After a projection the visible list can be
// shorter, in another order and under alias names; records keep every field.
// The base keeps the list of open BLOB streams, which the storage makes and
// writes back (CreateBLOBStream, WriteBLOBStreamToRecordBuffer), so that
// every stream operation maps field numbers the same way.
//
// State: private, in parts by concern. The flags callers set and the
// description of a view are plain structs (Flags, View); the rest the
// implementation sets through the protected operations (the definitions,
// SetOpenState and ClearOpenState, filters, range, error message). The
// filter expressions and the record bitmap of the layers above are owned
// through bases of this layer (cursor/filter_objects.h).
//
// Lifecycle: closed -> open (OpenTableByFieldDefs, or attached to an open
// table by the local cursor) -> closed (CloseTable). Table-level operations
// (CreateTable, DeleteTable, EmptyTable, RenameTable, LoadTableFromStream)
// close the table first and leave it closed. Record buffers belong to
// whoever allocated them; the cursor frees its scratch buffer. Edits,
// posts, cancels and deletes report through ErrorCode and ErrorMessage
// instead of raising. A cursor is used by one thread at a time.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/cursor/filter_objects.h"
#include "engine/core/cursor/owner_dataset.h"
#include "engine/core/cursor/shared_definitions.h"
#include "engine/core/cursor/sql_export_options.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/record/record_id.h"
#include "engine/core/record/search_condition.h"
#include "engine/core/stream/engine_stream.h"
#include "engine/core/system/memory_manager.h"
#include "engine/core/meta/table_info.h"
#include "rtl/base/assert.h"
#include "rtl/stream/stream.h"
#include "rtl/base/variant.h"

namespace adl {

class TADLBaseSession;
class TADLWideStringList;

enum TADLBLOBOpenMode : uint8_t { bomWrite, bomRead, bomReadWrite };
// Takes a BLOB value's bytes where they lie; they stay valid only during
// the call.
using TADLBLOBBytesSink = std::function<void(std::span<const uint8_t>)>;

// Error codes an edit, cancel, post or delete leaves in ErrorCode.
inline constexpr int32_t CursorInsertFailed = -1;
inline constexpr int32_t CursorUpdateFailed = -2;
inline constexpr int32_t CursorDeleteFailed = -3;
inline constexpr int32_t CursorRecordModified = -5;  // by another process, since it was read
inline constexpr int32_t CursorRecordDeleted = -7;   // by another process, since it was read
inline constexpr int32_t CursorConstraintFailed = -8;  // set by the table engine during a post
inline constexpr int32_t CursorEditRefused = -9;       // on a temporary table
inline constexpr int32_t CursorDeleteRefused = -10;
inline constexpr int32_t CursorCancelRefused = -11;

// Where a cursor stands, for SavePosition and RestorePosition.
struct TADLSavedPosition {
  bool FirstPosition = false;
  bool LastPosition = false;
  TADLRecordID CurrentRecordID;
};

// Flags callers set on a cursor and the engine reads; nothing else in the
// cursor depends on them but SettingProjection (closing and reopening keep
// VisibleFieldDefs while it is set).
struct TADLCursorFlags {
  int32_t MemoryTableAllocBy = 1000;  // growth step of memory tables
  bool ReadOnly = false;
  bool Exclusive = false;
  bool InMemory = false;              // a memory table
  bool Temporary = false;             // a temporary table
  bool IsClientCursor = false;        // closing a temporary one also frees its session
  bool CreateTableStarted = false;    // a table is being created
  bool RandomOrder = false;           // the table engine returns records in random order
  bool SkipTableExistsCheck = false;  // the table engine skips its table-exists test
  bool DirectSetAutoInc = false;      // inserts keep the record's autoinc values
  bool IsDesignMode = false;          // the owning component is in design mode
  bool Repair = false;                // the table is opened for repair
  bool SettingProjection = false;     // a projection is being set
  bool IsProjectionSet = false;       // a projection is in force
};

// What a cursor over a view's result knows of the view.
struct TADLCursorView {
  bool IsView = false;
  bool IsViewWithCheckOption = false;
  std::u16string ViewName;
  std::u16string ViewColumns;  // the view's column names joined by ","
  std::u16string ViewSelect;
};

// A key range (ApplyRange): each limit a key buffer that stays its owner's,
// nullptr for none, with the key fields it uses.
struct TADLCursorRange {
  uint8_t* StartBuffer = nullptr;
  uint8_t* EndBuffer = nullptr;
  int32_t StartKeyFieldCount = 0;
  int32_t EndKeyFieldCount = 0;
  bool StartExclusive = false;
  bool EndExclusive = false;
};

// An open BLOB stream of the cursor and the stored field it belongs to.
struct TADLCursorBLOBStream {
  std::unique_ptr<TADLStream> Stream;
  int32_t FieldNo = 0;  // in FieldDefs
  TADLBLOBOpenMode OpenMode = bomRead;
};

class TADLCursor {
public:
  TADLCursor() = default;
  // Frees what the cursor owns; the implementation closes the table first.
  virtual ~TADLCursor();
  TADLCursor(const TADLCursor&) = delete;
  TADLCursor& operator=(const TADLCursor&) = delete;

  // ---- Table-level operations ----------------------------------------
  // Closes the table and creates TableName with these definitions (a
  // memory or temporary table of that name is replaced); every index gets
  // RootPageNo -1 first. 10523 "Nil pointer occured" when no table object
  // can be made.
  virtual void CreateTable(TADLFieldDefs* fieldDefs, TADLIndexDefs* indexDefs, TADLConstraintDefs* constraintDefs) = 0;
  // Closes and deletes the table; in a memory database a name that is no
  // table is dropped as a view. 10838 inside a transaction (not for
  // temporary tables); 10027 "Table not found, table name = %s".
  virtual void DeleteTable(bool cascade) = 0;
  // Closes the table and removes its records (10073 not found; 10836
  // inside a transaction, not for temporary tables).
  virtual void EmptyTable() = 0;
  // Closes, renames, and sets TableName (10839 inside a transaction, not
  // for temporary tables; 10151 not found).
  virtual void RenameTable(std::u16string_view newTableName) = 0;
  // Here renames the field in FieldDefs: 30345 "Field '%s' not found",
  // 30346 "Cannot rename field '%s'. Field '%s' already exists". The
  // implementation renames the stored field (11165 inside a transaction, not
  // for temporary tables; 11166 not found).
  virtual void RenameField(std::u16string_view fieldName, std::u16string_view newFieldName);
  // Copies every readable record of a damaged disk table into a new table
  // (named GenerateUniqueName(TableName + "_REPAIRED_"), in newSession's
  // database when given) with the same fields, indexes and constraints
  // (the foreign keys handed to constraintDefs when given), then gives it
  // the table's name. Memory and temporary tables: true at once. Not
  // exclusive: 11165 "Error - table '%s' is not opened in exclusive mode".
  // A table that cannot be opened, or a copy that cannot be created: false.
  // Problems go to log, each line ending in CR LF. Without newSession the
  // damaged table is deleted only when every record was copied; otherwise
  // it is kept under GenerateUniqueName(TableName + "_DAMAGED_"), the log
  // says so, and the result is false. With newSession it stays where it is.
  // The body here (cursor/table_repair.h) works through the other operations.
  virtual bool RepairTable(std::string& log, TADLBaseSession* newSession, TADLConstraintDefs* constraintDefs);
  // Need the table open (11582 / 11484 "Table not found, table name = %s")
  // and exclusive (11583 / 11486).
  virtual void AddForeignKey(const TADLConstraintDefForeignKey& constraintDef) = 0;
  virtual void DeleteConstraint(std::u16string_view name, bool cascade, bool fkPartialDelete) = 0;
  // Replaces the table the stream holds (TableName for a temporary table),
  // deleting one of that name first; TableName ends as the loaded name.
  // 10154 when no table object can be made.
  virtual void LoadTableFromStream(rtl::TStream& stream) = 0;
  // Closes the table afterwards unless doNotCloseTable. 11762 without a
  // session, 11761 without a database object, 10154 unknown table.
  virtual void SaveTableToStream(rtl::TStream& stream, TADLCompressionAlgorithm compressionAlgorithm,
                                 uint8_t compressionMode, int32_t blockSize, bool skipCheckIsTableOpened,
                                 bool doNotCloseTable) = 0;
  // An SQL script that recreates the table.
  virtual std::u16string ExportTableToSQL(const TADLTableExportOptions& options) = 0;

  // ---- Opening and closing -------------------------------------------
  // Rebuilds FieldDefs, VisibleFieldDefs and ConstraintDefs from the table
  // (AssignFieldDefs, AssignConstraintDefs).
  virtual void InternalInitFieldDefs() = 0;
  // Opens the table (each list may be nullptr); nothing for a view or an
  // open cursor. A memory table that does not exist is created from the
  // given definitions; in design mode one whose definitions differ and that
  // holds no records is recreated. Afterwards: before the first record, new
  // BLOB-stream list and record bitmap, IsOpen (SetOpenState). 12434 "Table
  // '%s' does not exist".
  virtual void OpenTableByFieldDefs(TADLFieldDefs* fieldDefs, TADLIndexDefs* indexDefs,
                                    TADLConstraintDefs* constraintDefs) = 0;
  // Refreshes the copies of the definitions of an open cursor; empty here.
  virtual void UpdateTableDefinitions() {}
  // Releases the table and frees what the open table needed
  // (ClearOpenState). Safe on a closed cursor.
  virtual void CloseTable() = 0;

  // ---- Records -------------------------------------------------------
  // Every field NULL; in insert mode on a table that is not temporary, the
  // fields' defaults.
  virtual void InternalInitRecord(uint8_t* recordBuffer, bool insertMode);
  // Moves (grmCurrent stays) and fills CurrentRecordBuffer, updating
  // CurrentRecordID and the end flags; never raises. On grrOK then
  // GetCalcFieldsAndBookMarkData(false).
  virtual TADLGetRecordResult GetRecordBuffer(TADLGetRecordMode getRecordMode) = 0;
  // Whether the record at CurrentRecordID still exists for this session.
  virtual bool IsRecordExists() = 0;
  // Records visible through filters and range.
  virtual int64_t GetRecordCount() = 0;
  int64_t RecordCount() { return GetRecordCount(); }
  // Record numbers count from 1 in the cursor's order; -1 off the records.
  // SetRecNo only sets CurrentRecordID (a number past the count: the last).
  virtual void SetRecNo(int64_t value) = 0;
  virtual int64_t GetRecNo() = 0;
  // With a filter applied and an owning dataset, the filters are dropped
  // and the dataset sets them again; then, unless a current, next or prior
  // record can be read, the cursor goes before the first record.
  virtual void InternalRefresh();
  virtual void InternalInsert() {}
  // Edits (-9 on a temporary table), cancels (-11) and deletes (-10, -3)
  // report in ErrorCode; a post gives 0, -1 ("Error adding record, table
  // name = %s, InMemory = %s, Temporary = %s"), -2 ("Error updating
  // record: ") or -8. An update and a delete take the record id from the
  // buffer's bookmark; an insert stamps the new id with flag 3.
  virtual void InternalEdit() = 0;
  virtual void InternalCancel(bool toInsert) = 0;
  virtual void InternalPost(bool toInsert) = 0;
  virtual void InternalDelete() = 0;
  virtual void DeleteVisibleRecords() = 0;
  virtual void UpdateVisibleRecords(const TADLWideStringList& fieldNames, std::span<const TADLVariant* const> values,
                                    bool skipFKCheck) = 0;

  // ---- Indexes -------------------------------------------------------
  // Here IndexDefs; the implementation refreshes them first. nullptr when
  // closed. Read-only: they may be shared (EditIndexDefs).
  virtual const TADLIndexDefs* GetIndexDefs() { return FDefinitions.IndexDefs.Get(); }
  const TADLIndexDefs* IndexDefs() { return GetIndexDefs(); }
  // GetIndexDefs as the cursor's own writable copy; nullptr when closed.
  TADLIndexDefs* EditIndexDefs();
  // 20022 "Cannot create index '%s'. Index already exists"; refreshes the
  // copies of the definitions.
  virtual void AddIndex(const TADLIndexDef& indexDef) = 0;
  // 20021 "Cannot delete index '%s'. Index not found".
  virtual void DeleteIndex(std::u16string_view name) = 0;
  virtual void DeleteAllIndexes() = 0;
  // The name of an index serving these columns (TADLIndexDefs::FindIndex),
  // empty when none.
  virtual std::u16string FindIndex(const TADLWideStringList* fieldNamesList, const TADLWideStringList* ascDescList,
                                   const TADLWideStringList* caseSensitivityList) = 0;
  // False without a table.
  virtual bool IsTemporaryTable() = 0;
  virtual bool IsMemoryTable() = 0;

  // ---- Filters, ranges, search -------------------------------------
  // Marks the record bitmap out of date.
  virtual void DisableRecordBitmap() = 0;
  // Replaces VisibleFieldDefs by copies of the named fields (by name hash:
  // the name a field is shown by, else its stored name), renamed to their
  // alias unless it is empty: 10321 "Error - different
  // lists length. L1 = %d, L2 = %d", 10322 "No fields were specified while
  // setting projection", 10323 "Cannot find field %s".
  virtual void ApplyProjection(const TADLWideStringList& fieldNamesList, const TADLWideStringList& aliasList) = 0;
  // A new dataset filter parsed from filterText; disables the bitmap.
  virtual void ActivateFilters(std::u16string_view filterText, bool caseInsensitive, bool partialKey) = 0;
  // Drops the dataset filter unless an SQL filter is set.
  virtual void DeactivateFilters() = 0;
  // Moves to the first record matching the ';'-separated fields and values.
  virtual bool Locate(std::u16string_view keyFields, const rtl::Variant& keyValues, bool caseInsensitive,
                      bool partialKey) = 0;
  // Searches the selected index for KeyBuffer's KeyFieldCount fields.
  virtual bool FindKey(TADLSearchCondition searchCondition) = 0;
  virtual void ResetRange() = 0;
  // The buffers stay the caller's; disables the bitmap.
  virtual void ApplyRange(uint8_t* startBuffer, uint8_t* endBuffer, int32_t startKeyFieldCount,
                          int32_t endKeyFieldCount, bool startExclusive, bool endExclusive) = 0;
  // Installs a query's WHERE expression, bound to this cursor; the cursor
  // owns it until the table closes.
  virtual void SetSQLFilter(std::unique_ptr<TADLExpressionBase> filterExpr) = 0;

  // ---- BLOB streams --------------------------------------------------
  // A stream on the BLOB of visible field fieldNo of the current record,
  // kept in BLOBStreams: 10110 "Invalid field number - FieldNo = %d,
  // FieldCount = %d", 10113 "Nil pointer occured" when the cursor has no
  // stream list (closed), 10115 "BLOB field already opened. FieldNo = %d,
  // FieldName = %s" (the stored field) when a write or read-write stream of
  // that field is open and so is the new one. Readers never conflict.
  virtual TADLStream* InternalCreateBlobStream(bool toInsert, int32_t fieldNo, TADLBLOBOpenMode openMode);
  // Closes every stream of visible field fieldNo in list order, each write
  // or read-write one first written into the record buffer (10118 bad
  // field, 10119 no list).
  virtual void InternalCloseBLOB(int32_t fieldNo);
  // Closes every stream, or only the write and read-write ones, unwritten.
  virtual void ClearBLOBStreams(bool writeOnly);
  // The whole new value of visible BLOB field fieldNo of the current
  // record, as a write stream written with bytes and closed leaves it (NULL
  // when empty), without the stream where the storage can: 10110, 10113
  // and 10115 as InternalCreateBlobStream raises them.
  void WriteBLOBValue(int32_t fieldNo, std::span<const uint8_t> bytes);

  // ---- Autoinc, table state, locks ---------------------------------
  virtual int64_t LastAutoincValue(int32_t fieldNo) = 0;
  virtual void SetLastAutoincValue(int64_t value, int32_t fieldNo) = 0;
  virtual TADLTableState GetTableState() = 0;
  // The table lock for reading or writing for the cursor's session (11892
  // when it cannot be had); only the table lock stays held.
  virtual void LockTable(bool writeMode) = 0;
  virtual void UnlockTable(bool writeMode) = 0;

  // ---- Field access --------------------------------------------------
  // Visible field fieldNo of recordBuffer into a dataset field buffer
  // (record/record_buffer.h); false when NULL. 10005 for a bad fieldNo.
  bool GetFieldData(int32_t fieldNo, void* buffer, const uint8_t* recordBuffer) const;
  // Whether visible field fieldNo of recordBuffer (not nil) is NULL, as
  // GetFieldData without a buffer tells it. 10005.
  // Inline: the grid asks it of every field of every row.
  bool IsFieldNull(int32_t fieldNo, const uint8_t* recordBuffer) const {
    ADL_ASSERT(recordBuffer != nullptr);
    int32_t stored = 0;
    ResolveField(fieldNo, false, 10005, 10005, &stored);
    return NullFlag(recordBuffer, stored);
  }
  // The reverse; a nil buffer makes the field NULL. 10006.
  void SetFieldData(int32_t fieldNo, const void* buffer, uint8_t* recordBuffer) const;
  // The BLOB of stored field fieldNo (counting in FieldDefs) of the current
  // record: NULL of the field's type when empty, else its bytes, with the
  // zero terminator of either text width behind them (not counted in
  // DataSize, as for every BLOB value). Other streams of the field stay
  // open.
  void GetBLOBValue(TADLVariant& value, int32_t fieldNo);
  // Visible BLOB field fieldNo of the current record buffer handed to take
  // as the storage holds it, without a stream (take not called for NULL);
  // false (take not called) when only a stream reads it. 10110 for a bad
  // fieldNo.
  bool ReadBLOBBytes(int32_t fieldNo, const TADLBLOBBytesSink& take);
  // The same for stored field fieldNo (counting in FieldDefs, not checked)
  // of a record not NULL in that field, as a filter reads it per row.
  bool ReadStoredBLOBBytes(int32_t fieldNo, const TADLBLOBBytesSink& take) { return ReadStoredBLOB(fieldNo, take); }
  // A field of CurrentRecordBuffer: with directAccess fieldNo counts in
  // FieldDefs (10317), else in VisibleFieldDefs (10737). NULL gives a null
  // value of the field's storage type; a BLOB is read whole; other fields take the bytes
  // at MemoryOffset, copied with copyFlag, else linked to the buffer.
  void GetFieldValue(TADLVariant& value, int32_t fieldNo, bool directAccess, bool copyFlag);
  // Field fieldNo of record, numbered as GetFieldValue counts, where it
  // lies: its definition, and the bytes GetFieldValue takes for a field
  // other than a BLOB (no data for NULL); its stored number when asked.
  const TADLFieldDef& FieldValueBytes(int32_t fieldNo, bool directAccess, uint8_t* record,
                                      std::span<uint8_t>& bytes, int32_t* storedFieldNo = nullptr) const;
  // The same, but a text's bytes run to the field's end, its value ending
  // at its first zero character: for a reader that measures it anyway.
  const TADLFieldDef& FieldBytes(int32_t fieldNo, bool directAccess, uint8_t* record,
                                 std::span<uint8_t>& bytes, int32_t* storedFieldNo = nullptr) const;
  // Writes value into recordBuffer (nullptr: CurrentRecordBuffer),
  // numbered as GetFieldValue (10318, 10738). A NULL value sets the null
  // bit; a BLOB field is refused (11589 direct, 11591 visible); otherwise
  // the value, cast to the field's type, takes at most MemoryDataSize bytes
  // (a character field keeping its terminator). value is left unchanged.
  void SetFieldValue(const TADLVariant& value, int32_t fieldNo, bool directAccess, uint8_t* recordBuffer);
  // Reads one 32-bit FieldNoReference per visible field (11186).
  void ReceiveFieldNoReferences(rtl::TStream& stream);

  // ---- Record buffers and position ---------------------------------
  // A view of the part every buffer of this cursor holds, record or key
  // buffer: its first KeyBufferSize bytes (bitmap, fields, record id). A
  // nil buffer gives a view without bytes.
  TADLRecordView RecordView(uint8_t* buffer) const;
  TADLConstRecordView RecordView(const uint8_t* buffer) const;
  // RecordBufferSize bytes from the engine memory manager, not cleared;
  // the first call also makes the scratch buffer. The caller frees it.
  uint8_t* AllocateRecordBuffer();
  void FreeRecordBuffer(uint8_t*& buffer);
  uint8_t* AllocateKeyRecordBuffer();  // KeyBufferSize bytes
  // KeyBufferSize zero bytes, then every field NULL.
  void InternalInitKeyBuffer(uint8_t* recordBuffer);
  void InternalFirst();
  void InternalLast();
  TADLSavedPosition SavePosition() const;
  void RestorePosition(const TADLSavedPosition& position);
  // Writes CurrentRecordID and the bookmark flag (inserted or stored) into
  // CurrentRecordBuffer, then lets the dataset compute its calculated
  // fields for it.
  void GetCalcFieldsAndBookMarkData(bool insert);
  // DiskOffset + DiskDataSize of the last field; 11625 "Error creating
  // table - no fields were specified" without fields.
  int32_t GetDiskRecordSize() const;

  bool IsIndexApplied() const { return FIndex.IndexID != -1; }
  bool IsFilterApplied() const;
  bool IsRangeApplied() const { return FRange.StartBuffer != nullptr || FRange.EndBuffer != nullptr; }
  bool IsViewRestricted() const { return IsFilterApplied() || IsRangeApplied(); }
  // Asks the dataset, when there is one, to refresh its index definitions.
  void UpdateIndexDefinitions();
  // The rules the cursor's parts keep (ADL_ASSERT): an open cursor has its
  // definitions and BLOB-stream list; the record-buffer figures are those
  // of FieldDefs, RecordBufferSize at least RecordSize; every visible field
  // names a stored one; every open BLOB stream belongs to a stored BLOB
  // field.
  void CheckInvariants() const;

  // ---- Properties ----------------------------------------------------
  const std::u16string& TableName() const { return FTable.TableName; }
  void SetTableName(std::u16string_view value) { FTable.TableName = value; }
  const std::u16string& Comment() const { return FTable.Comment; }
  void SetComment(std::u16string_view value) { FTable.Comment = value; }
  TADLBaseSession* Session() const { return FTable.Session; }
  void SetSession(TADLBaseSession* value) { FTable.Session = value; }
  const std::u16string& IndexName() const { return FIndex.IndexName; }
  // IndexID becomes the ObjectID of the index of that name, -1 when there
  // is none (not an error).
  void SetIndexName(std::u16string_view value);
  int32_t IndexID() const { return FIndex.IndexID; }
  bool IsOpen() const { return FIsOpen; }
  bool CaseInsensitive() const { return FCaseInsensitive; }
  virtual void SetCaseInsensitive(bool value) { FCaseInsensitive = value; }
  TADLCursorFlags& Flags() { return FFlags; }
  const TADLCursorFlags& Flags() const { return FFlags; }
  // Set on the result cursor of a view's query.
  TADLCursorView& View() { return FView; }
  const TADLCursorView& View() const { return FView; }
  int32_t ErrorCode() const { return FLastError.ErrorCode; }
  // The implementation sets it in every edit, cancel, post and delete; the
  // table engine sets CursorConstraintFailed during a post.
  void SetErrorCode(int32_t value) { FLastError.ErrorCode = value; }
  // Also the text of a read that answered grrError (set by the table
  // engine, which does not raise there).
  void SetErrorMessage(std::u16string_view value) { FLastError.ErrorMessage = value; }
  const std::u16string& ErrorMessage() const { return FLastError.ErrorMessage; }
  // The exception behind a read that answered grrError (its text is the
  // ErrorMessage), kept so that a caller that raises raises it with its own
  // code; nullptr when the read failed without one or has not failed.
  void SetReadFailure(std::exception_ptr failure) { FLastError.ReadFailure = std::move(failure); }
  void RaiseReadFailure() const {
    if (FLastError.ReadFailure) std::rethrow_exception(FLastError.ReadFailure);
  }

  // Definitions, BLOB streams and filters: nullptr while closed. The
  // definitions may be shared with the table's other cursors
  // (shared_definitions.h): these are for reading, whatever the lists'
  // const-ness lets through; a change goes through the Edit accessors,
  // which give the cursor a copy of its own first.
  const TADLFieldDefs* FieldDefs() const { return FDefinitions.FieldDefs.Get(); }
  const TADLFieldDefs* VisibleFieldDefs() const { return FDefinitions.VisibleFieldDefs.Get(); }
  const TADLConstraintDefs* ConstraintDefs() const { return FDefinitions.ConstraintDefs.Get(); }
  // The shared set all four lists are now taken from, unchanged; nullptr
  // when any of them is the cursor's own or from another set (a projection,
  // an edit, indexes refreshed after the fields). The set's lists are never
  // written, so what is derived from it holds for this cursor's lists.
  const TADLSharedTableDefinitions* SharedDefinitionsInUse() const;
  // The same lists held past the cursor's life, while they are shared.
  std::shared_ptr<const TADLFieldDefs> SharedVisibleFieldDefs() const { return FDefinitions.VisibleFieldDefs.Shared(); }
  std::shared_ptr<const TADLConstraintDefs> SharedConstraintDefs() const { return FDefinitions.ConstraintDefs.Shared(); }
  TADLFieldDefs* EditFieldDefs();
  TADLFieldDefs* EditVisibleFieldDefs();
  TADLConstraintDefs* EditConstraintDefs();
  std::vector<TADLCursorBLOBStream>* BLOBStreams() { return FBLOBStreams ? &*FBLOBStreams : nullptr; }
  TADLRecordBitmapBase* RecordBitmap() const { return FFilters.RecordBitmap.get(); }
  // The dataset's filter and a query's WHERE filter; nullptr when none.
  TADLExpressionBase* FilterExpression() const { return FFilters.FilterExpression.get(); }
  TADLExpressionBase* SQLFilterExpression() const { return FFilters.SQLFilterExpression.get(); }

  int32_t RecordBufferSize() const { return FBuffers.Layout.RecordBufferSize; }
  // The dataset enlarges it by its calculated fields.
  void SetRecordBufferSize(int32_t value) { FBuffers.Layout.RecordBufferSize = value; }
  int32_t RecordSize() const { return FBuffers.Layout.RecordSize; }
  int32_t FieldValuesOffset() const { return FBuffers.Layout.FieldValuesOffset; }
  int32_t CalculatedFieldsOffset() const { return FBuffers.Layout.CalculatedFieldsOffset; }
  int32_t BookmarkOffset() const { return FBuffers.Layout.BookmarkOffset; }
  int32_t KeyOffset() const { return FBuffers.Layout.KeyOffset; }
  int32_t KeyBufferSize() const { return FBuffers.Layout.KeyBufferSize; }
  // The key FindKey searches for and the number of its fields in use.
  int32_t KeyFieldCount() const { return FBuffers.KeyFieldCount; }
  void SetKeyFieldCount(int32_t value) { FBuffers.KeyFieldCount = value; }
  uint8_t* KeyBuffer() const { return FBuffers.KeyBuffer; }
  void SetKeyBuffer(uint8_t* value) { FBuffers.KeyBuffer = value; }
  uint8_t* RangeStartBuffer() const { return FRange.StartBuffer; }
  uint8_t* RangeEndBuffer() const { return FRange.EndBuffer; }
  bool RangeStartExclusive() const { return FRange.StartExclusive; }
  bool RangeEndExclusive() const { return FRange.EndExclusive; }
  int32_t RangeStartKeyFieldCount() const { return FRange.StartKeyFieldCount; }
  int32_t RangeEndKeyFieldCount() const { return FRange.EndKeyFieldCount; }
  uint8_t* TempRecordBuffer() const { return FBuffers.TempRecordBuffer.Data(); }
  // The buffer reads fill and posts take; the dataset points it at its own.
  uint8_t* CurrentRecordBuffer() const { return FBuffers.CurrentRecordBuffer; }
  void SetCurrentRecordBuffer(uint8_t* value) { FBuffers.CurrentRecordBuffer = value; }
  // The old contents while a record is edited.
  uint8_t* EditRecordBuffer() const { return FBuffers.EditRecordBuffer; }
  void SetEditRecordBuffer(uint8_t* value) { FBuffers.EditRecordBuffer = value; }

  TADLRecordID CurrentRecordID;
  bool FirstPosition = false;  // before the first record
  bool LastPosition = false;   // after the last record
  // The owning dataset's record filter; empty when it has none.
  TADLFilterRecordEvent FilterRecord;
  // The owning dataset, nullptr for a cursor of the engine's own.
  TADLCursorDataset* Dataset = nullptr;

protected:
  // The BLOB streams of the storage: a new stream on stored field fieldNo
  // of the current record, and writing a write-mode stream back into the
  // current record buffer.
  virtual std::unique_ptr<TADLStream> CreateBLOBStream(bool toInsert, int32_t fieldNo,
                                                       TADLBLOBOpenMode openMode) = 0;
  virtual void WriteBLOBStreamToRecordBuffer(int32_t fieldNo, TADLStream& stream) = 0;
  // The storage's write of a whole value of stored field fieldNo (see
  // WriteBLOBValue); by default a write stream written and written back.
  virtual void WriteStoredBLOB(int32_t fieldNo, std::span<const uint8_t> bytes);
  // The storage's read of stored BLOB field fieldNo without a stream (see
  // ReadBLOBBytes); none by default.
  virtual bool ReadStoredBLOB(int32_t fieldNo, const TADLBLOBBytesSink& take) {
    static_cast<void>(fieldNo);
    static_cast<void>(take);
    return false;
  }

  // The cursor's copies of the table's definitions. AssignFieldDefs
  // computes the field offsets and the record-buffer figures and, unless a
  // projection is being set, makes VisibleFieldDefs the same fields with
  // FieldNoReference = position.
  void AssignFieldDefs(const TADLFieldDefs& fieldDefs);
  void AssignIndexDefs(const TADLIndexDefs& indexDefs);
  void AssignConstraintDefs(const TADLConstraintDefs& constraintDefs);
  // The same from a table's shared set, without copying: FieldDefs and
  // (unless a projection is being set) VisibleFieldDefs; the indexes; the
  // constraints.
  void ShareFieldDefs(const TADLSharedTableDefinitions& definitions);
  void ShareIndexDefs(const TADLSharedTableDefinitions& definitions);
  void ShareConstraintDefs(const TADLSharedTableDefinitions& definitions);
  // Grow with every assignment or share of the list (not with the copy an
  // Edit accessor makes): whether the list was replaced since.
  uint64_t IndexDefsAssignments() const { return FDefinitions.IndexDefs.Assignments(); }
  uint64_t ConstraintDefsAssignments() const { return FDefinitions.ConstraintDefs.Assignments(); }
  // Opening: before the first record, a new BLOB-stream list, the table
  // engine's record bitmap, IsOpen.
  void SetOpenState(std::unique_ptr<TADLRecordBitmapBase> recordBitmap);
  // Closing: frees the scratch buffer, the record bitmap, both filter
  // expressions, the definitions (VisibleFieldDefs stays while a projection
  // is being set) and every BLOB stream with the list; IsOpen false.
  void ClearOpenState();
  void SetFilterExpression(std::unique_ptr<TADLExpressionBase> value) { FFilters.FilterExpression = std::move(value); }
  void SetSQLFilterExpression(std::unique_ptr<TADLExpressionBase> value) {
    FFilters.SQLFilterExpression = std::move(value);
  }
  void SetRange(const TADLCursorRange& value) { FRange = value; }

private:
  struct TTable {
    std::u16string TableName;
    std::u16string Comment;
    TADLBaseSession* Session = nullptr;
  };
  // IndexID follows IndexName (SetIndexName).
  struct TSelectedIndex {
    std::u16string IndexName;
    int32_t IndexID = -1;
  };
  // Exist while the table is open (VisibleFieldDefs also while a projection
  // is being set).
  struct TDefinitions {
    TADLCopyOnWriteDefs<TADLFieldDefs> FieldDefs;
    TADLCopyOnWriteDefs<TADLFieldDefs> VisibleFieldDefs;
    TADLCopyOnWriteDefs<TADLIndexDefs> IndexDefs;
    TADLCopyOnWriteDefs<TADLConstraintDefs> ConstraintDefs;
  };
  // Layout holds the figures of FieldDefs. Only TempRecordBuffer is the
  // cursor's own (from the engine memory manager); the others belong to
  // whoever allocated them.
  struct TRecordBuffers {
    TADLRecordBufferLayout Layout;
    TADLMemoryBlock TempRecordBuffer;
    uint8_t* CurrentRecordBuffer = nullptr;
    uint8_t* EditRecordBuffer = nullptr;
    uint8_t* KeyBuffer = nullptr;
    int32_t KeyFieldCount = 0;
  };
  struct TFilters {
    std::unique_ptr<TADLExpressionBase> FilterExpression;
    std::unique_ptr<TADLExpressionBase> SQLFilterExpression;
    std::unique_ptr<TADLRecordBitmapBase> RecordBitmap;
  };
  struct TLastError {
    int32_t ErrorCode = 0;
    std::u16string ErrorMessage;
    std::exception_ptr ReadFailure;
  };

  // Visible field i's stored number and definition; a nil Def for a field
  // that maps to no stored one. Looked up once per column, and again when
  // either definition list changes (ChangeCount) or is replaced
  // (ForgetResolvedFields).
  struct TResolvedField {
    int32_t StoredFieldNo = -1;
    const TADLFieldDef* Def = nullptr;
  };
  struct TFieldResolution {
    std::vector<TResolvedField> Fields;
    uint64_t FieldDefsChange = 0;
    uint64_t VisibleChange = 0;
  };

  // The definition of visible (or, with direct, stored) field fieldNo.
  // Inline: every field read of a row comes here; a visible field already
  // looked up under the same definitions is taken from FResolution.
  const TADLFieldDef& ResolveField(int32_t fieldNo, bool direct, int32_t directCode, int32_t visibleCode,
                                   int32_t* storedFieldNo) const {
    const std::vector<TResolvedField>& fields = FResolution.Fields;
    if (!direct && fieldNo >= 0 && static_cast<std::size_t>(fieldNo) < fields.size() &&
        fields[static_cast<std::size_t>(fieldNo)].Def != nullptr &&
        FResolution.FieldDefsChange == FDefinitions.FieldDefs.Get()->ChangeCount() &&
        FResolution.VisibleChange == FDefinitions.VisibleFieldDefs.Get()->ChangeCount()) {
      *storedFieldNo = fields[static_cast<std::size_t>(fieldNo)].StoredFieldNo;
      return *fields[static_cast<std::size_t>(fieldNo)].Def;
    }
    return ResolveFieldChecked(fieldNo, direct, directCode, visibleCode, storedFieldNo);
  }
  // ResolveField's full path: looks the visible fields up again when the
  // definitions changed, and raises directCode / visibleCode for a bad
  // fieldNo.
  const TADLFieldDef& ResolveFieldChecked(int32_t fieldNo, bool direct, int32_t directCode, int32_t visibleCode,
                                          int32_t* storedFieldNo) const;
  // The resolved visible field fieldNo; nil when the lists are missing or
  // the field is invalid, which the checked path then reports.
  const TResolvedField* ResolvedVisibleField(int32_t fieldNo) const;
  void ForgetResolvedFields() const { FResolution.Fields.clear(); }
  // Visible field fieldNo mapped to its stored number.
  int32_t StoredBLOBFieldNo(int32_t fieldNo, int32_t invalidCode) const;
  TADLStream* OpenBLOBStream(bool toInsert, int32_t storedFieldNo, TADLBLOBOpenMode openMode);
  // 10113 without a stream list, 10115 while a write or read-write stream
  // of stored field storedFieldNo is open.
  void CheckBLOBWritable(int32_t storedFieldNo) const;
  // Drops one read stream of the list, leaving the field's others open.
  void ReleaseBLOBStream(const TADLStream* stream);


  TTable FTable;
  TSelectedIndex FIndex;
  TADLCursorFlags FFlags;
  TADLCursorView FView;
  bool FIsOpen = false;
  bool FCaseInsensitive = false;
  TDefinitions FDefinitions;
  // The set last shared into FDefinitions (SharedDefinitionsInUse).
  std::shared_ptr<const TADLSharedTableDefinitions> FSharedSet;
  TRecordBuffers FBuffers;
  TADLCursorRange FRange;
  TFilters FFilters;
  TLastError FLastError;
  std::optional<std::vector<TADLCursorBLOBStream>> FBLOBStreams;
  // A cache of ResolveField's lookups, filled by the reads.
  mutable TFieldResolution FResolution;
};

}  // namespace adl
