// Statement dispatch: which statement a command's first words make, where
// the lexer is left, the codes and positions of the dispatch errors, and
// rows without a statement of their own refused as words that start none.
#include "engine/sql/processor/command_dispatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/expr/lexer/lexer.h"
#include "engine/sql/processor/local_sql_processor.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using S = TADLSQLStatement;
using test::RaisedBy;

// One row of the dispatch table, filled by position, so the order of the members matters. A row
// that names a Statement leaves Line and Column at 0 and they are not compared; a row with nullopt
// is an error case and needs Code, Line and Column.
struct TDispatchCase {
  std::u16string Text;
  std::optional<S> Statement;  // or the error:
  int32_t Code = 0;
  std::u16string Token;  // the token the dispatch stands on, or the one the error names
  int32_t Line = 0, Column = 0;
};

TEST(CommandDispatch, StatementsByTheirFirstWords) {
  // The expected token shows how far the dispatch reads. SELECT and COMMIT stay on their first
  // word, CREATE and DROP move to the object type, and RENAME goes past an optional TABLE, so both
  // of its forms end on "a". CREATE UNIQUE INDEX stops on UNIQUE, not on INDEX. A quoted text is
  // named without its quotes, but its column is that of the opening quote.
  const TDispatchCase cases[] = {
      {u"SELECT a FROM t", S::QueryExpression, 0, u"SELECT"},
      {u"GET TABLES", S::QueryExpression, 0, u"GET"},
      {u"(SELECT 1) UNION (SELECT 2)", S::QueryExpression, 0, u"("},
      {u"INSERT INTO t VALUES (1)", S::Insert, 0, u"INSERT"},
      {u"update t set a = 1", S::Update, 0, u"update"},
      {u"DELETE FROM t", S::Delete, 0, u"DELETE"},
      {u"CREATE TABLE t (a integer)", S::CreateTable, 0, u"TABLE"},
      {u"CREATE VIEW v AS SELECT 1", S::CreateView, 0, u"VIEW"},
      {u"CREATE UNIQUE INDEX ix ON t (a)", S::CreateIndex, 0, u"UNIQUE"},
      {u"CREATE INDEX ix ON t (a)", S::CreateIndex, 0, u"INDEX"},
      {u"CREATE DATABASE MEMORY m", S::CreateDatabase, 0, u"DATABASE"},
      {u"CREATE PROCEDURE p", S::CreateStoredFunction, 0, u"PROCEDURE"},
      {u"DROP TABLE t", S::DropTable, 0, u"TABLE"},
      {u"DROP VIEW v", S::DropView, 0, u"VIEW"},
      {u"DROP INDEX t.ix", S::DropIndex, 0, u"INDEX"},
      {u"DROP DATABASE MEMORY m", S::DropDatabase, 0, u"DATABASE"},
      {u"DROP FUNCTION f", S::DropStoredFunction, 0, u"FUNCTION"},
      {u"ALTER TABLE t ADD b integer", S::AlterTable, 0, u"TABLE"},
      {u"ALTER FUNCTION f", S::AlterStoredFunction, 0, u"FUNCTION"},
      {u"EMPTY TABLE t", S::EmptyTable, 0, u"TABLE"},
      {u"RENAME TABLE a TO b", S::RenameTable, 0, u"a"},
      {u"RENAME a TO b", S::RenameTable, 0, u"a"},
      {u"EXECUTE PROCEDURE p", S::ExecuteStoredFunction, 0, u"PROCEDURE"},
      {u"START TRANSACTION", S::StartTransaction, 0, u"START"},
      {u"COMMIT", S::Commit, 0, u"COMMIT"},
      {u"ROLLBACK WORK", S::Rollback, 0, u"ROLLBACK"},
      {u"IF a THEN b", S::IfThenElse, 0, u"IF"},
      {u"BEGIN END", S::BeginEnd, 0, u"BEGIN"},
      {u"x := 1", S::Assignment, 0, u"x"},
      {u"RESULT := 1", S::Assignment, 0, u"RESULT"},

      {u"CREATE TRIGGER t", std::nullopt, 30147, u"TRIGGER", 1, 8},
      {u"CREATE", std::nullopt, 30148, {}, 1, 1},
      {u"DROP SEQUENCE s", std::nullopt, 30149, u"SEQUENCE", 1, 6},
      {u"  DROP", std::nullopt, 30150, {}, 1, 3},
      {u"ALTER VIEW v", std::nullopt, 30151, u"VIEW", 1, 7},
      {u"ALTER", std::nullopt, 30152, {}, 1, 1},
      {u"EMPTY t", std::nullopt, 12459, u"t", 1, 7},
      {u"EMPTY", std::nullopt, 12460, {}, 1, 1},
      {u"RENAME", std::nullopt, 30353, {}, 1, 1},
      {u"EXECUTE x", std::nullopt, 12176, u"x", 1, 9},
      {u"EXECUTE", std::nullopt, 12177, {}, 1, 1},
      {u"RESULT x", std::nullopt, 30154, u"RESULT", 1, 1},
      {u"x = 1", std::nullopt, 30154, u"x", 1, 1},
      {u"\n  'text'", std::nullopt, 30154, u"text", 2, 3},
      {u"FROM t", std::nullopt, 30153, u"FROM", 1, 1},
  };
  for (const TDispatchCase& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Text));
    TADLLexer lexer(c.Text, nullptr);
    // The lexer has to be moved onto the command before its current token is read. A failure here
    // ends the whole test, so the rows after it are not run.
    ASSERT_TRUE(lexer.GetNextCommand());
    TToken token;
    lexer.GetCurrentToken(token);
    if (c.Statement) {
      // The dispatch has to run before the two texts are compared, as it moves both the lexer and
      // the token passed in: for CREATE TABLE, token goes in as CREATE and comes out as TABLE.
      EXPECT_EQ(DispatchSQLStatement(lexer, token), *c.Statement);
      TToken current;
      lexer.GetCurrentToken(current);
      EXPECT_EQ(token.Text, c.Token);
      EXPECT_EQ(current.Text, c.Token);
      continue;
    }
    const EADLException e = RaisedBy([&] { DispatchSQLStatement(lexer, token); });
    EXPECT_EQ(e.NativeError(), c.Code);
    // The text stops before the error number, which NativeError has already checked.
    const std::u16string where = u" found at line " + rtl::Utf8ToWide(std::to_string(c.Line)) + u", column " +
                                 rtl::Utf8ToWide(std::to_string(c.Column)) + u" - Native error: ";
    const std::u16string text = c.Token.empty() ? u"Unexpected end of SQL command" + where
                                : c.Code == 30153 || c.Code == 30154
                                    ? u"SQL token expected, but '" + c.Token + u"'" + where
                                    : u"Object type keyword expected, but '" + c.Token + u"'" + where;
    // Only the beginning is compared; a message shorter than the text fails the comparison without
    // throwing.
    EXPECT_EQ(e.Message().substr(0, text.size()), text);
  }
}

// A statement whose constructor is not there yet is refused like a word
// that starts none, naming the first word; the rows of the layer's own
// statements build their classes.
TEST(CommandDispatch, RowsWithoutConstructorRaise30153) {
  for (const char16_t* text : {u"EXECUTE PROCEDURE p", u"\n CREATE VIEW v AS SELECT 1", u"x := 1"}) {
    TADLLocalSQLProcessor processor(nullptr, false);
    processor.PrepareStatement(text);
    // PrepareStatement stays outside the lambda, so the error has to come from the execution.
    const EADLException e = RaisedBy([&] { processor.ExecuteQuery(); });
    EXPECT_EQ(e.NativeError(), 30153) << rtl::WideToUtf8(text);
  }
  const TADLSQLCommandConstructors& table = SQLCommandConstructors();
  // These rows are only looked up; no statement is built or run here.
  for (S built : {S::QueryExpression, S::StartTransaction, S::Commit, S::Rollback, S::CreateDatabase, S::DropDatabase, S::CreateTable,
                  S::DropTable, S::EmptyTable, S::AlterTable, S::RenameTable, S::CreateIndex, S::DropIndex, S::Insert})
    EXPECT_NE(table.Get(built), nullptr);
}

}  // namespace
}  // namespace adl
