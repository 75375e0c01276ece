// Foreign keys against SQLite with foreign keys on: 100,000 inserts into a
// referencing table whose key each insert checks against the referenced
// table's primary key (1,000 rows), one insert at a time outside a
// transaction on both sides; and the deletion of 1,000 referenced rows
// with 10 referencing rows each that the key's ON DELETE CASCADE removes.
// The engine's rows live in the test storage's map, its partner tables are
// reached through the test storage's cursors. Each engine benchmark times
// the same work in SQLite too and reports engine time / SQLite time as
// "vs_sqlite".
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/services/registry.h"
#include "engine/core/system/core_init.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/system/table_init.h"
#include "support/test_storage.h"
#include "support/test_storage_cursors.h"

namespace adl {
namespace {

constexpr int32_t ParentRows = 1000;
constexpr int32_t ChildRows = 100000;
constexpr int32_t ChildrenPerParent = 10;

using Clock = std::chrono::steady_clock;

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

// PARENT (ID primary key) and CHILD (ID primary key, PID indexed and
// referencing PARENT on delete cascade) in a test database, a cursor of one
// session on each.
class TEngineSchema {
public:
  TEngineSchema()
      : FScope(std::make_unique<test::TTestStorageCursors>(FDatabase)),
        FParentCursor(&FSession, u"PARENT", FDatabase),
        FChildCursor(&FSession, u"CHILD", FDatabase) {
    Parent = &Create(FParentCursor, false);
    Child = &Create(FChildCursor, true);
  }

  bool Insert(test::TTestStorageCursor& cursor, test::TTestTableData& table, int32_t id, int32_t parent) {
    cursor.Record().SetAllFieldsNull();
    cursor.Record().SetFieldData(0, &id);
    if (parent >= 0) cursor.Record().SetFieldData(1, &parent);
    return table.InsertRecord(cursor);
  }

  test::TTestStorageCursor& ParentCursor() { return FParentCursor; }
  test::TTestStorageCursor& ChildCursor() { return FChildCursor; }
  test::TTestTableData* Parent = nullptr;
  test::TTestTableData* Child = nullptr;

private:
  test::TTestTableData& Create(test::TTestStorageCursor& cursor, bool child) {
    auto& table = static_cast<test::TTestTableData&>(*FDatabase.FindOrCreateTableData(cursor));
    TADLFieldDefs fields;
    test::AddField(fields, u"ID", aftInteger);
    if (child) test::AddField(fields, u"PID", aftInteger);
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    IndexDefToConstraintDef(test::AddIndex(indexes, child ? u"PK_CHILD" : u"PK_PARENT", {u"ID"}, true), constraints);
    if (child) {
      test::AddIndex(indexes, u"BY_PID", {u"PID"});
      TADLConstraintDefForeignKey& key = *constraints.AddFK();
      key.SetName(u"FK_CHILD");
      key.SetReferencedTableName(u"PARENT");
      key.Columns.push_back({u"PID", -1});
      key.SetDeleteAction(cfkaCascade);
    }
    table.CreateTable(cursor, fields, indexes, constraints);
    table.IndexManager()->CreateAllIndexes(1);
    table.ApplyChanges(table.TableState().TableState, dbstNone, 0);
    cursor.OpenOn(table);
    return table;
  }

  test::TTestDatabaseData FDatabase;
  TADLScopedService<TADLStorageCursors> FScope;
  test::TTestSession FSession{1};
  test::TTestStorageCursor FParentCursor;
  test::TTestStorageCursor FChildCursor;
};

class TSQLiteSchema {
public:
  TSQLiteSchema() {
    sqlite3_open(":memory:", &FDb);
    Exec("PRAGMA foreign_keys = ON");
    Exec("CREATE TABLE parent(id INTEGER PRIMARY KEY)");
    Exec("CREATE TABLE child(id INTEGER PRIMARY KEY, pid INTEGER REFERENCES parent(id) ON DELETE CASCADE)");
    // The referencing rows are found through an index on both sides.
    Exec("CREATE INDEX child_pid ON child(pid)");
    sqlite3_prepare_v2(FDb, "INSERT INTO parent VALUES (?)", -1, &FParentInsert, nullptr);
    sqlite3_prepare_v2(FDb, "INSERT INTO child VALUES (?, ?)", -1, &FChildInsert, nullptr);
  }
  ~TSQLiteSchema() {
    sqlite3_finalize(FParentInsert);
    sqlite3_finalize(FChildInsert);
    sqlite3_close(FDb);
  }
  void Exec(const char* sql) { sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr); }
  bool InsertParent(int32_t id) {
    sqlite3_bind_int(FParentInsert, 1, id);
    const bool done = sqlite3_step(FParentInsert) == SQLITE_DONE;
    sqlite3_reset(FParentInsert);
    return done;
  }
  bool InsertChild(int32_t id, int32_t parent) {
    sqlite3_bind_int(FChildInsert, 1, id);
    sqlite3_bind_int(FChildInsert, 2, parent);
    const bool done = sqlite3_step(FChildInsert) == SQLITE_DONE;
    sqlite3_reset(FChildInsert);
    return done;
  }
  int64_t Count(const char* sql) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(FDb, sql, -1, &query, nullptr);
    sqlite3_step(query);
    const int64_t count = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
    return count;
  }

private:
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FParentInsert = nullptr;
  sqlite3_stmt* FChildInsert = nullptr;
};

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

void BM_ForeignKeyCheckedInserts(benchmark::State& state) {
  TEngine engine;
  double engineSeconds = 0;
  double sqliteSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto schema = std::make_unique<TEngineSchema>();
    for (int32_t id = 0; id < ParentRows; ++id) schema->Insert(schema->ParentCursor(), *schema->Parent, id, -1);
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    for (int32_t id = 0; id < ChildRows; ++id)
      if (!schema->Insert(schema->ChildCursor(), *schema->Child, id, id % ParentRows)) state.SkipWithError("refused");
    engineSeconds += Seconds(Clock::now() - start);
    state.PauseTiming();
    if (schema->Child->InternalGetRecordCount() != ChildRows) state.SkipWithError("records lost");
    schema.reset();
    TSQLiteSchema sqlite;
    for (int32_t id = 0; id < ParentRows; ++id) sqlite.InsertParent(id);
    const Clock::time_point sqliteStart = Clock::now();
    for (int32_t id = 0; id < ChildRows; ++id) sqlite.InsertChild(id, id % ParentRows);
    sqliteSeconds += Seconds(Clock::now() - sqliteStart);
    if (sqlite.Count("SELECT count(*) FROM child") != ChildRows) state.SkipWithError("rows lost");
    state.ResumeTiming();
  }
  state.counters["vs_sqlite"] = engineSeconds / sqliteSeconds;
  state.SetItemsProcessed(state.iterations() * ChildRows);
}
BENCHMARK(BM_ForeignKeyCheckedInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ForeignKeyCascadingDelete(benchmark::State& state) {
  TEngine engine;
  double engineSeconds = 0;
  double sqliteSeconds = 0;
  constexpr int32_t children = ParentRows * ChildrenPerParent;
  for (auto _ : state) {
    state.PauseTiming();
    auto schema = std::make_unique<TEngineSchema>();
    for (int32_t id = 0; id < ParentRows; ++id) schema->Insert(schema->ParentCursor(), *schema->Parent, id, -1);
    for (int32_t id = 0; id < children; ++id)
      schema->Insert(schema->ChildCursor(), *schema->Child, id, id % ParentRows);
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    schema->Parent->DeleteVisibleRecords(schema->ParentCursor());
    engineSeconds += Seconds(Clock::now() - start);
    state.PauseTiming();
    if (schema->Child->InternalGetRecordCount() != 0) state.SkipWithError("referencing records left");
    schema.reset();
    TSQLiteSchema sqlite;
    for (int32_t id = 0; id < ParentRows; ++id) sqlite.InsertParent(id);
    sqlite.Exec("BEGIN");
    for (int32_t id = 0; id < children; ++id) sqlite.InsertChild(id, id % ParentRows);
    sqlite.Exec("COMMIT");
    const Clock::time_point sqliteStart = Clock::now();
    sqlite.Exec("DELETE FROM parent");
    sqliteSeconds += Seconds(Clock::now() - sqliteStart);
    if (sqlite.Count("SELECT count(*) FROM child") != 0) state.SkipWithError("rows left");
    state.ResumeTiming();
  }
  state.counters["vs_sqlite"] = engineSeconds / sqliteSeconds;
  state.SetItemsProcessed(state.iterations() * ParentRows);
}
BENCHMARK(BM_ForeignKeyCascadingDelete)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace adl
