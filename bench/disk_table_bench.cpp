// Creating and dropping 200 tables of three indexes each in a database file
// through a local session and cursor, as an application does it, against
// SQLite running the same DDL in autocommit on a file of the same page size.
//
// Neither side syncs the file: the engine flushes only when a transaction
// commits with a flush, so SQLite runs with synchronous=OFF, with its
// default rollback journal (wal:0) and with a write-ahead log (wal:1). The engine runs shared (file-server locking,
// as SQLite's normal locking mode) and exclusive. The table: ID, Title
// varchar(100), Body BLOB, Num integer; the indexes: unique on ID, on
// Title, on Num. SQLite gets CREATE TABLE, three CREATE INDEX, and DROP
// TABLE, each statement its own transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/system/core_init.h"
#include "engine/core/system/files.h"
#include "engine/crypto/database/services.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/session/local_session.h"
#include "engine/storage/system/storage_init.h"
#include "engine/table/system/table_init.h"
#include "rtl/text/code_page.h"
#include "tests/support/test_storage.h"

namespace adl {
namespace {

constexpr int TopicTables = 200;

std::string TopicTableName(int i) { return "Topic" + std::to_string(i); }

struct TDiskTableEngine {
  TDiskTableEngine() {
    InitEngineCore();
    RegisterEngineCryptoServices();
    InitTableEngine();
    InitStorageEngine();
  }
  ~TDiskTableEngine() {
    DoneStorageEngine();
    DoneTableEngine();
    DoneEngineCore();
  }
};

void BM_DiskTablesCreateDrop(benchmark::State& state) {
  TDiskTableEngine engine;
  const std::u16string name = ADLGetTempFileName();
  const std::string fileName = rtl::WideToUtf8(name);
  unlink(fileName.c_str());
  {
    TADLLocalSession session;
    session.SetDatabaseFileNameUnicode(name);
    session.Options().MaxSessionCount = 16;
    session.Options().PageSize = 4096;
    session.Options().ExtentPageCount = 8;
    session.SetExclusive(state.range(0) != 0);
    session.CreateDatabase();
    session.SetConnected(true);
    TADLLocalCursor cursor;
    cursor.SetSession(&session);
    for (auto _ : state) {
      for (int i = 0; i < TopicTables; ++i) {
        TADLFieldDefs fields;
        test::AddField(fields, u"ID", aftInteger);
        test::AddField(fields, u"Title", aftString, 100);
        test::AddField(fields, u"Body", aftBlob);
        test::AddField(fields, u"Num", aftInteger);
        TADLIndexDefs indexes;
        test::AddIndex(indexes, u"PK", {u"ID"}, true);
        test::AddIndex(indexes, u"ByTitle", {u"Title"});
        test::AddIndex(indexes, u"ByNum", {u"Num"});
        TADLConstraintDefs constraints;
        cursor.SetTableName(rtl::Utf8ToWide(TopicTableName(i)));
        cursor.CreateTable(&fields, &indexes, &constraints);
      }
      for (int i = 0; i < TopicTables; ++i) {
        cursor.SetTableName(rtl::Utf8ToWide(TopicTableName(i)));
        cursor.DeleteTable(false);
      }
    }
    cursor.CloseTable();
    session.SetConnected(false);
  }
  state.SetItemsProcessed(state.iterations() * TopicTables);
  unlink(fileName.c_str());
}
BENCHMARK(BM_DiskTablesCreateDrop)->ArgName("exclusive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ExecTimed(benchmark::State& state, sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
}

void BM_SQLiteTablesCreateDrop(benchmark::State& state) {
  const std::string fileName = rtl::WideToUtf8(ADLGetTempFileName());
  unlink(fileName.c_str());
  sqlite3* db = nullptr;
  sqlite3_open(fileName.c_str(), &db);
  ExecTimed(state, db, "PRAGMA page_size=4096");
  ExecTimed(state, db, "PRAGMA synchronous=OFF");
  if (state.range(0) != 0) ExecTimed(state, db, "PRAGMA journal_mode=WAL");
  for (auto _ : state) {
    for (int i = 0; i < TopicTables; ++i) {
      const std::string table = TopicTableName(i);
      ExecTimed(state, db, "CREATE TABLE " + table + "(ID INTEGER NOT NULL, Title VARCHAR(100), Body BLOB, Num INTEGER)");
      ExecTimed(state, db, "CREATE UNIQUE INDEX " + table + "_PK ON " + table + "(ID)");
      ExecTimed(state, db, "CREATE INDEX " + table + "_ByTitle ON " + table + "(Title)");
      ExecTimed(state, db, "CREATE INDEX " + table + "_ByNum ON " + table + "(Num)");
    }
    for (int i = 0; i < TopicTables; ++i) ExecTimed(state, db, "DROP TABLE " + TopicTableName(i));
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * TopicTables);
  unlink(fileName.c_str());
}
BENCHMARK(BM_SQLiteTablesCreateDrop)->ArgName("wal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
