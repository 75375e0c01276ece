// The grammar: precedence climbing over the binary operators, the predicates
// that follow an operand, the operand alternatives that are no built-in
// function (constants, parameters, prefix forms, names, sub-queries).
#include "engine/expr/parser/expression_parser.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/text/name_hash.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/expression/expressions.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/node/arithmetic_node.h"
#include "engine/expr/node/comparison_node.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/node/field_node.h"
#include "engine/expr/node/logical_node.h"
#include "engine/expr/node/string_function_node.h"
#include "engine/expr/seams/sql_nodes.h"
#include "rtl/text/format_settings.h"
#include "rtl/text/number_text.h"

namespace adl {

namespace {

// OR binds loosest, then AND, then the comparisons and predicates (which a
// prefix NOT takes whole), then the additive and the multiplicative
// operators.
constexpr int32_t kOrLevel = 1;
// Operators on one level group from the left, because ParseBinary reads the right operand with the
// operator's level plus one. The numbers must therefore stay whole, ascending and above 0, which
// OperatorPrecedence keeps for "no binary operator".
constexpr int32_t kAndLevel = 2;
constexpr int32_t kComparisonLevel = 3;
constexpr int32_t kAdditiveLevel = 4;
constexpr int32_t kMultiplicativeLevel = 5;

// Relies on the enumeration keeping the six comparison operators together from doEQ to doLE; a
// value inserted between them would count as a comparison.
bool IsComparison(TADLDataOperator op) { return op >= doEQ && op <= doLE; }

// Operator symbols are bare-word tokens too; a name starts otherwise.
bool IsIdentifier(const TToken& token) {
  // A bracketed or back-quoted token is a name whatever it contains, so even [+] passes here.
  if (token.TokenType == tktBracketedString || token.TokenType == tktBackQuotedString) return true;
  // The emptiness test must come first, since front() below needs at least one character.
  if (token.TokenType != tktString || token.Text.empty()) return false;
  return std::u16string_view(u"<>=!&|~^+-*/%").find(token.Text.front()) == std::u16string_view::npos;
}

// Whether "+" and "||" concatenate with this operand. A string function
// gives text unless it counts (LENGTH, POS, ASCII); it is told by its
// operator, since asking a concatenation its type settles that type before
// the columns are bound. A scalar sub-query learns its type only by being
// prepared, which opens and runs it; a stored function's statements are
// parsed before a call binds them to its database, so there it is not
// asked: "+" adds, which still appends when the sub-query gives text.
bool IsCharacterResult(TADLExprNode& node, const TADLExpression& expression) {
  if (dynamic_cast<TADLExprNodeStringFunction*>(&node) != nullptr)
    return node.Operator() != doLENGTH && node.Operator() != doPOS && node.Operator() != doASCII;
  if (node.Operator() == doSubQuery && expression.StoredFunction() != nullptr) return false;
  switch (node.GetDataType()) {
    case aftChar: case aftString: case aftWideChar: case aftWideString: return true;
    default: return false;
  }
}

// Accepts a null node, so callers can pass a pointer without testing it first.
bool IsNodeOf(const TADLExprNode* node, TADLDataOperator op) { return node != nullptr && node->Operator() == op; }

}  // namespace

// A result of 0 ends the operator loop in ParseBinary. "&" ranks with "*" while "|" and "^" rank
// with "+", so "1 | 2 & 3" groups as 1 | (2 & 3).
int32_t OperatorPrecedence(TADLDataOperator op) {
  switch (op) {
    case doOR: return kOrLevel;
    case doAND: return kAndLevel;
    case doMUL: case doDIV: case doMOD: case doBitwiseAND: case doSHL: case doSHR: return kMultiplicativeLevel;
    case doADD: case doSUB: case doCONCAT: case doBitwiseOR: case doXOR: return kAdditiveLevel;
    default:
      // Both ranges depend on the order of the enumeration: doIN to doNOTLIKE are the IN, BETWEEN
      // and LIKE forms, doISNULL to doFALSE the IS tests. A predicate declared outside them would
      // get 0 and never be taken as an operator.
      if (IsComparison(op) || (op >= doIN && op <= doNOTLIKE) || (op >= doISNULL && op <= doFALSE))
        return kComparisonLevel;
      return 0;
  }
}

// In the order tried; each gives none, leaving the position, when the
// current token does not start it.
const TADLExpressionParser::TOperandParser TADLExpressionParser::OperandParsers[] = {
    // Prefix operators, NULL, TRUE and FALSE.
    &TADLExpressionParser::ParsePrefixForm,
    &TADLExpressionParser::ParseNullConst,
    &TADLExpressionParser::ParseBooleanConst,
    &TADLExpressionParser::ParseLogicalParam,
    // The conditional forms.
    &TADLExpressionParser::ParseExists,
    &TADLExpressionParser::ParseIsNullFunction,
    &TADLExpressionParser::ParseNullIfFunction,
    &TADLExpressionParser::ParseCoalesceFunction,
    &TADLExpressionParser::ParseCase,
    // Numbers, then names and sub-queries, the aggregate functions (COUNT(*)
    // first), then the numeric functions with LASTAUTOINC after LENGTH.
    &TADLExpressionParser::ParseNumericConst,
    &TADLExpressionParser::ParseNumericParam,
    &TADLExpressionParser::ParseStoredFunctionCall,
    &TADLExpressionParser::ParseVariable,
    &TADLExpressionParser::ParseColumnReference,
    &TADLExpressionParser::ParseScalarSubQuery,
    &TADLExpressionParser::ParseCountAll,
    &TADLExpressionParser::ParseAggregateFunction,
    &TADLExpressionParser::ParseNumericFunction,
    &TADLExpressionParser::ParsePositionFunction,
    &TADLExpressionParser::ParseLengthFunction,
    &TADLExpressionParser::ParseLastAutoincFunction,
    // Text.
    &TADLExpressionParser::ParseStringConst,
    &TADLExpressionParser::ParseStringParam,
    &TADLExpressionParser::ParseStringFunction,
    // Dates and times.
    &TADLExpressionParser::ParseDateFunction,
    &TADLExpressionParser::ParseDateParam,
    // BLOB literals and casts.
    &TADLExpressionParser::ParseToBlobFunction,
    &TADLExpressionParser::ParseCastFunction,
};

// The lexer must already stand on the first token of the expression: the constructor body reads
// the current token and does not advance. The flags are read from the expression here, so they
// have to be set on it before the parser is made.
TADLExpressionParser::TADLExpressionParser(TADLExpression& expression, TADLLexer& lexer)
    : FExpression(expression),
      FLexer(lexer),
      FCaseInsensitive(expression.CaseInsensitive()),
      FPartialKey(expression.PartialKey()),
      F3ValueLogic(expression.TrueFalseNullLogic()) {
  FLexer.GetCurrentToken(FToken);
}

// ---- Tokens ------------------------------------------------------------------

bool TADLExpressionParser::NextToken() { return FLexer.GetNextToken(FToken); }

// Together with RestoreTokenNo this is the parser's only means of backtracking. It covers the
// token position alone; nodes already built or moved are not brought back.
int32_t TADLExpressionParser::SaveTokenNo() const { return FLexer.GetCurrentTokenNo(); }

// FToken is passed along so that it follows the new position. Besides going back, callers use this
// to jump forward over several tokens at once.
void TADLExpressionParser::RestoreTokenNo(int32_t tokenNo) { FLexer.SetCurrentTokenNo(tokenNo, FToken); }

// Looks ahead without moving the lexer, and gives null outside the command. With 6 tokens and the
// current one at 4, PeekToken(1) gives token 5 and PeekToken(2) gives null, since 6 is not below
// NumTokens.
const TToken* TADLExpressionParser::PeekToken(int32_t ahead) const {
  const TSQLCommand& command = FLexer.CurrentCommand();
  const int32_t no = command.CurrentTokenNo + ahead;
  return no >= 0 && no < command.NumTokens ? &command.Tokens[static_cast<std::size_t>(no)] : nullptr;
}

bool TADLExpressionParser::NextIsWord(TReservedWord word) const {
  const TToken* next = PeekToken(1);
  return next != nullptr && IsReservedWord(*next, word);
}

// ---- Errors ------------------------------------------------------------------

void TADLExpressionParser::RaiseAtToken(int32_t code, std::u16string_view pattern) const {
  // The message names the text and position of FToken, which is why the predicate forms go back to
  // their first token before they raise.
  throw EADLException(code, pattern, {FToken.Text, FToken.LineNum, FToken.ColumnNum});
}

void TADLExpressionParser::RaiseTokenExpected(int32_t code, std::u16string_view expected) const {
  throw EADLException(code, msg::STokenExpected, {expected, FToken.Text, FToken.LineNum, FToken.ColumnNum});
}

void TADLExpressionParser::RaiseArgumentExpected(int32_t code, std::u16string_view function) const {
  throw EADLException(code, msg::SFunctionArgumentExpected, {function, FToken.LineNum, FToken.ColumnNum});
}

void TADLExpressionParser::RaiseTypedArgumentExpected(int32_t code, std::u16string_view pattern,
                                                      std::u16string_view function) const {
  throw EADLException(code, pattern, {function, FToken.Text, FToken.LineNum, FToken.ColumnNum});
}

void TADLExpressionParser::RaiseAtPosition(int32_t code, std::u16string_view pattern) const {
  throw EADLException(code, pattern, {FToken.LineNum, FToken.ColumnNum});
}

// Either node may be null here, that being the reason for the error. Callers must raise before
// they move the nodes away, or the message would describe empty operands.
void TADLExpressionParser::RaiseOperandsMissing(int32_t code, const TNodePtr& left, const TNodePtr& right,
                                                TADLDataOperator op) const {
  throw EADLException(code, msg::SOperandsNotParsed,
                      {ExprNodeDescription(left.get()), ExprNodeDescription(right.get()),
                       std::string(DataOperatorToStr(op)), FToken.Text, FToken.LineNum, FToken.ColumnNum});
}

// ---- Operators ---------------------------------------------------------------

TADLExpressionParser::TOperatorRead TADLExpressionParser::ReadOperator() {
  // On success the position is left on the operator's last token, so a single NextToken reaches
  // the right operand. When no operator is found, Op stays doUNDEFINED and the position is
  // unchanged.
  TOperatorRead read;
  if (FToken.TokenType == tktReservedWord) {
    switch (FToken.ReservedWord) {
      case rwAND: read.Op = doAND; break;
      case rwOR: read.Op = doOR; break;
      case rwSHL: read.Op = doSHL; break;
      case rwSHR: read.Op = doSHR; break;
      case rwXOR: read.Op = doXOR; break;
      case rwMOD: read.Op = doMOD; break;
      case rwDIV: read.Op = doDIV; break;
      case rwLIKE: read.Op = doLIKE; break;
      case rwIN: read.Op = doIN; break;
      case rwBETWEEN: read.Op = doBETWEEN; break;
      // NOT is an operator here only in front of BETWEEN, IN or LIKE. Then the position moves on
      // to that second word; otherwise it stays on NOT and nothing is read.
      case rwNOT: {
        const TToken* next = PeekToken(1);
        if (next == nullptr || next->TokenType != tktReservedWord) break;
        if (next->ReservedWord == rwBETWEEN) read.Op = doNOTBETWEEN;
        if (next->ReservedWord == rwIN) read.Op = doNOTIN;
        if (next->ReservedWord == rwLIKE) read.Op = doNOTLIKE;
        if (read.Op != doUNDEFINED) NextToken();
        break;
      }
      // The test word is looked up before anything is consumed. For "x IS NOT NULL" with IS at
      // token 5, NOT is 6 and NULL is 7; two NextToken calls then end on 7. UNKNOWN is treated as
      // NULL.
      case rwIS: {
        const TToken* next = PeekToken(1);
        const bool negated = next != nullptr && IsReservedWord(*next, rwNOT);
        const TToken* test = PeekToken(negated ? 2 : 1);
        if (test == nullptr || test->TokenType != tktReservedWord) break;
        switch (test->ReservedWord) {
          case rwNULL: case rwUNKNOWN: read.Op = negated ? doISNOTNULL : doISNULL; break;
          // The negated null test has an operator of its own, while TRUE and FALSE carry the
          // negation in Negated, which ParsePredicate turns into a surrounding doNOT.
          case rwTRUE: read = {doTRUE, negated}; break;
          case rwFALSE: read = {doFALSE, negated}; break;
          default: return read;
        }
        NextToken();
        if (negated) NextToken();
        break;
      }
      default: break;
    }
    return read;
  }
  // Quoted text is a different token type, so a literal such as '=' is never read as an operator.
  if (FToken.TokenType != tktString) return read;
  struct TSymbol {
    std::u16string_view Text;
    TADLDataOperator Op;
  };
  // The whole token text is compared, so "<=" cannot match "<" and the order of the entries does
  // not matter. "||" is read as doOR with the level of OR; BuildOperatorNode later decides from
  // the operands whether it concatenates. Hence 'a' || b + c joins 'a' with the sum b + c.
  static constexpr TSymbol Symbols[] = {
      {u"=", doEQ},   {u"<", doLT},   {u">", doGT},   {u"<>", doNE},  {u"<=", doLE},  {u">=", doGE},
      {u"==", doEQ},  {u"!=", doNE},  {u"&&", doAND}, {u"||", doOR},  {u"&", doBitwiseAND},
      {u"|", doBitwiseOR}, {u"<<", doSHL}, {u">>", doSHR}, {u"^", doXOR}, {u"+", doADD}, {u"-", doSUB},
      {u"*", doMUL},  {u"%", doMOD},  {u"/", doDIV}};
  for (const TSymbol& symbol : Symbols) {
    if (FToken.Text != symbol.Text) continue;
    read.Op = symbol.Op;
    break;
  }
  if (read.Op == doEQ || read.Op == doNE) {
    // The stored form of an empty string is NULL, so "= ''" is a null test.
    const TToken* next = PeekToken(1);
    // The position moves on to NULL or the empty literal, which becomes the last token of the
    // operator. The changed operator is no longer a comparison, so ParseBinary sends it to
    // ParsePredicate and reads no right operand. Only equality and inequality are rewritten.
    if (next != nullptr && (IsReservedWord(*next, rwNULL) || IsEmptyStringToken(*next))) {
      read.Op = read.Op == doEQ ? doISNULL : doISNOTNULL;
      NextToken();
    }
  }
  return read;
}

TADLExpressionParser::TNodePtr TADLExpressionParser::BuildOperatorNode(TNodePtr left, TNodePtr right,
                                                                       TADLDataOperator op) {
  // A null operand stands for one that could not be parsed. Each case tests its operands before
  // moving them, and operators with one operand take it from left and ignore right.
  switch (op) {
    case doEQ: case doNE: case doGT: case doLT: case doGE: case doLE:
      if (!left || !right) RaiseOperandsMissing(12528, left, right, op);
      return std::make_unique<TADLExprNodeComparison>(&FExpression, op, std::move(left), std::move(right),
                                                      F3ValueLogic, FCaseInsensitive, FPartialKey);
    case doNOT: case doTRUE: case doFALSE:
      if (!left) RaiseOperandsMissing(12529, left, right, op);
      return std::make_unique<TADLExprNodeBoolean>(&FExpression, op, std::move(left), FCaseInsensitive, FPartialKey);
    case doISNULL: case doISNOTNULL:
      if (!left) RaiseOperandsMissing(12532, left, right, op);
      return std::make_unique<TADLExprNodeBoolean>(&FExpression, op, std::move(left), FCaseInsensitive, FPartialKey);
    case doAND:
      if (!left || !right) RaiseOperandsMissing(12530, left, right, op);
      return BuildLogical(std::move(left), std::move(right), op);
    // Both the word OR and "||" arrive here, so the operand types alone decide: with text on
    // either side the result is a concatenation, while two integers give a logical OR.
    case doOR:
      if (!left || !right) RaiseOperandsMissing(12530, left, right, op);
      // "||" between text is concatenation.
      if (IsCharacterResult(*left, FExpression) || IsCharacterResult(*right, FExpression))
        return BuildConcat(std::move(left), std::move(right));
      return BuildLogical(std::move(left), std::move(right), op);
    case doADD: case doSUB: case doMUL: case doDIV: case doMOD:
      if (!left || !right) RaiseOperandsMissing(12530, left, right, op);
      // The right operand is asked for its type only when the left one is not text, so no type is
      // settled without need. In "1 + 2 + 'a'" the sum of 1 and 2 is built first and then
      // concatenated with 'a'.
      if (op == doADD && (IsCharacterResult(*left, FExpression) || IsCharacterResult(*right, FExpression)))
        return BuildConcat(std::move(left), std::move(right));
      // "1 + 2 + 3" becomes one node with three children. Only the left side is extended: "1 + (2
      // + 3)" keeps its inner sum as a child, and in "1 - 2 + 3" the left node is a doSUB, so a
      // new node is made around it.
      if (op == doADD && IsNodeOf(left.get(), doADD) && dynamic_cast<TADLExprNodeArithmetic*>(left.get())) {
        left->AddChild(std::move(right));  // sums are flat
        return left;
      }
      return std::make_unique<TADLExprNodeArithmetic>(&FExpression, op, std::move(left), std::move(right),
                                                      FCaseInsensitive, FPartialKey);
    case doBitwiseNOT:
      if (!left) RaiseOperandsMissing(12545, left, right, op);
      return std::make_unique<TADLExprNodeArithmetic>(&FExpression, op, std::move(left));
    case doBitwiseAND: case doBitwiseOR: case doSHL: case doSHR: case doXOR:
      if (!left || !right) RaiseOperandsMissing(12546, left, right, op);
      return std::make_unique<TADLExprNodeArithmetic>(&FExpression, op, std::move(left), std::move(right),
                                                      FCaseInsensitive, FPartialKey);
    // Predicates such as IN, BETWEEN and LIKE have no case here, as their own parse methods build
    // the nodes.
    default:
      return nullptr;
  }
}

// AND and OR chains are one node with every operand as a child.
TADLExpressionParser::TNodePtr TADLExpressionParser::BuildLogical(TNodePtr left, TNodePtr right,
                                                                  TADLDataOperator op) {
  // The operator has to be the same: "a AND b AND c" gives one node with three children, while "a
  // AND b OR c" gives an OR whose first child is the AND. Only a node on the left is extended,
  // never one on the right.
  if (IsNodeOf(left.get(), op) && dynamic_cast<TADLExprNodeBoolean*>(left.get()) != nullptr) {
    left->AddChild(std::move(right));
    return left;
  }
  return std::make_unique<TADLExprNodeBoolean>(&FExpression, op, std::move(left), std::move(right), FCaseInsensitive,
                                               FPartialKey);
}

TADLExpressionParser::TNodePtr TADLExpressionParser::BuildConcat(TNodePtr left, TNodePtr right) {
  // Unlike sums, concatenations nest: 'a' || 'b' || 'c' becomes the concatenation of ('a' || 'b')
  // with 'c'.
  return std::make_unique<TADLExprNodeStringFunction>(&FExpression, doCONCAT, std::move(left), std::move(right),
                                                      FCaseInsensitive, FPartialKey);
}

// ---- Grammar -----------------------------------------------------------------

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseExpression(bool required) {
  // Starts at the loosest level and ends at the first token that continues no operator, such as a
  // comma or ")", which is left for the caller.
  return ParseBinary(kOrLevel, required, stNone, 12524);
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseBinary(int32_t minLevel, bool required, TStopAt stopAt,
                                                                 int32_t parenCode) {
  // A closing parenthesis in the place of an operand gives null even when required is set. Callers
  // must test the result; ParseInForm uses this to notice a list with no further item.
  if (FToken.TokenType == tktRightParenthesis) return nullptr;
  TNodePtr left = ParsePrimary(parenCode);
  if (!left) {
    if (required) RaiseAtToken(12525, msg::SExpressionExpected);
    return nullptr;
  }
  while (FToken.TokenType != tktNone) {
    // The stop conditions are tested before the operator is read, so the token that ends the
    // expression is still current for the caller.
    if (stopAt == stConcat && !IsSymbol(u"+") && !IsSymbol(u"||")) break;
    if (stopAt == stIn && IsWord(rwIN)) break;
    // ReadOperator may step over several tokens, so the start is kept for going back. In "a + b IS
    // NOT NULL" the operand b is read with minimum level 5; IS NOT NULL has level 3, so the
    // position returns to IS and the outer loop applies the test to the whole sum.
    const int32_t start = SaveTokenNo();
    const TOperatorRead read = ReadOperator();
    const int32_t level = OperatorPrecedence(read.Op);
    if (level == 0 || level < minLevel) {
      if (SaveTokenNo() != start) RestoreTokenNo(start);
      break;
    }
    if (level == kComparisonLevel) {
      // A predicate reads its own operands and leaves the position behind them. Its node becomes
      // the new left operand, so an AND or OR may follow.
      if (!IsComparison(read.Op)) {
        left = ParsePredicate(std::move(left), read);
        continue;
      }
      // Must be tried before the position leaves the operator, because it looks for ANY, SOME or
      // ALL relative to it.
      if (TNodePtr quantified = ParseQuantifiedComparison(left, read.Op)) {
        left = std::move(quantified);
        continue;
      }
    }
    // An operator at the end of the input has no right operand; passing null makes
    // BuildOperatorNode raise the error that names the operator and what was parsed on its left.
    if (!NextToken()) return BuildOperatorNode(std::move(left), nullptr, read.Op);
    // In "10 - 4 - 3" the right operand is read from level 5 up and takes only 4, giving (10 - 4)
    // - 3 = 3. In "2 + 3 * 4" the "*" is on level 5 and so goes into the right operand. The stop
    // condition is handed down, or the operand would read past it.
    TNodePtr right = ParseBinary(level + 1, false, stopAt, 12535);
    left = BuildOperatorNode(std::move(left), std::move(right), read.Op);
  }
  return left;
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParsePrimary(int32_t parenCode) {
  // A parenthesis before SELECT belongs to the sub-query, so it is left for ParseScalarSubQuery to
  // open and close.
  if (FToken.TokenType != tktLeftParenthesis || NextIsWord(rwSELECT)) return ParseOperand();
  if (!NextToken()) RaiseAtToken(parenCode, msg::SExpressionExpected);
  // Inside parentheses each level is allowed again and the caller's stop condition is dropped,
  // because the closing parenthesis ends the expression. An empty pair "()" is consumed and gives
  // null.
  TNodePtr inner = ParseBinary(kOrLevel, false, stNone, 12524);
  if (FToken.TokenType != tktRightParenthesis) RaiseAtToken(12518, msg::SRightParenthesisExpected);
  NextToken();
  return inner;
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseOperand() {
  // A quoted string or a number is taken by no parser but its constant's:
  // the literals of value lists go there at once.
  if (IsType(tktQuotedString)) return ParseStringConst();
  if (IsType(tktInt) || IsType(tktFloat)) return ParseNumericConst();
  const int32_t start = SaveTokenNo();
  // A parser refuses by returning null; one that raises ends the search. The order matters where
  // several could take the same token: a stored function is tried before a variable, and a
  // variable before a column.
  for (TOperandParser parser : OperandParsers) {
    if (TNodePtr node = (this->*parser)()) return node;
    // Some parsers read tokens before they give up, so each next one must be put back on the
    // operand's first token.
    if (SaveTokenNo() != start) RestoreTokenNo(start);
  }
  return nullptr;
}

// On entry the position is on the last token of the operator, as ReadOperator leaves it.
TADLExpressionParser::TNodePtr TADLExpressionParser::ParsePredicate(TNodePtr left, const TOperatorRead& read) {
  switch (read.Op) {
    case doIN: case doNOTIN:
      NextToken();
      return ParseInForm(std::move(left), read.Op);
    case doBETWEEN: case doNOTBETWEEN:
      NextToken();
      return ParseBetweenForm(std::move(left), read.Op);
    case doLIKE: case doNOTLIKE:
      NextToken();
      return ParseLikeForm(std::move(left), read.Op);
    default: {
      // IS [NOT] NULL, TRUE, FALSE: TRUE and FALSE test for that value, so a
      // NULL is neither, and IS NOT negates the test.
      TNodePtr node = BuildOperatorNode(std::move(left), nullptr, read.Op);
      if (read.Negated)
        node = std::make_unique<TADLExprNodeBoolean>(&FExpression, doNOT, std::move(node), FCaseInsensitive,
                                                     FPartialKey);
      // Steps over the word that ended the test, or over the literal when "= NULL" or "= ''" was
      // read as a null test.
      NextToken();
      return node;
    }
  }
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseQuantifiedComparison(TNodePtr& left, TADLDataOperator op) {
  // All checks are made by looking ahead, so an ordinary comparison returns from here with left
  // and the position untouched.
  const TToken* next = PeekToken(1);
  const bool negated = next != nullptr && IsReservedWord(*next, rwNOT);
  const TToken* quantifier = PeekToken(negated ? 2 : 1);
  if (quantifier == nullptr || quantifier->TokenType != tktReservedWord) return nullptr;
  TADLDataOperator subQueryOp = doUNDEFINED;
  if (quantifier->ReservedWord == rwANY || quantifier->ReservedWord == rwSOME) subQueryOp = doSubQueryANY;
  if (quantifier->ReservedWord == rwALL) subQueryOp = doSubQueryALL;
  if (subQueryOp == doUNDEFINED) return nullptr;
  const int32_t start = SaveTokenNo();
  // The position is on the operator. With "=" at token 4, "= ANY (" has the parenthesis at 4 + 2 =
  // 6, and "= NOT ANY (" has it at 4 + 3 = 7.
  RestoreTokenNo(start + (negated ? 3 : 2));
  TNodePtr node = ParseSubQuery(subQueryOp, negated, left, op);
  // When no SELECT follows, ParseSubQuery returns before it touches left, so going back to the
  // operator lets ParseBinary carry on with a plain comparison.
  if (!node) RestoreTokenNo(start);
  return node;
}

// A list item that fails, or an error inside the list, fails the form.
TADLExpressionParser::TNodePtr TADLExpressionParser::ParseInForm(TNodePtr left, TADLDataOperator op) {
  // The sub-query form is tried first and outside the try block, so its errors reach the caller as
  // they are. NOT IN is passed as the negated flag with equality as the comparison. Without a
  // SELECT, left is still intact for the list form.
  if (TNodePtr subQuery = ParseSubQuery(doSubQueryIN, op == doNOTIN, left, doEQ)) return subQuery;
  const int32_t start = SaveTokenNo();
  try {
    if (FToken.TokenType == tktLeftParenthesis && NextToken()) {
      auto node = std::make_unique<TADLExprNodeBoolean>(&FExpression, op, std::move(left), true, false);
      // Items are separated by ',' or simply follow each other.
      while (TNodePtr item = ParseExpression(true)) {
        // Every item is a full expression, read for as long as an operator follows: "(5, 2)" and
        // "(5 2)" give two items each, "(5 - 2)" gives one.
        node->AddChild(std::move(item));
        if (FToken.TokenType == tktComma) {
          // After a trailing comma, as in "(1, )", ParseExpression meets ")" and returns null,
          // which ends the loop and leads to the error below. An empty list "()" takes the same
          // way.
          if (!NextToken()) break;
        } else if (FToken.TokenType == tktRightParenthesis) {
          NextToken();
          return node;
        } else if (FToken.TokenType == tktNone) {
          break;
        }
      }
    }
  } catch (const EADLException&) {
  }
  // By now left may have been moved into a discarded node, so the form cannot give null and let
  // another one try; it has to raise. The error replaces one caught above and points to the start
  // of the list.
  RestoreTokenNo(start);
  RaiseAtToken(12538, msg::SExpressionExpected);
}

// Each bound is an additive expression: the arithmetic binds tighter than
// BETWEEN, and the AND between the bounds ends the lower one.
TADLExpressionParser::TNodePtr TADLExpressionParser::ParseBetweenForm(TNodePtr left, TADLDataOperator op) {
  const int32_t start = SaveTokenNo();
  try {
    // In "x BETWEEN 1 + 1 AND 5 AND y" the lower bound is 1 + 1 and the upper one is 5. The second
    // AND lies below the additive level, so it stays for the ParseBinary loop that called this
    // form.
    TNodePtr lower = ParseBinary(kAdditiveLevel, false, stNone, 12539);
    // NextToken is reached only when the word is AND. A missing bound or a missing AND falls
    // through to the one error at the end.
    if (lower && IsWord(rwAND) && NextToken()) {
      if (TNodePtr upper = ParseBinary(kAdditiveLevel, false, stNone, 12539))
        return std::make_unique<TADLExprNodeBoolean>(&FExpression, op, std::move(left), std::move(lower),
                                                     std::move(upper), FCaseInsensitive, FPartialKey);
    }
  } catch (const EADLException&) {
  }
  RestoreTokenNo(start);
  RaiseAtToken(12539, msg::SExpressionExpected);
}

// The pattern reads on through "+" and "||" only: in "x LIKE 'a' || y AND z"
// the pattern is 'a' || y.
TADLExpressionParser::TNodePtr TADLExpressionParser::ParseLikeForm(TNodePtr left, TADLDataOperator op) {
  // Tested before the try block, because an error raised inside it would be caught and replaced by
  // 12540, and a lone "(" at the end of the input would lose its own code.
  if (FToken.TokenType == tktLeftParenthesis && PeekToken(1) == nullptr)
    RaiseAtToken(12544, msg::SExpressionExpected);
  const int32_t start = SaveTokenNo();
  try {
    // The lowest level is needed although only concatenation is wanted: "||" is read as doOR,
    // which a minimum of kAdditiveLevel would refuse. stConcat then keeps out the other operators,
    // in the right operands too.
    if (TNodePtr pattern = ParseBinary(kOrLevel, false, stConcat, 12544)) {
      auto node = std::make_unique<TADLExprNodeBoolean>(&FExpression, op, std::move(left), std::move(pattern),
                                                        FCaseInsensitive, FPartialKey);
      if (!IsWord(rwESCAPE)) return node;
      if (NextToken()) {
        // The escape is a single operand, so in "x LIKE 'a' ESCAPE '!' AND y" the AND is left for
        // the caller. It is added after the tested value and the pattern; an ESCAPE with nothing
        // behind it ends in the error below.
        if (TNodePtr escape = ParseOperand()) {
          node->AddChild(std::move(escape));
          return node;
        }
      }
    }
  } catch (const EADLException&) {
  }
  RestoreTokenNo(start);
  RaiseAtToken(12540, msg::SExpressionExpected);
}

// Accepts "(SELECT" as well as a bare SELECT. When neither is there it returns null with the
// position and sourceNode unchanged, and callers rely on this to try another form with the same
// left operand. Once a SELECT is seen, sourceNode is moved away.
TADLExpressionParser::TNodePtr TADLExpressionParser::ParseSubQuery(TADLDataOperator op, bool negated,
                                                                   TNodePtr& sourceNode,
                                                                   TADLDataOperator comparison) {
  const bool parenthesised = FToken.TokenType == tktLeftParenthesis;
  if (parenthesised ? !NextIsWord(rwSELECT) : !IsWord(rwSELECT)) return nullptr;
  if (parenthesised) NextToken();
  TNodePtr node = SQLNodeFactory().ParseSubQuery(&FExpression, FLexer, op, negated, std::move(sourceNode),
                                                 comparison, true, false);
  // The factory reads on with the same lexer, so FToken still holds the SELECT token and has to be
  // fetched anew before it is tested.
  FLexer.GetCurrentToken(FToken);
  // Only a parenthesis opened here is closed here; after a bare SELECT the ")" belongs to the
  // caller.
  if (parenthesised && FToken.TokenType == tktRightParenthesis) NextToken();
  return node;
}

// ---- Operands that are no built-in function ---------------------------------

TADLExpressionParser::TNodePtr TADLExpressionParser::ParsePrefixForm() {
  if (IsWord(rwNOT) || IsSymbol(u"!")) {
    const int32_t start = SaveTokenNo();
    if (!NextToken()) RaiseAtToken(12520, msg::SExpressionExpected);
    if (IsWord(rwEXISTS)) {
      // ParseExists looks for the NOT itself to build the negated form, so the position must be
      // back on it. NOT EXISTS thus becomes one negated sub-query node, without a doNOT around it.
      RestoreTokenNo(start);
      return ParseExists();
    }
    // NOT takes the comparison that follows, not the rest of a conjunction.
    return BuildOperatorNode(ParseBinary(kComparisonLevel, true, stNone, 12524), nullptr, doNOT);
  }
  if (IsSymbol(u"~")) {
    if (!NextToken()) RaiseAtToken(12521, msg::SExpressionExpected);
    // ParseExpression returns null before a ")" even when an operand is required;
    // BuildOperatorNode then raises for the missing operand.
    return BuildOperatorNode(ParseExpression(true), nullptr, doBitwiseNOT);
  }
  // A prefix "+" leaves no node of its own: the operand is returned as it was parsed.
  if (IsSymbol(u"+")) {
    if (!NextToken()) RaiseAtToken(12522, msg::SExpressionExpected);
    return ParseOperand();
  }
  if (!IsSymbol(u"-")) return nullptr;
  if (!NextToken()) RaiseAtToken(12523, msg::SExpressionExpected);
  TNodePtr operand;
  // ParseOperand takes a "(" only in front of SELECT, so a parenthesised operand is read here. In
  // "-(SELECT ...)" the parenthesis is already consumed when ParseSubQuery meets the bare SELECT,
  // and the check for ")" below closes it.
  if (FToken.TokenType == tktLeftParenthesis) {
    if (!NextToken()) RaiseAtToken(12537, msg::SExpressionExpected);
    operand = ParseBinary(kOrLevel, false, stNone, 12524);
    if (FToken.TokenType != tktRightParenthesis) RaiseAtToken(12518, msg::SRightParenthesisExpected);
    NextToken();
  } else {
    operand = ParseOperand();
  }
  // The minus has been consumed at this point; ParseOperand puts the position back before it tries
  // the next parser.
  if (!operand) return nullptr;
  // A negative number is a doSUB node with one child, not a negative constant: "-5" holds the
  // constant 5. As only an operand is taken, "-2 * 3" groups as (-2) * 3.
  return std::make_unique<TADLExprNodeArithmetic>(&FExpression, doSUB, std::move(operand));
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseNullConst() {
  if (!IsWord(rwNULL)) return nullptr;
  auto node = std::make_unique<TADLExprNodeConst>(&FExpression, FCaseInsensitive, FPartialKey);
  // The word NULL has no type of its own, so the constant is given a 32-bit integer type; the NULL
  // of an empty string literal gets bftVarchar instead.
  node->Value().SetNull(bftSignedInt32);
  NextToken();
  return node;
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseBooleanConst() {
  if (!IsWord(rwTRUE) && !IsWord(rwFALSE)) return nullptr;
  auto node = std::make_unique<TADLExprNodeConst>(&FExpression, FCaseInsensitive, FPartialKey);
  // The word has to be tested before NextToken replaces FToken.
  node->Value().SetAsBoolean(IsWord(rwTRUE));
  NextToken();
  return node;
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseNumericConst() {
  if (FToken.TokenType != tktInt && FToken.TokenType != tktFloat) return nullptr;
  auto node = std::make_unique<TADLExprNodeConst>(&FExpression, FCaseInsensitive, FPartialKey);
  int64_t integer = 0;
  // The largest 64-bit value is 9223372036854775807. A literal of 9223372036854775808 fails this
  // conversion and is read as a double below.
  if (FToken.TokenType == tktInt && rtl::TryStrToInt64(FToken.Text, integer)) {
    node->Value().SetAsInt64(integer);
  } else {
    // Literals use '.' whatever the engine's locale; an integer beyond 64
    // bits keeps its magnitude as a double.
    static const rtl::FormatSettings literalSettings;
    double number = 0;
    if (!rtl::TryStrToFloat(FToken.Text, number, literalSettings)) RaiseAtToken(12527, msg::SExpressionExpected);
    node->Value().SetAsDouble(number);
  }
  NextToken();
  return node;
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseStringConst() {
  if (FToken.TokenType != tktQuotedString) return nullptr;
  auto node = std::make_unique<TADLExprNodeConst>(&FExpression, FCaseInsensitive, FPartialKey);
  // Matches ReadOperator, which turns "= ''" into a null test. With other operators, such as "<",
  // the literal does reach this point and takes part as a NULL.
  if (FToken.Text.empty()) {
    node->Value().SetNull(bftVarchar);  // empty strings are stored as NULL
  } else {
    node->Value().SetAsNarrowestText(FToken.Text);
  }
  NextToken();
  return node;
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseParameterConst(bool (*accepts)(const TADLVariant&)) {
  // Each parameter parser accepts only its own kinds of value, so a refused one goes on to the
  // next. The null test must stand before the call, which dereferences the value.
  if (FToken.TokenType != tktParameter || FToken.ParamValue == nullptr || !accepts(*FToken.ParamValue))
    return nullptr;
  auto node = std::make_unique<TADLExprNodeConst>(&FExpression, FCaseInsensitive, FPartialKey);
  node->SetDataValue(*FToken.ParamValue, true);
  node->Value().ConvertWideStringToAnsiStringIfNotUnicode();
  node->SetIsParameter(true);
  // The hash of the name is taken while FToken is still the parameter; after NextToken its text
  // would be gone. The hash and the mark set above distinguish the node from a literal.
  node->SetParamCRC(GetNameHashW(FToken.Text, true));
  NextToken();
  return node;
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseLogicalParam() {
  return ParseParameterConst([](const TADLVariant& v) { return v.DataType() == bftLogical; });
}

// A NULL is accepted whatever its type. This parser runs before those for text and dates, so they
// never see a NULL parameter; only one of type bftLogical is taken earlier, by ParseLogicalParam.
TADLExpressionParser::TNodePtr TADLExpressionParser::ParseNumericParam() {
  return ParseParameterConst(
      [](const TADLVariant& v) { return v.IsNull() || v.IsNumericDataType() || v.DataType() == bftBytes; });
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseStringParam() {
  return ParseParameterConst([](const TADLVariant& v) { return v.IsStringDataType() || v.DataType() == bftBlob; });
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseDateParam() {
  return ParseParameterConst([](const TADLVariant& v) { return v.IsDateTimeDataType(); });
}

// The session parses the call's arguments when the name is one of its
// stored functions; a session without them answers none.
TADLExpressionParser::TNodePtr TADLExpressionParser::ParseStoredFunctionCall() {
  TADLBaseSession* session = FExpression.Session();
  if (session == nullptr || !IsIdentifier(FToken)) return nullptr;
  // The name stays in the command's tokens: most names call nothing.
  const int32_t nameNo = SaveTokenNo();
  std::unique_ptr<TADLExpressions> params;
  // The session reads the arguments with the parser's own lexer, so after a call was found FToken
  // is out of date until it is fetched again.
  TADLStoredFunction* function = session->ParseStoredFunctionParams(FLexer, FExpression.StoredFunction(), FToken,
                                                                    params);
  if (function == nullptr) return nullptr;
  FLexer.GetCurrentToken(FToken);
  // The name is looked up by its token number, since the current token now lies behind the call.
  const std::u16string& name = FLexer.CurrentCommand().Tokens[static_cast<std::size_t>(nameNo)].Text;
  return SQLNodeFactory().CreateStoredFunctionNode(&FExpression, name, std::move(params));
}

// "@name" is a session variable; inside a stored function its parameters
// (and RESULT) are variables too, and win over columns of the same name.
TADLExpressionParser::TNodePtr TADLExpressionParser::ParseVariable() {
  TADLStoredFunction* function = FExpression.StoredFunction();
  // Only a bare word goes further, plus RESULT inside a stored function, where it is a reserved
  // word. A bracketed name is refused here, so [name] reaches the column even if a parameter has
  // the same name.
  if (FToken.TokenType != tktString && !(function != nullptr && IsWord(rwRESULT))) return nullptr;
  TNodePtr node;
  if (IsSessionVariableName(FToken.Text)) {
    // A null function with index -1 marks a session variable; a parameter is given its function
    // and an index from 0 up.
    node = SQLNodeFactory().CreateVariableNode(&FExpression, FToken.Text, nullptr, -1);
  } else if (function != nullptr && (IsIdentifier(FToken) || IsWord(rwRESULT))) {
    const int32_t index = SQLNodeFactory().GetParamIndex(function, FToken.Text);
    // A negative index means the function has no such parameter; the name is then left for
    // ParseColumnReference.
    if (index >= 0) node = SQLNodeFactory().CreateVariableNode(&FExpression, FToken.Text, function, index);
  }
  if (node) NextToken();
  return node;
}

// "name" or "table.name"; not when '(' follows (a function) or the column
// name is a reserved word ("t.year"; "t.[year]" is a column).
TADLExpressionParser::TNodePtr TADLExpressionParser::ParseColumnReference() {
  // Reserved words pass this first test because one may stand as the table part before a dot. As
  // the column it is refused further down.
  auto isName = [](const TToken& token) { return IsIdentifier(token) || token.TokenType == tktReservedWord; };
  if (!isName(FToken)) return nullptr;
  const TToken* column = &FToken;
  const TToken* table = nullptr;
  int32_t length = 1;
  const TToken* next = PeekToken(1);
  if (next != nullptr && next->TokenType == tktDot) {
    const TToken* second = PeekToken(2);
    if (second == nullptr || !isName(*second)) return nullptr;
    table = &FToken;
    column = second;
    length = 3;
  }
  // The token behind the reference is number 1 for "name" and number 3 for "table.name", counted
  // from the current one.
  const TToken* after = PeekToken(length);
  if (column->TokenType == tktReservedWord || (after != nullptr && after->TokenType == tktLeftParenthesis))
    return nullptr;
  // The node must be built before the position moves: column or table may point to FToken itself,
  // which RestoreTokenNo overwrites.
  auto node = std::make_unique<TADLExprNodeField>(&FExpression, FExpression.Cursor(), column->Text,
                                                  table != nullptr ? std::u16string_view(table->Text) : u"");
  // Jumps over the one or three tokens of the reference. At the end of the command the new number
  // lies one past the last token.
  RestoreTokenNo(SaveTokenNo() + length);
  return node;
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseScalarSubQuery() {
  // A scalar sub-query has no left operand. ParseSubQuery takes it by reference, so an empty
  // pointer is passed.
  TNodePtr none;
  return ParseSubQuery(doSubQuery, false, none, doEQ);
}

TADLExpressionParser::TNodePtr TADLExpressionParser::ParseExists() {
  const bool negated = IsWord(rwNOT) || IsSymbol(u"!");
  if (negated ? !NextIsWord(rwEXISTS) : !IsWord(rwEXISTS)) return nullptr;
  // With a negation two steps are needed, from NOT to EXISTS and from EXISTS to the sub-query;
  // without one only the second is taken.
  if (negated) NextToken();
  if (!NextToken()) return nullptr;
  TNodePtr none;
  return ParseSubQuery(doSubQueryEXISTS, negated, none, doEQ);
}

}  // namespace adl
