// Joins, groupings and set operations built by hand against SQLite over the
// same random small tables with NULL keys.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/dataset/dataset/dataset.h"
#include "engine/sql/operators/ao_group_by.h"
#include "engine/sql/operators/ao_join.h"
#include "engine/sql/operators/ao_union.h"
#include "engine/sql/operators/fields.h"
#include "support/operator_result_rows.h"
#include "support/operator_test_leaf.h"
#include "support/sql_differential.h"

namespace adl::test {
namespace {

using TTextRows = std::vector<std::vector<std::string>>;

// Names a column by table and field; Groups passes an empty table because its single child leaves
// no doubt.
TADLSelectListItem Item(std::u16string table, std::u16string name) {
  TADLSelectListItem item;
  item.TableName = std::move(table);
  item.FieldName = std::move(name);
  return item;
}

// Holds two small tables both as SQLite rows and as texts for the leaves, which A, B and Keys turn
// into children for an operator. Each test builds its root over them, and Rows executes it and
// reads the result for an unordered comparison.
class RelationalDifferential : public ::testing::Test {
protected:
  void SetUp() override {
    std::mt19937 random(57);
    // About one key in six is NULL and the others are 0 to 4, so 40 and 25 rows are bound to
    // repeat keys. The bare word NULL serves as SQL text and as the leaf's NULL alike.
    auto key = [&] { return random() % 6 == 0 ? std::string("NULL") : std::to_string(random() % 5); };
    // Table e stays empty for the grouping over no rows.
    std::string inserts = "CREATE TABLE a (id INTEGER, k INTEGER, v INTEGER); CREATE TABLE b (k INTEGER, w INTEGER);"
                          "CREATE TABLE e (k INTEGER, v INTEGER); BEGIN;";
    for (int id = 1; id <= 40; ++id) {
      FA.push_back({std::to_string(id), key(), std::to_string(random() % 100)});
      inserts += "INSERT INTO a VALUES (" + FA.back()[0] + ", " + FA.back()[1] + ", " + FA.back()[2] + ");";
    }
    for (int n = 0; n < 25; ++n) {
      FB.push_back({key(), random() % 5 == 0 ? std::string("NULL") : std::to_string(random() % 100)});
      inserts += "INSERT INTO b VALUES (" + FB.back()[0] + ", " + FB.back()[1] + ");";
    }
    FSQLite.Execute(inserts + "COMMIT;");
  }

  std::unique_ptr<TADLAO> A() {
    return std::make_unique<TTestLeafAO>(
        u"a", u"", std::vector<TTestColumn>{{u"id", aftInteger}, {u"k", aftInteger}, {u"v", aftInteger}}, FA);
  }
  // The key is SMALLINT here and INTEGER in A, so the join has to match keys across the two types.
  std::unique_ptr<TADLAO> B(bool empty = false) {
    return std::make_unique<TTestLeafAO>(u"b", u"", std::vector<TTestColumn>{{u"k", aftSmallint}, {u"w", aftInteger}},
                                         empty ? TTextRows{} : FB);
  }
  // A leaf of one column as a sub-select gives it.
  std::unique_ptr<TADLAO> Keys(std::u16string table, const TTextRows& rows, int32_t column) {
    TTextRows keys;
    for (const auto& row : rows) keys.push_back({row[static_cast<std::size_t>(column)]});
    auto leaf = std::make_unique<TTestLeafAO>(table, u"", std::vector<TTestColumn>{{u"k", aftInteger}}, keys);
    // Makes the column a result column before the union takes the leaf and pairs columns by
    // position.
    leaf->SetResultFields({}, false);
    return leaf;
  }

  static TSQLRows Rows(TADLAO& root) {
    root.Execute(true);
    return ResultValueRows(*root.ResultDataset());
  }

  TSQLDifferential FSQLite;
  TTextRows FA, FB;
};

TEST_F(RelationalDifferential, Joins) {
  const struct {
    TADLJoinType Type;
    const char* SQL;
  } cases[] = {{ajtInner, "INNER"}, {ajtLeftOuter, "LEFT"}, {ajtRightOuter, "RIGHT"}, {ajtFullOuter, "FULL"}};
  for (const auto& c : cases) {
    for (const bool emptyRight : {false, true}) {
      SCOPED_TRACE(std::string(c.SQL) + (emptyRight ? " over an empty right side" : ""));
      // Passed to the join by address, so they are declared before it and outlive it.
      TADLFields first, second;
      first.Append(Item(u"a", u"k"));
      second.Append(Item(u"b", u"k"));
      TADLAOJoin join(nullptr, nullptr, A(), B(emptyRight), c.Type, false, false, &first, &second);
      // Both keys are selected to show which side of an outer join went unmatched. A NULL key
      // equals nothing, not even another NULL, so such rows appear only as unmatched ones.
      std::vector<TADLSelectListItem> select = {Item(u"a", u"id"), Item(u"a", u"k"), Item(u"b", u"k"), Item(u"b", u"w")};
      join.SetResultFields(select, false);
      // With no right rows, LEFT and FULL give all 40 rows of a with NULLs beside them, while
      // INNER and RIGHT give none. The alias b that follows keeps the ON clause valid for both
      // forms.
      const std::string right = emptyRight ? "(SELECT * FROM b WHERE 0)" : "b";
      EXPECT_TRUE(FSQLite.Compare(std::string("SELECT a.id, a.k, b.k, b.w FROM a ") + c.SQL + " JOIN " + right +
                                      " b ON a.k = b.k",
                                  Rows(join), false));
    }
  }
}

// NULL keys form one group of their own, so there are at most six groups. The second case filters
// on a sum that is not selected, and the third expects no row at all, not a count of 0.
TEST_F(RelationalDifferential, Groups) {
  const struct {
    std::vector<std::u16string> Select;
    std::u16string Having;
    bool Empty;
    const char* SQL;
  } cases[] = {
      {{u"k", u"COUNT(*)", u"SUM(v)", u"MIN(v)", u"MAX(v)"}, u"", false,
       "SELECT k, COUNT(*), SUM(v), MIN(v), MAX(v) FROM a GROUP BY k"},
      {{u"k", u"COUNT(v)"}, u"SUM(v) > 150", false, "SELECT k, COUNT(v) FROM a GROUP BY k HAVING SUM(v) > 150"},
      {{u"k", u"COUNT(*)"}, u"", true, "SELECT k, COUNT(*) FROM e GROUP BY k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.SQL);
    TADLFields groupBy;
    groupBy.Append(Item(u"", u"k"));
    auto child = c.Empty ? std::make_unique<TTestLeafAO>(
                               u"e", u"", std::vector<TTestColumn>{{u"k", aftInteger}, {u"v", aftInteger}}, TTextRows{})
                         : A();
    TADLAOGroupBy group(nullptr, nullptr, std::move(child), &groupBy);
    std::vector<TADLSelectListItem> select;
    for (const std::u16string& text : c.Select) {
      TADLSelectListItem item = Item(u"", text);
      // A parenthesis marks an aggregate: "COUNT(*)" becomes an expression without a field name,
      // while "k" stays a plain column.
      if (text.find(u'(') != std::u16string::npos) {
        item.FieldName.clear();
        item.IsExpression = true;
        // The item holds a raw pointer, so the unique_ptr must let go, or the expression would be
        // destroyed at the end of this statement.
        item.ValueExpr = ParseExpression(text, false).release();
      }
      select.push_back(item);
    }
    group.SetResultFields(select, false);
    // Parsed with true as a condition, where the select items above pass false.
    if (!c.Having.empty()) group.SetFilter(ParseExpression(c.Having, true));
    EXPECT_TRUE(FSQLite.Compare(c.SQL, Rows(group), false));
  }
}

// Unlike in the joins, NULLs count as equal here: the distinct forms give NULL at most once, and
// UNION ALL keeps all 65 rows.
TEST_F(RelationalDifferential, SetOperations) {
  const struct {
    TADLUnionType Type;
    bool Distinct;
    const char* SQL;
  } cases[] = {{autUnion, true, "UNION"}, {autUnion, false, "UNION ALL"}, {autIntersect, true, "INTERSECT"},
               {autExcept, true, "EXCEPT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.SQL);
    // The key is column 1 in FA, after id, and column 0 in FB.
    TADLAOUnion root(nullptr, nullptr, Keys(u"a", FA, 1), Keys(u"b", FB, 0), c.Type, false, c.Distinct, nullptr);
    EXPECT_TRUE(FSQLite.Compare(std::string("SELECT k FROM a ") + c.SQL + " SELECT k FROM b", Rows(root), false));
  }
}

}  // namespace
}  // namespace adl::test
