// Comparisons an index serves, in WHERE and in a dataset filter: the index
// sorts NULL keys first (last when descending), so a range open on that
// side reaches them, yet no comparison holds for NULL. Every condition
// gives the rows a twin table without index gives, and never a row whose
// key is NULL, on memory and disk tables over an ascending and a
// descending index.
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
  }
  void TearDown() override {
    if (!GetParam().Disk) Run(u"DROP TABLE ix; DROP TABLE plain");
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
  // The ids a filtered table shows, reading along the index or not.
  TRows FilteredIds(const std::u16string& table, const std::u16string& filter, bool alongIndex) const {
    TADLTable dataset(nullptr);
    Place(dataset);
    dataset.SetTableName(table);
    if (alongIndex) dataset.SetIndexName(u"ByK");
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

INSTANTIATE_TEST_SUITE_P(Tables, IndexedWhereTest,
                         ::testing::Values(TIndexedTables{false, false}, TIndexedTables{false, true},
                                           TIndexedTables{true, false}, TIndexedTables{true, true}),
                         [](const ::testing::TestParamInfo<TIndexedTables>& info) {
                           return std::string(info.param.Disk ? "Disk" : "Memory") +
                                  (info.param.Descending ? "Descending" : "Ascending");
                         });

}  // namespace
}  // namespace adl::test
