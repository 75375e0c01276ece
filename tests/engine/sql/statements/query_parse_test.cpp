// Parsing queries: every clause of SELECT and GET TABLES, FROM items and join
// trees, set operations and their precedence, the parse errors with their
// positions, and sub-query text that keeps hostile names quoted.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/statements/sql_select.h"
#include "engine/sql/statements/sql_union.h"
#include "support/raised_error.h"

namespace adl {
namespace {

// Joins the entries with commas and no space, so USING (k, m) dumps as k,m. An empty list gives an
// empty text. The comma goes in front of each entry but the first, so none trails.
std::u16string Names(const TADLWideStringList& list) {
  std::u16string text;
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (i > 0) text += u',';
    text += list.Strings(i);
  }
  return text;
}

// Writes one FROM item, calling itself for both sides of a join. Each join gets its own
// parentheses, which is how the tests tell (a CROSS (b CROSS c)) from ((a CROSS b) CROSS c). The
// left and right tables of a join are dereferenced unchecked, so both must be set.
std::u16string Dump(const TADLTableReference& item) {
  // Looked up by the item's JoinType, so the order here has to follow the values of that enum. The
  // blanks on both sides let NATURAL stand in front without one of its own.
  static constexpr const char16_t* kJoins[] = {u" CROSS ", u" INNER ", u" LEFT ", u" RIGHT ", u" FULL "};
  std::u16string text;
  switch (item.TableType) {
    case attTable:
      // The database name is narrow and is widened one char at a time, which is enough for the
      // ASCII names used here.
      text = std::u16string(item.DatabaseName.begin(), item.DatabaseName.end()) + u"." + item.TableName;
      // The mark keeps the system table apart from a user table of the same name: GET TABLES dumps
      // as DB.TABLES! while SELECT * FROM TABLES dumps as DB.TABLES.
      if (item.SystemTable) text += u"!";
      break;
    // A sub-query is shown as the text the parser rebuilt from its tokens, not as a dumped tree.
    // That is why the expected values have blanks around commas and parentheses, and why 'it''s'
    // comes back in double quotes.
    case attSubQuery: text = u"(" + item.SubQuerySQL + u")"; break;
    case attJoinedTable:
      text = u"(" + Dump(*item.LeftTable) + (item.NaturalJoin ? u" NATURAL" : u"") + kJoins[item.JoinType] +
             Dump(*item.RightTable);
      // Only the presence of a condition is shown. A case therefore proves which join an ON was
      // attached to, not what the condition says.
      if (item.SearchCondition) text += u" ON";
      if (item.UsingFields) text += u" USING(" + Names(*item.UsingFields) + u")";
      return text + u")";
  }
  if (!item.Pseudonym.empty()) text += u" " + item.Pseudonym;
  return text;
}

// Writes the clauses in one fixed order. WHERE, HAVING and computed columns appear only as
// markers, so these dumps check structure and leave the content of expressions unchecked.
std::u16string Dump(TADLSQLSelect& select) {
  std::u16string text = u"SELECT";
  if (select.Distinct()) text += u" DISTINCT";
  // A negative count means the query has no TOP, and a negative first row means none was given:
  // TOP 5 dumps as 5,- and TOP 5, 3 as 5,3. Numbers are written as a single character counted up
  // from '0', so cases must stay within 0 to 9.
  if (select.TopRowCount() >= 0)
    text += u" TOP " + std::u16string(1, u'0' + select.TopRowCount()) + u"," +
            (select.FirstRowNo() < 0 ? u"-" : std::u16string(1, u'0' + select.FirstRowNo()));
  // Set for a bare * only. A qualified t.* arrives as an ordinary item with the table name t and
  // the field name *.
  if (select.AllFields()) text += u" *";
  for (const TADLSelectListItem& item : select.SelectList().Items()) {
    text += u" ";
    text += item.IsExpression ? u"<expr>" : (item.TableName.empty() ? u"" : item.TableName + u".") + item.FieldName;
    if (!item.Pseudonym.empty()) text += u" AS " + item.Pseudonym;
  }
  if (!select.IntoTable().empty())
    text += u" INTO " + std::u16string(select.IntoMemory() ? u"MEMORY " : u"") + select.IntoTable();
  text += u" FROM";
  for (const auto& item : select.FromTables()) text += u" " + Dump(*item);
  if (select.SearchCondition()) text += u" WHERE";
  // Grouping columns are written without their table name, so a case with GROUP BY t.a could not
  // show whether the t was kept.
  for (const TADLSelectListItem& item : select.GroupByFields().Items()) text += u" GROUP " + item.FieldName;
  if (select.HavingCondition()) text += u" HAVING";
  if (!select.OrderByIndex().empty()) text += u" ORDER INDEX " + select.OrderByIndex();
  for (const TADLSortSpecification& orderItem : select.OrderBySpecs()) {
    text += u" ORDER ";
    // A column number of zero or more is a position in the select list, as in ORDER BY 2; a
    // negative one means the column was named. As with TOP, only one digit can be written.
    text += orderItem.ColumnNumber >= 0 ? std::u16string(1, u'0' + orderItem.ColumnNumber)
                                   : (orderItem.TableName.empty() ? u"" : orderItem.TableName + u".") + orderItem.ColumnName;
    if (orderItem.Descending) text += u" DESC";
    if (orderItem.CaseInsensitive) text += u" NOCASE";
  }
  return text;
}

// Writes a query's tree, with braces around each set operation so that the binding can be read
// off: t UNION {u INTERSECT v} means INTERSECT was applied first. Nodes other than a SELECT need
// both operands set.
std::u16string Dump(const TADLQueryExprNode& node) {
  // Indexed by NodeType, so it must follow that enum's order. The first entry stays empty because
  // SELECT nodes return before the lookup.
  static constexpr const char16_t* kOps[] = {u"", u" UNION ", u" EXCEPT ", u" INTERSECT "};
  if (node.NodeType == qetSelect) return Dump(*node.SelectCommand);
  std::u16string op = kOps[node.NodeType];
  if (node.All) op += u"ALL ";
  if (node.Corresponding) op += u"CORR ";
  if (node.CorrespondingFields) op += u"BY(" + Names(*node.CorrespondingFields) + u") ";
  return u"{" + Dump(*node.Left) + op + Dump(*node.Right) + u"}";
}

struct DumpCase {
  std::u16string_view sql, dump;
};

class QueryParseTest : public ::testing::Test {
protected:
  QueryParseTest() {
    Params.ParamsSet = true;
    // The database given to tables written without one: t dumps as DB.t, while db2.t and MEMORY m
    // keep their own.
    Params.DatabaseName = "DB";
  }
  // Parses one query and hands its ownership to the caller. The statement receives a bare pointer
  // to the lexer, so the lexer lives in the fixture and not in this function. Each call replaces
  // it, so finish with one query before parsing the next.
  std::unique_ptr<TADLSQLUnion> Parse(std::u16string_view sql) {
    Lexer = std::make_unique<TADLLexer>(sql, nullptr);
    // Moves the lexer onto the first command; the parser starts from there.
    Lexer->GetNextCommand();
    std::unique_ptr<TADLSQLCommand> command = TADLSQLCommand::Construct<TADLSQLUnion>(Lexer.get(), Params, nullptr);
    // Construct returns the base type. The cast holds because the union type was the one asked
    // for, and release passes on ownership without deleting the object.
    return std::unique_ptr<TADLSQLUnion>(static_cast<TADLSQLUnion*>(command.release()));
  }
  // Adds the ORDER BY of the query as a whole after a semicolon, apart from one that belongs to a
  // single SELECT. A UNION ending in ORDER BY 1 gives {...} ; ORDER 1, while a lone SELECT shows
  // its ORDER inside its own dump. Descending order is not shown at this outer level.
  std::u16string DumpOf(std::u16string_view sql) {
    std::unique_ptr<TADLSQLUnion> query = Parse(sql);
    std::u16string text = Dump(*query->RootNode());
    for (const TADLSortSpecification& orderItem : query->OrderBySpecs())
      text += u" ; ORDER " + (orderItem.ColumnNumber >= 0 ? std::u16string(1, u'0' + orderItem.ColumnNumber) : orderItem.ColumnName);
    return text;
  }

  TADLSQLDatabaseParams Params;
  std::unique_ptr<TADLLexer> Lexer;
};

TEST_F(QueryParseTest, ClausesAndFromItemsParseIntoTheirStructure) {
  const DumpCase cases[] = {
      {u"SELECT * FROM t", u"SELECT * FROM DB.t"},
      {u"SELECT DISTINCT TOP 5 a x, b AS y, t.* FROM t u", u"SELECT DISTINCT TOP 5,- a AS x b AS y t.* FROM DB.t u"},
      {u"SELECT ALL TOP 5, 3 a FROM t", u"SELECT TOP 5,3 a FROM DB.t"},
      {u"SELECT COUNT(*) n, a + 1 AS [DATE] FROM db2.t AS q", u"SELECT <expr> AS n <expr> AS DATE FROM db2.t q"},
      {u"SELECT a INTO MEMORY r FROM MEMORY m WHERE a = 1", u"SELECT a INTO MEMORY r FROM MEMORY.m WHERE"},
      {u"SELECT a, COUNT(*) FROM t GROUP BY a, b HAVING COUNT(*) > 1",
       u"SELECT a <expr> FROM DB.t GROUP a GROUP b HAVING"},
      {u"SELECT a FROM t ORDER BY 2 DESC, t.b ASC NOCASE, c NOCASE",
       u"SELECT a FROM DB.t ORDER 2 DESC ORDER t.b NOCASE ORDER c NOCASE"},
      {u"SELECT a FROM t ORDER BY INDEX ix", u"SELECT a FROM DB.t ORDER INDEX ix"},
      {u"SELECT * FROM a, b x WHERE a.k = x.k", u"SELECT * FROM DB.a DB.b x WHERE"},
      {u"GET TABLES", u"SELECT * FROM DB.TABLES! ORDER 1"},
      {u"GET TABLES 3", u"SELECT * FROM DB.TABLES! ORDER 3"},
      // A join with its ON closes before the next JOIN; one without nests to the right.
      {u"SELECT * FROM a JOIN b ON a.k = b.k LEFT OUTER JOIN c ON c.k = b.k",
       u"SELECT * FROM ((DB.a INNER DB.b ON) LEFT DB.c ON)"},
      {u"SELECT * FROM a CROSS JOIN b CROSS JOIN c", u"SELECT * FROM (DB.a CROSS (DB.b CROSS DB.c))"},
      {u"SELECT * FROM a NATURAL FULL JOIN b, c RIGHT JOIN d USING (k, m) INNER JOIN e USING (n)",
       u"SELECT * FROM (DB.a NATURAL FULL DB.b) ((DB.c RIGHT DB.d USING(k,m)) INNER DB.e USING(n))"},
      {u"SELECT * FROM (a LEFT JOIN b ON a.k = b.k) JOIN c ON c.k = a.k",
       u"SELECT * FROM ((DB.a LEFT DB.b ON) INNER DB.c ON)"},
      {u"SELECT * FROM (SELECT a, 'it''s' FROM u WHERE (a > 1)) AS s, t",
       u"SELECT * FROM (SELECT a , \"it's\" FROM u WHERE ( a > 1 )) s DB.t"},
      // A user table may be called TABLES; only GET TABLES reads the system table.
      {u"SELECT * FROM TABLES, [tables] t, [a]]b] `c``d`", u"SELECT * FROM DB.TABLES DB.tables t DB.a]b c`d"},
      {u"SELECT COUNT(*) AS Anzahl FROM Knowledge WHERE CA_KEY = '' OR CA_KEY IS NULL",
       u"SELECT <expr> AS Anzahl FROM DB.Knowledge WHERE"},
      // The entry list: the documents joined before the four outer joins.
      {u"SELECT k.*, c.CA_Name AS Kategorie, '' AS DO_KEY FROM Knowledge k INNER JOIN Dokumente d ON d.KL_KEY = "
       u"k.KL_KEY LEFT JOIN Category c ON k.CA_KEY = c.CA_KEY LEFT JOIN Suchbegriffe s1 ON k.SU_KEY1 = s1.SU_KEY "
       u"LEFT JOIN Suchbegriffe s2 ON k.SU_KEY2 = s2.SU_KEY WHERE LOWER(k.KL_Name) LIKE 'reise%' ORDER BY KL_Name DESC",
       u"SELECT k.* c.CA_Name AS Kategorie <expr> AS DO_KEY FROM ((((DB.Knowledge k INNER DB.Dokumente d ON) LEFT "
       u"DB.Category c ON) LEFT DB.Suchbegriffe s1 ON) LEFT DB.Suchbegriffe s2 ON) WHERE ORDER KL_Name DESC"},
      // Quick search on a keyword alias, by category, in lines as the entry list writes them.
      {u"SELECT k.*, r.SU_Name AS KL_Suche1, s.SU_Name AS KL_Suche2, \r\nt.SU_Name AS KL_Suche3, c.CA_Name as "
       u"CA_Name, '' AS DO_KEY, '' AS DO_Name, '' AS DO_Desc FROM Knowledge k \r\nLEFT JOIN Category c ON c.CA_KEY = "
       u"k.CA_KEY \r\nLEFT JOIN Suchbegriffe r ON r.SU_KEY = k.SU_KEY1 \r\nLEFT JOIN Suchbegriffe s ON s.SU_KEY = "
       u"k.SU_KEY2 \r\nLEFT JOIN Suchbegriffe t ON t.SU_KEY = k.SU_KEY3 \r\nWHERE (Lower(KL_Suche1) LIKE 'reise%') "
       u"AND (c.CA_KEY = '')\r\nORDER BY KL_Suche1 DESC",
       u"SELECT k.* r.SU_Name AS KL_Suche1 s.SU_Name AS KL_Suche2 t.SU_Name AS KL_Suche3 c.CA_Name AS CA_Name "
       u"<expr> AS DO_KEY <expr> AS DO_Name <expr> AS DO_Desc FROM ((((DB.Knowledge k LEFT DB.Category c ON) LEFT "
       u"DB.Suchbegriffe r ON) LEFT DB.Suchbegriffe s ON) LEFT DB.Suchbegriffe t ON) WHERE ORDER KL_Suche1 DESC"},
  };
  // The comparison is made on the wide text; the narrowed copy of the SQL only names the failing
  // case in the message.
  for (const DumpCase& c : cases) EXPECT_EQ(DumpOf(c.sql), c.dump) << std::string(c.sql.begin(), c.sql.end());
}

// The braces in the expected texts fix the precedence: INTERSECT binds tighter than UNION and
// EXCEPT, which group from the left, and parentheses override both. MINUS is read as EXCEPT.
TEST_F(QueryParseTest, SetOperationsBindAndTakeOrderByAndInto) {
  const DumpCase cases[] = {
      {u"SELECT a FROM t UNION SELECT a FROM u INTERSECT SELECT a FROM v",
       u"{SELECT a FROM DB.t UNION {SELECT a FROM DB.u INTERSECT SELECT a FROM DB.v}}"},
      {u"(SELECT a FROM t UNION SELECT a FROM u) INTERSECT SELECT a FROM v",
       u"{{SELECT a FROM DB.t UNION SELECT a FROM DB.u} INTERSECT SELECT a FROM DB.v}"},
      {u"SELECT a FROM t EXCEPT ALL SELECT a FROM u MINUS SELECT a FROM v ORDER BY 1",
       u"{{SELECT a FROM DB.t EXCEPT ALL SELECT a FROM DB.u} EXCEPT SELECT a FROM DB.v} ; ORDER 1"},
      {u"SELECT a FROM t UNION CORRESPONDING BY (a, b) SELECT a FROM u UNION CORRESPONDING SELECT a FROM v",
       u"{{SELECT a FROM DB.t UNION CORR BY(a,b) SELECT a FROM DB.u} UNION CORR SELECT a FROM DB.v}"},
      {u"(SELECT a FROM t ORDER BY a)", u"SELECT a FROM DB.t ORDER a"},
  };
  for (const DumpCase& c : cases) EXPECT_EQ(DumpOf(c.sql), c.dump) << std::string(c.sql.begin(), c.sql.end());

  // INTO may stand in either operand. The whole statement has to report the target table,
  // whichever side named it and whichever operation joins them.
  for (std::u16string_view sql : {u"SELECT a INTO r FROM t UNION SELECT a FROM u",
                                  u"SELECT a FROM t EXCEPT SELECT a INTO r FROM u",
                                  u"SELECT a FROM t INTERSECT SELECT a INTO r FROM u"})
    EXPECT_EQ(Parse(sql)->IntoTable(), u"r") << std::string(sql.begin(), sql.end());
}

TEST_F(QueryParseTest, CopiesKeepTheWholeParse) {
  // A FROM sub-query opens with its own copy of the dataset's parameters.
  rtl::TParams datasetParams;
  datasetParams.CreateParam(rtl::ftInteger, u"p", rtl::ptInput);
  // A bare pointer to a local, so these parameters are valid only within this test's body.
  Params.Params = &datasetParams;
  Lexer = std::make_unique<TADLLexer>(
      u"SELECT a, a + 1 x FROM t JOIN u ON t.k = u.k WHERE a > 1 UNION SELECT b, 2 FROM (SELECT b FROM v "
      u"WHERE b = :p) w", nullptr);
  Lexer->GetNextCommand();
  // Built directly and not through the helper, because the last argument marks the statement as a
  // sub-query, which is checked on the copy below. Built this way, it has to be told to parse.
  auto parsed = std::make_unique<TADLSQLUnion>(Lexer.get(), Params, nullptr, true);
  parsed->Parse();
  // Declared before the copy because the copy's SELECTs point to it; locals are destroyed in
  // reverse order, so it outlives them.
  TADLSQLParams localParams;
  std::unique_ptr<TADLSQLCommand> copy = parsed->MakeCopy(nullptr, &localParams);
  auto& copied = static_cast<TADLSQLUnion&>(*copy);
  // The copy's SELECTs evaluate with the copy's parameters.
  EXPECT_EQ(copied.RootNode()->Right->SelectCommand->LocalParams(), &localParams);
  EXPECT_EQ(Dump(*copied.RootNode()), Dump(*parsed->RootNode()));
  // Correlated sub-queries run as copies: the copy must still be one.
  EXPECT_TRUE(copied.SubQuery());
  EXPECT_TRUE(copied.RootNode()->Left->SelectCommand->SubQuery());
  // The original goes first so that the checks below read the copy alone. A copy still sharing
  // nodes with it would now be reading freed memory.
  parsed.reset();
  // The rebuilt text quotes the parameter's name too: :p comes back as :`p`.
  EXPECT_NE(Dump(*copied.RootNode()).find(u"(SELECT b FROM v WHERE b = :`p`) w"), std::u16string::npos);
  // The sub-query stands in the second SELECT, hence the right operand and its first FROM item.
  const TADLTableReference& subQuery = *copied.RootNode()->Right->SelectCommand->FromTables()[0];
  ASSERT_NE(subQuery.Params, nullptr);
  EXPECT_NE(subQuery.Params->FindParam(u"p"), nullptr);
}

// Each case breaks one clause and expects that clause's own error code. Lines and columns count
// from 1: in SELECT TOP x the x is the twelfth character, so column 12 is reported.
TEST_F(QueryParseTest, ParseErrorsNameCodeAndPosition) {
  struct Case {
    std::u16string_view sql;
    int32_t code;
    std::u16string_view where;  // part of the message
  } cases[] = {
      {u"UPDATE t SET a = 1", 30194, u"'UPDATE' found at line 1, column 1"},
      {u"SELECT TOP x a FROM t", 30158, u"'x' found at line 1, column 12"},
      {u"SELECT TOP 1, y a FROM t", 30159, u"'y' found at line 1, column 15"},
      {u"SELECT a AS , FROM t", 30162, u"',' found"},
      // Without AS any word but FROM and INTO names the column.
      {u"SELECT a WHERE a = 1", 30184, u"Token 'FROM' expected, but 'a' found at line 1, column 16"},
      {u"SELECT a FROM t\nINTO u", 11337, u"line 2, column 1"},
      {u"SELECT a INTO , FROM t", 30165, u"',' found"},
      {u"SELECT a FROM ,", 30180, u"',' found at line 1, column 15"},
      {u"SELECT a FROM t, ,", 30181, u"',' found"},
      {u"SELECT a FROM t AS ,", 30177, u"',' found"},
      {u"SELECT a FROM t GROUP a", 30185, u"Token 'BY' expected, but 'a' found"},
      {u"SELECT a FROM t ORDER a", 30188, u"Token 'BY' expected, but 'a' found"},
      {u"SELECT a FROM t ORDER BY ,", 30187, u"',' found"},
      {u"SELECT a FROM t ORDER BY a, ,", 30189, u"',' found"},
      {u"SELECT a FROM t ORDER BY t.,", 30186, u"',' found"},
      {u"SELECT a FROM t ORDER BY INDEX ,", 11244, u"',' found"},
      {u"SELECT a FROM t LEFT WHERE", 30175, u"Token 'JOIN' expected, but 'WHERE' found"},
      {u"SELECT a FROM t CROSS ,", 30168, u"',' found"},
      {u"SELECT a FROM t JOIN , ON", 30176, u"',' found"},
      {u"SELECT a FROM t JOIN u USING k", 30167, u"Token '(' expected, but 'k' found"},
      {u"SELECT a FROM (SELECT) x", 11656, u"SELECT"},
      {u"SELECT a FROM (SELECT b FROM u", 30059, u"Missing symbol ')' at line 1, column 15"},
      {u"SELECT a FROM (SELECT b FROM u) AS ,", 11659, u"',' found"},
      {u"GET a", 11978, u"Token 'TABLES' expected, but 'a' found"},
      {u"SELECT a FROM t UNION CORRESPONDING BY a", 30193, u"Token '(' expected, but 'a' found"},
      // HAVING over ungrouped rows is refused instead of being dropped.
      {u"SELECT a FROM t HAVING a > 1", 12428, u"Search condition is not applicable"},
  };
  for (const Case& c : cases) {
    // The parse runs inside the lambda so that its exception comes back as a value; the code is
    // then compared exactly and the message only for the part given.
    const EADLException error = test::RaisedBy([&] { Parse(c.sql); });
    EXPECT_EQ(error.NativeError(), c.code) << std::string(c.sql.begin(), c.sql.end());
    EXPECT_NE(error.Message().find(c.where), std::u16string::npos)
        << std::string(c.sql.begin(), c.sql.end()) << " -> " << std::string(error.Message().begin(), error.Message().end());
  }
}

// A sub-query's text is written back token by token; hostile names must come
// back as one name, never as the end of their quoting.
TEST_F(QueryParseTest, SubQueryTextKeepsHostileNamesQuoted) {
  struct Case {
    std::u16string_view name;  // as written in SQL
    std::u16string_view text;  // the name the lexer reads
  } cases[] = {
      {u"[a]]b]", u"a]b"},
      {u"[x;DROP TABLE t]", u"x;DROP TABLE t"},
      {u"[x]] FROM u; DROP TABLE t; --]", u"x] FROM u; DROP TABLE t; --"},
      {u"`q``r`", u"q`r"},
      {u"[DATE]", u"DATE"},
      {u"[Größe]", u"Größe"},
  };
  for (const Case& c : cases) {
    // The name is put in exactly as written, quotes included, so the outer parse has to read it as
    // one token before it can write it back.
    const std::u16string sql = u"SELECT * FROM (SELECT " + std::u16string(c.name) + u" FROM u) s";
    std::unique_ptr<TADLSQLUnion> query = Parse(sql);
    const std::u16string rebuilt = query->RootNode()->SelectCommand->FromTables()[0]->SubQuerySQL;
    // Reading the text again gives the same tokens: SELECT, the name, FROM, u.
    TADLLexer lexer(rebuilt, nullptr);
    ASSERT_TRUE(lexer.GetNextCommand());
    TToken token;
    std::u16string texts;
    // Starts from the current token because GetNextCommand already stands on the first one; asking
    // for the next straight away would lose SELECT. The bar after each token makes a split name
    // visible: [a]]b] must give SELECT|a]b|FROM|u| and any extra token would add a bar.
    for (bool more = lexer.GetCurrentToken(token); more; more = lexer.GetNextToken(token)) texts += token.Text + u"|";
    EXPECT_EQ(texts, u"SELECT|" + std::u16string(c.text) + u"|FROM|u|") << std::string(sql.begin(), sql.end());
  }
}

}  // namespace
}  // namespace adl
