// TADLExprNodeStoredFunction: a call of a stored function in an expression.
// The function is looked up by name on every evaluation and held for the
// call, so a function dropped, renamed or replaced meanwhile is either run
// as it was when the call began or reported missing (12472). Each argument
// is an expression of its own, bound with the node (operator tree, cursor,
// record buffer) and evaluated with the caller's variables.
//
// The node's own value receives the result. One thread at a time, like its
// expression.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLExpressions;

class TADLExprNodeStoredFunction : public TADLExprNode {
public:
  // Takes params (nullptr for none).
  TADLExprNodeStoredFunction(TADLExpression* parentExpr, std::u16string_view storedFunctionName,
                             std::unique_ptr<TADLExpressions> params);
  ~TADLExprNodeStoredFunction() override;

  const char* ClassName() const override { return "TADLExprNodeStoredFunction"; }

  // 12122 without parent expression, 12472 when no function has the name;
  // the function's own errors pass through.
  TADLVariant* GetDataValue() override;
  // The result type and size; 12473 / 12474 when no function has the name.
  TADLAdvancedFieldType GetDataType() override;
  int32_t GetDataSize() override;
  void AssignAO(TADLAOBase* ao) override;
  void AssignCursor(TADLCursor* cursor) override;
  void AssignCursorBuffer(uint8_t* buffer) override;
  bool RefersOnlyToSourceDataset(TADLAOBase* ao) override;
  bool FieldLinkedToAOExists(TADLAOBase* ao) override;
  bool CanBeAssigned(TADLAOBase* ao) override;
  void ExtractAllParameterNodes(TADLList& nodeList) override;
  void CheckInvalidFieldNames() override;
  // The arguments take the parent expression's session and parameters.
  void UpdateExpressionParams() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  void Assign(const TADLExprNode* source) override;

  const std::u16string& StoredFunctionName() const { return FStoredFunctionName; }
  TADLExpressions* Params() const { return FParams.get(); }

protected:
  std::string DescriptionArguments() const override;

private:
  std::unique_ptr<TADLExpressions> FParams;
  std::u16string FStoredFunctionName;
};

}  // namespace adl
