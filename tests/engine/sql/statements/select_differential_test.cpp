// Generated SELECT statements against SQLite over the same small tables
// with NULLs, duplicates and case variants: WHERE with comparisons,
// AND/OR/NOT, BETWEEN, IN lists and LIKE; every join type, USING, NATURAL,
// comma joins and both nesting shapes of three tables; DISTINCT; TOP against
// LIMIT/OFFSET; ORDER BY over every column; GROUP BY with HAVING; the set
// operations; FROM sub-queries. An outer join's ON that reaches the
// preserved side is refused by the engine (12230) and skipped in the
// comparison, unless a WHERE makes the join inner. Statements compare no
// NULL literals or empty texts, concatenate nothing and mix no texts with
// numbers or dates. The run is seeded and reproducible: a failure names
// the statement's number and text. ADL_SOAK=1 runs many more.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/operator_result_rows.h"
#include "support/soak.h"
#include "support/sql_differential.h"

namespace adl::test {
namespace {

constexpr int32_t RefusedOuterJoinCondition = 12230;

// One table of the fixture: integer columns but the last, a text.
struct TTable {
  const char* Name;
  std::vector<const char*> Columns;
  int Rows;
};

const std::vector<TTable>& Tables() {
  static const std::vector<TTable> tables = {
      {"t", {"id", "a", "b", "s"}, 30}, {"u", {"id", "a", "c", "s"}, 20}, {"v", {"a", "d", "s"}, 8}};
  return tables;
}

const std::vector<const char*> Texts = {"ab", "Ab", "b", "abc", "x y", "B", "a_b"};

// Every call gives one statement in both dialects.
struct TStatement {
  std::string Engine, SQLite;
  bool Ordered = false;
  // The engine refuses it with 12230 unless the join runs as inner.
  bool Refused = false;
};

class TSelectGenerator {
public:
  explicit TSelectGenerator(uint32_t seed) : FRandom(seed) {}

  TStatement Next() {
    switch (Pick(7)) {
      case 0:
        return Single();
      case 1:
        return Join();
      case 2:
        return ThreeTables();
      case 3:
        return Grouped();
      case 4:
        return SetOperation();
      case 5:
        return FromSubQuery();
      default:
        return Single();
    }
  }

private:
  struct TColumn {
    std::string Name;  // as written, qualified or not
    bool Text;
  };

  int Pick(int n) { return static_cast<int>(FRandom() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }

  static std::vector<TColumn> ColumnsOf(const TTable& table, const std::string& qualifier) {
    std::vector<TColumn> columns;
    for (const char* name : table.Columns)
      columns.push_back({qualifier.empty() ? name : qualifier + "." + name, std::string(name) == "s"});
    return columns;
  }
  const TColumn& AnyColumn(const std::vector<TColumn>& columns, bool text) {
    std::vector<const TColumn*> kind;
    for (const TColumn& column : columns)
      if (column.Text == text) kind.push_back(&column);
    return *kind[static_cast<std::size_t>(Pick(static_cast<int>(kind.size())))];
  }
  std::string Number() { return std::to_string(Pick(8)); }
  std::string Text() { return "'" + std::string(Texts[static_cast<std::size_t>(Pick(static_cast<int>(Texts.size())))]) + "'"; }

  // A condition in both dialects. The engine's conditions are two-valued:
  // a comparison with NULL is false (<> too), and NOT, AND and OR work on
  // those answers; SQLite's unknown is mapped the same way.
  struct TCondition {
    std::string Engine, SQLite;
  };
  static TCondition Atom(const std::string& text) { return {text, "COALESCE(" + text + ", 0)"}; }

  // A condition over the columns, depth levels of AND/OR/NOT at most.
  TCondition Condition(const std::vector<TColumn>& columns, int depth) {
    static const char* const Operators[] = {"=", "<>", "<", "<=", ">", ">="};
    const int kind = depth > 0 ? Pick(9) : Pick(6);
    const int op = Pick(6);
    switch (kind) {
      case 0:
        return Atom(AnyColumn(columns, false).Name + " " + Operators[op] + " " + Number());
      case 1:
        return Atom(AnyColumn(columns, false).Name + " " + Operators[op] + " " + AnyColumn(columns, false).Name);
      case 2:
        return Atom(AnyColumn(columns, true).Name + " " + Operators[op] + " " + Text());
      case 3: {
        const int low = Pick(6);
        return Atom(AnyColumn(columns, false).Name + " BETWEEN " + std::to_string(low) + " AND " + std::to_string(low + Pick(4)));
      }
      case 4: {
        const bool text = Chance(40);
        std::string list;
        for (int i = 0, n = 1 + Pick(4); i < n; ++i) list += (i > 0 ? ", " : "") + (text ? Text() : Number());
        return Atom(AnyColumn(columns, text).Name + " IN (" + list + ")");
      }
      case 5: {
        static const char* const Patterns[] = {"'a%'", "'%b'", "'_b'", "'A%'", "'%'", "'%b%'", "'a_b'", "'x y'"};
        return Atom(AnyColumn(columns, true).Name + " LIKE " + Patterns[Pick(8)]);
      }
      case 6: {
        const TCondition inner = Condition(columns, depth - 1);
        return {"NOT (" + inner.Engine + ")", "NOT (" + inner.SQLite + ")"};
      }
      default: {
        const std::string connective = kind == 7 ? ") AND (" : ") OR (";
        const TCondition left = Condition(columns, depth - 1), right = Condition(columns, depth - 1);
        return {"(" + left.Engine + connective + right.Engine + ")", "(" + left.SQLite + connective + right.SQLite + ")"};
      }
    }
  }

  // Some of the columns, at least one, in their order.
  std::vector<TColumn> Some(const std::vector<TColumn>& columns) {
    std::vector<TColumn> chosen;
    for (const TColumn& column : columns)
      if (Chance(60)) chosen.push_back(column);
    if (chosen.empty()) chosen.push_back(columns[static_cast<std::size_t>(Pick(static_cast<int>(columns.size())))]);
    return chosen;
  }
  static std::string List(const std::vector<TColumn>& columns) {
    std::string list;
    for (const TColumn& column : columns) list += (list.empty() ? "" : ", ") + column.Name;
    return list;
  }

  // The select list, WHERE, and optionally DISTINCT, a total ORDER BY and
  // TOP (LIMIT in SQLite) around a FROM clause.
  TStatement Query(const std::vector<TColumn>& columns, const std::string& from, const std::string& fromSQLite,
                   const std::string& extraWhere = "") {
    TStatement statement;
    const std::vector<TColumn> items = Some(columns);
    const std::string distinct = Chance(25) ? "DISTINCT " : "";
    std::string where = extraWhere, whereSQLite = extraWhere;
    if (Chance(75)) {
      const TCondition condition = Condition(columns, 2);
      const std::string glue = where.empty() ? "" : " AND ";
      where += glue + "(" + condition.Engine + ")";
      whereSQLite += glue + "(" + condition.SQLite + ")";
    }
    std::string tail;
    std::string top, limit;
    if (Chance(50)) {
      statement.Ordered = true;
      tail += " ORDER BY ";
      for (std::size_t i = 0; i < items.size(); ++i)
        tail += (i > 0 ? ", " : "") + std::to_string(i + 1) + (Chance(30) ? " DESC" : "");
      if (Chance(50)) {
        const int count = Pick(6), first = 1 + Pick(5);
        const bool offset = Chance(50);
        top = "TOP " + std::to_string(count) + (offset ? ", " + std::to_string(first) : "") + " ";
        limit = " LIMIT " + std::to_string(count) + (offset ? " OFFSET " + std::to_string(first - 1) : "");
      }
    }
    const std::string select = "SELECT " + distinct;
    statement.Engine = select + top + List(items) + " FROM " + from + (where.empty() ? "" : " WHERE " + where) + tail;
    statement.SQLite = select + List(items) + " FROM " + fromSQLite + (where.empty() ? "" : " WHERE " + whereSQLite) +
                       tail + limit;
    return statement;
  }

  TStatement Single() {
    const TTable& table = Tables()[static_cast<std::size_t>(Pick(2))];
    return Query(ColumnsOf(table, ""), table.Name, table.Name);
  }

  // t joined with u: the ON's extra conjunct may reach the preserved side.
  TStatement Join() {
    const TTable& t = Tables()[0];
    const TTable& u = Tables()[1];
    std::vector<TColumn> columns = ColumnsOf(t, "t");
    for (const TColumn& column : ColumnsOf(u, "u")) columns.push_back(column);
    static const char* const Types[] = {"INNER JOIN", "JOIN", "LEFT JOIN", "LEFT OUTER JOIN", "RIGHT JOIN", "FULL JOIN", "CROSS JOIN", ","};
    const int type = Pick(8);
    if (type == 7) return Query(columns, "t, u", "t, u", "t.a = u.a");
    if (type == 6) return Query(columns, "t CROSS JOIN u", "t CROSS JOIN u");
    if (Chance(20)) {
      // Joined on common columns, which are the left table's only: USING
      // (a), or NATURAL on id, a and s.
      const bool natural = Chance(50);
      std::erase_if(columns, [&](const TColumn& column) {
        return column.Name == "u.a" || (natural && (column.Name == "u.id" || column.Name == "u.s"));
      });
      const std::string outer = Chance(50) ? "" : "LEFT ";
      const std::string from = natural ? "t NATURAL " + outer + "JOIN u" : "t " + outer + "JOIN u USING (a)";
      return Query(columns, from, from);
    }
    // The extra conjunct: none, over u alone, over t alone, or over both.
    const int extra = Pick(4);
    static const char* const Extras[] = {"", " AND u.c > 2", " AND t.b > 2", " AND t.b < u.c"};
    const std::string on = std::string(Chance(50) ? "t.a = u.a" : "u.a = t.a") + Extras[extra];
    const std::string from = "t " + std::string(Types[type]) + " u ON " + on;
    TStatement statement = Query(columns, from, from);
    const bool left = type == 2 || type == 3, right = type == 4, full = type == 5;
    statement.Refused = (left && extra >= 2) || (right && (extra == 1 || extra == 3)) || (full && extra > 0);
    return statement;
  }

  // t, u and v joined left-deep or with the second join nested.
  TStatement ThreeTables() {
    std::vector<TColumn> columns = ColumnsOf(Tables()[0], "t");
    for (const TColumn& column : ColumnsOf(Tables()[1], "u")) columns.push_back(column);
    for (const TColumn& column : ColumnsOf(Tables()[2], "v")) columns.push_back(column);
    static const char* const Types[] = {"INNER", "LEFT", "RIGHT", "FULL"};
    const std::string first = Types[Pick(4)], second = Types[Pick(4)];
    const std::string from = Chance(50) ? "t " + first + " JOIN u ON t.a = u.a " + second + " JOIN v ON u.c = v.a"
                                        : "t " + first + " JOIN (u " + second + " JOIN v ON u.c = v.a) ON t.a = u.a";
    return Query(columns, from, from);
  }

  TStatement Grouped() {
    const TTable& table = Tables()[static_cast<std::size_t>(Pick(2))];
    const std::vector<TColumn> columns = ColumnsOf(table, "");
    const std::string other = table.Columns[2];
    const std::string key = Chance(70) ? "a" : "s";
    TCondition where = Chance(60) ? Condition(columns, 1) : TCondition{};
    TCondition having;
    if (Chance(50))
      having = Chance(50) ? Atom("COUNT(*) > " + std::to_string(Pick(4)))
                          : Atom("SUM(" + other + ") >= " + std::to_string(Pick(20)));
    TStatement statement;
    statement.Ordered = Chance(50);
    const std::string order = statement.Ordered ? " ORDER BY 1" : "";
    // The engine's SUM of NULLs alone is 0.
    const std::string sum = "SUM(" + other + ")", sumSQLite = "COALESCE(SUM(" + other + "), 0)";
    auto text = [&](const std::string& sumText, const std::string& condition, std::string havingCondition) {
      if (const std::size_t at = havingCondition.find(sum); at != std::string::npos)
        havingCondition.replace(at, sum.size(), sumText);
      return "SELECT " + key + ", COUNT(*), " + sumText + ", MIN(" + other + "), MAX(s) FROM " + table.Name +
             (condition.empty() ? "" : " WHERE " + condition) + " GROUP BY " + key +
             (havingCondition.empty() ? "" : " HAVING " + havingCondition) + order;
    };
    statement.Engine = text(sum, where.Engine, having.Engine);
    statement.SQLite = text(sumSQLite, where.SQLite, having.SQLite);
    return statement;
  }

  // Two or three terms over t and u; INTERSECT binds tighter than the
  // others in the engine, so SQLite gets it as a sub-query.
  TStatement SetOperation() {
    static const char* const Operators[] = {"UNION", "UNION ALL", "EXCEPT", "INTERSECT"};
    auto term = [&](const char* table, const char* other) {
      const std::vector<TColumn> columns = ColumnsOf(Tables()[table[0] == 't' ? 0 : 1], "");
      const std::string select = "SELECT a, " + std::string(other) + ", s FROM " + table;
      if (!Chance(60)) return TCondition{select, select};
      const TCondition condition = Condition(columns, 1);
      return TCondition{select + " WHERE " + condition.Engine, select + " WHERE " + condition.SQLite};
    };
    const TCondition left = term("t", "b"), right = term("u", "c");
    const std::string op = " " + std::string(Operators[Pick(4)]) + " ";
    TStatement statement;
    statement.Ordered = Chance(50);
    const std::string order = statement.Ordered ? " ORDER BY 1, 2, 3" : "";
    if (Chance(30)) {
      const TCondition third = term("t", "b");
      statement.Engine = left.Engine + op + right.Engine + " INTERSECT " + third.Engine + order;
      statement.SQLite = left.SQLite + op + "SELECT * FROM (" + right.SQLite + " INTERSECT " + third.SQLite + ")" + order;
      return statement;
    }
    statement.Engine = left.Engine + op + right.Engine + order;
    statement.SQLite = left.SQLite + op + right.SQLite + order;
    return statement;
  }

  TStatement FromSubQuery() {
    const TTable& table = Tables()[static_cast<std::size_t>(Pick(2))];
    const std::vector<TColumn> inner = Some(ColumnsOf(table, ""));
    std::string sub = "SELECT " + List(inner) + " FROM " + table.Name, subSQLite = sub;
    if (Chance(60)) {
      const TCondition condition = Condition(ColumnsOf(table, ""), 1);
      sub += " WHERE " + condition.Engine;
      subSQLite += " WHERE " + condition.SQLite;
    }
    std::vector<TColumn> outer;
    for (const TColumn& column : inner) outer.push_back({"x." + column.Name, column.Text});
    const bool hasText = std::any_of(outer.begin(), outer.end(), [](const TColumn& c) { return c.Text; });
    const bool hasNumber = std::any_of(outer.begin(), outer.end(), [](const TColumn& c) { return !c.Text; });
    if (!hasText || !hasNumber) {
      // Conditions need both kinds: filter inside only.
      TStatement statement;
      statement.Engine = "SELECT " + List(outer) + " FROM (" + sub + ") x";
      statement.SQLite = "SELECT " + List(outer) + " FROM (" + subSQLite + ") x";
      return statement;
    }
    return Query(outer, "(" + sub + ") x", "(" + subSQLite + ") x");
  }

  std::mt19937 FRandom;
};

class SelectDifferential : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Runner = new TSQLDifferential(true);
    std::mt19937 random(58);
    std::string sqlite = "BEGIN;";
    for (const TTable& table : Tables()) {
      std::string engineColumns, sqliteColumns;
      for (const char* column : table.Columns) {
        const bool text = std::string(column) == "s";
        engineColumns += (engineColumns.empty() ? "" : ", ") + std::string(column) + (text ? " VARCHAR(8)" : " INTEGER");
        sqliteColumns += (sqliteColumns.empty() ? "" : ", ") + std::string(column) + (text ? " TEXT COLLATE ADL" : " INTEGER");
      }
      // A table of that name another test left behind goes first.
      try {
        Run("DROP TABLE " + std::string(table.Name));
      } catch (const EADLException&) {
      }
      Run("CREATE TABLE " + std::string(table.Name) + " (" + engineColumns + ")");
      sqlite += "CREATE TABLE " + std::string(table.Name) + " (" + sqliteColumns + ");";
      TADLTable engine(nullptr);
      engine.SetInMemory(true);
      engine.SetTableName(rtl::Utf8ToWide(table.Name));
      engine.Open();
      for (int row = 0; row < table.Rows; ++row) {
        engine.Append();
        std::string values;
        for (const char* column : table.Columns) {
          const std::string name = column;
          std::optional<std::string> value;
          if (name == "id")
            value = std::to_string(row + 1);
          else if (name == "s")
            value = random() % 7 == 0 ? std::nullopt : std::optional<std::string>(Texts[random() % Texts.size()]);
          else
            value = random() % 8 == 0 ? std::nullopt : std::optional<std::string>(std::to_string(random() % 6));
          if (value) {
            if (name == "s")
              engine.FieldByName(rtl::Utf8ToWide(name))->SetAsString(rtl::Utf8ToWide(*value));
            else
              engine.FieldByName(rtl::Utf8ToWide(name))->SetAsInteger(std::stoi(*value));
          }
          values += (values.empty() ? "" : ", ") + (!value ? "NULL" : name == "s" ? "'" + *value + "'" : *value);
        }
        engine.Post();
        sqlite += "INSERT INTO " + std::string(table.Name) + " VALUES (" + values + ");";
      }
    }
    Runner->Execute(sqlite + "COMMIT;");
  }
  static void TearDownTestSuite() {
    for (const TTable& table : Tables()) Run("DROP TABLE " + std::string(table.Name));
    delete Runner;
    Runner = nullptr;
    FreeMemoryDatabaseComponents();
  }

  static void Run(const std::string& sql) {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SQL().SetText(rtl::Utf8ToWide(sql));
    query.ExecSQL();
  }
  static TSQLRows EngineRows(const std::string& sql) {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SQL().SetText(rtl::Utf8ToWide(sql));
    query.Open();
    return ResultValueRows(query);
  }

  static TSQLDifferential* Runner;
};

TSQLDifferential* SelectDifferential::Runner = nullptr;

TEST_F(SelectDifferential, GeneratedStatementsGiveSQLitesRows) {
  const int statements = SoakSize(400, 20000);
  TSelectGenerator generator(5801);
  int compared = 0, refused = 0, failures = 0;
  for (int i = 0; i < statements && failures < 10; ++i) {
    const TStatement statement = generator.Next();
    SCOPED_TRACE("statement " + std::to_string(i) + ": " + statement.Engine);
    try {
      // An ON the engine would refuse may still run where the WHERE makes
      // the join inner; its rows are compared then.
      const TSQLRows engine = EngineRows(statement.Engine);
      const ::testing::AssertionResult same = Runner->Compare(statement.SQLite, engine, statement.Ordered);
      if (!same) ++failures;
      EXPECT_TRUE(same) << "SQLite: " << statement.SQLite;
      ++compared;
    } catch (const EADLException& e) {
      if (statement.Refused && e.NativeError() == RefusedOuterJoinCondition) {
        ++refused;
        continue;
      }
      ++failures;
      ADD_FAILURE() << "raised " << e.NativeError() << ": " << e.what();
    }
  }
  // The generator reaches both roads.
  EXPECT_GT(compared, statements / 2);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace adl::test
