// The stored-function script parser: heads, parameter and variable
// declarations, result types and bodies turned into parameter lists, or the
// codes of the scripts it refuses.
#include "engine/sql/functions/function_script_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/value/sql_params.h"
#include "engine/sql/functions/stored_function.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

// One entry of the parameter list as the tests read it.
struct TEntry {
  std::u16string Name;
  TADLBaseFieldType Type;
  bool Null;
  std::u16string Value;
  int32_t MaxStrLen;
  bool operator==(const TEntry&) const = default;
};

std::vector<TEntry> EntriesOf(const TADLStoredFunction& function) {
  std::vector<TEntry> entries;
  for (int32_t i = 0; function.Params() != nullptr && i < function.Params()->Count(); ++i) {
    const TADLSQLParam* p = function.Params()->GetValue(i);
    entries.push_back({p->Name(), p->DataType(), p->IsNull(), p->IsNull() ? u"" : p->AsWideString(), p->MaxStrLen()});
  }
  return entries;
}

// The native code at the end of an error message; 0 for none.
int32_t CodeOfMessage(const std::u16string& message) {
  const std::size_t at = message.rfind(u"Native error: ");
  return at == std::u16string::npos ? 0 : std::stoi(rtl::WideToUtf8(message.substr(at + 14)));
}

struct TParsed {
  const char16_t* Script;
  std::vector<TEntry> Entries;
  int32_t ParamCount;
  TADLBaseFieldType ResultType;
  int32_t ResultSize;
  std::size_t Statements;
};

TEST(FunctionScriptParser, DefinitionsGiveTheirParameterLists) {
  const TEntry a{u"a", bftUnknown, true, u"", 0};
  const std::vector<TParsed> cases = {
      {u"CREATE FUNCTION f(a, b: INTEGER; c: VARCHAR(20) = 'x'): INTEGER;\nBEGIN RESULT := a + b; END;",
       {a, {u"b", bftUnknown, true, u"", 0}, {u"c", bftWideVarchar, false, u"x", 20}, {u"RESULT", bftSignedInt32, true, u"", 0}},
       3, bftSignedInt32, 0, 1},
      // Semicolons split groups inside the parentheses like commas.
      {u"create function f(a: INTEGER; b: INTEGER = 7): integer; begin end;",
       {a, {u"b", bftSignedInt32, false, u"7", 0}, {u"RESULT", bftSignedInt32, true, u"", 0}}, 2, bftSignedInt32, 0, 0},
      {u"CREATE FUNCTION f: INTEGER; BEGIN END;", {{u"RESULT", bftSignedInt32, true, u"", 0}}, 0, bftSignedInt32, 0, 0},
      {u"CREATE FUNCTION f: VARCHAR; BEGIN RESULT := 'a'; END;", {{u"RESULT", bftVarchar, true, u"", 1024}}, 0,
       bftVarchar, 1024, 1},
      {u"CREATE FUNCTION f(): guid; BEGIN END;", {{u"RESULT", bftChar, true, u"", 38}}, 0, bftChar, 38, 0},
      {u"CREATE PROCEDURE p; BEGIN END;", {}, 0, bftUnknown, 0, 0},
      {u"CREATE PROCEDURE p(); VAR x, y: INTEGER; z: FLOAT = 1.5;\nBEGIN x := 1; y := x; END;",
       {{u"x", bftUnknown, true, u"", 0}, {u"y", bftUnknown, true, u"", 0}, {u"z", bftDouble, false, u"1.5", 0}},
       0, bftUnknown, 0, 2},
      // An unknown parameter type is taken as none; names without a colon
      // are dropped.
      {u"CREATE PROCEDURE p(a: NOSUCHTYPE); BEGIN END;", {a}, 1, bftUnknown, 0, 0},
      {u"CREATE PROCEDURE p(a); BEGIN END;", {}, 0, bftUnknown, 0, 0},
      // A bracketed name; a nested block is one statement of the body.
      {u"CREATE PROCEDURE [p q](a: INTEGER); BEGIN BEGIN a := 1; END; a := 2; END;", {a}, 1, bftUnknown, 0, 2},
      {u"CREATE PROCEDURE p(a: INTEGER); BEGIN IF a > 0 THEN a := 1 ELSE a := 2; END;", {a}, 1, bftUnknown, 0, 1},
  };
  for (const TParsed& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Script));
    std::u16string error;
    std::unique_ptr<TADLStoredFunction> function = ParseFunctionScript(nullptr, c.Script, error);
    ASSERT_NE(function, nullptr) << rtl::WideToUtf8(error);
    EXPECT_EQ(EntriesOf(*function), c.Entries);
    EXPECT_EQ(function->ParamCount(), c.ParamCount);
    EXPECT_EQ(function->ResultType(), c.ResultType);
    EXPECT_EQ(function->ResultTypeSize(), c.ResultSize);
    EXPECT_EQ(function->Commands().size(), c.Statements);
  }
}

TEST(FunctionScriptParser, RefusedDefinitionsReturnTheirCode) {
  const std::vector<std::pair<const char16_t*, int32_t>> cases = {
      {u"", 12021},
      {u"SELECT 1", 12023},
      {u"CREATE", 12024},
      {u"CREATE TABLE t", 12025},
      {u"CREATE FUNCTION", 12026},
      {u"CREATE FUNCTION 12", 12027},
      {u"CREATE FUNCTION f x; BEGIN END;", 12028},
      // The lexer refuses a parenthesis the script leaves open.
      {u"CREATE PROCEDURE p(a: INTEGER; BEGIN END;", 30059},
      {u"CREATE PROCEDURE p(a, 5: INTEGER); BEGIN END;", 12030},
      {u"CREATE PROCEDURE p(a: VARCHAR(x)); BEGIN END;", 12034},
      {u"CREATE PROCEDURE p(a: VARCHAR(5 6)); BEGIN END;", 12036},
      {u"CREATE PROCEDURE p(a: INTEGER = b); BEGIN END;", 12039},
      {u"CREATE FUNCTION f: NOSUCHTYPE; BEGIN END;", 12041},
      {u"CREATE FUNCTION f: VARCHAR(x); BEGIN END;", 12042},
      {u"CREATE FUNCTION f: VARCHAR(5) x; BEGIN END;", 12043},
      {u"CREATE FUNCTION f: VARCHAR x; BEGIN END;", 12064},
      {u"CREATE FUNCTION f(a: INTEGER) x y; BEGIN END;", 12061},
      {u"CREATE PROCEDURE p", 12062},
      {u"CREATE PROCEDURE p(); DECLARE x: INTEGER; BEGIN END;", 12044},
      {u"CREATE PROCEDURE p; VAR x: INTEGER; BEGIN END;", 12048},
      {u"CREATE PROCEDURE p; BEGIN;", 12049},
      {u"CREATE PROCEDURE p(a: INTEGER); BEGIN a := 1;", 12052},
      {u"CREATE PROCEDURE p(a, a: INTEGER); BEGIN END;", 12054},
      {u"CREATE PROCEDURE p(a: INTEGER); VAR A: INTEGER; BEGIN END;", 12054},
      {u"CREATE PROCEDURE p; BEGIN x := 1; END;", 12055},
      // A statement must end its command: the END would be lost.
      {u"CREATE PROCEDURE p(x: INTEGER); BEGIN x := 1 END;", 30246},
      {u"CREATE PROCEDURE p; BEGIN CREATE FUNCTION g; BEGIN END; END;", 12113},
      {u"CREATE PROCEDURE p(a: INTEGER); BEGIN IF a > 0 THEN CREATE PROCEDURE g; BEGIN END; END;", 12113},
      {u"CREATE PROCEDURE p(a: INTEGER); BEGIN BEGIN CREATE PROCEDURE g; BEGIN END; END; END;", 12113},
  };
  for (const auto& [script, code] : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(script));
    std::u16string error;
    EXPECT_EQ(ParseFunctionScript(nullptr, script, error), nullptr);
    EXPECT_EQ(CodeOfMessage(error), code) << rtl::WideToUtf8(error);
  }
}

// The head alone: parameters, variables and result as the whole parse
// gives them, no statements, and a body that would not parse is not read;
// a broken head still fails.
TEST(FunctionScriptParser, TheHeadAloneLeavesTheBodyUnread) {
  std::u16string error;
  const std::u16string script = u"CREATE FUNCTION f(a: INTEGER = 1): VARCHAR(4); VAR x: INTEGER; BEGIN nosuch(a); END;";
  EXPECT_EQ(ParseFunctionScript(nullptr, script, error), nullptr);
  const std::unique_ptr<TADLStoredFunction> head = ParseFunctionHead(nullptr, script, error);
  ASSERT_NE(head, nullptr) << rtl::WideToUtf8(error);
  EXPECT_EQ(head->ParamCount(), 1);
  EXPECT_EQ(EntriesOf(*head), (std::vector<TEntry>{{u"a", bftSignedInt32, false, u"1", 0},
                                                   {u"x", bftUnknown, true, u"", 0},
                                                   {u"RESULT", bftVarchar, true, u"", 4}}));
  EXPECT_TRUE(head->Commands().empty());
  EXPECT_EQ(ParseFunctionHead(nullptr, u"CREATE FUNCTION f(a: INTEGER): NOSUCH; BEGIN END;", error), nullptr);
  EXPECT_EQ(CodeOfMessage(error), 12041);
}

}  // namespace
}  // namespace adl
