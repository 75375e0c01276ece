// INSERT, UPDATE and DELETE against SQLite: a seeded random sequence of
// statements by key over the same table, rows affected compared after each
// and contents at the end; then scalar, EXISTS, IN and correlated
// sub-queries over the rows left (no NULLs, where the two agree by design).
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/operator_result_rows.h"
#include "support/sql_differential.h"

namespace adl::test {
namespace {

// Runs the same SQL text through the engine's in-memory database and through SQLite, and takes any
// difference as a failure. Each helper call makes its own query object, so state passes between
// calls only through the tables, which the destructor drops before it frees the shared memory
// database. Changing statements go through Both, while table creation is issued to each side
// separately because the two need different column types.
class DMLDifferentialTest : public ::testing::Test {
protected:
  ~DMLDifferentialTest() override {
    Engine(u"DROP TABLE dk");
    Engine(u"DROP TABLE dv");
    FreeMemoryDatabaseComponents();
  }
  static int32_t Engine(std::u16string_view sql) {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SQL().SetText(sql);
    query.ExecSQL();
    return query.RowsAffected();
  }
  static TSQLRows EngineRows(std::u16string_view sql) {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SQL().SetText(sql);
    query.Open();
    return ResultValueRows(query);
  }
  // The statement on both sides; the rows each changed must agree.
  void Both(const std::string& sql) {
    const int32_t changed = Engine(rtl::AnsiToWide(sql));
    Sqlite.Execute(sql);
    // SQLite's changes() reports the latest INSERT, UPDATE or DELETE on the connection, so it has
    // to be read before another change runs; CREATE TABLE would leave the earlier count in place.
    EXPECT_EQ(std::to_string(changed), *Sqlite.Rows("SELECT changes()").at(0).at(0)) << sql;
  }
  TSQLDifferential Sqlite;
};

TEST_F(DMLDifferentialTest, RandomChangesByKeyThenSubQueries) {
  Engine(u"CREATE TABLE dk (id Integer, a Integer, b VarChar(10))");
  Sqlite.Execute("CREATE TABLE dk (id INTEGER, a INTEGER, b TEXT COLLATE ADL)");
  std::mt19937 random(59);
  // Gives 0 to n - 1 as text, so n must be at least 1.
  auto pick = [&](int n) { return std::to_string(std::uniform_int_distribution<int>(0, n - 1)(random)); };
  int nextId = 0;
  for (int step = 0; step < 300; ++step) {
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
      case 0:
      case 1:
        Both("INSERT INTO dk VALUES (" + std::to_string(nextId++) + ", " + pick(50) + ", 'w" + pick(9) + "')");
        break;
      case 2:
        // The range includes nextId, an id not inserted yet, so a key can miss; the + 1 also keeps
        // the range valid while nextId is still 0.
        Both("UPDATE dk SET a = a + " + pick(7) + " WHERE id = " + pick(nextId + 1));
        break;
      case 3:
        Both("UPDATE dk SET b = 'u" + pick(9) + "', a = " + pick(50) + " WHERE a > " + pick(50));
        break;
      case 4:
        Both("DELETE FROM dk WHERE id = " + pick(nextId + 1));
        break;
      default:
        Both("DELETE FROM dk WHERE a < " + pick(5) + " AND b = 'w" + pick(9) + "'");
    }
  }
  const char* everything = "SELECT id, a, b FROM dk";
  // The sub-queries below mean little over differing tables, so a mismatch here ends the test.
  ASSERT_TRUE(Sqlite.Compare(everything, EngineRows(rtl::AnsiToWide(everything)), false));

  Engine(u"CREATE TABLE dv (v Integer)");
  Sqlite.Execute("CREATE TABLE dv (v INTEGER)");
  // With these values, a = 12 gets MAX 10 in the first query, and a = 19 satisfies EXISTS through
  // 20.
  for (const char* value : {"3", "10", "20", "40", "60"}) Both(std::string("INSERT INTO dv VALUES (") + value + ")");
  for (const char* select : {
           "SELECT id, (SELECT MAX(v) FROM dv WHERE dv.v <= dk.a) AS m FROM dk",
           "SELECT id FROM dk WHERE a IN (SELECT v FROM dv)",
           "SELECT id FROM dk WHERE a NOT IN (SELECT v + 1 FROM dv)",
           "SELECT id FROM dk WHERE EXISTS (SELECT v FROM dv WHERE dv.v = dk.a + 1)",
           "SELECT id FROM dk WHERE NOT EXISTS (SELECT v FROM dv WHERE dv.v < dk.a)",
           "SELECT v, (SELECT COUNT(*) FROM dk WHERE dk.a >= dv.v) AS n FROM dv",
           "SELECT id FROM dk WHERE a > (SELECT MIN(v) FROM dv) AND b = 'u3'",
       })
    EXPECT_TRUE(Sqlite.Compare(select, EngineRows(rtl::AnsiToWide(select)), false)) << select;
}

}  // namespace
}  // namespace adl::test
