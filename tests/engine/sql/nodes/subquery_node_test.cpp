// Sub-queries in expressions through queries on the built-in memory
// database: the scalar, IN, EXISTS, ANY and ALL forms over empty,
// NULL-holding and correlated inner queries, as conditions and as values;
// the binding errors; sub-queries in UPDATE and DELETE.
#include "engine/sql/nodes/subquery_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/services/registry.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/nodes/sql_node_factory.h"
#include "engine/sql/statements/sql_union.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/operator_result_rows.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using TRows = std::vector<std::string>;

class SubQueryTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    for (const char16_t* sql :
         {u"CREATE TABLE o (x Integer)", u"INSERT INTO o VALUES (0)", u"INSERT INTO o VALUES (3)",
          u"CREATE TABLE s (c Integer)", u"INSERT INTO s VALUES (1)", u"INSERT INTO s VALUES (NULL)",
          u"INSERT INTO s VALUES (5)", u"CREATE TABLE n (c Integer)", u"INSERT INTO n VALUES (1)",
          u"INSERT INTO n VALUES (5)", u"CREATE TABLE e (c Integer)"})
      Run(sql);
  }
  static void TearDownTestSuite() {
    for (const char16_t* table : {u"o", u"s", u"n", u"e"}) Run(u"DROP TABLE " + std::u16string(table));
    test::FreeMemoryDatabaseComponents();
  }
  ~SubQueryTest() override { test::FreeMemoryDatabaseComponents(); }

  static int32_t Run(std::u16string_view sql) {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SQL().SetText(sql);
    query.ExecSQL();
    return query.RowsAffected();
  }
  static TRows Select(std::u16string_view sql) {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SQL().SetText(sql);
    query.Open();
    return test::ResultRows(query, true);
  }
};

TEST_F(SubQueryTest, FormsOverEmptyNullHoldingAndCorrelatedQueries) {
  struct TCase {
    const char16_t* Sql;
    TRows Rows;
  };
  const TCase cases[] = {
      // Scalar: NULL without rows, the first row's value with several.
      {u"SELECT x, (SELECT c FROM e) AS y FROM o", {"0|NULL", "3|NULL"}},
      {u"SELECT (SELECT c FROM n) AS y FROM o WHERE x = 0", {"1"}},
      {u"SELECT x FROM o WHERE x = (SELECT c - 2 FROM n WHERE c = 5)", {"3"}},
      // IN and NOT IN: two-valued, a NULL left operand finds nothing.
      {u"SELECT x FROM o WHERE x IN (SELECT c - 2 FROM n)", {"3"}},
      {u"SELECT x FROM o WHERE x IN (SELECT c FROM e)", {}},
      {u"SELECT x FROM o WHERE x NOT IN (SELECT c FROM e)", {"0", "3"}},
      {u"SELECT x FROM o WHERE x NOT IN (SELECT c FROM s)", {"0", "3"}},
      {u"SELECT x FROM o WHERE NULL IN (SELECT c FROM s)", {}},
      {u"SELECT x FROM o WHERE NULL NOT IN (SELECT c FROM s)", {"0", "3"}},
      // EXISTS, once and per outer row.
      {u"SELECT x FROM o WHERE EXISTS (SELECT c FROM n)", {"0", "3"}},
      {u"SELECT x FROM o WHERE NOT EXISTS (SELECT c FROM n)", {}},
      {u"SELECT x FROM o WHERE EXISTS (SELECT c FROM n WHERE n.c = o.x + 2)", {"3"}},
      {u"SELECT x FROM o WHERE NOT EXISTS (SELECT c FROM n WHERE n.c = o.x + 2)", {"0"}},
      {u"SELECT x, (SELECT COUNT(*) FROM n WHERE n.c > o.x) AS y FROM o", {"0|2", "3|1"}},
      // A count over no rows is 0, on the first run and on later ones.
      {u"SELECT x, (SELECT COUNT(*) FROM e) AS y FROM o", {"0|0", "3|0"}},
      {u"SELECT x, (SELECT COUNT(*) FROM n WHERE n.c > o.x + 2) AS y FROM o", {"0|1", "3|0"}},
      {u"SELECT x, (SELECT COUNT(*) FROM n WHERE n.c < o.x - 1) AS y FROM o", {"0|0", "3|1"}},
      // ANY and ALL over {1, NULL, 5} as conditions: their truth.
      {u"SELECT x FROM o WHERE x > ANY (SELECT c FROM s)", {"3"}},
      {u"SELECT x FROM o WHERE x > ALL (SELECT c FROM s)", {}},
      {u"SELECT x FROM o WHERE x < ALL (SELECT c FROM n)", {"0"}},
      {u"SELECT x FROM o WHERE x > ALL (SELECT c FROM e)", {"0", "3"}},
      {u"SELECT x FROM o WHERE x > ANY (SELECT c FROM e)", {}},
      // As values: unknown where a NULL leaves the answer open, NOT
      // negating the three-valued answer.
      {u"SELECT x, x > ANY (SELECT c FROM s) AS y FROM o", {"0|NULL", "3|True"}},
      {u"SELECT x, x > ALL (SELECT c FROM s) AS y FROM o", {"0|False", "3|False"}},
      {u"SELECT x, x < ALL (SELECT c FROM s) AS y FROM o", {"0|NULL", "3|False"}},
      {u"SELECT x, x > NOT ANY (SELECT c FROM s) AS y FROM o", {"0|NULL", "3|False"}},
      {u"SELECT x FROM o WHERE x < NOT ALL (SELECT c FROM s)", {"3"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Select(c.Sql), c.Rows) << rtl::WideToUtf8(c.Sql);
}

TEST_F(SubQueryTest, CorrelatedSubQueriesInUpdateAndDelete) {
  Run(u"CREATE TABLE w (x Integer, y Integer)");
  for (const char16_t* sql : {u"INSERT INTO w VALUES (0, 0)", u"INSERT INTO w VALUES (3, 0)",
                              u"INSERT INTO w VALUES (4, 0)"})
    Run(sql);
  EXPECT_EQ(Run(u"UPDATE w SET y = (SELECT COUNT(*) FROM n WHERE n.c > w.x)"), 3);
  EXPECT_EQ(Select(u"SELECT x, y FROM w"), (TRows{"0|2", "3|1", "4|1"}));
  EXPECT_EQ(Run(u"UPDATE w SET y = 9 WHERE EXISTS (SELECT c FROM n WHERE n.c = w.x + 1)"), 2);
  EXPECT_EQ(Select(u"SELECT x, y FROM w"), (TRows{"0|9", "3|1", "4|9"}));
  EXPECT_EQ(Run(u"DELETE FROM w WHERE x IN (SELECT c - 1 FROM n)"), 2);
  EXPECT_EQ(Select(u"SELECT x, y FROM w"), (TRows{"3|1"}));
  Run(u"DROP TABLE w");
}

// A node that counts the answers it computes from a run of its query: for
// EXISTS exactly one per run. Its copies (the operator tree's) count too.
class TCountingSubQuery : public TADLExprNodeSubQuery {
public:
  TCountingSubQuery(int* runs, TADLExpression* parentExpr, TADLDataOperator op, std::unique_ptr<TADLSQLUnion> query,
                    bool bNot, TNodePtr sourceNode, TADLDataOperator comparisonOperator, bool caseInsensitive,
                    bool partialKey)
      : TADLExprNodeSubQuery(parentExpr, op, std::move(query), bNot, std::move(sourceNode), comparisonOperator,
                             caseInsensitive, partialKey),
        FRuns(runs) {}
  void Evaluate(bool booleanOnly) override {
    ++*FRuns;
    TADLExprNodeSubQuery::Evaluate(booleanOnly);
  }
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override {
    return std::make_unique<TCountingSubQuery>(FRuns, parentExpr, doSubQuery, nullptr, false, nullptr, doEQ,
                                               FCaseInsensitive, FPartialKey);
  }

private:
  int* FRuns;
};

class TCountingNodeFactory : public TADLSQLLayerNodeFactory {
public:
  std::unique_ptr<TADLExprNode> ParseSubQuery(TADLExpression* parentExpr, TADLLexer& lexer, TADLDataOperator op,
                                              bool bNot, std::unique_ptr<TADLExprNode> sourceNode,
                                              TADLDataOperator comparisonOperator, bool caseInsensitive,
                                              bool partialKey) override {
    return std::make_unique<TCountingSubQuery>(&Runs, parentExpr, op, ParseSubQueryCommand(parentExpr, lexer), bNot,
                                               std::move(sourceNode), comparisonOperator, caseInsensitive,
                                               partialKey);
  }
  int Runs = 0;
};

// An uncorrelated EXISTS runs once for the whole outer query, a correlated
// one once per outer row it is asked about.
TEST_F(SubQueryTest, InnerRunsOfExists) {
  Run(u"CREATE TABLE exo (x Integer)");
  for (int x = 1; x <= 6; ++x) Run(u"INSERT INTO exo VALUES (" + rtl::AnsiToWide(std::to_string(x)) + u")");
  auto owned = std::make_unique<TCountingNodeFactory>();
  TCountingNodeFactory& factory = *owned;
  TADLScopedService<TADLSQLNodeFactory> scope(std::move(owned));
  struct TCase {
    const char16_t* Sql;
    TRows Rows;
    int Runs;
  };
  const TCase cases[] = {
      {u"SELECT x FROM exo WHERE EXISTS (SELECT c FROM n)", {"1", "2", "3", "4", "5", "6"}, 1},
      {u"SELECT x FROM exo WHERE NOT EXISTS (SELECT c FROM e) AND x > 4", {"5", "6"}, 1},
      {u"SELECT x, EXISTS (SELECT c FROM n WHERE c > 4) AS y FROM exo WHERE x < 3", {"1|True", "2|True"}, 1},
      {u"SELECT x FROM exo WHERE EXISTS (SELECT c FROM n WHERE n.c = exo.x)", {"1", "5"}, 6},
      {u"SELECT x FROM exo WHERE NOT EXISTS (SELECT c FROM n WHERE n.c = exo.x)", {"2", "3", "4", "6"}, 6},
      {u"SELECT x, EXISTS (SELECT c FROM n WHERE n.c = exo.x) AS y FROM exo WHERE x < 3", {"1|True", "2|False"}, 2},
  };
  for (const TCase& c : cases) {
    factory.Runs = 0;
    EXPECT_EQ(Select(c.Sql), c.Rows) << rtl::WideToUtf8(c.Sql);
    EXPECT_EQ(factory.Runs, c.Runs) << rtl::WideToUtf8(c.Sql);
  }
  Run(u"DROP TABLE exo");
}

TEST_F(SubQueryTest, BindingErrors) {
  EXPECT_EQ(test::CodeOf([] { Select(u"SELECT x FROM o WHERE EXISTS (SELECT c FROM n WHERE n.c = o.zz)"); }),
            12432);
  // A correlated sub-query evaluated before it was bound to an outer row.
  TADLExpression expression(nullptr, nullptr);
  expression.SetInMemory(true);
  TADLLexer lexer(u"EXISTS (SELECT c FROM n WHERE n.c = o.x)", nullptr);
  lexer.GetNextCommand();
  expression.ParseForBooleanExpression(lexer);
  EXPECT_EQ(test::CodeOf([&] { expression.GetResult(); }), 12426);
  // IN without its left operand.
  EXPECT_EQ(test::CodeOf([] {
              TADLExprNodeSubQuery node(nullptr, doSubQueryIN, nullptr, false, nullptr, doEQ, false, false);
            }),
            10850);
}

}  // namespace
}  // namespace adl
