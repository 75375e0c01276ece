// TADLExprNodeConst: a literal or an SQL parameter's value. Its Value is the
// constant; a parameter constant is marked IsParameter with the parameter's
// name hash in ParamCRC.
#pragma once

#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLExprNodeConst : public TADLExprNode {
public:
  TADLExprNodeConst(TADLExpression* parentExpr, bool caseInsensitive, bool partialKey)
      : TADLExprNode(parentExpr, caseInsensitive, partialKey) {
    FKind = nkConst;
  }

  const char* ClassName() const override { return "TADLExprNodeConst"; }

  // The value's Assign from newValue: the data copied with copyFlag, else
  // linked to newValue's block.
  void SetDataValue(const TADLVariant& newValue, bool copyFlag) { FValue.Assign(&newValue, copyFlag); }

  TADLVariant* GetDataValue() override { return &FValue; }
  TADLAdvancedFieldType GetDataType() override { return BaseFieldTypeToAdvancedFieldType(FValue.DataType()); }
  // Characters of a string value (its size less the terminator), else 0.
  int32_t GetDataSize() override;
  bool CanBeAssigned(TADLAOBase*) override { return true; }
  void ExtractAllParameterNodes(TADLList& nodeList) override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;

protected:
  std::string DescriptionArguments() const override;
};

}  // namespace adl
