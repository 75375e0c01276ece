#include "engine/expr/lexer/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/value/sql_params.h"
#include "engine/core/value/variant.h"
#include "engine/expr/lexer/token_text.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using TTokens = std::vector<std::pair<TTokenType, std::u16string>>;

// The tokens of every command of a script, commands separated by a
// tktNone entry with the text "|".
TTokens Scan(std::u16string_view sql, TADLSQLParams* params = nullptr) {
  TADLLexer lexer(sql, params);
  TTokens result;
  bool first = true;
  while (lexer.GetNextCommand()) {
    if (!first) result.emplace_back(tktNone, u"|");
    first = false;
    TToken token;
    for (bool ok = lexer.GetCurrentToken(token); ok; ok = lexer.GetNextToken(token))
      result.emplace_back(token.TokenType, token.Text);
  }
  return result;
}

std::string Show(const TTokens& tokens) {
  std::string text;
  for (const auto& [type, value] : tokens)
    text += rtl::WideToUtf8(TokenTypeNames[type]) + ":" + rtl::WideToUtf8(value) + " ";
  return text;
}

struct TScanCase {
  std::u16string_view Sql;
  TTokens Expected;
};

TEST(Lexer, TokenTable) {
  const TScanCase cases[] = {
      {u"a != b", {{tktString, u"a"}, {tktString, u"!="}, {tktString, u"b"}}},
      {u"x==1", {{tktString, u"x"}, {tktString, u"=="}, {tktInt, u"1"}}},
      {u"a<>b", {{tktString, u"a"}, {tktString, u"<>"}, {tktString, u"b"}}},
      {u"a<=b>=c", {{tktString, u"a"}, {tktString, u"<="}, {tktString, u"b"}, {tktString, u">="}, {tktString, u"c"}}},
      {u"a<<2", {{tktString, u"a"}, {tktString, u"<<"}, {tktInt, u"2"}}},
      {u"a&&b", {{tktString, u"a&&b"}}},
      {u"a && b", {{tktString, u"a"}, {tktString, u"&&"}, {tktString, u"b"}}},
      {u"a||b", {{tktString, u"a"}, {tktString, u"||"}, {tktString, u"b"}}},
      {u"1e+5", {{tktFloat, u"1e+5"}}},
      {u"1+5", {{tktInt, u"1"}, {tktString, u"+"}, {tktInt, u"5"}}},
      {u"a-1", {{tktString, u"a"}, {tktString, u"-"}, {tktInt, u"1"}}},
      {u".5", {{tktFloat, u".5"}}},
      {u"1.2.3", {{tktFloat, u"1.2.3"}}},
      {u"$1F", {{tktInt, u"31"}}},
      {u"0x1F", {{tktInt, u"31"}}},
      {u"0x1E", {{tktFloat, u"30"}}},
      {u"$FFFFFFFFFFFFFFFF", {{tktInt, u"-1"}}},
      {u"$1FFFFFFFFFFFFFFFF", {{tktInt, u"0"}}},  // the shift wraps modulo 64
      {u"$", {{tktInt, u"0"}}},
      {u"12abc", {{tktInt, u"12abc"}}},
      {u"'It''s'", {{tktQuotedString, u"It's"}}},
      {u"\"a\"\"b\"", {{tktQuotedString, u"a\"b"}}},
      {u"`a``b`", {{tktBackQuotedString, u"a`b"}}},
      {u"[a]]b]", {{tktBracketedString, u"a]b"}}},
      {u"'x;\ny'", {{tktQuotedString, u"x;\ny"}}},
      {u"(a;b)", {{tktLeftParenthesis, u"("}, {tktString, u"ab"}, {tktRightParenthesis, u")"}}},
      {u"f(1,2)", {{tktString, u"f"}, {tktLeftParenthesis, u"("}, {tktInt, u"1"}, {tktComma, u","}, {tktInt, u"2"},
                   {tktRightParenthesis, u")"}}},
      {u"t.year", {{tktString, u"t"}, {tktDot, u"."}, {tktReservedWord, u"year"}}},
      {u"t.[year]", {{tktString, u"t"}, {tktDot, u"."}, {tktBracketedString, u"year"}}},
      {u"ABSOLUTE absolute", {{tktString, u"ABSOLUTE"}, {tktString, u"absolute"}}},
      {u"select", {{tktReservedWord, u"select"}}},
      {u"x := 1", {{tktString, u"x"}, {tktAssign, u":="}, {tktInt, u"1"}}},
      {u":p", {{tktParameter, u"p"}}},
      {u": p", {{tktParameter, u"p"}}},
      {u":'a b'", {{tktParameter, u"a b"}}},
      {u":`q`", {{tktParameter, u"q"}}},
      {u":[p]", {{tktBracketedString, u":p"}}},
      {u"a:", {{tktString, u"a"}, {tktParameter, u""}}},
      {u"~x", {{tktString, u"~"}, {tktString, u"x"}}},
      {u"!x", {{tktString, u"!"}, {tktString, u"x"}}},
      // Comments separate tokens.
      {u"a--x\nb", {{tktString, u"a"}, {tktString, u"b"}}},
      {u"a/*x*/b", {{tktString, u"a"}, {tktString, u"b"}}},
      {u"a//x", {{tktString, u"a"}}},
      {u"a /* open", {{tktString, u"a"}}},
      {u"SELECT 1;;SELECT 2", {{tktReservedWord, u"SELECT"}, {tktInt, u"1"}}},
      {u"a;b", {{tktString, u"a"}, {tktNone, u"|"}, {tktString, u"b"}}},
      {u"a; -- end\n ; ", {{tktString, u"a"}}},
  };
  for (const TScanCase& c : cases) {
    EXPECT_EQ(Show(Scan(c.Sql)), Show(c.Expected)) << rtl::WideToUtf8(c.Sql);
  }
}

TEST(Lexer, ReservedWordsCarryTheirNumber) {
  TADLLexer lexer(u"Select x FROM t", nullptr);
  ASSERT_TRUE(lexer.GetNextCommand());
  TToken token;
  ASSERT_TRUE(lexer.GetCurrentToken(token));
  EXPECT_TRUE(IsReservedWord(token, rwSELECT));
  EXPECT_TRUE(IsReservedWord(token, rwNone));
  lexer.GetNextToken(token);
  EXPECT_EQ(token.ReservedWord, rwNone);
  EXPECT_TRUE(IsNameToken(token));
  lexer.GetNextToken(token);
  EXPECT_TRUE(IsReservedWord(token, rwFROM));
}

TEST(Lexer, ErrorsNameTheirPosition) {
  struct TCase {
    std::u16string_view Sql;
    int32_t Code;
    std::u16string_view Message;
  } cases[] = {
      {u"'abc", 30061, u"Unterminated string at line 1, column 1"},
      {u"x\n  'abc", 30061, u"Unterminated string at line 2, column 3"},
      {u"(a", 30059, u"Missing symbol ')' at line 1, column 1"},
      {u"a and (b or\n (c)", 30059, u"Missing symbol ')' at line 2, column 2"},  // the last '('
      {u"(a\n;b", 30059, u"Missing symbol ')' at line 1, column 1"},
      {u"a)", 30060, u"Unexpected symbol ')' found at line 1, column 2"},
      {u"12g", 30062, u"Invalid numeric symbol 'g' at line 1, column 3"},
      {u"0X1F", 30062, u"Invalid numeric symbol 'X' at line 1, column 2"},
  };
  for (const TCase& c : cases) {
    const EADLException e = test::RaisedBy([&] { Scan(c.Sql); });
    EXPECT_EQ(e.NativeError(), c.Code) << rtl::WideToUtf8(c.Sql);
    EXPECT_EQ(e.Message().substr(0, c.Message.size()), c.Message) << rtl::WideToUtf8(c.Sql);
  }
}

TEST(Lexer, LinesCarryOverCommandsAndColumnsRestart) {
  TADLLexer lexer(u"a\r\n b;\n  c", nullptr);
  TToken token;
  ASSERT_TRUE(lexer.GetNextCommand());
  lexer.GetCurrentToken(token);
  EXPECT_EQ(token.LineNum, 1);
  EXPECT_EQ(token.ColumnNum, 1);
  lexer.GetNextToken(token);
  EXPECT_EQ(token.LineNum, 2);
  EXPECT_EQ(token.ColumnNum, 2);
  ASSERT_TRUE(lexer.GetNextCommand());
  lexer.GetCurrentToken(token);
  EXPECT_EQ(token.LineNum, 3);
  EXPECT_EQ(token.ColumnNum, 3);
  EXPECT_FALSE(lexer.GetNextCommand());
  EXPECT_EQ(lexer.CurrentCommand().NumTokens, 0);
}

// A string literal is read in runs between its delimiters: the lines and
// columns inside it still count for what follows.
TEST(Lexer, ATokenAfterAStringOverLinesKeepsItsPlace) {
  TADLLexer lexer(u"'x''\r\ny' z", nullptr);
  TToken token;
  ASSERT_TRUE(lexer.GetNextCommand());
  lexer.GetCurrentToken(token);
  EXPECT_EQ(token.Text, u"x'\r\ny");
  lexer.GetNextToken(token);
  EXPECT_EQ(token.Text, u"z");
  EXPECT_EQ(token.LineNum, 2);
  EXPECT_EQ(token.ColumnNum, 4);
}

TEST(Lexer, ParametersTakeCopiesOfTheirValues) {
  TADLSQLParams params;
  TADLSQLParam* p = params.AddCreated();
  p->SetName(u"P");
  p->SetAsInteger(42);
  TADLLexer lexer(u":p + :missing", &params);
  ASSERT_TRUE(lexer.GetNextCommand());
  TToken token;
  lexer.GetCurrentToken(token);
  ASSERT_NE(token.ParamValue, nullptr);
  EXPECT_EQ(token.ParamValue->AsInteger(), 42);
  p->SetAsInteger(7);
  EXPECT_EQ(token.ParamValue->AsInteger(), 42);
  lexer.SetCurrentTokenNo(2, token);
  ASSERT_NE(token.ParamValue, nullptr);
  EXPECT_TRUE(token.ParamValue->IsNull());
  EXPECT_EQ(token.ParamValue->DataType(), bftUnknown);

  TADLLexer withoutList(u":p", nullptr);
  ASSERT_TRUE(withoutList.GetNextCommand());
  withoutList.GetCurrentToken(token);
  EXPECT_EQ(token.TokenType, tktParameter);
  EXPECT_EQ(token.ParamValue, nullptr);
}

// The lexer reserves its tokens from the script's length: a dense script
// (one character a token) and a long one outgrow the reserve, and every
// token is kept in order all the same.
TEST(Lexer, ScriptsWithMoreTokensThanReservedKeepThemAll) {
  for (const int count : {7, 40, 300}) {
    std::u16string sql;
    TTokens expected;
    for (int i = 0; i < count; ++i) {
      const std::u16string digit(1, static_cast<char16_t>(u'0' + i % 10));
      if (i > 0) {
        sql += u",";
        expected.emplace_back(tktComma, u",");
      }
      sql += digit;
      expected.emplace_back(tktInt, digit);
    }
    SCOPED_TRACE(count);
    EXPECT_EQ(Show(Scan(sql)), Show(expected));
  }
}

TEST(Lexer, MovingOverTheTokens) {
  TADLLexer lexer(u"a b c", nullptr);
  ASSERT_TRUE(lexer.GetNextCommand());
  TToken token;
  ASSERT_TRUE(lexer.LookNextToken(token));
  EXPECT_EQ(token.Text, u"b");
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 0);
  EXPECT_TRUE(lexer.GetNextToken(token));
  EXPECT_TRUE(lexer.GetNextToken(token));
  EXPECT_EQ(token.Text, u"c");
  EXPECT_FALSE(lexer.GetNextToken(token));
  EXPECT_EQ(token.TokenType, tktNone);
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 3);
  EXPECT_TRUE(lexer.SetCurrentTokenNo(1, token));
  EXPECT_EQ(token.Text, u"b");
  lexer.SetNumTokensInCurrentCommand(1);
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 0);
  EXPECT_FALSE(lexer.LookNextToken(token));
}

TEST(Lexer, BooleanOperators) {
  struct TCase {
    std::u16string_view Sql;
    bool Expected;
  } cases[] = {{u"AND", true}, {u"or", true}, {u"NOT LIKE", true}, {u"NOT x", false}, {u"<>", true},
               {u"!=", true},  {u"==", true}, {u"'='", true},       {u"+", false},    {u"IS", true}};
  for (const TCase& c : cases) {
    TADLLexer lexer(c.Sql, nullptr);
    ASSERT_TRUE(lexer.GetNextCommand());
    EXPECT_EQ(lexer.ADLIsBoooleanOperator(), c.Expected) << rtl::WideToUtf8(c.Sql);
  }
}

TEST(Lexer, SymbolTokensAreNeverQuoted) {
  TADLLexer lexer(u"'<' <", nullptr);
  ASSERT_TRUE(lexer.GetNextCommand());
  TToken token;
  lexer.GetCurrentToken(token);
  EXPECT_FALSE(IsSymbolToken(token, u"<"));
  lexer.GetNextToken(token);
  EXPECT_TRUE(IsSymbolToken(token, u"<"));
  TToken empty;
  empty.TokenType = tktQuotedString;
  EXPECT_TRUE(IsEmptyStringToken(empty));
}

TEST(Lexer, SavedScriptIncludesTheSemicolonAndCR) {
  TADLLexer lexer(u"SELECT 1;\r\n  SELECT 2", nullptr);
  lexer.StartSaveScript();
  EXPECT_TRUE(lexer.SaveScript());
  ASSERT_TRUE(lexer.GetNextCommand());
  EXPECT_EQ(lexer.StopSaveScript(true), u"SELECT 1;\r\n");
  EXPECT_FALSE(lexer.SaveScript());
  EXPECT_EQ(lexer.StopSaveScript(true), u"");
  lexer.StartSaveScript();  // skips the blanks after the ';'
  ASSERT_TRUE(lexer.GetNextCommand());
  EXPECT_EQ(lexer.StopSaveScript(true), u"SELECT 2");
  lexer.StartSaveScript();
  EXPECT_EQ(lexer.StopSaveScript(false), u"");
}

TEST(ConvertQuestionMarkParams, NumbersThePositionalParameters) {
  std::u16string result;
  ConvertQuestionMarkParams(u"SELECT * FROM t WHERE a = ? AND b = ?", result);
  EXPECT_EQ(result, u"SELECT * FROM t WHERE a = :ADL_MS_Param0 AND b = :ADL_MS_Param1 ; ");

  ConvertQuestionMarkParams(u"SELECT 'is it ?' -- keep\n FROM t", result);
  EXPECT_EQ(result, u"SELECT 'is it ?' -- keep\n FROM t");

  ConvertQuestionMarkParams(u"x = ? AND y = 'It''s' AND `a``b` = :p AND [c] = ?", result);
  EXPECT_EQ(result, u"x = :ADL_MS_Param0 AND y = \"It's\" AND `a``b` = :`p` AND [c] = :ADL_MS_Param1 ; ");
}

// A name written back in brackets keeps its inner ']' doubled, so the
// rebuilt script reads back as the same tokens: a hostile name stays a name.
// Hexadecimal literals held as negative numbers stay one number each.
TEST(ConvertQuestionMarkParams, HostileNamesRoundTrip) {
  const std::u16string_view scripts[] = {
      u"SELECT [a]]; DROP TABLE t; --] FROM t WHERE x = ?",
      u"SELECT \"a\"\"; DROP TABLE t\" FROM t WHERE x = ?",
      u"SELECT `a``;DROP` FROM t WHERE x = ? AND y = :`p``;q`",
      u"SELECT $8000000000000000, $FFFFFFFFFFFFFFFF, 0x8000000000000001, $E000000000000000 FROM t WHERE x = ?",
  };
  for (std::u16string_view sql : scripts) {
    std::u16string converted;
    ConvertQuestionMarkParams(sql, converted);
    TTokens original = Scan(sql);
    const TTokens rebuilt = Scan(converted);
    int counter = 0;
    for (auto& [type, text] : original) {
      if (type == tktString && text == u"?") {
        type = tktParameter;
        const std::string number = std::to_string(counter++);
        text = u"ADL_MS_Param" + std::u16string(number.begin(), number.end());
      }
    }
    EXPECT_EQ(Show(rebuilt), Show(original)) << rtl::WideToUtf8(converted);
  }
}

TEST(HexStrToInt64, AccumulatesModulo64) {
  EXPECT_EQ(HexStrToInt64(u"1F"), 31);
  EXPECT_EQ(HexStrToInt64(u"ff"), 255);
  EXPECT_EQ(HexStrToInt64(u"1G"), 16);  // other characters count 0
  EXPECT_EQ(HexStrToInt64(u""), 0);
  EXPECT_EQ(HexStrToInt64(u"8000000000000000"), INT64_MIN);
}

}  // namespace
}  // namespace adl
