#include "engine/sql/statements/sql_command.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/expression/expressions.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/seams/ao.h"
#include "rtl/db/defs/params.h"
#include "rtl/text/code_page.h"

namespace adl {

TADLSQLCommand::TADLSQLCommand(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                               TADLStoredFunction* storedFunction)
    : LLex(lexer), LStoredFunction(storedFunction), FDatabaseParams(databaseParams) {
  if (LLex != nullptr) LLex->GetCurrentToken(Token);
}

TADLSQLCommand::~TADLSQLCommand() = default;

void TADLSQLCommand::Reopen(bool requestLive, bool& readOnly) {
  FReopen = true;
  try {
    ExecSQL(true, requestLive, readOnly);
  } catch (...) {
    FReopen = false;
    throw;
  }
  FReopen = false;
}

void TADLSQLCommand::UpdateParams(const TADLSQLParams& sqlParams) {
  if (LParamExprNodes == nullptr) return;
  for (int32_t i = 0; i < LParamExprNodes->Count(); ++i) {
    auto* node = static_cast<TADLExprNodeConst*>(LParamExprNodes->GetItem(i));
    const int32_t index = sqlParams.FindByNameCRC(node->ParamCRC());
    if (index >= 0) node->SetDataValue(*sqlParams.GetValue(index), true);
  }
}

std::unique_ptr<TADLCursor> TADLSQLCommand::ReleaseResultCursor() { return nullptr; }

void TADLSQLCommand::Assign(const TADLSQLCommand* source) {
  if (source == nullptr) throw EADLException(12184, msg::SNilPointer);
  if (std::strcmp(ClassName(), source->ClassName()) != 0)
    throw EADLException(12185, msg::SInvalidSourceClass, {ClassName(), source->ClassName()});
  FIntoMemory = source->FIntoMemory;
  FIntoDatabase = source->FIntoDatabase;
  FIntoTable = source->FIntoTable;
  FDatabaseName = source->FDatabaseName;
  FTableName = source->FTableName;
}

void TADLSQLCommand::TakeContext(const TADLSQLCommand& owner) {
  LStoredFunction = owner.LStoredFunction;
  LParams = owner.LParams;
  FDatabaseParams = owner.FDatabaseParams;
  LOuterScope = &owner;
}

std::unique_ptr<TADLSQLCommand> TADLSQLCommand::MakeCopy(TADLBaseSession* session, TADLSQLParams* localParams) const {
  std::unique_ptr<TADLSQLCommand> copy = CreateCopy();
  if (copy == nullptr) {
    char address[9];
    std::snprintf(address, sizeof address, "%08X", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
    throw EADLException(12186, msg::SCannotMakeCopy, {ClassName(), address});
  }
  copy->LParams = localParams;
  if (session != nullptr) {
    copy->FDatabaseParams = TADLSQLDatabaseParams{};
    session->SetDatabaseParams(copy->FDatabaseParams);
  } else {
    copy->FDatabaseParams = FDatabaseParams;
  }
  copy->Assign(this);
  copy->UpdateExpressionParams();
  return copy;
}

std::unique_ptr<TADLExpression> TADLSQLCommand::NewExpression() {
  auto expression = std::make_unique<TADLExpression>(Session(), LocalParams());
  expression->SetSQLCommand(this);
  expression->SetStoredFunction(StoredFunction());
  expression->SetInMemory(GetInMemory());
  expression->SetDatabaseName(GetDatabaseName());
  expression->SetSessionName(GetSessionName());
  expression->SetCaseInsensitive(DatabaseParams().CaseInsensitive);
  return expression;
}

void TADLSQLCommand::CollectParamNodes(TADLExpression& expression) {
  if (FDatabaseParams.Params == nullptr || FDatabaseParams.Params->Count() == 0) return;
  if (LParamExprNodes == nullptr) SetParamExprNodes(new TADLList(0, 16, 1024), true);
  expression.ExtractAllParameterNodes(*LParamExprNodes);
}

void TADLSQLCommand::UpdateValueExpressionParams(TADLExpressions& values) {
  for (int32_t i = 0; i < values.Count(); ++i) {
    TADLExpression* value = values.GetValue(i);
    value->SetStoredFunction(LStoredFunction);
    value->SetLocalParams(LParams);
    value->SetSession(FDatabaseParams.Session);
    value->UpdateExpressionParams();
  }
}

void TADLSQLCommand::SetParamExprNodes(TADLList* nodes, bool owned) {
  FOwnedParamExprNodes.reset(owned ? nodes : nullptr);
  LParamExprNodes = nodes;
}

// ---- Token stepping ---------------------------------------------------------

bool TADLSQLCommand::ReadCurrentToken() { return LLex->GetCurrentToken(Token); }

bool TADLSQLCommand::ReadNextToken() { return LLex->GetNextToken(Token); }

bool TADLSQLCommand::ExpectNextToken(TTokenTypes allowed, int32_t nativeErrorCode, std::u16string_view errorMessage) {
  // The position of the end is that of the last token of the command.
  const int32_t line = Token.LineNum;
  const int32_t column = Token.ColumnNum;
  if (!ReadNextToken()) {
    if (nativeErrorCode == -1) return false;
    throw EADLException(30161, msg::SUnexpectedEndOfCommand, {line, column});
  }
  if (allowed.Empty() || allowed.Contains(Token.TokenType)) return true;
  if (nativeErrorCode == -1) return false;
  RaiseAtToken(nativeErrorCode, errorMessage);
}

void TADLSQLCommand::RaiseAtToken(int32_t nativeErrorCode, std::u16string_view errorMessage) const {
  throw EADLException(nativeErrorCode, errorMessage, {Token.Text, Token.LineNum, Token.ColumnNum});
}

// ---- Names ------------------------------------------------------------------

std::string TADLSQLCommand::GetDatabaseName() const {
  if (!FDatabaseParams.ParamsSet || !FDatabaseName.empty()) return FDatabaseName;
  return FDatabaseParams.DatabaseName;
}

void TADLSQLCommand::ParseTableName() {
  if (!NameAndReservedTokens.Contains(Token.TokenType)) RaiseAtToken(30230, msg::STableNameExpected);
  if (IsReservedWord(Token, rwMEMORY)) {
    FIntoMemory = true;
    ExpectNextToken(NameTokens, 30231, msg::STableNameExpected);
  }
  FTableName = Token.Text;
  // db.table; a dot not followed by a name leaves the name as it is and the
  // command on what follows the dot.
  if (ExpectNextToken(TTokenTypes{tktDot}, -1) && ExpectNextToken(NameTokens, -1)) {
    FDatabaseName = rtl::WideToAnsi(FTableName);
    FTableName = Token.Text;
    ReadNextToken();
  }
  if (IsReservedWord(Token, rwAS)) {
    ExpectNextToken(NameTokens, 12430, msg::SFieldPseudonymExpected);
    FTableAlias = Token.Text;
    ReadNextToken();
  } else if (NameTokens.Contains(Token.TokenType)) {
    FTableAlias = Token.Text;
    ReadNextToken();
  }
  if (!FIntoMemory && GetInMemory()) FIntoMemory = true;
  if (GetInMemory() == FIntoMemory && FDatabaseName.empty()) FDatabaseName = GetDatabaseName();
}

void TADLSQLCommand::ParseNameList(std::unique_ptr<TADLWideStringList>& list) {
  if (!list) list = std::make_unique<TADLWideStringList>();
  if (!NameTokens.Contains(Token.TokenType)) RaiseAtToken(10408, msg::SFieldNameExpected);
  list->Add(Token.Text);
  ReadNextToken();
  while (Token.TokenType == tktComma) {
    ExpectNextToken(NameTokens, 10406, msg::SUnexpectedToken);
    list->Add(Token.Text);
    ReadNextToken();
  }
}

void TADLSQLCommand::ParseFieldList(TADLFieldsBase& fields) {
  for (;;) {
    TADLExpression expression(FDatabaseParams.Session, nullptr);
    expression.SetInMemory(GetInMemory());
    expression.SetDatabaseName(GetDatabaseName());
    expression.SetSessionName(GetSessionName());
    expression.SetCaseInsensitive(FDatabaseParams.CaseInsensitive);
    expression.SetSQLCommand(this);
    expression.SetStoredFunction(LStoredFunction);
    const TToken start = Token;
    expression.ParseForValueExpression(*LLex);
    if (!expression.IsField()) {
      Token = start;
      RaiseAtToken(10409, msg::SFieldNameExpected);
    }
    TADLSelectListItem item;
    expression.GetFieldInfo(item.TableName, item.FieldName);
    fields.Append(item);
    ReadCurrentToken();
    if (Token.TokenType != tktComma) return;
    ExpectNextToken(NameAndReservedTokens, 10410, msg::SUnexpectedToken);
  }
}

}  // namespace adl
