#include "engine/sql/nodes/sql_node_factory.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/expression/expressions.h"
#include "engine/sql/nodes/subquery_node.h"
#include "engine/sql/statements/sql_union.h"

namespace adl {

std::unique_ptr<TADLExprNode> TADLSQLLayerNodeFactory::ParseSubQuery(TADLExpression* parentExpr, TADLLexer& lexer,
                                                                     TADLDataOperator op, bool bNot,
                                                                     std::unique_ptr<TADLExprNode> sourceNode,
                                                                     TADLDataOperator comparisonOperator,
                                                                     bool caseInsensitive, bool partialKey) {
  TADLSQLDatabaseParams params;
  params.Session = parentExpr->Session();
  params.ParamsSet = true;
  params.DatabaseName = parentExpr->DatabaseName();
  params.SessionName = parentExpr->SessionName();
  params.InMemory = parentExpr->InMemory();
  params.Params = parentExpr->Params();
  params.CaseInsensitive = parentExpr->CaseInsensitive();
  auto query = std::make_unique<TADLSQLUnion>(&lexer, params, parentExpr->StoredFunction(), true);
  query->Parse();
  if (const TADLSQLCommand* owner = parentExpr->SQLCommand()) query->TakeContext(*owner);
  return std::make_unique<TADLExprNodeSubQuery>(parentExpr, op, std::move(query), bNot, std::move(sourceNode),
                                                comparisonOperator, caseInsensitive, partialKey);
}

std::unique_ptr<TADLExprNode> TADLSQLLayerNodeFactory::CreateVariableNode(TADLExpression*, std::u16string_view,
                                                                          TADLStoredFunction*, int32_t) {
  throw EADLException(12120, msg::SNilPointer);
}

std::unique_ptr<TADLExprNode> TADLSQLLayerNodeFactory::CreateStoredFunctionNode(TADLExpression*,
                                                                                std::u16string_view,
                                                                                std::unique_ptr<TADLExpressions>) {
  throw EADLException(12120, msg::SNilPointer);
}

int32_t TADLSQLLayerNodeFactory::GetParamIndex(TADLStoredFunction*, std::u16string_view) {
  throw EADLException(12120, msg::SNilPointer);
}

}  // namespace adl
