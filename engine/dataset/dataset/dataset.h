// TADLDataSet: the engine's dataset component. It keeps no rows of its own:
// every record operation of the dataset framework goes to an engine cursor
// (core/cursor/cursor.h), which reads records straight into the framework's
// buffers. Descendants (the table and query components) decide which cursor
// CreateHandle opens; the SQL processor reads and changes data through it.
//
// Record buffers are the cursor's (record/record_buffer.h) with the
// framework's calculated-field area appended at CalculatedFieldsOffset. A
// bookmark is the 6-byte record id (bookmark size 7). Field values move
// through the conversion tables of field_conversion.h; calculated fields
// keep a has-value byte and their value in the calculated-field area.
//
// The dataset reaches its database component through the session named by
// SessionName, holding it while any database reference flag (0..15) is set;
// flag 0 while the cursor is open. It owns the cursor unless the cursor came
// in as an external handle (a projection reopening it), its definitions and
// its key buffers; it does not own the database component. Used by one
// thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/cursor/owner_dataset.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/record/record_id.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/dataset/dataset_registry.h"
#include "engine/dataset/dataset/field_conversion.h"
#include "engine/dataset/definitions/adv_field_defs.h"
#include "engine/dataset/definitions/dataset_definitions.h"
#include "engine/dataset/definitions/foreign_key_defs.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/db/defs/index_defs.h"

namespace adl {

class TADLBaseSession;
class TADLCursor;
class TADLDatabase;
class TADLExpressionBase;
class TADLSession;
class TADLStream;
class TADLVariant;
class TADLWideStringList;

enum TADLKeyBufferKind { kbLookup, kbRangeStart, kbRangeEnd, kbCurRangeStart, kbCurRangeEnd, kbSave };

class TADLDataSet : public rtl::TDataSet, public TADLCursorDataset, public TADLRegisteredDataSet {
public:
  explicit TADLDataSet(rtl::TComponent* owner);
  ~TADLDataSet() override;
  const char* ClassName() const override { return "TADLDataSet"; }

  // ---- The cursor and the database ------------------------------------
  TADLCursor* Handle() const override { return FHandle; }
  TADLDatabase* Database() const { return FDatabase; }
  // The framework's Close; the database component closes its datasets so.
  void Disconnect() override;
  // Sets or clears one database reference flag: the first flag set opens
  // the database through the session (11245 "Cannot open database '%s'"
  // when none comes back), clearing the last one releases it.
  virtual void SetDBFlag(int32_t flag, bool value);
  bool DBFlag(int32_t flag) const { return (FDBFlags & (1u << flag)) != 0; }
  // The database component by DatabaseName, InMemory and Temporary, opened
  // through the session SessionName names (20002 for an unknown session).
  TADLDatabase* OpenDatabase();
  void CloseDatabase(TADLDatabase* database);
  TADLBaseSession* GetBaseSession() const;
  // Stops using the cursor without freeing it: the caller takes it (nullptr
  // when the dataset did not own it). Used when an operator tree owns it.
  std::unique_ptr<TADLCursor> ResetHandle();
  TADLRecordID GetCurrentRecordID() const;  // 11352 without cursor

  // ---- Binding properties ----------------------------------------------
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(std::string_view value);
  // Stores the name without checks or notification.
  void ChangeCurrentDatabaseName(std::string_view value) { FDatabaseName = value; }
  const std::string& SessionName() const override { return FSessionName; }
  void SetSessionName(std::string_view value) override;
  bool InMemory() const { return FInMemory; }
  void SetInMemory(bool value);
  bool Temporary() const { return FTemporary; }
  // The table component binds a temporary table to its thread's database.
  virtual void SetTemporary(bool value) { FTemporary = value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool CaseInsensitive() const { return FCaseInsensitive; }
  void SetCaseInsensitive(bool value) override;
  bool IsTable() const { return FIsTable; }
  void SetIsTable(bool value) { FIsTable = value; }
  // Whether FieldDefs and IndexDefs are kept with the component.
  bool StoreDefs() const { return FStoreDefs; }
  void SetStoreDefs(bool value) { FStoreDefs = value; }
  // The table component's repair mode, handed to the cursors it opens.
  bool Repair() const { return FRepair; }
  void SetRepair(bool value) { FRepair = value; }
  bool ValuesChangedByEventHandler() const { return FValuesChangedByEventHandler; }
  // The Sender of the record events: the dataset itself unless set.
  TADLDataSet* LogComponent() const { return FLogComponent != nullptr ? FLogComponent : const_cast<TADLDataSet*>(this); }
  void SetLogComponent(TADLDataSet* value) { FLogComponent = value; }
  // Whether the database component has that record-event handler (false
  // without database).
  bool IsBeforeUpdateRecordAssigned() const { return FDatabase != nullptr && FDatabase->BeforeUpdateRecord() != nullptr; }
  bool IsAfterUpdateRecordAssigned() const { return FDatabase != nullptr && FDatabase->AfterUpdateRecord() != nullptr; }
  bool IsBeforeDeleteRecordAssigned() const { return FDatabase != nullptr && FDatabase->BeforeDeleteRecord() != nullptr; }
  bool IsAfterDeleteRecordAssigned() const { return FDatabase != nullptr && FDatabase->AfterDeleteRecord() != nullptr; }
  // The database component's session, else the session SessionName names,
  // else the default session.
  TADLSession* DBSession() const;

  // ---- Definitions -------------------------------------------------------
  const TADLAdvFieldDefs& AdvFieldDefs() const { return FAdvFieldDefs.Get(); }
  const TADLIndexDefs& AdvIndexDefs() const { return FAdvIndexDefs.Get(); }
  const TADLForeignKeyDefs& ForeignKeyDefs() const { return FForeignKeyDefs.Get(); }
  // The foreign keys CreateTable adds, for those who fill them.
  TADLForeignKeyDefs& EditForeignKeyDefs() {
    TakeRestructureCopies();
    return FForeignKeyDefs.Edit();
  }
  rtl::TIndexDefs& IndexDefs() {
    TakeRestructureIndexCopy();
    TakeIndexDefsCopy();
    return FIndexDefs;
  }
  const rtl::TIndexDefs& IndexDefs() const {
    TakeIndexDefsCopy();
    return FIndexDefs;
  }
  void GetTableDefinitions(TADLCursor* cursor);
  void UpdateIndexDefinitions(TADLCursor& cursor) override;
  void ClearDefinitions();
  // Copies Source's advanced field, index and foreign-key definitions.
  void AssignDefinitions(const TADLDataSet& source);
  // The engine's definitions of the open table as last read, and the copies
  // of the structure a restructuring edits.
  const TADLFieldDefs& EngineFieldDefs() {
    TakeEngineCopies();
    return FADLFieldDefs;
  }
  const TADLConstraintDefs& EngineConstraintDefs() {
    TakeEngineCopies();
    return FADLConstraintDefs;
  }
  rtl::TIndexDefs& RestructureIndexDefs() {
    TakeRestructureIndexCopy();
    return FRestructureIndexDefs;
  }
  TADLAdvFieldDefs& RestructureFieldDefs() {
    TakeRestructureCopies();
    return FRestructureFieldDefs.Edit();
  }
  TADLForeignKeyDefs& RestructureForeignKeyDefs() {
    TakeRestructureCopies();
    return FRestructureForeignKeyDefs.Edit();
  }
  // Dest := Source, with each index's case-insensitive and descending
  // field lists.
  static void IndexDefsAssign(const rtl::TIndexDefs& source, rtl::TIndexDefs& dest);

  // ---- Record buffers and position -------------------------------------
  // The buffer of the framework's current state (browse: the active one,
  // nil when empty; edit, insert; set-key; calc-fields; filter). Browsing
  // is answered inline: the grid and a result's fill ask for every value.
  uint8_t* GetActiveRecordBuffer() const {
    if (FHandle != nullptr && State() == rtl::dsBrowse) return IsEmpty() ? nullptr : ActiveBuffer();
    return StateRecordBuffer();
  }
  void ClearAndGetCalcFields(uint8_t* recordBuffer) override;
  void SetRecNo(int value) override;
  bool BookmarkValid(const rtl::TBookmark& bookmark) override;
  // A bookmark of a deleted record counts as number -1.
  int CompareBookmarks(const rtl::TBookmark& bookmark1, const rtl::TBookmark& bookmark2) override;
  // Moves to the record Source stands on: same database and table only.
  void GotoCurrent(TADLDataSet& source);
  // Positions the cursor on the record a bookmark names (the framework's
  // buffers do not follow); public for the SQL processor.
  void InternalGotoBookmark(const uint8_t* bookmark) override;
  bool GetCurrentRecord(rtl::TRecordBuffer buffer) override;
  // For the table component: selects the index (the range is reset and the
  // record bitmap switched off first); whether one is in use (10381); and
  // dropping the range the cursor was given, true when one had been set
  // (10287; nothing with an SQL filter).
  void SwitchToIndex(std::u16string_view indexName);
  bool IsIndexActive() const;
  bool ResetCursorRange();
  int32_t KeySize() const { return FKeySize; }
  int32_t IndexFieldCount() const { return FIndexFieldCount; }
  // The six buffers come with the first use on an open cursor: most opens
  // never search by key.
  uint8_t* KeyBuffer(TADLKeyBufferKind kind);
  int32_t GetDiskRecordSize();
  int32_t GetOptimalPageSize();

  // ---- Field data --------------------------------------------------------
  bool GetFieldData(rtl::TField* field, void* buffer, bool nativeFormat) override;
  void SetFieldData(rtl::TField* field, const void* buffer, bool nativeFormat) override;
  // A data field's text where the active record buffer holds it; false for
  // calculated and lookup fields, a column of another width and states
  // without a record, which GetFieldData reads.
  bool GetFieldText(rtl::TField* field, std::span<const uint8_t>& text) override;
  // A data field's null flag in the browsed record; false in other states
  // and for calculated and lookup fields, which GetFieldData reads.
  bool GetFieldIsNull(rtl::TField* field, bool& isNull) override;
  bool GetIsIndexField(rtl::TField* field) override;
  // Field fieldNo (0-based, as AdvFieldDefs counts) of the current state's
  // buffer as an engine value; a BLOB is read whole, its block ending in two
  // zero bytes behind its size. 10315 without cursor.
  void GetFieldValue(TADLVariant& value, int32_t fieldNo, bool directAccess, bool copyFlag);
  // BLOB field fieldNo (as GetFieldValue counts without directAccess) of
  // that buffer handed to take as the storage holds it, without a value of
  // its own (take not called for NULL); false, take not called, for another
  // field, a record being edited or a value only a stream reads.
  bool ReadFieldBLOBBytes(int32_t fieldNo, const TADLBLOBBytesSink& take);
  // Field fieldNo (counted as ReadFieldBLOBBytes counts) of that buffer
  // where it lies, for a reader that copies it without a value: its
  // definition and its bytes (no data for NULL), a text's to the field's
  // end, its value ending at its first zero character; nullptr for a BLOB
  // field or without a record, which GetFieldValue reads.
  const TADLFieldDef* FieldValueBytes(int32_t fieldNo, std::span<uint8_t>& bytes);
  // The reverse (10316); a non-NULL BLOB value goes through a write stream
  // in the field's storage width.
  void SetFieldValue(const TADLVariant& value, int32_t fieldNo, bool directAccess);

  // ---- Record-event values --------------------------------------------
  // One value per entry of AdvFieldDefs, from reading the definitions to
  // closing; filled around the edit operations that fire record events.
  // They are made on first use, as most opens fire no record event.
  using TADLFieldValues = TADLArrayOfTADLVariant;
  TADLFieldValues& OldFieldValues() {
    if (FFieldValuesDue) AllocFieldValues();
    return FOldFieldValues;
  }
  TADLFieldValues& NewFieldValues() {
    if (FFieldValuesDue) AllocFieldValues();
    return FNewFieldValues;
  }
  void AllocFieldValues();
  void FreeFieldValues();
  // Every field of the current state's buffer, linked to the buffer's bytes
  // unless copyFlag; clears ValuesChangedByEventHandler.
  void ReadFieldValues(TADLFieldValues& values, bool copyFlag = false);
  static void ClearFieldValues(TADLFieldValues& values);

  // ---- BLOBs -----------------------------------------------------------
  std::unique_ptr<rtl::TStream> CreateBlobStream(rtl::TField* field, rtl::TBlobStreamMode mode) override;
  // A stored value, outside editing, copied once from where it lies.
  bool ReadBlobBytes(rtl::TField* field, const std::function<void(std::span<const uint8_t>)>& take) override;
  // The stream's checks and its close's notices (10107, 10108, 10111 and
  // the cursor's), the value written into the record by the cursor at once.
  bool WriteBlobBytes(rtl::TField* field, std::span<const uint8_t> bytes) override;
  void CloseBlob(rtl::TField* field) override;
  // The engine BLOB stream of field fieldNo (0-based, visible) behind a
  // TADLBlobStream (10108 without cursor, 10111 writing outside edit and
  // insert), and closing it (10108), which writes a changed value into the
  // current state's buffer.
  TADLStream* OpenCursorBlobStream(int32_t fieldNo, rtl::TBlobStreamMode mode);
  void CloseBlobByNumber(int32_t fieldNo);
  bool IsWideMemoField(rtl::TField* field) const;
  std::u16string GetWideMemoField(rtl::TField* field);
  // An empty value makes the field NULL.
  void SetWideMemoField(rtl::TField* field, std::u16string_view value);

  // ---- Filters, locate ---------------------------------------------------
  void SetFilterText(const std::u16string& value) override;
  void SetFilterOptions(rtl::TFilterOptions value) override;
  void SetFiltered(bool value) override;
  void SetOnFilterRecord(const rtl::TFilterRecordEvent& value) override;
  void ActivateFilters() override;
  void DeactivateFilters();
  // Hands a query's WHERE expression to the cursor (10300 without cursor).
  void SetSQLFilter(std::unique_ptr<TADLExpressionBase> filterExpr);
  bool Locate(const std::u16string& keyFields, const rtl::Variant& keyValues, rtl::TLocateOptions options) override;
  rtl::Variant Lookup(const std::u16string& keyFields, const rtl::Variant& keyValues,
                      const std::u16string& resultFields) override;
  bool FindRecord(bool restart, bool goForward) override;
  // Positions the cursor on the first match without moving the framework.
  bool LocateRecord(std::u16string_view keyFields, const rtl::Variant& keyValues, rtl::TLocateOptions options);

  // ---- Provider support (dataset_provider.cpp) ---------------------------
  // A provider runs statements through a query of this dataset's database
  // and session, its quoted names bracketed (TranslateProviderSQL); the
  // statement and a provider transaction hold database reference flag 10
  // while they last, released on every path. The result dataset of the
  // three-argument PSExecuteStatement is the query, handed over also when
  // the statement failed.
  bool PSIsSQLBased() override { return true; }
  bool PSIsSQLSupported() override { return true; }
  // A blank, a commercial at and a blank.
  std::u16string PSGetQuoteChar() override;
  int PSExecuteStatement(const std::u16string& sql, rtl::TParams* params) override;
  int PSExecuteStatement(const std::u16string& sql, rtl::TParams* params,
                         std::unique_ptr<rtl::TDataSet>& resultSet) override;
  void PSStartTransaction() override;
  // Commits (without flushing) or rolls back; flag 10 is released also
  // when that fails.
  void PSEndTransaction(bool commit) override;
  bool PSInTransaction() override;
  // False without OnUpdateRecord; else whether the handler applied it.
  bool PSUpdateRecord(rtl::TUpdateKind updateKind, rtl::TDataSet* delta) override;
  const rtl::TUpdateRecordEvent& OnUpdateRecord() const { return FOnUpdateRecord; }
  void SetOnUpdateRecord(rtl::TUpdateRecordEvent value) { FOnUpdateRecord = std::move(value); }
  // The provider's SQL in the engine's form: each command's tokens joined
  // by blanks and ended by ";" CR LF; a name the provider quoted (" @ ")
  // and every bracketed name in brackets, a "]" in it doubled; strings in
  // double quotes. Back-quoted text and ":=" cannot be written back and
  // are refused, as is a quoted name not closed after one token.
  std::u16string TranslateProviderSQL(std::u16string_view text);
  // The engine's version text; writing the property changes nothing read.
  std::u16string CurrentVersion() const;
  void SetCurrentVersion(std::u16string_view /*value*/) {}

  // ---- For the SQL processor -------------------------------------------
  // Shows only the named fields, renamed to the aliases, reopening the
  // dataset on the same cursor; nothing when the fields already are so.
  void ApplyProjection(const TADLWideStringList& fieldNamesList, const TADLWideStringList& aliasList);
  bool IsProjectionSet() const { return FIsProjectionSet; }
  void DeleteVisibleRecords();
  void UpdateVisibleRecords(const TADLWideStringList& fieldNames, std::span<const TADLVariant* const> values);
  void LockTable(bool writeMode);
  void UnlockTable(bool writeMode);

protected:
  // Overridden by the table and query components: the cursor to open (the
  // dataset owns it). Called only when no external handle is set.
  virtual std::unique_ptr<TADLCursor> CreateHandle() { return nullptr; }
  // Asked when CreateHandle gives none: a cursor someone else keeps (the
  // query's executor keeps its result), used until DestroyHandle.
  virtual TADLCursor* BorrowHandle() { return nullptr; }
  // Frees the cursor unless it is external or borrowed; no cursor afterwards.
  virtual void DestroyHandle();
  // The table component applies its index here.
  virtual void PrepareCursor() {}
  // Asked when the last database flag clears: whether the engine database
  // is still there to be closed. Only a query's own statement can drop it.
  virtual bool DatabaseStillExists(const TADLDatabase& /*database*/) const { return true; }
  // The query takes its result cursor's projection with the cursor.
  void SetIsProjectionSet(bool value) { FIsProjectionSet = value; }

  // ---- Framework hooks -----------------------------------------------------
  void SetActive(bool value) override;
  void OpenCursor(bool infoQuery) override;
  void CloseCursor() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FHandle != nullptr; }
  void InternalInitFieldDefs() override;
  void InternalHandleException() override;
  rtl::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(rtl::TRecordBuffer& buffer) override;
  rtl::TGetResult GetRecord(rtl::TRecordBuffer buffer, rtl::TGetMode getMode, bool doCheck) override;
  int GetRecordSize() override;
  void GetBookmarkData(rtl::TRecordBuffer buffer, uint8_t* data) override;
  void SetBookmarkData(rtl::TRecordBuffer buffer, const uint8_t* data) override;
  rtl::TBookmarkFlag GetBookmarkFlag(rtl::TRecordBuffer buffer) override;
  void SetBookmarkFlag(rtl::TRecordBuffer buffer, rtl::TBookmarkFlag value) override;
  void InitRecord(rtl::TRecordBuffer buffer) override;
  void InternalInitRecord(rtl::TRecordBuffer buffer) override;
  void ClearCalcFields(rtl::TRecordBuffer buffer) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(rtl::TRecordBuffer buffer) override;
  void InternalRefresh() override;
  // The editing cycle: the cursor writes each record at once; the database
  // component's record events are fired around it, and field values read
  // for them, only when it has handlers for them. The cursor's ErrorCode
  // becomes the dataset's error.
  void InternalInsert() override;
  void InternalEdit() override;
  void InternalCancel() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(rtl::TRecordBuffer buffer, bool append) override;
  bool GetCanModify() override { return !FReadOnly; }
  int GetRecNo() override;
  int GetRecordCount() override;

  // The record filter the cursor calls while the dataset filters itself.
  bool InternalFilterRecord(uint8_t* buffer);
  void SetFilterData(const std::u16string& text, rtl::TFilterOptions options);
  void GetIndexInfo();
  void FreeKeyBuffers();
  uint8_t* InitKeyBuffer(uint8_t* buffer);
  // The key buffer being edited in the set-key state.
  void SetActiveKeyBuffer(uint8_t* buffer) { FKeyBuffer = buffer; }
  uint8_t* ActiveKeyBuffer() const { return FKeyBuffer; }
  // The 1-based field number of each field of the current index.
  const std::vector<uint16_t>& IndexFieldMap() const { return FIndexFieldMap; }
  // The engine definitions a table component fills before it opens or
  // creates its table.
  TADLFieldDefs& EditEngineFieldDefs() {
    TakeEngineCopies();
    return FADLFieldDefs;
  }
  TADLIndexDefs& EditAdvIndexDefs() { return FAdvIndexDefs.Edit(); }
  TADLConstraintDefs& EditEngineConstraintDefs() {
    TakeEngineCopies();
    return FADLConstraintDefs;
  }
  // For what leaves the entries as they are (the updated flag, the change
  // handler): the restructure copy stays due.
  rtl::TIndexDefs& IndexDefsKeepingEntries() { return FIndexDefs; }
  TADLAdvFieldDefs& EditAdvFieldDefs() {
    TakeRestructureCopies();
    return FAdvFieldDefs.Edit();
  }

  // The cursor reused instead of created while a projection reopens.
  TADLCursor* FExternalHandle = nullptr;
  bool FDeleteRecordFlag = false;
  bool FInsertOrEditComplete = false;

private:
  // An edit or an insert is in progress: the record buffer holds values
  // not yet stored.
  bool EditingRecord() const { return State() == rtl::dsEdit || State() == rtl::dsInsert; }
  TADLCursor& RequiredHandle(int32_t code) const;
  // GetActiveRecordBuffer for every case but browsing with a cursor.
  uint8_t* StateRecordBuffer() const;
  // The cursor on the active record buffer and its record, for a BLOB of
  // it read or written in mode (10108 without cursor, 10111 writing
  // outside edit and insert).
  TADLCursor& CursorAtBlobRecord(rtl::TBlobStreamMode mode);
  int RunProviderStatement(const std::u16string& sql, rtl::TParams* params,
                           std::unique_ptr<rtl::TDataSet>& resultSet, bool handOver);
  // A record's id from the 6 bytes at p.
  static TADLRecordID ReadRecordID(const uint8_t* p);
  static void WriteRecordID(uint8_t* p, const TADLRecordID& id);
  void CheckDatabaseSession();
  void ReleaseDatabase();
  // The calculated-field slot of a calculated or lookup field in buffer.
  uint8_t* CalcFieldSlot(uint8_t* buffer, const rtl::TField& field) const;
  // Builds the per-field conversions after the fields are bound.
  void PrepareFieldAccess();
  // The restructure copies of the field and foreign-key definitions last
  // read are taken when first asked for, or before what they copy changes:
  // most opens never restructure. Closing hands the field definitions over
  // instead of copying them.
  void TakeRestructureCopies() {
    if (FRestructureCopiesDue) CopyRestructureDefinitions(false);
  }
  void CopyRestructureDefinitions(bool handOverFields);
  // The index definitions' restructure copy likewise: taken when asked for,
  // or before the index definitions can change.
  void TakeRestructureIndexCopy() {
    if (FRestructureIndexCopyDue) CopyRestructureIndexDefinitions();
  }
  void CopyRestructureIndexDefinitions();
  // IndexDefs' copy of the converted set an open shows is taken when first
  // read: a statement's table never reads it. A copy made in the open of
  // the index definitions themselves (IndexDefs().Update()) is made at once,
  // as the framework's lookups read the items right after.
  void TakeIndexDefsCopy() const {
    if (FIndexDefsDue != nullptr) CopyIndexDefinitions();
  }
  void CopyIndexDefinitions() const;
  // The engine copies of the open cursor's field and constraint definitions
  // likewise: taken when asked for; a dataset freed with its cursor (a
  // statement's table) never takes them. A closing cursor's shared lists
  // are kept to copy from later (they never change), its own lists copied.
  void TakeEngineCopies() {
    if (FEngineCopiesDue) CopyEngineDefinitions();
  }
  void CopyEngineDefinitions();
  // The converted definitions kept with the cursor's shared set
  // (dataset_definitions.h); nullptr when the cursor's lists are its own or
  // converting them failed, which the caller then redoes on its lists.
  static std::shared_ptr<const TADLDatasetDefinitions> ConvertedDefinitions(TADLCursor& cursor);
  void ShowIndexDefinitions(const std::shared_ptr<const TADLDatasetDefinitions>& converted, bool deferCopy);
  // FieldDefs := the converted set's, unless they were copied from that set
  // and have not changed since (a reopen on the same definitions).
  void CopyFieldDefinitions(const std::shared_ptr<const TADLDatasetDefinitions>& converted);
  // Dest := Source, as a conversion would leave it, reporting the change as
  // that would (once, and not at all for two empty lists).
  template <typename TCollection>
  static void AssignCollection(const TCollection& source, TCollection& dest);
  void KeepEngineDefinitions();
  void FreeEditBuffer();
  // The table name the record events are given.
  std::u16string EventTableName() const;
  bool HasInsertRecordEvents() const;
  bool HasUpdateRecordEvents() const { return IsBeforeUpdateRecordAssigned() || IsAfterUpdateRecordAssigned(); }
  bool HasDeleteRecordEvents() const { return IsBeforeDeleteRecordAssigned() || IsAfterDeleteRecordAssigned(); }
  // Reads the new values and fires BeforeInsertRecord or
  // BeforeUpdateRecord, as handlers exist; a veto raises.
  void BeforePostEvents(bool toInsert);
  // After a post: re-reads values a handler changed and fires the After event.
  void AfterPostEvents(bool toInsert);
  // Clears the values read for the post's events.
  void ClearPostValues(bool toInsert);

  std::unique_ptr<TADLCursor> FOwnedHandle;
  TADLCursor* FHandle = nullptr;
  TADLDatabase* FDatabase = nullptr;
  TADLDataSet* FLogComponent = nullptr;
  std::string FDatabaseName;
  std::string FSessionName;
  bool FInMemory = false;
  bool FTemporary = false;
  bool FReadOnly = false;
  bool FCaseInsensitive = false;
  bool FIsTable = false;
  bool FStoreDefs = false;
  bool FRepair = false;
  bool FIsProjectionSet = false;
  bool FValuesChangedByEventHandler = false;
  // The definitions were read and the record-event values not made yet.
  bool FFieldValuesDue = false;
  bool FRestructureCopiesDue = false;
  bool FRestructureIndexCopyDue = false;
  bool FEngineCopiesDue = false;
  // FindRecord applies the filter of an unfiltered dataset for its search.
  bool FFindingRecord = false;
  uint16_t FDBFlags = 0;
  uint8_t* FEditRecordBuffer = nullptr;
  uint8_t* FFilterBuffer = nullptr;
  std::array<uint8_t*, 6> FKeyBuffers{};
  uint8_t* FKeyBuffer = nullptr;
  int32_t FIndexFieldCount = 0;
  std::vector<uint16_t> FIndexFieldMap;
  int32_t FKeySize = 0;
  // Per data field (FieldNo - 1): how its value moves; and room for the
  // engine form of a value being written.
  std::vector<TADLFieldAccess> FFieldAccess;
  std::vector<uint8_t> FWriteScratch;
  rtl::TUpdateRecordEvent FOnUpdateRecord;
  TADLFieldValues FOldFieldValues;
  TADLFieldValues FNewFieldValues;
  // Shown from the cursor's converted set until changed (dataset_definitions.h).
  TADLDatasetDefsList<TADLAdvFieldDefs> FAdvFieldDefs;
  TADLDatasetDefsList<TADLIndexDefs> FAdvIndexDefs;
  TADLDatasetDefsList<TADLForeignKeyDefs> FForeignKeyDefs;
  // Mutable: a copy due is taken on the first read, also a const one.
  mutable rtl::TIndexDefs FIndexDefs;
  // The converted set IndexDefs' copy is still due from.
  mutable std::shared_ptr<const TADLDatasetDefinitions> FIndexDefsDue;
  // The set FieldDefs were last copied from, and their change stamp then;
  // holding the set keeps another from taking its address.
  std::shared_ptr<const TADLDatasetDefinitions> FFieldDefsCopiedFrom;
  uint64_t FFieldDefsCopyStamp = 0;
  TADLFieldDefs FADLFieldDefs;
  TADLConstraintDefs FADLConstraintDefs;
  // A closed cursor's lists the engine copies are still due from.
  std::shared_ptr<const TADLFieldDefs> FKeptFieldDefs;
  std::shared_ptr<const TADLConstraintDefs> FKeptConstraintDefs;
  rtl::TIndexDefs FRestructureIndexDefs;
  TADLDatasetDefsList<TADLAdvFieldDefs> FRestructureFieldDefs;
  TADLDatasetDefsList<TADLForeignKeyDefs> FRestructureForeignKeyDefs;
};

}  // namespace adl
