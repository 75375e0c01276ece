// The table component's definition changes beside SQLite, both in memory
// with 100,000 rows (K integer primary key, A string of 30, D double):
// - RestructureTable adding a column against CREATE TABLE, INSERT ...
//   SELECT, DROP TABLE and ALTER TABLE ... RENAME in one transaction
//   (target at most 1.5);
// - AddIndex on A against CREATE INDEX (target at most 1.5);
// and COUNT(DISTINCT x) over 1,000,000 values of 1,000 distinct ones
// through the registered value tables (temporary tables) against
// SQLite's count(DISTINCT x) (target at most 1.0).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

#include "against_sqlite.h"
#include "bench/bench_tables.h"
#include "bench_data_set.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/node/aggregate_node.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

using bench::TEngine;

// Runs the same definition change, or the same distinct count, on an engine table and on an SQLite
// table with equal rows. Each benchmark starts the engine first, fills both stores outside the
// timing, and passes one lambda per side to RunAgainstSQLite. The added columns and indexes stay
// in place from round to round, so the counter and the column lists live outside the lambdas and
// give every round a new name. The distinct count leaves its data alone and instead sums the
// results of both sides for a check at the end.
constexpr int DefinitionRows = 100000;

// Overwrites the start of 30 letters with digits, so the length stays 30: row 1 gives 7919 and 26
// letters, row 13 gives 2947 and 26 letters. 7919 shares no factor with 100,000, so all rows get
// different texts, in scattered order. The product fits an int up to row 271,181; more rows than
// that need a wider type.
std::string DefinitionText(int row) {
  std::string text(30, 'a');
  const std::string digits = std::to_string(row * 7919 % DefinitionRows);
  text.replace(0, digits.size(), digits);
  return text;
}

// The same rows in a memory table of the engine and in SQLite's memory.
class TDefinitionStores {
public:
  TDefinitionStores() {
    FTable.SetInMemory(true);
    FTable.SetTableName(u"R");
    FTable.EditAdvFieldDefs().Add(u"K", aftInteger, 0, true);
    FTable.EditAdvFieldDefs().Add(u"A", aftString, 30, false);
    FTable.EditAdvFieldDefs().Add(u"D", aftDouble, 0, false);
    FTable.IndexDefs().Add(u"PK", u"K", rtl::TIndexOptions{rtl::ixPrimary});
    FTable.CreateTable();
    FTable.Open();
    TADLCursor& cursor = *FTable.Handle();
    // The cursor's own buffer is remembered here, as the loop works in a separately allocated one.
    // It has to be put back before that one is freed, or the cursor would be left pointing at
    // released memory.
    uint8_t* const tableRecord = cursor.CurrentRecordBuffer();
    uint8_t* record = cursor.AllocateRecordBuffer();
    cursor.SetCurrentRecordBuffer(record);
    for (int row = 1; row <= DefinitionRows; ++row) {
      cursor.InternalInitRecord(record, true);
      const int32_t key = row;
      const std::string a = DefinitionText(row);
      const double d = row * 0.5;
      // Field numbers follow the order in which the definitions were added: 0 is K, 1 is A, 2 is
      // D. Values are passed by address, so the variable types must match the field types.
      cursor.SetFieldData(0, &key, record);
      cursor.SetFieldData(1, a.c_str(), record);
      cursor.SetFieldData(2, &d, record);
      cursor.InternalInsert();
      cursor.InternalPost(true);
    }
    cursor.SetCurrentRecordBuffer(tableRecord);
    cursor.FreeRecordBuffer(record);
    FTable.Close();
  }
  // The benchmarks declare the engine before the stores, so this runs while the engine is still
  // up.
  ~TDefinitionStores() { FTable.DeleteTable(); }

  TADLTable& Table() { return FTable; }
  void Exec(const std::string& sql) { sqlite3_exec(FSQLite.Db(), sql.c_str(), nullptr, nullptr, nullptr); }

private:
  TADLTable FTable{nullptr};
  bench::TBenchSQLiteTable FSQLite{"CREATE TABLE R (K INTEGER PRIMARY KEY, A VARCHAR(30), D DOUBLE)",
                                   "INSERT INTO R VALUES (?, ?, ?)", DefinitionRows, [](sqlite3_stmt* insert, int32_t i) {
                                     // The callback counts from 0 while the engine's rows start at
                                     // 1; the shift makes both stores hold keys 1 to 100,000.
                                     const int row = i + 1;
                                     const std::string a = DefinitionText(row);
                                     sqlite3_bind_int(insert, 1, row);
                                     // The text is a local that ends with this callback, so SQLite
                                     // is told to make its own copy.
                                     sqlite3_bind_text(insert, 2, a.c_str(), -1, SQLITE_TRANSIENT);
                                     sqlite3_bind_double(insert, 3, row * 0.5);
                                   }};
};

void BM_RestructureAddColumn(benchmark::State& state) {
  TEngine engine;
  TDefinitionStores stores;
  // The columns SQLite's table has, growing with each added one.
  std::string columns = "K INTEGER PRIMARY KEY, A VARCHAR(30), D DOUBLE";
  std::string names = "K, A, D";
  int added = 0;
  bench::RunAgainstSQLite(
      state, DefinitionRows,
      [&] {
        TADLTable& table = stores.Table();
        table.Open();
        table.Close();
        // The number moves on only in the SQLite half, so the halves must take turns: two engine
        // halves in a row would add the same column name twice.
        table.RestructureFieldDefs().Add(u"X" + rtl::AnsiToWide(std::to_string(added)), aftInteger, 0, false);
        std::string log;
        if (!table.RestructureTable(log)) state.SkipWithError(log.c_str());
      },
      [&] {
        const std::string column = "X" + std::to_string(added++);
        stores.Exec("BEGIN");
        // The lists still describe the old table here. In the second round the new table has K, A,
        // D, X0 and X1, while the copy names only K, A, D and X0, which leaves X1 null. The lists
        // grow after the commit.
        stores.Exec("CREATE TABLE R_NEW (" + columns + ", " + column + " INTEGER)");
        stores.Exec("INSERT INTO R_NEW (" + names + ") SELECT " + names + " FROM R");
        stores.Exec("DROP TABLE R");
        stores.Exec("ALTER TABLE R_NEW RENAME TO R");
        stores.Exec("COMMIT");
        columns += ", " + column + " INTEGER";
        names += ", " + column;
      });
}
BENCHMARK(BM_RestructureAddColumn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Earlier indexes are not dropped, so each round adds one more on the same column under a new
// name. The scattered texts in A mean the keys do not arrive in sorted order.
void BM_AddIndex(benchmark::State& state) {
  TEngine engine;
  TDefinitionStores stores;
  int added = 0;
  bench::RunAgainstSQLite(
      state, DefinitionRows,
      [&] { stores.Table().AddIndex(u"ByA" + rtl::AnsiToWide(std::to_string(added)), u"A", {}); },
      [&] {
        const std::string name = "ByA" + std::to_string(added++);
        stores.Exec("CREATE INDEX " + name + " ON R (A)");
      });
}
BENCHMARK(BM_AddIndex)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

constexpr int32_t DistinctRows = 1000000;
constexpr int32_t DistinctValues = 1000;

// The 64-bit factor is needed because the last row's product is about 7.9 billion. Rows 0, 1 and 2
// give 0, 919 and 838, and every 1,000 consecutive rows hold each value once.
int32_t DistinctValue(int32_t i) { return static_cast<int32_t>(i * 7919LL % DistinctValues); }

void BM_CountDistinct(benchmark::State& state) {
  TEngine engine;
  bench::TBenchRecordTable table(
      {{u"X", aftInteger, 0}}, DistinctRows,
      [](int32_t i, std::vector<TADLVariant>& values) { values[0].SetAsInteger(DistinctValue(i)); });
  bench::TBenchSQLiteTable sqlite(
      "CREATE TABLE t(x INTEGER)", "INSERT INTO t VALUES (?)", DistinctRows,
      [](sqlite3_stmt* insert, int32_t i) { sqlite3_bind_int(insert, 1, DistinctValue(i)); });
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(sqlite.Db(), "SELECT count(DISTINCT x) FROM t", -1, &query, nullptr);
  TADLExprNodeAggregated count(nullptr, doCOUNT, true, table.Column(u"X"), false);
  int64_t check = 0;
  bench::RunAgainstSQLite(
      state, DistinctRows,
      [&] {
        count.Init();
        for (int32_t i = 0; i < DistinctRows; ++i) {
          // The row has to be assigned before Accumulate, which takes its value from the assigned
          // buffer.
          count.AssignCursorBuffer(table.Row(i));
          count.Accumulate(1);
        }
        check += count.GetDataValue()->AsInteger();
      },
      [&] {
        sqlite3_step(query);
        // The column must be read before the reset, which ends the result row and readies the
        // statement for the next round.
        check += sqlite3_column_int(query, 0);
        sqlite3_reset(query);
      });
  sqlite3_finalize(query);
  // Each iteration adds 1,000 from either side, so three iterations must come to 6,000.
  if (check != 2LL * DistinctValues * state.iterations()) state.SkipWithError("wrong count");
}
BENCHMARK(BM_CountDistinct)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
