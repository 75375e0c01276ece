// A temporary table against SQLite's in-memory temporary table: 100k
// records (integer key, 100-character text) written into a table with one
// index on the key and read back in key order. The spilling variant gives
// the temporary records no memory budget, so that every record goes to the
// spill file and is read from it. Each iteration runs SQLite's in-memory
// temporary table beside it; "vs_sqlite" is engine time / SQLite time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_storages.h"
#include "bench/indexed_records.h"
#include "engine/storage/temporary/record_memory_budget.h"
#include "engine/storage/temporary/temporary_database_data.h"
#include "engine/storage/temporary/temporary_table_data.h"
#include "engine/table/database/database_registry.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using bench::Keys;
using bench::RecordCount;
using bench::TextLength;
using bench::TextOf;

// Writes the records, reads them in key order; the number of records read.
int64_t WriteAndReadInKeyOrder(TADLTemporaryDatabaseData& database, test::TTestSession& session) {
  test::TTestCursor cursor(&session, u"");
  auto& table = static_cast<TADLTemporaryTableData&>(*database.CreateTableData(cursor));
  TADLFieldDefs fields;
  test::AddField(fields, u"K", aftInteger);
  test::AddField(fields, u"S", aftString, TextLength);
  TADLIndexDefs indexes;
  test::AddIndex(indexes, u"ByK", {u"K"});
  TADLConstraintDefs constraints;
  cursor.CreateOn(table, fields, indexes, constraints);
  cursor.Record().SetAllFieldsNull();
  for (int32_t key : Keys()) {
    cursor.Record().SetFieldData(0, &key);
    cursor.Record().SetFieldData(1, TextOf(key).c_str());
    table.InsertRecord(cursor);
  }
  cursor.SetIndexName(u"ByK");
  cursor.InternalFirst();
  int64_t read = 0;
  int64_t check = 0;
  char text[TextLength + 1];
  while (table.GetRecordBuffer(cursor, grmNext) == grrOK) {
    int32_t key = 0;
    cursor.Record().GetFieldData(0, &key);
    cursor.Record().GetFieldData(1, text);
    check += key + text[0];
    ++read;
  }
  benchmark::DoNotOptimize(check);
  return read;
}

// SQLite's in-memory temporary table doing the same: the rows read.
int64_t SQLiteWriteAndReadInKeyOrder(sqlite3* db) {
  sqlite3_exec(db, "CREATE TEMP TABLE t(k INTEGER, s VARCHAR(100)); CREATE INDEX temp.tk ON t(k)", nullptr, nullptr,
               nullptr);
  bench::InsertRecords(db);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT k, s FROM t ORDER BY k", -1, &query, nullptr);
  int64_t read = 0;
  int64_t check = 0;
  while (sqlite3_step(query) == SQLITE_ROW) {
    check += sqlite3_column_int(query, 0) + sqlite3_column_text(query, 1)[0];
    ++read;
  }
  sqlite3_finalize(query);
  benchmark::DoNotOptimize(check);
  sqlite3_exec(db, "DROP TABLE t", nullptr, nullptr, nullptr);
  return read;
}

void BM_TemporaryTableWriteReadByIndex(benchmark::State& state) {
  bench::TStorageEngine engine;
  const bool spill = state.range(0) != 0;
  const int64_t savedLimit = TemporaryRecordMemoryLimit();
  if (spill) SetTemporaryRecordMemoryLimit(0);
  auto& database = static_cast<TADLTemporaryDatabaseData&>(*FindDatabaseData(false, true, "TEMP", u""));
  test::TTestSession session(1);
  database.ConnectSession(session);
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
  double engineSeconds = 0;
  double sqliteSeconds = 0;
  const char* failure = nullptr;
  for (auto _ : state) {
    const bench::Clock::time_point start = bench::Clock::now();
    if (WriteAndReadInKeyOrder(database, session) != RecordCount) failure = "records lost";
    engineSeconds += bench::Seconds(bench::Clock::now() - start);
    state.PauseTiming();
    database.FreeDeletedTableData();
    const bench::Clock::time_point sqliteStart = bench::Clock::now();
    if (SQLiteWriteAndReadInKeyOrder(db) != RecordCount) failure = "rows lost";
    sqliteSeconds += bench::Seconds(bench::Clock::now() - sqliteStart);
    state.ResumeTiming();
  }
  sqlite3_close(db);
  database.DisconnectSession(session);
  SetTemporaryRecordMemoryLimit(savedLimit);
  if (failure != nullptr) {
    state.SkipWithError(failure);
    return;
  }
  state.counters["sqlite_ms"] = sqliteSeconds * 1000 / static_cast<double>(state.iterations());
  state.counters["vs_sqlite"] = engineSeconds / sqliteSeconds;
  state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_TemporaryTableWriteReadByIndex)->Arg(0)->Arg(1)->ArgName("spill")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
