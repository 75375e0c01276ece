// SELECT statements run end to end through a query component on the
// built-in memory database: the statement table (SQL to rows) over small
// tables with NULLs, duplicates and case variants; joins of every shape,
// WHERE keys and ON conditions around outer joins; grouping, TOP and each
// ORDER BY form; set operations; INTO; GET TABLES; live and read-only
// results; and the codes the tree builder raises.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "engine/sql/processor/local_sql_processor.h"
#include "engine/sql/statements/cursor_command.h"
#include "engine/sql/statements/sql_union.h"
#include "engine/expr/lexer/lexer.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/memory_queries.h"
#include "support/operator_result_rows.h"
#include "support/raised_error.h"
#include "support/sql_differential.h"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

struct TFixtureTable {
  std::u16string Ddl;
  std::u16string Name;
  std::vector<TRows> Rows;  // "NULL" leaves a column empty
};

// t: keys with NULLs, duplicates and case variants; u: keys t partly
// matches; e: empty.
const std::vector<TFixtureTable>& FixtureTables() {
  static const std::vector<TFixtureTable> tables = {
      {u"CREATE TABLE t (k INTEGER, s VARCHAR(10), n INTEGER)",
       u"t",
       {{"1", "a", "10"}, {"2", "B", "20"}, {"2", "b", "20"}, {"3", "NULL", "30"}, {"NULL", "c", "40"}, {"4", "a", "NULL"}}},
      {u"CREATE TABLE u (k INTEGER, w VARCHAR(10))",
       u"u",
       {{"1", "one"}, {"2", "two"}, {"2", "zwei"}, {"5", "five"}, {"NULL", "none"}}},
      {u"CREATE TABLE e (k INTEGER, w VARCHAR(10))", u"e", {}},
  };
  return tables;
}

class SelectRunTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    for (const TFixtureTable& fixture : FixtureTables()) {
      Run(fixture.Ddl);
      Fill(fixture.Name, fixture.Rows);
    }
  }
  static void TearDownTestSuite() {
    for (const TFixtureTable& fixture : FixtureTables()) Run(u"DROP TABLE " + fixture.Name);
    FreeMemoryDatabaseComponents();
  }
  ~SelectRunTest() override { FreeMemoryDatabaseComponents(); }

  static void Run(std::u16string_view sql) { RunMemorySQL(sql); }
  static void Fill(std::u16string_view name, const std::vector<TRows>& rows) { FillMemoryTable(name, rows); }
  // The rows the statement gives, in its order or sorted.
  static TRows Rows(std::u16string_view sql, bool sorted) { return ResultRows(*OpenMemoryQuery(sql), sorted); }
  struct TStatementRows {
    const char16_t* Sql;
    TRows Rows;  // sorted unless ordered
  };
  static void ExpectRows(bool ordered, std::initializer_list<TStatementRows> cases) {
    for (const TStatementRows& c : cases) {
      SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
      EXPECT_EQ(Rows(c.Sql, !ordered), c.Rows);
    }
  }
};

TEST_F(SelectRunTest, StatementTable) {
  struct TCase {
    const char16_t* Sql;
    TRows Rows;
    bool Ordered;
  };
  const TCase cases[] = {
      {u"SELECT k, s FROM t WHERE n >= 20 AND n < 40", {"2|B", "2|b", "3|NULL"}, false},
      {u"SELECT k AS x, s FROM t WHERE x = 2 ORDER BY s", {"2|b", "2|B"}, true},
      {u"SELECT k x FROM t tt WHERE tt.k > 2 ORDER BY x DESC", {"4", "3"}, true},
      {u"SELECT t.k, w FROM t, u WHERE t.k = u.k", {"1|one", "2|two", "2|two", "2|zwei", "2|zwei"}, false},
      {u"SELECT COUNT(*) FROM t, u", {"30"}, false},
      {u"SELECT t.k, u.w FROM t INNER JOIN u ON t.k = u.k WHERE u.w <> 'two' ORDER BY t.k, u.w",
       {"1|one", "2|zwei", "2|zwei"}, true},
      {u"SELECT t.k, u.w FROM t LEFT JOIN u ON t.k = u.k WHERE t.n >= 30",
       {"3|NULL", "NULL|NULL"}, false},
      {u"SELECT t.n, u.w FROM t RIGHT OUTER JOIN u ON t.k = u.k WHERE u.k >= 2",
       {"20|two", "20|two", "20|zwei", "20|zwei", "NULL|five"}, false},
      {u"SELECT t.n, u.w FROM t FULL JOIN u ON t.k = u.k WHERE t.k = 1 OR t.k IS NULL",
       {"10|one", "40|NULL", "NULL|five", "NULL|none"}, false},
      {u"SELECT DISTINCT k FROM t WHERE k IS NOT NULL ORDER BY 1", {"1", "2", "3", "4"}, true},
      {u"SELECT TOP 2 k FROM t WHERE k IS NOT NULL ORDER BY k DESC", {"4", "3"}, true},
      {u"SELECT k, COUNT(*) AS Anzahl FROM t GROUP BY k HAVING COUNT(*) > 1", {"2|2"}, false},
      {u"SELECT n FROM t WHERE s IS NOT NULL AND k <> 2 ORDER BY s NOCASE, k", {"10", "NULL"}, true},
      {u"SELECT TOP 2, 3 k FROM t WHERE k IS NOT NULL ORDER BY k", {"2", "3"}, true},
      {u"SELECT t.s FROM t ORDER BY t.k DESC", {"a", "NULL", "B", "b", "a", "c"}, false},
      {u"SELECT k FROM t UNION SELECT k FROM u", {"1", "2", "3", "4", "5", "NULL"}, false},
      {u"SELECT k FROM t WHERE k = 1 UNION ALL SELECT k FROM u WHERE k = 1", {"1", "1"}, false},
      {u"SELECT k FROM t EXCEPT SELECT k FROM u", {"3", "4"}, false},
      {u"SELECT k FROM t MINUS SELECT k FROM u", {"3", "4"}, false},
      {u"SELECT k FROM u UNION SELECT k FROM t INTERSECT SELECT k FROM e", {"1", "2", "5", "NULL"}, false},
      {u"(SELECT k FROM u UNION SELECT k FROM t) INTERSECT SELECT k FROM u WHERE k > 1", {"2", "5"}, false},
      {u"SELECT k FROM u WHERE k < 5 UNION SELECT n FROM t WHERE n < 25 ORDER BY 1", {"1", "2", "10", "20"}, true},
      {u"(SELECT s FROM t WHERE k = 1)", {"a"}, false},
      {u"SELECT x.k FROM (SELECT k FROM u WHERE w LIKE 't%') x", {"2"}, false},
      {u"SELECT x.k FROM (SELECT k, s FROM t WHERE n > 15) x WHERE x.s = 'b'", {"2"}, false},
      {u"SELECT x.k FROM (SELECT k, s FROM t WHERE n > 15) x WHERE x.s = 'b' ORDER BY 1", {"2"}, true},
      {u"SELECT a.k, b.w FROM (t a JOIN u b ON a.k = b.k) WHERE b.w = 'one'", {"1|one"}, false},
      // '' is NULL to the dialect: a text column read back empty.
      // Nesting shapes: ON closing each join to the left, joins without ON
      // nesting to the right, parenthesised items, USING and NATURAL.
      {u"SELECT t.n, a.w, b.w FROM t JOIN u a ON a.k = t.k JOIN u b ON b.w = a.w WHERE t.n = 10", {"10|one|one"}, false},
      {u"SELECT t.n, u.w, v.w FROM t JOIN u JOIN u v ON v.w = u.w ON u.k = t.k WHERE t.n = 10", {"10|one|one"}, false},
      {u"SELECT COUNT(*) FROM t CROSS JOIN u CROSS JOIN e", {"0"}, false},
      {u"SELECT COUNT(*) FROM t CROSS JOIN u CROSS JOIN u v", {"150"}, false},
      {u"SELECT DISTINCT t.n, u.w FROM t LEFT JOIN (u JOIN u v ON v.w = u.w) ON u.k = t.k WHERE t.n < 35",
       {"10|one", "20|two", "20|zwei", "30|NULL"}, false},
      {u"SELECT t.n, v.w FROM t JOIN u JOIN u v ON v.k = t.k AND v.w = u.w WHERE t.n = 10", {"10|one"}, false},
      {u"SELECT COUNT(*) FROM t JOIN u USING (k)", {"5"}, false},
      {u"SELECT COUNT(*) FROM t NATURAL JOIN u", {"5"}, false},
      {u"SELECT '' AS DO_KEY, k FROM t WHERE k = 1", {"NULL|1"}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    TRows expected = c.Rows;
    if (!c.Ordered) std::sort(expected.begin(), expected.end());
    try {
      EXPECT_EQ(Rows(c.Sql, !c.Ordered), expected);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// WHERE never becomes a key of an outer join: its NULL-extended rows must
// still meet the condition. An outer join's ON only narrows its
// null-supplying side; a part about the preserved side, or a non-equality
// over both, is refused rather than dropping preserved rows.
TEST_F(SelectRunTest, OuterJoinConditions) {
  EXPECT_EQ(Rows(u"SELECT t.n, u.w FROM t LEFT JOIN u ON t.k = u.k WHERE t.s = u.w", true), TRows{});
  EXPECT_EQ(Rows(u"SELECT t.n, u.w FROM u RIGHT JOIN t ON t.k = u.k WHERE t.n = u.k", true), TRows{});
  EXPECT_EQ(Rows(u"SELECT t.n, u.w FROM t LEFT JOIN u ON t.k = u.k AND u.w <> 'two'", true),
            (TRows{"10|one", "20|zwei", "20|zwei", "30|NULL", "40|NULL", "NULL|NULL"}));
  EXPECT_EQ(Rows(u"SELECT t.n, u.w FROM u RIGHT JOIN t ON u.k = t.k AND u.w LIKE 'z%'", true),
            (TRows{"10|NULL", "20|zwei", "20|zwei", "30|NULL", "40|NULL", "NULL|NULL"}));
  // An inner join's ON may say anything about either side.
  EXPECT_EQ(Rows(u"SELECT t.n, u.w FROM t JOIN u ON t.k = u.k AND t.s = 'b' AND u.w < 'z'", true), (TRows{"20|two"}));
  EXPECT_EQ(Rows(u"SELECT t.n, u.w FROM t JOIN u ON t.k < u.k AND u.k < 3", true), (TRows{"10|two", "10|zwei"}));
  for (const char16_t* sql : {u"SELECT * FROM t LEFT JOIN u ON t.k = u.k AND t.n > 10",
                              u"SELECT * FROM t RIGHT JOIN u ON t.k = u.k AND u.k > 1",
                              u"SELECT * FROM t FULL JOIN u ON t.k = u.k AND u.k > 1",
                              u"SELECT * FROM t LEFT JOIN u ON t.k < u.k"})
    EXPECT_EQ(CodeOf([&] { Rows(sql, false); }), 12230) << rtl::WideToUtf8(sql);
}

// INTO names the table every root materialises into, a set operation's as
// well as a single SELECT's, also in the memory database.
TEST_F(SelectRunTest, IntoTables) {
  struct TCase {
    const char16_t* Sql;
    const char16_t* Table;
    TRows Rows;
  };
  const TCase cases[] = {
      {u"SELECT k, s INTO r1 FROM t WHERE k = 1", u"r1", {"1|a"}},
      {u"SELECT k INTO r2 FROM t WHERE k < 3 UNION SELECT k FROM u WHERE k > 1", u"r2", {"1", "2", "5"}},
      {u"SELECT k INTO MEMORY r3 FROM t EXCEPT SELECT k FROM u", u"r3", {"3", "4"}},
      {u"SELECT k FROM t INTERSECT SELECT k INTO r4 FROM u WHERE k IS NOT NULL", u"r4", {"1", "2"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    EXPECT_EQ(Rows(c.Sql, true), c.Rows);
    EXPECT_EQ(Rows(u"SELECT * FROM " + std::u16string(c.Table), true), c.Rows);
    Run(u"DROP TABLE " + std::u16string(c.Table));
  }
}

// GET TABLES lists the database's tables by name or by the column given; a
// table named TABLES is read as any other.
TEST_F(SelectRunTest, GetTables) {
  auto ours = [](const TRows& rows) {
    TRows names;
    for (const std::string& row : rows) {
      const std::string name = row.substr(0, row.find('|'));
      if (name == "e" || name == "t" || name == "u" || name == "TABLES") names.push_back(name);
    }
    return names;
  };
  EXPECT_EQ(ours(Rows(u"GET TABLES", false)), (TRows{"e", "t", "u"}));
  EXPECT_EQ(Rows(u"GET TABLES 2", true), Rows(u"GET TABLES", true));
  Run(u"CREATE TABLE [TABLES] (x INTEGER)");
  Fill(u"TABLES", {{"7"}});
  EXPECT_EQ(Rows(u"SELECT x FROM TABLES", false), TRows{"7"});
  EXPECT_EQ(ours(Rows(u"GET TABLES", false)), (TRows{"e", "t", "TABLES", "u"}));
  Run(u"DROP TABLE [TABLES]");
}

// A live request gets the table's own cursor when nothing had to be
// copied; a copied result, or no live request, is read-only.
TEST_F(SelectRunTest, LiveAndReadOnlyResults) {
  struct TCase {
    const char16_t* Sql;
    bool RequestLive;
    bool ReadOnly;
  };
  for (const TCase& c : {TCase{u"SELECT * FROM t", true, false}, TCase{u"SELECT k, s FROM t WHERE n > 10", true, false},
                         TCase{u"SELECT * FROM t", false, true}, TCase{u"SELECT * FROM t ORDER BY n", true, true},
                         TCase{u"SELECT DISTINCT k FROM t", true, true},
                         TCase{u"SELECT t.k FROM t, u WHERE t.k = u.k", true, true}}) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SetRequestLive(c.RequestLive);
    query.SQL().SetText(c.Sql);
    query.Open();
    EXPECT_EQ(query.ReadOnly(), c.ReadOnly);
  }
}

// What the tree builder and the operators refuse, with code and message.
TEST_F(SelectRunTest, RefusedStatements) {
  struct TCase {
    const char16_t* Sql;
    int32_t Code;
  };
  for (const TCase& c : {TCase{u"SELECT k FROM t HAVING k > 1", 12428},
                         TCase{u"SELECT k, COUNT(*) FROM t GROUP BY k HAVING zz > 1", 11764},
                         TCase{u"SELECT k FROM t WHERE zz = 1", 11764},
                         TCase{u"SELECT zz FROM t", 10305},
                         TCase{u"SELECT t.zz FROM t", 10305},
                         TCase{u"SELECT nosuch.k FROM t", 10305},
                         TCase{u"SELECT k FROM t WHERE k IN (SELECT nosuch.k FROM u)", 11764},
                         TCase{u"SELECT k FROM t ORDER BY 3", 11666},
                         TCase{u"SELECT k FROM t ORDER BY zz", 30195},
                         TCase{u"SELECT k FROM t ORDER BY INDEX nosuch", 11667},
                         TCase{u"SELECT k FROM t UNION SELECT k, w FROM u", 10338},
                         TCase{u"SELECT * FROM nosuch", 11505},
                         TCase{u"SELECT * FROM t LEFT JOIN u ON t.n > u.k", 12230},
                         // An aggregate has no value for one row.
                         TCase{u"SELECT k FROM t WHERE COUNT(*) > 1", 30144},
                         TCase{u"SELECT k, COUNT(*) FROM t WHERE k > 0 AND SUM(n) > 1 GROUP BY k", 30144}}) {
    const EADLException error = RaisedBy([&] { Rows(c.Sql, false); });
    EXPECT_EQ(error.NativeError(), c.Code) << rtl::WideToUtf8(c.Sql) << ": " << rtl::WideToUtf8(error.Message());
  }
}

// Result column names through joins: a column's name keeps the case it is
// selected by, an alias replaces it, and a name both sides have is told
// apart by its table's alias or name; a table by name and aliased twice
// answers to its name once; a reference no side has, or one that names
// several in a grouping, is refused.
TEST_F(SelectRunTest, ColumnNamesThroughJoins) {
  const auto names = [](TADLQuery& query) {
    std::string line;
    for (int i = 0; i < query.FieldDefs()->Count(); ++i)
      line += (i > 0 ? "|" : "") + rtl::WideToUtf8(query.FieldDefs()->Items(i)->Name());
    return line;
  };
  struct TCase {
    const char16_t* Sql;
    const char* Names;
  };
  for (const TCase& c : {
           TCase{u"SELECT * FROM t JOIN u ON t.k = u.k", "k|s|n|u_k|w"},
           TCase{u"SELECT * FROM t a JOIN u b ON a.k = b.k", "k|s|n|b_k|w"},
           TCase{u"SELECT T.K, U.k, W FROM t JOIN u ON t.k = u.k", "K|u_k|W"},
           TCase{u"SELECT b.K AS Key2, a.k FROM t a JOIN u b ON a.k = b.k", "Key2|k"},
           TCase{u"SELECT u.*, t.k FROM t JOIN u ON t.k = u.k", "k|w|t_k"},
           TCase{u"SELECT x.k, y.k FROM t x JOIN u JOIN u y ON y.w = u.w ON u.k = x.k", "k|y_k"},
           TCase{u"SELECT a.k, t.k FROM t a JOIN t ON a.k = t.k", "k|t_k"},
           TCase{u"SELECT s AS S2, S FROM t LEFT JOIN u ON t.k = u.k", "S2|S"},
           TCase{u"SELECT u.*, a.* FROM u JOIN u a ON a.k = u.k", "k|w|a_k|a_w"},
       }) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    try {
      EXPECT_EQ(names(*OpenMemoryQuery(c.Sql)), c.Names);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  struct TRefused {
    const char16_t* Sql;
    int32_t Code;
  };
  for (const TRefused& c : {TRefused{u"SELECT t.k FROM t JOIN t a ON a.k = t.k WHERE a.w = 1", 11764},
                            TRefused{u"SELECT b.k FROM t a JOIN u ON a.k = u.k", 10305},
                            TRefused{u"SELECT k, COUNT(*) FROM t JOIN u ON t.k = u.k GROUP BY k", 10343}}) {
    const EADLException error = RaisedBy([&] { Rows(c.Sql, false); });
    EXPECT_EQ(error.NativeError(), c.Code) << rtl::WideToUtf8(c.Sql) << ": " << rtl::WideToUtf8(error.Message());
  }
}

// Names that are hard to write, also inside FROM sub-queries, whose text is
// written back and run again: a name never ends its quoting early, so a
// statement hidden in it stays a name.
TEST_F(SelectRunTest, HostileIdentifiers) {
  Run(u"CREATE TABLE [a]]b] ([x;DROP TABLE t] INTEGER, [DATE] VARCHAR(10), [Gr\u00f6\u00dfe] INTEGER, `q``r` INTEGER)");
  Fill(u"a]b", {{"1", "heute", "5", "7"}, {"2", "morgen", "6", "8"}});
  const struct {
    const char16_t* Sql;
    TRows Rows;
  } cases[] = {
      {u"SELECT [x;DROP TABLE t], [DATE] FROM [a]]b] WHERE [Gr\u00f6\u00dfe] = 5", {"1|heute"}},
      {u"SELECT X.[date], `Q``R` FROM [A]]B] x WHERE x.[X;drop table T] = 2", {"morgen|8"}},
      {u"SELECT s.[DATE] FROM (SELECT [DATE], [x;DROP TABLE t] FROM [a]]b] WHERE `q``r` = 7) s", {"heute"}},
      {u"SELECT * FROM (SELECT [Gr\u00f6\u00dfe] AS [a]]b] FROM [a]]b] WHERE [DATE] = 'it''s') s", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    EXPECT_EQ(Rows(c.Sql, true), c.Rows);
  }
  // The name that would close its brackets and drop t is one (unknown)
  // column of the sub-query.
  EXPECT_EQ(CodeOf([&] { Rows(u"SELECT * FROM (SELECT [x]] FROM u; DROP TABLE t; --] FROM u) s", false); }), 10303);
  EXPECT_EQ(Rows(u"SELECT COUNT(*) FROM t", false), TRows{"6"});
  Run(u"DROP TABLE [a]]b]");
}

// The same statements over the same rows in SQLite: the differential
// runner reads the engine's answer from the query the statement opens.
// The fixture's tables and rows in SQLite.
void FillFixtureTables(TSQLDifferential& sqlite) {
  sqlite.Execute(
      "CREATE TABLE t (k INTEGER, s TEXT COLLATE ADL, n INTEGER); CREATE TABLE u (k INTEGER, w TEXT COLLATE ADL);"
      "CREATE TABLE e (k INTEGER, w TEXT COLLATE ADL);");
  for (const TFixtureTable& fixture : FixtureTables())
    for (const TRows& row : fixture.Rows) {
      std::string values;
      for (std::size_t c = 0; c < row.size(); ++c) {
        const bool text = row[c] != "NULL" && !std::isdigit(static_cast<unsigned char>(row[c][0]));
        values += (c > 0 ? ", " : "") + (text ? "'" + row[c] + "'" : row[c]);
      }
      sqlite.Execute("INSERT INTO " + rtl::WideToUtf8(fixture.Name) + " VALUES (" + values + ")");
    }
}

TEST_F(SelectRunTest, AnswersAsSQLite) {
  TSQLDifferential sqlite;
  FillFixtureTables(sqlite);
  struct TCase {
    const char* Sql;
    bool Ordered;
  };
  for (const TCase& c : {TCase{"SELECT t.k, t.s, u.w FROM t LEFT JOIN u ON t.k = u.k WHERE t.n BETWEEN 15 AND 40", false},
                         TCase{"SELECT t.n, u.w FROM t, u WHERE t.k = u.k AND (u.w LIKE 'z%' OR t.n IN (10, 30))", false},
                         TCase{"SELECT k, COUNT(*), MIN(n) FROM t GROUP BY k HAVING COUNT(*) >= 1", false},
                         TCase{"SELECT DISTINCT s FROM t WHERE NOT (k = 2) AND k IS NOT NULL ORDER BY s", true},
                         TCase{"SELECT k FROM t UNION SELECT k FROM u EXCEPT SELECT k FROM e", false},
                         TCase{"SELECT x.k, x.w FROM (SELECT k, w FROM u WHERE k > 1) x JOIN t ON t.k = x.k", false}}) {
    SCOPED_TRACE(c.Sql);
    EXPECT_TRUE(sqlite.Compare(c.Sql, ResultValueRows(*OpenMemoryQuery(rtl::Utf8ToWide(c.Sql))), c.Ordered));
  }
}

// LIKE with "_", ESCAPE, texts of both widths beyond ASCII and a pattern
// that changes from row to row; joins that may run from either side (keys
// with NULLs, an index on each side's key, outer joins whose WHERE keeps or
// drops their NULL-extended rows): the same rows as SQLite.
TEST_F(SelectRunTest, LikeAndJoinOrderAnswerAsSQLite) {
  Run(u"CREATE TABLE likep (id INTEGER, k INTEGER, s VARCHAR(20), w WideString(20)); "
      u"CREATE INDEX likep_k ON likep (k); CREATE TABLE likeq (k INTEGER, pat VARCHAR(20)); "
      u"CREATE INDEX likeq_k ON likeq (k)");
  TSQLDifferential sqlite(true);
  FillFixtureTables(sqlite);
  sqlite.Execute("CREATE TABLE likep (id INTEGER, k INTEGER, s TEXT COLLATE ADL, w TEXT COLLATE ADL);"
                 "CREATE TABLE likeq (k INTEGER, pat TEXT COLLATE ADL);");
  // \xC3\x84 "A umlaut", \xC3\xA4 "a umlaut", \xC3\x9F "sharp s", \xCE\xA9 omega (no ANSI form).
  for (const char* insert : {"INSERT INTO likep VALUES (1, 1, 'a_b', 'a_b')", "INSERT INTO likep VALUES (2, 1, 'a%b', 'a%b')",
                             "INSERT INTO likep VALUES (3, 2, 'axb', 'axb')",
                             "INSERT INTO likep VALUES (4, 2, '\xC3\x84pfel', '\xC3\x84pfel')",
                             "INSERT INTO likep VALUES (5, NULL, '\xC3\xA4pfel', '\xC3\xA4pfel')",
                             "INSERT INTO likep VALUES (6, 3, 'Stra\xC3\x9F" "e', 'Stra\xC3\x9F" "e')",
                             "INSERT INTO likep VALUES (7, 3, NULL, NULL)",
                             "INSERT INTO likep VALUES (8, 4, NULL, '\xCE\xA9mega')", "INSERT INTO likeq VALUES (1, 'a%')",
                             "INSERT INTO likeq VALUES (2, '%b')", "INSERT INTO likeq VALUES (NULL, 'a!_b')",
                             "INSERT INTO likeq VALUES (3, '_pfel')", "INSERT INTO likeq VALUES (2, 'Stra%')"}) {
    Run(rtl::Utf8ToWide(insert));
    sqlite.Execute(insert);
  }
  for (const char* sql : {
           "SELECT id FROM likep WHERE s LIKE 'a!_b' ESCAPE '!'",
           "SELECT id FROM likep WHERE w LIKE 'a!%b' ESCAPE '!'",
           "SELECT id FROM likep WHERE s LIKE 'a_b'",
           "SELECT id FROM likep WHERE w LIKE '_pfel'",
           "SELECT id FROM likep WHERE s LIKE '\xC3\x84%' OR w LIKE '%\xC3\x9F%'",
           "SELECT id FROM likep WHERE w LIKE '_mega' OR w LIKE '\xCE\xA9%'",
           "SELECT likep.id, likeq.pat FROM likep, likeq WHERE likep.s LIKE likeq.pat",
           "SELECT likep.id, likeq.pat FROM likep, likeq WHERE likep.w LIKE likeq.pat ESCAPE '!'",
           "SELECT p.id, q.pat FROM likep p JOIN likeq q ON q.k = p.k WHERE q.pat = '%b'",
           "SELECT p.id, q.pat FROM likeq q JOIN likep p ON p.k = q.k WHERE p.id = 4",
           "SELECT p.id, q.pat FROM likep p LEFT JOIN likeq q ON q.k = p.k WHERE p.s LIKE 'a%'",
           "SELECT p.id, q.pat FROM likep p LEFT JOIN likeq q ON q.k = p.k WHERE q.pat LIKE '%b'",
           "SELECT p.id, q.pat FROM likep p LEFT JOIN likeq q ON q.k = p.k WHERE q.k IS NULL",
           "SELECT q.pat, p.id FROM likeq q LEFT JOIN likep p ON p.k = q.k AND p.id > 2",
           "SELECT p.id, q.pat, t.n FROM likep p JOIN likeq q ON q.k = p.k LEFT JOIN t ON t.k = p.k WHERE p.id < 7",
           "SELECT p.id, t.n FROM t JOIN likep p ON p.k = t.k WHERE t.s = 'a'",
           "SELECT COUNT(*) FROM likep p, likeq q WHERE p.k = q.k AND p.k IS NOT NULL",
       }) {
    SCOPED_TRACE(sql);
    EXPECT_TRUE(sqlite.Compare(sql, ResultValueRows(*OpenMemoryQuery(rtl::Utf8ToWide(sql))), false));
  }
  // UPPER and LOWER map beyond ASCII (SQLite's do not): sharp s has no
  // single upper-case letter and stays.
  ExpectRows(false, {
      {u"SELECT id FROM likep WHERE LOWER(w) LIKE '\u00E4pfel'", {"4", "5"}},
      {u"SELECT id FROM likep WHERE LOWER(s) LIKE '\u00E4%'", {"4", "5"}},
      {u"SELECT id FROM likep WHERE UPPER(w) LIKE 'STRA\u00DFE' OR UPPER(w) LIKE '\u03A9M_GA'", {"6", "8"}},
  });
  Run(u"DROP TABLE likep; DROP TABLE likeq");
}

// A WHERE comparison of the null-supplying side with a value drops every
// NULL-extended row: the join runs as an inner one, with the same rows.
// An IS NULL (what '' becomes) keeps the outer join.
TEST_F(SelectRunTest, OuterJoinsAWhereRejectsRunInner) {
  struct TCase {
    const char16_t* Sql;
    TADLJoinType Join;
    TRows Rows;
  };
  for (const TCase& c :
       {TCase{u"SELECT t.n, u.w FROM t LEFT JOIN u ON u.k = t.k WHERE u.w = 'zwei'", ajtInner, {"20|zwei", "20|zwei"}},
        TCase{u"SELECT t.n, u.w FROM u RIGHT JOIN t ON u.k = t.k WHERE u.w = 'one' AND t.n > 0", ajtInner, {"10|one"}},
        TCase{u"SELECT t.n, u.w FROM t LEFT JOIN u ON u.k = t.k WHERE u.w = '' AND t.n < 35", ajtLeftOuter,
              {"30|NULL"}},
        TCase{u"SELECT t.n, u.w FROM t LEFT JOIN u ON u.k = t.k WHERE t.n = 10", ajtLeftOuter, {"10|one"}}}) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    std::unique_ptr<TADLQuery> query = OpenMemoryQuery(c.Sql);
    EXPECT_EQ(ResultRows(*query, true), c.Rows);
    const auto& processor = static_cast<const TADLLocalSQLProcessor&>(*query->StmtHandle());
    const TADLAO* root = static_cast<const TADLSQLCursorCommand&>(*processor.Query()).RootAO();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(const_cast<TADLAO*>(root)->JoinType(), c.Join);
  }
}

// An equality of two columns of one join input is a filter on that input,
// in ON or WHERE, never a join key; the keys pair columns of both inputs.
TEST_F(SelectRunTest, AnEqualityWithinOneInputFiltersIt) {
  Run(u"CREATE TABLE eqside (a INTEGER, b INTEGER)");
  Fill(u"eqside", {{"1", "1"}, {"1", "2"}, {"2", "2"}, {"NULL", "NULL"}, {"3", "NULL"}});
  ExpectRows(false, {
      {u"SELECT e.a, u.w FROM eqside e JOIN u ON e.a = u.k AND e.a = e.b", {"1|one", "2|two", "2|zwei"}},
      {u"SELECT e.a, u.w FROM u JOIN eqside e ON e.b = e.a AND u.k = e.a", {"1|one", "2|two", "2|zwei"}},
      {u"SELECT e.a, u.w FROM eqside e, u WHERE e.a = u.k AND e.b = e.a", {"1|one", "2|two", "2|zwei"}},
      {u"SELECT e.a, u.w FROM eqside e LEFT JOIN u ON e.a = u.k WHERE e.a = e.b", {"1|one", "2|two", "2|zwei"}},
      {u"SELECT COUNT(*) FROM eqside e JOIN u ON e.a = e.b", {"10"}},
      {u"SELECT COUNT(*) FROM eqside e CROSS JOIN u WHERE u.k = u.k", {"20"}},
      {u"SELECT e.a, u.w FROM eqside e LEFT JOIN u ON e.a = u.k AND u.k = u.k",
       {"1|one", "1|one", "2|two", "2|zwei", "3|NULL", "NULL|NULL"}},
  });
  Run(u"DROP TABLE eqside");
}

// NATURAL joins on the columns both inputs name (ignoring case), as USING
// would: each kind of join, several common columns, none (a cross join).
TEST_F(SelectRunTest, NaturalJoinsRunAsUsing) {
  Run(u"CREATE TABLE natq (K INTEGER, s VARCHAR(10), x INTEGER)");
  Fill(u"natq", {{"2", "b", "7"}, {"2", "B", "8"}, {"4", "a", "9"}, {"6", "z", "5"}, {"NULL", "c", "6"}});
  ExpectRows(false, {
      {u"SELECT k, s, w FROM t NATURAL JOIN u", {"1|a|one", "2|B|two", "2|B|zwei", "2|b|two", "2|b|zwei"}},
      {u"SELECT k, s, w FROM t NATURAL INNER JOIN u WHERE w <> 'two'", {"1|a|one", "2|B|zwei", "2|b|zwei"}},
      {u"SELECT k, n, w FROM t NATURAL LEFT OUTER JOIN u WHERE n > 15",
       {"2|20|two", "2|20|two", "2|20|zwei", "2|20|zwei", "3|30|NULL", "NULL|40|NULL"}},
      {u"SELECT k, n, w FROM t NATURAL RIGHT JOIN u WHERE n IS NULL OR n < 15",
       {"1|10|one", "5|NULL|five", "NULL|NULL|none"}},
      {u"SELECT k, n, w FROM t NATURAL FULL JOIN u WHERE n IS NULL",
       {"4|NULL|NULL", "5|NULL|five", "NULL|NULL|none"}},
      // k and s in common: case-sensitive texts, a NULL matching nothing.
      {u"SELECT k, s, n, x FROM t NATURAL JOIN natq", {"2|B|20|8", "2|b|20|7", "4|a|NULL|9"}},
      {u"SELECT COUNT(*) FROM u NATURAL JOIN (SELECT n FROM t) z", {"30"}},
      {u"SELECT COUNT(*) FROM (t NATURAL JOIN u) NATURAL JOIN natq", {"4"}},
  });
  Run(u"DROP TABLE natq");
}

// ORDER BY INDEX reads the source along that index, ascending or
// descending (NULLs first in the one, last in the other), also when the
// result is a copy; an index the table lacks is refused.
TEST_F(SelectRunTest, OrderByIndex) {
  Run(u"CREATE TABLE ordix (k INTEGER, s VARCHAR(5)); CREATE INDEX Up ON ordix (k); "
      u"CREATE INDEX Down ON ordix (s DESC)");
  Fill(u"ordix", {{"3", "b"}, {"NULL", "d"}, {"1", "NULL"}, {"4", "a"}, {"2", "c"}});
  ExpectRows(true, {
      {u"SELECT k, s FROM ordix ORDER BY INDEX Up", {"NULL|d", "1|NULL", "2|c", "3|b", "4|a"}},
      {u"SELECT k, s FROM ordix ORDER BY INDEX Down", {"NULL|d", "2|c", "3|b", "4|a", "1|NULL"}},
      {u"SELECT k * 10, s FROM ordix WHERE k > 1 ORDER BY INDEX Down", {"20|c", "30|b", "40|a"}},
      {u"SELECT DISTINCT s FROM ordix WHERE k < 4 ORDER BY INDEX Up", {"NULL", "c", "b"}},
  });
  EXPECT_EQ(CodeOf([&] { Rows(u"SELECT k FROM ordix ORDER BY INDEX Sideways", false); }), 11667);
  Run(u"DROP TABLE ordix");
}

// A sorted result copied into a table of its own: the query shows its
// columns under their names (a repeated one made unique) with their types
// and sizes, in the order asked; it opens again the same, and two such
// results live side by side, each in a table of its own.
TEST_F(SelectRunTest, SortedResultsOpenAgainAndLiveSideBySide) {
  const char16_t* sql = u"SELECT s, k, k FROM t WHERE n >= 20 ORDER BY s DESC, k";
  const TRows rows{"c|NULL|NULL", "B|2|2", "b|2|2", "NULL|3|3"};
  std::unique_ptr<TADLQuery> first = OpenMemoryQuery(sql);
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open == 0 ? "first open" : "opened again");
    EXPECT_EQ(ResultColumnNames(*first), (std::vector<std::u16string>{u"s", u"k", u"t_k"}));
    const rtl::TFieldDefs& defs = *first->FieldDefs();
    ASSERT_EQ(defs.Count(), 3);
    EXPECT_EQ(defs[0]->DataType(), rtl::ftString);
    EXPECT_EQ(defs[0]->Size(), 10);
    EXPECT_EQ(defs[1]->DataType(), rtl::ftInteger);
    EXPECT_EQ(defs[2]->DataType(), rtl::ftInteger);
    EXPECT_EQ(ResultRows(*first, false), rows);
    first->Close();
    first->Open();
  }
  std::unique_ptr<TADLQuery> second = OpenMemoryQuery(u"SELECT w FROM u ORDER BY w DESC");
  EXPECT_NE(first->Handle()->TableName(), second->Handle()->TableName());
  EXPECT_EQ(ResultRows(*second, false), (TRows{"zwei", "two", "one", "none", "five"}));
  EXPECT_EQ(ResultRows(*first, false), rows);
}

// A parameterised SELECT is kept and re-run with the parameter's new value.
TEST_F(SelectRunTest, ParameterisedRerun) {
  TADLQuery query(nullptr);
  query.SetInMemory(true);
  query.SQL().SetText(u"SELECT k FROM t WHERE n > :p ORDER BY k");
  query.ParamByName(u"p")->SetAsInteger(25);
  query.Open();
  EXPECT_EQ(ResultRows(query, false), (TRows{"NULL", "3"}));
  query.Close();
  query.ParamByName(u"p")->SetAsInteger(15);
  query.Open();
  EXPECT_EQ(ResultRows(query, true), (TRows{"2", "2", "3", "NULL"}));
}

// The pair a sub-query expression runs its query with: prepared once (for
// IN ordered by its first column), then executed for each evaluation.
TEST_F(SelectRunTest, SubQueryPrepareAndExecute) {
  TADLQuery owner(nullptr);
  owner.SetInMemory(true);
  owner.SQL().SetText(u"SELECT k FROM t");
  owner.Prepare();
  const TADLSQLDatabaseParams& params = static_cast<TADLLocalSQLProcessor&>(*owner.StmtHandle()).DefaultDatabaseParams();
  TADLLexer lexer(u"SELECT n FROM t WHERE n > 15 AND k <> 4", nullptr);
  ASSERT_TRUE(lexer.GetNextCommand());
  TADLSQLUnion query(&lexer, params, nullptr, true);
  query.Parse();
  EXPECT_FALSE(query.PrepareSubQuery(true));
  for (int evaluation = 0; evaluation < 2; ++evaluation) {
    query.ExecuteSubQuery();
    EXPECT_EQ(ResultRows(static_cast<TADLDataSet&>(*query.GetResultDataset()), false), (TRows{"20", "20", "30"}));
  }
  TADLSQLUnion unprepared(nullptr, params, nullptr, true);
  EXPECT_EQ(CodeOf([&] { unprepared.ExecuteSubQuery(); }), 12426);
}

// Views named in FROM: read as sub-queries of their text, or, when they
// name their columns, under those names; hostile names inside a view's
// text stay names.
TEST_F(SelectRunTest, ViewsInFrom) {
  TADLQuery owner(nullptr);
  owner.SetInMemory(true);
  owner.SQL().SetText(u"SELECT k FROM t");
  owner.Prepare();
  TADLBaseSession& session = *static_cast<TADLLocalSQLProcessor&>(*owner.StmtHandle()).DefaultDatabaseParams().Session;
  Run(u"CREATE TABLE [a]]b] ([x;DROP TABLE t] INTEGER)");
  Fill(u"a]b", {{"9"}});
  session.CreateView(u"vt", u"SELECT k, s FROM t WHERE n > 15", nullptr, false, u"");
  TADLWideStringList columns;
  columns.Add(u"kk");
  columns.Add(u"ww");
  session.CreateView(u"vc", u"SELECT k, w FROM u", &columns, false, u"");
  session.CreateView(u"vh", u"SELECT [x;DROP TABLE t] AS [y]]z] FROM [a]]b]", nullptr, false, u"");
  session.CreateView(u"vcw", u"SELECT k, w FROM u WHERE k > 1", &columns, false, u"");
  session.CreateView(u"vv", u"SELECT k FROM vt WHERE k < 3", nullptr, false, u"");
  const struct {
    const char16_t* Sql;
    TRows Rows;
  } cases[] = {
      {u"SELECT vt.k FROM vt WHERE vt.s = 'b'", {"2"}},
      // The view's WHERE and the statement's both hold.
      {u"SELECT vt.k FROM vt WHERE vt.s = 'a' OR vt.k = 3", {"3"}},
      {u"SELECT kk FROM vcw WHERE ww <> 'two'", {"2", "5"}},
      {u"SELECT * FROM vv WHERE k > 1", {"2", "2"}},
      {u"SELECT v.k, u.w FROM VT v JOIN u ON u.k = v.k WHERE v.s = 'B'", {"2|two", "2|zwei"}},
      {u"SELECT kk FROM vc WHERE ww = 'one'", {"1"}},
      {u"SELECT [y]]z] FROM vh", {"9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    EXPECT_EQ(Rows(c.Sql, true), c.Rows);
  }
  for (const char16_t* view : {u"vv", u"vt", u"vc", u"vh", u"vcw"}) session.DropView(view, false);
  Run(u"DROP TABLE [a]]b]");
  EXPECT_EQ(Rows(u"SELECT COUNT(*) FROM t", false), TRows{"6"});
}

}  // namespace
}  // namespace adl::test
