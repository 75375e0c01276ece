// TADLExprNodeComparison: =, <>, >, <, >=, <=, IS NULL and IS NOT NULL
// between two operands, under three-valued NULL logic or the two-valued
// ordering in which NULL equals NULL and sorts first (Locate, foreign-key
// checks). The result is a Boolean, never null.
//
// The children are the operands as written; FNode1 / FNode2 give the order
// of comparison, which puts a column first in an equality. The node also
// answers the planner: whether an index can serve it (and the key condition
// it becomes), whether it joins two operators, whether it can never hold.
#pragma once

#include "engine/expr/node/expr_node.h"
#include "engine/expr/node/extracted_condition.h"

namespace adl {

class TADLExprNodeField;
class TADLIndexDef;
class TADLScanSearchConditionArray;

// Whether the outcome of a comparison satisfies op (=, <>, >, <, >=, <=);
// under three-valued logic a NULL operand makes every one false. 12383 for
// another operator.
bool ComparisonHolds(TADLDataOperator op, TADLCompareResult r);

class TADLExprNodeComparison : public TADLExprNode {
public:
  TADLExprNodeComparison(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node1, TNodePtr node2,
                         bool trueFalseNullLogic, bool caseInsensitive, bool partialKey);

  const char* ClassName() const override { return "TADLExprNodeComparison"; }

  // A column of type aftChar or aftString compared with a wide constant: the
  // constant becomes bftVarchar. Not passed on to the operands.
  void AdjustConstantTypes() override;
  TADLVariant* GetDataValue() override;
  bool GetBooleanValue() override;
  TADLAdvancedFieldType GetDataType() override { return aftBoolean; }
  int32_t GetDataSize() override { return 0; }
  // An equality of a column of ao1 and a column of ao2 (a name both have
  // counts as ao1's).
  bool IsJoinCondition(TADLAOBase* ao1, TADLAOBase* ao2) override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  void Assign(const TADLExprNode* source) override;
  TADLExprNode* FindComaprisonEQWithField(uint32_t fieldNameCRC, TADLExprNode*& node1,
                                          TADLExprNode*& node2) override;
  TADLExprNode* GetParameterNode() override { return FNode2; }
  TADLExprNode* GetFieldNode() override { return FNode1; }

  // A column against a constant (or a stored-function variable) with =, >,
  // <, >= or <=, not partial, on the index's first column, of the same case
  // sensitivity for a string column.
  bool CanUseIndex(const TADLIndexDef& indexDef);
  // Adds the key condition this comparison gives on the index to
  // scanConditions (the key in a new buffer of the column's cursor) and
  // records the extraction. 20055 / 20054 "Pointer is nil", 20057 "Invalid
  // index for search".
  void AddAsIndexScanCondition(TADLScanSearchConditionArray& scanConditions, const TADLIndexDef& indexDef,
                               TADLExtractedConditions& extractedConditionsInfo, TADLExpression* expression);
  // Writes the comparison's current key value into keyRecordBuffer as
  // AddAsIndexScanCondition does into its own buffer (a key condition kept
  // between searches). 20055 / 20054 "Pointer is nil".
  void WriteIndexKey(uint8_t* keyRecordBuffer);
  // An equality of a string column with a longer constant: never true.
  bool IsIncompatible();

  bool TrueFalseNullLogic() const { return F3ValueLogic; }
  TADLExprNode* Node1() const { return FNode1; }
  TADLExprNode* Node2() const { return FNode2; }

protected:
  void CheckOwnInvariants() const override;

private:
  // FNode1 / FNode2 from the children.
  void OrderOperands();
  bool Evaluate();
  // The column and the constant-like operand among the children (the later
  // one where both are of a kind); either may be none.
  void FindColumnAndKey(TADLExprNodeField*& field, TADLExprNode*& key) const;
  // The same, both required, and the column's cursor; 20055 / 20054
  // "Pointer is nil".
  TADLCursor& KeyOperands(TADLExprNodeField*& field, TADLExprNode*& key) const;

  bool F3ValueLogic = false;
  TADLExprNode* FNode1 = nullptr;
  TADLExprNode* FNode2 = nullptr;
};

}  // namespace adl
