#include "engine/sql/statements/stored_function_commands.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/expression/expressions.h"
#include "engine/sql/functions/function_catalog.h"
#include "engine/sql/functions/stored_function.h"
#include "engine/storage/session/local_session.h"

namespace adl {
namespace {

// The local session a statement on the catalogue needs: noSessionCode
// without a session, notLocalCode for another kind.
TADLLocalSession& LocalSessionOf(const TADLSQLCommand& command, int32_t noSessionCode, int32_t notLocalCode) {
  if (command.Session() == nullptr) throw EADLException(noSessionCode, msg::SNoActiveSession);
  auto* session = dynamic_cast<TADLLocalSession*>(command.Session());
  if (session == nullptr) throw EADLException(notLocalCode, msg::SNoActiveSession);
  return *session;
}

// The current token names a function: codes for none and for another kind.
void ExpectFunctionName(const TToken& token, int32_t endCode, int32_t typeCode) {
  if (token.TokenType == tktNone)
    throw EADLException(endCode, msg::SFunctionNameExpected, {token.LineNum, token.ColumnNum});
  if (!NameTokens.Contains(token.TokenType))
    throw EADLException(typeCode, msg::SInvalidTokenTypeInStatement,
                        {TokenTypeNames[token.TokenType], token.Text, token.LineNum, token.ColumnNum});
}

}  // namespace

// ---- CREATE FUNCTION ------------------------------------------------------------

void TADLCreateStoredFunction::Parse() {
  if (StoredFunction() != nullptr) throw EADLException(12113, msg::SCreateFunctionInBody);
  TADLLocalSession& session = LocalSessionOf(*this, 12102, 12106);
  std::unique_ptr<TADLStoredFunction> parsed;
  session.ParseStoredFunction(*Lexer(), Token, parsed, FSQLScript);
  // Past the body's END, so that a statement around this one (an IF) goes
  // on with what follows it.
  ReadNextToken();
}

void TADLCreateStoredFunction::ExecSQL(bool, bool, bool&) {
  LocalSessionOf(*this, 12108, 12109).CreateStoredFunction(FSQLScript);
}

std::unique_ptr<TADLSQLCommand> TADLCreateStoredFunction::CreateCopy() const {
  return NewCopyOf<TADLCreateStoredFunction>();
}

void TADLCreateStoredFunction::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  FSQLScript = static_cast<const TADLCreateStoredFunction&>(*source).FSQLScript;
}

// ---- DROP FUNCTION ------------------------------------------------------------------

void TADLDropStoredFunction::Parse() {
  ReadNextToken();
  ExpectFunctionName(Token, 12165, 12162);
  FFunctionName = Token.Text;
  ReadNextToken();
}

void TADLDropStoredFunction::ExecSQL(bool, bool, bool&) {
  LocalSessionOf(*this, 12163, 12164).DropStoredFunction(FFunctionName);
}

std::unique_ptr<TADLSQLCommand> TADLDropStoredFunction::CreateCopy() const {
  return NewCopyOf<TADLDropStoredFunction>();
}

void TADLDropStoredFunction::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  FFunctionName = static_cast<const TADLDropStoredFunction&>(*source).FFunctionName;
}

// ---- ALTER FUNCTION ------------------------------------------------------------------

void TADLAlterStoredFunction::Parse() {
  ReadNextToken();
  ExpectFunctionName(Token, 12210, 12211);
  FFunctionName = Token.Text;
  if (!ReadNextToken()) throw EADLException(12212, msg::SAlterFunctionTypeExpectedAt, {Token.LineNum, Token.ColumnNum});
  const auto isScript = [](const TToken& token) {
    return token.TokenType == tktQuotedString || token.TokenType == tktBackQuotedString;
  };
  if (isScript(Token)) {
    FAlterType = atModifyFunction;
    FNewScript = Token.Text;
  } else if (Token.TokenType != tktReservedWord) {
    RaiseAtToken(12215, msg::SAlterFunctionTypeExpected);
  } else if (IsReservedWord(Token, rwMODIFY)) {
    FAlterType = atModifyFunction;
    if (!ReadNextToken()) RaiseAtToken(12227, msg::SNewFunctionScriptExpected);
    if (!isScript(Token)) RaiseAtToken(12228, msg::SNewFunctionScriptExpected);
    FNewScript = Token.Text;
  } else if (IsReservedWord(Token, rwRENAME)) {
    FAlterType = atRenameFunction;
    if (!ReadNextToken() || !IsReservedWord(Token, rwTO)) RaiseAtToken(12213, msg::SAlterFunctionTypeExpected);
    if (!ReadNextToken() || !NameTokens.Contains(Token.TokenType)) RaiseAtToken(12216, msg::SNewFunctionNameExpected);
    FNewFunctionName = Token.Text;
  } else {
    RaiseAtToken(12214, msg::SAlterFunctionTypeExpected);
  }
  FErrLine = Token.LineNum;
  FErrColumn = Token.ColumnNum;
  ReadNextToken();
}

void TADLAlterStoredFunction::ExecSQL(bool, bool, bool&) {
  TADLBaseSession* session = Session();
  if (session == nullptr) throw EADLException(12217, msg::SNilPointer);
  if (FAlterType == atModifyFunction) {
    session->AlterStoredFunction(FFunctionName, FNewScript);
  } else {
    session->AlterStoredFunctionRename(FFunctionName, FNewFunctionName);
  }
}

std::unique_ptr<TADLSQLCommand> TADLAlterStoredFunction::CreateCopy() const {
  return NewCopyOf<TADLAlterStoredFunction>();
}

void TADLAlterStoredFunction::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  const auto& alter = static_cast<const TADLAlterStoredFunction&>(*source);
  FFunctionName = alter.FFunctionName;
  FNewScript = alter.FNewScript;
  FNewFunctionName = alter.FNewFunctionName;
  FAlterType = alter.FAlterType;
  FErrLine = alter.FErrLine;
  FErrColumn = alter.FErrColumn;
}

// ---- EXECUTE FUNCTION ------------------------------------------------------------------

TADLExecuteStoredFunction::TADLExecuteStoredFunction(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                                                     TADLStoredFunction* storedFunction)
    : TADLSQLCommand(lexer, databaseParams, storedFunction) {}

TADLExecuteStoredFunction::~TADLExecuteStoredFunction() = default;

void TADLExecuteStoredFunction::Parse() {
  ReadNextToken();
  ExpectFunctionName(Token, 12178, 12179);
  auto* session = dynamic_cast<TADLLocalSession*>(Session());
  if (session == nullptr) RaiseAtToken(12181, msg::SNoDefaultSessionForFunction);
  const TToken name = Token;
  TADLStoredFunction* function = session->ParseStoredFunctionParams(*Lexer(), StoredFunction(), Token, FParams);
  if (function == nullptr) {
    Token = name;
    RaiseAtToken(12180, msg::SFunctionCallNotParsed);
  }
  FFunctionName = name.Text;
  for (int32_t i = 0; FParams && i < FParams->Count(); ++i) CollectParamNodes(*FParams->GetValue(i));
  ReadCurrentToken();
}

void TADLExecuteStoredFunction::ExecSQL(bool, bool, bool&) {
  const std::shared_ptr<TADLStoredFunction> function = AcquireStoredFunction(Session(), FFunctionName);
  if (!function) throw EADLException(12182, msg::SCannotFindFunction, {FFunctionName});
  std::unique_ptr<TADLSQLParams> callParams = function->GetParams();
  const int32_t count = FParams ? FParams->Count() : 0;
  for (int32_t i = 0; callParams && i < count && i < callParams->Count(); ++i) {
    TADLExpression* argument = FParams->GetValue(i);
    argument->SetSession(Session());
    argument->SetLocalParams(LocalParams());
    callParams->GetValue(i)->Assign(argument->GetValue(true), true);
  }
  function->Execute(Session(), callParams.get(), nullptr);
}

void TADLExecuteStoredFunction::UpdateExpressionParams() {
  for (int32_t i = 0; FParams && i < FParams->Count(); ++i) {
    TADLExpression* argument = FParams->GetValue(i);
    argument->SetStoredFunction(StoredFunction());
    argument->SetSession(Session());
    argument->SetLocalParams(LocalParams());
    argument->UpdateExpressionParams();
  }
}

std::unique_ptr<TADLSQLCommand> TADLExecuteStoredFunction::CreateCopy() const {
  return NewCopyOf<TADLExecuteStoredFunction>();
}

void TADLExecuteStoredFunction::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  const auto& execute = static_cast<const TADLExecuteStoredFunction&>(*source);
  FFunctionName = execute.FFunctionName;
  FParams.reset();
  if (execute.FParams) {
    FParams = std::make_unique<TADLExpressions>();
    FParams->Assign(execute.FParams.get());
  }
}

}  // namespace adl
