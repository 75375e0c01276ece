// TADLExprNodeArithmetic: the arithmetic and bitwise operators, the numeric
// functions and the running sum and product (CUMSUM, CUMPROD). The node
// dispatches: it loads its first operand into its Value (linked) and applies
// the value's in-place operation with the further operands; the value class
// owns every value rule. The node adds the operand layout, arity checks, the
// declared result type and size, and the running total's state.
#pragma once

#include <memory>

#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLExprNodeArithmetic : public TADLExprNode {
public:
  using TADLExprNode::TADLExprNode;
  // One operand when given; the function parser appends the others.
  TADLExprNodeArithmetic(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node);
  ~TADLExprNodeArithmetic() override;

  const char* ClassName() const override { return "TADLExprNodeArithmetic"; }

  // 30121 "Unknown operator: '%s'" for an operator of another node.
  TADLVariant* GetDataValue() override;
  TADLAdvancedFieldType GetDataType() override;
  int32_t GetDataSize() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  // The copy starts its running total anew.
  void Assign(const TADLExprNode* source) override;

private:
  TADLVariant* Operand(std::size_t index);
  // Raises `code` with the parameter-count text when fewer than `expected`.
  void CheckArity(int32_t expected, int32_t code) const;
  void Accumulate();

  std::unique_ptr<TADLVariant> FPriorValue;  // set once the running total started
};

}  // namespace adl
