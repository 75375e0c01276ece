// The syntax of the built-in functions and special forms. Each parser gives
// none when its keyword is not at the current token; once the keyword is
// recognised a syntax error raises its own code, except where a form is
// said to fail quietly (CAST without "(" or AS, EXTRACT of an unknown part).
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/field_types.h"
#include "engine/core/value/operations.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/node/aggregate_node.h"
#include "engine/expr/node/arithmetic_node.h"
#include "engine/expr/node/blob_function_node.h"
#include "engine/expr/node/cast_node.h"
#include "engine/expr/node/conditional_nodes.h"
#include "engine/expr/node/date_function_nodes.h"
#include "engine/expr/node/string_function_node.h"
#include "engine/expr/node/system_node.h"
#include "engine/expr/parser/expression_parser.h"
#include "engine/expr/parser/type_names.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format.h"

namespace adl {

namespace {

using TNodePtr = TADLExprNode::TNodePtr;

// The operator's text as the function name of a message.
std::u16string OperatorName(TADLDataOperator op) { return rtl::AnsiToWide(DataOperatorToStr(op)); }

// A linear search in which the first entry for the word wins. The table comes by reference so that
// its length is deduced. The result points into that constant table, not at the token, so it stays
// valid after NextToken has replaced FToken; callers rely on this when they use the entry to the
// end of the form.
template <typename TEntry, std::size_t N>
const TEntry* FindWord(const TEntry (&table)[N], const TToken& token) {
  // ReservedWord counts only on a reserved word token, so a token of another type never matches,
  // whatever that field holds.
  if (token.TokenType != tktReservedWord) return nullptr;
  for (const TEntry& entry : table)
    if (entry.Word == token.ReservedWord) return &entry;
  return nullptr;
}

// How many arguments a numeric function takes. arOneOrTwo is settled by whether a ',' follows the
// first argument; arNoneOrOne also lets the word stand with no parentheses at all.
enum TArity : uint8_t { arOne, arTwo, arOneOrTwo, arNoneOrOne };

struct TNumericFunction {
  TReservedWord Word;
  TADLDataOperator Op;
  TArity Arity;
};

// Synonyms are separate rows with the same operator, such as CEIL and CEILING or LN and LOG.
// Messages take their name from the operator, so "POW(2,)" is reported under the name of doPOWER,
// not under the word that was written.
constexpr TNumericFunction NumericFunctions[] = {
    {rwABS, doABS, arOne},         {rwCEIL, doCEILING, arOne},     {rwCEILING, doCEILING, arOne},
    {rwFLOOR, doFLOOR, arOne},     {rwSIGN, doSIGN, arOne},        {rwCUMSUM, doCUMSUM, arOne},
    {rwCUMPROD, doCUMPROD, arOne}, {rwEXP, doEXP, arOne},          {rwLOG10, doLOG10, arOne},
    {rwCOS, doCOS, arOne},         {rwSIN, doSIN, arOne},          {rwACOS, doACOS, arOne},
    {rwASIN, doASIN, arOne},       {rwATAN, doATAN, arOne},        {rwCOT, doCOT, arOne},
    {rwTAN, doTAN, arOne},         {rwSQR, doSQR, arOne},          {rwSQUARE, doSQR, arOne},
    {rwSQRT, doSQRT, arOne},       {rwDEGREES, doDEGREES, arOne},  {rwRADIANS, doRADIANS, arOne},
    {rwMOD, doMOD, arTwo},         {rwPOWER, doPOWER, arTwo},      {rwPOW, doPOWER, arTwo},
    {rwATAN2, doATAN2, arTwo},     {rwROUND, doROUND, arOneOrTwo}, {rwTRUNC, doTRUNCATE, arOneOrTwo},
    {rwTRUNCATE, doTRUNCATE, arOneOrTwo}, {rwLOG, doLOG, arOneOrTwo}, {rwLN, doLOG, arOneOrTwo},
    {rwHEX, doHEX, arOneOrTwo},    {rwRANDOM, doRANDOM, arNoneOrOne}, {rwRAND, doRANDOM, arNoneOrOne},
    {rwPI, doPI, arNoneOrOne},
};

struct TWordOperator {
  TReservedWord Word;
  TADLDataOperator Op;
};

// The aggregates of a value. "COUNT(*)" is not handled through this table: ParseCountAll is tried
// earlier and takes that form as doCOUNTALL.
constexpr TWordOperator AggregateFunctions[] = {
    {rwCOUNT, doCOUNT},   {rwAVG, doAVG},       {rwMAX, doMAX},
    {rwMIN, doMIN},       {rwSUM, doSUM},       {rwSTDDEV, doSTDDEV},
    {rwSTDEV, doSTDDEV},  {rwGROUP_CONCAT, doGROUP_CONCAT},
};

// Functions of exactly one argument, all read by ParseUnaryStringFunction. CHR and CHAR are two
// spellings of doCHR.
constexpr TWordOperator UnaryStringFunctions[] = {
    {rwUPPER, doUPPER}, {rwLOWER, doLOWER}, {rwLTRIM, doLTRIM}, {rwRTRIM, doRTRIM},
    {rwASCII, doASCII}, {rwCHR, doCHR},     {rwCHAR, doCHR},    {rwTRIM, doTRIM},
};

// Used by two forms: ParseDateFunction looks up the function's own word, as in "YEAR(d)", and
// ParseExtractFunction looks up the part, as in "EXTRACT(YEAR FROM d)". A row added here therefore
// extends both.
constexpr TWordOperator DatePartFunctions[] = {
    {rwYEAR, doYEAR},           {rwQUARTER, doQUARTER},     {rwMONTH, doMONTH},         {rwDAY, doDAY},
    {rwWEEK, doWEEK},           {rwISOWEEK, doISOWEEK},     {rwWEEKDAY, doWEEKDAY},     {rwDAYOFWEEK, doDAYOFWEEK},
    {rwDAYOFYEAR, doDAYOFYEAR}, {rwDAYNAME, doDAYNAME},     {rwMONTHNAME, doMONTHNAME}, {rwHOUR, doHOUR},
    {rwMINUTE, doMINUTE},       {rwSECOND, doSECOND},       {rwMSECOND, doMSECOND},
};

// The part of DATEADD and DATEDIFF; dpUNDEFINED for any other token.
TADLDatePart DatePartOf(const TToken& token) {
  if (token.TokenType != tktReservedWord) return dpUNDEFINED;
  switch (token.ReservedWord) {
    case rwYEAR: return dpYEAR;
    case rwQUARTER: return dpQUARTER;
    case rwMONTH: return dpMONTH;
    // DATEADD and DATEDIFF count in units, so the day-of-week words mean plain days here, while in
    // DatePartFunctions each of them keeps an operator of its own.
    case rwDAY: case rwDAYOFWEEK: case rwWEEKDAY: return dpDAY;
    case rwWEEK: return dpWEEK;
    case rwHOUR: return dpHOUR;
    case rwMINUTE: return dpMINUTE;
    case rwSECOND: return dpSECOND;
    // Both spellings work as a unit here; DatePartFunctions knows only rwMSECOND.
    case rwMILLISECOND: case rwMSECOND: return dpMILLISECOND;
    default: return dpUNDEFINED;
  }
}

// COALESCE and CASE report any error of their arguments under their own
// code, with the inner message after a line break.
[[noreturn]] void RaiseWrapped(int32_t code, std::u16string_view pattern, const TToken& token,
                               const EADLException& inner) {
  // The line and column are those of the token that was current when the inner error was caught.
  // Only the inner message survives, not its code, so nested forms stack up: a failing COALESCE
  // inside a CASE gives the CASE text, then the COALESCE text, then the original message.
  std::u16string text = rtl::Format(pattern, {token.LineNum, token.ColumnNum});
  text += u"\r\n";
  text += inner.Message();
  throw EADLException(code, text);
}

}  // namespace

// ---- Shared steps ------------------------------------------------------------

void TADLExpressionParser::ExpectToken(bool present, int32_t code, std::u16string_view expected) {
  // `present` is worked out by the caller before the call, so it describes the token that is still
  // current here. The step comes only after the test, which keeps the error on the offending
  // token.
  if (!present) RaiseTokenExpected(code, expected);
  NextToken();
}

void TADLExpressionParser::ExpectLeftParenthesis(int32_t code) {
  ExpectToken(FToken.TokenType == tktLeftParenthesis, code, u"(");
}

// ---- Conditional functions ---------------------------------------------------

TNodePtr TADLExpressionParser::ParseIsNullFunction() {
  if (!IsWord(rwISNULL)) return nullptr;
  NextToken();
  if (FToken.TokenType != tktLeftParenthesis) RaiseAtToken(11597, msg::SLeftParenthesisExpected);
  NextToken();
  // ParseArgument gives none at a ')', so the check below is what reports "ISNULL()".
  TNodePtr value = ParseArgument();
  if (!value) RaiseArgumentExpected(11598, u"ISNULL");
  TNodePtr replacement;
  // Without a ',' the replacement stays null, which is how the node is told that only one operand
  // was given. "ISNULL(a)" and "ISNULL(a,)" thus build the same node.
  if (FToken.TokenType == tktComma) {
    NextToken();
    replacement = ParseArgument();  // "ISNULL(a,)" is the one-operand form
  }
  if (FToken.TokenType != tktRightParenthesis) RaiseAtPosition(11599, msg::SMissingRightParenthesis);
  NextToken();
  return std::make_unique<TADLExprNodeIsNullFunction>(&FExpression, doISNULLFUNCTION, std::move(value),
                                                      std::move(replacement));
}

TNodePtr TADLExpressionParser::ParseNullIfFunction() {
  if (!IsWord(rwNULLIF)) return nullptr;
  const std::u16string name = OperatorName(doNULLIFFUNCTION);
  NextToken();
  if (FToken.TokenType != tktLeftParenthesis) RaiseAtToken(12467, msg::SLeftParenthesisExpected);
  NextToken();
  TNodePtr first = ParseArgument();
  if (!first) RaiseArgumentExpected(12468, name);
  // The second argument is mandatory. "NULLIF(a)" fails here and "NULLIF(a,)" fails after the ',',
  // both with 12469, since either way it is the second argument that is absent.
  if (FToken.TokenType != tktComma) RaiseArgumentExpected(12469, name);
  NextToken();
  TNodePtr second = ParseArgument();
  if (!second) RaiseArgumentExpected(12469, name);
  if (FToken.TokenType != tktRightParenthesis) RaiseAtPosition(12470, msg::SMissingRightParenthesis);
  NextToken();
  return std::make_unique<TADLExprNodeNullIfFunction>(&FExpression, doNULLIFFUNCTION, std::move(first),
                                                      std::move(second));
}

// The token after an argument separates it from the next whatever it is
// ("COALESCE(a b)" has one argument); a ',' after that is skipped as well.
TNodePtr TADLExpressionParser::ParseCoalesceFunction() {
  // IFNULL is read as another word for COALESCE, so it takes any number of arguments from one up,
  // and its errors speak of COALESCE.
  if (!IsWord(rwCOALESCE) && !IsWord(rwIFNULL)) return nullptr;
  NextToken();
  if (FToken.TokenType != tktLeftParenthesis) RaiseAtToken(12403, msg::SLeftParenthesisExpected);
  // The errors for a missing '(' and for a command that ends after it are raised outside the try
  // block and keep their own codes. Everything raised inside it, including 12404, 12405 and 12410,
  // reaches the caller as 12406.
  if (!NextToken()) RaiseArgumentExpected(12407, u"COALESCE");
  std::vector<TNodePtr> arguments;
  try {
    for (;;) {
      // An absent argument is skipped, not stored, so the list never holds a null. For
      // "COALESCE(a,)" the first round stores a and steps over the ',', the second finds none at
      // the ')' and the loop ends with one argument.
      if (TNodePtr argument = ParseArgument()) arguments.push_back(std::move(argument));
      if (FToken.TokenType == tktRightParenthesis) break;
      // This step passes the separator and the next line passes one more ',' if it follows. In
      // "COALESCE(a,,b)" the first ',' goes here and the second there, which leaves b current and
      // gives two arguments. The end of the command must raise in both places, or the loop would
      // have no ')' to stop at.
      if (!NextToken()) RaiseArgumentExpected(12404, u"COALESCE");
      if (FToken.TokenType == tktComma && !NextToken()) RaiseArgumentExpected(12405, u"COALESCE");
    }
    NextToken();
    // Tested only after the loop because absent arguments are dropped silently there; "COALESCE()"
    // ends up here. It sits inside the try block so that it is wrapped like the other errors.
    if (arguments.empty()) RaiseAtPosition(12410, msg::SCoalesceParametersMissed);
  } catch (const EADLException& e) {
    RaiseWrapped(12406, msg::SCannotParseCoalesce, FToken, e);
  }
  return std::make_unique<TADLExprNodeCoalesceFunction>(&FExpression, std::move(arguments));
}

// CASE [operand] {WHEN x THEN y} [ELSE z] END; the simple form has an
// operand, told by the token after CASE not being WHEN.
TNodePtr TADLExpressionParser::ParseCase() {
  if (!IsWord(rwCASE)) return nullptr;
  if (!NextToken()) RaiseArgumentExpected(12408, u"CASE");
  // Must be read before any operand is parsed, while the token after CASE is still current.
  const bool simpleForm = !IsWord(rwWHEN);
  // One flat list in source order: the operand of the simple form, then a condition and a result
  // for each WHEN, then the ELSE value. "CASE a WHEN 1 THEN 2 ELSE 3 END" gives a, 1, 2, 3 with
  // numWhen 1 and simpleForm set.
  std::vector<TNodePtr> nodes;
  int32_t numWhen = 0;
  // Reads one operand of the list; `code` when there is none.
  auto readOperand = [&](int32_t code) {
    TNodePtr operand = ParseArgument();
    // Thrown without a position, because the handler below adds the line and column when it wraps
    // the error.
    if (!operand) throw EADLException(code, msg::SNilPointer);
    nodes.push_back(std::move(operand));
  };
  try {
    if (simpleForm) readOperand(12413);
    // Each round starts on WHEN, ELSE or END; any other token raises. Every step past a keyword
    // also checks for the end of the command, so an unfinished CASE raises instead of looping.
    while (!IsWord(rwEND)) {
      if (IsWord(rwWHEN)) {
        if (!NextToken()) RaiseArgumentExpected(12415, u"CASE");
        readOperand(12416);
        if (!IsWord(rwTHEN)) RaiseTokenExpected(12418, u"THEN");
        if (!NextToken()) RaiseArgumentExpected(12419, u"CASE");
        readOperand(12420);
        ++numWhen;
      } else if (IsWord(rwELSE)) {
        if (!NextToken()) RaiseArgumentExpected(12415, u"CASE");
        readOperand(12416);
        // ELSE has to be followed directly by END, which keeps its value the last node. A WHEN
        // after ELSE is refused here.
        if (!IsWord(rwEND)) RaiseTokenExpected(12417, u"END");
      } else {
        RaiseTokenExpected(12414, u"WHEN");
      }
    }
    NextToken();
  } catch (const EADLException& e) {
    RaiseWrapped(12409, msg::SCannotParseCase, FToken, e);
  }
  // The node gets no separate sign of an ELSE, but the counts imply it: the list is longer by one
  // than two per WHEN plus the simple form's operand. In the example above that is 1 + 2 + 1 = 4
  // nodes.
  return std::make_unique<TADLExprNodeCase>(&FExpression, simpleForm, numWhen, std::move(nodes));
}

// ---- Aggregates ----------------------------------------------------------------

// COUNT(*); COUNT followed by anything else is the aggregate of a value.
TNodePtr TADLExpressionParser::ParseCountAll() {
  if (!IsWord(rwCOUNT)) return nullptr;
  // Looks ahead in place rather than stepping, so giving none leaves COUNT current for
  // ParseAggregateFunction, which has to see the word again. Either pointer is null when the
  // command ends early.
  const TToken* open = PeekToken(1);
  const TToken* star = PeekToken(2);
  if (open == nullptr || open->TokenType != tktLeftParenthesis || star == nullptr || !IsSymbolToken(*star, u"*"))
    return nullptr;
  // Three steps for COUNT, "(" and "*", all confirmed by the look-ahead above. From here on the
  // form is settled, so a missing ')' raises.
  NextToken();
  NextToken();
  NextToken();
  ExpectToken(FToken.TokenType == tktRightParenthesis, 30073, u")");
  return std::make_unique<TADLExprNodeAggregated>(&FExpression, doCOUNTALL);
}

// F [DISTINCT] ( [DISTINCT] [ASC] [DESC] a [, b] ): the separator b is
// GROUP_CONCAT's; STDDEV reads one and drops it.
TNodePtr TADLExpressionParser::ParseAggregateFunction() {
  const TWordOperator* function = FindWord(AggregateFunctions, FToken);
  if (function == nullptr) return nullptr;
  const std::u16string name = OperatorName(function->Op);
  NextToken();
  // DISTINCT may stand before or after the '('. The second test only ever sets the flag, so "SUM
  // DISTINCT (a)" and "SUM(DISTINCT a)" give the same node.
  bool distinct = IsWord(rwDISTINCT);
  if (distinct) NextToken();
  ExpectToken(FToken.TokenType == tktLeftParenthesis, 30074, u"(");
  if (IsWord(rwDISTINCT)) {
    distinct = true;
    NextToken();
  }
  // ASC is read and dropped; only DESC is passed on to the node.
  if (IsWord(rwASC)) NextToken();
  const bool desc = IsWord(rwDESC);
  if (desc) NextToken();
  TNodePtr value = ParseArgument();
  if (!value) RaiseArgumentExpected(30102, name);
  TNodePtr separator;
  // The other aggregates leave a ',' unread, so "SUM(a, b)" fails at the ')' test below with
  // 30075.
  if (FToken.TokenType == tktComma && (function->Op == doGROUP_CONCAT || function->Op == doSTDDEV)) {
    NextToken();
    separator = ParseArgument();
    if (!separator) RaiseArgumentExpected(11769, name);
    // Dropped only after it has been parsed and checked, so "STDDEV(a,)" still raises 11769.
    if (function->Op == doSTDDEV) separator.reset();
  }
  ExpectToken(FToken.TokenType == tktRightParenthesis, 30075, u")");
  auto node = std::make_unique<TADLExprNodeAggregated>(&FExpression, function->Op, distinct, std::move(value),
                                                       std::move(separator), desc);
  // MIN and MAX order texts as the expression's comparisons and ORDER BY
  // do: case-blind only where the statement is.
  node->SetCaseInsensitive(FCaseInsensitive);
  return node;
}

// ---- Numeric functions, POSITION, LENGTH, LASTAUTOINC -------------------------

TNodePtr TADLExpressionParser::ParseNumericFunction() {
  const TNumericFunction* function = FindWord(NumericFunctions, FToken);
  if (function == nullptr) return nullptr;
  const std::u16string name = OperatorName(function->Op);
  NextToken();
  // The bare word, as in "RAND + 1": the node gets no operand and the current token stays on
  // whatever follows the word. Once a '(' is there, the common path below applies.
  if (function->Arity == arNoneOrOne && FToken.TokenType != tktLeftParenthesis)
    return std::make_unique<TADLExprNodeArithmetic>(&FExpression, function->Op, nullptr);
  if (FToken.TokenType != tktLeftParenthesis) RaiseAtToken(11639, msg::SLeftParenthesisExpected);
  NextToken();
  TNodePtr first = ParseArgument();
  if (!first) RaiseArgumentExpected(11640, name);
  auto node = std::make_unique<TADLExprNodeArithmetic>(&FExpression, function->Op, std::move(first));
  const bool comma = FToken.TokenType == tktComma;
  // A two-argument function enters this block even without a ',', so that ExpectToken reports it:
  // "MOD(a)" raises 11641. "ROUND(a)" skips the block and is complete. "ABS(a, b)" skips it too
  // and then raises 11644, because its ',' stands where the ')' should be.
  if (function->Arity == arTwo || (function->Arity == arOneOrTwo && comma)) {
    ExpectToken(comma, 11641, u",");
    TNodePtr second = ParseArgument();
    if (!second) RaiseArgumentExpected(function->Arity == arTwo ? 11642 : 11643, name);
    node->AddChild(std::move(second));
  }
  if (FToken.TokenType != tktRightParenthesis) RaiseAtToken(11644, msg::SRightParenthesisExpected);
  NextToken();
  return node;
}

// POS(a, b) or POS(a IN b): the first argument stops at IN.
TNodePtr TADLExpressionParser::ParsePositionFunction() {
  if (!IsWord(rwPOSITION) && !IsWord(rwPOS)) return nullptr;
  NextToken();
  ExpectLeftParenthesis(30078);
  // Calls ParseBinary directly because ParseArgument has no way to pass a stop. Without stIn,
  // "POS('b' IN 'abc')" would have its IN read as the predicate applied to 'b', and no separator
  // would be left for the test below.
  TNodePtr searched = ParseBinary(OperatorPrecedence(doOR), true, stIn, 12524);
  if (!searched) RaiseArgumentExpected(30079, u"POS");
  ExpectToken(FToken.TokenType == tktComma || IsWord(rwIN), 30080, u",' or 'IN");
  TNodePtr text = ParseArgument();
  if (!text) RaiseArgumentExpected(30081, u"POS");
  ExpectToken(FToken.TokenType == tktRightParenthesis, 30082, u")");
  return std::make_unique<TADLExprNodeStringFunction>(&FExpression, doPOS, std::move(searched), std::move(text),
                                                      FCaseInsensitive, FPartialKey);
}

TNodePtr TADLExpressionParser::ParseLengthFunction() {
  if (!IsWord(rwLENGTH)) return nullptr;
  NextToken();
  ExpectLeftParenthesis(30083);
  TNodePtr text = ParseArgument();
  if (!text) RaiseArgumentExpected(30085, u"LENGTH");
  ExpectToken(FToken.TokenType == tktRightParenthesis, 30084, u")");
  return std::make_unique<TADLExprNodeStringFunction>(&FExpression, doLENGTH, std::move(text), FCaseInsensitive,
                                                      FPartialKey);
}

// LASTAUTOINC([MEMORY] [database] table, column). Names are taken by their
// text whatever their token type.
TNodePtr TADLExpressionParser::ParseLastAutoincFunction() {
  if (!IsWord(rwLAST_AUTOINC)) return nullptr;
  NextToken();
  ExpectLeftParenthesis(30086);
  const bool memory = IsWord(rwMEMORY);
  if (memory) NextToken();
  std::u16string databaseName;
  // Taken as the table name for the moment. If no ',' follows, it was the database name: in
  // "LASTAUTOINC(db t, c)" db is read first, then moved to databaseName when t turns out to be
  // current, and t becomes the table.
  std::u16string tableName = FToken.Text;
  NextToken();
  if (FToken.TokenType != tktComma) {
    databaseName = std::move(tableName);
    tableName = FToken.Text;
    NextToken();
  }
  ExpectToken(FToken.TokenType == tktComma, 30334, u",");
  const std::u16string columnName = FToken.Text;
  NextToken();
  ExpectToken(FToken.TokenType == tktRightParenthesis, 30089, u")");
  // A database name that was written wins. With MEMORY and no name it is left empty, and otherwise
  // the expression's own database is used.
  const std::string database = !databaseName.empty() ? rtl::WideToAnsi(databaseName)
                               : memory             ? std::string()
                                                    : FExpression.DatabaseName();
  // MEMORY can only switch the in-memory flag on: an expression that is itself in memory passes
  // true without the word.
  return std::make_unique<TADLExprNodeSystem>(&FExpression, doLASTAUTOINC, tableName, columnName,
                                              memory || FExpression.InMemory(), FExpression.SessionName(),
                                              database);
}

// ---- String functions --------------------------------------------------------

TNodePtr TADLExpressionParser::ParseStringFunction() {
  if (FToken.TokenType != tktReservedWord) return nullptr;
  switch (FToken.ReservedWord) {
    case rwTRIM: {
      // TRIM has two syntaxes, told apart by the word after the '('. Peeking keeps TRIM current,
      // which both parsers expect, as each does its own stepping from there.
      const TToken* parenthesis = PeekToken(1);
      const TToken* form = PeekToken(2);
      if (parenthesis != nullptr && parenthesis->TokenType == tktLeftParenthesis && form != nullptr &&
          (IsReservedWord(*form, rwLEADING) || IsReservedWord(*form, rwTRAILING) || IsReservedWord(*form, rwBOTH)))
        return ParseTrimLongForm();
      return ParseUnaryStringFunction(doTRIM);
    }
    case rwCONCAT: return ParseTwoArgumentStringFunction(doCONCAT);
    case rwREPEAT: return ParseTwoArgumentStringFunction(doREPEAT);
    case rwTOSTRING: return ParseTwoArgumentStringFunction(doTOString);
    case rwSUBSTRING: return ParseSubstringFunction();
    case rwREPLACE: return ParseReplaceFunction();
    default: {
      const TWordOperator* function = FindWord(UnaryStringFunctions, FToken);
      // Giving none for an unknown word lets the next operand alternative try the token.
      return function != nullptr ? ParseUnaryStringFunction(function->Op) : nullptr;
    }
  }
}

// The argument's absence is reported after the ')'.
TNodePtr TADLExpressionParser::ParseUnaryStringFunction(TADLDataOperator op) {
  NextToken();
  ExpectLeftParenthesis(30090);
  TNodePtr text = ParseArgument();
  ExpectToken(FToken.TokenType == tktRightParenthesis, 30091, u")");
  if (!text) RaiseTypedArgumentExpected(30092, msg::SStringArgumentExpected, OperatorName(op));
  return std::make_unique<TADLExprNodeStringFunction>(&FExpression, op, std::move(text), true, false);
}

// TRIM(LEADING|TRAILING|BOTH c FROM a).
TNodePtr TADLExpressionParser::ParseTrimLongForm() {
  const std::u16string name = OperatorName(doTRIM);
  // Passes TRIM and the '(' without a test, since ParseStringFunction has already seen both, along
  // with one of the three words. That is also why attBoth below needs no check of its own.
  NextToken();
  NextToken();
  const TADLTrimType trimType = IsWord(rwLEADING) ? attLeading : IsWord(rwTRAILING) ? attTrailing : attBoth;
  NextToken();
  TNodePtr character = ParseArgument();
  if (!character) RaiseTypedArgumentExpected(12453, msg::SStringArgumentExpected, name);
  ExpectToken(IsWord(rwFROM), 12454, u"FROM");
  TNodePtr text = ParseArgument();
  if (!text) RaiseTypedArgumentExpected(12455, msg::SStringArgumentExpected, name);
  ExpectToken(FToken.TokenType == tktRightParenthesis, 12456, u")");
  // The operands go in the order written, the character first and the trimmed text second, unlike
  // the short form, whose only operand is the text.
  return std::make_unique<TADLExprNodeStringFunction>(&FExpression, doTRIM, std::move(character), std::move(text),
                                                      trimType, FCaseInsensitive, FPartialKey);
}

// CONCAT, REPEAT and TOSTRING: F(a, b), the ',' may be FROM; TOSTRING's b is
// its format text.
TNodePtr TADLExpressionParser::ParseTwoArgumentStringFunction(TADLDataOperator op) {
  const std::u16string name = OperatorName(op);
  NextToken();
  ExpectLeftParenthesis(30093);
  TNodePtr first = ParseArgument();
  if (!first) RaiseArgumentExpected(30094, name);
  ExpectToken(FToken.TokenType == tktComma || IsWord(rwFROM), 30095, u",");
  TNodePtr node;
  // TOSTRING shares the outer syntax but builds a date function node, and its second part must be
  // a quoted text rather than an expression. "TOSTRING(d, x)" with a column x raises 30096.
  if (op == doTOString) {
    node = std::make_unique<TADLExprNodeDateFunction>(&FExpression, op, std::move(first), ParseDateFormat(30096));
  } else {
    TNodePtr second = ParseArgument();
    if (!second) RaiseArgumentExpected(12477, name);
    node = std::make_unique<TADLExprNodeStringFunction>(&FExpression, op, std::move(first), std::move(second),
                                                        FCaseInsensitive, FPartialKey);
  }
  ExpectToken(FToken.TokenType == tktRightParenthesis, 30097, u")");
  return node;
}

// SUBSTRING(a, b [, c]) or SUBSTRING(a FROM b [FOR c]).
TNodePtr TADLExpressionParser::ParseSubstringFunction() {
  const std::u16string name = OperatorName(doSUBString);
  NextToken();
  ExpectLeftParenthesis(30098);
  TNodePtr text = ParseArgument();
  if (!text) RaiseArgumentExpected(30099, name);
  ExpectToken(FToken.TokenType == tktComma || IsWord(rwFROM), 30100, u",' or 'from");
  TNodePtr start = ParseArgument();
  if (!start) RaiseArgumentExpected(30101, name);
  // Built with the two mandatory operands; a length is appended as the third child, so its absence
  // shows in the number of children.
  auto node = std::make_unique<TADLExprNodeStringFunction>(&FExpression, doSUBString, std::move(text),
                                                           std::move(start), FCaseInsensitive, FPartialKey);
  // Either separator is taken here whichever one came before, so "SUBSTRING(a FROM 2, 3)" reads
  // like "SUBSTRING(a, 2, 3)".
  if (FToken.TokenType == tktComma || IsWord(rwFOR)) {
    NextToken();
    TNodePtr length = ParseArgument();
    if (!length) RaiseArgumentExpected(30101, name);
    node->AddChild(std::move(length));
  } else if (FToken.TokenType != tktRightParenthesis) {
    // Without a length, three tokens would have been valid at this point, so the message names
    // them all. After a length only the ')' is left, and the test below covers that with 30104.
    RaiseTokenExpected(30103, u")' or ',' or 'FOR");
  }
  ExpectToken(FToken.TokenType == tktRightParenthesis, 30104, u")");
  return node;
}

// All three arguments are mandatory and only ',' separates them. Each missing piece has its own
// code, so the code alone tells how far the parse got.
TNodePtr TADLExpressionParser::ParseReplaceFunction() {
  const std::u16string name = OperatorName(doREPLACE);
  NextToken();
  ExpectLeftParenthesis(12478);
  TNodePtr text = ParseArgument();
  if (!text) RaiseArgumentExpected(12479, name);
  ExpectToken(FToken.TokenType == tktComma, 12480, u",");
  TNodePtr oldText = ParseArgument();
  if (!oldText) RaiseArgumentExpected(12481, name);
  ExpectToken(FToken.TokenType == tktComma, 12482, u",");
  TNodePtr newText = ParseArgument();
  if (!newText) RaiseArgumentExpected(12483, name);
  ExpectToken(FToken.TokenType == tktRightParenthesis, 12484, u")");
  return std::make_unique<TADLExprNodeStringFunction>(&FExpression, doREPLACE, std::move(text), std::move(oldText),
                                                      std::move(newText), FCaseInsensitive, FPartialKey);
}

// ---- Date functions ----------------------------------------------------------

TNodePtr TADLExpressionParser::ParseDateFunction() {
  if (FToken.TokenType != tktReservedWord) return nullptr;
  TADLDataOperator op = doUNDEFINED;
  switch (FToken.ReservedWord) {
    // These three words are synonyms; they and the two cases below only choose the operator, and
    // the shared code after the switch makes the node. The remaining cases return directly.
    case rwSYSDATE: case rwNOW: case rwCURRENT_TIMESTAMP: op = doSYSDATE; break;
    case rwCURRENT_TIME: op = doCURRENT_TIME; break;
    case rwCURRENT_DATE: op = doCURRENT_DATE; break;
    case rwTODATE: return ParseToDateFunction();
    case rwDATEADD: return ParseDateAddFunction();
    case rwDATEDIFF: return ParseDateDiffFunction();
    case rwEXTRACT: return ParseExtractFunction();
    default: {
      const TWordOperator* part = FindWord(DatePartFunctions, FToken);
      return part != nullptr ? ParseDatePartFunction(part->Op) : nullptr;
    }
  }
  // The keyword alone: "NOW()" leaves its parentheses to the caller.
  NextToken();
  return std::make_unique<TADLExprNodeDateFunction>(&FExpression, op, nullptr, u"");
}

std::u16string TADLExpressionParser::ParseDateFormat(int32_t code) {
  // Only a literal is accepted, so the format is fixed when the expression is parsed. The token is
  // still current when the error is raised, and it is stepped past only once its text has been
  // copied.
  if (FToken.TokenType != tktQuotedString) RaiseAtToken(code, msg::SConstDateFormatExpected);
  std::u16string format = FToken.Text;
  NextToken();
  return format;
}

TNodePtr TADLExpressionParser::ParseToDateFunction() {
  NextToken();
  ExpectLeftParenthesis(30105);
  TNodePtr text = ParseArgument();
  if (!text) RaiseArgumentExpected(30107, u"ToDate");
  // The format is not optional: "TODATE(a)" raises 30108 here.
  ExpectToken(FToken.TokenType == tktComma, 30108, u",");
  auto node = std::make_unique<TADLExprNodeDateFunction>(&FExpression, doTODATE, std::move(text),
                                                         ParseDateFormat(30109));
  ExpectToken(FToken.TokenType == tktRightParenthesis, 30106, u")");
  return node;
}

// F(a), with a date part function's own word.
TNodePtr TADLExpressionParser::ParseDatePartFunction(TADLDataOperator op) {
  // The caller has already matched the word in DatePartFunctions, so it is stepped over without a
  // test.
  NextToken();
  ExpectLeftParenthesis(11603);
  TNodePtr date = ParseArgument();
  if (!date) RaiseArgumentExpected(11604, OperatorName(op));
  ExpectToken(FToken.TokenType == tktRightParenthesis, 11605, u")");
  return std::make_unique<TADLExprNodeDateFunction>(&FExpression, op, std::move(date), u"");
}

// EXTRACT(F FROM a) or EXTRACT(F, a); an F that is no date part function
// leaves EXTRACT unrecognised.
TNodePtr TADLExpressionParser::ParseExtractFunction() {
  NextToken();
  ExpectLeftParenthesis(11601);
  // The part is looked up, not parsed as an argument: ParseArgument would take YEAR for the start
  // of a "YEAR(...)" call and raise for its missing '('.
  const TWordOperator* part = FindWord(DatePartFunctions, FToken);
  if (part == nullptr) return nullptr;
  NextToken();
  if (FToken.TokenType != tktComma && !IsWord(rwFROM)) RaiseAtToken(11602, msg::SFromOrCommaExpected);
  NextToken();
  TNodePtr date = ParseArgument();
  if (!date) RaiseArgumentExpected(11604, OperatorName(part->Op));
  ExpectToken(FToken.TokenType == tktRightParenthesis, 11605, u")");
  // The same node as the part's own function makes, so "EXTRACT(YEAR FROM d)" and "YEAR(d)"
  // evaluate alike.
  return std::make_unique<TADLExprNodeDateFunction>(&FExpression, part->Op, std::move(date), u"");
}

TNodePtr TADLExpressionParser::ParseDateAddFunction() {
  NextToken();
  if (FToken.TokenType != tktLeftParenthesis) RaiseAtToken(12439, msg::SLeftParenthesisExpected);
  NextToken();
  // Reads the part from the current token, so the step past it has to come afterwards. The part is
  // a bare word and not an expression.
  const TADLDatePart part = DatePartOf(FToken);
  NextToken();
  ExpectToken(FToken.TokenType == tktComma, 12435, u",");
  TNodePtr number = ParseArgument();
  if (!number) RaiseTypedArgumentExpected(12436, msg::SNumericArgumentExpected, u"DATEADD");
  ExpectToken(FToken.TokenType == tktComma, 12437, u",");
  TNodePtr date = ParseArgument();
  if (!date) RaiseArgumentExpected(12441, u"DATEADD");
  if (FToken.TokenType != tktRightParenthesis) RaiseAtToken(12440, msg::SRightParenthesisExpected);
  NextToken();
  return std::make_unique<TADLExprNodeDateAddFunction>(&FExpression, part, std::move(number), std::move(date));
}

TNodePtr TADLExpressionParser::ParseDateDiffFunction() {
  NextToken();
  if (FToken.TokenType != tktLeftParenthesis) RaiseAtToken(12443, msg::SLeftParenthesisExpected);
  NextToken();
  const TADLDatePart part = DatePartOf(FToken);
  NextToken();
  ExpectToken(FToken.TokenType == tktComma, 12444, u",");
  // The operands are handed over in the order written, start before end, so swapping them here
  // would swap the two ends of the interval.
  TNodePtr startDate = ParseArgument();
  if (!startDate) RaiseArgumentExpected(12448, u"DATEDIFF");
  ExpectToken(FToken.TokenType == tktComma, 12445, u",");
  TNodePtr endDate = ParseArgument();
  if (!endDate) RaiseArgumentExpected(12446, u"DATEDIFF");
  if (FToken.TokenType != tktRightParenthesis) RaiseAtToken(12447, msg::SRightParenthesisExpected);
  NextToken();
  return std::make_unique<TADLExprNodeDateDiffFunction>(&FExpression, part, std::move(startDate),
                                                        std::move(endDate));
}

// ---- TOBLOB and CAST ---------------------------------------------------------

TNodePtr TADLExpressionParser::ParseToBlobFunction() {
  if (!IsWord(rwTOBLOB)) return nullptr;
  NextToken();
  ExpectLeftParenthesis(11345);
  if (FToken.TokenType != tktQuotedString) RaiseAtToken(11346, msg::SConstBLOBValueExpected);
  // The literal is narrowed and kept as text together with its format; the parser does not decode
  // it or check that the two agree.
  const std::string value = rtl::WideToAnsi(FToken.Text);
  NextToken();
  // MIME64 applies when no format is written, so "TOBLOB('...')" and "TOBLOB('...', MIME64)" build
  // the same node.
  TADLBLOBValueFormat format = bvfMIME64;
  if (FToken.TokenType == tktComma) {
    NextToken();
    if (IsWord(rwHEX))
      format = bvfHEX;
    else if (!IsWord(rwMIME64))
      RaiseAtToken(11347, msg::SBLOBValueFormatExpected);
    NextToken();
  }
  ExpectToken(FToken.TokenType == tktRightParenthesis, 11348, u")");
  return std::make_unique<TADLExprNodeBLOBFunction>(&FExpression, doTOBLOB, value, format);
}

// CAST(a AS type [(size)]), also CAST(a, type ...). Without the '(' or the
// AS the form is not CAST.
TNodePtr TADLExpressionParser::ParseCastFunction() {
  if (!IsWord(rwCAST)) return nullptr;
  NextToken();
  if (FToken.TokenType != tktLeftParenthesis) return nullptr;
  NextToken();
  // Parsed as not required, unlike the arguments of the other functions, so that a missing operand
  // gives none and the form can fail quietly on the next line.
  TNodePtr operand = ParseExpression(false);
  if (!operand || (FToken.TokenType != tktComma && !IsWord(rwAS))) return nullptr;
  NextToken();
  // The type name is taken by the token's text, whatever the token's type is.
  const TADLAdvancedFieldType type = SQLTypeNameToAdvancedFieldType(rtl::WideToAnsi(FToken.Text));
  // Checked while the type name is still current. The message shows the SQL name of the type
  // found, not the text as it was written.
  if (!IsScalarAdvancedFieldType(type))
    throw EADLException(30077, msg::SCannotConvertToType, {std::string(AdvancedFieldTypeToSQLName(type))});
  NextToken();
  TNodePtr size;
  // The size is a full expression and stays null when it is not written. In "CAST(a AS
  // VARCHAR(20))" this block uses up "(20)", and the last ')' is left for the test below, which
  // closes CAST itself.
  if (FToken.TokenType == tktLeftParenthesis) {
    NextToken();
    size = ParseArgument();
    if (!size) RaiseTypedArgumentExpected(12466, msg::SNumericArgumentExpected, u"CAST");
    NextToken();  // its ')'
  }
  ExpectToken(FToken.TokenType == tktRightParenthesis, 30076, u")");
  return std::make_unique<TADLExprNodeCast>(&FExpression, std::move(operand), type, std::move(size));
}

}  // namespace adl
