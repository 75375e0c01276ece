/*
 * Evaluates the size operand, then the operand to cast, and converts the result inside Value. The
 * declared type and size are worked out separately, without evaluating the children.
 */
#include "engine/expr/node/cast_node.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

TADLExprNodeCast::TADLExprNodeCast(TADLExpression* parentExpr, TNodePtr node, TADLAdvancedFieldType castType,
                                   TNodePtr sizeNode)
    : TADLExprNode(parentExpr, doCAST, std::move(node), std::move(sizeNode), true, false), FCastType(castType) {}

TADLVariant* TADLExprNodeCast::GetDataValue() {
  const int32_t maxLength = Children.size() > 1 ? Children[1]->GetDataValue()->AsInteger() : 0;
  // Set before Assign and Cast so the limit is in force for both; 0 also clears the limit of an
  // earlier row.
  FValue.SetMaxStrLen(maxLength);
  const TADLVariant* operand = Children.at(0)->GetDataValue();
  if (operand == nullptr) throw EADLException(12384, msg::SNilPointer);
  FValue.Assign(operand, false);
  FValue.Cast(AdvancedFieldTypeToBaseFieldType(FCastType));
  return &FValue;
}

int32_t TADLExprNodeCast::GetDataSize() {
  if (!IsStringFieldType(AdvancedFieldTypeToBaseFieldType(FCastType))) return 0;
  if (Children.size() > 1) {
    // Reads the size operand's present Value without evaluating it; NULL, zero or a negative size
    // falls through to the operand's declared size.
    const TADLVariant& size = Children[1]->Value();
    if (!size.IsNull() && size.AsInteger() > 0) return size.AsInteger();
  }
  const int32_t operandSize = Children.empty() ? 0 : Children[0]->GetDataSize();
  return operandSize > 0 ? operandSize : 1024;
}

TADLExprNode::TNodePtr TADLExprNodeCast::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeCast>(parentExpr, nullptr, aftUnknown, nullptr);
}

void TADLExprNodeCast::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  // The cast is unchecked, so the source must be a cast node.
  FCastType = static_cast<const TADLExprNodeCast&>(*source).FCastType;
}

}  // namespace adl
