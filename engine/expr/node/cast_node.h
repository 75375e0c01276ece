// TADLExprNodeCast: CAST(operand AS type [(size)]). The operand's value is
// taken over, cut to the size operand's length when there is one, and cast
// to the target type by the value class.
#pragma once

#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLExprNodeCast : public TADLExprNode {
public:
  TADLExprNodeCast(TADLExpression* parentExpr, TNodePtr node, TADLAdvancedFieldType castType, TNodePtr sizeNode);

  const char* ClassName() const override { return "TADLExprNodeCast"; }

  TADLVariant* GetDataValue() override;
  TADLAdvancedFieldType GetDataType() override { return FCastType; }
  // The size operand's value when there is one (the result is cut to it),
  // else the operand's declared size (1024 for text of no size).
  int32_t GetDataSize() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  void Assign(const TADLExprNode* source) override;

  TADLAdvancedFieldType CastType() const { return FCastType; }

private:
  TADLAdvancedFieldType FCastType;
};

}  // namespace adl
