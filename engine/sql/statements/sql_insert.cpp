#include "engine/sql/statements/sql_insert.h"

#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/field_types.h"
#include "engine/dataset/table/record_copy.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/statements/assign_variant_to_field.h"
#include "engine/sql/statements/sql_union.h"
#include "engine/sql/planner/table_reference.h"
#include "engine/storage/catalog/table_list_file.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"

namespace adl {

TADLSQLInsert::~TADLSQLInsert() = default;

// ---- Parsing ----------------------------------------------------------------

void TADLSQLInsert::Parse() {
  if (!ReadCurrentToken()) throw EADLException(30204, msg::SBlankSQLCommand);
  NextTokenOrRaise(30205);
  if (!IsReservedWord(Token, rwINTO))
    throw EADLException(30206, msg::STokenExpected, {u"INTO", Token.Text, Token.LineNum, Token.ColumnNum});
  ExpectNextToken(NameAndReservedTokens, 30230, msg::STableNameExpected);
  ParseTableName();
  if (Token.TokenType == tktLeftParenthesis) ParseColumnList();
  if (IsReservedWord(Token, rwVALUES)) {
    ParseValues();
  } else if (IsReservedWord(Token, rwSELECT) || Token.TokenType == tktLeftParenthesis) {
    FInternalSelecter.reset(static_cast<TADLSQLCursorCommand*>(
        Construct<TADLSQLUnion>(Lexer(), DatabaseParams(), StoredFunction()).release()));
  }
}

// Steps to the next token; at the command's end raises `code` at the
// current one, whose line and column stand for the end.
void TADLSQLInsert::NextTokenOrRaise(int32_t code) {
  const int32_t line = Token.LineNum;
  const int32_t column = Token.ColumnNum;
  if (!ReadNextToken()) throw EADLException(code, msg::SUnexpectedEndOfCommand, {line, column});
}

void TADLSQLInsert::ParseColumnList() {
  // The names go into the list at once: it takes its lock per call.
  std::vector<std::u16string> names;
  for (;;) {
    NextTokenOrRaise(30213);
    if (!NameAndReservedTokens.Contains(Token.TokenType)) RaiseAtToken(2156, msg::SFieldNameExpected);
    names.push_back(Token.Text);
    NextTokenOrRaise(30213);
    if (Token.TokenType == tktRightParenthesis) break;
    if (Token.TokenType != tktComma) RaiseAtToken(30212, msg::SRightParenthesisOrCommaExpected);
  }
  FFieldNames.AssignStrings(names);
  NextTokenOrRaise(30213);
}

void TADLSQLInsert::ParseValues() {
  NextTokenOrRaise(30214);
  if (Token.TokenType != tktLeftParenthesis) RaiseAtToken(30214, msg::SLeftParenthesisExpected);
  for (;;) {
    NextTokenOrRaise(30203);
    // The value's first token by number and place: a copy of it would copy
    // a literal's whole text.
    const int32_t startNo = Lexer()->GetCurrentTokenNo();
    const int32_t startLine = Token.LineNum;
    const int32_t startColumn = Token.ColumnNum;
    std::unique_ptr<TADLExpression> value = NewExpression();
    value->SetParams(CopyParams(DatabaseParams().Params));
    value->ParseForValueExpression(*Lexer());
    if (value->IsEmpty()) {
      Lexer()->SetCurrentTokenNo(startNo, Token);
      throw EADLException(30357, msg::SErrorParsingParameter, {Token.Text, startLine, startColumn});
    }
    CollectParamNodes(*value);
    FFieldValues.Append(std::move(value));
    if (!ReadCurrentToken()) throw EADLException(30203, msg::SUnexpectedEndOfCommand, {startLine, startColumn});
    if (Token.TokenType == tktRightParenthesis) break;
    if (Token.TokenType != tktComma) RaiseAtToken(30212, msg::SRightParenthesisOrCommaExpected);
  }
  ReadNextToken();
  // A column list is matched by name only: a list of another length would
  // put values into the wrong columns.
  if (FFieldNames.Count() > 0 && FFieldNames.Count() != FFieldValues.Count())
    throw EADLException(30215, msg::SColumnValueCountMismatch, {FFieldNames.Count(), FFieldValues.Count()});
}

// ---- Execution ----------------------------------------------------------------

std::unique_ptr<TADLTable> TADLSQLInsert::OpenTargetTable() const {
  auto table = std::make_unique<TADLTable>(nullptr);
  table->SetSessionName(GetSessionName());
  // In that order: choosing memory names the built-in memory database.
  table->SetInMemory(GetInMemory() || IntoMemory());
  if (!DatabaseName().empty())
    table->SetDatabaseName(DatabaseName());
  else if (!IntoMemory())
    table->SetDatabaseName(GetDatabaseName());
  table->SetTableName(TableName());
  // New rows are only added and copied rows only counted: no row of the
  // table is read at its open.
  table->SetNoReadOnOpen(true);
  // The open's entry lookup finds the table list as its view lookup just
  // read it; the open checks the table's stored state under its lock.
  const TADLTableListFile::TStatementScope tableListScope;
  table->Open();
  return table;
}

void TADLSQLInsert::ExecSQL(bool isRoot, bool, bool& readOnly) {
  SetRowsAffected(0);
  std::unique_ptr<TADLTable> table = OpenTargetTable();
  rtl::Finally(
      [&] {
        if (FInternalSelecter)
          InsertFromSelect(*table, isRoot, readOnly);
        else
          InsertValues(*table);
      },
      [&table] { table->Close(); });
}

void TADLSQLInsert::InsertFromSelect(TADLTable& table, bool isRoot, bool& readOnly) {
  if (Reopening())
    FInternalSelecter->Reopen(false, readOnly);
  else
    FInternalSelecter->ExecSQL(isRoot, false, readOnly);
  rtl::TDataSet* result = FInternalSelecter->GetResultDataset();
  if (result == nullptr) throw EADLException(11350, msg::SNilPointer);
  const int32_t before = table.RecordCount();
  std::u16string errorLog;
  CopyDataSetRecords(*result, table, false, tbopCopy, false, &FFieldNames, errorLog);
  if (!errorLog.empty()) throw EADLException(11350, msg::SInsertFromSelectFailed, {TableName(), errorLog});
  SetRowsAffected(table.RecordCount() - before);
}

void TADLSQLInsert::InsertValues(TADLTable& table) {
  table.Insert();
  rtl::OnFailure(
      [&] {
        for (int32_t i = 0; i < FFieldValues.Count(); ++i) {
          rtl::TField* field = nullptr;
          if (FFieldNames.Count() > 0)
            field = table.FieldByName(FFieldNames.Strings(i));
          else if (i < table.FieldCount())
            field = (*table.Fields())[i];
          else
            throw EADLException(30215, msg::SColumnValueCountMismatch, {table.FieldCount(), FFieldValues.Count()});
          TADLVariant* value = FFieldValues.GetValue(i)->GetValue(true);
          if (value == nullptr) {
            const std::string typeName(AdvancedFieldTypeToSQLName(FieldTypeToAdvancedFieldType(field->DataType())));
            throw EADLException(30356, msg::SParameterValueUndefined, {field->FieldName(), rtl::AnsiToWide(typeName)});
          }
          AssignVariantToField(value, *field);
        }
        table.Post();
      },
      [&table] { table.Cancel(); });
  SetRowsAffected(1);
}

// ---- Copies ---------------------------------------------------------------------

void TADLSQLInsert::UpdateExpressionParams() {
  UpdateValueExpressionParams(FFieldValues);
  if (FInternalSelecter) {
    FInternalSelecter->TakeContext(*this);
    FInternalSelecter->UpdateExpressionParams();
  }
}

std::unique_ptr<TADLSQLCommand> TADLSQLInsert::CreateCopy() const { return NewCopyOf<TADLSQLInsert>(); }

void TADLSQLInsert::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  const auto& insert = static_cast<const TADLSQLInsert&>(*source);
  FFieldNames.Assign(&insert.FFieldNames);
  FFieldValues.Assign(&insert.FFieldValues);
  FInternalSelecter.reset();
  if (insert.FInternalSelecter) {
    FInternalSelecter.reset(static_cast<TADLSQLCursorCommand*>(insert.FInternalSelecter->CreateCopy().release()));
    FInternalSelecter->Assign(insert.FInternalSelecter.get());
  }
}

}  // namespace adl
