// Record searches of the table engine against SQLite over the same 100,000
// rows (N 1..100000, K = N * 7 mod 100000 with a unique index, S a short
// text): Locate and FindKey of one record by its unique key against a
// prepared SELECT ... WHERE k = ?; the count of a filtered cursor (its
// record bitmap filled from N % 7 = 3) against SELECT count(*) ... WHERE;
// and the count of a range of 10,000 keys on the unique index against
// SELECT count(*) ... WHERE k BETWEEN.
//
// The argument is the storage: 0 the test storage's map (the engine's
// planning, index and expression work without a store), 1 a memory table of
// the built-in memory database, 2 a table of a database file opened shared.
// SQLite runs in memory beside the first two and on a file (synchronous
// OFF) beside the third, in the same run (bench/against_sqlite.h).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/against_sqlite.h"
#include "bench/indexed_records.h"
#include "engine/core/cursor/owner_dataset.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/system/files.h"
#include "engine/expr/expression/expression.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/text/code_page.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using bench::RunAgainstSQLite;

constexpr int32_t SearchRows = 100000;
constexpr int32_t RangeLow = 20000;
constexpr int32_t RangeHigh = 29999;
constexpr int32_t LookupBatch = 1000;

enum TSearchStorage : int64_t { ssTest, ssMemory, ssDisk };

int32_t SearchKeyOf(int32_t n) { return static_cast<int32_t>((int64_t{n} * 7) % SearchRows); }
std::string SearchText(int32_t n) { return "row " + std::to_string(n); }

// Keys to look up, in an order unlike the index's.
std::vector<int32_t> SearchKeys() {
  std::vector<int32_t> keys;
  uint32_t seed = 12345;
  for (int32_t i = 0; i < 4096; ++i) {
    seed = seed * 1103515245u + 12345u;
    keys.push_back(SearchKeyOf(static_cast<int32_t>(seed % SearchRows) + 1));
  }
  return keys;
}

void DefineTable(TADLFieldDefs& fields, TADLIndexDefs& indexes) {
  test::AddField(fields, u"N", aftInteger);
  test::AddField(fields, u"K", aftInteger);
  test::AddField(fields, u"S", aftString, 20);
  test::AddIndex(indexes, u"IK", {u"K"}).SetUnique(true);
}

// The engine's table of one storage, with a cursor on it whose current
// record buffer is the table's own.
class TEngineTable {
public:
  virtual ~TEngineTable() = default;
  virtual TADLCursor& Cursor() = 0;
  virtual TADLTableData& Table() = 0;
  // The cursor's Locate of K = key, the record read.
  virtual bool Locate(const rtl::Variant& key) = 0;
  // The cursor's FindKey on its key buffer.
  virtual bool FindKey(TADLSearchCondition condition) = 0;
  // The read of the cursor's current record that follows a FindKey, as a
  // dataset makes it.
  virtual bool ReadCurrent() = 0;
  // The dataset filter; empty text drops it.
  virtual void SetFilter(std::u16string_view text) = 0;

  int32_t N() {
    int32_t n = 0;
    Cursor().GetFieldData(0, &n, Cursor().CurrentRecordBuffer());
    return n;
  }
  void Reset() {
    SetFilter(u"");
    Cursor().ResetRange();
    Cursor().SetIndexName(u"");
    Cursor().InternalFirst();
  }
};

// The test storage: a table data over a map, the cursor opened on it
// directly; Locate parses its key expression and keeps it as the local
// cursor does.
class TTestStorageTable : public TEngineTable {
public:
  TTestStorageTable() {
    FCursor = std::make_unique<test::TTestCursor>(&FSession, u"T");
    FTable = static_cast<test::TTestTableData*>(FDatabase.FindOrCreateTableData(*FCursor));
    TADLFieldDefs fields;
    TADLIndexDefs indexes;
    DefineTable(fields, indexes);
    TADLConstraintDefs constraints;
    FTable->CreateTable(*FCursor, fields, indexes, constraints);
    FTable->IndexManager()->CreateAllIndexes(1);
    FCursor->OpenOn(*FTable);
    for (int32_t n = 1; n <= SearchRows; ++n) {
      const int32_t k = SearchKeyOf(n);
      const std::string s = SearchText(n);
      TADLRecordView record = FCursor->Record();
      record.SetAllFieldsNull();
      record.SetFieldData(0, &n);
      record.SetFieldData(1, &k);
      record.SetFieldData(2, s.c_str());
      FTable->InsertRecord(*FCursor);
    }
    FTable->ApplyChanges(FTable->CurrentTableState(), dbstNone, 0);
  }
  ~TTestStorageTable() override {
    FLocate.reset();
    FCursor->CloseTable();
  }

  TADLCursor& Cursor() override { return *FCursor; }
  TADLTableData& Table() override { return *FTable; }
  // The search is kept and given each next key, as the local cursor keeps
  // its own.
  bool Locate(const rtl::Variant& key) override {
    if (!FLocate || !FLocate->ReplaceLocateKeyValues(key)) {
      FLocate = std::make_unique<TADLExpression>(&FSession, nullptr);
      FLocate->ParseForLocate(FCursor.get(), u"K", key, false, false);
      FLocate->SetKeepsIndexScanConditions(true);
    }
    return FTable->Locate(*FCursor, FLocate.get());
  }
  bool FindKey(TADLSearchCondition condition) override { return FTable->FindKey(*FCursor, condition); }
  bool ReadCurrent() override { return FTable->GetRecordBuffer(*FCursor, grmCurrent) == grrOK; }
  void SetFilter(std::u16string_view text) override {
    if (text.empty())
      FCursor->ClearFilter();
    else
      FCursor->SetFilter(text);
  }

private:
  test::TTestSession FSession{1};
  test::TTestDatabaseData FDatabase;
  std::unique_ptr<test::TTestCursor> FCursor;
  test::TTestTableData* FTable = nullptr;
  std::unique_ptr<TADLExpression> FLocate;
};

// A local session's table: in the memory database "MEMORY", or in a new
// database file opened shared. Filled in one transaction.
class TLocalTable : public TEngineTable {
public:
  explicit TLocalTable(bool inMemory) {
    if (inMemory) {
      FSession.SetInMemory(true);
      FSession.SetDatabaseName("MEMORY");
    } else {
      FFileName = ADLGetTempFileName();
      unlink(rtl::WideToUtf8(FFileName).c_str());
      FSession.SetDatabaseFileNameUnicode(FFileName);
      FSession.Options().MaxSessionCount = 16;
      FSession.Options().PageSize = 4096;
      // The database component's defaults.
      FSession.Options().ExtentPageCount = 8;
      FSession.Options().RandomSearchRetryCount = 10;
      FSession.CreateDatabase();
    }
    FSession.SetConnected(true);
    FCursor.SetSession(&FSession);
    FCursor.SetTableName(u"T");
    FCursor.Flags().InMemory = inMemory;
    TADLFieldDefs fields;
    TADLIndexDefs indexes;
    DefineTable(fields, indexes);
    TADLConstraintDefs constraints;
    FCursor.CreateTable(&fields, &indexes, &constraints);
    FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    FRecord = FCursor.AllocateRecordBuffer();
    FCursor.SetCurrentRecordBuffer(FRecord);
    FSession.StartTransaction();
    for (int32_t n = 1; n <= SearchRows; ++n) {
      const int32_t k = SearchKeyOf(n);
      const std::string s = SearchText(n);
      FCursor.InternalInitRecord(FRecord, true);
      FCursor.SetFieldData(0, &n, FRecord);
      FCursor.SetFieldData(1, &k, FRecord);
      FCursor.SetFieldData(2, s.c_str(), FRecord);
      FCursor.InternalInsert();
      FCursor.InternalPost(true);
    }
    FSession.Commit(false);
  }
  ~TLocalTable() override {
    FCursor.CloseTable();
    FCursor.FreeRecordBuffer(FRecord);
    if (FSession.TableExists(u"T") && FFileName.empty()) FCursor.DeleteTable(false);
    FSession.SetConnected(false);
    if (!FFileName.empty()) unlink(rtl::WideToUtf8(FFileName).c_str());
  }

  TADLCursor& Cursor() override { return FCursor; }
  TADLTableData& Table() override { return *FCursor.TableData(); }
  bool Locate(const rtl::Variant& key) override { return FCursor.Locate(u"K", key, false, false); }
  bool FindKey(TADLSearchCondition condition) override { return FCursor.FindKey(condition); }
  bool ReadCurrent() override { return FCursor.GetRecordBuffer(grmCurrent) == grrOK; }
  void SetFilter(std::u16string_view text) override {
    if (text.empty())
      FCursor.DeactivateFilters();
    else
      FCursor.ActivateFilters(text, false, false);
  }

private:
  std::u16string FFileName;
  TADLLocalSession FSession;
  TADLLocalCursor FCursor;
  uint8_t* FRecord = nullptr;
};

// The same rows in SQLite, in memory or on a file.
class TSQLiteTable {
public:
  explicit TSQLiteTable(bool onFile) {
    if (onFile) {
      FFileName = rtl::WideToUtf8(ADLGetTempFileName());
      unlink(FFileName.c_str());
    }
    sqlite3_open(onFile ? FFileName.c_str() : ":memory:", &FDb);
    Exec("PRAGMA synchronous=OFF");
    Exec("CREATE TABLE t(n INTEGER, k INTEGER, s TEXT)");
    Exec("CREATE UNIQUE INDEX ik ON t(k)");
    sqlite3_stmt* insert = Prepare("INSERT INTO t(n, k, s) VALUES(?, ?, ?)");
    Exec("BEGIN");
    for (int32_t n = 1; n <= SearchRows; ++n) {
      const std::string s = SearchText(n);
      sqlite3_bind_int(insert, 1, n);
      sqlite3_bind_int(insert, 2, SearchKeyOf(n));
      sqlite3_bind_text(insert, 3, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    Exec("COMMIT");
    sqlite3_finalize(insert);
  }
  ~TSQLiteTable() {
    sqlite3_close(FDb);
    if (!FFileName.empty()) unlink(FFileName.c_str());
  }
  TSQLiteTable(const TSQLiteTable&) = delete;
  TSQLiteTable& operator=(const TSQLiteTable&) = delete;

  void Exec(const char* sql) { sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr); }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(FDb, sql, -1, &statement, nullptr);
    return statement;
  }

private:
  std::string FFileName;
  sqlite3* FDb = nullptr;
};

// Both tables of one run, the engine started for its scope.
struct TSearchTables {
  explicit TSearchTables(TSearchStorage storage) : SQLite(storage == ssDisk) {
    if (storage == ssTest)
      Engine = std::make_unique<TTestStorageTable>();
    else
      Engine = std::make_unique<TLocalTable>(storage == ssMemory);
    Engine->Reset();
  }

  bench::TStorageEngine Started;
  std::unique_ptr<TEngineTable> Engine;
  TSQLiteTable SQLite;
};

TSearchStorage StorageOf(const benchmark::State& state) { return static_cast<TSearchStorage>(state.range(0)); }

void StorageArgs(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("storage")->Arg(ssTest)->Arg(ssMemory)->Arg(ssDisk)->UseManualTime();
}

using TStatement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

TStatement Prepare(TSQLiteTable& sqlite, const char* sql) { return {sqlite.Prepare(sql), sqlite3_finalize}; }

// The prepared SELECT n FROM t WHERE k = ? for each key of a batch.
void SQLiteLookupBatch(benchmark::State& state, sqlite3_stmt* select, const std::vector<int32_t>& keys,
                       std::size_t& next) {
  for (int32_t i = 0; i < LookupBatch; ++i) {
    sqlite3_bind_int(select, 1, keys[next++ % keys.size()]);
    if (sqlite3_step(select) != SQLITE_ROW) state.SkipWithError("not found");
    benchmark::DoNotOptimize(sqlite3_column_int(select, 0));
    sqlite3_reset(select);
  }
}

// ---- One record by its unique key ----------------------------------------

// Batches of lookups by the keys of SearchKeys: find(i, key) makes the
// record of the i-th key the cursor's current record, read.
template <typename Find>
void LookupsAgainstSQLite(benchmark::State& state, TSearchTables& tables, Find find) {
  const std::vector<int32_t> keys = SearchKeys();
  std::size_t i = 0;
  std::size_t j = 0;
  const TStatement select = Prepare(tables.SQLite, "SELECT n FROM t WHERE k = ?");
  RunAgainstSQLite(
      state, LookupBatch,
      [&] {
        for (int32_t n = 0; n < LookupBatch; ++n, ++i) {
          if (!find(i % keys.size(), keys[i % keys.size()])) state.SkipWithError("not found");
          benchmark::DoNotOptimize(tables.Engine->N());
        }
      },
      [&] { SQLiteLookupBatch(state, select.get(), keys, j); });
}

void BM_LocateUniqueKey(benchmark::State& state) {
  TSearchTables tables(StorageOf(state));
  const std::vector<int32_t> keys = SearchKeys();
  const std::vector<rtl::Variant> values(keys.begin(), keys.end());
  LookupsAgainstSQLite(state, tables, [&](std::size_t i, int32_t) { return tables.Engine->Locate(values[i]); });
}
BENCHMARK(BM_LocateUniqueKey)->Apply(StorageArgs);

void BM_FindKeyUniqueKey(benchmark::State& state) {
  TSearchTables tables(StorageOf(state));
  TEngineTable& engine = *tables.Engine;
  TADLCursor& cursor = engine.Cursor();
  cursor.SetIndexName(u"IK");
  std::vector<uint8_t> key(static_cast<std::size_t>(cursor.KeyBufferSize()));
  TADLRecordView keyView = cursor.RecordView(key.data());
  keyView.SetAllFieldsNull();
  cursor.SetKeyBuffer(key.data());
  cursor.SetKeyFieldCount(1);
  // Found, then read, as the row of the query.
  LookupsAgainstSQLite(state, tables, [&](std::size_t, int32_t k) {
    keyView.SetFieldData(1, &k);
    return engine.FindKey(scEqual) && engine.ReadCurrent();
  });
  cursor.SetKeyBuffer(nullptr);
}
BENCHMARK(BM_FindKeyUniqueKey)->Apply(StorageArgs);

// ---- Counting a filtered cursor and a key range ---------------------------

// The count of a restricted view, its record bitmap out of date first,
// beside SQLite's count of the same rows.
void CountAgainstSQLite(benchmark::State& state, TSearchTables& tables, const char* sql, int64_t expected) {
  TADLCursor& cursor = tables.Engine->Cursor();
  TADLTableData& table = tables.Engine->Table();
  const TStatement count = Prepare(tables.SQLite, sql);
  RunAgainstSQLite(
      state, SearchRows,
      [&] {
        cursor.DisableRecordBitmap();
        if (table.GetRecordCount(cursor, false) != expected) state.SkipWithError("wrong count");
      },
      [&] {
        sqlite3_step(count.get());
        if (sqlite3_column_int64(count.get(), 0) != expected) state.SkipWithError("wrong count");
        sqlite3_reset(count.get());
      });
}

// n % 7 = 3 for n in 1..100000.
constexpr int64_t FilteredCount = 14286;

void BM_FilteredCount(benchmark::State& state) {
  TSearchTables tables(StorageOf(state));
  tables.Engine->SetFilter(u"N % 7 = 3");
  CountAgainstSQLite(state, tables, "SELECT count(*) FROM t WHERE n % 7 = 3", FilteredCount);
}
BENCHMARK(BM_FilteredCount)->Apply(StorageArgs)->Unit(benchmark::kMillisecond);

// A record filter is called with its dataset, which this one stands for.
class TNoDataset : public TADLCursorDataset {
public:
  explicit TNoDataset(TADLCursor& cursor) : FCursor(cursor) {}
  void ClearAndGetCalcFields(uint8_t*) override {}
  void ActivateFilters() override {}
  void UpdateIndexDefinitions(TADLCursor&) override {}
  TADLCursor* Handle() const override { return &FCursor; }

private:
  TADLCursor& FCursor;
};

// The same count with the filter's test in a record-filter callback: the
// scan's own cost per record, without the expression's.
void BM_FilteredCountByCallback(benchmark::State& state) {
  TSearchTables tables(StorageOf(state));
  TADLCursor& cursor = tables.Engine->Cursor();
  TNoDataset dataset(cursor);
  cursor.FilterRecord = [&cursor](const uint8_t* record, TADLCursorDataset*) {
    int32_t n = 0;
    return cursor.GetFieldData(0, &n, record) && n % 7 == 3;
  };
  cursor.Dataset = &dataset;
  cursor.DisableRecordBitmap();
  CountAgainstSQLite(state, tables, "SELECT count(*) FROM t WHERE n % 7 = 3", FilteredCount);
  cursor.FilterRecord = nullptr;
  cursor.Dataset = nullptr;
}
BENCHMARK(BM_FilteredCountByCallback)->Apply(StorageArgs)->Unit(benchmark::kMillisecond);

void BM_RangeCount(benchmark::State& state) {
  TSearchTables tables(StorageOf(state));
  TADLCursor& cursor = tables.Engine->Cursor();
  cursor.SetIndexName(u"IK");
  std::vector<uint8_t> low(static_cast<std::size_t>(cursor.KeyBufferSize()));
  std::vector<uint8_t> high(low.size());
  cursor.RecordView(low.data()).SetAllFieldsNull();
  cursor.RecordView(high.data()).SetAllFieldsNull();
  cursor.RecordView(low.data()).SetFieldData(1, &RangeLow);
  cursor.RecordView(high.data()).SetFieldData(1, &RangeHigh);
  cursor.ApplyRange(low.data(), high.data(), 1, 1, false, false);
  CountAgainstSQLite(state, tables, "SELECT count(*) FROM t WHERE k BETWEEN 20000 AND 29999",
                     RangeHigh - RangeLow + 1);
  cursor.ResetRange();
}
BENCHMARK(BM_RangeCount)->Apply(StorageArgs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
