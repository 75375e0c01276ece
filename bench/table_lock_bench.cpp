// Shared tables: an uncontended table read lock and its release (ltS)
// through the table's lock manager, beside BM_ReadLockUnlock of the same
// run; 100k record inserts into a shared table of the test storage (A
// integer with the primary index PK), each applied at once outside a
// transaction or all in one transaction, beside SQLite in memory inserting
// the same rows into t(a INTEGER PRIMARY KEY) in autocommit and in one
// transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

#include "engine/core/system/core_init.h"
#include "engine/table/data/advanced_table_data.h"
#include "engine/table/system/table_init.h"
#include "support/test_storage.h"

namespace adl {
namespace {

constexpr int32_t InsertCount = 100000;

struct TEngine {
  TEngine() {
    InitEngineCore();
    InitTableEngine();
  }
  ~TEngine() {
    DoneTableEngine();
    DoneEngineCore();
  }
};

void BM_TableReadLockUnlock(benchmark::State& state) {
  TEngine engine;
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

// Inserts InsertCount rows through the shared table data, in one
// transaction when inTransaction.
void InsertRows(benchmark::State& state, bool inTransaction) {
  TEngine engine;
  for (auto _ : state) {
    test::TTestDatabaseData database;
    test::TTestSession session(1);
    test::TTestCursor cursor(&session, u"T");
    auto* table = static_cast<test::TTestTableData*>(database.FindOrCreateTableData(cursor));
    TADLFieldDefs fields;
    test::AddField(fields, u"A", aftInteger);
    TADLIndexDefs indexes;
    test::AddIndex(indexes, u"PK", {u"A"}, true);
    TADLConstraintDefs constraints;
    table->CreateTable(cursor, fields, indexes, constraints);
    cursor.OpenOn(*table);
    if (inTransaction) session.StartTransaction(&database);
    for (int32_t a = 0; a < InsertCount; ++a) {
      cursor.Record().SetAllFieldsNull();
      cursor.Record().SetFieldData(0, &a);
      table->InsertRecord(cursor);
    }
    if (inTransaction) session.Commit();
  }
  state.SetItemsProcessed(state.iterations() * InsertCount);
}

void BM_SharedTableInsertAutocommit(benchmark::State& state) { InsertRows(state, false); }
BENCHMARK(BM_SharedTableInsertAutocommit)->Unit(benchmark::kMillisecond);

void BM_SharedTableInsertInTransaction(benchmark::State& state) { InsertRows(state, true); }
BENCHMARK(BM_SharedTableInsertInTransaction)->Unit(benchmark::kMillisecond);

void SQLiteInsertRows(benchmark::State& state, bool inTransaction) {
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t(a INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr);
    if (inTransaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?)", -1, &insert, nullptr);
    for (int32_t a = 0; a < InsertCount; ++a) {
      sqlite3_bind_int(insert, 1, a);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (inTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * InsertCount);
}

void BM_SQLiteInsertAutocommit(benchmark::State& state) { SQLiteInsertRows(state, false); }
BENCHMARK(BM_SQLiteInsertAutocommit)->Unit(benchmark::kMillisecond);

void BM_SQLiteInsertInTransaction(benchmark::State& state) { SQLiteInsertRows(state, true); }
BENCHMARK(BM_SQLiteInsertInTransaction)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
