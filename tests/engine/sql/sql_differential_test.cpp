// The differential runner itself: it accepts the same rows in another
// order, and reports an answer off by one row, one NULL or (under a total
// ORDER BY) the order, printing both sides; SQLite orders texts with the
// engine's collations.
#include "support/sql_differential.h"

#include <gtest/gtest.h>

namespace adl::test {
namespace {

class SQLDifferentialTest : public ::testing::Test {
protected:
  SQLDifferentialTest() {
    Runner.Execute(
        "CREATE TABLE t (k INTEGER, s TEXT COLLATE ADL);"
        "INSERT INTO t VALUES (1, 'b'), (2, 'B'), (3, NULL), (4, 'a');");
  }
  TSQLDifferential Runner;
  const TSQLRows Right = {{"1", "b"}, {"2", "B"}, {"3", std::nullopt}, {"4", "a"}};
};

TEST_F(SQLDifferentialTest, AcceptsTheSameRowsInAnyOrderUnlessOrdered) {
  const TSQLRows shuffled = {{"4", "a"}, {"3", std::nullopt}, {"2", "B"}, {"1", "b"}};
  EXPECT_TRUE(Runner.Compare("SELECT k, s FROM t", shuffled, false));
  EXPECT_TRUE(Runner.Compare("SELECT k, s FROM t ORDER BY k", Right, true));
  const ::testing::AssertionResult order = Runner.Compare("SELECT k, s FROM t ORDER BY k", shuffled, true);
  EXPECT_FALSE(order);
  EXPECT_NE(std::string(order.message()).find("engine (4 rows):\n  4 | a\n"), std::string::npos) << order.message();
  EXPECT_NE(std::string(order.message()).find("sqlite (4 rows):\n  1 | b\n"), std::string::npos) << order.message();
}

TEST_F(SQLDifferentialTest, ReportsAMissingRowOrAWrongNull) {
  TSQLRows short_ = Right;
  short_.pop_back();
  EXPECT_FALSE(Runner.Compare("SELECT k, s FROM t", short_, false));
  TSQLRows extra = Right;
  extra.push_back(Right.front());
  EXPECT_FALSE(Runner.Compare("SELECT k, s FROM t", extra, false));
  TSQLRows nulled = Right;
  nulled[0][1] = std::nullopt;
  const ::testing::AssertionResult result = Runner.Compare("SELECT k, s FROM t", nulled, false);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("1 | NULL"), std::string::npos);
}

// The engine's order of texts: the root collation puts lower before upper
// case of one letter and both before the next letter.
TEST_F(SQLDifferentialTest, TextsAreOrderedAsTheEngineOrdersThem) {
  EXPECT_TRUE(Runner.Compare("SELECT s FROM t WHERE s IS NOT NULL ORDER BY s", {{"a"}, {"b"}, {"B"}}, true));
  TSQLDifferential caseSensitive(true);
  caseSensitive.Execute("CREATE TABLE u (s TEXT); INSERT INTO u VALUES ('Ab'), ('ab');");
  EXPECT_TRUE(caseSensitive.Compare("SELECT s FROM u WHERE s LIKE 'a%'", {{"ab"}}, false));
  EXPECT_TRUE(Runner.Compare("SELECT count(*) FROM t WHERE s LIKE 'B'", {{"2"}}, false));
}

}  // namespace
}  // namespace adl::test
