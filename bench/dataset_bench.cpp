// The dataset component over a memory table of 100,000 rows (an integer
// key with a unique index, two 30-character strings, a double), beside
// SQLite's in-memory database holding the same rows:
// - a full scan reading every field through Fields[i] (into the field's
//   buffer) against sqlite3_step of a prepared SELECT reading every column
//   (target at most 1.0);
// - the same scan over the bare local cursor, the dataset's overhead over
//   it given as "vs_cursor" (target at most 1.2);
// - Locate on the indexed key against a prepared SELECT ... WHERE k = ?
//   (target at most 1.5), and on the unindexed double against SQLite's
//   full-scan SELECT of the same condition (target at most 1.0); the bare
//   cursor's Locate is timed beside them ("vs_cursor").
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdint>

#include "against_sqlite.h"
#include "bench_data_set.h"
#include "bench_stores.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/session/session.h"
#include "engine/dataset/database/database.h"

namespace adl {
namespace {

using bench::TBenchDataSet;
using bench::TEngine;

using bench::BenchDouble;
using bench::DataSetScan;
using bench::SQLiteScan;
using bench::TStores;

constexpr int Rows = bench::BenchRows;

int64_t CursorScan(TADLCursor& cursor) {
  std::array<uint8_t, 64> buffer{};
  int64_t sum = 0;
  uint8_t* record = cursor.AllocateRecordBuffer();
  uint8_t* saved = cursor.CurrentRecordBuffer();
  cursor.SetCurrentRecordBuffer(record);
  const int32_t fieldCount = cursor.VisibleFieldDefs()->Count();
  cursor.InternalFirst();
  while (cursor.GetRecordBuffer(grmNext) == grrOK) {
    for (int32_t i = 0; i < fieldCount; ++i)
      if (cursor.GetFieldData(i, buffer.data(), record)) sum += buffer[0];
  }
  cursor.SetCurrentRecordBuffer(saved);
  cursor.FreeRecordBuffer(record);
  return sum;
}

// The dataset's work and the bare cursor's run in the engine's turn of
// each iteration; the counters give the dataset's own time against SQLite
// and against the cursor ("vs_cursor").
template <typename DataSetWork, typename CursorWork, typename SQLiteWork>
void RunThreeWays(benchmark::State& state, int64_t items, DataSetWork dataSetWork, CursorWork cursorWork,
                  SQLiteWork sqliteWork) {
  double cursorSeconds = 0;
  double dataSetSeconds = 0;
  bench::RunAgainstSQLite(
      state, items,
      [&] {
        dataSetSeconds += bench::SecondsOf(dataSetWork);
        cursorSeconds += bench::SecondsOf(cursorWork);
      },
      sqliteWork);
  state.counters["vs_sqlite"] = state.counters["vs_sqlite"] * dataSetSeconds / (dataSetSeconds + cursorSeconds);
  state.counters["vs_cursor"] = dataSetSeconds / cursorSeconds;
}

void BM_DataSetFullScan(benchmark::State& state) {
  TEngine engine;
  TBenchDataSet dataSet(u"B");
  TStores stores(dataSet);
  sqlite3_stmt* select = stores.Prepare("SELECT K, A, B, D FROM B");
  RunThreeWays(
      state, Rows, [&] { benchmark::DoNotOptimize(DataSetScan(dataSet)); },
      [&] { benchmark::DoNotOptimize(CursorScan(*dataSet.Handle())); },
      [&] { benchmark::DoNotOptimize(SQLiteScan(select)); });
  sqlite3_finalize(select);
}
BENCHMARK(BM_DataSetFullScan)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Row i of a run of locates: spread over the table.
int LocatedRow(int i) { return (i * 7919) % Rows + 1; }

// `locates` Locate calls on `field` against the prepared `sql` with its one
// parameter bound by `bind` to the same row's value.
template <typename Value, typename Bind>
void LocateAgainstSQLite(benchmark::State& state, int locates, const char* sql, const char16_t* field, Value value,
                         Bind bind) {
  TEngine engine;
  TBenchDataSet dataSet(u"B");
  TStores stores(dataSet);
  sqlite3_stmt* select = stores.Prepare(sql);
  TADLCursor& cursor = *dataSet.Handle();
  uint8_t* record = cursor.AllocateRecordBuffer();
  RunThreeWays(
      state, locates,
      [&] {
        for (int i = 0; i < locates; ++i)
          benchmark::DoNotOptimize(dataSet.Locate(field, rtl::Variant(value(LocatedRow(i))), {}));
      },
      [&] {
        uint8_t* saved = cursor.CurrentRecordBuffer();
        cursor.SetCurrentRecordBuffer(record);
        for (int i = 0; i < locates; ++i)
          benchmark::DoNotOptimize(cursor.Locate(field, rtl::Variant(value(LocatedRow(i))), false, false));
        cursor.SetCurrentRecordBuffer(saved);
      },
      [&] {
        for (int i = 0; i < locates; ++i) {
          bind(select, value(LocatedRow(i)));
          benchmark::DoNotOptimize(SQLiteScan(select));
        }
      });
  cursor.FreeRecordBuffer(record);
  sqlite3_finalize(select);
}

void BM_DataSetLocateIndexed(benchmark::State& state) {
  LocateAgainstSQLite(
      state, 10000, "SELECT K, A, B, D FROM B WHERE K = ?", u"K", [](int row) { return row; },
      [](sqlite3_stmt* select, int key) { sqlite3_bind_int(select, 1, key); });
}
BENCHMARK(BM_DataSetLocateIndexed)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Each locate scans the table: fewer of them.
void BM_DataSetLocateUnindexed(benchmark::State& state) {
  LocateAgainstSQLite(
      state, 20, "SELECT K, A, B, D FROM B WHERE D = ?", u"D", BenchDouble,
      [](sqlite3_stmt* select, double key) { sqlite3_bind_double(select, 1, key); });
}
BENCHMARK(BM_DataSetLocateUnindexed)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
