// TADLExprNodeSubQuery: a parenthesised SELECT inside an expression: a
// scalar value (the first column of the first row, NULL without rows),
// x [NOT] IN (SELECT ...) (a key lookup in the result's index on its first
// column), [NOT] EXISTS (SELECT ...), and x op [NOT] ANY / SOME / ALL
// (SELECT ...) (a scan of the result that stops at the first deciding row).
//
// The node owns its query. It prepares on first use: the query's tree is
// built and, unless it reads the enclosing query's columns (correlated), run
// once and its result kept. A correlated query runs again at every
// evaluation with the outer row's values; an uncorrelated one runs again
// when a parameter of its query has taken a new value since its last run
// (a statement re-opened with new values). IN answers two-valued as the IN
// list does (a NULL left operand finds nothing); ANY and ALL answer
// three-valued as a value, NOT negating that answer, and as a condition
// their truth. The left operand is the node's only child. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLAO;
class TADLSQLUnion;

class TADLExprNodeSubQuery : public TADLExprNode {
public:
  // Takes query and sourceNode over; 10850 without a left operand for IN,
  // ANY and ALL.
  TADLExprNodeSubQuery(TADLExpression* parentExpr, TADLDataOperator op, std::unique_ptr<TADLSQLUnion> query, bool bNot,
                       TNodePtr sourceNode, TADLDataOperator comparisonOperator, bool caseInsensitive,
                       bool partialKey);
  ~TADLExprNodeSubQuery() override;

  const char* ClassName() const override { return "TADLExprNodeSubQuery"; }

  TADLVariant* GetDataValue() override;
  bool GetBooleanValue() override;
  void AssignAO(TADLAOBase* ao) override;
  void AssignCursor(TADLCursor* cursor) override;
  void AssignCursorBuffer(uint8_t* buffer) override;
  TADLAdvancedFieldType GetDataType() override;
  int32_t GetDataSize() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  // A copy of source's query and left operand, unprepared.
  void Assign(const TADLExprNode* source) override;
  void UpdateExpressionParams() override;
  // The left operand's parameter nodes, then those of the query's tree
  // (prepared for it).
  void ExtractAllParameterNodes(TADLList& nodeList) override;
  bool IsCorrelatedSubQuery() const override;
  // A correlated query goes only where every outer column it reads is
  // found (the operator it then binds them to), and never into a cursor's
  // filter.
  bool CanBeAssigned(TADLAOBase* ao) override;
  bool RefersOnlyToSourceDataset(TADLAOBase* ao) override;
  // Inside a sub-query being prepared: the outer columns of this nested
  // query that ao lacks become the enclosing query's, which passes their
  // values in from further out.
  bool ExtractAllExternalFieldNodes(std::unique_ptr<TADLList>& fieldNodes, std::unique_ptr<TADLList>& constNodes,
                                    TADLAOBase* ao) override;
  // 12432 for the outer column the last operator asked lacked: the
  // condition found no operator to bind the query to.
  void CheckInvalidFieldNames() override;

  // Prepares when needed.
  bool Correlated();
  // The answer from the query's current result: FResult, and unless
  // booleanOnly the node's Value.
  virtual void Evaluate(bool booleanOnly);

  TADLSQLUnion* Query() const { return FQuery.get(); }
  bool Negated() const { return FNot; }
  TADLDataOperator ComparisonOperator() const { return FComparisonOperator; }
  bool Prepared() const { return FPrepared; }

private:
  void Prepare();
  // Not correlated, or ao has every outer column the query reads.
  bool OuterColumnsIn(TADLAOBase* ao);
  TADLAO& RootAO(int32_t code) const;
  TADLExprNode* SourceNode() const { return Children.empty() ? nullptr : Children.front().get(); }
  // One run of a correlated query for the current outer row.
  void RunCorrelated();
  // The run of an uncorrelated query whose answer is kept: again when its
  // parameters have changed since the last one.
  void RunUncorrelated();
  bool ParamValuesChanged() const;
  void EvaluateIn();
  // ANY (all false) or ALL (all true) over the result rows, three-valued.
  void EvaluateQuantified(bool all, bool booleanOnly);
  bool TruthOfValue() const { return !FValue.IsNull() && FValue.AsBoolean(); }

  bool FResult = false;
  std::unique_ptr<TADLSQLUnion> FQuery;
  bool FNot;
  TADLAdvancedFieldType FDataType = aftUnknown;
  TADLBaseFieldType FBaseType = bftUnknown;
  int32_t FDataSize = 0;
  bool FPrepared = false;
  bool FCorrelated = false;
  TADLAO* LAO = nullptr;
  int32_t FResultFieldNo = -1;
  int32_t FResultDatasetFieldNo = -1;
  TADLDataOperator FComparisonOperator;
  // The parameter nodes of the query's tree (owned by the tree) and their
  // values at the last run.
  std::vector<TADLExprNode*> FParamNodes;
  std::vector<std::unique_ptr<TADLVariant>> FParamValues;
  // The names of the outer column the last operator asked lacked.
  std::u16string FMissingTableName;
  std::u16string FMissingFieldName;
};

}  // namespace adl
