// The storages a table benchmark runs over, chosen by a benchmark argument:
// the test storage (rows in a map, reached through the table data directly),
// a memory database and a database file (shared, as several processes open
// it), both through a local session and its cursors as an application uses
// them. Beside each, the SQLite database
// the engine is measured against: in memory for the first two, a file
// without syncing (synchronous=OFF) for the database file. Tables have
// integer columns only; a row is given as its values in column order, a
// negative value standing for NULL.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/indexed_records.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/system/files.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/text/code_page.h"
#include "support/test_storage.h"
#include "support/test_storage_cursors.h"
#include "support/workload_tables.h"

namespace adl::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

enum TBenchStorage : int64_t { bsTest, bsMemory, bsDisk };

inline const char* StorageName(int64_t storage) {
  return storage == bsTest ? "test" : storage == bsMemory ? "memory" : "disk";
}

// An open table of a bench database.
class TBenchTable {
public:
  virtual ~TBenchTable() = default;
  // False when the engine refused the row.
  virtual bool Insert(std::initializer_list<int32_t> values) = 0;
  virtual void DeleteAll() = 0;
  virtual int64_t Count() = 0;

protected:
  template <typename Cursor>
  static void SetValues(Cursor& cursor, uint8_t* record, std::initializer_list<int32_t> values) {
    int32_t fieldNo = 0;
    for (int32_t value : values) {
      if (value >= 0) cursor.SetFieldData(fieldNo, &value, record);
      ++fieldNo;
    }
  }
};

// A database of one storage with one session.
class TBenchDatabase {
public:
  virtual ~TBenchDatabase() = default;
  virtual void CreateTable(std::u16string_view name, TADLFieldDefs& fields, TADLIndexDefs& indexes,
                           TADLConstraintDefs& constraints) = 0;
  virtual std::unique_ptr<TBenchTable> Open(std::u16string_view name) = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
};

// The storage (the benchmark's first argument) as the label, SQLite's mean
// time and engine time / SQLite time as counters; failure, when set, ends
// the benchmark with that error.
inline void Report(benchmark::State& state, double engineSeconds, double sqliteSeconds, int64_t items,
                   const char* failure) {
  if (failure != nullptr) {
    state.SkipWithError(failure);
    return;
  }
  state.SetLabel(StorageName(state.range(0)));
  state.counters["sqlite_ms"] = sqliteSeconds * 1000 / static_cast<double>(state.iterations());
  state.counters["vs_sqlite"] = engineSeconds / sqliteSeconds;
  state.SetItemsProcessed(state.iterations() * items);
}

// ---- The test storage ------------------------------------------------------

class TTestBenchTable : public TBenchTable {
public:
  TTestBenchTable(test::TTestSession& session, std::u16string_view name, test::TTestDatabaseData& database)
      : FCursor(&session, name, database) {
    FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    FTable = static_cast<test::TTestTableData*>(FCursor.TableData());
  }
  bool Insert(std::initializer_list<int32_t> values) override {
    FCursor.Record().SetAllFieldsNull();
    SetValues(FCursor, FCursor.CurrentRecordBuffer(), values);
    try {
      return FTable->InsertRecord(FCursor);
    } catch (const rtl::Exception&) {
      return false;
    }
  }
  void DeleteAll() override { FTable->DeleteVisibleRecords(FCursor); }
  int64_t Count() override { return FTable->InternalGetRecordCount(); }

private:
  test::TTestStorageCursor FCursor;
  test::TTestTableData* FTable = nullptr;
};

class TTestBenchDatabase : public TBenchDatabase {
public:
  void CreateTable(std::u16string_view name, TADLFieldDefs& fields, TADLIndexDefs& indexes,
                   TADLConstraintDefs& constraints) override {
    test::TTestStorageCursor cursor(&FSession, name, FDatabase);
    auto& table = static_cast<test::TTestTableData&>(*FDatabase.FindOrCreateTableData(cursor));
    table.CreateTable(cursor, fields, indexes, constraints);
    table.IndexManager()->CreateAllIndexes(1);
    table.ApplyChanges(table.TableState().TableState, dbstNone, 0);
  }
  std::unique_ptr<TBenchTable> Open(std::u16string_view name) override {
    return std::make_unique<TTestBenchTable>(FSession, name, FDatabase);
  }
  void StartTransaction() override { FSession.StartTransaction(&FDatabase); }
  void Commit() override { FSession.Commit(); }

private:
  test::TTestDatabaseData FDatabase;
  TADLScopedService<TADLStorageCursors> FScope{std::make_unique<test::TTestStorageCursors>(FDatabase)};
  test::TTestSession FSession{1};
};

// ---- Memory databases and database files through a local session ----------

class TSessionBenchTable : public TBenchTable {
public:
  TSessionBenchTable(TADLLocalSession& session, std::u16string_view name) : FTable(session, name) {}
  bool Insert(std::initializer_list<int32_t> values) override {
    FTable.NewRecord();
    SetValues(FTable.Cursor(), FTable.Record(), values);
    return FTable.Post(true) == 0;
  }
  void DeleteAll() override { FTable.Cursor().DeleteVisibleRecords(); }
  int64_t Count() override { return FTable.Cursor().GetRecordCount(); }

private:
  test::workload::TOpenTable FTable;
};

class TSessionBenchDatabase : public TBenchDatabase {
public:
  explicit TSessionBenchDatabase(bool inMemory) {
    FSession.Options().PageSize = 4096;
    FSession.Options().ExtentPageCount = 8;
    FSession.Options().RandomSearchRetryCount = 10;
    if (inMemory) {
      static int32_t databases = 0;
      FSession.SetInMemory(true);
      FSession.SetDatabaseName("BENCH" + std::to_string(++databases));
    } else {
      FFileName = ADLGetTempFileName();
      unlink(rtl::WideToUtf8(FFileName).c_str());
      FSession.SetDatabaseFileNameUnicode(FFileName);
      FSession.Options().MaxSessionCount = 16;
      FSession.CreateDatabase();
    }
    FSession.SetConnected(true);
  }
  ~TSessionBenchDatabase() override {
    FSession.SetConnected(false);
    if (!FFileName.empty()) unlink(rtl::WideToUtf8(FFileName).c_str());
  }
  void CreateTable(std::u16string_view name, TADLFieldDefs& fields, TADLIndexDefs& indexes,
                   TADLConstraintDefs& constraints) override {
    std::unique_ptr<TADLCursor> cursor = FSession.CreateCursor(name, false);
    cursor->CreateTable(&fields, &indexes, &constraints);
    cursor->CloseTable();
  }
  std::unique_ptr<TBenchTable> Open(std::u16string_view name) override {
    return std::make_unique<TSessionBenchTable>(FSession, name);
  }
  void StartTransaction() override { FSession.StartTransaction(); }
  void Commit() override { FSession.Commit(false); }

private:
  TADLLocalSession FSession;
  std::u16string FFileName;
};

inline std::unique_ptr<TBenchDatabase> MakeBenchDatabase(int64_t storage) {
  if (storage == bsTest) return std::make_unique<TTestBenchDatabase>();
  return std::make_unique<TSessionBenchDatabase>(storage == bsMemory);
}

// ---- SQLite beside it --------------------------------------------------------

class TSQLiteBenchDatabase {
public:
  explicit TSQLiteBenchDatabase(int64_t storage) {
    if (storage == bsDisk) {
      FFileName = rtl::WideToUtf8(ADLGetTempFileName());
      unlink(FFileName.c_str());
    }
    sqlite3_open(FFileName.empty() ? ":memory:" : FFileName.c_str(), &FDb);
    Exec("PRAGMA synchronous = OFF");
  }
  ~TSQLiteBenchDatabase() {
    for (sqlite3_stmt* statement : FStatements) sqlite3_finalize(statement);
    sqlite3_close(FDb);
    if (!FFileName.empty()) unlink(FFileName.c_str());
  }
  TSQLiteBenchDatabase(const TSQLiteBenchDatabase&) = delete;
  TSQLiteBenchDatabase& operator=(const TSQLiteBenchDatabase&) = delete;

  void Exec(const char* sql) {
    if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(FDb));
  }
  // A statement prepared once, finalized with the database.
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(FDb, sql, -1, &statement, nullptr);
    FStatements.push_back(statement);
    return statement;
  }
  // Runs statement with values bound in order; false when refused.
  static bool Run(sqlite3_stmt* statement, std::initializer_list<int32_t> values) {
    int index = 1;
    for (int32_t value : values) sqlite3_bind_int(statement, index++, value);
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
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
  std::string FFileName;
  std::vector<sqlite3_stmt*> FStatements;
};

}  // namespace adl::bench
