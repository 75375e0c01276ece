/*
 * Gives a constant's text size, copy and description from its stored value, and lets parameters be
 * collected from an expression.
 */
#include "engine/expr/node/const_node.h"

#include "engine/core/collections/pointer_list.h"

namespace adl {

int32_t TADLExprNodeConst::GetDataSize() {
  // NULL and non-string values have no character size and report 0.
  if (FValue.IsNull() || !FValue.IsStringDataType()) return 0;
  // BLOB sizes count no terminator; character sizes count one.
  if (FValue.IsBlob()) return FValue.DataSize();
  return FValue.DataSize() - (FValue.IsWideStringDataType() ? 2 : 1);
}

void TADLExprNodeConst::ExtractAllParameterNodes(TADLList& nodeList) {
  // Plain literals stay out of the list; only marked parameters add themselves.
  if (FIsParameter) nodeList.Add(this);
}

TADLExprNode::TNodePtr TADLExprNodeConst::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeConst>(parentExpr, FCaseInsensitive, FPartialKey);
}

std::string TADLExprNodeConst::DescriptionArguments() const { return FValue.AsString(); }

}  // namespace adl
