#include "engine/sql/statements/sql_update.h"

#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/lexer/token_text.h"
#include "engine/sql/statements/assign_variant_to_field.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"

namespace adl {

// ---- Parsing ----------------------------------------------------------------

void TADLSQLUpdate::Parse() {
  if (!ReadCurrentToken()) throw EADLException(30216, msg::SBlankSQLCommand);
  ExpectNextToken(NameAndReservedTokens, 30217, msg::STableNameExpected);
  ParseTableName();
  if (!IsReservedWord(Token, rwSET))
    throw EADLException(30220, msg::STokenExpected, {u"SET", Token.Text, Token.LineNum, Token.ColumnNum});
  ExpectNextToken({}, 30220);
  ParseAssignments();
  // UPDATE ... SET ... [WHERE ...] reads as select * from <target> [WHERE ...],
  // the target's database named whenever it was given or implied.
  std::u16string head = u"select * from ";
  if (IntoMemory()) head += u"MEMORY ";
  if (!DatabaseName().empty() && !(IntoMemory() && DatabaseName() == "MEMORY")) {
    AppendDelimited(rtl::AnsiToWide(DatabaseName()), u'[', u']', head);
    head += u" . ";
  }
  AppendDelimited(TableName(), u'[', u']', head);
  if (!TableAlias().empty()) {
    head += u' ';
    AppendDelimited(TableAlias(), u'[', u']', head);
  }
  const int32_t firstKept = Token.TokenType == tktNone ? Lexer()->CurrentCommand().NumTokens : Lexer()->GetCurrentTokenNo();
  ParseSelecter(head, firstKept);
}

void TADLSQLUpdate::ParseAssignments() {
  // The names go into the list at once: it takes its lock per call.
  std::vector<std::u16string> names;
  for (;;) {
    if (!NameAndReservedTokens.Contains(Token.TokenType)) RaiseAtToken(30217, msg::SFieldNameExpected);
    names.push_back(Token.Text);
    ExpectNextToken({}, 30221);
    if (!IsSymbolToken(Token, u"="))
      throw EADLException(30221, msg::STokenExpected, {u"=", Token.Text, Token.LineNum, Token.ColumnNum});
    ExpectNextToken({}, 30223);
    std::unique_ptr<TADLExpression> value = NewExpression();
    value->ParseForValueExpression(*Lexer());
    CollectParamNodes(*value);
    FFieldValues.Append(std::move(value));
    if (!ReadCurrentToken() || IsReservedWord(Token, rwWHERE)) break;
    if (Token.TokenType != tktComma)
      throw EADLException(30222, msg::STokenExpected, {u",", Token.Text, Token.LineNum, Token.ColumnNum});
    ExpectNextToken({}, 30223);
  }
  FFieldNames.AssignStrings(names);
}

// ---- Execution ----------------------------------------------------------------

std::vector<std::unique_ptr<TADLVariant>> TADLSQLUpdate::ComputeValues() {
  std::vector<std::unique_ptr<TADLVariant>> values;
  for (int32_t i = 0; i < FFieldValues.Count(); ++i) {
    const TADLVariant* value = FFieldValues.GetValue(i)->GetValue(true);
    if (value == nullptr) throw EADLException(30359, msg::SValueIsNull);
    values.push_back(std::make_unique<TADLVariant>());
    values.back()->Assign(value, true);
  }
  return values;
}

void TADLSQLUpdate::ExecSQL(bool, bool, bool& readOnly) {
  SetRowsAffected(0);
  rtl::Finally(
      [&] {
        TADLDataSet& rows = SelectRows(u"UPDATE", readOnly);
        bool fastPath = !rows.IsBeforeUpdateRecordAssigned() && !rows.IsAfterUpdateRecordAssigned();
        // The SET columns, found once for every row.
        std::vector<rtl::TField*> fields;
        const int32_t count = FFieldNames.Count();
        for (int32_t i = 0; i < count; ++i) {
          const std::u16string name = FFieldNames.Strings(i);
          rtl::TField* field = rows.FindField(name);
          if (field == nullptr) throw EADLException(11590, msg::SCannotFindFieldInTable, {name, TableName()});
          fields.push_back(field);
          TADLExpression& value = *FFieldValues.GetValue(i);
          if (!value.IsConst() || (field->IsBlob() && !value.IsNullConst())) fastPath = false;
          // Every SET value reads the row through the root, which also
          // carries a correlated sub-query's outer row.
          value.AssignAO(InternalSelecter()->RootAO());
        }
        if (fastPath) {
          std::vector<std::unique_ptr<TADLVariant>> values = ComputeValues();
          std::vector<const TADLVariant*> pointers;
          for (std::size_t i = 0; i < values.size(); ++i) {
            CheckValueFitsField(*values[i], *fields[i]);
            pointers.push_back(values[i].get());
          }
          SetRowsAffected(rows.RecordCount());
          rows.UpdateVisibleRecords(FFieldNames, pointers);
          return;
        }
        // Every row's values are computed before the first row changes: a
        // sub-query reading the table meets none of the statement's changes.
        std::vector<std::vector<std::unique_ptr<TADLVariant>>> rowValues;
        auto read = [&] { rowValues.push_back(ComputeValues()); };
        SetRowsAffected(ForEachSelectedRow(rows, 11899, read, [&](std::size_t row) {
          rows.Edit();
          rtl::OnFailure(
              [&] {
                for (std::size_t i = 0; i < fields.size(); ++i) AssignVariantToField(rowValues[row][i].get(), *fields[i]);
                rows.Post();
              },
              [&] { rows.Cancel(); });
        }));
      },
      [&] {
        FinishRun();
        if (!RunsAgain()) Clear();
      });
}

// ---- Copies ---------------------------------------------------------------------

void TADLSQLUpdate::Clear() {
  FFieldNames.Clear();
  FFieldValues.Clear();
}

void TADLSQLUpdate::UpdateExpressionParams() {
  UpdateValueExpressionParams(FFieldValues);
  TADLSQLRowChangeCommand::UpdateExpressionParams();
}

std::unique_ptr<TADLSQLCommand> TADLSQLUpdate::CreateCopy() const { return NewCopyOf<TADLSQLUpdate>(); }

void TADLSQLUpdate::Assign(const TADLSQLCommand* source) {
  TADLSQLRowChangeCommand::Assign(source);
  const auto& update = static_cast<const TADLSQLUpdate&>(*source);
  FFieldNames.Assign(&update.FFieldNames);
  FFieldValues.Assign(&update.FFieldValues);
}

}  // namespace adl
