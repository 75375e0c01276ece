// TADLExpression: the engine's handle on one parsed expression (a filter, a
// condition, a computed value). It owns the root of a node tree, keeps the
// settings the nodes are built with, parses SQL text into the tree
// (parser/expression_parser.h), binds the tree to a cursor, a record buffer
// or a relational-algebra operator, and evaluates it.
//
// Session, SQL parameters, cursor, command and stored function are borrowed;
// the tree and the dataset parameter collection are owned. Each parse
// replaces the tree held before; a failed parse leaves the expression empty.
// Evaluation reuses the nodes' values: GetValue hands out the root's own
// value, which the next evaluation overwrites. GetResult runs the tree
// compiled into a flat program (compiled/filter_program.h), made at its
// second call after the tree or its binding changed; whoever changes the tree
// through its nodes rather than through this class calls TreeChanged. One
// thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/cursor/filter_objects.h"
#include "engine/core/value/field_types.h"
#include "engine/core/value/variant.h"
#include "engine/expr/node/expr_node.h"
#include "engine/expr/node/extracted_condition.h"
#include "rtl/base/variant.h"

namespace rtl {
class TParams;
}

namespace adl {

class TADLAOBase;
class TADLBaseSession;
class TADLConstraintDefForeignKey;
class TADLConstraintDefForeignKeyAction;
class TADLCursor;
class TADLFieldDefs;
class TADLFieldsBase;
class TADLFilterProgram;
class TADLIndexDef;
class TADLIndexDefs;
struct TADLKeptIndexConditions;
class TADLLexer;
class TADLList;
class TADLScanSearchConditionArray;
class TADLSQLCommand;
class TADLSQLParams;
class TADLStoredFunction;
class TADLWideStringList;
struct TADLSelectListItem;

class TADLExpression : public TADLExpressionBase {
public:
  using TNodePtr = TADLExprNode::TNodePtr;

  // Empty, without lexer, command or stored function; case-sensitive, not
  // partial, three-valued logic on.
  TADLExpression(TADLBaseSession* session, TADLSQLParams* params);
  // Takes rootNode as the tree. The SQL processor passes its command and
  // that command's stored function (none outside a function body).
  TADLExpression(TADLBaseSession* session, TADLSQLParams* params, TNodePtr rootNode, TADLSQLCommand* sqlCommand,
                 TADLStoredFunction* storedFunction);
  ~TADLExpression() override;
  TADLExpression(const TADLExpression&) = delete;
  TADLExpression& operator=(const TADLExpression&) = delete;

  // Copies command, stored function, session, SQL parameters, the three
  // flags and the dataset parameters' values; the tree (a copy under
  // this expression) only with copyRootExprNode. Cursor, in-memory flag and
  // the database and session names stay.
  void Assign(const TADLExpression& source, bool copyRootExprNode);

  // ---- Parsing (each replaces the tree) --------------------------------
  // From the lexer's current token; the lexer is left on the first token
  // not used (the caller checks what follows). 30118 when the command has
  // no token left; parse errors pass through.
  void ParseForBooleanExpression(TADLLexer& lexer);
  // The same for a value (select-list items, defaults, SET values): 30136.
  void ParseForValueExpression(TADLLexer& lexer);
  // A dataset filter over cursor: its first command only (text after a ';'
  // is ignored); 30119 "Blank SQL command" when it holds none. Case
  // insensitive when asked or when the cursor is.
  void ParseForFilter(TADLCursor* cursor, std::u16string_view filter, bool caseInsensitive, bool partialKey);
  // Dissolves every AND below an AND root into the root's own list, in
  // order, so that the root's children are the conjuncts.
  void MoveAndNodesToRoot();

  // ---- Locate and foreign keys (each replaces the tree) --------------------
  // Key columns, separated by ';' or ',', equal to the key values: one
  // value, or an array of one value per column (a byte array is one BLOB
  // value). 30112 when the counts differ, 12389 without columns. Wide
  // values that fit the ANSI code page become 8-bit strings.
  void ParseForLocate(TADLCursor* cursor, std::u16string_view fieldNames, const rtl::Variant& keyValues,
                      bool caseInsensitive, bool partialKey);
  // The same shape prepared once: the i-th column is compared with SQL
  // parameter i (a variable node of the SQL layer); SetLocateParams loads
  // the values before each search. 12390 for an empty list.
  void ParseForLocate(TADLCursor* cursor, const TADLWideStringList& fieldNamesList, bool caseInsensitive,
                      bool partialKey);
  // 12391 without SQL parameters, 12392 when the number of values differs
  // from theirs.
  void SetLocateParams(const rtl::Variant& keyValues);
  // A tree of the first ParseForLocate given other key values, as parsing
  // anew with them would make it: false, leaving the tree as it is, when the
  // tree has no longer that shape or the number of values differs. A
  // failure of a value's conversion passes on with the tree partly changed.
  bool ReplaceLocateKeyValues(const rtl::Variant& keyValues);
  // The referenced row of cursor's current record: the primary index's
  // columns of referencedCursor equal to the non-NULL values of the
  // constraint's columns. All NULL leaves the expression empty (nothing to
  // check).
  void PrepareForeignKeyCheck(TADLCursor* referencedCursor, TADLCursor* cursor,
                              const TADLConstraintDefForeignKey& constraintDef, const TADLIndexDef& primaryIndex);
  // The referencing rows of cursor's current record (for a cascading
  // action): the constraint's columns of referencedCursor equal to the
  // primary index's values. Under MATCH PARTIAL three-valued logic is on
  // and NULL values are compared too (and so match nothing).
  void PrepareForeignKeyActionFilter(TADLCursor* referencedCursor, TADLCursor* cursor,
                                     const TADLConstraintDefForeignKeyAction& constraintDef,
                                     const TADLIndexDef& primaryIndex);
  // The filter PrepareForeignKeyActionFilter made with the same arguments,
  // given the values of cursor's current record, as preparing it anew would
  // make it; false when the values (their NULLs) ask for another shape, or
  // the tree has another, after which the filter is to be prepared anew.
  bool ReplaceForeignKeyActionValues(TADLCursor* referencedCursor, TADLCursor* cursor,
                                     const TADLConstraintDefForeignKeyAction& constraintDef,
                                     const TADLIndexDef& primaryIndex);

  // ---- Evaluation --------------------------------------------------------
  // The root's own value (not a copy); nullptr without a root. A NULL
  // result reads as False unless trueFalseNullLogic is set; that False is a
  // value of the expression's own, so the tree is left as evaluated.
  TADLVariant* GetValue(bool trueFalseNullLogic);
  // The root as a condition, as its GetBooleanValue gives it; 30110 "Value
  // is Null" without a root.
  bool GetResult();
  // Whether GetResultOnStoredRow can answer for rows stored as defs
  // describe them, in place of recordBuffer (see
  // TADLFilterProgram::ReadsStoredRowsOf): once GetResult runs a program
  // that reads such rows.
  bool ReadsStoredRowsOf(const TADLFieldDefs& defs, const uint8_t* recordBuffer);
  // The condition, as GetResult gives it, of such a row.
  bool GetResultOnStoredRow(const uint8_t* row);
  bool IsAggregated();
  bool IsCountAll();
  // The root itself is COUNT(*).
  bool IsCountAllOnly() const;
  // The root holds COUNT(*) and no other aggregate: its value follows from
  // the row count alone (COUNT(*) + 1, not COUNT(*) + SUM(x)).
  bool IsCountAllAggregatesOnly();
  void Init();
  void Accumulate(int32_t increment);
  TADLAdvancedFieldType GetDataType();
  int32_t GetDataSize();
  int32_t GetPrecision();

  // ---- Binding (each adjusts the constants' types afterwards) ------------
  // Takes the operator's case sensitivity, session and SQL parameters.
  void AssignAO(TADLAOBase* ao);
  // Takes the cursor's case sensitivity and session.
  void AssignCursor(TADLCursor* cursor);
  // Once per evaluated record. The constants are adjusted to the column
  // types again only when one has changed its type.
  void AssignCursorBuffer(uint8_t* buffer);
  // The tree was changed through its nodes: GetResult compiles it again.
  void TreeChanged();
  // The program GetResult runs; nullptr until its second call after a
  // change.
  const TADLFilterProgram* Program() const { return FProgram.get(); }

  // ---- Questions on the tree ---------------------------------------------
  bool IsEmpty() const { return FRootExprNode == nullptr; }
  // Marks the columns of cursor the tree reads in fields (a flag by field
  // number); false when it may read cursor's record otherwise.
  bool MarkFieldsRead(const TADLCursor* cursor, std::vector<bool>& fields) const;
  // The same flags on their own, nullptr where MarkFieldsRead is false.
  // A yes is kept for the last cursor asked until the tree or its binding
  // changes: a filtered key lookup asks once a record it tests.
  const std::vector<bool>* FieldsRead(const TADLCursor* cursor) const;
  bool IsNullConst() const;
  bool IsField() const;
  bool IsConst() const;
  // The table and column of a root column reference; 30198 "Node is not
  // field" otherwise.
  void GetFieldInfo(std::u16string& tableName, std::u16string& fieldName) const;

  // Asserts that the tree belongs to this expression and holds its own
  // invariants.
  void CheckInvariants() const;

  // ---- Tree surgery (engine/expr/expression/expression_surgery.cpp) -------
  // The root read as a list of conjuncts: the children of an AND root, or
  // the root alone. Nodes moved into another expression's or operator's tree
  // are given that expression as their parent.
  //
  // Appends node to the conjuncts: it becomes the root of an empty
  // expression, joins an AND root, or forms a new AND with the old root.
  void AddNode(TNodePtr node);
  // Puts a lifted comparison back where it was: the root when there is
  // none, at position among an AND root's conjuncts (-1 or past the end:
  // appended), else a new AND of the two in their former order.
  void InsertNode(TNodePtr node, int32_t position);
  // Moves expression's tree into the conjuncts (the new AND, if one is
  // made, is case-insensitive); expression is left empty. 12168 for none.
  void AddJoinCondition(TADLExpression* expression);
  // Takes out every conjunct that joins a column of ao1 with one of ao2
  // (a root that is a single comparison only when it is an equality),
  // appending their columns as select-list items to fieldList1 and
  // fieldList2 pairwise, and frees them. The number of pairs.
  int32_t ExtractJoinConditions(TADLAOBase* ao1, TADLAOBase* ao2, TADLFieldsBase& fieldList1, TADLFieldsBase& fieldList2);
  // Whether ExtractJoinConditions would take a conjunct; the tree stays.
  bool HasJoinCondition(TADLAOBase* ao1, TADLAOBase* ao2) const;
  // Whether some conjunct is a comparison or LIKE an index of indexDefs
  // serves, so that a search by this condition reads only that index's
  // range; the tree stays. The joins plan by it: an IS NULL, which an index
  // serves too, is left out, so that the plans, and with them the order of
  // rows no ORDER BY fixes, stay as they were made before.
  bool HasIndexServedConjunct(const TADLIndexDefs& indexDefs) const;
  // Lifts out the comparison conjuncts that an index of indexDefs can serve
  // (the first that can, in order) as key conditions of scanConditions,
  // recording each in extractedConditionsInfo, which then owns it until it
  // is returned (scan_conditions.h). An AND root left without conjuncts is
  // freed. When its key conditions answer every conjunct whole (each a
  // comparison or IS NULL), all stay in the tree instead, recorded as
  // staying, and the call returns true: the key conditions then stand for
  // the whole expression, which the search need not test, and the tree is
  // not touched (nor its compiled program made again).
  bool ExtractIndexScanConditions(const TADLIndexDefs& indexDefs, TADLScanSearchConditionArray& scanConditions,
                                  TADLExtractedConditions& extractedConditionsInfo);
  // With keep set (a cursor's Locate, asked again and again with other
  // values), the comparisons ExtractIndexScanConditions lifts stay out of
  // the tree between searches, held here with their key buffers: a later
  // extraction over the same index definitions only writes the comparisons'
  // current values into those buffers and appends the same key conditions,
  // recording nothing. ReplaceLocateKeyValues reaches the held comparisons.
  // When the definitions have changed, or a key value cannot be written,
  // the held comparisons go back first (on a failure through
  // extractedConditionsInfo, as a failed extraction's do). Clearing keep
  // puts them back into the tree.
  void SetKeepsIndexScanConditions(bool keep);
  // Moves the conjuncts that the base-table operator's source dataset alone
  // can evaluate into a new expression with this one's settings, bound to
  // that dataset's cursor; nullptr when none moves.
  std::unique_ptr<TADLExpression> ExtractFilterConditionsAssignedToSourceDataset(TADLAOBase* ao);
  // Appends every conjunct that ao can evaluate; the tree stays as it is.
  void ExtractFilterConditionsAssignedToAO(TADLAOBase* ao, TADLList& extractedConditions);
  // Moves conjuncts down the operator tree below ao, inputs first, into the
  // filters of the operators that can evaluate them (see the .cpp for the
  // rules of outer joins, ON and HAVING conditions and sub-queries). True
  // when a conjunct went to the root operator of a sub-query only because
  // it is that root.
  bool ApplyFilterParts(TADLAOBase* ao, bool bHaving, bool bJoinOn, bool bSubQuery, bool bRootAO);
  // Some comparison conjunct can never hold (a string column equal to a
  // longer constant).
  bool IsIncompatible();
  // Some conjunct is false whenever the columns of nullSide are NULL: a
  // comparison of a column that only nullSide has (not other) with a
  // constant that is not NULL (an equality, or any comparison under
  // three-valued logic). The IS NULL that '' becomes does not count.
  bool RejectsNullsOf(TADLAOBase* nullSide, TADLAOBase* other) const;

  // ---- Passed to the root (nothing, or false, without one) ---------------
  void UpdateExpressionParams();
  void ReplacePseudonyms(std::span<TADLSelectListItem> selectList);
  void ExtractAllParameterNodes(TADLList& nodeList);
  bool ExtractAllExternalFieldNodes(std::unique_ptr<TADLList>& fieldNodeList,
                                    std::unique_ptr<TADLList>& constNodeList, TADLAOBase* ao);
  void CheckInvalidFieldNames();
  bool IsNodeFieldChildrenLinkedToAOExists(TADLAOBase* ao);
  bool CorrelatedSubQueriesExists() const;

  // ---- Properties --------------------------------------------------------
  TADLExprNode* RootExprNode() const { return FRootExprNode.get(); }
  void SetRootExprNode(TNodePtr root);
  TNodePtr ReleaseRootExprNode();
  TADLBaseSession* Session() const { return LSession; }
  void SetSession(TADLBaseSession* value) { LSession = value; }
  TADLSQLParams* LocalParams() const { return LParams; }
  void SetLocalParams(TADLSQLParams* value) { LParams = value; }
  TADLCursor* Cursor() const { return LCursor; }
  void SetCursor(TADLCursor* value) { LCursor = value; }
  // The SQL processor's command, kept for it and never called here.
  TADLSQLCommand* SQLCommand() const { return LSQLCommand; }
  void SetSQLCommand(TADLSQLCommand* value) { LSQLCommand = value; }
  TADLStoredFunction* StoredFunction() const { return LStoredFunction; }
  void SetStoredFunction(TADLStoredFunction* value) { LStoredFunction = value; }
  bool CaseInsensitive() const { return FCaseInsensitive; }
  void SetCaseInsensitive(bool value) { FCaseInsensitive = value; }
  bool PartialKey() const { return FPartialKey; }
  void SetPartialKey(bool value) { FPartialKey = value; }
  bool TrueFalseNullLogic() const { return F3ValueLogic; }
  void SetTrueFalseNullLogic(bool value) { F3ValueLogic = value; }
  bool InMemory() const { return FInMemory; }
  void SetInMemory(bool value) { FInMemory = value; }
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(std::string value) { FDatabaseName = std::move(value); }
  const std::string& SessionName() const { return FSessionName; }
  void SetSessionName(std::string value) { FSessionName = std::move(value); }
  // The dataset parameters handed to sub-queries; nullptr when none.
  rtl::TParams* Params() const { return FParams.get(); }
  void SetParams(std::unique_ptr<rtl::TParams> params);

private:
  // The conjuncts of the tree: the AND root's children or the root itself.
  int32_t ConjunctCount() const;
  TADLExprNode* Conjunct(int32_t index) const;
  // Takes the conjuncts for which take(index) holds out of the tree, in
  // order; an AND root left without children is freed.
  std::vector<TNodePtr> TakeConjuncts(const std::function<bool(TADLExprNode*)>& take);
  // Asks the indexes in order whether they serve the comparison; the first
  // that does records it. False when none does.
  bool TryExtractIndexScanConditionsFromNode(TADLExprNode* node, const TADLIndexDefs& indexDefs,
                                             TADLScanSearchConditionArray& scanConditions,
                                             TADLExtractedConditions& extractedConditionsInfo);
  // Records the key conditions of every conjunct an index serves, each
  // with its place, leaving the tree as it is; true when every conjunct
  // had some.
  bool AddIndexScanConditions(const TADLIndexDefs& indexDefs, TADLScanSearchConditionArray& scanConditions,
                              TADLExtractedConditions& extractedConditionsInfo);
  // The same, the recorded comparisons then taken out of the tree.
  void LiftIndexScanConditions(const TADLIndexDefs& indexDefs, TADLScanSearchConditionArray& scanConditions,
                               TADLExtractedConditions& extractedConditionsInfo);
  // The same for an expression that keeps its lifted comparisons.
  void AppendKeptIndexScanConditions(const TADLIndexDefs& indexDefs, TADLScanSearchConditionArray& scanConditions,
                                     TADLExtractedConditions& extractedConditionsInfo);
  // Puts the held comparisons back into the tree and frees their buffers.
  void ReturnKeptIndexScanConditions();
  // The i-th comparison of a Locate tree as it was built, a held one at its
  // former place; nullptr when there is no such conjunct.
  TADLExprNode* LocateComparison(int32_t index) const;
  // Takes this expression's recorded comparisons out of the tree; each
  // record owns its node from then on. 20059 for one not among the
  // conjuncts.
  void RemoveExtractedNodes(TADLExtractedConditions& extractedConditionsInfo);
  // Parses from the lexer's current token; `endCode` when there is none.
  void ParseFromLexer(TADLLexer& lexer, int32_t endCode);
  // Frees the tree and takes the settings of a Locate over cursor.
  void StartLocate(TADLCursor* cursor, bool caseInsensitive, bool partialKey);
  // names[i] = operand(i) for every name: one comparison, or an AND of them.
  void BuildLocateTree(const std::vector<std::u16string>& names, const std::function<TNodePtr(int32_t)>& operand);
  // Column i of the key: the column of LCursor to compare and the field
  // number (in cursor's FieldDefs) holding its value. NULL values are
  // skipped unless includeNulls.
  void BuildKeyCondition(TADLCursor* cursor, int32_t columnCount,
                         const std::function<std::u16string(int32_t)>& columnName,
                         const std::function<int32_t(int32_t)>& valueFieldNo, bool includeNulls);

  TADLCursor* LCursor = nullptr;
  TADLSQLCommand* LSQLCommand = nullptr;
  TADLStoredFunction* LStoredFunction = nullptr;
  TADLBaseSession* LSession;
  TADLSQLParams* LParams;
  TNodePtr FRootExprNode;
  bool FCaseInsensitive = false;
  bool FPartialKey = false;
  bool F3ValueLogic = true;
  bool FInMemory = false;
  std::string FDatabaseName;
  std::string FSessionName;
  std::unique_ptr<rtl::TParams> FParams;
  // The False that GetValue(false) gives for a NULL result.
  TADLVariant FNullAsFalse;
  // The tree compiled for GetResult; none until it is asked for twice.
  std::unique_ptr<TADLFilterProgram> FProgram;
  bool FTreeAnswered = false;
  // FieldsRead's last yes: for Cursor on the tree at Root.
  struct TFieldsRead {
    const TADLCursor* Cursor = nullptr;
    const TADLExprNode* Root = nullptr;
    std::vector<bool> Fields;
  };
  mutable std::optional<TFieldsRead> FFieldsRead;
  bool FKeepsIndexScanConditions = false;
  // The comparisons lifted and held while keeping; none before the first
  // extraction.
  std::unique_ptr<TADLKeptIndexConditions> FKeptIndexConditions;
};

}  // namespace adl
