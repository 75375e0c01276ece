// Operator trees built by hand against SQLite over the same random rows:
// DISTINCT, ORDER BY over total keys, and TOP n, m against LIMIT/OFFSET.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/dataset/dataset/dataset.h"
#include "engine/sql/operators/ao.h"
#include "support/sql_differential.h"
#include "support/operator_result_rows.h"
#include "support/operator_test_leaf.h"

namespace adl::test {
namespace {

// Fills an SQLite table and FRows with the same 300 rows, so both engines answer from one source.
// Each test passes a statement to FSQLite and the matching tree, set up through Run, to Compare.
// The last argument of Compare is true just where the statement has an ORDER BY. GoogleTest builds
// a new fixture for each test, so no state carries over.
class OperatorsDifferential : public ::testing::Test {
protected:
  void SetUp() override {
    // A fixed seed with plain modulo gives the same rows on every run.
    std::mt19937 random(55);
    const std::string letters = "abcABC";
    FSQLite.Execute("CREATE TABLE t (id INTEGER, a INTEGER, b TEXT COLLATE ADL)");
    std::string inserts = "BEGIN;";
    for (int id = 1; id <= 300; ++id) {
      std::string b;
      // One to three letters in mixed case, so values that differ only in case turn up.
      for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) b += letters[random() % letters.size()];
      const int a = static_cast<int>(random() % 7);
      FRows.push_back({std::to_string(id), std::to_string(a), b});
      inserts += "INSERT INTO t VALUES (" + std::to_string(id) + ", " + std::to_string(a) + ", '" + b + "');";
    }
    FSQLite.Execute(inserts + "COMMIT;");
  }

  // The root over the rows, configured as the statement would.
  TSQLRows Run(const std::vector<std::u16string>& columns, bool distinct,
               const std::vector<TADLSortSpecification>& orderBy, int32_t firstRowNo = -2, int32_t top = -1) {
    TTestPassAO root(std::make_unique<TTestLeafAO>(
        u"t", u"", std::vector<TTestColumn>{{u"id", aftInteger}, {u"a", aftInteger}, {u"b", aftString, 8}}, FRows));
    // -2 stands for no TOP at all; -1 cannot, because the cases below pass it as a first row.
    if (firstRowNo != -2) root.SetTopRowCount(firstRowNo, top);
    std::vector<TADLSelectListItem> items(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) items[i].FieldName = columns[i];
    root.SetResultFields(items, distinct);
    if (!orderBy.empty()) root.SetOrderBy(orderBy, u"");
    root.Execute(true);
    // The values are read out here because root, and its result with it, ends with this call.
    return ResultValueRows(*root.ResultDataset());
  }

  TSQLDifferential FSQLite;
  std::vector<std::vector<std::string>> FRows;
};

TADLSortSpecification SortBy(std::u16string name, bool descending = false, bool caseInsensitive = false) {
  return {u"", std::move(name), -1, descending, caseInsensitive};
}

TEST_F(OperatorsDifferential, Distinct) {
  EXPECT_TRUE(FSQLite.Compare("SELECT DISTINCT a, b FROM t", Run({u"a", u"b"}, true, {}), false));
  EXPECT_TRUE(FSQLite.Compare("SELECT DISTINCT b FROM t ORDER BY b", Run({u"b"}, true, {SortBy(u"b")}), true));
  EXPECT_TRUE(FSQLite.Compare("SELECT DISTINCT a FROM t ORDER BY a DESC", Run({u"a"}, true, {SortBy(u"a", true)}), true));
}

TEST_F(OperatorsDifferential, OrderByTotalKeys) {
  EXPECT_TRUE(FSQLite.Compare("SELECT id, a, b FROM t ORDER BY a, b, id",
                              Run({u"id", u"a", u"b"}, false, {SortBy(u"a"), SortBy(u"b"), SortBy(u"id")}), true));
  // Ignoring case makes "ab" and "AB" tie, so id must settle their order.
  EXPECT_TRUE(FSQLite.Compare("SELECT b, id FROM t ORDER BY b COLLATE ADL_NOCASE DESC, id",
                              Run({u"b", u"id"}, false, {SortBy(u"b", true, true), SortBy(u"id")}), true));
  // Sorted by a column that is not selected.
  EXPECT_TRUE(FSQLite.Compare("SELECT b FROM t ORDER BY a DESC, id", Run({u"b"}, false, {SortBy(u"a", true), SortBy(u"id")}),
                              true));
}

TEST_F(OperatorsDifferential, TopAgainstLimitAndOffset) {
  const struct {
    int32_t First, Top;
  } cases[] = {{-1, 0}, {-1, 10}, {1, 10}, {5, 7}, {295, 10}, {301, 3}, {20, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.First) + ", " + std::to_string(c.Top));
    // First counts from 1 and OFFSET from 0: 5, 7 becomes LIMIT 7 OFFSET 4, rows 5 to 11. 295, 10
    // runs past the end and leaves six rows; 301, 3 leaves none.
    const int offset = c.First < 1 ? 0 : c.First - 1;
    const std::string limit = " LIMIT " + std::to_string(c.Top) + " OFFSET " + std::to_string(offset);
    EXPECT_TRUE(FSQLite.Compare("SELECT id, b FROM t ORDER BY a, id" + limit,
                                Run({u"id", u"b"}, false, {SortBy(u"a"), SortBy(u"id")}, c.First, c.Top), true));
    // The tree gets no sort here, so its rows must come in the order the leaf holds them, which is
    // by id.
    EXPECT_TRUE(FSQLite.Compare("SELECT id FROM t ORDER BY id" + limit, Run({u"id"}, false, {}, c.First, c.Top), true));
    // The limit counts rows left after duplicates are dropped, and the ordered comparison expects
    // them in order of first appearance.
    EXPECT_TRUE(FSQLite.Compare("SELECT DISTINCT a, b FROM (SELECT a, b FROM t ORDER BY id)" + limit,
                                Run({u"a", u"b"}, true, {}, c.First, c.Top), true));
  }
}

}  // namespace
}  // namespace adl::test
