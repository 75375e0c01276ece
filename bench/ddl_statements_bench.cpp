// The definition statements over 100,000 rows, beside SQLite doing the same
// work on the same rows: CREATE INDEX followed by DROP INDEX (the ratio that
// matters: building the index), ALTER TABLE ... ADD COLUMN (a copy of the
// table here, a change of metadata in SQLite) and a CREATE / DROP TABLE
// cycle. The engine runs the statements through the SQL processor on the
// built-in memory database.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "bench/against_sqlite.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/dataset/table/table.h"
#include "engine/sql/processor/sql_services.h"

namespace adl {
namespace {

constexpr int DdlRows = 100000;

// Holds table BenchT with the same 100,000 rows in the engine's memory database and in an
// in-memory SQLite one. Each benchmark builds its own, so the filling stays outside the timed
// work.
class TBothSides {
public:
  TBothSides() {
    // Has to come before any component is created; the destructor undoes it last.
    EngineInit(RegisterSQLServices);
    FQuery = std::make_unique<TADLQuery>(nullptr);
    FQuery->SetInMemory(true);
    Engine(u"CREATE TABLE BenchT (k INTEGER NOT NULL, v INTEGER, s VARCHAR(20), PRIMARY KEY (k))");
    TADLTable table(nullptr);
    table.SetInMemory(true);
    table.SetTableName(u"BenchT");
    table.Open();
    for (int i = 0; i < DdlRows; ++i) {
      table.Append();
      table.FieldByName(u"k")->SetAsInteger(i);
      // 7919 shares no factor with 100000, so v takes each value from 0 to 99999 once, out of key
      // order: row 1 gets 7919, row 13 gets 102947 % 100000 = 2947. The largest product, about 792
      // million, still fits an int.
      table.FieldByName(u"v")->SetAsInteger((i * 7919) % DdlRows);
      table.FieldByName(u"s")->SetAsString(u"row " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
      table.Post();
    }
    table.Close();
    sqlite3_open(":memory:", &FDb);
    // An INTEGER PRIMARY KEY is SQLite's rowid itself, so k gets no separate index there.
    SQLite("CREATE TABLE BenchT (k INTEGER NOT NULL PRIMARY KEY, v INTEGER, s VARCHAR(20))");
    SQLite("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(FDb, "INSERT INTO BenchT VALUES (?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < DdlRows; ++i) {
      const std::string text = "row " + std::string(1, static_cast<char>('a' + i % 26));
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_int(insert, 2, (i * 7919) % DdlRows);
      // SQLite has to copy the text, which is gone at the end of each pass.
      sqlite3_bind_text(insert, 3, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    SQLite("COMMIT");
  }
  ~TBothSides() {
    sqlite3_close(FDb);
    // Needs FQuery and a running engine, hence before the two calls below.
    Engine(u"DROP TABLE BenchT");
    FQuery.reset();
    EngineDone();
  }
  void Engine(std::u16string_view sql) {
    FQuery->Close();
    FQuery->SQL().SetText(sql);
    FQuery->ExecSQL();
  }
  void SQLite(const char* sql) { sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr); }

private:
  std::unique_ptr<TADLQuery> FQuery;
  sqlite3* FDb = nullptr;
};

void BM_CreateIndexOver100kRows(benchmark::State& state) {
  TBothSides sides;
  bench::RunAgainstSQLite(
      state, DdlRows,
      [&] {
        // Dropping the index in the same run leaves the table as it was, so the next iteration can
        // use the name again.
        sides.Engine(u"CREATE INDEX ixv ON BenchT (v)");
        sides.Engine(u"DROP INDEX BenchT.ixv");
      },
      [&] {
        sides.SQLite("CREATE INDEX ixv ON BenchT (v)");
        sides.SQLite("DROP INDEX ixv");
      });
}
BENCHMARK(BM_CreateIndexOver100kRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AlterTableAddColumnOver100kRows(benchmark::State& state) {
  TBothSides sides;
  int column = 0;
  // Both sides take the column's name from the same counter, which only SQLite's work advances:
  // the engine's work has to run first in each iteration for the names to match. Three iterations
  // add ca, cb and cc, and the table stays one column wider after each.
  bench::RunAgainstSQLite(
      state, DdlRows,
      [&] { sides.Engine(u"ALTER TABLE BenchT ADD COLUMN (c" + std::u16string(1, u'a' + column) + u" INTEGER)"); },
      [&] {
        sides.SQLite(("ALTER TABLE BenchT ADD COLUMN c" + std::string(1, static_cast<char>('a' + column)) + " INTEGER")
                         .c_str());
        ++column;
      });
}
BENCHMARK(BM_AlterTableAddColumnOver100kRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CreateDropTableCycle(benchmark::State& state) {
  TBothSides sides;
  bench::RunAgainstSQLite(
      state, 1,
      [&] {
        sides.Engine(u"CREATE TABLE Cycle (a INTEGER NOT NULL, b VARCHAR(10), PRIMARY KEY (a))");
        sides.Engine(u"DROP TABLE Cycle");
      },
      [&] {
        sides.SQLite("CREATE TABLE Cycle (a INTEGER NOT NULL PRIMARY KEY, b VARCHAR(10))");
        sides.SQLite("DROP TABLE Cycle");
      });
}
// The cycle leaves nothing behind, so the library may choose the number of iterations.
BENCHMARK(BM_CreateDropTableCycle)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace adl
