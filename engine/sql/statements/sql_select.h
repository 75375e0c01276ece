// TADLSQLSelect: one SELECT (or GET TABLES) statement parsed into its
// clauses: SELECT [DISTINCT|ALL] [TOP n[, m]] items [INTO [MEMORY] [db.]t]
// FROM items [WHERE c] [GROUP BY columns] [HAVING c] [ORDER BY ...].
// The FROM items are join trees (table_reference.h); a chain whose ON or
// USING follows directly closes before the next JOIN (a JOIN b ON x JOIN c
// ON y is (a JOIN b) JOIN c), a join without them nests to the right.
// Conditions see the select list's aliases (replaced by the aliased items
// when the list is not "*"). A SELECT is always a leaf of a query
// expression (sql_union.h), which leaves ORDER BY to the expression after
// a set operator. The statement owns every expression and item it holds.
// One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/expr/expression/expression.h"
#include "engine/sql/operators/fields.h"
#include "engine/sql/statements/cursor_command.h"
#include "engine/sql/planner/table_reference.h"

namespace adl {

class TADLSQLSelect : public TADLSQLCursorCommand {
public:
  // A sub-query never reads ORDER BY.
  TADLSQLSelect(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams, TADLStoredFunction* storedFunction,
                bool doNotParseOrderBy = false, bool subQuery = false);

  const char* ClassName() const override { return "TADLSQLSelect"; }
  void Parse() override;
  // The FROM tree joined left-deep, WHERE pushed down, grouping, TOP,
  // result columns, HAVING and ORDER BY: the statement described to
  // planner/select_tree.h.
  std::unique_ptr<TADLAO> BuildAOTree(TADLBaseSession* session, TADLSQLParams* params) override;
  void UpdateExpressionParams() override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;
  // The FROM items: tables and sub-queries by alias, a table without one
  // by its name.
  void AddScopeTableNames(std::vector<std::u16string>& names) const override;

  // Grouping is needed: GROUP BY columns, or an aggregate in a select list
  // other than "*".
  bool Grouped();

  bool Distinct() const { return FDistinct; }
  int32_t TopRowCount() const { return FTopRowCount; }  // -1 without TOP
  int32_t FirstRowNo() const { return FFirstRowNo; }    // -1 without its second number
  bool AllFields() const { return FAllFields; }
  // Column references keep TableName/FieldName and no expression; other
  // items are IsExpression with their ValueExpr.
  TADLFields& SelectList() { return FSelectList; }
  const std::vector<std::unique_ptr<TADLTableReference>>& FromTables() const { return FFromTables; }
  TADLExpression* SearchCondition() const { return FSearchCondition.get(); }
  TADLFields& GroupByFields() { return FGroupByFields; }
  TADLExpression* HavingCondition() const { return FHavingCondition.get(); }
  bool DoNotParseOrderBy() const { return FDoNotParseOrderBy; }

private:
  void ParseGetTables();
  void ParseSelectList();
  // table.* as a select-list item; false (and the lexer back on Token)
  // for anything else.
  bool ParseAllFieldsOfTable();
  void ParseInto();
  void ParseFrom();
  // After the keyword: WHERE, HAVING and ON conditions.
  std::unique_ptr<TADLExpression> ParseCondition();
  // A table, (SELECT ...) or (items), with its join chain; nullptr when
  // Token starts none of these.
  std::unique_ptr<TADLTableReference> ParseTableReference();
  std::unique_ptr<TADLTableReference> ParseFromItem();
  void ParseSubQueryItem(TADLTableReference& item);
  void ParseJoins(TADLTableReference& item);
  void ParseAlias(std::u16string& pseudonym, TTokenTypes allowed, int32_t asCode);

  bool FDistinct = false;
  int32_t FTopRowCount = -1;
  int32_t FFirstRowNo = -1;
  bool FAllFields = false;
  TADLFields FSelectList;
  std::vector<std::unique_ptr<TADLTableReference>> FFromTables;
  std::unique_ptr<TADLExpression> FSearchCondition;
  TADLFields FGroupByFields;
  std::unique_ptr<TADLExpression> FHavingCondition;
  bool FDoNotParseOrderBy;
};

}  // namespace adl
