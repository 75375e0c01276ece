/*
 * Runs a script one command at a time and decides which commands outlive the run. OpenQuery goes
 * through RunScript to parse and execute, or through RerunCommands to replay commands kept from an
 * earlier completed run; both finish each command in AfterCommand. FCursor is a plain pointer to a
 * cursor owned by one of the commands, so it must never outlast them. UpdateParams carries new
 * parameter values to the kept commands between opens.
 */
#include "engine/sql/processor/local_sql_processor.h"

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/statements/sql_command.h"
#include "rtl/base/assert.h"

namespace adl {

TADLLocalSQLProcessor::TADLLocalSQLProcessor(TADLQuery* query, bool caseInsensitive) : TADLBaseSQLProcessor(query) {
  SetCaseInsensitive(caseInsensitive);
}

TADLLocalSQLProcessor::~TADLLocalSQLProcessor() { FreeQueries(); }

TADLCursor* TADLLocalSQLProcessor::OpenQuery(TADLWideStringList* tableNames) {
  TADLSQLProcessor::OpenQuery(tableNames);
  try {
    FCursor = FNeverOpened || !FKeepsCommands ? RunScript(tableNames) : RerunCommands(tableNames);
  } catch (...) {
    // A replay can fail while FNeverOpened is false. Without setting it again, the next open would
    // replay the emptied list and return no cursor instead of parsing the script.
    FreeQueries();
    FNeverOpened = true;
    throw;
  }
  return FCursor;
}

TADLCursor* TADLLocalSQLProcessor::RunScript(TADLWideStringList* tableNames) {
  FreeQueries();
  // Fixed once per parse, since it decides both where commands are stored below and whether the
  // next open may replay them.
  FKeepsCommands = SQLParams().Count() > 0;
  TADLLexer lexer(SQLText(), &SQLParams());
  lexer.StartSaveScript();
  TADLCursor* result = nullptr;
  for (;;) {
    // A false result means either the end of the script or an empty command, and EndOfScript tells
    // them apart.
    if (!lexer.GetNextCommand()) {
      if (lexer.EndOfScript()) break;
      throw EADLException(30146, msg::SBlankSQLCommand);
    }
    // Without parameters only one command lives at a time.
    FQuery.reset();
    result = nullptr;
    TToken token;
    lexer.GetCurrentToken(token);
    FQuery = ParseSQLCommand(lexer, token);
    TToken unread;
    if (FQuery->ConsumesWholeCommand() && lexer.GetCurrentToken(unread))
      throw EADLException(30246, msg::SUnexpectedToken, {unread.Text, unread.LineNum, unread.ColumnNum});
    // Recording starts again at the next command for the statements that
    // keep their own text.
    lexer.StopSaveScript(false);
    lexer.StartSaveScript();
    // ExecSQL changes the flag through its reference, so it starts from the current setting and a
    // command that leaves it alone keeps that setting.
    bool readOnly = ReadOnly();
    FQuery->ExecSQL(true, RequestLive(), readOnly);
    SetReadOnly(readOnly);
    result = AfterCommand(*FQuery, tableNames);
    // A command joins the list only after it has run. Moving the pointer does not move the
    // command, so result stays valid.
    if (FKeepsCommands) FQueryList.push_back(std::move(FQuery));
  }
  FNeverOpened = false;
  return result;
}

// Replays in script order, so that a later command finds the effects of those before it.
TADLCursor* TADLLocalSQLProcessor::RerunCommands(TADLWideStringList* tableNames) {
  TADLCursor* result = nullptr;
  for (const std::unique_ptr<TADLSQLCommand>& command : FQueryList) {
    bool readOnly = ReadOnly();
    command->Reopen(RequestLive(), readOnly);
    SetReadOnly(readOnly);
    result = AfterCommand(*command, tableNames);
  }
  return result;
}

TADLCursor* TADLLocalSQLProcessor::AfterCommand(TADLSQLCommand& command, TADLWideStringList* tableNames) {
  // Adds to the running total: two commands affecting 2 and 3 rows raise it by 5.
  SetRowsAffected(RowsAffected() + command.RowsAffected());
  TADLCursor* cursor = command.GetResultCursor();
  if (cursor != nullptr) cursor->InternalFirst();
  if (tableNames != nullptr) command.AddReadTableNames(DefaultDatabaseParams().Session, *tableNames);
  return cursor;
}

void TADLLocalSQLProcessor::UpdateParams() {
  for (const std::unique_ptr<TADLSQLCommand>& command : FQueryList) command->UpdateParams(SQLParams());
  TADLBaseSQLProcessor::UpdateParams();
}

std::unique_ptr<TADLCursor> TADLLocalSQLProcessor::ResetRootAOCursorInResultDataset() {
  // A run without parameters leaves its last command in FQuery, one with parameters at the end of
  // the list.
  TADLSQLCommand* last = FQuery ? FQuery.get() : FQueryList.empty() ? nullptr : FQueryList.back().get();
  FCursor = nullptr;
  return last != nullptr ? last->ReleaseResultCursor() : nullptr;
}

void TADLLocalSQLProcessor::CheckInvariants() const {
  if (FNeverOpened) {
    ADL_ASSERT(FQuery == nullptr && FQueryList.empty() && FCursor == nullptr);
  } else if (FKeepsCommands) {
    ADL_ASSERT(FQuery == nullptr);
  } else {
    ADL_ASSERT(FQueryList.empty());
  }
  if (FCursor != nullptr) ADL_ASSERT(FCursor == (FKeepsCommands ? FQueryList.back() : FQuery)->GetResultCursor());
}

void TADLLocalSQLProcessor::FreeQueries() {
  // Cleared first, because it points into the commands destroyed next.
  FCursor = nullptr;
  FQuery.reset();
  FQueryList.clear();
}

}  // namespace adl
