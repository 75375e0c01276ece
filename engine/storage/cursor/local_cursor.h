// TADLLocalCursor: the engine's cursor over one table of a database of this
// process (a disk, memory or temporary table), reached through a local
// session.
//
// The cursor keeps one user's state (position, record buffers, its copies
// of the definitions, filters, range, BLOB streams, the last error; most of
// it in the TADLCursor base); the table data keeps what every cursor of the
// table shares and does the storage work: nearly every operation is one
// call to it with this cursor as argument.
//
// Files: local_cursor.cpp opens, closes, navigates, filters and searches;
// local_cursor_editing.cpp edits, posts, deletes and handles BLOB streams;
// local_cursor_table.cpp creates, deletes, empties, renames, loads and
// saves tables.
//
// Table data ownership: the database data owns every table data. The
// cursor holds the table data it obtains from its database (ObtainTableData)
// until it lets go of it (ReleaseTableData, also on CloseTable): nothing
// frees a held table data, so another session's last cursor closing between
// the lookup and the open cannot pull it away. "Freeing" one means taking it
// out of its database's list (RemoveTableData) and destroying it. A table
// data whose table is gone (dropped, a create or load that failed, a
// temporary table that deleted itself) is marked deleted and leaves the
// list at once; its database frees it when the last hold goes
// (FreeDeletedTableData), and a cursor holding it meanwhile neither opens
// it nor keeps it for its next operation. A cursor attached with OpenTable
// holds nothing and never closes nor frees the table data it was given.
//
// Errors: post and delete report through ErrorCode and ErrorMessage;
// everything else raises EADLException with the codes written at each
// operation. A cursor is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/cursor/cursor.h"
#include "engine/table/data/read_ahead.h"

namespace adl {

class TADLDatabaseData;
class TADLExpression;
class TADLTableData;
enum class TTableDataLookup;

class TADLLocalCursor : public TADLCursor {
public:
  TADLLocalCursor();
  // Closes the table; failures are swallowed.
  ~TADLLocalCursor() override;

  // ---- Table-level operations (local_cursor_table.cpp) ---------------
  void CreateTable(TADLFieldDefs* fieldDefs, TADLIndexDefs* indexDefs, TADLConstraintDefs* constraintDefs) override;
  void DeleteTable(bool cascade) override;
  void EmptyTable() override;
  void RenameTable(std::u16string_view newTableName) override;
  void RenameField(std::u16string_view fieldName, std::u16string_view newFieldName) override;
  void AddForeignKey(const TADLConstraintDefForeignKey& constraintDef) override;
  void DeleteConstraint(std::u16string_view name, bool cascade, bool fkPartialDelete) override;
  // A disk cursor is refused (11668) before anything else; the stream's
  // head and version are checked before a table of its name is deleted.
  void LoadTableFromStream(rtl::TStream& stream) override;
  void SaveTableToStream(rtl::TStream& stream, TADLCompressionAlgorithm compressionAlgorithm,
                         uint8_t compressionMode, int32_t blockSize, bool skipCheckIsTableOpened,
                         bool doNotCloseTable) override;
  std::u16string ExportTableToSQL(const TADLTableExportOptions& options) override;

  // ---- Opening and closing (local_cursor.cpp) ------------------------
  void InternalInitFieldDefs() override;
  void OpenTableByFieldDefs(TADLFieldDefs* fieldDefs, TADLIndexDefs* indexDefs,
                            TADLConstraintDefs* constraintDefs) override;
  // Refreshes the index, constraint and field copies while a table data is
  // set (the table data calls it when it registers the cursor and after it
  // changes the definitions).
  void UpdateTableDefinitions() override;
  void CloseTable() override;
  // Binds a fresh closed cursor to a table data someone else keeps open (an
  // index build, a constraint check): not registered with the table data,
  // not held, never closed nor freed by the cursor. Nothing for a view
  // cursor.
  void OpenTable(TADLTableData& tableData);

  // ---- Records --------------------------------------------------------
  // Never raises: what the table data raises gives grrError with its text
  // in ErrorMessage and the exception itself kept as the read failure.
  TADLGetRecordResult GetRecordBuffer(TADLGetRecordMode getRecordMode) override;
  bool IsRecordExists() override;
  int64_t GetRecordCount() override;
  void SetRecNo(int64_t value) override;
  int64_t GetRecNo() override;
  // local_cursor_editing.cpp.
  void InternalEdit() override;
  void InternalCancel(bool toInsert) override;
  // An exception's text is appended to the formatted message verbatim.
  void InternalPost(bool toInsert) override;
  void InternalDelete() override;
  void DeleteVisibleRecords() override;
  void UpdateVisibleRecords(const TADLWideStringList& fieldNames, std::span<const TADLVariant* const> values,
                            bool skipFKCheck) override;

  // ---- Indexes ---------------------------------------------------------
  const TADLIndexDefs* GetIndexDefs() override;
  void AddIndex(const TADLIndexDef& indexDef) override;
  void DeleteIndex(std::u16string_view name) override;
  void DeleteAllIndexes() override;
  std::u16string FindIndex(const TADLWideStringList* fieldNamesList, const TADLWideStringList* ascDescList,
                           const TADLWideStringList* caseSensitivityList) override;
  bool IsTemporaryTable() override;
  bool IsMemoryTable() override;

  // ---- Filters, ranges, search -----------------------------------------
  void DisableRecordBitmap() override;
  void ApplyProjection(const TADLWideStringList& fieldNamesList, const TADLWideStringList& aliasList) override;
  void ActivateFilters(std::u16string_view filterText, bool caseInsensitive, bool partialKey) override;
  void DeactivateFilters() override;
  bool Locate(std::u16string_view keyFields, const rtl::Variant& keyValues, bool caseInsensitive,
              bool partialKey) override;
  bool FindKey(TADLSearchCondition searchCondition) override;
  void ResetRange() override;
  void ApplyRange(uint8_t* startBuffer, uint8_t* endBuffer, int32_t startKeyFieldCount, int32_t endKeyFieldCount,
                  bool startExclusive, bool endExclusive) override;
  void SetSQLFilter(std::unique_ptr<TADLExpressionBase> filterExpr) override;

  // ---- Autoinc, table state, locks -------------------------------------
  int64_t LastAutoincValue(int32_t fieldNo) override;
  void SetLastAutoincValue(int64_t value, int32_t fieldNo) override;
  TADLTableState GetTableState() override;
  void LockTable(bool writeMode) override;
  void UnlockTable(bool writeMode) override;

  // ---- Properties --------------------------------------------------------
  // nullptr while closed (CreateTable and SaveTableToStream leave it set,
  // and held, on a closed cursor).
  TADLTableData* TableData() const { return FTableData; }
  TADLDatabaseData* DatabaseData() const { return FDatabaseData; }
  bool DoNotUnlockTable() const { return FDoNotUnlockTable; }
  void SetDoNotUnlockTable(bool value) { FDoNotUnlockTable = value; }

protected:
  // local_cursor_editing.cpp: the table data's stream on the field,
  // wrapped in a TADLLocalBLOBStream; writing one back into the record.
  std::unique_ptr<TADLStream> CreateBLOBStream(bool toInsert, int32_t fieldNo, TADLBLOBOpenMode openMode) override;
  void WriteBLOBStreamToRecordBuffer(int32_t fieldNo, TADLStream& stream) override;
  bool ReadStoredBLOB(int32_t fieldNo, const TADLBLOBBytesSink& take) override;
  // The table data makes the value's block from the bytes.
  void WriteStoredBLOB(int32_t fieldNo, std::span<const uint8_t> bytes) override;

private:
  // Raised ("Nil pointer occured") by an operation that needs the table on
  // a closed cursor.
  static constexpr int32_t CursorClosedCode = 20081;

  // The session's database data (the session is a local session); 10523
  // "Nil pointer occured" without session or database data.
  TADLDatabaseData& SessionDatabaseData();
  // The table data set, else the error code's "Nil pointer occured".
  TADLTableData& RequireTableData(int32_t errorCode) const;
  bool InTransaction();
  // The table data an operation on a closed cursor works on
  // (local_cursor_table.cpp): found for memory and temporary cursors; for
  // disk cursors found or created, or only created. Refused inside a
  // transaction with transactionCode (0: allowed), except for temporary
  // cursors. nullptr when none.
  enum class TDiskTableData { FindOrCreate, Create };
  TADLTableData* TableDataForOperation(TDiskTableData diskKind, int32_t transactionCode);
  // The table data of the cursor's table from its database, held
  // (TADLDatabaseData::HoldTableData) until ReleaseTableData; nullptr when a
  // lookup finds none. One the closed cursor holds already is kept while it
  // is still the cursor's table's and not deleted.
  TADLTableData* ObtainTableData(TADLDatabaseData& databaseData, TTableDataLookup lookup);
  // Leaves the cursor without table data and gives back its hold: a memory
  // or temporary table data stays its database's; a disk one goes when
  // nothing needs it any more (TADLTableData::LetGo). With tableGone (the
  // table was deleted, or a create or load failed) it goes unless another
  // cursor holds it too.
  void ReleaseTableData(bool tableGone = false);
  // Runs work on the operation's table data; whatever happens, the cursor
  // ends without one (ReleaseTableData).
  template <typename Work>
  void WithOperationTableData(Work work);
  // ReleaseTableData's work on a table data the cursor no longer has set.
  static void LetGoOfTableData(TADLTableData* tableData, bool tableGone);
  // The table data's CreateTable with empty lists for those not given.
  void CreateTableOnTableData(TADLFieldDefs* fieldDefs, TADLIndexDefs* indexDefs,
                              TADLConstraintDefs* constraintDefs);
  // OpenTableByFieldDefs of a memory table in design mode.
  void RecreateIfDefinitionsDiffer(TADLFieldDefs& fieldDefs, TADLIndexDefs* indexDefs,
                                   TADLConstraintDefs* constraintDefs);
  // The index and constraint lists from the table data's shared
  // definitions, noted in FCopied.
  void RefreshIndexAndConstraintDefs();
  void ShareTableIndexDefs(const TADLSharedTableDefinitions& definitions);
  void ShareTableConstraintDefs(const TADLSharedTableDefinitions& definitions);
  // Whether both lists are still those taken from the table data (or the
  // cursor's own edited copies of them) and the managers' definitions have
  // not changed since.
  bool CopiedDefinitionsCurrent();
  // The two halves of InternalPost.
  void PostInsert();
  // Before a change of a table that is not temporary: the results of this
  // thread still being read get their rows first (pending_rows.h).
  void BeforeTableChange();
  void PostUpdate();

  // The last Locate's search, reused with other key values while the same
  // columns are asked with the same options; dropped with every change of
  // the cursor's table or definitions and after a failed Locate.
  struct TLocateSearch {
    std::unique_ptr<TADLExpression> Expression;
    std::u16string KeyFields;
    bool CaseInsensitive = false;
    bool PartialKey = false;
    TADLBaseSession* Session = nullptr;
  };
  // The search for those columns and options with keyValues: the last one
  // given them, else a new one parsed.
  TADLExpression& LocateSearch(std::u16string_view keyFields, const rtl::Variant& keyValues, bool caseInsensitive,
                               bool partialKey);

  // What the index and constraint lists were taken from: the managers'
  // stamps at the copy, and the lists' assignment counts then.
  struct TCopiedDefinitions {
    TADLDefinitionsStamp IndexStamp;
    TADLDefinitionsStamp ConstraintStamp;
    uint64_t IndexAssignments = 0;
    uint64_t ConstraintAssignments = 0;
  };

  TADLTableData* FTableData = nullptr;
  TCopiedDefinitions FCopied;
  TLocateSearch FLocateSearch;
  // The records read ahead of the cursor's position; dropped whenever the
  // cursor leaves its table data.
  TADLReadAhead FReadAhead;
  TADLDatabaseData* FDatabaseData = nullptr;
  bool FDoNotCloseTableData = false;
  bool FDoNotUnlockTable = false;
};

}  // namespace adl
