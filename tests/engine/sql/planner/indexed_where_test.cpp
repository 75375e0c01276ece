// Comparisons an index serves, in WHERE and in a dataset filter: the index
// sorts NULL keys first (last when descending), so a range open on that
// side reaches them, yet no comparison holds for NULL. Every condition
// gives the rows a twin table without index gives, and never a row whose
// key is NULL, on memory and disk tables over an ascending and a
// descending index. An empty text is stored as NULL, and "= ''", which
// reads as IS NULL, is answered by the NULL keys alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/operator_result_rows.h"
#include "support/temp_dir.h"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

struct TIndexedTables {
  bool Disk;
  bool Descending;
};

// ix has an index on k, plain has none; the same rows in both. The rows
// with ids 2, 5, 9 and 12 have no key.
class IndexedWhereTest : public ::testing::TestWithParam<TIndexedTables> {
protected:
  void SetUp() override {
    if (GetParam().Disk) {
      FDatabase = std::make_unique<TADLDatabase>(nullptr);
      FDatabase->SetDatabaseName("IXWHERE");
      FDatabase->SetDatabaseFileName(FDir.File("where.adb"));
      FDatabase->CreateDatabase();
      FDatabase->Open();
    }
    Run(u"CREATE TABLE ix (id INTEGER, k INTEGER); CREATE TABLE plain (id INTEGER, k INTEGER)");
    Run(GetParam().Descending ? u"CREATE INDEX ByK ON ix (k DESC)" : u"CREATE INDEX ByK ON ix (k)");
    const std::vector<std::optional<int>> keys = {3, {}, 1, 7, {}, 5, 4, 2, {}, 6, 5, {}};
    std::u16string inserts;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::u16string values = u" VALUES (" + rtl::Utf8ToWide(std::to_string(i + 1)) + u", " +
                                    (keys[i] ? rtl::Utf8ToWide(std::to_string(*keys[i])) : u"NULL") + u");";
      inserts += u"INSERT INTO ix" + values + u"INSERT INTO plain" + values;
    }
    Run(inserts);
    // tx has an index on s (descending like ByK) and one on t; tplain has
    // none. '' and NULL are both stored as NULL.
    Run(u"CREATE TABLE tx (id INTEGER, s VARCHAR(10), t VARCHAR(10)); "
        u"CREATE TABLE tplain (id INTEGER, s VARCHAR(10), t VARCHAR(10)); CREATE INDEX ByT ON tx (t)");
    Run(GetParam().Descending ? u"CREATE INDEX ByS ON tx (s DESC)" : u"CREATE INDEX ByS ON tx (s)");
    for (const char16_t* table : {u"tx", u"tplain"})
      for (const char16_t* values : {u"1, 'a', ''", u"2, '', 'x'", u"3, NULL, NULL", u"4, 'b', 'x'", u"5, '', ''",
                                     u"6, 'a', NULL", u"7, NULL, 'y'"})
        Run(u"INSERT INTO " + std::u16string(table) + u" VALUES (" + values + u")");
  }
  void TearDown() override {
    if (!GetParam().Disk) Run(u"DROP TABLE ix; DROP TABLE plain; DROP TABLE tx; DROP TABLE tplain");
    if (FDatabase) FDatabase->Close();
    FreeMemoryDatabaseComponents();
  }

  void Place(TADLDataSet& dataset) const {
    if (GetParam().Disk)
      dataset.SetDatabaseName("IXWHERE");
    else
      dataset.SetInMemory(true);
  }
  void Run(std::u16string_view sql) const {
    TADLQuery query(nullptr);
    Place(query);
    query.SQL().SetText(sql);
    query.ExecSQL();
  }
  TRows Rows(std::u16string_view sql, const std::optional<int>& parameter = std::nullopt) const {
    TADLQuery query(nullptr);
    Place(query);
    query.SQL().SetText(sql);
    if (parameter) query.ParamByName(u"p")->SetAsInteger(*parameter);
    query.Open();
    return ResultRows(query, true);
  }
  // The ids a filtered table shows, reading along the index named or not.
  TRows FilteredIds(const std::u16string& table, const std::u16string& filter, bool alongIndex,
                    std::u16string_view index = u"ByK") const {
    TADLTable dataset(nullptr);
    Place(dataset);
    dataset.SetTableName(table);
    if (alongIndex) dataset.SetIndexName(index);
    return adl::test::FilteredIds(dataset, filter);
  }

  TempDir FDir;
  std::unique_ptr<TADLDatabase> FDatabase;
};

const char16_t* const Conditions[] = {
    u"k < 5",  u"k <= 5", u"k > 3",          u"k >= 3",          u"k BETWEEN 2 AND 6", u"5 > k",
    u"3 <= k", u"k < 0",  u"k > 1 AND k < 5", u"k <= 4 AND k <= 6", u"k = 4",            u"k <> 4",
};

bool HasNullKeyRow(const TRows& ids) {
  for (const char* id : {"2", "5", "9", "12"})
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
  return false;
}

TEST_P(IndexedWhereTest, RangesLeaveOutNullKeys) {
  for (const char16_t* condition : Conditions) {
    SCOPED_TRACE(rtl::WideToUtf8(condition));
    const std::u16string where = u" WHERE " + std::u16string(condition);
    const TRows expected = Rows(u"SELECT id FROM plain" + where);
    EXPECT_FALSE(HasNullKeyRow(expected));
    EXPECT_EQ(Rows(u"SELECT id FROM ix" + where), expected);
    // An ORDER BY the index serves reads the table along it.
    const std::u16string order = GetParam().Descending ? u" ORDER BY k DESC" : u" ORDER BY k";
    EXPECT_EQ(Rows(u"SELECT id, k FROM ix" + where + order), Rows(u"SELECT id, k FROM plain" + where));
    for (const bool alongIndex : {false, true})
      EXPECT_EQ(FilteredIds(u"ix", condition, alongIndex), expected) << "along the index: " << alongIndex;
  }
}

// A NULL compared value matches no key at all, in either direction.
TEST_P(IndexedWhereTest, ANullValueMatchesNothing) {
  TADLQuery query(nullptr);
  Place(query);
  for (const char16_t* sql : {u"SELECT id FROM ix WHERE k < :p", u"SELECT id FROM ix WHERE k >= :p",
                              u"SELECT id FROM ix WHERE k = :p"}) {
    SCOPED_TRACE(rtl::WideToUtf8(sql));
    query.Close();
    query.SQL().SetText(sql);
    query.ParamByName(u"p")->SetAsInteger(0);
    query.ParamByName(u"p")->Clear();
    query.Open();
    EXPECT_EQ(ResultRows(query, true), TRows{});
  }
  EXPECT_EQ(Rows(u"SELECT id FROM ix WHERE k > :p", 5), (TRows{"10", "4"}));
}

// An equality the index serves, alone (the index range is the whole
// condition) or with more to test on each row, over records deleted and
// changed since, on a disk table in the transaction that changed them.
TEST_P(IndexedWhereTest, EqualitiesWithAndWithoutMoreToTest) {
  const char16_t* const conditions[] = {u"k = 5", u"5 = k", u"k = 5 AND id > 6", u"k = 5 AND id < 0",
                                        u"k = 5 AND (id = 6 OR k IS NULL)", u"k = 8"};
  const auto expectSame = [&](const char* when) {
    for (const char16_t* condition : conditions) {
      SCOPED_TRACE(std::string(when) + ": " + rtl::WideToUtf8(condition));
      const std::u16string where = u" WHERE " + std::u16string(condition);
      EXPECT_EQ(Rows(u"SELECT id, k FROM ix" + where), Rows(u"SELECT id, k FROM plain" + where));
      EXPECT_EQ(Rows(u"SELECT * FROM ix" + where + u" ORDER BY id DESC"),
                Rows(u"SELECT * FROM plain" + where + u" ORDER BY id DESC"));
      // A filtered table's view is the records its search finds.
      for (const bool alongIndex : {false, true})
        EXPECT_EQ(FilteredIds(u"ix", condition, alongIndex), FilteredIds(u"plain", condition, false))
            << "along the index: " << alongIndex;
    }
  };
  expectSame("as inserted");
  if (FDatabase) FDatabase->StartTransaction();
  for (const char16_t* table : {u"ix", u"plain"})
    Run(u"DELETE FROM " + std::u16string(table) + u" WHERE id = 6; UPDATE " + table +
        u" SET k = 5 WHERE id IN (1, 2); UPDATE " + table + u" SET k = 8 WHERE id = 11");
  expectSame("changed");
  if (FDatabase) FDatabase->Rollback();
  expectSame("rolled back");
}

// "= ''" and "= NULL" read as IS NULL and "<> ''" as IS NOT NULL; the
// other forms compare with NULL and hold for no row. The rows are those of
// the table without index, in its order, by WHERE or by a dataset filter,
// reading along the index or not.
TEST_P(IndexedWhereTest, EmptyTextComparisons) {
  const struct {
    const char16_t* Condition;
    TRows Ids;
  } cases[] = {
      {u"s = ''", {"2", "3", "5", "7"}},
      {u"s IS NULL", {"2", "3", "5", "7"}},
      {u"s = NULL", {"2", "3", "5", "7"}},
      {u"s <> ''", {"1", "4", "6"}},
      {u"'' = s", {}},
      {u"s IN ('')", {}},
      {u"s >= ''", {}},
      {u"(s = '') AND (t = '')", {"3", "5"}},
      {u"(s = 'a') AND (t = '')", {"1", "6"}},
      {u"s = '' AND s > 'a'", {}},
      {u"s = '' AND id > 3", {"5", "7"}},
      {u"s = '' OR id = 1", {"1", "2", "3", "5", "7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Condition));
    const std::u16string where = u" WHERE " + std::u16string(c.Condition);
    EXPECT_EQ(Rows(u"SELECT id FROM tplain" + where), c.Ids);
    EXPECT_EQ(Rows(u"SELECT id FROM tx" + where), c.Ids);
    EXPECT_EQ(Rows(u"SELECT id, s, t FROM tx" + where + u" ORDER BY s, id DESC"),
              Rows(u"SELECT id, s, t FROM tplain" + where + u" ORDER BY s, id DESC"));
    for (const char16_t* index : {u"ByS", u"ByT"})
      EXPECT_EQ(FilteredIds(u"tx", c.Condition, true, index), c.Ids) << "along " << rtl::WideToUtf8(index);
    EXPECT_EQ(FilteredIds(u"tx", c.Condition, false), c.Ids);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, IndexedWhereTest,
                         ::testing::Values(TIndexedTables{false, false}, TIndexedTables{false, true},
                                           TIndexedTables{true, false}, TIndexedTables{true, true}),
                         [](const ::testing::TestParamInfo<TIndexedTables>& info) {
                           return std::string(info.param.Disk ? "Disk" : "Memory") +
                                  (info.param.Descending ? "Descending" : "Ascending");
                         });

}  // namespace
}  // namespace adl::test
