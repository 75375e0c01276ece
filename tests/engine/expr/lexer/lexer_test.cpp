/*
 * Checks how SQL text is cut into commands and tokens, and how a script with ? marks is rewritten
 * to named parameters. The lexer is driven in a fixed order: GetNextCommand reads a command whole,
 * raising its error if the text is malformed, and only then are the tokens fetched by position.
 * Scan and Dump wrap that loop and turn the outcome into something comparable; Scan stops at the
 * first empty command, while Dump carries on to the end of the script, so one can't stand in for
 * the other. The rewriting tests use Scan too, comparing the tokens before and after the
 * conversion. The tests share no lexer or parameter list.
 */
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
  // A false return ends the loop, and an empty command returns false just as the end of the script
  // does. "SELECT 1;;SELECT 2" therefore yields only the tokens of SELECT 1, which TokenTable
  // expects.
  while (lexer.GetNextCommand()) {
    // The separator goes in front of a later command, not behind a finished one, so a script
    // ending in ";" gets no trailing "|" entry.
    if (!first) result.emplace_back(tktNone, u"|");
    first = false;
    TToken token;
    // GetNextCommand leaves the position on token 0, so the first token has to come from
    // GetCurrentToken; starting with GetNextToken would skip it.
    for (bool ok = lexer.GetCurrentToken(token); ok; ok = lexer.GetNextToken(token))
      result.emplace_back(token.TokenType, token.Text);
  }
  return result;
}

// Both sides of a comparison go through this, so a failure prints readable token lists. The type
// name is part of the text because the text alone is ambiguous: the word x and the literal 'x'
// both hold "x" and differ only in type.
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

// The table pins down where a word ends. A "|" or "<" breaks a word, but "&" does not: a||b gives
// three tokens and a&&b one, and blanks are needed to make && an operator. A semicolon inside
// parentheses does not end the command; it is dropped and the text around it joins up, so (a;b)
// holds the single word ab. A colon makes a parameter before a name, a quote or a backquote, but
// before a bracket it becomes part of the bracketed text, as in :[p].
TEST(Lexer, TokenTable) {
  // Hexadecimal literals are stored as decimal text. Their type still depends on the digits: 0x1E
  // is 1*16+14 = 30 but is marked tktFloat because of its E, while 0x1F is tktInt. Sixteen F
  // digits set all 64 bits, hence -1. With a 1 in front, that digit's shift of 64 wraps to 0, so
  // it adds just 1 to -1 and the result is 0.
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

// Everything a caller reads of a script's commands: each token's type,
// reserved word, parameter mark, text, line, column and offset, a "|"
// between commands, and the error that ends the script if any. Long texts
// show their length and ends.
std::string Dump(std::u16string_view sql, TADLSQLParams* params = nullptr) {
  // Declared outside the try block so that whatever was collected before an error is kept in front
  // of the error text.
  std::string text;
  try {
    TADLLexer lexer(sql, params);
    for (;;) {
      // False has two meanings here, and EndOfScript tells them apart: either the script is used
      // up, or an empty command was met and the loop must go on. For "x=1;;SELECT 2" this writes
      // "blank" and then still shows SELECT 2.
      if (!lexer.GetNextCommand()) {
        if (lexer.EndOfScript()) break;
        text += "blank ";
        continue;
      }
      for (const TToken& t : lexer.CurrentCommand().Tokens) {
        const std::u16string_view whole = t.Text;
        std::string shown;
        // Converts one UTF-16 unit at a time, so that line breaks can be written as \r and \n.
        // This works for characters that fit in one unit, as those in the scripts below do.
        for (const char16_t c : whole.size() <= 40 ? whole : whole.substr(0, 8))
          shown += c == u'\r' ? "\\r" : c == u'\n' ? "\\n" : rtl::WideToUtf8(std::u16string_view(&c, 1));
        // A text of more than 40 characters shows its first 8, its length and its last 8, which
        // keeps the expected strings short yet still catches a lost or added character.
        if (whole.size() > 40)
          shown += "~" + std::to_string(whole.size()) + "~" + rtl::WideToUtf8(whole.substr(whole.size() - 8));
        // The layout is type/reserved word/parameter mark:text@line,column,offset. Lines and
        // columns count from 1, the offset from 0 at the start of the script. A parameter with a
        // value object adds "=" and the value, so a bare "=" means the object is there but holds
        // nothing to show.
        text += std::to_string(t.TokenType) + "/" + std::to_string(t.ReservedWord) + "/" + std::to_string(t.Parameter) +
                ":" + shown + "@" + std::to_string(t.LineNum) + "," + std::to_string(t.ColumnNum) + "," +
                std::to_string(t.Position) + (t.ParamValue != nullptr ? "=" + rtl::WideToUtf8(t.ParamValue->AsWideString()) : "") + " ";
      }
      text += "| ";
    }
    text += "end";
  } catch (const EADLException& e) {
    // Takes the place of the closing "end". A malformed command shows none of its tokens, since
    // the error is raised while GetNextCommand is still reading it: "SELECT a)" gives the error
    // alone, without SELECT or a.
    text += "E" + std::to_string(e.NativeError()) + ":" + rtl::WideToUtf8(e.Message());
  }
  return text;
}

// Scripts of the kinds the program and its users send, read exactly as
// before the word and string runs were read whole.
TEST(Lexer, ScriptsReadAsBefore) {
  // The token's text has 5000 + 1 + 3000 = 8001 characters, as the doubled quote counts once. In
  // the script the literal takes 8004 characters with its delimiters, so starting at column 27 it
  // puts the blank at 8031 and the following AND at 8032.
  const std::u16string longLiteral = u"'" + std::u16string(5000, u'w') + u"''" + std::u16string(3000, u'\u00e4') + u"'";
  // Entry i belongs to entry i of the expected array below; a script added, removed or moved here
  // needs the same change there.
  const std::u16string cases[] = {
      u"INSERT INTO Knowledge (KL_Name, KL_KEY) VALUES ('It''s', 'K1');\r\nDELETE FROM Knowledge WHERE KL_KEY = 'K1'",
      u"UPDATE t SET a = 'line one\r\nline ''two''\nthree', b=b+1 WHERE c<>'x' ; SELECT * FROM t",
      u"SELECT a -- a comment; with a semicolon\n, b // another\r\nFROM t /* block\n; */ WHERE x=1;;SELECT 2",
      u"SELECT a/*x*/b FROM t-- tail",
      u"SELECT 1 /* never closed",
      u"SELECT 'never closed\nover lines",
      u"SELECT \"a\"\"b\", `c``d`, [e]]f] FROM \"t\"\"x\"",
      u"SELECT * FROM t WHERE a = :p AND b = : q AND c = :'quoted name' AND d := 1",
      u"SELECT Größe, 'Ärger über Öl', 名前 FROM Tabelle_ü WHERE näme LIKE 'ß%'",
      u"SELECT 1.5e-3, 2E+7, $FF, 0x10, .25, 7.a, x.y, t.[z], a.5 FROM t",
      u"SELECT a<=b, c>=d, e<>f, g!=h, i==j, k||l, m&&n, o<<p, ~q, !r FROM t",
      u"SELECT f(a;b), g((1),(2)) FROM t ; ; SELECT 3",
      u"SELECT name_with_underscore1, _x, x$y, a'b'c, CamelCase FROM verylongtablenamethatgoesonandon",
      u"SELECT a)",
      u"SELECT (a",
      u"SELECT 12q",
      u"SELECT :",
      u"  \r\n\t ",
      u"SELECT a;  \r\n",
      u"SELECT x FROM t WHERE y = " + longLiteral + u" AND z = 1",
  };
  const std::string expected[] = {
      "6/110/0:INSERT@1,1,0 6/115/0:INTO@1,8,7 1/379/0:Knowledge@1,13,12 8/379/0:(@1,23,22 1/379/0:KL_Name@1,24,23 10/379/0:,@1,31,30 1/379/0:KL_KEY@1,33,32 9/379/0:)@1,39,38 6/224/0:VALUES@1,41,40 8/379/0:(@1,48,47 2/379/0:It's@1,49,48 10/379/0:,@1,56,55 2/379/0:K1@1,58,57 9/379/0:)@1,62,61 | 6/62/0:DELETE@2,1,65 6/90/0:FROM@2,8,72 1/379/0:Knowledge@2,13,77 6/230/0:WHERE@2,23,87 1/379/0:KL_KEY@2,29,93 1/379/0:=@2,36,100 2/379/0:K1@2,38,102 | end",
      "6/218/0:UPDATE@1,1,0 1/379/0:t@1,8,7 6/187/0:SET@1,10,9 1/379/0:a@1,14,13 1/379/0:=@1,16,15 2/379/0:line one\\r\\nline 'two'\\nthree@1,18,17 10/379/0:,@3,7,47 1/379/0:b@3,9,49 1/379/0:=@3,10,50 1/379/0:b@3,11,51 1/379/0:+@3,12,52 4/379/0:1@3,13,53 6/230/0:WHERE@3,15,55 1/379/0:c@3,21,61 1/379/0:<>@3,22,62 2/379/0:x@3,24,64 | 6/184/0:SELECT@3,2,70 1/379/0:*@3,9,77 6/90/0:FROM@3,11,79 1/379/0:t@3,16,84 | end",
      "6/184/0:SELECT@1,1,0 1/379/0:a@1,8,7 10/379/0:,@2,1,40 1/379/0:b@2,3,42 6/90/0:FROM@3,1,56 1/379/0:t@3,6,61 6/230/0:WHERE@4,6,77 1/379/0:x@4,12,83 1/379/0:=@4,13,84 4/379/0:1@4,14,85 | blank 6/184/0:SELECT@4,1,88 4/379/0:2@4,8,95 | end",
      "6/184/0:SELECT@1,1,0 1/379/0:a@1,8,7 1/379/0:b@1,14,13 6/90/0:FROM@1,16,15 1/379/0:t@1,21,20 | end",
      "6/184/0:SELECT@1,1,0 4/379/0:1@1,8,7 | end",
      "E30061:Unterminated string at line 1, column 8 - Native error: 30061",
      "6/184/0:SELECT@1,1,0 2/379/0:a\"b@1,8,7 10/379/0:,@1,14,13 12/379/0:c`d@1,16,15 10/379/0:,@1,22,21 3/379/0:e]f@1,24,23 6/90/0:FROM@1,31,30 2/379/0:t\"x@1,36,35 | end",
      "6/184/0:SELECT@1,1,0 1/379/0:*@1,8,7 6/90/0:FROM@1,10,9 1/379/0:t@1,15,14 6/230/0:WHERE@1,17,16 1/379/0:a@1,23,22 1/379/0:=@1,25,24 7/379/1:p@1,27,26=42 6/6/0:AND@1,30,29 1/379/0:b@1,34,33 1/379/0:=@1,36,35 7/379/1:q@1,38,37= 6/6/0:AND@1,42,41 1/379/0:c@1,46,45 1/379/0:=@1,48,47 7/379/1:quoted name@1,50,49= 6/6/0:AND@1,65,64 1/379/0:d@1,69,68 13/379/0::=@1,71,70 4/379/0:1@1,74,73 | end",
      "6/184/0:SELECT@1,1,0 1/379/0:Größe@1,8,7 10/379/0:,@1,13,12 2/379/0:Ärger über Öl@1,15,14 10/379/0:,@1,30,29 1/379/0:名前@1,32,31 6/90/0:FROM@1,35,34 1/379/0:Tabelle_ü@1,40,39 6/230/0:WHERE@1,50,49 1/379/0:näme@1,56,55 6/126/0:LIKE@1,61,60 2/379/0:ß%@1,66,65 | end",
      "6/184/0:SELECT@1,1,0 5/379/0:1.5e-3@1,8,7 10/379/0:,@1,14,13 5/379/0:2E+7@1,16,15 10/379/0:,@1,20,19 4/379/0:255@1,22,21 10/379/0:,@1,25,24 4/379/0:16@1,27,26 10/379/0:,@1,31,30 5/379/0:.25@1,33,32 10/379/0:,@1,36,35 5/379/0:7.a@1,38,37 10/379/0:,@1,41,40 1/379/0:x@1,43,42 11/379/0:.@1,44,43 1/379/0:y@1,45,44 10/379/0:,@1,46,45 1/379/0:t@1,48,47 11/379/0:.@1,49,48 3/379/0:z@1,50,49 10/379/0:,@1,53,52 1/379/0:a@1,55,54 5/379/0:.5@1,56,55 6/90/0:FROM@1,59,58 1/379/0:t@1,64,63 | end",
      "6/184/0:SELECT@1,1,0 1/379/0:a@1,8,7 1/379/0:<=@1,9,8 1/379/0:b@1,11,10 10/379/0:,@1,12,11 1/379/0:c@1,14,13 1/379/0:>=@1,15,14 1/379/0:d@1,17,16 10/379/0:,@1,18,17 1/379/0:e@1,20,19 1/379/0:<>@1,21,20 1/379/0:f@1,23,22 10/379/0:,@1,24,23 1/379/0:g!@1,26,25 1/379/0:=@1,28,27 1/379/0:h@1,29,28 10/379/0:,@1,30,29 1/379/0:i@1,32,31 1/379/0:==@1,33,32 1/379/0:j@1,35,34 10/379/0:,@1,36,35 1/379/0:k@1,38,37 1/379/0:||@1,39,38 1/379/0:l@1,41,40 10/379/0:,@1,42,41 1/379/0:m&&n@1,44,43 10/379/0:,@1,48,47 1/379/0:o@1,50,49 1/379/0:<<@1,51,50 1/379/0:p@1,53,52 10/379/0:,@1,54,53 1/379/0:~@1,56,55 1/379/0:q@1,57,56 10/379/0:,@1,58,57 1/379/0:!@1,60,59 1/379/0:r@1,61,60 6/90/0:FROM@1,63,62 1/379/0:t@1,68,67 | end",
      "6/184/0:SELECT@1,1,0 1/379/0:f@1,8,7 8/379/0:(@1,9,8 1/379/0:ab@1,10,9 9/379/0:)@1,13,12 10/379/0:,@1,14,13 1/379/0:g@1,16,15 8/379/0:(@1,17,16 8/379/0:(@1,18,17 4/379/0:1@1,19,18 9/379/0:)@1,20,19 10/379/0:,@1,21,20 8/379/0:(@1,22,21 4/379/0:2@1,23,22 9/379/0:)@1,24,23 9/379/0:)@1,25,24 6/90/0:FROM@1,27,26 1/379/0:t@1,32,31 | blank 6/184/0:SELECT@1,2,37 4/379/0:3@1,9,44 | end",
      "6/184/0:SELECT@1,1,0 1/379/0:name_with_underscore1@1,8,7 10/379/0:,@1,29,28 1/379/0:_x@1,31,30 10/379/0:,@1,33,32 1/379/0:x$y@1,35,34 10/379/0:,@1,38,37 1/379/0:a'b'c@1,40,39 10/379/0:,@1,45,44 1/379/0:CamelCase@1,47,46 6/90/0:FROM@1,57,56 1/379/0:verylongtablenamethatgoesonandon@1,62,61 | end",
      "E30060:Unexpected symbol ')' found at line 1, column 9 - Native error: 30060",
      "E30059:Missing symbol ')' at line 1, column 8 - Native error: 30059",
      "E30062:Invalid numeric symbol 'q' at line 1, column 10 - Native error: 30062",
      "6/184/0:SELECT@1,1,0 7/379/1:@1,8,7= | end",
      "end",
      "6/184/0:SELECT@1,1,0 1/379/0:a@1,8,7 | end",
      "6/184/0:SELECT@1,1,0 1/379/0:x@1,8,7 6/90/0:FROM@1,10,9 1/379/0:t@1,15,14 6/230/0:WHERE@1,17,16 1/379/0:y@1,23,22 1/379/0:=@1,25,24 2/379/0:wwwwwwww~8001~ääääääää@1,27,26 6/6/0:AND@1,8032,8031 1/379/0:z@1,8036,8035 1/379/0:=@1,8038,8037 4/379/0:1@1,8040,8039 | end",
  };
  // The list holds one parameter, named P in upper case, yet :p finds it and shows "=42", so the
  // lookup ignores case. The others, such as q and "quoted name", are not in the list and show an
  // empty value.
  TADLSQLParams params;
  TADLSQLParam* p = params.AddCreated();
  p->SetName(u"P");
  p->SetAsInteger(42);
  // The loop runs over the expected entries and indexes the scripts with the same number, so
  // unequal lengths have to stop the test before it starts.
  ASSERT_EQ(std::size(cases), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(Dump(cases[i], &params), expected[i]) << i;
}

TEST(Lexer, ReservedWordsCarryTheirNumber) {
  TADLLexer lexer(u"Select x FROM t", nullptr);
  ASSERT_TRUE(lexer.GetNextCommand());
  TToken token;
  ASSERT_TRUE(lexer.GetCurrentToken(token));
  EXPECT_TRUE(IsReservedWord(token, rwSELECT));
  // Asking for rwNone matches a token that is any reserved word; it does not mean "not reserved".
  // A plain name is recognised by its ReservedWord field being rwNone, as the next token shows.
  EXPECT_TRUE(IsReservedWord(token, rwNone));
  lexer.GetNextToken(token);
  EXPECT_EQ(token.ReservedWord, rwNone);
  EXPECT_TRUE(IsNameToken(token));
  lexer.GetNextToken(token);
  EXPECT_TRUE(IsReservedWord(token, rwFROM));
}

TEST(Lexer, ErrorsNameTheirPosition) {
  // A missing parenthesis is reported at the last "(" read, even if that one was closed: in the
  // fourth script (c) is complete, but its position 2,2 is named. Letters a to f are accepted
  // inside a number, which is why 12abc passes in TokenTable while 12g fails here. Only a
  // lower-case x introduces a hexadecimal number, so 0X1F stops at the X in column 2.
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
    // Only the start is compared, because the message goes on with " - Native error: " and the
    // code, as the Dump results show in full.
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
  // A failed GetNextCommand leaves an empty current command behind, not the tokens of the one
  // before.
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
  // On the second line, y is at column 1, the closing quote at 2 and the blank at 3, so z is at 4.
  EXPECT_EQ(token.ColumnNum, 4);
}

TEST(Lexer, ParametersTakeCopiesOfTheirValues) {
  TADLSQLParams params;
  TADLSQLParam* p = params.AddCreated();
  p->SetName(u"P");
  p->SetAsInteger(42);
  // Tokens are numbered from 0: :p is 0, + is 1 and :missing is 2.
  TADLLexer lexer(u":p + :missing", &params);
  ASSERT_TRUE(lexer.GetNextCommand());
  TToken token;
  lexer.GetCurrentToken(token);
  ASSERT_NE(token.ParamValue, nullptr);
  EXPECT_EQ(token.ParamValue->AsInteger(), 42);
  // The value was copied when the command was read, so a change to the list afterwards does not
  // reach the tokens already made.
  p->SetAsInteger(7);
  EXPECT_EQ(token.ParamValue->AsInteger(), 42);
  lexer.SetCurrentTokenNo(2, token);
  ASSERT_NE(token.ParamValue, nullptr);
  // With a list given, an unknown name still gets a value object, a NULL of unknown type. Code can
  // thus tell it from a lexer without any list, whose parameters have a null ParamValue, as
  // checked below.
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
  // Each count makes 2 * count - 1 tokens from as many characters: 13, 79 and 599.
  for (const int count : {7, 40, 300}) {
    std::u16string sql;
    TTokens expected;
    for (int i = 0; i < count; ++i) {
      // The digits run in a cycle of ten, so a token lost or swapped shows up in the comparison,
      // which a row of equal digits would hide.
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
  // Looks ahead without moving: b is returned while the position stays at 0.
  ASSERT_TRUE(lexer.LookNextToken(token));
  EXPECT_EQ(token.Text, u"b");
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 0);
  EXPECT_TRUE(lexer.GetNextToken(token));
  EXPECT_TRUE(lexer.GetNextToken(token));
  EXPECT_EQ(token.Text, u"c");
  // Stepping past the last token clears the token to tktNone and leaves the position at 3, one
  // beyond c, not on c. SetCurrentTokenNo can still move back from there.
  EXPECT_FALSE(lexer.GetNextToken(token));
  EXPECT_EQ(token.TokenType, tktNone);
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 3);
  EXPECT_TRUE(lexer.SetCurrentTokenNo(1, token));
  EXPECT_EQ(token.Text, u"b");
  // The position was 1, which no longer exists once the command is cut to one token, so it is
  // pulled back to 0.
  lexer.SetNumTokensInCurrentCommand(1);
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 0);
  EXPECT_FALSE(lexer.LookNextToken(token));
}

TEST(Lexer, BooleanOperators) {
  // NOT alone does not decide the matter; the word after it is looked at, so NOT LIKE counts and
  // NOT x does not. Quoting makes no difference here: '=' in quotes is accepted, in contrast to
  // IsSymbolToken, which the next test shows refusing a quoted "<".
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

// Saving covers the text read between the start and stop calls. The first piece takes in the
// semicolon and the whole line break after it, but not the two blanks before SELECT 2. Stopping
// also switches saving off, so a second stop in a row returns an empty text.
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
  // The script is used up and no command is read before the stop, so there is nothing to return.
  lexer.StartSaveScript();
  EXPECT_EQ(lexer.StopSaveScript(false), u"");
}

TEST(ConvertQuestionMarkParams, NumbersThePositionalParameters) {
  // One result string serves all three calls, so each must replace what the call before it left
  // there.
  std::u16string result;
  ConvertQuestionMarkParams(u"SELECT * FROM t WHERE a = ? AND b = ?", result);
  EXPECT_EQ(result, u"SELECT * FROM t WHERE a = :ADL_MS_Param0 AND b = :ADL_MS_Param1 ; ");

  // A question mark inside a literal is no parameter. With nothing to number, the script comes
  // back unchanged, its comment included and no " ; " added.
  ConvertQuestionMarkParams(u"SELECT 'is it ?' -- keep\n FROM t", result);
  EXPECT_EQ(result, u"SELECT 'is it ?' -- keep\n FROM t");

  // One real ? is enough for the script to be rebuilt from its tokens, which changes its spelling:
  // 'It''s' comes back in double quotes, :p gets backquotes and " ; " is added at the end. Named
  // parameters use up no number, so the two marks around :p become 0 and 1.
  ConvertQuestionMarkParams(u"x = ? AND y = 'It''s' AND `a``b` = :p AND [c] = ?", result);
  EXPECT_EQ(result, u"x = :ADL_MS_Param0 AND y = \"It's\" AND `a``b` = :`p` AND [c] = :ADL_MS_Param1 ; ");
}

// A name written back in brackets keeps its inner ']' doubled, so the
// rebuilt script reads back as the same tokens: a hostile name stays a name.
// Hexadecimal literals held as negative numbers stay one number each.
TEST(ConvertQuestionMarkParams, HostileNamesRoundTrip) {
  // Each script contains a ?, without which it would be handed back as it is and the rebuilding
  // would not be tested. In the last one, $FFFFFFFFFFFFFFFF is held as -1; written back in that
  // form it would read as two tokens, "-" and "1".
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
    // The " ; " added by the conversion leaves no trace here, since Scan stops at the empty rest
    // behind it.
    const TTokens rebuilt = Scan(converted);
    int counter = 0;
    for (auto& [type, text] : original) {
      // Brings the tokens of the input to the form the conversion should give, numbering the marks
      // from 0 in their order. The type check matters: a ? within quotes is a different token type
      // and must stay as it is.
      if (type == tktString && text == u"?") {
        type = tktParameter;
        const std::string number = std::to_string(counter++);
        text = u"ADL_MS_Param" + std::u16string(number.begin(), number.end());
      }
    }
    EXPECT_EQ(Show(rebuilt), Show(original)) << rtl::WideToUtf8(converted);
  }
}

// Each digit adds four bits and both letter cases count alike: 1F is 1*16+15 = 31. In 1G the G
// still takes up a place, so the result is 1*16+0 = 16, not 1. An 8 followed by fifteen zeros sets
// only the top bit, which is the smallest signed value.
TEST(HexStrToInt64, AccumulatesModulo64) {
  EXPECT_EQ(HexStrToInt64(u"1F"), 31);
  EXPECT_EQ(HexStrToInt64(u"ff"), 255);
  EXPECT_EQ(HexStrToInt64(u"1G"), 16);  // other characters count 0
  EXPECT_EQ(HexStrToInt64(u""), 0);
  EXPECT_EQ(HexStrToInt64(u"8000000000000000"), INT64_MIN);
}

}  // namespace
}  // namespace adl
