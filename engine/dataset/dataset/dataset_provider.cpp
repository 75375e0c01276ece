// TADLDataSet's answers to the framework's provider interface: statements
// run through a query of the dataset's database, with the provider's quoted
// names turned into bracketed ones; provider transactions on the database
// component, holding database reference flag 10 while they last; and the
// OnUpdateRecord hook.
#include <memory>

#include "engine/core/cursor/cursor.h"
#include "engine/core/session/session.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/dataset/dataset_messages.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/system/engine_version.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/defs/params.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

// The flag a provider's statement or transaction holds the database by.
constexpr int32_t ProviderDBFlag = 10;
// The provider's quote string; statement execution brackets what it wraps.
constexpr std::u16string_view ProviderQuote = u" @ ";

bool IsProviderQuote(const TToken& token) { return token.TokenType == tktString && token.Text == u"@"; }

// text with every closing delimiter doubled, so it cannot end the quote.
std::u16string WithDoubledDelimiter(std::u16string_view text, char16_t delimiter) {
  std::u16string result;
  for (char16_t c : text) {
    result += c;
    if (c == delimiter) result += c;
  }
  return result;
}

}  // namespace

std::u16string TADLDataSet::CurrentVersion() const { return EngineVersionText(); }

std::u16string TADLDataSet::PSGetQuoteChar() { return std::u16string(ProviderQuote); }

void TADLDataSet::PSStartTransaction() {
  SetDBFlag(ProviderDBFlag, true);
  rtl::OnFailure([&] { FDatabase->StartTransaction(); }, [&] { SetDBFlag(ProviderDBFlag, false); });
}

void TADLDataSet::PSEndTransaction(bool commit) {
  rtl::Finally(
      [&] {
        if (FDatabase == nullptr) return;
        if (commit)
          FDatabase->Commit(false);
        else
          FDatabase->Rollback();
      },
      [&] { SetDBFlag(ProviderDBFlag, false); });
}

bool TADLDataSet::PSInTransaction() {
  if (FHandle != nullptr && FHandle->Session() != nullptr) return FHandle->Session()->GetInTransaction();
  TADLDatabase* database = FDatabase;
  if (database == nullptr) database = DBSession()->FindDatabase(FDatabaseName, FInMemory, FTemporary, nullptr);
  // A database that is not connected is in no transaction (its
  // InTransaction would raise instead).
  return database != nullptr && database->Connected() && database->InTransaction();
}

bool TADLDataSet::PSUpdateRecord(rtl::TUpdateKind updateKind, rtl::TDataSet* delta) {
  if (!FOnUpdateRecord) return false;
  rtl::TUpdateAction action = rtl::uaFail;
  FOnUpdateRecord(delta, updateKind, action);
  return action == rtl::uaApplied;
}

int TADLDataSet::PSExecuteStatement(const std::u16string& sql, rtl::TParams* params) {
  std::unique_ptr<rtl::TDataSet> resultSet;
  return RunProviderStatement(sql, params, resultSet, false);
}

int TADLDataSet::PSExecuteStatement(const std::u16string& sql, rtl::TParams* params,
                                    std::unique_ptr<rtl::TDataSet>& resultSet) {
  return RunProviderStatement(sql, params, resultSet, true);
}

int TADLDataSet::RunProviderStatement(const std::u16string& sql, rtl::TParams* params,
                                      std::unique_ptr<rtl::TDataSet>& resultSet, bool handOver) {
  const bool heldBefore = DBFlag(ProviderDBFlag);
  SetDBFlag(ProviderDBFlag, true);
  auto query = std::make_unique<TADLQuery>(nullptr);
  return rtl::Finally(
      [&] {
        query->SetInMemory(FInMemory);
        query->SetDatabaseName(FDatabaseName);
        query->SetSessionName(FSessionName);
        query->SQL().SetText(TranslateProviderSQL(sql));
        rtl::TParams& own = query->Params();
        if (params != nullptr && own.IsEmpty()) {
          own.Assign(*params);
        } else if (params != nullptr) {
          // Positions match: the query's own names stay.
          for (int i = 0; i < params->Count(); ++i) {
            const rtl::TParam& given = *(*params)[i];
            if (i < own.Count()) {
              rtl::TParam& target = *own[i];
              target.SetDataType(given.DataType());
              target.SetValue(given.Value());
            } else {
              own.AddParameter()->Assign(given);
            }
          }
        }
        query->ExecSQL();
        return query->RowsAffected();
      },
      [&] {
        if (handOver) resultSet = std::move(query);
        if (!heldBefore) SetDBFlag(ProviderDBFlag, false);
      });
}

std::u16string TADLDataSet::TranslateProviderSQL(std::u16string_view text) {
  std::u16string result;
  TADLLexer lexer(text, nullptr);
  while (lexer.GetNextCommand()) {
    const TSQLCommand& command = lexer.CurrentCommand();
    for (int32_t i = 0; i < command.NumTokens; ++i) {
      const TToken& token = command.Tokens[static_cast<std::size_t>(i)];
      if (IsProviderQuote(token)) {
        // " @ name @ ": one token between two quote marks. Anything else
        // would drop or misplace part of the name.
        if (i + 2 >= command.NumTokens || !IsProviderQuote(command.Tokens[static_cast<std::size_t>(i) + 2]))
          rtl::DatabaseError(dsmsg::SProviderQuotedName, this);
        result += u"[" + WithDoubledDelimiter(command.Tokens[static_cast<std::size_t>(i) + 1].Text, u']') + u"] ";
        i += 2;
        continue;
      }
      switch (token.TokenType) {
        case tktNone: break;
        case tktQuotedString: result += u"\"" + WithDoubledDelimiter(token.Text, u'"') + u"\""; break;
        case tktBracketedString: result += u"[" + WithDoubledDelimiter(token.Text, u']') + u"]"; break;
        case tktParameter: result += u":" + token.Text; break;
        // Neither can be written back as the statement meant it.
        case tktBackQuotedString: rtl::DatabaseErrorFmt(dsmsg::SProviderBackQuoted, {token.Text}, this);
        case tktAssign: rtl::DatabaseError(dsmsg::SProviderAssign, this);
        default: result += token.Text; break;
      }
      result += u' ';
    }
    result += u";\r\n";
  }
  return result;
}

}  // namespace adl
