// A memory table against SQLite in memory: 100k records (integer key,
// 100-character text) inserted into a table with one index on the key in
// one transaction; and that table saved as a table stream file and loaded
// back, against SQLite's backup API from memory to a file and back. The
// table stream is written to a memory stream and the file in one write (and
// read the same way), as a caller saving a table to a file does. Each
// iteration does the engine's work and then SQLite's; the time shown is the
// engine's, "sqlite_ms" SQLite's mean and "vs_sqlite" engine time / SQLite
// time, both from the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/against_sqlite.h"
#include "bench/indexed_records.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/storage/memory/memory_database_data.h"
#include "engine/storage/memory/memory_table_data.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using bench::Keys;
using bench::RecordCount;
using bench::RunAgainstSQLite;
using bench::TextLength;
using bench::TextOf;

std::string FilePath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// A memory database with one session and the 100k-record table, filled in
// one transaction of the session.
struct TFilledMemoryTable {
  TADLMemoryDatabaseData Database{"BENCH"};
  test::TTestSession Session{0};
  test::TTestCursor Cursor{&Session, u"T"};
  TADLMemoryTableData* Table = nullptr;

  TFilledMemoryTable() {
    Database.ConnectSession(Session);
    Table = static_cast<TADLMemoryTableData*>(Database.CreateTableData(Cursor));
    TADLFieldDefs fields;
    test::AddField(fields, u"K", aftInteger);
    test::AddField(fields, u"S", aftString, TextLength);
    TADLIndexDefs indexes;
    test::AddIndex(indexes, u"ByK", {u"K"});
    TADLConstraintDefs constraints;
    Cursor.CreateOn(*Table, fields, indexes, constraints);
    Cursor.Record().SetAllFieldsNull();
    Session.StartTransaction(&Database);
    for (int32_t key : Keys()) {
      Cursor.Record().SetFieldData(0, &key);
      Cursor.Record().SetFieldData(1, TextOf(key).c_str());
      Table->InsertRecord(Cursor);
    }
    Session.Commit();
  }
  ~TFilledMemoryTable() {
    Cursor.CloseTable();
    Database.FreeAllTableData();
    Database.DisconnectSession(Session);
  }
};

// An in-memory SQLite database with the table filled in one transaction.
sqlite3* FilledSQLite() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE t(k INTEGER, s VARCHAR(100)); CREATE INDEX tk ON t(k)", nullptr, nullptr, nullptr);
  bench::InsertRecords(db);
  return db;
}

void BM_MemoryTableInsertIndexed(benchmark::State& state) {
  bench::TStorageEngine engine;
  RunAgainstSQLite(
      state, RecordCount,
      [&] {
        TFilledMemoryTable filled;
        if (filled.Table->InternalGetRecordCount() != RecordCount) state.SkipWithError("records lost");
      },
      [] { sqlite3_close(FilledSQLite()); });
}
BENCHMARK(BM_MemoryTableInsertIndexed)->Unit(benchmark::kMillisecond)->UseManualTime();

// Copies the whole of one database into another with the backup API.
void Backup(sqlite3* to, sqlite3* from) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
}

// Both sides save the same 100k indexed records from memory to a file and
// load them from it into memory again; neither syncs the file.
void BM_MemoryTableStreamFileSaveLoad(benchmark::State& state) {
  bench::TStorageEngine engine;
  TFilledMemoryTable filled;
  sqlite3* source = FilledSQLite();
  const std::string path = FilePath("adl_bench_table.ads");
  const std::string backupPath = FilePath("adl_bench_backup.db");
  RunAgainstSQLite(
      state, RecordCount,
      [&] {
        {
          TADLMemoryStream stream;
          filled.Table->SaveTableToStream(stream, acaNone, 0, 0, true);
          FILE* file = std::fopen(path.c_str(), "wb");
          std::fwrite(stream.Buffer(), 1, static_cast<std::size_t>(stream.Size()), file);
          std::fclose(file);
        }
        TADLMemoryStream stream;
        stream.SetSize(static_cast<int64_t>(std::filesystem::file_size(path)));
        FILE* file = std::fopen(path.c_str(), "rb");
        const std::size_t read = std::fread(stream.Buffer(), 1, static_cast<std::size_t>(stream.Size()), file);
        std::fclose(file);
        benchmark::DoNotOptimize(read);
        test::TTestCursor cursor(&filled.Session, u"Loaded");
        TADLTableData& loaded = *filled.Database.CreateTableData(cursor);
        stream.SetPosition(0);
        loaded.LoadTableFromStream(cursor, stream);
        if (loaded.InternalGetRecordCount() != RecordCount) state.SkipWithError("records lost");
        filled.Database.RemoveTableData(&loaded);
      },
      [&] {
        std::filesystem::remove(backupPath);
        sqlite3* file = nullptr;
        sqlite3_open(backupPath.c_str(), &file);
        // The table stream file is not synced either.
        sqlite3_exec(file, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        Backup(file, source);
        sqlite3* restored = nullptr;
        sqlite3_open(":memory:", &restored);
        Backup(restored, file);
        sqlite3_close(file);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(restored, "SELECT COUNT(*) FROM t", -1, &count, nullptr);
        sqlite3_step(count);
        if (sqlite3_column_int(count, 0) != RecordCount) state.SkipWithError("rows lost");
        sqlite3_finalize(count);
        sqlite3_close(restored);
      });
  sqlite3_close(source);
  std::filesystem::remove(path);
  std::filesystem::remove(backupPath);
}
BENCHMARK(BM_MemoryTableStreamFileSaveLoad)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace adl
