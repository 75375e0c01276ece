// Foreign keys against SQLite with foreign keys on, over each storage
// (bench_storages.h): 100,000 inserts into a referencing table whose key
// each insert checks against the referenced table's primary key (1,000
// rows), one insert at a time outside a transaction on both sides, the
// referenced table open beside it; and the deletion of 1,000 referenced rows
// with 10 referencing rows each that the key's ON DELETE CASCADE removes.
// Each benchmark times the same work in SQLite too and reports engine time /
// SQLite time as "vs_sqlite".
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/bench_storages.h"
#include "engine/table/manager/constraint_manager.h"

namespace adl {
namespace {

using bench::TBenchDatabase;
using bench::TBenchTable;
using bench::TSQLiteBenchDatabase;

constexpr int32_t ParentRows = 1000;
constexpr int32_t ChildRows = 100000;
constexpr int32_t ChildrenPerParent = 10;

using bench::Clock;
using bench::Seconds;

// PARENT (ID primary key) and CHILD (ID primary key, PID indexed and
// referencing PARENT on delete cascade), PARENT filled, a table open on each.
struct TEngineSchema {
  explicit TEngineSchema(int64_t storage) : Database(bench::MakeBenchDatabase(storage)) {
    Create(false);
    Create(true);
    Parent = Database->Open(u"PARENT");
    Child = Database->Open(u"CHILD");
    for (int32_t id = 0; id < ParentRows; ++id) Parent->Insert({id});
  }
  void Create(bool child) {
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
    Database->CreateTable(child ? u"CHILD" : u"PARENT", fields, indexes, constraints);
  }

  std::unique_ptr<TBenchDatabase> Database;
  std::unique_ptr<TBenchTable> Parent;
  std::unique_ptr<TBenchTable> Child;
};

struct TSQLiteSchema {
  explicit TSQLiteSchema(int64_t storage) : Database(storage) {
    Database.Exec("PRAGMA foreign_keys = ON");
    Database.Exec("CREATE TABLE parent(id INTEGER PRIMARY KEY)");
    Database.Exec("CREATE TABLE child(id INTEGER PRIMARY KEY, pid INTEGER REFERENCES parent(id) ON DELETE CASCADE)");
    // The referencing rows are found through an index on both sides.
    Database.Exec("CREATE INDEX child_pid ON child(pid)");
    ParentInsert = Database.Prepare("INSERT INTO parent VALUES (?)");
    ChildInsert = Database.Prepare("INSERT INTO child VALUES (?, ?)");
    Database.Exec("BEGIN");
    for (int32_t id = 0; id < ParentRows; ++id) TSQLiteBenchDatabase::Run(ParentInsert, {id});
    Database.Exec("COMMIT");
  }

  TSQLiteBenchDatabase Database;
  sqlite3_stmt* ParentInsert = nullptr;
  sqlite3_stmt* ChildInsert = nullptr;
};

void BM_ForeignKeyCheckedInserts(benchmark::State& state) {
  bench::TStorageEngine engine;
  double engineSeconds = 0;
  double sqliteSeconds = 0;
  const char* failure = nullptr;  // reported once the timing is done
  for (auto _ : state) {
    state.PauseTiming();
    auto schema = std::make_unique<TEngineSchema>(state.range(0));
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    for (int32_t id = 0; id < ChildRows; ++id)
      if (!schema->Child->Insert({id, id % ParentRows})) failure = "refused";
    engineSeconds += Seconds(Clock::now() - start);
    state.PauseTiming();
    if (schema->Child->Count() != ChildRows) failure = "records lost";
    if (schema->Child->Insert({ChildRows, ParentRows})) failure = "a broken key was taken";
    schema.reset();
    TSQLiteSchema sqlite(state.range(0));
    const Clock::time_point sqliteStart = Clock::now();
    for (int32_t id = 0; id < ChildRows; ++id) TSQLiteBenchDatabase::Run(sqlite.ChildInsert, {id, id % ParentRows});
    sqliteSeconds += Seconds(Clock::now() - sqliteStart);
    if (sqlite.Database.Count("SELECT count(*) FROM child") != ChildRows) failure = "rows lost";
    state.ResumeTiming();
  }
  bench::Report(state, engineSeconds, sqliteSeconds, ChildRows, failure);
}
BENCHMARK(BM_ForeignKeyCheckedInserts)
    ->ArgName("storage")->Arg(bench::bsTest)->Arg(bench::bsMemory)->Arg(bench::bsDisk)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ForeignKeyCascadingDelete(benchmark::State& state) {
  bench::TStorageEngine engine;
  double engineSeconds = 0;
  double sqliteSeconds = 0;
  const char* failure = nullptr;  // reported once the timing is done
  constexpr int32_t children = ParentRows * ChildrenPerParent;
  for (auto _ : state) {
    state.PauseTiming();
    auto schema = std::make_unique<TEngineSchema>(state.range(0));
    schema->Database->StartTransaction();
    for (int32_t id = 0; id < children; ++id) schema->Child->Insert({id, id % ParentRows});
    schema->Database->Commit();
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    schema->Parent->DeleteAll();
    engineSeconds += Seconds(Clock::now() - start);
    state.PauseTiming();
    if (schema->Child->Count() != 0) failure = "referencing records left";
    schema.reset();
    TSQLiteSchema sqlite(state.range(0));
    sqlite.Database.Exec("BEGIN");
    for (int32_t id = 0; id < children; ++id) TSQLiteBenchDatabase::Run(sqlite.ChildInsert, {id, id % ParentRows});
    sqlite.Database.Exec("COMMIT");
    const Clock::time_point sqliteStart = Clock::now();
    sqlite.Database.Exec("DELETE FROM parent");
    sqliteSeconds += Seconds(Clock::now() - sqliteStart);
    if (sqlite.Database.Count("SELECT count(*) FROM child") != 0) failure = "rows left";
    state.ResumeTiming();
  }
  bench::Report(state, engineSeconds, sqliteSeconds, ParentRows, failure);
}
BENCHMARK(BM_ForeignKeyCascadingDelete)
    ->ArgName("storage")->Arg(bench::bsTest)->Arg(bench::bsMemory)->Arg(bench::bsDisk)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace adl
