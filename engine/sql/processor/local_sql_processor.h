// TADLLocalSQLProcessor: runs the SQL script of a query, a view or a stored
// function's body. It splits the script into commands, builds each by
// dispatch, runs it, adds up the rows the commands affected and hands back
// the last command's result cursor.
//
// A statement at the top of the script must end where its command ends: a
// token it left unread is refused (30246) before the statement runs, so a
// command the parser did not understand whole never changes data.
//
// A script without parameters keeps only its last command (which owns the
// returned cursor); each open parses it afresh. A script with parameters
// keeps all its commands after the first run and re-runs them on later
// opens, re-bound to the parameters when their values changed. A run that
// raises frees every command and leaves the processor as new (commands that
// completed keep their effects); the next open parses again.
//
// States: new; opened without parameters (FQuery = last command); opened
// with parameters (FQueryList = all commands). One thread at a time.
#pragma once

#include <memory>
#include <vector>

#include "engine/sql/processor/base_sql_processor.h"

namespace adl {

class TADLCursor;
class TADLSQLCommand;
class TADLWideStringList;

class TADLLocalSQLProcessor : public TADLBaseSQLProcessor {
public:
  TADLLocalSQLProcessor(TADLQuery* query, bool caseInsensitive);
  ~TADLLocalSQLProcessor() override;

  // The last command's result cursor before its first record, or nullptr;
  // kept by the processor. tableNames, when given, receives the tables the
  // last command reads. 30146 for an empty command between two others,
  // 30246 for a token a top-level statement left unread.
  TADLCursor* OpenQuery(TADLWideStringList* tableNames) override;
  void UpdateParams() override;
  // The result cursor of the last command, handed to the caller.
  std::unique_ptr<TADLCursor> ResetRootAOCursorInResultDataset() override;
  // Frees every command; a failure while freeing one is passed over.
  void FreeQueries();

  // What the processor keeps: the last command of a run without
  // parameters, and the commands kept for re-runs.
  TADLSQLCommand* Query() const { return FQuery.get(); }
  const std::vector<std::unique_ptr<TADLSQLCommand>>& QueryList() const { return FQueryList; }
  bool NeverOpened() const { return FNeverOpened; }
  // The state is one of those above: commands are kept in the list only by
  // an opened parameterised script, and then none stands apart; a new
  // processor keeps no command at all.
  void CheckInvariants() const;

private:
  TADLCursor* RunScript(TADLWideStringList* tableNames);
  TADLCursor* RerunCommands(TADLWideStringList* tableNames);
  // Counts the command's rows and puts its cursor, if any, before the first
  // record.
  TADLCursor* AfterCommand(TADLSQLCommand& command, TADLWideStringList* tableNames);

  std::unique_ptr<TADLSQLCommand> FQuery;
  std::vector<std::unique_ptr<TADLSQLCommand>> FQueryList;
  bool FKeepsCommands = false;
};

}  // namespace adl
