// TADLTable: the dataset component over one table of an engine database.
// It names the table (TableName), opens it through an engine cursor of its
// database component's session, orders it by an index (IndexName, or an
// index looked up for IndexFieldNames), searches it by key, limits it to a
// range of keys, follows a master dataset through MasterSource, and reports
// the table's state and auto-increment counters. The SQL processor builds
// its result tables on it (temporary tables opened by name and ordered by
// IndexName), so opening and index selection run under every query.
//
// Keys and ranges live in the dataset's six key buffers (one record image
// each, from the cursor's AllocateKeyRecordBuffer) with a 6-byte header at
// the cursor's KeyOffset: modified (1 byte), exclusive (1 byte), field count
// (Int32, 0 = all fields of the index). The set-key state edits one of them
// through the dataset's fields; the current-range buffers remember the
// bounds last handed to the cursor, so applying the same bounds again does
// nothing.
//
// A temporary table belongs to the thread that set Temporary: its database
// is "TEMP_" + that thread's id, a name for the engine's one temporary
// database "TEMP", which holds every temporary table under a generated
// name. The table owns its master link; it does not own its master source.
// Used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/cursor/sql_export_options.h"
#include "engine/core/meta/table_info.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/table/batch_move.h"
#include "engine/storage/cursor/record_reader.h"
#include "engine/storage/cursor/row_appender.h"
#include "rtl/base/variant.h"
#include "rtl/db/dataset/data_link.h"

namespace rtl {
class TDataSource;
class TStrings;
}  // namespace rtl

namespace adl {

class TADLCursor;
class TADLWideStringList;

// The progress event of long table operations: Progress runs from 0 to
// 100; setting abort stops the operation without an error.
using TADLTableProgress = TADLDatabase::TTableProgressEvent;

class TADLTable : public TADLDataSet {
public:
  explicit TADLTable(rtl::TComponent* owner);
  ~TADLTable() override;
  const char* ClassName() const override { return "TADLTable"; }

  // ---- Naming the table ------------------------------------------------
  const std::u16string& TableName() const { return FTableName; }
  // Only a different name (exact comparison) changes anything: the table
  // must be closed, and the index definitions are read again on next use.
  // While loading, the name is only stored.
  void SetTableName(std::u16string_view value);
  // True also binds DatabaseName to "TEMP_" + the current thread's id.
  // Only on a closed table.
  void SetTemporary(bool value) override;
  const std::u16string& Comment() const { return FComment; }
  void SetComment(std::u16string_view value) { FComment = value; }
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value);
  // Set by a caller that has just looked for a view of this name and found
  // none: the next open looks for none again and opens the table.
  void SetNoViewOfName(bool value) { FNoViewOfName = value; }
  // Set by a reader that positions the table itself before it reads a row
  // (an operator's leaf sets its filter and index first, then moves to its
  // first row under its statement's lock): the next open reads no row, and
  // so takes no lock for one. Until First, a range or a search positions
  // it, the opened table shows no row.
  void SetNoReadOnOpen(bool value) { FNoReadOnOpen = value; }
  int32_t MemoryTableAllocBy() const { return FMemoryTableAllocBy; }
  void SetMemoryTableAllocBy(int32_t value) { FMemoryTableAllocBy = value; }
  // "Missing TableName property" for a table that is not temporary and has
  // no name.
  void CheckTableName();

  // ---- About the table -------------------------------------------------
  // True with a cursor; false for an empty name; otherwise the database's
  // answer, opening it through the session for the call when needed (none
  // found: false).
  bool Exists();
  // A closed table named "TABLES" in any case that does not exist.
  bool IsSystemTable();
  // The open cursor's, else the database's (opened for the call as Exists).
  TADLTableState GetTableState();
  void GetIndexNames(rtl::TStrings& list);
  void GetTableNames(rtl::TStrings& list);
  // The cursor's index over those columns, directions and case settings;
  // '' when none matches. 11382 on a closed table.
  std::u16string FindIndex(const TADLWideStringList& fieldNamesList, const TADLWideStringList* ascDescList,
                           const TADLWideStringList* caseSensitivityList);

  // ---- Index selection -------------------------------------------------
  // Two views of one selection: IndexName reads '' while IndexFieldNames is
  // in force and the other way round. On an open table a change switches
  // the cursor's index (dropping the range) and resynchronises.
  std::u16string IndexName() const { return FFieldsIndex ? std::u16string() : FIndexName; }
  void SetIndexName(std::u16string_view value) { SetIndex(value, false); }
  std::u16string IndexFieldNames() const { return FFieldsIndex ? FIndexName : std::u16string(); }
  void SetIndexFieldNames(std::u16string_view value) { SetIndex(value, !value.empty()); }
  // SetIndexName without the resynchronisation, for a caller that moves
  // the table (First, SetRange) before it reads a record again: a filtered
  // view read in a new order tests its filter on every row.
  void SetIndexNameUnread(std::u16string_view value);
  // Field Index of the current index: "Field index out of range", "Cannot
  // access index field '%s'" when the dataset lacks that field.
  rtl::TField* GetIndexField(int index);
  void SetIndexField(int index, rtl::TField* value);

  // ---- Keys ------------------------------------------------------------
  // Enter the set-key state on the lookup key (SetKey clears it, EditKey
  // keeps it); Post ends it. 10286 on a closed table.
  void SetKey();
  void EditKey();
  // The exclusive byte and the field count of the key being edited
  // (dsSetKey only): 10282/10283, 10284/10285 on a closed table.
  bool KeyExclusive();
  void SetKeyExclusive(bool value);
  int32_t KeyFieldCount();
  void SetKeyFieldCount(int32_t value);
  // Moves to the record equal to the lookup key; false (and no move) when
  // there is none. 10290 on a closed table.
  bool GotoKey();
  // Moves to the first record at or above the lookup key (above it with
  // KeyExclusive); past every key, to the last record. 10291.
  void GotoNearest();
  // The lookup key from values for the leading index fields, then GotoKey
  // or GotoNearest. 10289; "No index currently active".
  bool FindKey(const std::vector<rtl::Variant>& keyValues);
  // A join's lookup per row: FindKey on the leading index field's value as
  // the engine holds it, of that field's type and size, written into the
  // key as it is, without the field's conversions. The table is a reader's
  // own: the search runs without the set-key state and the scroll events,
  // and the found record becomes the current one as after GotoKey.
  bool LookUpKey(const TADLVariant& keyValue);
  void FindNearest(const std::vector<rtl::Variant>& keyValues);

  // ---- Ranges ----------------------------------------------------------
  void SetRangeStart();
  void SetRangeEnd();
  void EditRangeStart();
  void EditRangeEnd();
  // Hands the range to the cursor and moves to the first record, only when
  // its bounds differ from those in force.
  // False when the range stayed (the table did not move).
  bool ApplyRange();
  void CancelRange();
  // Both bounds from values, then ApplyRange; true when the range changed
  // and the table moved to its first record.
  bool SetRange(const std::vector<rtl::Variant>& startValues, const std::vector<rtl::Variant>& endValues);
  // The range of the records whose leading index field equals keyValue,
  // given as FindKey's.
  bool SetRange(const TADLVariant& keyValue);
  // Gives the cursor the range buffers when they differ bytewise from the
  // bounds last given; true when it did. 10296 on a closed table.
  bool SetCursorRange();

  // ---- Provider support (table_provider.cpp) ------------------------------
  // The fields flagged as keys, else those of the first unique index whose
  // fields are all the dataset's (any unique index without fields).
  std::u16string PSGetKeyFields() override;
  std::u16string PSGetTableName() override { return FTableName; }
  // A non-empty text becomes TableName.
  void PSSetCommandText(const std::u16string& commandText) override;
  // A copy of the index IndexName or IndexFieldNames selects, else of the
  // first primary, then unique, index; only one whose fields all exist.
  std::unique_ptr<rtl::TIndexDef> PSGetDefaultOrder() override;
  std::unique_ptr<rtl::TIndexDefs> PSGetIndexDefs(rtl::TIndexOptions indexTypes) override;
  // The parameters as a range over the current index (opening the table);
  // none cancels the range of an open table. Then PSReset.
  void PSSetParams(rtl::TParams* params) override;

  // ---- Master and detail -----------------------------------------------
  rtl::TDataSource* MasterSource() const { return FMasterLink->DataSource(); }
  // "Circular datalinks are not allowed" for a source that leads back here.
  void SetMasterSource(rtl::TDataSource* value);
  const std::u16string& MasterFields() const { return FMasterLink->FieldNames(); }
  void SetMasterFields(const std::u16string& value) { FMasterLink->SetFieldNames(value); }

  // ---- Auto-increment counters -----------------------------------------
  // By the table's field number (0-based); -1 on a closed table.
  int64_t LastAutoincValue(int32_t fieldIndex);
  // By name: that field's table field number (FieldNo - 1).
  int64_t LastAutoincValue(std::u16string_view fieldName);
  // The framework's inactive-dataset error on a closed table.
  void SetLastAutoincValue(int64_t value, int32_t fieldIndex);
  void SetLastAutoincValue(int64_t value, std::u16string_view fieldName);

  // ---- Progress --------------------------------------------------------
  const TADLTableProgress& OnProgress() const { return FOnProgress; }
  void SetOnProgress(TADLTableProgress value) { FOnProgress = std::move(value); }
  // Fires OnProgress; returns whether the handler asked to abort.
  bool DoProgress(TADLTableOperation operation, double progress);

  // ---- Framework overrides ---------------------------------------------
  // Ends a key edit that the framework's Post leaves in dsSetKey.
  void Post() override;
  // A property change marks the index definitions out of date.
  void DataEvent(rtl::TDataEvent event, intptr_t info) override;
  // A change of FieldDefs or IndexDefs: StoreDefs := true.
  void DefChanged(rtl::TDefCollection* sender) override;
  // Reads the definitions of a closed table (nothing while it is open).
  void UpdateIndexDefs() override;
  rtl::TDataSource* GetDataSource() override { return MasterSource(); }

  // ---- Definition changes and table files --------------------------------
  // Each works through a cursor of its own that lives for the call, with the
  // database held under flag 3 (the index operations: flag 5) until it ends.
  // All but the index operations, ExportTable and ExportTableToSQL need the
  // table closed. The changes are refused in a read-only database.
  //
  // CreateTable makes the table from AdvFieldDefs (built from FieldDefs when
  // empty, else they rebuild FieldDefs), IndexDefs (or AdvIndexDefs when
  // empty), ForeignKeyDefs and Comment; a temporary table takes the name the
  // engine gave it. 10919 when no cursor can be made.
  void CreateTable();
  // A temporary table created and opened in one step: the database stays
  // held from the one to the other and the table opens on the cursor that
  // made it, with no second cursor looking it up by name.
  void CreateAndOpenTemporaryTable();
  void DeleteTable(bool cascade = false);                                   // 10920
  void EmptyTable();                                                        // 10921
  void RenameTable(std::u16string_view newTableName);                       // 10922
  void RenameField(std::u16string_view fieldName, std::u16string_view newFieldName);  // 10959
  // On an existing table ("Table '%s' does not exist").
  void AddForeignKey(const TADLForeignKeyDef& foreignKeyDef);                // 11580
  void DeleteConstraint(std::u16string_view name, bool cascade);            // 11579
  // On the open cursor (exclusive unless a memory or temporary table:
  // 11617, 11618, 11619), else on the table opened exclusively for the call.
  void AddIndex(std::u16string_view name, std::u16string_view fields, rtl::TIndexOptions options,
                std::u16string_view descFields = {}, std::u16string_view caseInsFields = {});
  void DeleteIndex(std::u16string_view name);
  void DeleteAllIndexes();
  // The definitions for the restructure targets and foreign-key lists.
  using TADLDataSet::EditAdvFieldDefs;
  using TADLDataSet::EditAdvIndexDefs;
  using TADLDataSet::EditForeignKeyDefs;
  // Rebuilds the table into a new one and copies the records across,
  // matching fields by name: from RestructureFieldDefs, RestructureIndexDefs
  // and RestructureForeignKeyDefs (restructure) or from its own definitions
  // (repair). In place, the new table takes the name only after the
  // original was put aside, and the original goes last (a failure puts the
  // names back); the keys of other tables that reference it follow. A repair
  // that lost records keeps them lost, logs each, and keeps the original as
  // GenerateUniqueName(name + "_DAMAGED_"). With newDatabase the copy is made
  // there under the same name, nothing is deleted, and the table's foreign
  // keys go to fkDefs. Failures are appended to log (8-bit text); true when
  // nothing was. Views are refused.
  bool RebuildTable(bool repair, std::string& log, TADLDatabase* newDatabase, TADLForeignKeyDefs* fkDefs);
  bool RestructureTable(std::string& log) { return RebuildTable(false, log, nullptr, nullptr); }
  bool RestructureTable();
  // With low-level access the cursor's own repair (11166), else RebuildTable.
  bool RepairTable(std::string& log, bool useLowLevelTableAccess, TADLDatabase* newDatabase = nullptr,
                   TADLForeignKeyDefs* fkDefs = nullptr);
  bool RepairTable(bool useLowLevelTableAccess);

  // Table streams of memory and temporary tables (10923, 10924), and the
  // same in files: FileName when given, else FileNameUnicode. A save writes
  // a new file beside the old one and replaces it only when complete.
  void LoadTableFromStream(rtl::TStream& stream);
  void SaveTableToStream(rtl::TStream& stream, TCompressionAlgorithm compressionAlgorithm = caNone,
                         uint8_t compressionMode = 0, int32_t blockSize = 0);
  void LoadTableFromFile(std::string_view fileName, std::u16string_view fileNameUnicode = {});
  void SaveTableToFile(std::string_view fileName, TCompressionAlgorithm compressionAlgorithm = caNone,
                       uint8_t compressionMode = 0, int32_t blockSize = 0, std::u16string_view fileNameUnicode = {});
  // Collections of table streams, through the database component opened
  // for the call (11341, 11608, 11340 when there is none).
  void LoadAllTablesFromStream(rtl::TStream& stream);
  void LoadAllTablesFromFile(std::string_view fileName, std::u16string_view fileNameUnicode = {});
  void SaveTablesToStream(const TADLWideStringList* tableList, rtl::TStream& stream,
                          TCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode, int32_t blockSize);
  void SaveTablesToFile(const TADLWideStringList* tableList, std::string_view fileName,
                        TCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode, int32_t blockSize,
                        std::u16string_view fileNameUnicode = {});
  void SaveAllTablesToStream(rtl::TStream& stream, TCompressionAlgorithm compressionAlgorithm,
                             uint8_t compressionMode, int32_t blockSize);
  void SaveAllTablesToFile(std::string_view fileName, TCompressionAlgorithm compressionAlgorithm,
                           uint8_t compressionMode, int32_t blockSize, std::u16string_view fileNameUnicode = {});
  // Creates the table from source's definitions and copies its records;
  // failures go to log, true when none did.
  bool ImportTable(rtl::TDataSet& source, std::string& log);
  bool ImportTable(rtl::TDataSet& source);
  // Gives destination this table's definitions, lets createTable make it,
  // opens it and copies the records into it; the table returns to where it
  // stood when it was open.
  bool ExportTable(rtl::TDataSet& destination, const std::function<void()>& createTable, std::string& log);
  bool ExportTable(rtl::TDataSet& destination, const std::function<void()>& createTable);
  std::u16string ExportTableToSQL(const TADLTableExportOptions& options);
  // Moves source's records into this table in mode (a batch move of its
  // own, reporting through OnProgress); the number of records moved.
  int64_t BatchMove(TADLDataSet& source, TADLBatchMode mode);
  friend class TADLTableOperations;

  // ---- Fast row path -----------------------------------------------------
  // Typed appends to the open table and in-place reads of its records,
  // without the dataset's fields, variants, states and record events
  // (table_fast_path.cpp; the engine's row_appender.h and record_reader.h
  // say how). Each needs the table open on a cursor of this process's
  // engine (the framework's inactive-dataset error; 10917 for another
  // kind of cursor) and serves while it stays open. Rows appended behind
  // the dataset's back show from its next First or Refresh; a temporary
  // table filled by appends builds each index then, once, when it is read
  // in that index's order.
  std::unique_ptr<TADLRowAppender> RowAppender();
  // The active record as the engine lays it out (a view without bytes for
  // an empty table), and a reader of its fields and BLOB values by
  // reference (10918 for an empty table); both valid until the dataset
  // moves.
  TADLConstRecordView CurrentRecordView();
  // Removes every row of an open temporary table that no other cursor
  // shares, leaving it open on the same cursor with its fields and
  // definitions; false, with nothing done, for any other table (a
  // temporary table goes with its last cursor, so it cannot be emptied
  // closed).
  bool EmptyOpenTemporaryTable();
  // EmptyOpenTemporaryTable for a result table that a later statement is
  // to take as new: only when nothing but its own cursor, unfiltered,
  // unranged and not projected, reads it, and no one else has it as its
  // dataset; its index selection goes too.
  bool EmptyForReuse();
  // Gives an open temporary table that no other cursor shares the next
  // generated name, as a table made now would get it; false, with nothing
  // done, for any other table (one closed by its database meanwhile, or
  // opened by name by another cursor).
  bool RenameOpenTemporaryTable();
  TADLRecordReader CurrentRecordReader();

protected:
  // The cursor of TableName from the database component's session, with
  // the component's case and repair settings; OpenView opens a view of that
  // name as its query's result. Without a database component: nullptr
  // while the owner is being loaded, else 10915.
  std::unique_ptr<TADLCursor> CreateTableCursor(bool openView);
  // CreateTableCursor (or the cursor that just created the table), then
  // the table opened with the component's field and index definitions (a
  // memory table that does not exist is created from them). 10916 when no
  // cursor came (not while the owner loads).
  std::unique_ptr<TADLCursor> OpenTableCursor();
  // Opens the table on cursor with the component's field and index
  // definitions.
  void OpenWithDefinitions(TADLCursor& cursor);
  // CreateTable's work on the cursor that makes the table. A table opened
  // right after (opensNext) reads its field definitions back from the open,
  // so they are not converted for it beforehand.
  void CreateTableOn(TADLCursor& cursor, bool opensNext);
  // Reads every definition of the closed table through a cursor of its own.
  void ReadTableDefinitions();
  // The index an IndexName or IndexFieldNames value stands for ('' for '').
  std::u16string ResolveIndexName(std::u16string_view value, bool fieldsIndex);
  void SetIndex(std::u16string_view value, bool fieldsIndex);
  // Switches the selection without reading; false when it stays.
  bool SelectIndex(std::u16string_view value, bool fieldsIndex);

  std::unique_ptr<TADLCursor> CreateHandle() override;
  void PrepareCursor() override;
  void DoAfterOpen() override;
  rtl::TGetResult GetRecord(rtl::TRecordBuffer buffer, rtl::TGetMode getMode, bool doCheck) override;
  // Takes the master's key fields into the new record, then OnNewRecord.
  void DoOnNewRecord() override;

  // Key editing: BeginKeyEdit makes the buffer of kind the one edited (a
  // copy goes to kbSave; cleared when clear) and enters dsSetKey;
  // EndKeyEdit stores Modified in it and returns to dsBrowse.
  void BeginKeyEdit(TADLKeyBufferKind kind, bool clear);
  void EndKeyEdit();
  // The buffer of kind cleared and filled from values for the leading
  // index fields, in a temporary set-key state.
  void SetKeyValues(TADLKeyBufferKind kind, const std::vector<rtl::Variant>& values);
  // The same for the leading index field alone, from an engine value of its
  // type and size.
  void SetKeyValue(TADLKeyBufferKind kind, const TADLVariant& value);

private:
  // The buffer of kind cleared, filled by write(cursor, buffer) in a
  // temporary set-key state, and given the key's field count.
  template <typename Write>
  void FillKeyBuffer(TADLKeyBufferKind kind, std::size_t count, Write&& write);
  void MasterRecordChanged();
  void MasterLinkDisabled();
  // The range start and end buffers from the master's fields.
  void SetMasterKeyBuffers(const std::vector<rtl::TField*>& masterFields);
  void ApplyMasterRange();
  // The cursor's key buffer and field count from the lookup key.
  void PrepareKeySearch(TADLCursor& cursor);
  // The database a closed table is asked through: the component's, else
  // one opened through the session for the call (released by the caller
  // with ReleaseCallDatabase); nullptr when none is found.
  TADLDatabase* CallDatabase(bool& openedForCall);
  void ReleaseCallDatabase(TADLDatabase* database, bool openedForCall);

  TADLTableProgress FOnProgress;
  std::u16string FTableName;
  std::u16string FComment;
  bool FExclusive = false;
  bool FNoViewOfName = false;
  bool FNoReadOnOpen = false;
  // Set from FNoReadOnOpen while the open fills its buffers.
  bool FOpeningWithoutRead = false;
  std::u16string FIndexName;
  bool FFieldsIndex = false;
  std::unique_ptr<rtl::TMasterDataLink> FMasterLink;
  int32_t FMemoryTableAllocBy = 1000;
  // The cursor CreateHandle is opening: the index definitions are read
  // from it while no other cursor is set.
  TADLCursor* FOpeningCursor = nullptr;
  // The cursor that created a temporary table, kept for the open that
  // follows (CreateAndOpenTemporaryTable).
  std::unique_ptr<TADLCursor> FCreatedCursor;
  // Definitions read from the table are no change of the component's.
  bool FReadingDefinitions = false;
};

}  // namespace adl
