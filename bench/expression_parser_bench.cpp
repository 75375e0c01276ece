// Parsing a condition: a WHERE of ten comparisons, lexed, parsed and bound
// to a cursor's columns as a dataset filter is, against SQLite preparing a
// SELECT with the same WHERE (parse, name resolution and code generation).
// The ratio of the two times is what counts.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "engine/core/system/core_init.h"
#include "engine/expr/expression/expression.h"
#include "tests/support/fake_cursor.h"

namespace {

using namespace adl;

constexpr const char* Where =
    "C0 = 1 AND C1 > 2 AND C2 < 3 AND C3 >= 4 AND C4 <= 5 AND C5 <> 6 AND C6 = 7 AND C7 > 8 AND C8 < 9 AND "
    "C9 = 10";

std::u16string WideWhere() {
  const std::string where = Where;
  return std::u16string(where.begin(), where.end());
}

void BM_ParseWhereTenComparisons(benchmark::State& state) {
  InitEngineCore();
  {
    test::TFakeSession session;
    auto table = std::make_unique<test::TFakeTable>();
    for (int i = 0; i < 10; ++i) {
      TADLFieldDef* field = table->Fields.AddCreated();
      const std::string name = "C" + std::to_string(i);
      field->SetName(std::u16string(name.begin(), name.end()));
      field->SetFieldDefDataType(aftInteger, 0);
    }
    session.Tables[u"T"] = std::move(table);
    test::TFakeCursor cursor(&session);
    cursor.SetTableName(u"T");
    cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    const std::u16string where = WideWhere();
    for (auto _ : state) {
      TADLExpression expression(&session, nullptr);
      expression.ParseForFilter(&cursor, where, false, false);
      benchmark::DoNotOptimize(expression.RootExprNode());
    }
  }
  DoneEngineCore();
}
BENCHMARK(BM_ParseWhereTenComparisons)->Unit(benchmark::kMicrosecond);

void BM_SQLitePrepareWhereTenComparisons(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE T(C0 INTEGER, C1 INTEGER, C2 INTEGER, C3 INTEGER, C4 INTEGER, C5 INTEGER, "
                   "C6 INTEGER, C7 INTEGER, C8 INTEGER, C9 INTEGER)",
               nullptr, nullptr, nullptr);
  const std::string sql = std::string("SELECT * FROM T WHERE ") + Where;
  for (auto _ : state) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
      state.SkipWithError("prepare failed");
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
}
BENCHMARK(BM_SQLitePrepareWhereTenComparisons)->Unit(benchmark::kMicrosecond);

}  // namespace
