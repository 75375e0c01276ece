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
#include <memory>
#include <string>

#include "against_sqlite.h"
#include "bench_data_set.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/session/session.h"
#include "engine/dataset/database/database.h"

namespace adl {
namespace {

using bench::TBenchDataSet;
using bench::TEngine;

constexpr int Rows = 100000;

std::string Text(int row, char tag) {
  std::string text(30, tag);
  const std::string digits = std::to_string(row);
  text.replace(0, digits.size(), digits);
  return text;
}

double DoubleOf(int row) { return row * 0.5; }

// Both stores with the same rows; the dataset open on the first record.
class TStores {
public:
  TStores() {
    FDataSet.Open();
    TADLCursor& cursor = *FDataSet.Handle();
    // The rows are posted through a buffer of their own; the dataset's goes
    // back before that one is freed.
    uint8_t* const datasetRecord = cursor.CurrentRecordBuffer();
    uint8_t* record = cursor.AllocateRecordBuffer();
    cursor.SetCurrentRecordBuffer(record);
    for (int row = 1; row <= Rows; ++row) {
      cursor.InternalInitRecord(record, true);
      const int32_t key = row;
      const std::string a = Text(row, 'a');
      const std::string b = Text(row, 'b');
      const double d = DoubleOf(row);
      cursor.SetFieldData(0, &key, record);
      cursor.SetFieldData(1, a.c_str(), record);
      cursor.SetFieldData(2, b.c_str(), record);
      cursor.SetFieldData(3, &d, record);
      cursor.InternalInsert();
      cursor.InternalPost(true);
    }
    cursor.SetCurrentRecordBuffer(datasetRecord);
    cursor.FreeRecordBuffer(record);
    FDataSet.Refresh();
    sqlite3_open(":memory:", &FSQLite);
    sqlite3_exec(FSQLite, "CREATE TABLE B (K INTEGER PRIMARY KEY, A VARCHAR(30), B VARCHAR(30), D DOUBLE)", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(FSQLite, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = Prepare("INSERT INTO B VALUES (?, ?, ?, ?)");
    for (int row = 1; row <= Rows; ++row) {
      const std::string a = Text(row, 'a');
      const std::string b = Text(row, 'b');
      sqlite3_bind_int(insert, 1, row);
      sqlite3_bind_text(insert, 2, a.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, b.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 4, DoubleOf(row));
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(FSQLite, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~TStores() { sqlite3_close(FSQLite); }

  TBenchDataSet& DataSet() { return FDataSet; }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(FSQLite, sql, -1, &statement, nullptr);
    return statement;
  }

private:
  TBenchDataSet FDataSet{u"B"};
  sqlite3* FSQLite = nullptr;
};

// Reads every column of every row; the sum keeps the reads alive.
int64_t SQLiteScan(sqlite3_stmt* select) {
  int64_t sum = 0;
  while (sqlite3_step(select) == SQLITE_ROW) {
    sum += sqlite3_column_int(select, 0);
    sum += sqlite3_column_bytes(select, 1) + sqlite3_column_text(select, 1)[0];
    sum += sqlite3_column_bytes(select, 2) + sqlite3_column_text(select, 2)[0];
    sum += static_cast<int64_t>(sqlite3_column_double(select, 3));
  }
  sqlite3_reset(select);
  return sum;
}

int64_t DataSetScan(TADLDataSet& dataSet) {
  std::array<uint8_t, 64> buffer{};
  int64_t sum = 0;
  const int fieldCount = dataSet.FieldCount();
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    for (int i = 0; i < fieldCount; ++i)
      if ((*dataSet.Fields())[i]->GetData(buffer.data())) sum += buffer[0];
  }
  return sum;
}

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
  TStores stores;
  sqlite3_stmt* select = stores.Prepare("SELECT K, A, B, D FROM B");
  TADLDataSet& dataSet = stores.DataSet();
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
  TStores stores;
  sqlite3_stmt* select = stores.Prepare(sql);
  TADLDataSet& dataSet = stores.DataSet();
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
      state, 20, "SELECT K, A, B, D FROM B WHERE D = ?", u"D", DoubleOf,
      [](sqlite3_stmt* select, double key) { sqlite3_bind_double(select, 1, key); });
}
BENCHMARK(BM_DataSetLocateUnindexed)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
