// The procedural statements: assignment (name := expression, RESULT :=
// expression, @variable := expression), BEGIN ... END blocks and IF ...
// THEN ... [ELSE ...]. They run in a query's script (where only session
// variables can be assigned) or in a stored function's body, where they are
// parsed once and every call runs copies bound to its own parameter list.
// None yields a cursor.
#pragma once

#include <memory>
#include <vector>

#include "engine/sql/processor/base_sql_processor.h"
#include "engine/sql/statements/sql_command.h"

namespace adl {

// Parses the statements nested in a function body, a block or an IF's
// branches with the dispatch of a script; it runs nothing itself.
class TADLStatementListParser : public TADLBaseSQLProcessor {
public:
  using TADLBaseSQLProcessor::TADLBaseSQLProcessor;
  std::unique_ptr<TADLCursor> ResetRootAOCursorInResultDataset() override;
};

class TADLExpression;
class TADLExprNodeVariable;

class TADLSQLAssign : public TADLSQLCommand {
public:
  TADLSQLAssign(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams, TADLStoredFunction* storedFunction);
  ~TADLSQLAssign() override;
  const char* ClassName() const override { return "TADLSQLAssign"; }
  // 12056 / 12057 / 12055 for the target, 12058 / 12059 / 12060 around ":=".
  void Parse() override;
  // The target takes the value and type (a string cut to its length).
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  void UpdateExpressionParams() override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

private:
  std::unique_ptr<TADLExpression> FExpression;
  std::unique_ptr<TADLExprNodeVariable> FVariable;
};

class TADLRSQLBeginEndCommandsBlock : public TADLSQLCommand {
public:
  TADLRSQLBeginEndCommandsBlock(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                                TADLStoredFunction* storedFunction);
  ~TADLRSQLBeginEndCommandsBlock() override;
  const char* ClassName() const override { return "TADLRSQLBeginEndCommandsBlock"; }
  // 12240 unless at BEGIN; nested BEGIN ... END only nest (one flat list).
  void Parse() override;
  // Each statement in order (12241 for a missing one); an error stops the
  // block, earlier statements keep their effects.
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  void UpdateParams(const TADLSQLParams& sqlParams) override;
  void UpdateExpressionParams() override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;
  // The token after the final END may be ELSE.
  bool ConsumesWholeCommand() const override { return false; }

  const std::vector<std::unique_ptr<TADLSQLCommand>>& Commands() const { return FCommands; }

private:
  std::vector<std::unique_ptr<TADLSQLCommand>> FCommands;
};

class TADLSQLIfThenElse : public TADLSQLCommand {
public:
  TADLSQLIfThenElse(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams, TADLStoredFunction* storedFunction);
  ~TADLSQLIfThenElse() override;
  const char* ClassName() const override { return "TADLSQLIfThenElse"; }
  // 12231 .. 12235, 12242.
  void Parse() override;
  // 12243 without condition, 12244 without THEN statement.
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  // The condition's parameters and those of both statements.
  void UpdateParams(const TADLSQLParams& sqlParams) override;
  void UpdateExpressionParams() override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

private:
  std::unique_ptr<TADLExpression> FIfCondition;
  std::unique_ptr<TADLSQLCommand> FThenCommand;
  std::unique_ptr<TADLSQLCommand> FElseCommand;
};

// A processor that parses the statements nested in command (a block's, an
// IF's branches) with its stored function and database parameters.
std::unique_ptr<TADLStatementListParser> NestedStatementProcessor(const TADLSQLCommand& command);

// Refuses a token that a statement left unread in its lexer command (30246):
// in a list of statements "x := 1 END" must not hide the END.
void CheckStatementEnd(const TADLSQLCommand& statement, TADLLexer& lexer);

}  // namespace adl
