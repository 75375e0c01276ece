#include "engine/sql/nodes/sql_node_factory.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/expr/expression/expressions.h"
#include "engine/sql/functions/stored_function.h"
#include "engine/sql/nodes/stored_function_node.h"
#include "engine/sql/nodes/variable_node.h"

namespace adl {

std::unique_ptr<TADLExprNode> TADLSQLLayerNodeFactory::ParseSubQuery(TADLExpression*, TADLLexer&, TADLDataOperator,
                                                                     bool, std::unique_ptr<TADLExprNode>,
                                                                     TADLDataOperator, bool, bool) {
  throw EADLException(12120, msg::SNilPointer);
}

std::unique_ptr<TADLExprNode> TADLSQLLayerNodeFactory::CreateVariableNode(TADLExpression* parentExpr,
                                                                          std::u16string_view name,
                                                                          TADLStoredFunction* storedFunction,
                                                                          int32_t paramIndex) {
  return std::make_unique<TADLExprNodeVariable>(parentExpr, name, storedFunction, paramIndex);
}

std::unique_ptr<TADLExprNode> TADLSQLLayerNodeFactory::CreateStoredFunctionNode(
    TADLExpression* parentExpr, std::u16string_view storedFunctionName, std::unique_ptr<TADLExpressions> params) {
  return std::make_unique<TADLExprNodeStoredFunction>(parentExpr, storedFunctionName, std::move(params));
}

int32_t TADLSQLLayerNodeFactory::GetParamIndex(TADLStoredFunction* storedFunction, std::u16string_view name) {
  return storedFunction != nullptr ? storedFunction->GetParamIndex(name) : -1;
}

}  // namespace adl
