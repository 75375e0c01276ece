/*
 * Runs statements that yield a cursor by building an execution tree in FRootAO and executing it. A
 * whole statement goes through ExecSQL; a sub-query goes through PrepareSubQuery once and then
 * ExecuteSubQuery for each evaluation. Both paths lock the source tables before executing. The
 * result stays inside the tree until ReleaseResultCursor hands it out. The parsing methods collect
 * sort columns or an index name, which ApplyOrderBy later passes to a tree.
 */
#include "engine/sql/statements/cursor_command.h"

#include <charconv>
#include <string>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/storage/catalog/table_list_file.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/code_page.h"

namespace adl {

TADLSQLCursorCommand::TADLSQLCursorCommand(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                                           TADLStoredFunction* storedFunction)
    : TADLSQLCommand(lexer, databaseParams, storedFunction), FRequestLive(databaseParams.RequestLive) {}

TADLSQLCursorCommand::~TADLSQLCursorCommand() = default;

void TADLSQLCursorCommand::ExecSQL(bool isRoot, bool requestLive, bool& readOnly) {
  // A table's open finds the table list as its view lookup just read it.
  const TADLTableListFile::TStatementScope tableListScope;
  SetRowsAffected(0);
  FRequestLive = requestLive;
  // A reopen reuses the tree and only marks its stored result to be made again; without a tree it
  // builds one like a first run.
  if (Reopening() && FRootAO) {
    FRootAO->SetRestartMaterialization(true);
  } else {
    // Frees the old tree before the new one is built; the assignment alone would destroy it only
    // afterwards, with both alive in between.
    FRootAO.reset();
    FRootAO = BuildAOTree(Session(), LocalParams());
  }
  try {
    FRootAO->LockTable(FLockTablesInWriteMode);
  } catch (...) {
    // Dropping the tree makes the next execution build a new one, even on a reopen, instead of
    // using one whose tables were never locked.
    FRootAO.reset();
    throw;
  }
  const auto run = [&] {
    // The target has to be known before Execute, which produces the result.
    ApplyIntoTable();
    FRootAO->Execute(isRoot);
    // New parameter values reach the tree's parameter nodes.
    if (!Reopening() && FRootAO->ReExecution().ParamNodes() != nullptr) {
      auto* nodes = new TADLList(0, 16, 1024);
      SetParamExprNodes(nodes, true);
      FRootAO->MoveParamNodes(*nodes);
    }
    // A statement that is not the root leaves the caller's readOnly as it was.
    if (!isRoot) return;
    TADLCursor* cursor = GetResultCursor();
    // Only a source table handed out as the result itself can be written.
    readOnly = !FRequestLive || cursor == nullptr || cursor->IsTemporaryTable();
    if (cursor != nullptr) cursor->Flags().ReadOnly = readOnly;
  };
  // A failure inside run releases the locks here and still reaches the caller. After a success the
  // test below decides whether they stay.
  rtl::OnFailure(run, [&] { FRootAO->UnlockTable(); });
  // A result whose rows are still to come keeps its sources read-locked
  // until its last row is in: no other connection changes them under it.
  if (!FKeepTablesLocked && !FRootAO->ResultStreaming()) FRootAO->UnlockTable();
}

// Releases the locks that ExecSQL leaves in place when FKeepTablesLocked is set; without a tree
// there is nothing to do.
void TADLSQLCursorCommand::UnlockTables() {
  if (FRootAO) FRootAO->UnlockTable();
}

void TADLSQLCursorCommand::ApplyIntoTable() {
  if (IntoTable().empty()) return;
  std::string database = IntoDatabase();
  // A database named in the statement wins. Otherwise an in-memory target goes to "MEMORY" and any
  // other to the statement's own database.
  if (database.empty()) database = IntoMemory() ? std::string("MEMORY") : GetDatabaseName();
  FRootAO->SetResultTable(IntoMemory(), IntoTable(), database);
}

TADLCursor* TADLSQLCursorCommand::GetResultCursor() {
  rtl::TDataSet* dataset = GetResultDataset();
  // The cast is unchecked, so a tree must give out only datasets derived from TADLDataSet.
  return dataset != nullptr ? static_cast<TADLDataSet*>(dataset)->Handle() : nullptr;
}

rtl::TDataSet* TADLSQLCursorCommand::GetResultDataset() { return FRootAO ? FRootAO->ResultDataset() : nullptr; }

std::unique_ptr<TADLCursor> TADLSQLCursorCommand::ReleaseResultCursor() {
  if (!FRootAO) return nullptr;
  // The cursor is taken while the tree is still held here. Once a streaming tree is handed over,
  // FRootAO is null, and GetResultCursor and AddReadTableNames find nothing.
  std::unique_ptr<TADLCursor> cursor = FRootAO->ResetRootAOCursorInResultDataset();
  // A result whose rows are still to come keeps the tree that makes them;
  // a re-execution builds a new one.
  if (cursor != nullptr && FRootAO->ResultStreaming()) TADLAO::HandTreeToResult(std::move(FRootAO));
  return cursor;
}

void TADLSQLCursorCommand::AddReadTableNames(TADLBaseSession* session, TADLWideStringList& tableNames) const {
  if (FRootAO) FRootAO->GetTableNames(session, tableNames);
}

bool TADLSQLCursorCommand::PrepareSubQuery(bool forIn) {
  FRootAO.reset();
  FRootAO = BuildAOTree(Session(), LocalParams());
  if (!FRootAO) throw EADLException(12424, msg::SNilPointer);
  FRootAO->SetupSubQuery();
  // Only ever switched on here, so a sub-query already known as correlated stays so when it is
  // prepared again.
  if (FRootAO->FindExternalFieldNodes()) FCorrelated = true;
  ApplyIntoTable();
  if (forIn) {
    // IN looks its values up in the result ordered by the first column.
    TADLSortSpecification first;
    // Column numbers in a sort specification count from 1.
    first.ColumnNumber = 1;
    FRootAO->SetOrderBy({&first, 1}, {});
  }
  return FCorrelated;
}

// Needs PrepareSubQuery first; without its tree this raises 12426. The outer values are copied
// before Execute so that the rows are computed for the current outer row. From the second call on,
// a materialized tree still holds the rows of the previous one and must be told to start over. The
// locks are released on success and on failure alike.
void TADLSQLCursorCommand::ExecuteSubQuery() {
  if (!FRootAO) throw EADLException(12426, msg::SNilPointer);
  FRootAO->LockTable(false);
  rtl::Finally(
      [&] {
        FRootAO->OuterReferences().CopyValues();
        if (FRootAO->IsMaterialized()) FRootAO->SetRestartMaterialization(true);
        FRootAO->Execute(true);
        if (FRootAO->ResultDataset() == nullptr) throw EADLException(12427, msg::SNilPointer);
      },
      [&] { FRootAO->UnlockTable(); });
}

void TADLSQLCursorCommand::ApplyOrderBy(TADLAO& ao) const {
  // With neither sort columns nor an index name, the tree's own order is left untouched.
  if (!FOrderBySpecs.empty() || !FOrderByIndex.empty()) ao.SetOrderBy(FOrderBySpecs, FOrderByIndex);
}

void TADLSQLCursorCommand::Assign(const TADLSQLCommand* source) {
  if (source == nullptr) return;
  TADLSQLCommand::Assign(source);
  // Unchecked cast: source must itself be a cursor command. The tree is not copied, so the copy
  // builds its own when it runs.
  const auto& cursorSource = static_cast<const TADLSQLCursorCommand&>(*source);
  FRootAO.reset();
  FRequestLive = cursorSource.FRequestLive;
  // Copies of correlated sub-queries must still build as sub-queries.
  FSubQuery = cursorSource.FSubQuery;
  AssignOrderBy(cursorSource);
}

void TADLSQLCursorCommand::AssignOrderBy(const TADLSQLCursorCommand& source) {
  if (source.FOrderBySpecs.empty()) return;
  FOrderBySpecs = source.FOrderBySpecs;
  FOrderByIndex = source.FOrderByIndex;
}

void TADLSQLCursorCommand::AddSortByColumn(int32_t columnNumber) {
  FOrderBySpecs.emplace_back().ColumnNumber = columnNumber;
}

void TADLSQLCursorCommand::RaiseTokenExpected(int32_t code, std::u16string_view expected) const {
  throw EADLException(code, msg::STokenExpected, {expected, Token.Text, Token.LineNum, Token.ColumnNum});
}

int32_t TADLSQLCursorCommand::TokenInteger(int32_t code) const {
  const std::string digits = rtl::WideToAnsi(Token.Text);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be a number that fits 32 bits: "12a" stops early and 2147483648 is out of
  // range, and both raise the caller's code.
  if (error != std::errc() || end != digits.data() + digits.size()) RaiseAtToken(code, msg::SIntegerExpected);
  return value;
}

// Without ORDER nothing is read and the caller goes on with the same token. After a parsed clause,
// Token is the first one that does not belong to it.
bool TADLSQLCursorCommand::ParseOrderBy() {
  if (!IsReservedWord(Token, rwORDER)) return false;
  ExpectNextToken({}, 30188);
  if (!IsReservedWord(Token, rwBY)) RaiseTokenExpected(30188, u"BY");
  ExpectNextToken(NameIntAndReservedTokens, 30187, msg::SFieldNameExpected);
  // "ORDER BY INDEX name" takes the place of a column list, so no comma is looked for after the
  // name.
  if (IsReservedWord(Token, rwINDEX)) {
    ExpectNextToken(NameTokens, 11244, msg::SUnexpectedToken);
    FOrderByIndex = Token.Text;
    ReadNextToken();
    return true;
  }
  ParseSortSpecification();
  while (Token.TokenType == tktComma) {
    ExpectNextToken(NameIntAndReservedTokens, 30189, msg::SUnexpectedToken);
    ParseSortSpecification();
  }
  return true;
}

void TADLSQLCursorCommand::ParseSortSpecification() {
  if (!NameIntAndReservedTokens.Contains(Token.TokenType)) RaiseAtToken(30187, msg::SFieldNameExpected);
  TADLSortSpecification& orderItem = FOrderBySpecs.emplace_back();
  if (Token.TokenType == tktInt)
    orderItem.ColumnNumber = TokenInteger(30187);
  else
    orderItem.ColumnName = Token.Text;
  ReadNextToken();
  if (Token.TokenType == tktDot) {
    // The first name was taken for a column until the dot showed it to be a table. For
    // "Orders.Total", Orders moves to TableName and Total becomes ColumnName.
    orderItem.TableName = orderItem.ColumnName;
    ExpectNextToken(NameAndReservedTokens, 30186, msg::SUnexpectedToken);
    orderItem.ColumnName = Token.Text;
    ReadNextToken();
  }
  // The direction comes before NOCASE: "Name DESC NOCASE" sets both, while in "Name NOCASE DESC"
  // the DESC stays unread.
  if (IsReservedWord(Token, rwASC) || IsReservedWord(Token, rwDESC)) {
    orderItem.Descending = IsReservedWord(Token, rwDESC);
    ReadNextToken();
  }
  if (IsReservedWord(Token, rwNOCASE)) {
    orderItem.CaseInsensitive = true;
    ReadNextToken();
  }
}

}  // namespace adl
