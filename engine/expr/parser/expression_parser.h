// TADLExpressionParser: turns the tokens of a lexer's current command into a
// tree of expression nodes for one TADLExpression, which makes a parser for
// each parse and hands it its settings (flags, cursor, session, stored
// function). The lexer is left on the first token not used.
//
// Binary operators are parsed by precedence climbing over OperatorPrecedence,
// left-associative within a level. Operands are tried as a fixed list of
// alternatives (OperandParsers in the .cpp), each of which either matches at
// the current token or gives none with the position as it found it. The
// predicates IS, IN, BETWEEN and LIKE and the quantified comparisons apply to
// the operand on their left at the comparison level. The built-in functions'
// syntax is in function_syntax.cpp.
//
// Errors raise EADLException with the current token's text, line and column;
// nodes built so far are freed on the way out.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/expr/lexer/token.h"
#include "engine/expr/node/data_operator.h"
#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLExpression;
class TADLLexer;

// Binding levels of the binary and predicate operators (higher binds
// tighter); 0 for an operator that is none of them.
int32_t OperatorPrecedence(TADLDataOperator op);

class TADLExpressionParser {
public:
  using TNodePtr = TADLExprNode::TNodePtr;

  // The lexer is positioned on the first token to read.
  TADLExpressionParser(TADLExpression& expression, TADLLexer& lexer);

  // A whole expression. Without `required` a missing one gives none; a ')'
  // at the start always gives none (an empty list is the caller's to judge).
  TNodePtr ParseExpression(bool required);

private:
  // What ReadOperator found: the operator and, for IS NOT TRUE and IS NOT
  // FALSE, that the test is negated.
  struct TOperatorRead {
    TADLDataOperator Op = doUNDEFINED;
    bool Negated = false;
  };
  // Where a binary chain stops besides a looser operator.
  enum TStopAt : uint8_t {
    stNone,
    stConcat,  // at every operator other than "+" and "||" (a LIKE pattern)
    stIn       // at IN (the first argument of POSITION(a IN b))
  };
  using TOperandParser = TNodePtr (TADLExpressionParser::*)();

  // ---- Tokens --------------------------------------------------------------
  // Steps to the next token; false past the last one.
  bool NextToken();
  int32_t SaveTokenNo() const;
  void RestoreTokenNo(int32_t tokenNo);
  bool IsWord(TReservedWord word) const { return IsReservedWord(FToken, word); }
  bool IsSymbol(std::u16string_view symbol) const { return IsSymbolToken(FToken, symbol); }
  bool IsType(TTokenType type) const { return FToken.TokenType == type; }
  // The token `ahead` places after the current one, read in place; nullptr
  // past the command's end.
  const TToken* PeekToken(int32_t ahead) const;
  bool NextIsWord(TReservedWord word) const;

  // ---- Errors (the current token's text, line and column) ------------------
  [[noreturn]] void RaiseAtToken(int32_t code, std::u16string_view pattern) const;
  [[noreturn]] void RaiseTokenExpected(int32_t code, std::u16string_view expected) const;
  [[noreturn]] void RaiseArgumentExpected(int32_t code, std::u16string_view function) const;
  [[noreturn]] void RaiseTypedArgumentExpected(int32_t code, std::u16string_view pattern,
                                               std::u16string_view function) const;
  [[noreturn]] void RaiseAtPosition(int32_t code, std::u16string_view pattern) const;

  // ---- Operators -----------------------------------------------------------
  // Operators at the current token, which is left on the operator's last
  // token. "= NULL", "= ''" and their "<>" forms read as IS [NOT] NULL.
  TOperatorRead ReadOperator();
  // One operator application; raises when an operand it needs is missing.
  TNodePtr BuildOperatorNode(TNodePtr left, TNodePtr right, TADLDataOperator op);
  [[noreturn]] void RaiseOperandsMissing(int32_t code, const TNodePtr& left, const TNodePtr& right,
                                         TADLDataOperator op) const;
  TNodePtr BuildLogical(TNodePtr left, TNodePtr right, TADLDataOperator op);
  TNodePtr BuildConcat(TNodePtr left, TNodePtr right);

  // ---- Grammar -------------------------------------------------------------
  // Operands joined by operators binding at least as tight as minLevel.
  // parenCode is raised for a '(' that ends the command.
  TNodePtr ParseBinary(int32_t minLevel, bool required, TStopAt stopAt, int32_t parenCode);
  // A parenthesised expression or one operand.
  TNodePtr ParsePrimary(int32_t parenCode);
  // The first operand alternative that matches; none with the position kept.
  TNodePtr ParseOperand();
  // The predicate `read` (current token on its last token) applied to left.
  TNodePtr ParsePredicate(TNodePtr left, const TOperatorRead& read);
  // "op ANY|SOME|ALL (sub-query)" after left, the current token on the
  // comparison; none with the position kept when it is not that form.
  TNodePtr ParseQuantifiedComparison(TNodePtr& left, TADLDataOperator op);
  TNodePtr ParseInForm(TNodePtr left, TADLDataOperator op);
  TNodePtr ParseBetweenForm(TNodePtr left, TADLDataOperator op);
  TNodePtr ParseLikeForm(TNodePtr left, TADLDataOperator op);
  // [(] SELECT ... [)] at the current token; none with the position kept
  // when no SELECT follows. sourceNode is taken only when a node results.
  TNodePtr ParseSubQuery(TADLDataOperator op, bool negated, TNodePtr& sourceNode, TADLDataOperator comparison);

  // ---- Operand alternatives, in the order they are tried ------------------
  TNodePtr ParsePrefixForm();
  TNodePtr ParseNullConst();
  TNodePtr ParseBooleanConst();
  TNodePtr ParseLogicalParam();
  TNodePtr ParseExists();
  TNodePtr ParseIsNullFunction();
  TNodePtr ParseNullIfFunction();
  TNodePtr ParseCoalesceFunction();
  TNodePtr ParseCase();
  TNodePtr ParseNumericConst();
  TNodePtr ParseNumericParam();
  TNodePtr ParseStoredFunctionCall();
  TNodePtr ParseVariable();
  TNodePtr ParseColumnReference();
  TNodePtr ParseScalarSubQuery();
  TNodePtr ParseCountAll();
  TNodePtr ParseAggregateFunction();
  TNodePtr ParseNumericFunction();
  TNodePtr ParsePositionFunction();
  TNodePtr ParseLengthFunction();
  TNodePtr ParseLastAutoincFunction();
  TNodePtr ParseStringConst();
  TNodePtr ParseStringParam();
  TNodePtr ParseStringFunction();
  TNodePtr ParseDateFunction();
  TNodePtr ParseDateParam();
  TNodePtr ParseToBlobFunction();
  TNodePtr ParseCastFunction();

  // ---- Pieces of the function syntax (function_syntax.cpp) ----------------
  // A constant holding the parameter token's value when `accepts` takes its
  // value; wide text narrowed where it fits.
  TNodePtr ParseParameterConst(bool (*accepts)(const TADLVariant&));
  // One argument, or none before ')'.
  TNodePtr ParseArgument() { return ParseExpression(true); }
  // The current token must be '(' (M1 with "(" as `code`); steps past it.
  void ExpectLeftParenthesis(int32_t code);
  // M1 with `expected` unless `present`; steps past it when it is.
  void ExpectToken(bool present, int32_t code, std::u16string_view expected);
  TNodePtr ParseUnaryStringFunction(TADLDataOperator op);
  TNodePtr ParseTrimLongForm();
  TNodePtr ParseTwoArgumentStringFunction(TADLDataOperator op);
  TNodePtr ParseSubstringFunction();
  TNodePtr ParseReplaceFunction();
  TNodePtr ParseToDateFunction();
  TNodePtr ParseDatePartFunction(TADLDataOperator op);
  TNodePtr ParseExtractFunction();
  TNodePtr ParseDateAddFunction();
  TNodePtr ParseDateDiffFunction();
  // The quoted format text of TODATE / TOSTRING.
  std::u16string ParseDateFormat(int32_t code);

  TADLExpression& FExpression;
  TADLLexer& FLexer;
  TToken FToken;
  // Flags of the expression, handed to the nodes made.
  bool FCaseInsensitive;
  bool FPartialKey;
  bool F3ValueLogic;

  static const TOperandParser OperandParsers[];
};

}  // namespace adl
