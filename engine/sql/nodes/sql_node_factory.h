// TADLSQLLayerNodeFactory: the SQL processor's nodes for the expression
// parser (engine/expr/seams/sql_nodes.h), registered at engine start:
// sub-queries parsed from the parser's lexer, variables (session variables
// and a stored function's parameters) and stored-function calls.
#pragma once

#include <memory>

#include "engine/expr/seams/sql_nodes.h"

namespace adl {

class TADLSQLUnion;

class TADLSQLLayerNodeFactory : public TADLSQLNodeFactory {
public:
  // The query of a sub-query node: the SELECT with its set operations, in
  // the parent expression's session, database, parameters and command
  // context; the lexer is left on the ")" that closes it.
  static std::unique_ptr<TADLSQLUnion> ParseSubQueryCommand(TADLExpression* parentExpr, TADLLexer& lexer);
  // A TADLExprNodeSubQuery over ParseSubQueryCommand's query.
  std::unique_ptr<TADLExprNode> ParseSubQuery(TADLExpression* parentExpr, TADLLexer& lexer, TADLDataOperator op,
                                              bool bNot, std::unique_ptr<TADLExprNode> sourceNode,
                                              TADLDataOperator comparisonOperator, bool caseInsensitive,
                                              bool partialKey) override;
  std::unique_ptr<TADLExprNode> CreateVariableNode(TADLExpression* parentExpr, std::u16string_view name,
                                                   TADLStoredFunction* storedFunction, int32_t paramIndex) override;
  std::unique_ptr<TADLExprNode> CreateStoredFunctionNode(TADLExpression* parentExpr,
                                                         std::u16string_view storedFunctionName,
                                                         std::unique_ptr<TADLExpressions> params) override;
  int32_t GetParamIndex(TADLStoredFunction* storedFunction, std::u16string_view name) override;
};

}  // namespace adl
