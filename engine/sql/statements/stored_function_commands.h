// The statements on stored functions and procedures: CREATE, DROP, ALTER
// (a new script, or RENAME TO a new name) and EXECUTE. They work on the
// catalogue of the session's database; none yields a cursor.
//
// CREATE keeps the statement's text and hands it to the catalogue, which
// parses it for itself, so that a re-run or a copy creates the function
// again from its text. EXECUTE looks its function up by name each time it
// runs.
#pragma once

#include <memory>
#include <string>

#include "engine/sql/statements/sql_command.h"

namespace adl {

class TADLExpressions;

class TADLCreateStoredFunction : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  const char* ClassName() const override { return "TADLCreateStoredFunction"; }
  // The dispatcher left the lexer on FUNCTION or PROCEDURE. 12102 / 12106
  // without a local session, 12113 inside a function body, the catalogue's
  // parse errors (12103, 12112).
  void Parse() override;
  // 12108 / 12109 without a local session; the catalogue's errors (12012,
  // 12175).
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;
  // Whatever follows the body's END is ignored.
  bool ConsumesWholeCommand() const override { return false; }

  const std::u16string& SQLScript() const { return FSQLScript; }

private:
  std::u16string FSQLScript;
};

class TADLDropStoredFunction : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  const char* ClassName() const override { return "TADLDropStoredFunction"; }
  // 12165 / 12162 for a missing or wrong name.
  void Parse() override;
  // 12163 / 12164 without a local session; 12085 for an unknown name.
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;
  bool ConsumesWholeCommand() const override { return false; }

private:
  std::u16string FFunctionName;
};

class TADLAlterStoredFunction : public TADLSQLCommand {
public:
  enum TAlterType { atAdd, atModifyFunction, atRenameFunction };

  using TADLSQLCommand::TADLSQLCommand;
  const char* ClassName() const override { return "TADLAlterStoredFunction"; }
  // name 'script' | name MODIFY 'script' | name RENAME TO new: 12210 ..
  // 12216, 12227, 12228.
  void Parse() override;
  // 12217 without a session; the catalogue's errors.
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

  TAlterType AlterType() const { return FAlterType; }

private:
  std::u16string FFunctionName;
  std::u16string FNewScript;
  std::u16string FNewFunctionName;
  TAlterType FAlterType = atAdd;
  int32_t FErrLine = 0;
  int32_t FErrColumn = 0;
};

class TADLExecuteStoredFunction : public TADLSQLCommand {
public:
  TADLExecuteStoredFunction(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                            TADLStoredFunction* storedFunction);
  ~TADLExecuteStoredFunction() override;
  const char* ClassName() const override { return "TADLExecuteStoredFunction"; }
  // name [(arguments)]: 12178 / 12179 for the name, 12180 when no function
  // of that name takes these arguments, 12181 without a local session.
  void Parse() override;
  // Runs the function without a result value: 12118 for one with a result
  // type, 12182 when it is gone.
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  void UpdateExpressionParams() override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

private:
  std::u16string FFunctionName;
  std::unique_ptr<TADLExpressions> FParams;
};

}  // namespace adl
