// TADLAO: a node of the operator tree a cursor statement (SELECT, GET TABLES,
// a set operation) runs as. It owns at most two children, offers its fields
// to its parent through field links, tests each row it produces against an
// optional filter, and can materialise its rows into a result table,
// applying DISTINCT, TOP and ORDER BY on the way (its
// TADLResultMaterialization); what lets the tree run again is its
// TADLReExecution.
// The table leaf, join, union and grouping operators derive from it.
//
// The statement builds the tree, then calls SetTopRowCount, SetResultFields
// on the root, SetOrderBy, SetFilter for the WHERE parts, LockTable,
// SetResultTable for SELECT INTO, Execute(true) and UnlockTable; the root's
// ResultDataset becomes the query's cursor.
//
// Children and the result dataset are owned; links refer to children and
// datasets without owning them. A materialised operator frees its children:
// its links then read its own result table. Used by one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/collections/containers.h"
#include "engine/core/cursor/cursor.h"
#include "engine/expr/seams/ao.h"
#include "engine/sql/operators/field_link.h"
#include "engine/sql/operators/field_path.h"
#include "engine/sql/operators/re_execution.h"
#include "engine/sql/operators/sort_specification.h"

namespace adl {

class TADLAdvFieldDefs;
class TADLBaseSession;
class TADLCursor;
class TADLDataSet;
class TADLExpression;
class TADLExprNode;
class TADLExprNodeField;
class TADLList;
class TADLResultMaterialization;
class TADLSQLParams;
class TADLTable;
class TADLVariant;
class TADLWideStringList;

class TADLAO : public TADLAOBase {
public:
  // The shared initialiser of every operator: a result dataset that runs
  // subQuerySQL when it is given, else an (undefined) result table; no TOP.
  TADLAO(TADLBaseSession* session, TADLSQLParams* params, std::unique_ptr<TADLAO> leftAO,
         std::unique_ptr<TADLAO> rightAO, std::u16string_view tableName, std::u16string_view tableAlias,
         std::u16string_view subQuerySQL);
  ~TADLAO() override;
  TADLAO(const TADLAO&) = delete;
  TADLAO& operator=(const TADLAO&) = delete;
  virtual const char* ClassName() const { return "TADLAO"; }

  // ---- Row interface a parent uses on a child -------------------------------
  virtual void InternalFirst() {}
  virtual void InternalNext() {}
  virtual bool InternalEof() { return false; }
  // Materialised: the result's record count; else 0.
  virtual int64_t InternalRecordCount();
  // Materialised: the result table's; else the Internal ones.
  virtual void First();
  virtual void Next();
  virtual bool GetEof();
  virtual int64_t GetRecordCount();
  bool Eof() { return GetEof(); }
  int64_t RecordCount() { return GetRecordCount(); }

  // ---- Materialisation (the steps of TADLResultMaterialization) ----------
  // Defines, creates and opens the result table: one column per entry of
  // the result order, the sort index for ORDER BY, temporary unless INTO.
  virtual void CreateResultTable();
  virtual bool IsRecordAccepted();
  virtual bool IsTopSet() { return FTopRowCount >= 0 || FFirstRowNo >= 0; }
  virtual void PrepareMaterialization();
  // Fills the result table unless done; FinishMaterialization always runs.
  virtual void Materialize();
  virtual void FinishMaterialization();
  virtual void BeforeRootExecute() {}
  virtual bool NeedsRecordComparison();
  virtual void ChooseDistinctAlgorithm();
  // The current row's values were handed to the record comparison: whether
  // the row is new.
  virtual bool IsUniqueByRecordHash();

  // ---- Execution and configuration ----------------------------------------
  // Binds the filter, runs the left subtree, then the right one, then
  // materialises.
  virtual void Execute(bool isRootAO);
  // The result columns from the select list (all visible fields when it is
  // empty). Computed items' expressions are taken over (the item's
  // reference cleared). 10305 for a name that matches no field.
  virtual void SetResultFields(std::span<TADLSelectListItem> fieldRefs, bool distinct);
  // 10305 for a select item naming a column of no table here (an outer
  // query's column, which only a sub-query can take).
  void RefuseOuterColumns();
  // How many of this operator's fields match (names ignoring case),
  // appending their numbers to fieldNumbers.
  int32_t FieldExists(std::u16string_view fieldName, std::u16string_view tableName, bool unhide,
                      TADLIntegerArray* fieldNumbers, bool unhideChildrenOnly) override;
  // The current row's value: 10307 out of range, 10309 a link without
  // source, 10310 a hidden field without accessToHidden; NULL for the
  // absent side of an outer-join row and, with FAllFieldsNull, for every
  // column (computed items compute over those NULLs).
  void GetFieldValue(TADLVariant& value, int32_t fieldNo, bool copy, bool accessToHidden) override;
  // The way of fieldNo's values to this operator, for a reader that copies
  // them without a value of its own (TADLFieldPath): appends to path (the
  // caller clears it) this operator's level and those below. It ends
  // unknown where only GetFieldValue reads the value (a link without
  // source, an operator that makes its own values).
  virtual void ResolveFieldPath(int32_t fieldNo, TADLFieldPath& path);
  // The tables the subtree reads: locked by the leaves.
  virtual void LockTable(bool writeMode);
  virtual void UnlockTable();
  // The ORDER BY: by column number (11666 past the result columns) or by
  // name (30195 when none matches), or an index name for a table leaf.
  virtual void SetOrderBy(std::span<const TADLSortSpecification> orderBySpecs, std::u16string_view orderByIndex);
  virtual void GetTableNames(TADLBaseSession* session, TADLWideStringList& tableNames);
  // On the root: its result dataset lets go of its cursor, which the caller
  // (the query) takes; nullptr elsewhere or without one.
  virtual std::unique_ptr<TADLCursor> ResetRootAOCursorInResultDataset();

  // ---- Re-execution (ao_reexecution.cpp, state in re_execution.h) -----------
  // A tree that runs again (new parameter values, a correlated sub-query's
  // next outer row) keeps its children and its links' expressions after
  // materialising, and restores the links saved after its first fill.
  //
  // Every expression of the subtree with the operator owning it: computed
  // fields (of inner operators too), filters, and a table leaf's filter
  // pushed down into its source cursor.
  struct TOwnedExpression {
    TADLExpression* Expression;
    TADLAO* Owner;
  };
  virtual void CollectExpressions(std::vector<TOwnedExpression>& expressions);
  // Appends the parameter nodes of every expression of the subtree
  // (sub-queries inside them included) to nodeList.
  void ExtractAllParameterNodes(TADLList& nodeList);
  // On the root before its first execution: the parameter nodes of the whole
  // tree into its re-execution state; any makes the whole tree parametrized.
  void CollectParamNodes();
  // Appends this operator's parameter nodes, then its subtrees', to
  // nodeList, emptying their own lists.
  void MoveParamNodes(TADLList& nodeList);
  // Sets the flag on the whole subtree (a table leaf's source cursor then
  // evaluates every record anew).
  virtual void SetRestartMaterialization(bool value);
  virtual void SaveMaterializationData();
  virtual void RestoreMaterializationData();
  // Marks the subtree as sub-query and parametrized.
  void SetupSubQuery();
  // The columns the tree's expressions read from outside the operators
  // owning them become the root's outer references, each replaced in its
  // tree by a constant that carries the outer value in; true when there
  // are any.
  bool FindExternalFieldNodes();
  // Called on the outer operator: binds the outer references of the
  // sub-query's root to this operator's fields of their names: 12432 when
  // there is none, 12433 when binding fails.
  void AssignExternalFieldNodes(TADLAO& subQueryAO);
  const TADLReExecution& ReExecution() const { return FReExecution; }
  // A sub-query root's references to the outer row (outer_references.h).
  TADLOuterReferences& OuterReferences() { return FReExecution.OuterReferences(); }
  // The link number of the first result column, -1 without one.
  int32_t GetFirstResultFieldNo() const;
  // Its column in the result dataset (after materialising), -1 without one.
  int32_t GetFirstResultDatasetFieldNo() const;

  void SetFilter(std::unique_ptr<TADLExpression> filterExpr) override;
  TADLExpression* FilterExpr() override { return FFilterExpr.get(); }
  void SetResultTable(bool inMemory, std::u16string_view tableName, std::string_view databaseName);
  void SetTopRowCount(int32_t firstRowNo, int32_t topRowCount);
  void ApplyDistinct() { FDistinctApplied = true; }

  // 10306 out of range.
  std::u16string GetFieldName(int32_t fieldNo, bool applyOrderBy);
  // '' out of range.
  std::u16string GetResultFieldName(int32_t fieldNo) const;
  TADLAdvancedFieldType GetFieldType(int32_t fieldNo) override;  // 10376
  int32_t GetFieldSize(int32_t fieldNo) override;               // 10377
  int32_t GetFieldPrecision(int32_t fieldNo) override;          // 10378

  // ---- Seen by the expression language ---------------------------------
  TADLAOBase* LeftAO() override { return FLeftAO.get(); }
  TADLAOBase* RightAO() override { return FRightAO.get(); }
  bool IsJoin() override { return false; }
  TADLJoinType JoinType() override { return ajtCross; }
  bool CaseInsensitive() override { return FCaseInsensitive; }
  TADLBaseSession* Session() override { return LSession; }
  TADLSQLParams* Params() override { return LParams; }
  TADLCursor* SourceDatasetCursor() override { return nullptr; }

  // ---- Properties ----------------------------------------------------------
  TADLAO* Left() const { return FLeftAO.get(); }
  TADLAO* Right() const { return FRightAO.get(); }
  void SetCaseInsensitive(bool value) { FCaseInsensitive = value; }
  bool RequestLive() const { return FRequestLive; }
  void SetRequestLive(bool value) { FRequestLive = value; }
  const std::u16string& TableName() const { return FTableName; }
  const std::u16string& TableAlias() const { return FTableAlias; }
  bool IsMaterialized() const { return FIsMaterialized; }
  bool IsRootAO() const { return FIsRootAO; }
  TADLDataSet* ResultDataset() const { return FResultDataset.get(); }
  int32_t FieldCount() const { return FFieldCount; }
  int32_t ResultFieldCount() const { return FResultFieldCount; }
  const TADLIntegerArray& ResultFieldsOrder() const { return *FResultFieldsOrder; }
  const TADLFieldLink& FieldLink(int32_t fieldNo) const { return FFieldLinks.at(static_cast<std::size_t>(fieldNo)); }
  bool DistinctApplied() const { return FDistinctApplied; }
  bool AggregateExpressionsExists() const { return FAggregateExpressionsExists; }
  // The ORDER BY entries; nullptr without ORDER BY.
  const TADLWideStringList* ResultIndexFieldsList() const { return FResultIndexFieldsList.get(); }
  const TADLWideStringList* ResultIndexAscDescFieldsList() const { return FResultIndexAscDescFieldsList.get(); }
  const TADLWideStringList* ResultIndexCaseInsFieldsList() const { return FResultIndexCaseInsFieldsList.get(); }
  const TADLIntegerArray* ResultIndexFieldNumbers() const { return FResultIndexFieldNumbers.get(); }
  // Set by an outer join while one side of its row is absent.
  void SetLeftAONull(bool value) { FLeftAONull = value; }
  void SetRightAONull(bool value) { FRightAONull = value; }
  // Set by a grouping over no rows.
  void SetAllFieldsNull(bool value) { FAllFieldsNull = value; }

  // Whether this operator's result may stream: its rows appended to the
  // result table as the table is read (result_stream.h).
  virtual bool CanStreamResult() const { return false; }
  // The root's result streams: its rows are still to come.
  bool ResultStreaming() const;
  // The root of a streaming result, its cursor handed to the query, goes
  // with that result (freed when the last row is in or the result closes).
  static void HandTreeToResult(std::unique_ptr<TADLAO> root);
  // Whether a result may stream (the default) or is always filled whole,
  // the reference a streaming result must equal.
  void SetStreamingAllowed(bool value);

  // Whether a temporary result table is filled through the table's typed
  // row appends (the default) or row by row through the dataset, the
  // reference the fast path must equal.
  void SetFastRowPath(bool value);

  // Asserts the links, the result order and the ORDER BY lists agree.
  void CheckInvariants() const;

protected:
  // ResolveFieldPath's level for this operator's link fieldNo, level
  // holding what a derived operator adds to it; the levels below follow.
  void ResolveLinkPath(int32_t fieldNo, TADLFieldPath::TLevel level, TADLFieldPath& path);
  // A new link at the end; its number.
  int32_t AddFieldLink(TADLFieldLink link);
  // Room for count more links, so that adding them moves none.
  void ReserveFieldLinks(std::size_t count) { FFieldLinks.reserve(FFieldLinks.size() + count); }
  TADLFieldLink& Link(int32_t fieldNo) { return FFieldLinks[static_cast<std::size_t>(fieldNo)]; }
  // The first link of this operator to field childFieldNo of child; -1 when
  // none.
  int32_t FirstLinkTo(const TADLAO* child, int32_t childFieldNo) const;
  // Appends fieldNo to fieldNumbers unless held (true when appended).
  static bool AppendFieldNumber(TADLIntegerArray* fieldNumbers, int32_t fieldNo);
  // The ORDER BY lists, created empty when missing; freed.
  void PrepareOrderByLists();
  void FreeOrderByLists();
  // The name of field fieldNo as the result table knows it.
  std::u16string OrderByFieldName(int32_t fieldNo);
  // Once materialised: frees the children and the links' expressions; with
  // relink the visible result columns' links read the result table from
  // then on, every other link is left without a source.
  void ReleaseSources(bool relink);
  bool HasOrderBy() const;
  // A re-execution's old result: kept to be emptied and filled again by the
  // next materialisation when it is a plain temporary table (no sort index,
  // projection or copy of its own), else let go.
  void KeepSpareResultTable(std::unique_ptr<TADLDataSet> result);
  // A select item qualified by a table of the outer query: a column whose
  // value is the outer row's.
  void AddOuterColumn(const std::u16string& tableName, const std::u16string& name, const std::u16string& pseudonym);
  // Such columns take the type of the outer column they stand for.
  void TakeOuterColumnTypes();

  bool FIsRootAO = false;
  bool FIsAOTable = false;
  bool FIsAOGroupBy = false;
  std::unique_ptr<TADLExpression> FFilterExpr;
  int64_t FTopRowCount = -1;
  int64_t FFirstRowNo = -1;
  // Parameters, sub-query and the links saved for the next run.
  TADLReExecution FReExecution;
  bool FRequestLive = false;
  bool FResultInMemory = false;
  std::u16string FResultTableName;
  std::string FResultDatabaseName;
  std::u16string FTableName;
  std::u16string FTableAlias;
  // A table leaf answers to its alias only (TADLFieldLink::TableNameHidden).
  bool FTableNameHidden = false;
  bool FIsMaterialized = false;
  std::unique_ptr<TADLDataSet> FResultDataset;
  std::unique_ptr<TADLIntegerArray> FResultFieldsOrder;
  int32_t FFieldCount = 0;
  bool FLeftAONull = false;
  bool FRightAONull = false;
  int32_t FResultFieldCount = 0;
  bool FDistinctApplied = false;
  std::unique_ptr<TADLWideStringList> FResultIndexFieldsList;
  std::unique_ptr<TADLWideStringList> FResultIndexAscDescFieldsList;
  std::unique_ptr<TADLWideStringList> FResultIndexCaseInsFieldsList;
  std::unique_ptr<TADLIntegerArray> FResultIndexFieldNumbers;
  std::u16string FResultIndexName;
  bool FAggregateExpressionsExists = false;
  bool FActivateIndexAfterMaterialize = false;
  bool FAllFieldsNull = false;
  TADLBaseSession* LSession;
  TADLSQLParams* LParams;
  bool FCaseInsensitive = false;
  std::vector<TADLFieldLink> FFieldLinks;
  std::unique_ptr<TADLAO> FLeftAO;
  std::unique_ptr<TADLAO> FRightAO;

private:
  friend class TADLResultMaterialization;

  void CheckFieldNo(int32_t fieldNo, int32_t code) const;

  // Declared last, so that it goes first: its spare table and appender
  // before the result and the children they were made from.
  std::unique_ptr<TADLResultMaterialization> FMaterialization;
};

}  // namespace adl
