#include "engine/sql/statements/row_change_command.h"

#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/lexer/token_text.h"
#include "engine/table/data/transaction.h"
#include "engine/table/data/transaction_session.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/db/defs/params.h"

namespace adl {

TADLSQLRowChangeCommand::~TADLSQLRowChangeCommand() = default;

void TADLSQLRowChangeCommand::ParseSelecter(std::u16string_view head, int32_t firstKept) {
  TSQLCommand& command = Lexer()->CurrentCommand();
  const TToken position = command.Tokens.empty() ? TToken{} : command.Tokens.front();
  TADLLexer headLexer(head, nullptr);
  headLexer.GetNextCommand();
  std::vector<TToken> tokens = headLexer.CurrentCommand().Tokens;
  tokens.resize(static_cast<std::size_t>(headLexer.CurrentCommand().NumTokens));
  // Errors in the rewritten text point at the statement's first word.
  for (TToken& token : tokens) {
    token.LineNum = position.LineNum;
    token.ColumnNum = position.ColumnNum;
  }
  tokens.insert(tokens.end(), command.Tokens.begin() + firstKept, command.Tokens.begin() + command.NumTokens);
  FSelecterText.clear();
  LSQLParams = Lexer()->SQLParams();
  if (DatabaseParams().Params != nullptr && DatabaseParams().Params->Count() > 0)
    for (const TToken& token : tokens) AppendTokenSQL(token, FSelecterText);
  command.Tokens = std::move(tokens);
  command.NumTokens = static_cast<int32_t>(command.Tokens.size());
  TToken first;
  Lexer()->SetCurrentTokenNo(0, first);
  FInternalSelecter.reset(
      static_cast<TADLSQLSelect*>(Construct<TADLSQLSelect>(Lexer(), DatabaseParams(), StoredFunction()).release()));
  ReadCurrentToken();
}

TADLDataSet& TADLSQLRowChangeCommand::SelectRows(std::u16string_view statementName, bool& readOnly) {
  readOnly = false;
  if (!FInternalSelecter) {
    // A later run: the text read with this run's parameter values.
    TADLLexer lexer(FSelecterText, LSQLParams);
    lexer.GetNextCommand();
    FInternalSelecter.reset(
        static_cast<TADLSQLSelect*>(Construct<TADLSQLSelect>(&lexer, DatabaseParams(), StoredFunction()).release()));
    // A copy running inside a stored function reads its variables.
    if (LocalParams() != nullptr) UpdateExpressionParams();
  }
  FInternalSelecter->SetLockTablesInWriteMode(true);
  FInternalSelecter->SetKeepTablesLocked(true);
  FInternalSelecter->ExecSQL(true, true, readOnly);
  auto* rows = static_cast<TADLDataSet*>(FInternalSelecter->GetResultDataset());
  if (readOnly || rows == nullptr)
    throw EADLException(12431, msg::SReadOnlyDatasetReturned, {statementName, TableName()});
  return *rows;
}

int32_t TADLSQLRowChangeCommand::ForEachSelectedRow(TADLDataSet& rows, int32_t errorCode,
                                                    const std::function<void()>& read,
                                                    const std::function<void(std::size_t)>& change) {
  // The selection leaves the rows on their first, read under the
  // statement's locks: it is not read again.
  if (!rows.Bof()) rows.First();
  // A single row (a key's) is changed where it stands: no earlier change
  // can have taken it, and no position need be kept.
  const bool single = !rows.Eof() && rows.RecordCount() == 1;
  std::vector<rtl::TBookmark> positions;
  if (single) read();
  for (; !single && !rows.Eof(); rows.Next()) {
    positions.push_back(rows.GetBookmark());
    read();
  }
  const std::size_t count = single ? 1 : positions.size();
  int32_t visited = 0;
  try {
    for (std::size_t row = 0; row < count; ++row) {
      if (!single) {
        if (!rows.BookmarkValid(positions[row])) continue;
        rows.GotoBookmark(positions[row]);
      }
      change(row);
      ++visited;
    }
  } catch (const rtl::Exception& e) {
    // As the table layer does for a change it could not finish: the
    // transaction's changes go, and it stays open until its owner ends it.
    // One the table layer took back already has said so.
    auto* transactionSession = dynamic_cast<TADLTransactionSession*>(Session());
    TADLTransaction* transaction = transactionSession != nullptr ? transactionSession->CurrentTransaction() : nullptr;
    if (visited == 0 || transaction == nullptr || transaction->IsFinished()) throw;
    transaction->Rollback();
    const auto* native = dynamic_cast<const EADLException*>(&e);
    throw EADLException(native != nullptr ? native->NativeError() : errorCode, msg::SChangeFailedInTransaction,
                        {TableName(), e.Message()});
  }
  return visited;
}

void TADLSQLRowChangeCommand::FinishRun() {
  if (!FInternalSelecter) return;
  rtl::Finally([&] { FInternalSelecter->UnlockTables(); }, [&] { FInternalSelecter.reset(); });
}

void TADLSQLRowChangeCommand::UpdateExpressionParams() {
  if (!FInternalSelecter) return;
  FInternalSelecter->TakeContext(*this);
  FInternalSelecter->UpdateExpressionParams();
}

void TADLSQLRowChangeCommand::AddScopeTableNames(std::vector<std::u16string>& names) const {
  if (!TableName().empty()) names.push_back(TableAlias().empty() ? TableName() : TableAlias());
}

void TADLSQLRowChangeCommand::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  const auto& change = static_cast<const TADLSQLRowChangeCommand&>(*source);
  FInternalSelecter.reset();
  FSelecterText = change.FSelecterText;
  LSQLParams = change.LSQLParams;
  if (!change.FInternalSelecter) return;
  FInternalSelecter.reset(static_cast<TADLSQLSelect*>(change.FInternalSelecter->CreateCopy().release()));
  FInternalSelecter->Assign(change.FInternalSelecter.get());
}

}  // namespace adl
