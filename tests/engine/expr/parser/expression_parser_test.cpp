/*
 * Parses expression texts and compares the resulting tree, printed in prefix form, or the native
 * error code with what is expected. Each parse follows the same path: a lexer over the text,
 * GetNextCommand to make its first command current, an expression, and one of its ParseFor
 * methods, which builds the nodes the expression then owns. Tests that need tables or SQL
 * constructs first register a fake service, and others check where the lexer stops and which type
 * and value a constant receives.
 */
#include "engine/expr/parser/expression_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/services/registry.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/expression/expressions.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/parser/type_names.h"
#include "engine/expr/seams/sql_nodes.h"
#include "rtl/text/code_page.h"
#include "support/fake_expr_tables.h"
#include "support/raised_error.h"
#include "support/stub_cursor.h"
#include "support/tree_printer.h"

namespace adl::test {
namespace {

// The tree of a Boolean expression parsed without cursor or session.
std::string Tree(std::u16string_view text) {
  TADLLexer lexer(text, nullptr);
  // This has to come before parsing, because the parser works from the lexer's current token.
  lexer.GetNextCommand();
  TADLExpression expression(nullptr, nullptr);
  expression.ParseForBooleanExpression(lexer);
  expression.CheckInvariants();
  // The nodes belong to the local expression, so the tree is turned into a string before the
  // function returns.
  return PrintTree(expression.RootExprNode());
}

EADLException ErrorOf(std::u16string_view text) {
  // The tree itself is dropped; only the error raised on the way matters.
  return RaisedBy([&] { Tree(text); });
}

std::string Narrow(const std::u16string& text) { return rtl::WideToAnsi(text); }

TEST(ExpressionParser, PrecedenceAndAssociativity) {
  // Chains of +, AND and OR become one flat node, so a + b + c prints as (+ a b c). Subtraction
  // and division nest to the left, since a - b - c is (a - b) - c and regrouping would change the
  // result.
  struct TCase {
    // Some spellings leave no trace in the tree: a unary plus disappears, and the commas of an IN
    // list may be missing. Equality with NULL or '' turns into a null test, and inequality into
    // its opposite, while 2.5 > NULL remains a comparison.
    std::u16string_view Text;
    // The operator comes first and its operands follow in child order. The word nil marks a text
    // that must fail, not a tree to compare.
    std::string Tree;
  } cases[] = {
      // Runs of rising precedence group from the tightest operator.
      {u"a = b + c * d", "(= a (+ b (* c d)))"},
      {u"a OR b = c + d", "(OR a (= b (+ c d)))"},
      {u"a + b * c", "(+ a (* b c))"},
      {u"a * b + c", "(+ (* a b) c)"},
      {u"a - b - c", "(- (- a b) c)"},
      {u"a / b * c", "(* (/ a b) c)"},
      {u"a + b + c", "(+ a b c)"},
      // AND binds tighter than OR.
      {u"a OR b AND c", "(OR a (AND b c))"},
      {u"a AND b OR c AND d", "(OR (AND a b) (AND c d))"},
      {u"(a OR b) AND c", "(AND (OR a b) c)"},
      {u"a OR (b AND c)", "(OR a (AND b c))"},
      {u"a = 1 AND b = 2 AND c = 3", "(AND (= a 1) (= b 2) (= c 3))"},
      {u"a = 1 or b <> 2 or c >= 3", "(OR (= a 1) (<> b 2) (>= c 3))"},
      // NOT takes the comparison that follows.
      {u"NOT a = 1 AND b = 2", "(AND (NOT (= a 1)) (= b 2))"},
      {u"a AND NOT b OR c", "(OR (AND a (NOT b)) c)"},
      {u"NOT (a = 1 AND b = 2)", "(NOT (AND (= a 1) (= b 2)))"},
      {u"! a", "(NOT a)"},
      // Unary minus and plus take one operand.
      {u"-a * b", "(* (- a) b)"},
      {u"-(a + b) * c", "(* (- (+ a b)) c)"},
      {u"+a - 2", "(- a 2)"},
      {u"a & b | c SHL 2", "(| (& a b) (SHL c 2))"},
      {u"a MOD 3 = 1", "(= (MOD a 3) 1)"},
      // The predicates apply to what precedes them at comparison level.
      {u"x IS NULL AND y", "(AND (IS NULL x) y)"},
      {u"a + b IS NOT NULL", "(IS NOT NULL (+ a b))"},
      {u"x IS UNKNOWN", "(IS NULL x)"},
      {u"x = NULL", "(IS NULL x)"},
      {u"x = ''", "(IS NULL x)"},
      {u"x <> NULL", "(IS NOT NULL x)"},
      {u"x != ''", "(IS NOT NULL x)"},
      {u"x IS TRUE", "(IS TRUE x)"},
      {u"x IS FALSE", "(IS FALSE x)"},
      {u"x IS NOT TRUE", "(NOT (IS TRUE x))"},
      {u"x IS NOT FALSE", "(NOT (IS FALSE x))"},
      // A parenthesised operand takes the IS forms too and nothing is lost.
      {u"(x) IS NULL AND y = 1", "(AND (IS NULL x) (= y 1))"},
      {u"a = (b) IS NULL", "(IS NULL (= a b))"},
      {u"(a = 1) IS NOT TRUE OR b", "(OR (NOT (IS TRUE (= a 1))) b)"},
      {u"x IN (1, 2, 3)", "(IN x 1 2 3)"},
      {u"x IN (1 2)", "(IN x 1 2)"},
      {u"x NOT IN ('a') AND y", "(AND (NOT IN x 'a') y)"},
      {u"x BETWEEN (1 + 1) AND 3", "(BETWEEN x (+ 1 1) 3)"},
      // The bounds are additive expressions; the AND after the upper one
      // is the condition's.
      {u"5 BETWEEN 1 AND b - 8", "(BETWEEN 5 1 (- b 8))"},
      {u"x BETWEEN a * 2 AND b + 1 AND y", "(AND (BETWEEN x (* a 2) (+ b 1)) y)"},
      {u"x NOT BETWEEN a AND b OR c", "(OR (NOT BETWEEN x a b) c)"},
      {u"x LIKE 'a%' ESCAPE '\\'", "(LIKE x 'a%' '\\')"},
      {u"x LIKE 'a' || y AND z", "(AND (LIKE x (|| 'a' y)) z)"},
      {u"x NOT LIKE ('a' + 'b')", "(NOT LIKE x (|| 'a' 'b'))"},
      // "||" between text concatenates, between other operands it is OR.
      {u"'a' || 'b'", "(|| 'a' 'b')"},
      {u"c1 || c2", "(OR c1 c2)"},
      {u"c1 && c2", "(AND c1 c2)"},
      {u"'a' || x || 'b'", "(|| (|| 'a' x) 'b')"},  // x's type is not settled before binding
      {u"LENGTH(s) + 1", "(+ (LENGTH s) 1)"},     // a count is no text
      // Names: a reserved column name needs brackets.
      {u"t.[year] = 1", "(= t.year 1)"},
      {u"`a b` = [c]", "(= a b c)"},
      {u"TRUE", "TRUE"},
      {u"2.5 > NULL", "(> 2.5 NULL)"},
      {u"()", "nil"},
  };
  for (const TCase& c : cases) {
    // An empty pair of parentheses gives no node to print, so the error code is checked and the
    // comparison below is skipped.
    if (c.Tree == "nil") {
      EXPECT_EQ(ErrorOf(c.Text).NativeError(), 12525);
      continue;
    }
    EXPECT_EQ(Tree(c.Text), c.Tree) << Narrow(std::u16string(c.Text));
  }
}

TEST(ExpressionParser, FunctionSyntax) {
  // Several spellings lead to the same node: FROM and FOR or commas in SUBSTRING, CHAR and CHR,
  // POSITION and POS, EXTRACT(YEAR FROM d) and YEAR(d), CONCAT and ||. A change to one form
  // therefore should leave the other's row alone.
  struct TCase {
    std::u16string_view Text;
    // Operand order can differ from the text: DATEADD(MONTH, 1, d) stores the date first and the
    // amount second. Date parts and format strings are not operands, and an unknown date part such
    // as foo still parses. CASE keeps conditions and results in one flat list, with the tested
    // value in front when there is one.
    std::string Tree;
  } cases[] = {
      {u"SUBSTRING(s FROM 2 FOR 3)", "(SUBSTRING s 2 3)"},
      {u"SUBSTRING(s, 2, 3)", "(SUBSTRING s 2 3)"},
      {u"SUBSTRING(s, 2)", "(SUBSTRING s 2)"},
      {u"TRIM(s)", "(TRIM s)"},
      {u"TRIM(LEADING 'x' FROM s)", "(TRIM LEADING 'x' s)"},
      {u"TRIM(BOTH ' ' FROM s)", "(TRIM BOTH ' ' s)"},
      {u"UPPER(s) = LOWER(t)", "(= (UPPER s) (LOWER t))"},
      {u"CHAR(65) || CHR(66)", "(|| (CHR 65) (CHR 66))"},
      {u"CONCAT(a, b)", "(|| a b)"},
      {u"REPEAT(a FROM 3)", "(REPEAT a 3)"},
      {u"REPLACE(a, 'x', 'y')", "(REPLACE a 'x' 'y')"},
      {u"POS('b' IN s)", "(POS 'b' s)"},
      {u"POSITION('b', s)", "(POS 'b' s)"},
      {u"LENGTH(s) > 3", "(> (LENGTH s) 3)"},
      {u"YEAR(d)", "(YEAR d)"},
      {u"EXTRACT(YEAR FROM d)", "(YEAR d)"},
      {u"EXTRACT(MONTH, d)", "(MONTH d)"},
      {u"MSECOND(d)", "(MSECOND d)"},
      {u"DATEADD(MONTH, 1, d)", "(unknown part2 d 1)"},
      {u"DATEADD(foo, 1, d)", "(unknown part9 d 1)"},
      {u"DATEDIFF(DAYOFWEEK, a, b)", "(unknown part3 a b)"},
      {u"TODATE(s, 'dd.mm.yyyy')", "(TODATE s)"},
      {u"TOSTRING(d, 'yyyy')", "(TOSTRING d)"},
      {u"SYSDATE", "(SYSDATE)"},
      {u"CURRENT_DATE", "(CURRENT_DATE)"},
      {u"CAST(x AS VARCHAR(20))", "(CAST STRING x 20)"},
      {u"CAST(x, INTEGER)", "(CAST INTEGER x)"},
      {u"ISNULL(a)", "(ISNULL a)"},
      {u"ISNULL(a, 0)", "(ISNULL a 0)"},
      {u"NULLIF(a, 0)", "(NULLIF a 0)"},
      {u"COALESCE(a, b, 1)", "(COALESCE a b 1)"},
      {u"IFNULL(a b)", "(COALESCE a)"},
      {u"COALESCE(a,, b)", "(COALESCE a b)"},
      {u"CASE WHEN x = 1 THEN 'a' ELSE 'b' END", "(CASE (= x 1) 'a' 'b')"},
      {u"CASE x WHEN 1 THEN 'a' END", "(CASE x 1 'a')"},
      {u"ABS(a) + CEIL(b)", "(+ (ABS a) (CEILING b))"},
      {u"ROUND(a, 2)", "(ROUND a 2)"},
      {u"MOD(a, 2)", "(MOD a 2)"},
      {u"PI", "(PI)"},
      {u"RANDOM", "(RANDOM)"},
      {u"RAND(5)", "(RANDOM 5)"},
      {u"TOBLOB('414243', HEX)", "(TOBLOB)"},
  };
  // Tree parses for a Boolean expression, yet these texts mostly give dates, numbers or strings.
  // The trees still come out, so parsing alone does not insist on a truth value.
  for (const TCase& c : cases) EXPECT_EQ(Tree(c.Text), c.Tree) << Narrow(std::u16string(c.Text));
}

TEST(ExpressionParser, AggregateSyntax) {
  // DISTINCT may stand inside the parentheses or before them. ASC is accepted without showing in
  // the tree, whereas DESC shows. The separator after the comma appears as an operand for
  // GROUP_CONCAT but not for STDEV.
  struct TCase {
    std::u16string_view Text;
    std::string Tree;
  } cases[] = {
      {u"COUNT(*) > 1", "(> (COUNT(*)) 1)"},
      {u"COUNT(x)", "(COUNT x)"},
      {u"COUNT(DISTINCT x)", "(COUNT DISTINCT x)"},
      {u"SUM DISTINCT (a + b)", "(SUM DISTINCT (+ a b))"},
      {u"AVG(ASC x) + MIN(x) - MAX(x)", "(- (+ (AVG x) (MIN x)) (MAX x))"},
      {u"STDDEV(x) + STDEV(x, ';')", "(+ (STDDEV x) (STDDEV x))"},
      {u"GROUP_CONCAT(DISTINCT DESC name, ';')", "(GROUP_CONCAT DISTINCT DESC name ';')"},
      {u"GROUP_CONCAT(name)", "(GROUP_CONCAT name)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Tree(c.Text), c.Tree) << Narrow(std::u16string(c.Text));

  // A missing parenthesis, a missing argument and a surplus one have separate codes, while SUM(x
  // y) and SUM(x, y) fail alike.
  struct TErrorCase {
    std::u16string_view Text;
    int32_t Code;
  } errors[] = {
      {u"COUNT(* x)", 30073}, {u"SUM x", 30074},        {u"SUM()", 30102},
      {u"SUM(x y)", 30075},     {u"SUM(x, y)", 30075},    {u"GROUP_CONCAT(x, )", 11769},
  };
  for (const TErrorCase& c : errors) EXPECT_EQ(ErrorOf(c.Text).NativeError(), c.Code) << Narrow(std::u16string(c.Text));
  // Searching backwards from position 0 can succeed only at the very start, so a result of 0 means
  // the message begins with this text.
  EXPECT_EQ(Narrow(ErrorOf(u"SUM()").Message()).rfind("Argument expected for function 'SUM'", 0), 0u);
}

TEST(ExpressionParser, LastAutoincSyntax) {
  auto tables = std::make_unique<TFakeExprTables>();
  // The reference stays usable after the move below, because the scope then owns the same object.
  TFakeExprTables& fake = *tables;
  fake.Tables[u"T"].Fields = {{u"ID", aftAutoInc}};
  TADLScopedService<TADLExprTableFactory> scope(std::move(tables));
  // The tree and the table the node opened.
  auto parse = [&](std::u16string_view text) {
    TADLLexer lexer(text, nullptr);
    lexer.GetNextCommand();
    TADLExpression expression(nullptr, nullptr);
    // Both names must be set before parsing: the node opens its table while it is built, and these
    // names are the defaults it is given.
    expression.SetSessionName("S1");
    expression.SetDatabaseName("Main");
    expression.ParseForValueExpression(lexer);
    return PrintTree(expression.RootExprNode()) + " " + fake.LastSessionName + "/" + fake.LastDatabaseName +
           (fake.LastInMemory ? "/memory" : "");
  };
  EXPECT_EQ(parse(u"LASTAUTOINC(T, ID)"), "(LASTAUTOINC T.ID) S1/Main");
  EXPECT_EQ(parse(u"LASTAUTOINC(Other T, ID) + 1"), "(+ (LASTAUTOINC T.ID) 1) S1/Other");
  // MEMORY without a database name does not fall back to Main, so the part between the slashes is
  // empty. In LASTAUTOINC(Other T, ID) the first of the two names replaces Main.
  EXPECT_EQ(parse(u"LASTAUTOINC(MEMORY T, ID)"), "(LASTAUTOINC T.ID) S1//memory");
  EXPECT_EQ(parse(u"LASTAUTOINC(MEMORY Other T, ID)"), "(LASTAUTOINC T.ID) S1/Other/memory");
  struct TErrorCase {
    std::u16string_view Text;
    int32_t Code;
  } errors[] = {
      {u"LASTAUTOINC T, ID", 30086}, {u"LASTAUTOINC(A B T, ID)", 30334}, {u"LASTAUTOINC(T, ID x)", 30089},
      {u"LASTAUTOINC(T, Nope)", 30337},
  };
  // The missing column gives 30337, the code the node itself raises on construction, so that
  // failure passes through the parser unchanged.
  for (const TErrorCase& c : errors)
    EXPECT_EQ(CodeOf([&] { parse(c.Text); }), c.Code) << Narrow(std::u16string(c.Text));
}

TEST(ExpressionParser, ErrorCodesNameTheToken) {
  // The same omission can have two codes depending on its surroundings: a bare NOT gives 12520 and
  // (NOT) gives 12529, and likewise ~ gives 12521 and (~) gives 12545. A lone IN list without
  // parentheses and one with a trailing comma, however, share 12538.
  struct TCase {
    std::u16string_view Text;
    int32_t Code;
  } cases[] = {
      // (The lexer itself rejects unbalanced parentheses.)
      {u"a =", 12528},
      {u"a = 1 AND", 12530},
      {u"(a b)", 12518},
      {u"NOT", 12520},
      {u"(NOT)", 12529},
      {u"(~)", 12545},
      {u"~", 12521},
      {u"-", 12523},
      {u"x IN 1", 12538},
      {u"x IN (1, )", 12538},
      {u"x BETWEEN 1 AND", 12539},
      {u"x BETWEEN 1", 12539},
      {u"x LIKE", 12540},
      {u"t.year = 1", 12525},
      {u"EXTRACT(MILLISECOND FROM d)", 12525},
      {u"PI()", 11640},
      {u"CAST(x AS FOO)", 30077},
      {u"ISNULL a", 11597},
      {u"ISNULL(a b)", 11599},
      {u"NULLIF(a)", 12469},
      {u"COALESCE()", 12406},
      {u"CASE", 12408},
      {u"CASE WHEN x THEN 1", 12409},
      {u"MOD(a)", 11641},
      {u"ABS(a b)", 11644},
      {u"UPPER()", 30092},
      {u"SUBSTRING(s, 1 2)", 30103},
      {u"TRIM(LEADING 'x' s)", 12454},
      {u"POS(a b)", 30080},
      {u"TODATE(s, 1)", 30109},
      {u"DATEADD(DAY 1, d)", 12435},
      {u"DATEDIFF(DAY, a, b c)", 12447},
      {u"TOBLOB(1)", 11346},
      {u"TOBLOB('00', FOO)", 11347},
      {u"EXTRACT(YEAR d)", 11602},
  };
  for (const TCase& c : cases) EXPECT_EQ(ErrorOf(c.Text).NativeError(), c.Code) << Narrow(std::u16string(c.Text));

  // Messages name the current token with its line and column.
  EXPECT_EQ(Narrow(ErrorOf(u"a = 1 AND\n  b IN 5").Message()),
            "Expression expected, but '5' found at line 2, column 8 - Native error: 12538");
  // Columns count from 1 and blanks count too: in (a b) the b is the fourth character.
  EXPECT_EQ(Narrow(ErrorOf(u"(a b)").Message()),
            "')' symbol expected, but 'b' found at line 1, column 4 - Native error: 12518");
  // The text ends after the operator, so = at column 3 is still the token reported, and the
  // operand that was never built prints as nil.
  EXPECT_EQ(Narrow(ErrorOf(u"a = ").Message()),
            "Error parsing operator - some operands not parsed, operand1 = TADLExprNodeField(.a), operand2 = nil, "
            "operator = '=', token = =, line = 1, column = 3 - Native error: 12528");
  // COALESCE and CASE wrap the inner error after a CR LF.
  const std::string coalesce = Narrow(ErrorOf(u"COALESCE()").Message());
  // COALESCE takes eight columns and its opening parenthesis the ninth, so the closing one is
  // found at column 10. Only the start of the message is compared.
  EXPECT_EQ(coalesce.rfind("Error - cannot parse COALESCE parameters at line 1, column 10. Error: \r\n"
                           "Error - cannot parse COALESCE. Parameters missed at line 1, column 10.",
                           0),
            0u)
      << coalesce;
  // The message names the type the lookup arrived at, not the word FOO from the text.
  EXPECT_EQ(Narrow(ErrorOf(u"CAST(x AS FOO)").Message()),
            "Cannot convert an expression to specified type: 'Unknown' - Native error: 30077");
}

TEST(ExpressionParser, LeavesTheLexerOnTheFirstTokenNotUsed) {
  for (std::u16string_view text : {u"a = 1 ORDER BY a", u"(a + 1) ORDER", u"x IN (1, 2) ORDER", u"NOW() ORDER"}) {
    TADLLexer lexer(text, nullptr);
    lexer.GetNextCommand();
    TADLExpression expression(nullptr, nullptr);
    expression.ParseForValueExpression(lexer);
    TToken token;
    lexer.GetCurrentToken(token);
    // NOW is complete without parentheses, so the opening one is already the first token left
    // over. In the other texts the expression ends right before ORDER.
    const std::u16string expected = text.substr(0, 3) == u"NOW" ? u"(" : u"ORDER";
    EXPECT_EQ(token.Text, expected) << Narrow(std::u16string(text));
  }
}

TEST(ExpressionParser, ParametersBecomeMarkedConstants) {
  TADLSQLParams params;
  // The parameter collection creates and keeps its items; the pointers here are only for filling
  // them in.
  TADLSQLParam* number = params.AddCreated();
  number->SetName(u"n");
  number->SetAsInteger(7);
  TADLSQLParam* text = params.AddCreated();
  text->SetName(u"s");
  text->SetAsWideString(u"abc");
  // The lexer and the expression are given the same collection, which has to outlive both.
  TADLLexer lexer(u"x = :n AND y = :s", &params);
  lexer.GetNextCommand();
  TADLExpression expression(nullptr, &params);
  expression.ParseForBooleanExpression(lexer);
  EXPECT_EQ(PrintTree(expression.RootExprNode()), "(AND (= x 7) (= y 'abc'))");
  TADLExprNode* constant = expression.RootExprNode()->Child(1)->Child(1);
  // In the printed tree a parameter looks just like a literal, so only this flag tells them apart.
  EXPECT_TRUE(constant->IsParameter());
  EXPECT_EQ(constant->Value().DataType(), bftChar);  // narrowed: every character is ANSI
}

// Each literal becomes one constant of the type and value it has always
// had: text narrowed only when the ANSI code page holds all of it, numbers
// in 64 bits or as a double.
TEST(ExpressionParser, LiteralsParseToTheirValues) {
  // The doubled quote stands for one quote in the value. The euro sign at the end is part of the
  // Western ANSI code page, so even this long text can be stored narrow.
  const std::u16string longText = u"a''b\r\n" + std::u16string(3000, u'x') + u"\u20AC";
  struct TCase {
    std::u16string Literal;
    TADLBaseFieldType Type;
    std::u16string Text;  // the value as UTF-16 text; empty for NULL
  };
  // The Polish word stays wide because its first and last letters are not in the Western code
  // page. Twenty nines exceed the largest 64-bit integer, about 9.2E18, so that literal becomes a
  // double and reads back as 1E20. 2E3 is a double too, although its value is whole.
  const TCase cases[] = {
      {u"'abc'", bftChar, u"abc"},
      {u"'it''s'", bftChar, u"it's"},
      {u"\"say \"\"hi\"\"\"", bftChar, u"say \"hi\""},
      {u"''", bftUnknown, u""},  // an empty text is NULL
      {u"'caf\u00E9 \u20AC'", bftChar, u"caf\u00E9 \u20AC"},
      {u"'\u0141\u00F3d\u017A'", bftWideVarchar, u"\u0141\u00F3d\u017A"},
      {u"'" + longText + u"'", bftChar, u"a'b\r\n" + std::u16string(3000, u'x') + u"\u20AC"},
      {u"42", bftSignedInt64, u"42"},
      {u"$FF", bftSignedInt64, u"255"},
      {u"0x10", bftSignedInt64, u"16"},
      {u"1.5", bftDouble, u"1.5"},
      {u"2E3", bftDouble, u"2000"},
      {u"99999999999999999999", bftDouble, u"1E20"},
      {u"NULL", bftUnknown, u""},
  };
  for (const TCase& c : cases) {
    // The trace is cut to 40 characters because one literal is over 3000 long.
    SCOPED_TRACE(Narrow(c.Literal.substr(0, 40)));
    // The extra word proves that the literal ends where it should and that the rest is left for
    // the caller.
    TADLLexer lexer(c.Literal + u" ORDER", nullptr);
    lexer.GetNextCommand();
    TADLExpression expression(nullptr, nullptr);
    expression.ParseForValueExpression(lexer);
    TToken next;
    lexer.GetCurrentToken(next);
    EXPECT_EQ(next.Text, u"ORDER");
    TADLExprNode* constant = expression.RootExprNode();
    // This is an assertion that ends the test, because the lines below use the node and would fail
    // badly on a null root.
    ASSERT_NE(dynamic_cast<TADLExprNodeConst*>(constant), nullptr);
    EXPECT_EQ(constant->Value().DataType(), c.Type);
    // An empty Text in the table means NULL, so this one check covers both directions.
    EXPECT_EQ(constant->Value().IsNull(), c.Text.empty());
    if (!c.Text.empty()) {
      EXPECT_EQ(constant->Value().AsWideString(), c.Text);
    }
  }
}

// A text holding a NUL stays wide: the narrow copy would end at the NUL.
TEST(ExpressionParser, ALiteralWithANulStaysWhole) {
  // The length is given explicitly; without it the string would be built only up to the NUL and
  // hold a single character.
  const std::u16string text(u"a\0b", 3);
  TADLLexer lexer(u"'" + text + u"'", nullptr);
  lexer.GetNextCommand();
  TADLExpression expression(nullptr, nullptr);
  expression.ParseForValueExpression(lexer);
  const TADLVariant& value = expression.RootExprNode()->Value();
  EXPECT_EQ(value.DataType(), bftWideVarchar);
  // Eight bytes are four UTF-16 units: the three characters and a terminator.
  EXPECT_EQ(value.DataSize(), 8);
}

TEST(ExpressionParser, SQLTypeNames) {
  // Names are found regardless of case, and an unknown one yields aftUnknown instead of raising an
  // error.
  EXPECT_EQ(SQLTypeNameToAdvancedFieldType("varchar"), aftString);
  EXPECT_EQ(SQLTypeNameToAdvancedFieldType("Integer"), aftInteger);
  EXPECT_EQ(SQLTypeNameToAdvancedFieldType("FOO"), aftUnknown);
}

// Sub-queries, variables and stored-function calls come from the SQL layer.
class TRecordingFactory : public TADLSQLNodeFactory {
public:
  // All calls are logged here in order, so one string comparison checks which hooks ran, with
  // what, and when.
  std::string Calls;

  // Reads "SELECT <int>" and stands for it with that constant.
  std::unique_ptr<TADLExprNode> ParseSubQuery(TADLExpression* parentExpr, TADLLexer& lexer, TADLDataOperator op,
                                              bool bNot, std::unique_ptr<TADLExprNode> sourceNode,
                                              TADLDataOperator comparison, bool, bool) override {
    TToken token;
    // The short query is stepped over token by token, so that parsing can go on behind it, as in
    // (SELECT 1) = 2.
    lexer.GetNextToken(token);
    lexer.GetNextToken(token);
    Calls += "subquery " + std::to_string(op) + (bNot ? " not" : "") + " cmp" + std::to_string(comparison) +
             (sourceNode ? " source;" : ";");
    // The constant's value is never set, so a sub-query prints as NULL in the expected trees.
    return std::make_unique<TADLExprNodeConst>(parentExpr, true, false);
  }
  std::unique_ptr<TADLExprNode> CreateVariableNode(TADLExpression* parentExpr, std::u16string_view name,
                                                   TADLStoredFunction* function, int32_t index) override {
    // The log also notes whether a function was passed, which separates a function's parameter
    // from a plain variable.
    Calls += "variable " + rtl::WideToAnsi(name) + " " + std::to_string(index) + (function ? " in function;" : ";");
    return std::make_unique<TADLExprNodeConst>(parentExpr, true, false);
  }
  std::unique_ptr<TADLExprNode> CreateStoredFunctionNode(TADLExpression* parentExpr, std::u16string_view name,
                                                         std::unique_ptr<TADLExpressions> params) override {
    Calls += "call " + rtl::WideToAnsi(name) + " " + std::to_string(params->Count()) + ";";
    return std::make_unique<TADLExprNodeConst>(parentExpr, true, false);
  }
  // Only p counts as a parameter, at index 3. The -1 for other names lets them be parsed as
  // fields, which is why q still prints as a field.
  int32_t GetParamIndex(TADLStoredFunction*, std::u16string_view name) override { return name == u"p" ? 3 : -1; }
};

// A session with one stored function, F, whose call arguments it parses.
class TFunctionSession : public TStubSession {
public:
  TADLStoredFunction* ParseStoredFunctionParams(TADLLexer& lexer, TADLStoredFunction* parent, TToken& token,
                                                std::unique_ptr<TADLExpressions>& params) override {
    // Any other name is turned down before the lexer moves, so the parser can still treat it as
    // something else.
    if (token.Text != u"F") return nullptr;
    params = std::make_unique<TADLExpressions>();
    lexer.GetNextToken(token);  // (
    lexer.GetNextToken(token);
    // The single argument is parsed by an expression of its own. That parse stops on the closing
    // parenthesis, which the next two lines pick up and step past, so token already holds what
    // follows the call.
    params->AddCreated(this, nullptr)->ParseForValueExpression(lexer);
    lexer.GetCurrentToken(token);  // )
    lexer.GetNextToken(token);
    // Either way the result is not null, which marks the name as a known function.
    return parent != nullptr ? parent : Function();
  }
  // Stands for a stored function: only its address is used.
  TADLStoredFunction* Function() { return reinterpret_cast<TADLStoredFunction*>(&FFunctionMarker); }

private:
  char FFunctionMarker = 0;
};

TEST(ExpressionParser, SQLLayerNodes) {
  auto factory = std::make_unique<TRecordingFactory>();
  // The raw pointer is kept for reading the log, since the scope takes over the factory in the
  // next line.
  TRecordingFactory* recording = factory.get();
  TADLScopedService<TADLSQLNodeFactory> scope(std::move(factory));
  TFunctionSession session;
  auto parse = [&](std::u16string_view text, TADLStoredFunction* function) {
    TADLLexer lexer(text, nullptr);
    lexer.GetNextCommand();
    TADLExpression expression(&session, nullptr, nullptr, nullptr, function);
    expression.ParseForBooleanExpression(lexer);
    // The tree is appended after the calls that built it, and the bar separates one text from the
    // next.
    recording->Calls += PrintTree(expression.RootExprNode()) + "|";
  };
  parse(u"EXISTS (SELECT 1)", nullptr);
  parse(u"NOT EXISTS SELECT 1", nullptr);
  parse(u"x IN (SELECT 1)", nullptr);
  // The left operand x is handed to the factory together with the comparison and the NOT, so the
  // whole predicate becomes one node and x is absent from the printed tree.
  parse(u"x >= NOT ALL (SELECT 1)", nullptr);
  parse(u"(SELECT 1) = 2", nullptr);
  // The operands are created from left to right, so the variable is logged before the call. The
  // count of 1 is the number of arguments: 1 + 2 is a single expression.
  parse(u"@v = F(1 + 2)", nullptr);
  parse(u"p = q", session.Function());
  // Operators are logged by their number in the enumeration: 80 for a plain sub-query, 81 for IN,
  // 82 for EXISTS, 84 for ALL. The cmp5 belongs to >=, and cmp1 appears where no comparison was
  // written. Renumbering TADLDataOperator would therefore change this text.
  EXPECT_EQ(recording->Calls,
            "subquery 82 cmp1;NULL|"
            "subquery 82 not cmp1;NULL|"
            "subquery 81 cmp1 source;NULL|"
            "subquery 84 not cmp5 source;NULL|"
            "subquery 80 cmp1;(= NULL 2)|"
            "variable @v -1;call F 1;(= NULL NULL)|"
            "variable p 3 in function;(= NULL q)|");
}

}  // namespace
}  // namespace adl::test
