// Result tables kept for the next statement of the same shape: a statement
// that takes one shows what a new table would (rows, order, count, row
// numbers, bookmarks, a name of its own), nothing of the rows, filter or
// index of the statement before; shapes that differ, other connections,
// other threads and a statement that failed halfway never hand one on; and
// nothing is left once the session drops its connections.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/session/session_list.h"
#include "engine/dataset/table/result_table_pool.h"
#include "rtl/base/system.h"
#include "rtl/collections/string_list.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/memory_queries.h"
#include "support/operator_result_rows.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

TADLResultTablePool& Pool() {
  TADLResultTablePool& pool = DefaultSession()->ResultTables();
  pool.CheckInvariants();
  return pool;
}

// The rows of statement sql as a closed query left them, with its count,
// the row number and bookmark of its middle row checked on the way.
TRows RunAndCheck(std::u16string_view sql) {
  std::unique_ptr<TADLQuery> query = OpenMemoryQuery(sql);
  TRows rows = ResultRows(*query, false);
  EXPECT_EQ(query->RecordCount(), static_cast<int64_t>(rows.size()));
  if (!rows.empty()) ExpectMiddleRowFoundAgain(*query, rows);
  return rows;
}

// Table t: ids 1..n, k = id % 5, s a name per k.
class ResultTableReuseTest : public ::testing::Test {
protected:
  ResultTableReuseTest() {
    Pool().Clear();
    RunMemorySQL(u"CREATE TABLE t (id INTEGER, k INTEGER, s VARCHAR(12), m MEMO, PRIMARY KEY (id))");
    std::vector<TRows> rows;
    for (int id = 1; id <= RowCount; ++id)
      rows.push_back({std::to_string(id), std::to_string(id % 5), "name" + std::to_string(id % 5),
                      id % 7 == 0 ? "NULL" : "memo " + std::to_string(id % 13)});
    FillMemoryTable(u"t", rows);
    // The statements' connection stays open between them, as a program's
    // does.
    FConnection.SetInMemory(true);
    FConnection.SetTableName(u"t");
    FConnection.Open();
  }
  ~ResultTableReuseTest() override {
    FConnection.Close();
    RunMemorySQL(u"DROP TABLE t");
    FreeMemoryDatabaseComponents();
    DefaultSession()->DropConnections();
  }

  // The rows with k = value ordered by id descending, as the statement
  // below gives them.
  static TRows ExpectedOfK(int value) {
    TRows rows;
    for (int id = RowCount; id >= 1; --id)
      if (id % 5 == value) rows.push_back(std::to_string(id) + "|name" + std::to_string(value));
    return rows;
  }
  static std::u16string OfK(int value) {
    return u"SELECT id, s FROM t WHERE k = " + rtl::AnsiToWide(std::to_string(value)) + u" ORDER BY id DESC";
  }

  static constexpr int RowCount = 1200;

  TADLTable FConnection{nullptr};
};

TEST_F(ResultTableReuseTest, StatementsOfOneShapeShowWhatNewTablesWould) {
  std::u16string lastName;
  for (int round = 0; round < 2; ++round)
    for (int value = 0; value < 5; ++value) {
      SCOPED_TRACE(value);
      const bool kept = Pool().Count() == 1;
      EXPECT_EQ(kept, round > 0 || value > 0);
      {
        std::unique_ptr<TADLQuery> query = OpenMemoryQuery(OfK(value));
        // The kept table was taken, under a name no table had before.
        EXPECT_EQ(Pool().Count(), 0u);
        const std::u16string name = query->Handle()->TableName();
        EXPECT_NE(name, lastName);
        lastName = name;
      }
      EXPECT_EQ(RunAndCheck(OfK(value)), ExpectedOfK(value));
      EXPECT_EQ(Pool().Count(), 1u);
    }
  // A statement with no rows after one with many, and the other way round.
  EXPECT_EQ(RunAndCheck(u"SELECT id, s FROM t WHERE k = 7 ORDER BY id DESC"), TRows{});
  EXPECT_EQ(RunAndCheck(OfK(3)), ExpectedOfK(3));
}

// Each kind of result read twice: the second time from the table the first
// left. (An unnamed expression's column takes a name of its own in every
// statement, so its results are of a new shape each time.)
TEST_F(ResultTableReuseTest, EveryKindOfResultReadsAlikeFromAKeptTable) {
  const char16_t* const statements[] = {
      u"SELECT * FROM t WHERE k = 2 ORDER BY s, id DESC",
      u"SELECT k, COUNT(*) AS n, MAX(s) AS top FROM t GROUP BY k ORDER BY 2 DESC, 1",
      u"SELECT a.id, b.s, b.m FROM t a JOIN t b ON b.id = a.id + 1 WHERE a.k = 3 ORDER BY a.id DESC",
      u"SELECT id, m FROM t WHERE id < 60 ORDER BY m, id",
      u"SELECT DISTINCT m FROM t ORDER BY m DESC",
      u"SELECT id, UPPER(s) AS u FROM t WHERE k = 4 ORDER BY u, id DESC",
      u"SELECT id FROM t WHERE id > 1195",
  };
  for (const char16_t* sql : statements) {
    SCOPED_TRACE(rtl::WideToUtf8(sql));
    const TRows first = RunAndCheck(sql);
    EXPECT_FALSE(first.empty());
    const std::size_t kept = Pool().Count();
    EXPECT_EQ(RunAndCheck(sql), first);
    EXPECT_EQ(Pool().Count(), kept);
  }
}

TEST_F(ResultTableReuseTest, ATakenTableHoldsNothingOfTheStatementBefore) {
  {
    std::unique_ptr<TADLQuery> query = OpenMemoryQuery(OfK(1));
    query->SetFilterText(u"id < 100");
    query->SetFiltered(true);
    EXPECT_EQ(ResultRows(*query, false).size(), 20u);
  }
  // A table its reader left a filter on is not kept.
  EXPECT_EQ(Pool().Count(), 0u);
  {
    // The statement before is left on a row of its own.
    std::unique_ptr<TADLQuery> query = OpenMemoryQuery(OfK(1));
    query->SetRecNo(5);
  }
  EXPECT_EQ(Pool().Count(), 1u);
  EXPECT_EQ(RunAndCheck(OfK(2)), ExpectedOfK(2));
  // Every row, read through the sort index where the rows could not be
  // put in its order as they came.
  TRows all;
  for (int id = RowCount; id >= 1; --id) all.push_back(std::to_string(id) + "|name" + std::to_string(id % 5));
  EXPECT_EQ(RunAndCheck(u"SELECT id, s FROM t WHERE k >= 0 ORDER BY id DESC"), all);
  EXPECT_EQ(Pool().Count(), 1u);
  EXPECT_EQ(RunAndCheck(OfK(0)), ExpectedOfK(0));
}

TEST_F(ResultTableReuseTest, ShapesThatDifferNeverShare) {
  const std::u16string base = u"SELECT id, s FROM t WHERE k = 1 ORDER BY id DESC";
  const struct TCase {
    const char* What;
    std::u16string Sql;
  } cases[] = {
      {"column type", u"SELECT id * 1.5 AS id, s FROM t WHERE k = 1 ORDER BY id DESC"},
      {"column size", u"SELECT id, CAST(s AS VARCHAR(20)) AS s FROM t WHERE k = 1 ORDER BY id DESC"},
      {"column name", u"SELECT id AS n, s FROM t WHERE k = 1 ORDER BY n DESC"},
      {"sort order", u"SELECT id, s FROM t WHERE k = 1 ORDER BY id"},
      {"no sort", u"SELECT id, s FROM t WHERE k = 1"},
      {"DISTINCT", u"SELECT DISTINCT id, s FROM t WHERE k = 1 ORDER BY id DESC"},
      {"TOP", u"SELECT TOP 5 id, s FROM t WHERE k = 1 ORDER BY id DESC"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Pool().Clear();
    const TRows rows = RunAndCheck(base);
    ASSERT_EQ(Pool().Count(), 1u);
    std::unique_ptr<TADLQuery> other = OpenMemoryQuery(c.Sql);
    EXPECT_EQ(Pool().Count(), 1u);
    EXPECT_FALSE(ResultRows(*other, false).empty());
    other.reset();
    // The same statement again takes its own kind of table.
    const std::size_t kept = Pool().Count();
    RunAndCheck(c.Sql);
    EXPECT_EQ(Pool().Count(), kept);
    EXPECT_EQ(RunAndCheck(base), rows);
  }
  // A thread keeps a few, the last kept.
  for (const TCase& c : cases) RunAndCheck(c.Sql);
  EXPECT_EQ(Pool().Count(), TADLResultTablePool::MaxTablesPerThread);
}

TEST_F(ResultTableReuseTest, AStatementThatFailedHalfWayKeepsNothing) {
  const std::u16string failing = u"SELECT id, 10 / (id - 600) AS s FROM t ORDER BY id DESC";
  const int code = CodeOf([] { RunMemorySQL(u"SELECT 1 / 0 FROM t"); });
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(CodeOf([&] { OpenMemoryQuery(failing); }), code);
    EXPECT_EQ(Pool().Count(), 0u);
  }
  EXPECT_EQ(RunAndCheck(OfK(4)), ExpectedOfK(4));
}

TEST_F(ResultTableReuseTest, AnotherConnectionTakesNoTableOfThisOne) {
  RunAndCheck(OfK(1));
  ASSERT_EQ(Pool().Count(), 1u);
  TADLSession session(nullptr);
  session.SetSessionName("ReuseOther");
  {
    TADLTable connection(nullptr);
    connection.SetSessionName("ReuseOther");
    connection.SetInMemory(true);
    connection.SetTableName(u"t");
    connection.Open();
    auto query = std::make_unique<TADLQuery>(nullptr);
    query->SetSessionName("ReuseOther");
    query->SetInMemory(true);
    query->SQL().SetText(OfK(1));
    query->Open();
    EXPECT_EQ(Pool().Count(), 1u);
    EXPECT_EQ(ResultRows(*query, false), ExpectedOfK(1));
  }
  // Each connection's table is kept apart.
  EXPECT_EQ(Pool().Count(), 2u);
  RunAndCheck(OfK(1));
  EXPECT_EQ(Pool().Count(), 2u);
}

TEST_F(ResultTableReuseTest, AnotherThreadTakesNoTableOfThisOne) {
  RunAndCheck(OfK(1));
  ASSERT_EQ(Pool().Count(), 1u);
  TRows otherRows;
  std::size_t keptWhileOpen = 0;
  std::thread other([&] {
    std::unique_ptr<TADLQuery> query = OpenMemoryQuery(OfK(1));
    keptWhileOpen = Pool().Count();
    otherRows = ResultRows(*query, false);
  });
  other.join();
  EXPECT_EQ(keptWhileOpen, 1u);
  EXPECT_EQ(otherRows, ExpectedOfK(1));
  // Each thread's table is kept apart.
  EXPECT_EQ(Pool().Count(), 2u);
  RunAndCheck(OfK(1));
  EXPECT_EQ(Pool().Count(), 2u);
}

TEST_F(ResultTableReuseTest, NothingIsLeftOnceTheConnectionsGo) {
  RunAndCheck(OfK(1));
  RunAndCheck(u"SELECT s FROM t WHERE k = 2 ORDER BY s");
  EXPECT_EQ(Pool().Count(), 2u);
  DefaultSession()->DropConnections();
  EXPECT_EQ(Pool().Count(), 0u);
  RunAndCheck(OfK(1));
  EXPECT_EQ(Pool().Count(), 1u);
  // A kept table its database closed is not taken.
  TADLDatabase* temporary =
      DefaultSession()->FindDatabase("TEMP_" + std::to_string(rtl::GetCurrentThreadId()), false, true, nullptr);
  ASSERT_NE(temporary, nullptr);
  temporary->CloseDataSets();
  EXPECT_EQ(RunAndCheck(OfK(1)), ExpectedOfK(1));
  EXPECT_EQ(Pool().Count(), 1u);
  // The temporary catalogue lists no kept table.
  rtl::TStringList names;
  DefaultSession()->GetTableNames("TEMP_" + std::to_string(rtl::GetCurrentThreadId()), false, true, names);
  EXPECT_EQ(names.Count(), 0);
  EXPECT_EQ(Pool().Count(), 0u);
}

}  // namespace
}  // namespace adl::test
