// START TRANSACTION, COMMIT [FLUSH] and ROLLBACK: the session the command
// runs in starts, commits or rolls back its one transaction. They keep no
// state, count no rows and yield no cursor. The dispatcher leaves the lexer
// on the statement's first word; none of them reads past its last word, so a
// script may write COMMIT WORK or ROLLBACK WORK.
#pragma once

#include <memory>

#include "engine/sql/statements/sql_command.h"

namespace adl {

class TADLStartTransaction : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  const char* ClassName() const override { return "TADLStartTransaction"; }
  // START then TRANSACTION: 10845 at the end, 10846 for another token.
  void Parse() override;
  // The session's errors pass on (10814 a second start, 10831 on the
  // temporary database); 10813 without a session.
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  bool ConsumesWholeCommand() const override { return false; }
};

class TADLCommit : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  const char* ClassName() const override { return "TADLCommit"; }
  // FLUSH right after COMMIT flushes the file after the commit; any other
  // word is passed over.
  void Parse() override;
  // 10816 outside a transaction, 10826 when another session holds a changed
  // table (after the rollback); 10815 without a session.
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;
  bool ConsumesWholeCommand() const override { return false; }
  bool FlushFileBuffers() const { return FFlushFileBuffers; }

private:
  bool FFlushFileBuffers = false;
};

class TADLRollback : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  const char* ClassName() const override { return "TADLRollback"; }
  // 10818 outside a transaction; 10817 without a session.
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  bool ConsumesWholeCommand() const override { return false; }
};

}  // namespace adl
