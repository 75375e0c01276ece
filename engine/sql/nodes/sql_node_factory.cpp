/*
 * Builds the expression nodes that need the SQL layer: sub-queries, variables and stored-function
 * calls. Sub-queries are parsed at once from the expression parser's own lexer, with the settings
 * of the parent expression. Variables and function calls are only recorded by name or position and
 * resolved by their nodes. The factory keeps no state, so its methods may be called in any order.
 */
#include "engine/sql/nodes/sql_node_factory.h"

#include "engine/core/session/session.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/expression/expressions.h"
#include "engine/sql/functions/stored_function.h"
#include "engine/sql/nodes/stored_function_node.h"
#include "engine/sql/nodes/subquery_node.h"
#include "engine/sql/nodes/variable_node.h"
#include "engine/sql/statements/sql_union.h"

namespace adl {

// Copies the parent's session, database, parameters and case rule into the query's settings, then
// lets the query parse itself. The caller owns the result.
std::unique_ptr<TADLSQLUnion> TADLSQLLayerNodeFactory::ParseSubQueryCommand(TADLExpression* parentExpr,
                                                                          TADLLexer& lexer) {
  TADLSQLDatabaseParams params;
  params.Session = parentExpr->Session();
  params.ParamsSet = true;
  params.DatabaseName = parentExpr->DatabaseName();
  params.SessionName = parentExpr->SessionName();
  params.InMemory = parentExpr->InMemory();
  params.Params = parentExpr->Params();
  params.CaseInsensitive = parentExpr->CaseInsensitive();
  // The query reads from the caller's lexer, so the outer parser goes on from where Parse stops.
  auto query = std::make_unique<TADLSQLUnion>(&lexer, params, parentExpr->StoredFunction(), true);
  query->Parse();
  // An expression that belongs to no statement has no context to pass on; the query then keeps the
  // settings above.
  if (const TADLSQLCommand* owner = parentExpr->SQLCommand()) query->TakeContext(*owner);
  return query;
}

std::unique_ptr<TADLExprNode> TADLSQLLayerNodeFactory::ParseSubQuery(TADLExpression* parentExpr, TADLLexer& lexer,
                                                                     TADLDataOperator op, bool bNot,
                                                                     std::unique_ptr<TADLExprNode> sourceNode,
                                                                     TADLDataOperator comparisonOperator,
                                                                     bool caseInsensitive, bool partialKey) {
  // An error in the nested SELECT leaves here before a node exists; the unique_ptr still frees
  // sourceNode.
  return std::make_unique<TADLExprNodeSubQuery>(parentExpr, op, ParseSubQueryCommand(parentExpr, lexer), bNot,
                                                std::move(sourceNode), comparisonOperator, caseInsensitive,
                                                partialKey);
}

std::unique_ptr<TADLExprNode> TADLSQLLayerNodeFactory::CreateVariableNode(TADLExpression* parentExpr,
                                                                          std::u16string_view name,
                                                                          TADLStoredFunction* storedFunction,
                                                                          int32_t paramIndex) {
  return std::make_unique<TADLExprNodeVariable>(parentExpr, name, storedFunction, paramIndex);
}

std::unique_ptr<TADLExprNode> TADLSQLLayerNodeFactory::CreateStoredFunctionNode(
    TADLExpression* parentExpr, std::u16string_view storedFunctionName, std::unique_ptr<TADLExpressions> params) {
  // The name is not looked up here, so an unknown function still yields a node; the error comes
  // when the node is asked for its value, type or size.
  return std::make_unique<TADLExprNodeStoredFunction>(parentExpr, storedFunctionName, std::move(params));
}

int32_t TADLSQLLayerNodeFactory::GetParamIndex(TADLStoredFunction* storedFunction, std::u16string_view name) {
  // -1 stands both for no enclosing function and for no entry of that name.
  return storedFunction != nullptr ? storedFunction->GetParamIndex(name) : -1;
}

}  // namespace adl
