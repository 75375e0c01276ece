// TADLExprNodeVariable: reads a variable in an expression: a session
// variable ("@name", shared by every statement of the session and made NULL
// on its first read), or the entry at a fixed position of the parameter
// list the expression runs with (a stored function's parameter, VAR
// variable or RESULT, bound to the running call's copy; or a prepared
// Locate's key value).
//
// The value it gives is the live entry itself, not a copy: assignments
// write through it. One thread at a time, like its expression.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLSQLParam;
class TADLStoredFunction;

class TADLExprNodeVariable : public TADLExprNode {
public:
  // A session variable when storedFunction is nullptr and name begins with
  // '@'; otherwise entry paramIndex of the parent expression's parameters.
  TADLExprNodeVariable(TADLExpression* parentExpr, std::u16string_view name, TADLStoredFunction* storedFunction,
                       int32_t paramIndex);
  ~TADLExprNodeVariable() override;

  const char* ClassName() const override { return "TADLExprNodeVariable"; }

  // 12120 without parent expression; 12123 / 12121 without parameter list
  // or outside it.
  TADLVariant* GetDataValue() override;
  TADLAdvancedFieldType GetDataType() override;
  int32_t GetDataSize() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  void Assign(const TADLExprNode* source) override;

  // The entry the node stands for (made for a session variable).
  TADLSQLParam* Entry(int32_t noParentCode, int32_t noListCode, int32_t outsideCode);

  const std::u16string& Name() const { return FName; }
  bool IsSessionVar() const { return FIsSessionVar; }
  TADLStoredFunction* StoredFunction() const { return LStoredFunction; }
  int32_t ParamIndex() const { return FParamIndex; }

protected:
  std::string DescriptionArguments() const override;

private:
  std::u16string FName;
  bool FIsSessionVar;
  TADLStoredFunction* LStoredFunction;
  int32_t FParamIndex;
};

}  // namespace adl
