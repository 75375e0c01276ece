// TADLAOTable: the leaf of every operator tree. It reads one source: a base
// table (a TADLTable), a FROM sub-query (a TADLQuery running exactly one
// query expression with its own copy of the statement's parameters) or the
// table listing of a database (GET TABLES, or a FROM item named "TABLES"
// when no such table exists; table_listing.h).
//
// At its first execution the leaf decides whether its rows must be copied
// into a result table (root without a live request, TOP, computed columns,
// DISTINCT, INTO, a filter or an ORDER BY of a sub-query, an ORDER BY no
// index serves exactly); the decision is kept for re-execution. A copied
// leaf over a table hands the conjuncts of its filter that concern only its
// table to the source
// cursor's SQL filter, tests the rest per row, and frees its source (and
// gives back its lock) once the rows are in. Otherwise the source dataset
// itself is the result: projected onto the result columns under their
// display names, the whole filter installed as its SQL filter, so a live
// root's query runs on the table's own cursor.
//
// Owns its source through the base's result dataset until a copy replaces
// it. Table locks go through the dataset and are never taken on temporary
// tables. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/sql/operators/ao.h"

namespace rtl {
class TParams;
}

namespace adl {

class TADLExpressionBase;

class TADLAOTable : public TADLAO {
public:
  // Opens the source: a sub-query when subQuerySQL is given, else the table
  // (the listing with systemTable, or for a closed, missing table named
  // "TABLES"). 11505 for a memory table that does not exist; 10303 (with
  // the cause) when the table or the sub-query cannot be opened, or when
  // the sub-query text is not exactly one query expression. noView: the
  // caller found no view of the table's name, so the open looks for none.
  TADLAOTable(TADLBaseSession* session, TADLSQLParams* params, std::string_view databaseName,
              std::string_view sessionName, std::u16string_view tableName, std::u16string_view tableAlias,
              std::u16string_view subQuerySQL, const rtl::TParams* subQueryParams, bool inMemory, bool requestLive,
              bool systemTable, bool noView = false);
  ~TADLAOTable() override;
  const char* ClassName() const override { return "TADLAOTable"; }

  void InternalFirst() override;
  void InternalNext() override;
  bool InternalEof() override;
  int64_t InternalRecordCount() override;
  // The result table, then the push-down of this table's conjuncts into the
  // source cursor's SQL filter (first execution only).
  void CreateResultTable() override;
  // Copies the rows, or hands the source out live (11498 for a hidden,
  // 11500 for an unnamed result column); 11667 for an ORDER BY index the
  // source lacks. A failed copy still releases lock, source and filter.
  void Materialize() override;
  // A streaming copy lets its source go with its last row.
  void FinishMaterialization() override;
  bool CanStreamResult() const override;
  void LockTable(bool writeMode) override;
  void UnlockTable() override;
  // The listing sorts itself through its "OrderByIndex"; other sources as
  // every operator.
  void SetOrderBy(std::span<const TADLSortSpecification> orderBySpecs, std::u16string_view orderByIndex) override;
  // Adds the table's name once when the session is the leaf's own (same
  // in-memory flag, session and database name).
  void GetTableNames(TADLBaseSession* session, TADLWideStringList& tableNames) override;
  // A live sub-query hands over its own query's cursor.
  std::unique_ptr<TADLCursor> ResetRootAOCursorInResultDataset() override;
  TADLCursor* SourceDatasetCursor() override;
  // From now on the leaf answers to its alias only: its table's name
  // means another occurrence in the statement or an enclosing one.
  void HideTableName();

  // Re-execution: the filter pushed into the source cursor belongs to the
  // walk; a restart reads the source anew (its record bitmap disabled), a
  // copied leaf copies again from its kept source, a live one is handed out
  // again with the filter it held.
  void CollectExpressions(std::vector<TOwnedExpression>& expressions) override;
  void SetRestartMaterialization(bool value) override;
  void SaveMaterializationData() override;
  void RestoreMaterializationData() override;

  // The source; nullptr once a copy has replaced it.
  TADLDataSet* SourceDataset() const { return FSourceDataset; }
  bool Live() const { return FLive; }
  bool SystemTable() const { return FSystemTable; }
  bool TableLocked() const { return FTableLocked; }
  bool MaterializationRequired() const { return FMaterializationRequired; }
  bool IsSubQuery() const { return FSubQuerySource; }
  // The base table itself when the leaf hands it out live, so a parent may
  // position it by one of its indexes; nullptr for a copy, a sub-query, a
  // table listing or a tree that runs again.
  TADLTable* LookupTable() const;
  // The rows a planner may expect of the leaf without a pass over its
  // table: its count, or for a live table whose filter no index bounds
  // (counting would test every row) the rows of the whole table.
  int64_t EstimatedRows();

  // The base's, and: a live leaf's result is its source; a copied one has
  // let its source and lock go; temporary tables are never locked.
  void CheckInvariants() const;

private:
  // The decision of the first execution; may select the index serving the
  // ORDER BY and drop the ORDER BY lists.
  bool DecideMaterialization();
  // Fills the result table from the source, then frees the source whatever
  // happens; a streaming result keeps it until its last row is in.
  void CopySource();
  // The copy is complete: the root's links read it, the source goes.
  void EndCopy();
  // Lock, source and filter go (a tree that runs again keeps the source).
  void ReleaseSource();
  // The source (with projection and SQL filter) becomes the result.
  void HandOutLive();
  // The source brings a filter of its own (a view opened as a table, its
  // statement's WHERE), which a filter set on it would replace: ours is
  // tested row by row instead.
  bool SourceFiltered() const;
  // Gives back a held lock, on whatever dataset still has the cursor.
  void ReleaseLock() noexcept;
  // The dataset holding the source's cursor: the result, or the source
  // detached from it while a copy is filled.
  TADLDataSet* LockedDataset() const;
  // The source's open cursor when it is a table of its own (no temporary
  // table): what locks are taken on.
  TADLCursor* LockableCursor() const;

  TADLDataSet* FSourceDataset = nullptr;  // owned through FResultDataset or FDetachedSource
  std::unique_ptr<TADLDataSet> FDetachedSource;  // the source while a copy is filled
  bool FLive = false;
  bool FSystemTable = false;
  bool FSubQuerySource = false;
  bool FTableLocked = false;
  bool FTableLockedInWriteMode = false;
  bool FMaterializationRequired = false;
  // The copy streams: the source is read until the last row is in.
  bool FStreamingCopy = false;
  bool FDecided = false;
  bool FInMemory = false;
  std::string FSessionName;
  std::string FDatabaseName;
  // Fields of the source as opened: more links mean computed columns.
  int32_t FSourceFieldCount = 0;
  // The source's rows before a live leaf's filter was installed; -1 unknown.
  int64_t FUnfilteredRows = -1;
  // The source cursor's SQL filter when the links were saved (owned by the
  // cursor).
  TADLExpressionBase* FSavedSourceDatasetFilter = nullptr;
};

}  // namespace adl
