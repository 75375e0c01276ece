#include "engine/sql/statements/transaction_commands.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {
namespace {

// The session the statement runs in; a statement run without one raises the
// code the session gives for a transaction call without its database.
TADLBaseSession& SessionOf(const TADLSQLCommand& command, int32_t errorCode) {
  TADLBaseSession* session = command.Session();
  if (session == nullptr) throw EADLException(errorCode, msg::SNilPointer);
  return *session;
}

}  // namespace

void TADLStartTransaction::Parse() {
  const TToken start = Token;
  if (!ReadNextToken()) throw EADLException(10845, msg::SUnexpectedEndOfCommand, {start.LineNum, start.ColumnNum});
  if (!IsReservedWord(Token, rwTRANSACTION)) RaiseAtToken(10846, msg::SSQLTokenExpected);
}

void TADLStartTransaction::ExecSQL(bool, bool, bool&) { SessionOf(*this, 10813).StartTransaction(); }

std::unique_ptr<TADLSQLCommand> TADLStartTransaction::CreateCopy() const { return NewCopyOf<TADLStartTransaction>(); }

void TADLCommit::Parse() { FFlushFileBuffers = ReadNextToken() && IsReservedWord(Token, rwFLUSH); }

void TADLCommit::ExecSQL(bool, bool, bool&) { SessionOf(*this, 10815).Commit(FFlushFileBuffers); }

std::unique_ptr<TADLSQLCommand> TADLCommit::CreateCopy() const { return NewCopyOf<TADLCommit>(); }

void TADLCommit::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  FFlushFileBuffers = static_cast<const TADLCommit*>(source)->FFlushFileBuffers;
}

void TADLRollback::ExecSQL(bool, bool, bool&) { SessionOf(*this, 10817).Rollback(); }

std::unique_ptr<TADLSQLCommand> TADLRollback::CreateCopy() const { return NewCopyOf<TADLRollback>(); }

}  // namespace adl
