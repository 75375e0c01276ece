/*
 * Parses and runs CREATE INDEX and DROP INDEX. Parse fills the command's fields from the token
 * stream and touches no table; ExecSQL later turns these fields into calls on a table component.
 * Both statements get that component from CreateIndexTargetTable, which hands it over closed, so
 * each ExecSQL opens it, changes the index and closes it again. Assign carries the parsed fields
 * over to a copy, which can then run without parsing again.
 */
#include "engine/sql/ddl/index_statements.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/processor/token_errors.h"

namespace adl {
namespace {

// Puts the separator before every name but the first, so "a" and then "b" give "a;b" with no
// trailing ";".
void AppendIndexField(std::u16string& list, std::u16string_view name) {
  if (!list.empty()) list += u';';
  list += name;
}

}  // namespace

std::unique_ptr<TADLTable> CreateIndexTargetTable(const TADLSQLCommand& command, std::u16string_view tableName) {
  auto table = std::make_unique<TADLTable>(nullptr);
  table->SetSessionName(command.GetSessionName());
  // In that order: choosing memory names the built-in memory database.
  table->SetInMemory(command.IntoMemory() || command.GetInMemory());
  // An empty name is skipped so that it does not replace the database chosen by SetInMemory.
  if (!command.GetDatabaseName().empty()) table->SetDatabaseName(command.GetDatabaseName());
  table->SetTableName(tableName);
  // Has to be set while the table is still closed; the callers open it after this function
  // returns.
  table->SetExclusive(true);
  // Opening a missing memory table would create it.
  if (!table->Exists()) throw EADLException(12457, msg::STableDoesNotExist, {table->TableName()});
  return table;
}

// ---- CREATE INDEX -----------------------------------------------------------------

void TADLDDLCreateIndex::Parse() {
  // Looks at the current token first, so the caller must already have moved to UNIQUE or INDEX.
  if (Token.TokenType == tktNone) throw EADLException(30266, msg::SBlankSQLCommand);
  if (IsReservedWord(Token, rwUNIQUE)) {
    FUnique = true;
    ExpectNextToken(TTokenTypes{tktReservedWord}, 30267, msg::SIndexKeywordExpected);
  }
  if (!IsReservedWord(Token, rwINDEX)) RaiseAtToken(30268, msg::SIndexKeywordExpected);
  // Only looks ahead: without IF the current token stays INDEX, and the index name is read by the
  // same step either way.
  TToken next;
  if (Lexer()->LookNextToken(next) && IsReservedWord(next, rwIF)) {
    ReadNextToken();
    ExpectNextToken(TTokenTypes{tktReservedWord}, 11236, msg::SNotKeywordExpected);
    if (!IsReservedWord(Token, rwNOT)) RaiseAtToken(11237, msg::SNotKeywordExpected);
    ExpectNextToken(TTokenTypes{tktReservedWord}, 11238, msg::SExistsKeywordExpected);
    if (!IsReservedWord(Token, rwEXISTS)) RaiseAtToken(11239, msg::SExistsKeywordExpected);
    FIfNotExists = true;
  }
  ExpectNextToken(NameAndReservedTokens, 30269, msg::SIndexNameExpected);
  FIndexName = Token.Text;
  ExpectNextToken(TTokenTypes{tktReservedWord}, 30270, msg::SOnKeywordExpected);
  if (!IsReservedWord(Token, rwON)) RaiseAtToken(30271, msg::SOnKeywordExpected);
  ExpectNextToken(NameAndReservedTokens, 30272, msg::STableNameExpected);
  SetIntoMemory(false);
  // The name step above accepts reserved words too, so MEMORY arrives here as if it were the table
  // name and has to be told apart before the name is stored.
  if (IsReservedWord(Token, rwMEMORY)) {
    SetIntoMemory(true);
    ExpectNextToken(NameAndReservedTokens, 11301, msg::STableNameExpected);
  }
  FIndexTableName = Token.Text;
  ExpectNextToken(TTokenTypes{tktLeftParenthesis}, 30273, msg::SLeftParenthesisExpected);
  do {
    ExpectNextToken(NameAndReservedTokens, 30274, msg::SFieldNameExpected);
    // The reference holds only until the next emplace_back; the option loop below is done with it
    // by then.
    TADLIndexField& field = FADLIndexFields.emplace_back(TADLIndexField{Token.Text});
    // Options come in either order and the last of a pair wins: "c DESC NOCASE" sets both flags,
    // "c DESC ASC" leaves desc false.
    for (;;) {
      ExpectNextToken({}, 30161);
      if (Token.TokenType == tktComma || Token.TokenType == tktRightParenthesis) break;
      if (IsReservedWord(Token, rwASC) || IsReservedWord(Token, rwDESC)) field.desc = IsReservedWord(Token, rwDESC);
      if (IsReservedWord(Token, rwCASE) || IsReservedWord(Token, rwNOCASE))
        field.nocase = IsReservedWord(Token, rwNOCASE);
    }
  } while (Token.TokenType == tktComma);
  // Nothing after ")" is read.
  ReadNextToken();
}

// Builds three parallel lists: (a DESC, b NOCASE) gives fields "a;b", descFields "a" and
// caseInsFields "b".
void TADLDDLCreateIndex::ExecSQL(bool, bool, bool&) {
  std::u16string fields;
  std::u16string descFields;
  std::u16string caseInsFields;
  for (const TADLIndexField& field : FADLIndexFields) {
    AppendIndexField(fields, field.FieldName);
    if (field.desc) AppendIndexField(descFields, field.FieldName);
    if (field.nocase) AppendIndexField(caseInsFields, field.FieldName);
  }
  std::unique_ptr<TADLTable> table = CreateIndexTargetTable(*this, FIndexTableName);
  table->Open();
  // With IF NOT EXISTS an index of that name makes the statement do nothing; without it AddIndex
  // is called even for a name in use.
  if (!FIfNotExists || table->IndexDefs().IndexOf(FIndexName) < 0)
    table->AddIndex(FIndexName, fields, FUnique ? rtl::TIndexOptions{rtl::ixUnique} : rtl::TIndexOptions{},
                    descFields, caseInsFields);
  table->Close();
}

std::unique_ptr<TADLSQLCommand> TADLDDLCreateIndex::CreateCopy() const { return NewCopyOf<TADLDDLCreateIndex>(); }

// The cast is unchecked: source must point to a TADLDDLCreateIndex.
void TADLDDLCreateIndex::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  const auto& other = static_cast<const TADLDDLCreateIndex&>(*source);
  FUnique = other.FUnique;
  FIfNotExists = other.FIfNotExists;
  FIndexName = other.FIndexName;
  FADLIndexFields = other.FADLIndexFields;
  FIndexTableName = other.FIndexTableName;
  SetIntoMemory(other.IntoMemory());
}

// ---- DROP INDEX ---------------------------------------------------------------------

void TADLDDLDropIndex::Parse() {
  // Steps first, unlike CREATE INDEX: Parse is entered on the token before IF, MEMORY or the table
  // name.
  if (!ReadNextToken()) RaiseUnexpectedEnd(30278, Token);
  if (IsReservedWord(Token, rwIF)) {
    ExpectNextToken(TTokenTypes{tktReservedWord}, 11241, msg::SExistsKeywordExpected);
    if (!IsReservedWord(Token, rwEXISTS)) RaiseAtToken(11242, msg::SExistsKeywordExpected);
    FIfExists = true;
    if (!ReadNextToken()) RaiseUnexpectedEnd(11243, Token);
  }
  SetIntoMemory(false);
  if (IsReservedWord(Token, rwMEMORY)) {
    SetIntoMemory(true);
    ExpectNextToken(NameAndReservedTokens, 11302, msg::STableNameExpected);
  }
  FIndexTableName = Token.Text;
  if (!ReadNextToken()) RaiseUnexpectedEnd(30279, Token);
  // Table and index name must come as separate tokens around the dot, as in t.ix.
  if (Token.TokenType != tktDot)
    throw EADLException(30280, msg::STokenExpected, {u".", Token.Text, Token.LineNum, Token.ColumnNum});
  if (!ReadNextToken()) RaiseUnexpectedEnd(30281, Token);
  FIndexName = Token.Text;
  ReadNextToken();
}

void TADLDDLDropIndex::ExecSQL(bool, bool, bool&) {
  std::unique_ptr<TADLTable> table = CreateIndexTargetTable(*this, FIndexTableName);
  table->Open();
  // With IF EXISTS an unknown index is passed over; without it DeleteIndex is called regardless.
  if (!FIfExists || table->IndexDefs().IndexOf(FIndexName) >= 0) table->DeleteIndex(FIndexName);
  table->Close();
}

std::unique_ptr<TADLSQLCommand> TADLDDLDropIndex::CreateCopy() const { return NewCopyOf<TADLDDLDropIndex>(); }

// As with CREATE INDEX, source must be a command of this same class.
void TADLDDLDropIndex::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  const auto& other = static_cast<const TADLDDLDropIndex&>(*source);
  FIfExists = other.FIfExists;
  FIndexName = other.FIndexName;
  FIndexTableName = other.FIndexTableName;
  SetIntoMemory(other.IntoMemory());
}

}  // namespace adl
