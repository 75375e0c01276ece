// Shared tables: an uncontended table read lock and its release (ltS)
// through the table's lock manager, beside BM_ReadLockUnlock of the same
// run; 100k record inserts into a shared table of each storage
// (bench_storages.h; A integer with the primary index PK), each applied at
// once outside a transaction or all in one transaction, beside SQLite
// inserting the same rows into t(a INTEGER PRIMARY KEY) in autocommit and in
// one transaction; "vs_sqlite" is engine time / SQLite time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>

#include "bench/bench_storages.h"
#include "engine/core/system/core_init.h"
#include "engine/table/data/advanced_table_data.h"
#include "engine/table/system/table_init.h"
#include "support/test_storage.h"

namespace adl {
namespace {

constexpr int32_t InsertCount = 100000;

using bench::Clock;
using bench::Seconds;

struct TLockEngine {
  TLockEngine() {
    InitEngineCore();
    InitTableEngine();
  }
  ~TLockEngine() {
    DoneTableEngine();
    DoneEngineCore();
  }
};

void BM_TableReadLockUnlock(benchmark::State& state) {
  TLockEngine engine;
  test::TTestDatabaseData database;
  test::TTestTableData table(&database);
  // The session has the table open, as while its cursors read.
  table.TryToLockTableIS(1);
  for (auto _ : state) {
    table.TryToLockTableS(1, false);
    table.TryToUnlockTableS(1);
  }
  table.RemoveAllSessionLocks(1);
}
BENCHMARK(BM_TableReadLockUnlock);

// Inserts InsertCount rows into T (A integer, primary index PK) of a new
// database of the storage, in one transaction when inTransaction, and the
// same rows into SQLite's t(a INTEGER PRIMARY KEY) beside it.
void InsertRows(benchmark::State& state, bool inTransaction) {
  bench::TStorageEngine engine;
  const int64_t storage = state.range(0);
  double engineSeconds = 0;
  double sqliteSeconds = 0;
  const char* failure = nullptr;  // reported once the timing is done
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<bench::TBenchDatabase> database = bench::MakeBenchDatabase(storage);
    TADLFieldDefs fields;
    test::AddField(fields, u"A", aftInteger);
    TADLIndexDefs indexes;
    test::AddIndex(indexes, u"PK", {u"A"}, true);
    TADLConstraintDefs constraints;
    database->CreateTable(u"T", fields, indexes, constraints);
    std::unique_ptr<bench::TBenchTable> table = database->Open(u"T");
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    if (inTransaction) database->StartTransaction();
    for (int32_t a = 0; a < InsertCount; ++a)
      if (!table->Insert({a})) failure = "refused";
    if (inTransaction) database->Commit();
    engineSeconds += Seconds(Clock::now() - start);
    state.PauseTiming();
    if (table->Count() != InsertCount) failure = "records lost";
    table.reset();
    database.reset();
    bench::TSQLiteBenchDatabase sqlite(storage);
    sqlite.Exec("CREATE TABLE t(a INTEGER PRIMARY KEY)");
    sqlite3_stmt* insert = sqlite.Prepare("INSERT INTO t VALUES (?)");
    const Clock::time_point sqliteStart = Clock::now();
    if (inTransaction) sqlite.Exec("BEGIN");
    for (int32_t a = 0; a < InsertCount; ++a) bench::TSQLiteBenchDatabase::Run(insert, {a});
    if (inTransaction) sqlite.Exec("COMMIT");
    sqliteSeconds += Seconds(Clock::now() - sqliteStart);
    if (sqlite.Count("SELECT count(*) FROM t") != InsertCount) failure = "rows lost";
    state.ResumeTiming();
  }
  bench::Report(state, engineSeconds, sqliteSeconds, InsertCount, failure);
}

void BM_SharedTableInsertAutocommit(benchmark::State& state) { InsertRows(state, false); }
BENCHMARK(BM_SharedTableInsertAutocommit)
    ->ArgName("storage")->Arg(bench::bsTest)->Arg(bench::bsMemory)->Arg(bench::bsDisk)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SharedTableInsertInTransaction(benchmark::State& state) { InsertRows(state, true); }
BENCHMARK(BM_SharedTableInsertInTransaction)
    ->ArgName("storage")->Arg(bench::bsTest)->Arg(bench::bsMemory)->Arg(bench::bsDisk)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace adl
