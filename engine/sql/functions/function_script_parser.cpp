/*
 * Reads one definition in a single forward pass: head, parameters, result type, VAR section, then
 * statements, with every step taking over the lexer and the current token where the step before
 * left them. Parameters and variables go into one shared list, parameters first, and a count taken
 * between the two sections tells them apart. A step that meets bad input raises with its own code;
 * for definitions TryParse turns that into a message, while ParseCallArguments lets it reach its
 * caller. Call parsing relies on how declarations were stored: a parameter whose data type is
 * still unknown counts as having no default.
 */
#include "engine/sql/functions/function_script_parser.h"

#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/expression/expressions.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/parser/type_names.h"
#include "engine/sql/functions/stored_function.h"
#include "engine/sql/statements/procedural_commands.h"
#include "engine/sql/processor/token_errors.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

[[noreturn]] void RaiseAtPosition(int32_t code, std::u16string_view message, const TToken& token) {
  throw EADLException(code, message, {token.LineNum, token.ColumnNum});
}

// Unlike RaiseAtPosition, this one also reports the token's type and text, so it suits places
// where a token was read but is of the wrong kind.
[[noreturn]] void RaiseTokenType(int32_t code, const TToken& token) {
  throw EADLException(code, msg::SInvalidTokenTypeInStatement,
                      {TokenTypeNames[token.TokenType], token.Text, token.LineNum, token.ColumnNum});
}

bool IsText(const TToken& token, std::u16string_view text) { return IsSymbolToken(token, text); }

// Two lookups in a row: the SQL type name gives the advanced type, and that gives the base type.
// Callers treat bftUnknown as "no such type" or "untyped".
TADLBaseFieldType BaseTypeOfName(std::u16string_view name) {
  return AdvancedFieldTypeToBaseFieldType(SQLTypeNameToAdvancedFieldType(rtl::WideToAnsi(name)));
}

// Decides two things: a default of such a type keeps its text form without a cast, and a result of
// such a type must end up with a size above 0.
bool IsStringType(TADLBaseFieldType type) {
  switch (type) {
    case bftChar:
    case bftWideChar:
    case bftVarchar:
    case bftWideVarchar:
    case bftClob:
    case bftWideClob:
      return true;
    default:
      return false;
  }
}

// The head, the declarations and the body of one definition over one lexer.
class TDefinitionParser {
public:
  // Lexer and token are held by reference, so each step moves the caller's own; both must outlive
  // the parser.
  TDefinitionParser(TADLBaseSession* session, TADLLexer& lexer, TToken& token)
      : FSession(session), FLexer(lexer), FToken(token) {}

  // Without withBody the function ends after its VAR section: its
  // parameters and result without statements.
  std::unique_ptr<TADLStoredFunction> Parse(bool alreadyAtCreate, bool withBody);

private:
  // False means the end of the current lexer command, not of the script. Going past a ";" takes
  // GetNextCommand and then CurrentToken, which reads the new command's first token without
  // skipping it.
  bool NextToken() { return FLexer.GetNextToken(FToken); }
  bool CurrentToken() { return FLexer.GetCurrentToken(FToken); }
  // Looks ahead into a token of its own, so neither the lexer nor FToken moves. An optional part
  // can thus be tested for and left to the caller when it is absent.
  bool PeekIs(std::u16string_view text) const {
    TToken next;
    return FLexer.LookNextToken(next) && IsText(next, text);
  }

  void CheckCreateFunctionHead();
  void ParseParamsOrVariables(bool isParamList);
  int32_t ParseTypeSize();
  std::unique_ptr<TADLSQLParam> ParseDefaultValue();
  void AddDeclaredNames(TADLBaseFieldType type, const TADLSQLParam* defaultValue, int32_t size);
  void ParseResultType();
  void ParseFunctionBody(TADLStoredFunction& function);

  TADLBaseSession* FSession;
  TADLLexer& FLexer;
  TToken& FToken;
  // Parameters first, then VAR variables, in the order declared. Stays null until a group of names
  // is declared, so an empty "()" leaves it null.
  std::unique_ptr<TADLSQLParams> FParams;
  // Names read since the last type; they wait here because the type that applies to them comes
  // after them.
  std::vector<std::u16string> FPendingNames;
  TADLBaseFieldType FResultType = bftUnknown;
  int32_t FResultTypeSize = 0;
};

std::unique_ptr<TADLStoredFunction> TDefinitionParser::Parse(bool alreadyAtCreate, bool withBody) {
  if (!alreadyAtCreate) {
    if (!FLexer.GetNextCommand()) throw EADLException(12021, msg::SBlankSQLCommand);
    if (!CurrentToken()) throw EADLException(12022, msg::SBlankSQLCommand);
    CheckCreateFunctionHead();
  }
  if (!NextToken()) RaiseAtPosition(12026, msg::SFunctionNameExpected, FToken);
  if (!NameTokens.Contains(FToken.TokenType)) RaiseTokenType(12027, FToken);
  std::u16string name = FToken.Text;
  int32_t paramCount = 0;
  if (NextToken()) {
    ParseParamsOrVariables(true);
    // Must be taken before the VAR section is read, which appends to the same list. With (a:
    // INTEGER, b: INTEGER) and VAR c: INTEGER the list ends with 3 entries while paramCount stays
    // 2.
    paramCount = FParams ? FParams->Count() : 0;
    // A parameter list ends on its ")", so one more token is needed to see whether a result
    // follows. Without a list the token already stands on the result's colon and must not be
    // skipped.
    const bool resultPresent = FToken.TokenType == tktRightParenthesis ? NextToken() : true;
    if (resultPresent) ParseResultType();
    if (!FLexer.GetNextCommand()) RaiseAtPosition(12063, msg::SUnexpectedEndOfCommand, FToken);
    if (!CurrentToken()) RaiseAtPosition(12066, msg::SUnexpectedEndOfCommand, FToken);
    ParseParamsOrVariables(false);
  } else {
    // The name was the last token of its command, so there are no parameters and no result: the
    // type stays bftUnknown and the size 0. The token read here is checked by ParseFunctionBody,
    // which demands BEGIN.
    if (!FLexer.GetNextCommand()) RaiseAtPosition(12062, msg::SFunctionBodyExpected, FToken);
    CurrentToken();
  }
  // The function is built before its body because the statement parser is given it, with its
  // parameters and variables already in place. FParams is moved out here, so nothing can be
  // declared afterwards.
  auto function =
      std::make_unique<TADLStoredFunction>(std::move(name), std::move(FParams), paramCount, FResultType, FResultTypeSize);
  if (withBody) ParseFunctionBody(*function);
  return function;
}

void TDefinitionParser::CheckCreateFunctionHead() {
  if (!IsReservedWord(FToken, rwCREATE)) RaiseTokenExpected(12023, u"CREATE", FToken);
  if (!NextToken()) RaiseAtPosition(12024, msg::SUnexpectedEndOfCommand, FToken);
  if (!IsReservedWord(FToken, rwFUNCTION) && !IsReservedWord(FToken, rwPROCEDURE))
    RaiseTokenExpected(12025, u"FUNCTION", FToken);
}

// Serves both sections with one loop that alternates between collecting names and reading their
// type. A parameter list ends on the ")" that balances its opening one, a VAR section on BEGIN,
// which stays current for ParseFunctionBody.
void TDefinitionParser::ParseParamsOrVariables(bool isParamList) {
  int32_t open = 0;
  if (isParamList) {
    // No list, but a result type directly after the name. The token is left in place for
    // ParseResultType.
    if (IsText(FToken, u":") || FToken.TokenType == tktParameter) return;
    if (FToken.TokenType != tktLeftParenthesis) RaiseAtToken(12028, msg::SLeftParenthesisExpected, FToken);
    open = 1;
  } else {
    if (IsReservedWord(FToken, rwBEGIN)) return;
    if (!IsReservedWord(FToken, rwVAR)) RaiseTokenExpected(12044, u"VAR", FToken);
  }
  int32_t close = 0;
  bool expectingNames = true;
  FPendingNames.clear();
  // Traced for (a, b: INTEGER, s: VARCHAR(10)): a and b wait, the colon switches to types, INTEGER
  // declares both and switches back to names; s follows the same way, with ParseTypeSize taking
  // "(10)". The last ")" raises close to 1, equal to open, and the loop ends.
  while (isParamList ? open != close : !IsReservedWord(FToken, rwBEGIN)) {
    if (!NextToken()) {
      // A ";" ended the command, so the section goes on in the next one. An empty command is
      // passed over; at the end of the script the loop stops, and a parameter list is then still
      // unbalanced and raises below.
      if (!FLexer.GetNextCommand()) break;
      if (!CurrentToken()) continue;
    }
    // Has to come before the name check, which accepts only tktString and would refuse BEGIN with
    // 12030.
    if (!isParamList && IsReservedWord(FToken, rwBEGIN)) break;
    if (FToken.TokenType == tktLeftParenthesis || FToken.TokenType == tktRightParenthesis ||
        FToken.TokenType == tktComma) {
      open += FToken.TokenType == tktLeftParenthesis;
      close += FToken.TokenType == tktRightParenthesis;
      continue;
    }
    if (IsText(FToken, u":")) {
      expectingNames = false;
      continue;
    }
    // A tktParameter token stands for colon and type name together, so it goes straight to the
    // type branch although no separate colon was seen.
    if (expectingNames && FToken.TokenType != tktParameter) {
      if (FToken.TokenType != tktString) RaiseTokenType(12030, FToken);
      FPendingNames.push_back(FToken.Text);
      continue;
    }
    if (FToken.TokenType != tktString && FToken.TokenType != tktParameter && FToken.TokenType != tktReservedWord)
      RaiseAtToken(12031, msg::SFunctionTypeExpected, FToken);
    const TADLBaseFieldType type = BaseTypeOfName(FToken.Text);
    const int32_t size = ParseTypeSize();
    const std::unique_ptr<TADLSQLParam> defaultValue = ParseDefaultValue();
    AddDeclaredNames(type, defaultValue.get(), size);
    expectingNames = true;
  }
  if (isParamList && open != close) {
    if (expectingNames && !FPendingNames.empty()) RaiseTokenExpected(12032, u":", FToken);
    throw EADLException(12029, msg::SRightParenthesisNotFound,
                        {FToken.Text, FToken.LineNum, FToken.ColumnNum, open, close});
  }
  // A colon without a type declares its names untyped; names that never
  // met a colon are dropped.
  if (!expectingNames) AddDeclaredNames(bftUnknown, nullptr, 0);
  FPendingNames.clear();
}

// Returns 0 when no size is given, and also when the digits do not convert; AddDeclaredNames sets
// no limit for 0. Both parentheses are consumed here, so they never enter the caller's open and
// close counts.
int32_t TDefinitionParser::ParseTypeSize() {
  if (!PeekIs(u"(")) return 0;
  NextToken();
  if (!NextToken()) RaiseAtToken(12033, msg::SFunctionSizeExpected, FToken);
  if (FToken.TokenType != tktInt) RaiseAtToken(12034, msg::SFunctionSizeExpected, FToken);
  const int32_t size = rtl::StrToIntDef(FToken.Text, 0);
  if (!NextToken()) RaiseAtToken(12035, msg::SRightParenthesisExpected, FToken);
  if (FToken.TokenType != tktRightParenthesis) RaiseAtToken(12036, msg::SRightParenthesisExpected, FToken);
  return size;
}

// The literal is kept as text whatever its kind, because the declared type is not known here;
// AddDeclaredNames does the cast.
std::unique_ptr<TADLSQLParam> TDefinitionParser::ParseDefaultValue() {
  if (!PeekIs(u"=")) return nullptr;
  NextToken();
  if (!NextToken()) RaiseAtToken(12038, msg::SFunctionDefaultExpected, FToken);
  if (FToken.TokenType != tktQuotedString && FToken.TokenType != tktInt && FToken.TokenType != tktFloat)
    RaiseAtToken(12039, msg::SFunctionDefaultExpected, FToken);
  auto value = std::make_unique<TADLSQLParam>();
  value->SetAsWideString(FToken.Text);
  return value;
}

void TDefinitionParser::AddDeclaredNames(TADLBaseFieldType type, const TADLSQLParam* defaultValue, int32_t size) {
  if (!FParams) FParams = std::make_unique<TADLSQLParams>();
  for (const std::u16string& name : FPendingNames) {
    const uint32_t hash = GetNameHashW(name, true);
    // The list is searched afresh for each name, so a repeat within one group ("a, a: INTEGER") is
    // refused, as is a variable that bears a parameter's name.
    for (int32_t i = 0; i < FParams->Count(); ++i)
      if (IsSameName(hash, name, FParams->GetValue(i)->NameCRC(), FParams->GetValue(i)->Name()))
        throw EADLException(12054, msg::SIdentifierRedeclared, {name});
    TADLSQLParam* param = FParams->AddCreated();
    if (defaultValue != nullptr) {
      param->Assign(defaultValue, true);
      // For "n: INTEGER = 5" the text "5" is cast to the integer type here; for a string type the
      // text is already usable as it is.
      if (type != bftUnknown && type != param->DataType() && !IsStringType(type)) param->Cast(type);
    } else {
      // Without a default the declared type is not recorded: the unknown data type is the mark by
      // which ParseCallArguments recognises a parameter that a call must supply.
      param->Clear(bftUnknown);
    }
    param->SetName(name);
    if (size > 0) param->SetMaxStrLen(size);
  }
  FPendingNames.clear();
}

void TDefinitionParser::ParseResultType() {
  if (IsText(FToken, u":") || FToken.TokenType == tktParameter) {
    if (FToken.TokenType != tktParameter && !NextToken())
      RaiseAtPosition(12040, msg::SUnexpectedEndOfCommand, FToken);
    const std::u16string typeName = FToken.Text;
    // Tested before the general lookup because this name brings its own type and size, bftChar
    // with 38, and takes no size in parentheses.
    if (rtl::WideUpperCase(typeName) == u"GUID") {
      FResultType = bftChar;
      FResultTypeSize = 38;
      NextToken();
    } else {
      FResultType = BaseTypeOfName(typeName);
      if (FResultType == bftUnknown) RaiseAtToken(12041, msg::SResultTypeExpected, FToken);
      // What may follow the type is a size in parentheses and nothing else; any further token in
      // this command raises 12043.
      if (NextToken()) {
        if (FToken.TokenType != tktLeftParenthesis) RaiseAtToken(12064, msg::SLeftParenthesisExpected, FToken);
        NextToken();
        if (FToken.TokenType != tktInt) RaiseAtToken(12042, msg::SResultSizeExpected, FToken);
        FResultTypeSize = rtl::StrToIntDef(FToken.Text, 0);
        NextToken();
        if (FToken.TokenType != tktRightParenthesis) RaiseAtToken(12065, msg::SRightParenthesisExpected, FToken);
        if (NextToken()) RaiseAtToken(12043, msg::SUnexpectedToken, FToken);
      }
    }
  } else if (NextToken()) {
    RaiseAtToken(12061, msg::SUnexpectedToken, FToken);
  }
  // VARCHAR(20) keeps 20, while VARCHAR and VARCHAR(0) both become 1024. Other types keep 0 when
  // no size is given.
  if (IsStringType(FResultType) && FResultTypeSize <= 0) FResultTypeSize = 1024;
}

// Expects the token on BEGIN. The first statement follows in the same lexer command, since no ";"
// stands after BEGIN; each later one begins a command of its own.
void TDefinitionParser::ParseFunctionBody(TADLStoredFunction& function) {
  if (!IsReservedWord(FToken, rwBEGIN)) RaiseTokenExpected(12048, u"BEGIN", FToken);
  if (!NextToken()) RaiseAtPosition(12049, msg::SFunctionBodyExpected, FToken);
  if (IsReservedWord(FToken, rwEND)) return;
  TADLStatementListParser processor(&function, FSession);
  // END is recognised only as the first token of a command, so the last statement needs its ";"
  // too. Running out of commands before END raises 12052.
  while (!IsReservedWord(FToken, rwEND)) {
    function.Commands().push_back(processor.ParseSQLCommand(FLexer, FToken));
    CheckStatementEnd(*function.Commands().back(), FLexer);
    if (!FLexer.GetNextCommand()) RaiseAtPosition(12052, msg::SFunctionBodyEndMissing, FToken);
    if (!CurrentToken()) RaiseAtPosition(12053, msg::SFunctionBodyEndMissing, FToken);
  }
}

// One parse over lexer; its error becomes errorMessage (and nullptr).
std::unique_ptr<TADLStoredFunction> TryParse(TADLBaseSession* session, TADLLexer& lexer, TToken& token,
                                             bool alreadyAtCreate, bool withBody, std::u16string& errorMessage) {
  // Cleared first, so a string reused by the caller cannot carry an older error into a successful
  // parse. Only rtl::Exception and its descendants become a message; anything else passes through.
  errorMessage.clear();
  try {
    return TDefinitionParser(session, lexer, token).Parse(alreadyAtCreate, withBody);
  } catch (const rtl::Exception& e) {
    errorMessage = e.Message();
    return nullptr;
  }
}

std::unique_ptr<TADLStoredFunction> ParseScript(TADLBaseSession* session, std::u16string_view sqlScript,
                                                std::u16string& errorMessage, bool withBody) {
  TADLLexer lexer(sqlScript, nullptr);
  TToken token;
  return TryParse(session, lexer, token, false, withBody, errorMessage);
}

}  // namespace

std::unique_ptr<TADLStoredFunction> ParseFunctionDefinition(bool alreadyAtCreate, TADLBaseSession* session,
                                                            TADLLexer& lexer, TToken& token,
                                                            std::u16string& sqlScript,
                                                            std::u16string& errorMessage) {
  sqlScript.clear();
  // The statement's own text begins at its CREATE, the token before, also
  // where the statement stands inside a block that began the recording.
  const int32_t tokenNo = lexer.GetCurrentTokenNo();
  // With CREATE as token 0 and FUNCTION as token 1, tokenNo is 1 and recording starts at
  // Tokens[0]. The bounds test keeps the index inside the command's tokens.
  if (alreadyAtCreate && tokenNo > 0 && tokenNo <= lexer.CurrentCommand().NumTokens)
    lexer.StartSaveScriptAt(lexer.CurrentCommand().Tokens[static_cast<std::size_t>(tokenNo - 1)]);
  std::unique_ptr<TADLStoredFunction> function =
      TryParse(session, lexer, token, alreadyAtCreate, true, errorMessage);
  // Also reached after a failed definition, since TryParse returns nullptr instead of raising, so
  // the recording is ended in both cases.
  if (alreadyAtCreate) sqlScript = lexer.StopSaveScript(true);
  return function;
}

std::unique_ptr<TADLStoredFunction> ParseFunctionScript(TADLBaseSession* session, std::u16string_view sqlScript,
                                                        std::u16string& errorMessage) {
  return ParseScript(session, sqlScript, errorMessage, true);
}

std::unique_ptr<TADLStoredFunction> ParseFunctionHead(TADLBaseSession* session, std::u16string_view sqlScript,
                                                      std::u16string& errorMessage) {
  return ParseScript(session, sqlScript, errorMessage, false);
}

std::unique_ptr<TADLExpressions> ParseCallArguments(TADLBaseSession* session, TADLLexer& lexer,
                                                    const TADLStoredFunction& function, TToken& token,
                                                    TADLStoredFunction* parentFunction) {
  std::unique_ptr<TADLExpressions> arguments;
  TToken next;
  if (lexer.LookNextToken(next) && next.TokenType == tktLeftParenthesis) {
    lexer.GetNextToken(token);
    // "f()" is settled here and leaves arguments null, the same result as a call without
    // parentheses.
    if (lexer.LookNextToken(next) && next.TokenType == tktRightParenthesis) {
      lexer.GetNextToken(token);
    } else {
      arguments = std::make_unique<TADLExpressions>();
      // On entry to each round the token is the "(" or the "," before an argument, and
      // GetNextToken steps onto the argument itself. The parent function has to be set before the
      // expression is parsed, as names in it may be that function's variables.
      while (token.TokenType != tktRightParenthesis) {
        if (!lexer.GetNextToken(token)) RaiseAtPosition(12091, msg::SCallArgumentExpected, token);
        TADLExpression* argument = arguments->AddCreated(session, nullptr);
        argument->SetStoredFunction(parentFunction);
        argument->ParseForValueExpression(lexer);
        // The expression moved the lexer but not this token, so it is read again to see what ended
        // the argument.
        if (!lexer.GetCurrentToken(token)) RaiseAtPosition(12096, msg::SCallArgumentExpected, token);
        if (token.TokenType != tktRightParenthesis && token.TokenType != tktComma)
          RaiseAtToken(12098, msg::SCommaOrRightParenthesisExpected, token);
      }
    }
  }
  // Steps past the call's last token, the ")" or the bare name. The result is ignored because a
  // call may be the last thing in its command.
  lexer.GetNextToken(token);
  const int32_t count = arguments ? arguments->Count() : 0;
  if (function.ParamCount() < count)
    throw EADLException(12119, msg::SInvalidFunctionParamCount, {function.FunctionName(), count, function.ParamCount()});
  // With 3 parameters and 1 argument, indexes 1 and 2 are checked and must have defaults; the
  // message counts from 1. ParamCount is the bound because Params() also holds the VAR variables
  // after the parameters.
  for (int32_t i = count; i < function.ParamCount(); ++i)
    if (function.Params()->GetValue(i)->DataType() == bftUnknown)
      throw EADLException(12097, msg::SMissingFunctionParameter,
                          {i + 1, function.FunctionName(), function.ParamCount(), token.LineNum, token.ColumnNum});
  return arguments;
}

}  // namespace adl
