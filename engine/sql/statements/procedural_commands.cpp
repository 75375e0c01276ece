/*
 * Parses, runs and copies assignments, BEGIN ... END blocks and IF statements. Nested statements
 * come from a processor that reads the same lexer as the enclosing command, and each Parse leaves
 * Token refreshed, so that its caller sees the first token not used, such as ELSE or END. A run
 * walks the owned commands in order or picks one branch; expressions get the session and parameter
 * list of their command first. Copies are deep, with nested commands bound to the copy's own
 * context.
 */
#include "engine/sql/statements/procedural_commands.h"

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/seams/sql_nodes.h"
#include "engine/sql/functions/stored_function.h"
#include "engine/sql/nodes/variable_node.h"
#include "engine/sql/processor/base_sql_processor.h"
#include "engine/sql/processor/token_errors.h"

namespace adl {
namespace {

// The context goes in before the update, which is to work with this command's parameter list and
// not with one bound earlier.
void BindExpression(TADLExpression& expression, const TADLSQLCommand& command) {
  expression.SetStoredFunction(command.StoredFunction());
  expression.SetLocalParams(command.LocalParams());
  expression.SetSession(command.Session());
  expression.UpdateExpressionParams();
}

}  // namespace

std::unique_ptr<TADLCursor> TADLStatementListParser::ResetRootAOCursorInResultDataset() { return nullptr; }

std::unique_ptr<TADLStatementListParser> NestedStatementProcessor(const TADLSQLCommand& command) {
  auto processor = std::make_unique<TADLStatementListParser>(command.StoredFunction(), command.Session());
  processor->DefaultDatabaseParams() = command.DatabaseParams();
  processor->SetCaseInsensitive(command.DatabaseParams().CaseInsensitive);
  return processor;
}

// Looks at the current token without moving on. After x := 1 END the lexer stands on END, so 30246
// is raised; a statement whose ConsumesWholeCommand is false, such as a block, is let through.
void CheckStatementEnd(const TADLSQLCommand& statement, TADLLexer& lexer) {
  TToken unread;
  if (statement.ConsumesWholeCommand() && lexer.GetCurrentToken(unread))
    throw EADLException(30246, msg::SUnexpectedToken, {unread.Text, unread.LineNum, unread.ColumnNum});
}

// ---- Assignment ---------------------------------------------------------------

TADLSQLAssign::TADLSQLAssign(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                             TADLStoredFunction* storedFunction)
    : TADLSQLCommand(lexer, databaseParams, storedFunction) {}

TADLSQLAssign::~TADLSQLAssign() = default;

void TADLSQLAssign::Parse() {
  if (!ReadCurrentToken()) RaiseUnexpectedEnd(12056, Token);
  if (Token.TokenType != tktString && !IsReservedWord(Token, rwRESULT))
    RaiseAtToken(12057, msg::SVariableNameExpected);
  const std::u16string name = Token.Text;
  int32_t index = -1;
  // A session variable needs no declaration and keeps index -1. Any other name must be a parameter
  // of the stored function; in a script there is none, so it raises 12055.
  if (!IsSessionVariableName(name)) {
    index = StoredFunction() != nullptr ? StoredFunction()->GetParamIndex(name) : -1;
    if (index < 0) throw EADLException(12055, msg::SVariableNotDefined, {name});
  }
  if (!ReadNextToken()) RaiseUnexpectedEnd(12058, Token);
  if (Token.TokenType != tktAssign) RaiseTokenExpected(12059, u":=", Token);
  if (!ReadNextToken()) RaiseUnexpectedEnd(12060, Token);
  FExpression = NewExpression();
  // The target is a node outside the parsed expression but tied to it, so the expression has to be
  // made first.
  FVariable = std::make_unique<TADLExprNodeVariable>(FExpression.get(), name,
                                                     index >= 0 ? StoredFunction() : nullptr, index);
  FExpression->ParseForValueExpression(*Lexer());
  ReadCurrentToken();
  CollectParamNodes(*FExpression);
}

void TADLSQLAssign::ExecSQL(bool, bool, bool&) {
  FExpression->SetSession(Session());
  FExpression->SetLocalParams(LocalParams());
  TADLSQLParam* target = FVariable->Entry(12120, 12123, 12121);
  const TADLVariant* value = FExpression->GetValue(true);
  // The expression may hand back the target itself, as x := x can; there is nothing to copy then.
  if (value != target) target->Assign(value, true);
}

void TADLSQLAssign::UpdateExpressionParams() {
  if (FExpression) BindExpression(*FExpression, *this);
}

std::unique_ptr<TADLSQLCommand> TADLSQLAssign::CreateCopy() const { return NewCopyOf<TADLSQLAssign>(); }

void TADLSQLAssign::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  const auto& assign = static_cast<const TADLSQLAssign&>(*source);
  FExpression = NewExpression();
  FExpression->Assign(*assign.FExpression, true);
  // Points the copied expression at this command instead of the source; the target node is then
  // copied onto the new expression too.
  FExpression->SetSQLCommand(this);
  TADLExprNode::TNodePtr variable = assign.FVariable->MakeCopy(FExpression.get());
  FVariable.reset(static_cast<TADLExprNodeVariable*>(variable.release()));
}

// ---- BEGIN ... END ------------------------------------------------------------------

TADLRSQLBeginEndCommandsBlock::TADLRSQLBeginEndCommandsBlock(TADLLexer* lexer,
                                                             const TADLSQLDatabaseParams& databaseParams,
                                                             TADLStoredFunction* storedFunction)
    : TADLSQLCommand(lexer, databaseParams, storedFunction) {}

TADLRSQLBeginEndCommandsBlock::~TADLRSQLBeginEndCommandsBlock() = default;

// Depth counts the open blocks, and an inner BEGIN or END leaves no trace in FCommands. BEGIN x :=
// 1; BEGIN y := 2; END; END goes through depths 1, 2, 1, 0 and stores two assignments in one list.
void TADLRSQLBeginEndCommandsBlock::Parse() {
  if (!IsReservedWord(Token, rwBEGIN)) RaiseTokenExpected(12240, u"BEGIN", Token);
  std::unique_ptr<TADLStatementListParser> processor = NestedStatementProcessor(*this);
  TADLLexer& lexer = *Lexer();
  int32_t depth = 0;
  do {
    if (IsReservedWord(Token, rwBEGIN)) {
      ++depth;
    } else if (IsReservedWord(Token, rwEND)) {
      --depth;
    } else {
      FCommands.push_back(processor->ParseSQLCommand(lexer, Token));
      // Checked before the next token is read, which would step over a left-over one unseen.
      CheckStatementEnd(*FCommands.back(), lexer);
    }
    // The lexer hands out one command at a time, so when its tokens run out an open block goes on
    // in the next one. At depth 0 none is fetched: what follows the block is left to the caller.
    if (!lexer.GetNextToken(Token) && depth > 0) {
      const TToken last = Token;
      if (!lexer.GetNextCommand() || !lexer.GetCurrentToken(Token)) RaiseUnexpectedEnd(12245, last);
    }
  } while (depth > 0);
  ReadCurrentToken();
}

void TADLRSQLBeginEndCommandsBlock::ExecSQL(bool isRoot, bool requestLive, bool& readOnly) {
  for (const auto& command : FCommands) {
    if (!command) throw EADLException(12241, msg::SNilPointer);
    command->ExecSQL(isRoot, requestLive, readOnly);
  }
}

// The base is not called: the block parses no expression itself, so the parameters are all in the
// nested commands.
void TADLRSQLBeginEndCommandsBlock::UpdateParams(const TADLSQLParams& sqlParams) {
  for (const auto& command : FCommands) command->UpdateParams(sqlParams);
}

void TADLRSQLBeginEndCommandsBlock::UpdateExpressionParams() {
  for (const auto& command : FCommands) command->UpdateExpressionParams();
}

std::unique_ptr<TADLSQLCommand> TADLRSQLBeginEndCommandsBlock::CreateCopy() const {
  return NewCopyOf<TADLRSQLBeginEndCommandsBlock>();
}

void TADLRSQLBeginEndCommandsBlock::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  FCommands.clear();
  for (const auto& command : static_cast<const TADLRSQLBeginEndCommandsBlock&>(*source).FCommands)
    FCommands.push_back(command->MakeCopy(Session(), LocalParams()));
}

// ---- IF ... THEN ... ELSE ---------------------------------------------------------------

TADLSQLIfThenElse::TADLSQLIfThenElse(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                                     TADLStoredFunction* storedFunction)
    : TADLSQLCommand(lexer, databaseParams, storedFunction) {}

TADLSQLIfThenElse::~TADLSQLIfThenElse() = default;

void TADLSQLIfThenElse::Parse() {
  if (!ReadCurrentToken()) RaiseUnexpectedEnd(12231, Token);
  if (!IsReservedWord(Token, rwIF)) RaiseTokenExpected(12232, u"IF", Token);
  if (!ReadNextToken()) RaiseUnexpectedEnd(12233, Token);
  FIfCondition = NewExpression();
  FIfCondition->ParseForBooleanExpression(*Lexer());
  CollectParamNodes(*FIfCondition);
  ReadCurrentToken();
  if (!IsReservedWord(Token, rwTHEN)) RaiseTokenExpected(12234, u"THEN", Token);
  if (!ReadNextToken()) RaiseUnexpectedEnd(12242, Token);
  std::unique_ptr<TADLStatementListParser> processor = NestedStatementProcessor(*this);
  FThenCommand = processor->ParseSQLCommand(*Lexer(), Token);
  ReadCurrentToken();
  // An inner IF makes this test before it returns, so ELSE belongs to the nearest IF: in IF a THEN
  // IF b THEN x := 1 ELSE y := 2 the outer IF gets no ELSE command.
  if (!IsReservedWord(Token, rwELSE)) return;
  if (!ReadNextToken()) RaiseUnexpectedEnd(12235, Token);
  FElseCommand = processor->ParseSQLCommand(*Lexer(), Token);
  ReadCurrentToken();
}

// Only the chosen branch runs. A false condition without ELSE does nothing and leaves readOnly as
// it came.
void TADLSQLIfThenElse::ExecSQL(bool isRoot, bool requestLive, bool& readOnly) {
  if (!FIfCondition) throw EADLException(12243, msg::SNilPointer);
  FIfCondition->SetSession(Session());
  FIfCondition->SetLocalParams(LocalParams());
  if (FIfCondition->GetResult()) {
    if (!FThenCommand) throw EADLException(12244, msg::SNilPointer);
    FThenCommand->ExecSQL(isRoot, requestLive, readOnly);
  } else if (FElseCommand) {
    FElseCommand->ExecSQL(isRoot, requestLive, readOnly);
  }
}

void TADLSQLIfThenElse::UpdateParams(const TADLSQLParams& sqlParams) {
  // The base reaches the condition through the nodes collected in Parse. Both branches get the
  // values, since the choice between them is made only in ExecSQL.
  TADLSQLCommand::UpdateParams(sqlParams);
  if (FThenCommand) FThenCommand->UpdateParams(sqlParams);
  if (FElseCommand) FElseCommand->UpdateParams(sqlParams);
}

void TADLSQLIfThenElse::UpdateExpressionParams() {
  if (FIfCondition) BindExpression(*FIfCondition, *this);
  if (FThenCommand) FThenCommand->UpdateExpressionParams();
  if (FElseCommand) FElseCommand->UpdateExpressionParams();
}

std::unique_ptr<TADLSQLCommand> TADLSQLIfThenElse::CreateCopy() const { return NewCopyOf<TADLSQLIfThenElse>(); }

void TADLSQLIfThenElse::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  const auto& condition = static_cast<const TADLSQLIfThenElse&>(*source);
  // Cleared first, so that a source without a condition leaves no old one behind here. A missing
  // branch likewise replaces an old one with nothing.
  FIfCondition.reset();
  if (condition.FIfCondition) {
    FIfCondition = NewExpression();
    FIfCondition->Assign(*condition.FIfCondition, true);
    FIfCondition->SetSQLCommand(this);
  }
  FThenCommand = condition.FThenCommand ? condition.FThenCommand->MakeCopy(Session(), LocalParams()) : nullptr;
  FElseCommand = condition.FElseCommand ? condition.FElseCommand->MakeCopy(Session(), LocalParams()) : nullptr;
}

}  // namespace adl
