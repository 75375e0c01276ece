// Scripts with stored functions and procedural statements, run through the
// layer's processor in a memory database: the values they leave in session
// variables, and the codes of what they refuse.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/sql/processor/local_sql_processor.h"
#include "rtl/db/defs/params.h"
#include "rtl/text/code_page.h"
#include "support/function_session.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

class ProceduralTest : public ::testing::Test, protected test::TFunctionSession {
protected:
  void CreateFunctions() {
    for (const char16_t* script : {
             u"CREATE FUNCTION f(a, b: INTEGER): INTEGER;\nBEGIN\n  RESULT := a + b;\nEND;",
             u"CREATE FUNCTION g(a: INTEGER; b: INTEGER = 10): INTEGER; BEGIN RESULT := a * b; END;",
             u"CREATE FUNCTION cut(a: INTEGER): VARCHAR(5); BEGIN RESULT := 'abcdefghij'; END;",
             u"CREATE FUNCTION counter(): INTEGER; VAR x: INTEGER;\n"
             u"BEGIN x := 1; RESULT := 0; RESULT := RESULT + x; RESULT := RESULT + 1; END;",
             u"CREATE FUNCTION sgn(a: INTEGER): INTEGER; BEGIN IF a > 0 THEN RESULT := 1 ELSE RESULT := -1; END;",
             u"CREATE FUNCTION nest(a: INTEGER): INTEGER;\nBEGIN\n  BEGIN RESULT := a; END;\n"
             u"  IF a > 1 THEN BEGIN RESULT := RESULT * 10; END ELSE BEGIN RESULT := 0; END;\nEND;",
             u"CREATE PROCEDURE p(a: INTEGER; b: VARCHAR = 'z'); BEGIN @p := a; @q := b; END;",
             u"CREATE FUNCTION [f]]g](a: INTEGER): INTEGER; BEGIN RESULT := a; END;",
             u"CREATE FUNCTION caller(a: INTEGER): INTEGER; BEGIN RESULT := f(a, g(a)); END;",
         })
      RunSQL(script);
  }
};

TEST_F(ProceduralTest, SessionVariables) {
  RunSQL(u"@total := 5");
  EXPECT_EQ(Variable(u"@total"), u"5");
  EXPECT_EQ(Evaluate(u"@TOTAL + 1"), u"6");
  EXPECT_EQ(Evaluate(u"@unset"), u"NULL");
  EXPECT_EQ(Variable(u"@unset"), u"NULL");  // made by the first read
  RunSQL(u"@ := 3");
  EXPECT_EQ(Variable(u"@"), u"3");
  EXPECT_EQ(CodeOf([&] { RunSQL(u"x := 5"); }), 12055);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"RESULT := 5"); }), 12055);
}

TEST_F(ProceduralTest, FunctionsGiveTheirResults) {
  CreateFunctions();
  const std::vector<std::pair<const char16_t*, const char16_t*>> cases = {
      {u"f(2, 3)", u"5"},
      {u"f(@none, 3)", u"NULL"},
      {u"g(3)", u"30"},  // the default of the left-out parameter
      {u"g(3, 2)", u"6"},
      {u"cut(1)", u"abcde"},  // cut to the declared result size
      {u"counter()", u"2"},
      {u"sgn(5) * 10 + sgn(-5)", u"9"},
      {u"nest(2)", u"20"},
      {u"nest(1)", u"0"},
      {u"[f]]g](4)", u"4"},
      {u"`f`(1, 1)", u"2"},
      {u"caller(2)", u"22"},
      // A quoted literal that names a function stays text.
      {u"'f'", u"f"},
      {u"\"cut\"", u"cut"},
  };
  for (const auto& [expression, expected] : cases)
    EXPECT_EQ(Evaluate(expression), expected) << rtl::WideToUtf8(expression);
}

TEST_F(ProceduralTest, BlocksAndConditionsInAScript) {
  RunSQL(u"BEGIN BEGIN @x := 1; END; @y := 2; END");
  EXPECT_EQ(Variable(u"@x"), u"1");
  EXPECT_EQ(Variable(u"@y"), u"2");
  RunSQL(u"@a := 0; IF @a > 0 THEN @b := 1 ELSE @b := 2");
  EXPECT_EQ(Variable(u"@b"), u"2");
  RunSQL(u"IF @a = 0 THEN BEGIN @c := 'then'; END ELSE BEGIN @c := 'else'; END");
  EXPECT_EQ(Variable(u"@c"), u"then");
  // With a ";" before ELSE the IF ends there and ELSE starts nothing.
  EXPECT_EQ(CodeOf([&] { RunSQL(u"IF @a = 0 THEN @d := 1; ELSE @d := 2"); }), 30153);
  EXPECT_EQ(Variable(u"@d"), u"1");
  // A statement that does not end its command would hide the END.
  EXPECT_EQ(CodeOf([&] { RunSQL(u"BEGIN @e := 1 END"); }), 30246);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"IF @a = 0 THEN @e := 1 END"); }), 30246);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"BEGIN @e := 1;"); }), 12245);
  // An IF cut short or without THEN.
  for (const auto& [script, code] : std::vector<std::pair<const char16_t*, int32_t>>{
           {u"IF", 12233}, {u"IF @a = 0 @e := 1", 12234}, {u"IF @a = 0 THEN", 12242}, {u"IF @a = 0 THEN @e := 1 ELSE", 12235}})
    EXPECT_EQ(CodeOf([&] { RunSQL(script); }), code) << rtl::WideToUtf8(script);
}

TEST_F(ProceduralTest, ExecuteRunsProcedures) {
  CreateFunctions();
  RunSQL(u"EXECUTE PROCEDURE p(1)");
  EXPECT_EQ(Variable(u"@p"), u"1");
  EXPECT_EQ(Variable(u"@q"), u"z");
  RunSQL(u"EXECUTE PROCEDURE p(2, 'y')");
  EXPECT_EQ(Variable(u"@q"), u"y");
  EXPECT_EQ(CodeOf([&] { RunSQL(u"EXECUTE FUNCTION f(1, 2)"); }), 12118);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"EXECUTE PROCEDURE p(1, 'a', 3)"); }), 12119);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"EXECUTE PROCEDURE p"); }), 12097);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"EXECUTE PROCEDURE nosuch(1)"); }), 12180);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"EXECUTE PROCEDURE 'p'(1)"); }), 12180);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"EXECUTE PROCEDURE"); }), 12178);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"EXECUTE PROCEDURE 5"); }), 12179);
  // An argument list without its commas.
  EXPECT_EQ(CodeOf([&] { RunSQL(u"EXECUTE PROCEDURE p(1 2)"); }), 12098);
}

TEST_F(ProceduralTest, TheCatalogueStatements) {
  CreateFunctions();
  EXPECT_EQ(CodeOf([&] { RunSQL(u"CREATE FUNCTION F(a: INTEGER): INTEGER; BEGIN END;"); }), 12175);
  RunSQL(u"ALTER FUNCTION f 'CREATE FUNCTION other(a, b: INTEGER): INTEGER; BEGIN RESULT := a - b; END;'");
  EXPECT_EQ(Evaluate(u"f(5, 3)"), u"2");  // the catalogue name stays
  RunSQL(u"ALTER FUNCTION f MODIFY `CREATE FUNCTION f(a, b: INTEGER): INTEGER; BEGIN RESULT := a * b; END;`");
  EXPECT_EQ(Evaluate(u"f(5, 3)"), u"15");
  RunSQL(u"ALTER FUNCTION f RENAME TO h");
  EXPECT_EQ(Evaluate(u"h(5, 3)"), u"15");  // the parsed function answers to its new name
  EXPECT_NE(CodeOf([&] { Evaluate(u"f(5, 3)"); }), 0);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"ALTER FUNCTION h RENAME TO G"); }), 12175);
  EXPECT_EQ(Evaluate(u"g(1)"), u"10");
  EXPECT_EQ(CodeOf([&] { RunSQL(u"ALTER FUNCTION h TO g"); }), 12214);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"ALTER FUNCTION h"); }), 12212);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"ALTER FUNCTION h MODIFY 5"); }), 12228);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"ALTER FUNCTION h RENAME TO 5"); }), 12216);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"ALTER FUNCTION h 'CREATE FUNCTION'"); }), 12207);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"ALTER FUNCTION nosuch RENAME TO x"); }), 12222);
  RunSQL(u"DROP FUNCTION h");
  EXPECT_EQ(Catalog().FindStoredFunction(u"h"), u"");
  EXPECT_EQ(CodeOf([&] { RunSQL(u"DROP FUNCTION h"); }), 12085);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"DROP PROCEDURE"); }), 12165);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"CREATE FUNCTION x: NOSUCH; BEGIN END;"); }), 12103);
  Catalog().CheckInvariants();
}

// A parameterised script is parsed once and re-run with new values: IF
// re-binds its branches too, EXECUTE finds its procedure anew each run, and
// CREATE makes its function again from its text.
TEST_F(ProceduralTest, ReRunsOfAParameterisedScript) {
  rtl::TParams datasetParams;  // as a query component hands them on
  datasetParams.CreateParam(rtl::ftInteger, u"x", rtl::ptInput);
  TADLLocalSQLProcessor processor(nullptr, false);
  Session.SetDatabaseParams(processor.DefaultDatabaseParams());
  processor.DefaultDatabaseParams().Params = &datasetParams;
  processor.SQLParams().AddCreated()->SetName(u"x");
  processor.SQLParams().GetValue(0)->SetAsInteger(5);
  processor.PrepareStatement(
      u"CREATE PROCEDURE q(a: INTEGER); BEGIN @q := a * 2; END;\n"
      u"EXECUTE PROCEDURE q(:x);\n"
      u"IF :x > 0 THEN @sign := :x ELSE @sign := 0 - :x;\n"
      u"DROP PROCEDURE q");
  processor.ExecuteQuery();
  EXPECT_EQ(Variable(u"@q"), u"10");
  EXPECT_EQ(Variable(u"@sign"), u"5");
  processor.SQLParams().GetValue(0)->SetAsInteger(-7);
  processor.ExecuteQuery();
  EXPECT_EQ(Variable(u"@q"), u"-14");
  EXPECT_EQ(Variable(u"@sign"), u"7");

  TADLLocalSQLProcessor execute(nullptr, false);
  Session.SetDatabaseParams(execute.DefaultDatabaseParams());
  execute.SQLParams().AddCreated()->SetName(u"x");
  execute.SQLParams().GetValue(0)->SetAsInteger(1);
  RunSQL(u"CREATE PROCEDURE r(a: INTEGER); BEGIN @r := a; END;");
  execute.PrepareStatement(u"EXECUTE PROCEDURE r(:x)");
  execute.ExecuteQuery();
  EXPECT_EQ(Variable(u"@r"), u"1");
  RunSQL(u"DROP PROCEDURE r");
  RunSQL(u"CREATE PROCEDURE r(a: INTEGER); BEGIN @r := a + 100; END;");
  execute.ExecuteQuery();
  EXPECT_EQ(Variable(u"@r"), u"101");
  RunSQL(u"DROP PROCEDURE r");
  EXPECT_EQ(CodeOf([&] { execute.ExecuteQuery(); }), 12182);
}

TEST_F(ProceduralTest, RecursionStopsAtTheNestingLimit) {
  RunSQL(u"CREATE FUNCTION r(n: INTEGER): INTEGER; BEGIN RESULT := n; END;");
  RunSQL(u"ALTER FUNCTION r 'CREATE FUNCTION r(n: INTEGER): INTEGER; BEGIN RESULT := r(n + 1); END;'");
  EXPECT_EQ(CodeOf([&] { Evaluate(u"r(1)"); }), 12045);
  // The session still runs calls afterwards.
  RunSQL(u"ALTER FUNCTION r 'CREATE FUNCTION r(n: INTEGER): INTEGER; BEGIN RESULT := n * 2; END;'");
  EXPECT_EQ(Evaluate(u"r(4)"), u"8");
}

// A CREATE inside a block or an IF keeps its own text, from its CREATE
// through the body's END, which the catalogue parses again.
TEST_F(ProceduralTest, ANestedCreateKeepsItsOwnText) {
  const std::u16string script = u"CREATE FUNCTION succ(a: INTEGER): INTEGER; BEGIN RESULT := a + 1; END;\r\n";
  for (const auto& [before, after] : std::vector<std::pair<std::u16string, std::u16string>>{
           {u"BEGIN\r\n", u"END"}, {u"IF 1 = 1 THEN ", u""}}) {
    SCOPED_TRACE(rtl::WideToUtf8(before));
    RunSQL(before + script + after);
    EXPECT_EQ(Catalog().FindStoredFunction(u"succ"), script);
    EXPECT_EQ(Evaluate(u"succ(1)"), u"2");
    RunSQL(u"DROP FUNCTION succ");
  }
}

// Parsing a call needs the called function's head only, so two functions
// that call each other parse one at a time also when neither is parsed yet
// (after a reload).
TEST_F(ProceduralTest, FunctionsCallingEachOtherRunAfterAReload) {
  RunSQL(u"CREATE FUNCTION g(n: INTEGER): INTEGER; BEGIN RESULT := 0; END;");
  RunSQL(u"CREATE FUNCTION f(n: INTEGER): INTEGER; BEGIN IF n > 0 THEN RESULT := g(n - 1) + 1 ELSE RESULT := 0; END;");
  RunSQL(u"ALTER FUNCTION g 'CREATE FUNCTION g(n: INTEGER): INTEGER;"
         u" BEGIN IF n > 0 THEN RESULT := f(n - 1) + 10 ELSE RESULT := 0; END;'");
  EXPECT_EQ(Evaluate(u"f(3)"), u"12");
  TADLMemoryStream stream;
  Catalog().Save(stream, false);
  Catalog().Clear();
  stream.Seek(0, rtl::soBeginning);
  Catalog().Load(stream, false);
  ASSERT_FALSE(Catalog().IsParsed(0));
  ASSERT_FALSE(Catalog().IsParsed(1));
  EXPECT_EQ(Evaluate(u"f(3)"), u"12");
  EXPECT_EQ(Evaluate(u"g(4)"), u"22");
  Catalog().CheckInvariants();
}

// The built-in memory database has its catalogue from the engine's start.
TEST_F(ProceduralTest, TheBuiltInMemoryDatabaseKeepsFunctions) {
  TADLLocalSession memory;
  memory.SetInMemory(true);
  memory.SetDatabaseName("MEMORY");
  memory.SetConnected(true);
  RunSQL(u"CREATE FUNCTION twice(a: INTEGER): INTEGER; BEGIN RESULT := a * 2; END;", &memory);
  RunSQL(u"@r := twice(21)", &memory);
  EXPECT_EQ(memory.SessionVariables()->GetParamByName(u"@r")->AsInteger(), 42);
  RunSQL(u"DROP FUNCTION twice", &memory);
  EXPECT_EQ(memory.FindStoredFunction(u"twice"), u"");
}

}  // namespace
}  // namespace adl
