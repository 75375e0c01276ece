// Record searches of the table engine against SQLite over the same 100,000
// rows (N 1..100000, K = N * 7 mod 100000 with a unique index, S a short
// text): Locate and FindKey of one record by its unique key against a
// prepared SELECT ... WHERE k = ?; the count of a filtered cursor (its
// record bitmap filled from N % 7 = 3) against SELECT count(*) ... WHERE;
// and the count of a range of 10,000 keys on the unique index against
// SELECT count(*) ... WHERE k BETWEEN. The engine's rows live in the test
// storage's map, so the figures bound the engine's planning, index and
// expression work rather than its stores.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/system/core_init.h"
#include "engine/expr/expression/expression.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/system/table_init.h"
#include "support/test_storage.h"

namespace adl {
namespace {

constexpr int32_t RowCount = 100000;
constexpr int32_t RangeLow = 20000;
constexpr int32_t RangeHigh = 29999;

int32_t KeyOf(int32_t n) { return static_cast<int32_t>((int64_t{n} * 7) % RowCount); }

// Keys to look up, in an order unlike the index's.
std::vector<int32_t> LookupKeys() {
  std::vector<int32_t> keys;
  uint32_t seed = 12345;
  for (int32_t i = 0; i < 4096; ++i) {
    seed = seed * 1103515245u + 12345u;
    keys.push_back(KeyOf(static_cast<int32_t>(seed % RowCount) + 1));
  }
  return keys;
}

// The engine's table and the SQLite table, built once and kept for the
// process (the engine stays started).
struct TSearchTables {
  TSearchTables() {
    InitEngineCore();
    InitTableEngine();
    Database = std::make_unique<test::TTestDatabaseData>();
    Cursor = std::make_unique<test::TTestCursor>(&Session, u"T");
    Table = static_cast<test::TTestTableData*>(Database->FindOrCreateTableData(*Cursor));
    TADLFieldDefs fields;
    test::AddField(fields, u"N", aftInteger);
    test::AddField(fields, u"K", aftInteger);
    test::AddField(fields, u"S", aftString, 20);
    TADLIndexDefs indexes;
    test::AddIndex(indexes, u"IK", {u"K"}).SetUnique(true);
    TADLConstraintDefs constraints;
    Table->CreateTable(*Cursor, fields, indexes, constraints);
    Table->IndexManager()->CreateAllIndexes(1);
    Cursor->OpenOn(*Table);

    sqlite3_open(":memory:", &Db);
    Exec("CREATE TABLE t(n INTEGER, k INTEGER, s TEXT)");
    Exec("CREATE UNIQUE INDEX ik ON t(k)");
    sqlite3_stmt* insert = Prepare("INSERT INTO t(n, k, s) VALUES(?, ?, ?)");
    Exec("BEGIN");
    for (int32_t n = 1; n <= RowCount; ++n) {
      const int32_t k = KeyOf(n);
      const std::string s = "row " + std::to_string(n);
      TADLRecordView record = Cursor->Record();
      record.SetAllFieldsNull();
      record.SetFieldData(0, &n);
      record.SetFieldData(1, &k);
      record.SetFieldData(2, s.c_str());
      Table->InsertRecord(*Cursor);
      sqlite3_bind_int(insert, 1, n);
      sqlite3_bind_int(insert, 2, k);
      sqlite3_bind_text(insert, 3, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    Exec("COMMIT");
    sqlite3_finalize(insert);
    Table->ApplyChanges(Table->CurrentTableState(), dbstNone, 0);
  }

  void Exec(const char* sql) { sqlite3_exec(Db, sql, nullptr, nullptr, nullptr); }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(Db, sql, -1, &statement, nullptr);
    return statement;
  }
  int32_t N() {
    int32_t n = 0;
    Cursor->Record().GetFieldData(0, &n);
    return n;
  }

  test::TTestSession Session{1};
  std::unique_ptr<test::TTestDatabaseData> Database;
  std::unique_ptr<test::TTestCursor> Cursor;
  test::TTestTableData* Table = nullptr;
  sqlite3* Db = nullptr;
};

TSearchTables& Tables() {
  static TSearchTables* tables = new TSearchTables();  // lives as long as the process
  return *tables;
}

void Reset(TSearchTables& tables) {
  tables.Cursor->ClearFilter();
  tables.Cursor->ResetRange();
  tables.Cursor->SetIndexName(u"");
  tables.Cursor->InternalFirst();
}

// ---- One record by its unique key ----------------------------------------

void BM_EngineLocateUniqueKey(benchmark::State& state) {
  TSearchTables& tables = Tables();
  Reset(tables);
  std::vector<rtl::Variant> keys;
  for (const int32_t key : LookupKeys()) keys.emplace_back(key);
  std::size_t i = 0;
  for (auto _ : state) {
    // The cursor's Locate parses its key expression on every call.
    TADLExpression expression(&tables.Session, nullptr);
    expression.ParseForLocate(tables.Cursor.get(), u"K", keys[i++ % keys.size()], false, false);
    if (!tables.Table->Locate(*tables.Cursor, &expression)) state.SkipWithError("not found");
    benchmark::DoNotOptimize(tables.N());
  }
}
BENCHMARK(BM_EngineLocateUniqueKey);

void BM_EngineFindKeyUniqueKey(benchmark::State& state) {
  TSearchTables& tables = Tables();
  Reset(tables);
  tables.Cursor->SetIndexName(u"IK");
  std::vector<uint8_t> key(static_cast<std::size_t>(tables.Cursor->KeyBufferSize()));
  TADLRecordView keyView = tables.Cursor->RecordView(key.data());
  keyView.SetAllFieldsNull();
  tables.Cursor->SetKeyBuffer(key.data());
  tables.Cursor->SetKeyFieldCount(1);
  const std::vector<int32_t> keys = LookupKeys();
  std::size_t i = 0;
  for (auto _ : state) {
    keyView.SetFieldData(1, &keys[i++ % keys.size()]);
    // Found, then read, as the row of the query.
    if (!tables.Table->FindKey(*tables.Cursor, scEqual) ||
        tables.Table->GetRecordBuffer(*tables.Cursor, grmCurrent) != grrOK)
      state.SkipWithError("not found");
    benchmark::DoNotOptimize(tables.N());
  }
  tables.Cursor->SetKeyBuffer(nullptr);
}
BENCHMARK(BM_EngineFindKeyUniqueKey);

void BM_SQLiteSelectUniqueKey(benchmark::State& state) {
  TSearchTables& tables = Tables();
  sqlite3_stmt* select = tables.Prepare("SELECT n FROM t WHERE k = ?");
  const std::vector<int32_t> keys = LookupKeys();
  std::size_t i = 0;
  for (auto _ : state) {
    sqlite3_bind_int(select, 1, keys[i++ % keys.size()]);
    if (sqlite3_step(select) != SQLITE_ROW) state.SkipWithError("not found");
    benchmark::DoNotOptimize(sqlite3_column_int(select, 0));
    sqlite3_reset(select);
  }
  sqlite3_finalize(select);
}
BENCHMARK(BM_SQLiteSelectUniqueKey);

// ---- Counting a filtered cursor and a key range ---------------------------

// The count of a restricted view: its record bitmap filled afresh.
void EngineCount(benchmark::State& state, TSearchTables& tables, int64_t expected) {
  for (auto _ : state) {
    tables.Cursor->DisableRecordBitmap();
    if (tables.Table->GetRecordCount(*tables.Cursor, false) != expected) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * RowCount);
}

void SQLiteCount(benchmark::State& state, const char* sql, int64_t expected) {
  TSearchTables& tables = Tables();
  sqlite3_stmt* count = tables.Prepare(sql);
  for (auto _ : state) {
    sqlite3_step(count);
    if (sqlite3_column_int64(count, 0) != expected) state.SkipWithError("wrong count");
    sqlite3_reset(count);
  }
  sqlite3_finalize(count);
  state.SetItemsProcessed(state.iterations() * RowCount);
}

// n % 7 = 3 for n in 1..100000.
constexpr int64_t FilteredCount = 14286;

void BM_EngineFilteredCount(benchmark::State& state) {
  TSearchTables& tables = Tables();
  Reset(tables);
  tables.Cursor->SetFilter(u"N % 7 = 3");
  EngineCount(state, tables, FilteredCount);
  Reset(tables);
}
BENCHMARK(BM_EngineFilteredCount)->Unit(benchmark::kMillisecond);

void BM_SQLiteFilteredCount(benchmark::State& state) {
  SQLiteCount(state, "SELECT count(*) FROM t WHERE n % 7 = 3", FilteredCount);
}
BENCHMARK(BM_SQLiteFilteredCount)->Unit(benchmark::kMillisecond);

void BM_EngineRangeCount(benchmark::State& state) {
  TSearchTables& tables = Tables();
  Reset(tables);
  tables.Cursor->SetIndexName(u"IK");
  std::vector<uint8_t> low(static_cast<std::size_t>(tables.Cursor->KeyBufferSize()));
  std::vector<uint8_t> high(low.size());
  tables.Cursor->RecordView(low.data()).SetAllFieldsNull();
  tables.Cursor->RecordView(high.data()).SetAllFieldsNull();
  tables.Cursor->RecordView(low.data()).SetFieldData(1, &RangeLow);
  tables.Cursor->RecordView(high.data()).SetFieldData(1, &RangeHigh);
  tables.Cursor->ApplyRange(low.data(), high.data(), 1, 1, false, false);
  EngineCount(state, tables, RangeHigh - RangeLow + 1);
  Reset(tables);
}
BENCHMARK(BM_EngineRangeCount)->Unit(benchmark::kMillisecond);

void BM_SQLiteRangeCount(benchmark::State& state) {
  SQLiteCount(state, "SELECT count(*) FROM t WHERE k BETWEEN 20000 AND 29999", RangeHigh - RangeLow + 1);
}
BENCHMARK(BM_SQLiteRangeCount)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
