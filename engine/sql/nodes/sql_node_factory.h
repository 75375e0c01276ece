// TADLSQLLayerNodeFactory: the SQL processor's nodes for the expression
// parser (engine/expr/seams/sql_nodes.h), registered at engine start:
// sub-queries parsed from the parser's lexer. Variables and stored-function
// calls are not built yet: they raise 12120 as if no factory were there.
#pragma once

#include "engine/expr/seams/sql_nodes.h"

namespace adl {

class TADLSQLLayerNodeFactory : public TADLSQLNodeFactory {
public:
  // The SELECT with its set operations, in the parent expression's session,
  // database and parameters; the lexer is left on the ")" that closes it.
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
