// TADLSQLNodeFactory: the nodes of the expression language that belong to
// the SQL processor (sub-queries, stored-function variables and calls), and
// the parsing of a sub-query from the lexer: a service of the registry
// (engine/core/services/registry.h) that the SQL processor registers at
// engine start. Unregistered, SQLNodeFactory raises 12120 "Nil pointer
// occured".
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/expr/node/data_operator.h"

namespace adl {

class TADLExprNode;
class TADLExpression;
class TADLExpressions;
class TADLLexer;
class TADLStoredFunction;

class TADLSQLNodeFactory {
public:
  virtual ~TADLSQLNodeFactory() = default;

  // Parses a SELECT (with its UNIONs) from the lexer's current token, using
  // the parent expression's session, database, parameters and settings, and
  // leaves the lexer on the first token after it (a sub-query's closing ")"
  // not consumed). The node takes sourceNode as its only child; 10850 when
  // it is missing for an operator other than doSubQuery and doSubQueryEXISTS.
  virtual std::unique_ptr<TADLExprNode> ParseSubQuery(TADLExpression* parentExpr, TADLLexer& lexer,
                                                      TADLDataOperator op, bool bNot,
                                                      std::unique_ptr<TADLExprNode> sourceNode,
                                                      TADLDataOperator comparisonOperator, bool caseInsensitive,
                                                      bool partialKey) = 0;
  // A variable: "@name" a session variable, otherwise parameter paramIndex
  // of the stored function, or of the parent expression's parameters.
  virtual std::unique_ptr<TADLExprNode> CreateVariableNode(TADLExpression* parentExpr, std::u16string_view name,
                                                           TADLStoredFunction* storedFunction,
                                                           int32_t paramIndex) = 0;
  // A call of the stored function with the argument expressions (owned by
  // the node).
  virtual std::unique_ptr<TADLExprNode> CreateStoredFunctionNode(TADLExpression* parentExpr,
                                                                 std::u16string_view storedFunctionName,
                                                                 std::unique_ptr<TADLExpressions> params) = 0;
  // The index of the function's parameter of that name, -1 when none.
  virtual int32_t GetParamIndex(TADLStoredFunction* storedFunction, std::u16string_view name) = 0;
};

// The factory registered in the services registry (TADLServices, by the
// SQL layer at engine start; tests use TADLScopedService); 12120 when none
// is.
TADLSQLNodeFactory& SQLNodeFactory();

// A session variable's name: not empty and beginning with '@'.
inline bool IsSessionVariableName(std::u16string_view name) { return !name.empty() && name.front() == u'@'; }

}  // namespace adl
