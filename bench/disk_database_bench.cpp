// Reopening a 100 MB database and listing its 200 tables (the first
// session's open, the table list loaded under its lock, the close), against
// SQLite opening a file of the same size with 200 tables and reading the
// table names from its schema.
//
// The 200 tables are entries of the table list with their state records;
// their data files are not made here, so the open reads the catalogue
// exactly as it would with full tables.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/against_sqlite.h"
#include "engine/core/system/core_init.h"
#include "engine/core/system/files.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/crypto/database/services.h"
#include "engine/storage/catalog/table_list_file.h"
#include "engine/storage/database/disk_database_data.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/table/page/page_arrays.h"
#include "engine/table/system/table_init.h"
#include "rtl/text/code_page.h"
#include "tests/support/stub_cursor.h"

namespace adl {
namespace {

// Measures how long a closed database file takes to reopen and give up its table names, for the
// engine and for SQLite. TDiskBenchDatabase builds the engine's file once, outside the timed loop,
// and disconnects; the loop then connects a session, lists the tables and disconnects again. The
// SQLite half builds its own file before its loop and closes it before timing starts. Both halves
// share the table count, the table names and the target size, and both check the number of names
// on every pass.
constexpr int KnowledgeTables = 200;
constexpr int64_t DatabaseBytes = 100LL * 1024 * 1024;

class TBenchSession : public test::TStubSession {
public:
  // The same settings serve the session that creates the file and the one that reopens it.
  // PageSize must agree with the 4096 by which the fixture divides to find how many pages to add.
  explicit TBenchSession(const std::u16string& name) {
    SetDatabaseFileNameUnicode(name);
    Options().MaxSessionCount = 405;
    Options().PageSize = 4096;
    Options().ExtentPageCount = 8;
  }
};

std::string KnowledgeTableName(int i) { return "KnowledgeTable" + std::to_string(i); }

struct TDiskBenchDatabase {
  TDiskBenchDatabase() {
    InitEngineCore();
    RegisterEngineCryptoServices();
    InitTableEngine();
    Name = ADLGetTempFileName();
    TBenchSession session(Name);
    Database = std::make_unique<TADLDiskDatabaseData>("", Name);
    Database->CreateDatabase(session);
    Database->ConnectSession(session);
    TADLDiskPageManager& pm = *Database->DiskPageManager();
    // The load, the additions and the save happen under one hold of the lock, so no other holder
    // of it finds the list half filled.
    Database->InternalLockTableList(true);
    TADLTableListFile& list = *Database->TableListFile();
    list.Load();
    for (int i = 0; i < KnowledgeTables; ++i) {
      TADLTableListItem item;
      list.CreateTable(item, rtl::Utf8ToWide(KnowledgeTableName(i)), u"a comment on the table");
      list.SaveTableState(item, TADLTableState{});
    }
    list.Save();
    Database->InternalUnlockTableList();
    TADLPageArray pages;
    // Grows the file to its target size: 104857600 / 4096 = 25600 pages, on top of those already
    // in use.
    pm.InternalAddPages(pages, static_cast<int32_t>(DatabaseBytes / 4096), true);
    // If the building session stayed connected, the loop's connect would no longer be the first
    // session's open.
    Database->DisconnectSession(session);
  }
  ~TDiskBenchDatabase() {
    // The database object has to go first: left to the member's own destruction, it would outlive
    // the engine shutdown below.
    Database.reset();
    unlink(rtl::WideToUtf8(Name).c_str());
    DoneTableEngine();
    DoneEngineCore();
  }

  std::u16string Name;
  std::unique_ptr<TADLDiskDatabaseData> Database;
};

void BM_DiskDatabaseReopenAndListTables(benchmark::State& state) {
  TDiskBenchDatabase db;
  // Declared after db, so it is destroyed before the fixture shuts the engine down.
  TBenchSession session(db.Name);
  session.SetExclusive(state.range(0) != 0);
  for (auto _ : state) {
    db.Database->ConnectSession(session);
    TADLWideStringList names;
    db.Database->GetTablesList(session, names);
    if (names.Count() != KnowledgeTables) state.SkipWithError("table count");
    db.Database->DisconnectSession(session);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(rtl::WideToUtf8(db.Name))) / (1 << 20);
}
BENCHMARK(BM_DiskDatabaseReopenAndListTables)->ArgName("exclusive")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

using bench::Exec;

void BM_SQLiteReopenAndReadSchema(benchmark::State& state) {
  const std::string name = rtl::WideToUtf8(ADLGetTempFileName());
  unlink(name.c_str());
  sqlite3* db = nullptr;
  sqlite3_open(name.c_str(), &db);
  // SQLite takes a new page size only while the database is still empty, so this comes before the
  // first CREATE TABLE.
  Exec(db, "PRAGMA page_size=4096");
  Exec(db, "BEGIN");
  for (int i = 0; i < KnowledgeTables; ++i)
    Exec(db, "CREATE TABLE " + KnowledgeTableName(i) + "(ID INTEGER PRIMARY KEY, Title TEXT, Body TEXT)");
  Exec(db, "CREATE TABLE Filler(Data BLOB)");
  // Steps of 1048576 bytes up to 104857600 give 100 rows of 1 MB each.
  for (int64_t written = 0; written < DatabaseBytes; written += 1 << 20)
    Exec(db, "INSERT INTO Filler VALUES (zeroblob(1048576))");
  Exec(db, "COMMIT");
  sqlite3_close(db);
  for (auto _ : state) {
    sqlite3* reopened = nullptr;
    // Without the create flag a missing file is an error, not a new empty database. SQLite reads
    // the schema when the SELECT is prepared, not at the open, so the pass needs both.
    sqlite3_open_v2(name.c_str(), &reopened, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(reopened, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &statement, nullptr);
    std::vector<std::string> names;
    while (sqlite3_step(statement) == SQLITE_ROW)
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(reopened);
    // Filler is listed too, so 201 names are expected.
    if (names.size() != KnowledgeTables + 1) state.SkipWithError("table count");
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(name)) / (1 << 20);
  unlink(name.c_str());
}
BENCHMARK(BM_SQLiteReopenAndReadSchema)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace adl
