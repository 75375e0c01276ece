/*
 * Classifies an SQL command by its first word or two and keeps the table that turns each class
 * into a parsed command object. DispatchSQLStatement only decides: it reads on when an object word
 * is needed and returns a TADLSQLStatement without building anything. The table from
 * SQLCommandConstructors then supplies the function for that statement, which parses from the
 * token dispatch stopped at. Dispatch therefore has to run first, and the position it leaves the
 * lexer in is part of the agreement with each statement's parser.
 */
#include "engine/sql/processor/command_dispatch.h"

#include <initializer_list>
#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/ddl/index_statements.h"
#include "engine/sql/ddl/table_statements.h"
#include "engine/sql/ddl/view_statements.h"
#include "engine/sql/statements/database_commands.h"
#include "engine/sql/statements/procedural_commands.h"
#include "engine/sql/statements/sql_delete.h"
#include "engine/sql/statements/sql_insert.h"
#include "engine/sql/statements/sql_union.h"
#include "engine/sql/statements/sql_update.h"
#include "engine/sql/statements/stored_function_commands.h"
#include "engine/sql/statements/transaction_commands.h"
#include "engine/sql/processor/token_errors.h"

namespace adl {
namespace {

// One object word of a two-word statement and what it leads to.
struct TObjectWord {
  // Several words may lead to one statement, as UNIQUE and INDEX do after CREATE. The search stops
  // at the first match, so a word listed twice would never reach its second entry.
  TReservedWord Word;
  TADLSQLStatement Statement;
};

// Advances to the object word: `endCode` when the command ends, `wrongCode`
// when the word is none of `words`.
TADLSQLStatement ObjectStatement(TADLLexer& lexer, TToken& token, std::initializer_list<TObjectWord> words,
                                 int32_t endCode, int32_t wrongCode) {
  // Reads into the caller's own token, so on return token and lexer both stand on the object word
  // and no longer on the verb.
  if (!lexer.GetNextToken(token))
    throw EADLException(endCode, msg::SUnexpectedEndOfCommand, {token.LineNum, token.ColumnNum});
  for (const TObjectWord& word : words)
    if (IsReservedWord(token, word.Word)) return word.Statement;
  // RaiseAtToken is declared noreturn, which is why no return statement follows it.
  RaiseAtToken(wrongCode, msg::SObjectTypeKeywordExpected, token);
}

// Gives every statement class the same plain signature, so that each instantiation can be stored
// in the table as a function pointer.
template <class T>
std::unique_ptr<TADLSQLCommand> Build(TADLLexer& lexer, const TADLSQLDatabaseParams& databaseParams,
                                      TADLStoredFunction* storedFunction) {
  return TADLSQLCommand::Construct<T>(&lexer, databaseParams, storedFunction);
}

// Each value of TADLSQLStatement has its row set here. Rows start out null and the array is sized
// from Assignment, so a new statement has to be placed before Assignment in the enumeration and
// given a row here as well.
TADLSQLCommandConstructors MakeConstructors() {
  TADLSQLCommandConstructors table;
  table.Set(TADLSQLStatement::QueryExpression, Build<TADLSQLUnion>);
  table.Set(TADLSQLStatement::CreateTable, Build<TADLDDLCreateTable>);
  table.Set(TADLSQLStatement::DropTable, Build<TADLDDLDropTable>);
  table.Set(TADLSQLStatement::EmptyTable, Build<TADLDDLEmptyTable>);
  table.Set(TADLSQLStatement::AlterTable, Build<TADLDDLAlterTable>);
  table.Set(TADLSQLStatement::RenameTable, Build<TADLDDLRenameTable>);
  table.Set(TADLSQLStatement::CreateIndex, Build<TADLDDLCreateIndex>);
  table.Set(TADLSQLStatement::DropIndex, Build<TADLDDLDropIndex>);
  table.Set(TADLSQLStatement::CreateView, Build<TADLDDLCreateView>);
  table.Set(TADLSQLStatement::DropView, Build<TADLDDLDropView>);
  table.Set(TADLSQLStatement::CreateDatabase, Build<TADLCreateDatabase>);
  table.Set(TADLSQLStatement::DropDatabase, Build<TADLDropDatabase>);
  table.Set(TADLSQLStatement::StartTransaction, Build<TADLStartTransaction>);
  table.Set(TADLSQLStatement::Commit, Build<TADLCommit>);
  table.Set(TADLSQLStatement::Rollback, Build<TADLRollback>);
  table.Set(TADLSQLStatement::CreateStoredFunction, Build<TADLCreateStoredFunction>);
  table.Set(TADLSQLStatement::DropStoredFunction, Build<TADLDropStoredFunction>);
  table.Set(TADLSQLStatement::AlterStoredFunction, Build<TADLAlterStoredFunction>);
  table.Set(TADLSQLStatement::ExecuteStoredFunction, Build<TADLExecuteStoredFunction>);
  table.Set(TADLSQLStatement::IfThenElse, Build<TADLSQLIfThenElse>);
  table.Set(TADLSQLStatement::BeginEnd, Build<TADLRSQLBeginEndCommandsBlock>);
  table.Set(TADLSQLStatement::Assignment, Build<TADLSQLAssign>);
  table.Set(TADLSQLStatement::Insert, Build<TADLSQLInsert>);
  table.Set(TADLSQLStatement::Update, Build<TADLSQLUpdate>);
  table.Set(TADLSQLStatement::Delete, Build<TADLSQLDelete>);
  return table;
}

}  // namespace

const TADLSQLCommandConstructors& SQLCommandConstructors() {
  // Built on the first call and constant from then on. Initialisation of a local static is
  // thread-safe and does not depend on the order in which other static objects are set up.
  static const TADLSQLCommandConstructors table = MakeConstructors();
  return table;
}

TADLSQLStatement DispatchSQLStatement(TADLLexer& lexer, TToken& token) {
  using S = TADLSQLStatement;
  // RESULT is a reserved word that can also be assigned to, so it is handled together with names
  // instead of going to the switch.
  if (token.TokenType != tktReservedWord || IsReservedWord(token, rwRESULT)) {
    TToken next;
    // The next token is only looked at, so the lexer stays on the assignment's target. For "Total
    // := 5" the current token is still Total when its parser starts. Whatever stands before ":="
    // counts as an assignment here; the kind of the first token is not checked.
    if (lexer.LookNextToken(next) && next.TokenType == tktAssign) return S::Assignment;
    // The parenthesis itself remains the current token, so the query parser sees the opening of an
    // expression such as "(SELECT ...)".
    if (token.TokenType == tktLeftParenthesis) return S::QueryExpression;
    RaiseAtToken(30154, msg::SSQLTokenExpected, token);
  }
  // One-word statements return with token still on the verb, while those that need an object word
  // return with it past the verb. A parser moved from one group to the other would start one token
  // off.
  switch (token.ReservedWord) {
    case rwSELECT:
    case rwGET:
      return S::QueryExpression;
    case rwINSERT:
      return S::Insert;
    case rwUPDATE:
      return S::Update;
    case rwDELETE:
      return S::Delete;
    case rwCREATE:
      // For "CREATE UNIQUE INDEX" the search ends at UNIQUE, leaving INDEX unread. The index
      // parser thus starts on UNIQUE or on INDEX and can tell the two forms apart by its current
      // token.
      return ObjectStatement(lexer, token,
                             {{rwTABLE, S::CreateTable},
                              {rwVIEW, S::CreateView},
                              {rwUNIQUE, S::CreateIndex},
                              {rwINDEX, S::CreateIndex},
                              {rwDATABASE, S::CreateDatabase},
                              {rwFUNCTION, S::CreateStoredFunction},
                              {rwPROCEDURE, S::CreateStoredFunction}},
                             30148, 30147);
    case rwDROP:
      // UNIQUE is not accepted here: "DROP UNIQUE" ends in 30149, whereas a command that stops
      // after DROP gives 30150.
      return ObjectStatement(lexer, token,
                             {{rwTABLE, S::DropTable},
                              {rwVIEW, S::DropView},
                              {rwINDEX, S::DropIndex},
                              {rwDATABASE, S::DropDatabase},
                              {rwFUNCTION, S::DropStoredFunction},
                              {rwPROCEDURE, S::DropStoredFunction}},
                             30150, 30149);
    case rwALTER:
      return ObjectStatement(lexer, token,
                             {{rwTABLE, S::AlterTable},
                              {rwFUNCTION, S::AlterStoredFunction},
                              {rwPROCEDURE, S::AlterStoredFunction}},
                             30152, 30151);
    case rwEMPTY:
      return ObjectStatement(lexer, token, {{rwTABLE, S::EmptyTable}}, 12460, 12459);
    case rwRENAME:
      // ObjectStatement cannot serve here, because it refuses any word that is not in its list,
      // and a table name may follow RENAME directly. "RENAME TABLE Orders" and "RENAME Orders"
      // both leave token on Orders.
      if (!lexer.GetNextToken(token))
        throw EADLException(30353, msg::SUnexpectedEndOfCommand, {token.LineNum, token.ColumnNum});
      // TABLE is optional; any other word is the old name, left current.
      if (IsReservedWord(token, rwTABLE)) lexer.GetNextToken(token);
      return S::RenameTable;
    case rwEXECUTE:
      return ObjectStatement(lexer, token,
                             {{rwFUNCTION, S::ExecuteStoredFunction}, {rwPROCEDURE, S::ExecuteStoredFunction}},
                             12177, 12176);
    case rwSTART:
      return S::StartTransaction;
    case rwCOMMIT:
      return S::Commit;
    case rwROLLBACK:
      return S::Rollback;
    case rwIF:
      return S::IfThenElse;
    case rwBEGIN:
      return S::BeginEnd;
    default:
      RaiseAtToken(30153, msg::SSQLTokenExpected, token);
  }
}

}  // namespace adl
