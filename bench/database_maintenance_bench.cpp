// Whole-database maintenance on a file of about 100 MB, each against SQLite
// on a file of the same records, both timed in the same iteration:
// - compact of a database with 30% of its pages free (a table holding 30%
//   of the records, written between the others', deleted) against VACUUM
//   of the same data with the same table dropped;
// - backup of the database into a backup file, and restore from it over
//   the database, against SQLite's backup API from the database to a file
//   and back.
// - the same compact through the database component, with the storage's
//   table copier and with the table component's rebuild (copier 0 / 1);
// - backup and restore through the database component against the
//   storage's routines on the same file ("ratio": component over storage).
// The fixtures are filled once per benchmark; each iteration starts from a
// fresh copy of the fixture file, made outside the timed part. The counter
// "ratio" is the engine's time over SQLite's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/against_sqlite.h"
#include "bench/bench_data_set.h"
#include "bench/indexed_records.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/system/files.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/storage/maintenance/backup.h"
#include "engine/dataset/database/database.h"
#include "engine/storage/maintenance/database_rebuild.h"
#include "engine/storage/maintenance/table_copier.h"
#include "engine/storage/session/local_session.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t BlobBytes = 3000;
// Records that make a file of about 100 MB in either database.
constexpr int32_t Records = 26000;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string Utf8(const std::u16string& name) { return rtl::WideToUtf8(name); }

std::string NoteText(int32_t id) { return "note " + std::to_string(id); }

std::string BlobOf(int32_t id) { return std::string(BlobBytes - id % 100, static_cast<char>('a' + id % 26)); }

std::unique_ptr<TADLLocalSession> DiskSession(const std::u16string& fileName) {
  auto session = std::make_unique<TADLLocalSession>();
  session->SetDatabaseFileNameUnicode(fileName);
  session->SetExclusive(true);
  session->Options().MaxSessionCount = 16;
  session->Options().PageSize = 4096;
  session->Options().ExtentPageCount = 8;
  // The database component's default.
  session->Options().RandomSearchRetryCount = 10;
  return session;
}

std::unique_ptr<TADLCursor> OpenCursor(TADLBaseSession& session, const std::u16string& table) {
  std::unique_ptr<TADLCursor> cursor = session.CreateCursor(table, false);
  cursor->Flags().Exclusive = true;
  return cursor;
}

// Id (indexed), Name and the note's body as a BLOB.
void CreateTable(TADLBaseSession& session, const std::u16string& name) {
  TADLFieldDefs fields;
  TADLIndexDefs indexes;
  TADLConstraintDefs constraints;
  const auto add = [&](std::u16string_view field, TADLAdvancedFieldType type, int32_t size) {
    TADLFieldDef* def = fields.AddCreated();
    def->SetName(field);
    def->SetFieldDefDataType(type, size);
  };
  add(u"Id", aftInteger, 0);
  add(u"Name", aftString, 20);
  add(u"Data", aftBlob, 0);
  TADLIndexDef* index = indexes.AddCreated();
  index->SetName(u"ById");
  index->SetColumnCount(1);
  index->GetIndexColumn(0).SetFieldName(u"Id");
  OpenCursor(session, name)->CreateTable(&fields, &indexes, &constraints);
}

// Adds records with the ids [from, to) to an open table.
void Insert(TADLCursor& cursor, int32_t from, int32_t to) {
  uint8_t* record = cursor.AllocateRecordBuffer();
  cursor.SetCurrentRecordBuffer(record);
  for (int32_t id = from; id < to; ++id) {
    cursor.InternalInitRecord(record, true);
    const std::string text = NoteText(id);
    cursor.SetFieldData(0, &id, record);
    cursor.SetFieldData(1, text.c_str(), record);
    cursor.InternalInsert();
    TADLStream* blob = cursor.InternalCreateBlobStream(true, 2, bomWrite);
    const std::string data = BlobOf(id);
    blob->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    cursor.InternalCloseBLOB(2);
    cursor.InternalPost(true);
  }
  cursor.SetCurrentRecordBuffer(nullptr);
  cursor.FreeRecordBuffer(record);
}

using bench::Exec;

void InsertSQLite(sqlite3_stmt* insert, int32_t from, int32_t to) {
  for (int32_t id = from; id < to; ++id) {
    const std::string text = NoteText(id);
    const std::string data = BlobOf(id);
    sqlite3_bind_int(insert, 1, id);
    sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 3, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
}

// The records go in batches of Batch, wastePercent of the batches into
// table Waste, spread over the file, the others into table Notes.
constexpr int32_t Batch = 50;
bool IsWaste(int32_t batch, int32_t wastePercent) { return batch % 10 < wastePercent / 10; }

// The same records in the engine's database and in SQLite's: table Notes,
// and with wastePercent table Waste, deleted again once filled (its pages
// then free between those of Notes).
struct TFixture {
  TFixture(int32_t records, int32_t wastePercent) {
    const std::vector<std::u16string> tables =
        wastePercent > 0 ? std::vector<std::u16string>{u"Notes", u"Waste"} : std::vector<std::u16string>{u"Notes"};
    DiskSession(Engine)->CreateDatabase();
    {
      std::unique_ptr<TADLLocalSession> session = DiskSession(Engine);
      session->SetConnected(true);
      std::vector<std::unique_ptr<TADLCursor>> cursors;
      for (const std::u16string& table : tables) {
        CreateTable(*session, table);
        cursors.push_back(OpenCursor(*session, table));
        cursors.back()->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
      }
      for (int32_t from = 0; from < records; from += Batch)
        Insert(*cursors[IsWaste(from / Batch, wastePercent) ? 1 : 0], from, std::min(from + Batch, records));
      for (auto& cursor : cursors) cursor->CloseTable();
      if (wastePercent > 0) OpenCursor(*session, u"Waste")->DeleteTable(false);
      FreePages = session->GetFreePageCount();
      TotalPages = session->GetTotalPageCount();
      session->SetConnected(false);
    }
    std::filesystem::remove(SQLite);
    sqlite3* db = nullptr;
    sqlite3_open(SQLite.c_str(), &db);
    Exec(db, "PRAGMA page_size=4096");
    Exec(db, "BEGIN");
    std::vector<sqlite3_stmt*> inserts;
    for (const std::u16string& name : tables) {
      const std::string table = Utf8(name);
      Exec(db, "CREATE TABLE " + table + "(Id INTEGER, Name VARCHAR(20), Data BLOB)");
      Exec(db, "CREATE INDEX " + table + "ById ON " + table + "(Id)");
      inserts.push_back(nullptr);
      sqlite3_prepare_v2(db, ("INSERT INTO " + table + " VALUES (?, ?, ?)").c_str(), -1, &inserts.back(), nullptr);
    }
    for (int32_t from = 0; from < records; from += Batch)
      InsertSQLite(inserts[IsWaste(from / Batch, wastePercent) ? 1 : 0], from,
                   std::min(from + Batch, records));
    for (sqlite3_stmt* insert : inserts) sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    if (wastePercent > 0) Exec(db, "DROP TABLE Waste");
    sqlite3_close(db);
  }
  ~TFixture() {
    for (const std::string& name : {Utf8(Engine), SQLite}) std::filesystem::remove(name);
  }
  TFixture(const TFixture&) = delete;
  TFixture& operator=(const TFixture&) = delete;

  std::u16string Engine = ADLGetTempFileName();
  std::string SQLite = Utf8(ADLGetTempFileName());
  int32_t FreePages = 0;
  int32_t TotalPages = 0;
};

double FileMB(const std::string& name) { return static_cast<double>(std::filesystem::file_size(name)) / (1 << 20); }

// A fresh copy of a fixture file, removed at the end of the iteration.
struct TWorkFile {
  explicit TWorkFile(const std::string& fixture) : Name(Utf8(ADLGetTempFileName())) {
    std::filesystem::copy_file(fixture, Name, std::filesystem::copy_options::overwrite_existing);
  }
  ~TWorkFile() { std::filesystem::remove(Name); }
  TWorkFile(const TWorkFile&) = delete;
  TWorkFile& operator=(const TWorkFile&) = delete;

  std::string Name;
};

struct TTimes {
  double Engine = 0;
  double SQLite = 0;

  void Report(benchmark::State& state) const {
    const auto n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = Engine * 1000 / n;
    state.counters["sqlite_ms"] = SQLite * 1000 / n;
    state.counters["ratio"] = Engine / SQLite;
  }
};

// SQLite's VACUUM of the database in the file, timed.
double VacuumSeconds(const std::string& fileName) {
  const Clock::time_point start = Clock::now();
  sqlite3* db = nullptr;
  sqlite3_open(fileName.c_str(), &db);
  Exec(db, "VACUUM");
  sqlite3_close(db);
  return Seconds(start);
}

void BM_CompactVersusVacuum(benchmark::State& state) {
  bench::TStorageEngine engine;
  TFixture fixture(Records, 30);
  state.counters["engine_MB"] = FileMB(Utf8(fixture.Engine));
  state.counters["sqlite_MB"] = FileMB(fixture.SQLite);
  state.counters["free_pct"] = 100.0 * fixture.FreePages / fixture.TotalPages;
  TTimes times;
  for (auto _ : state) {
    TWorkFile ours(Utf8(fixture.Engine));
    TWorkFile peer(fixture.SQLite);
    const Clock::time_point start = Clock::now();
    {
      std::unique_ptr<TADLLocalSession> source = DiskSession(rtl::Utf8ToWide(ours.Name));
      TADLLocalSession target;
      TADLRebuildParams params;
      params.Operation = dbopCompact;
      params.Options = source->Options();
      std::string log;
      if (!RebuildDatabase(*source, target, params, log)) state.SkipWithError(log.c_str());
    }
    const double engineSeconds = Seconds(start);
    const double sqliteSeconds = VacuumSeconds(peer.Name);
    times.Engine += engineSeconds;
    times.SQLite += sqliteSeconds;
    state.SetIterationTime(engineSeconds);
    state.counters["engine_after_MB"] = FileMB(ours.Name);
    state.counters["sqlite_after_MB"] = FileMB(peer.Name);
  }
  times.Report(state);
}
BENCHMARK(BM_CompactVersusVacuum)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Copies the whole of database from into the file to through the backup
// API.
void SQLiteBackup(const std::string& from, const std::string& to) {
  sqlite3* source = nullptr;
  sqlite3* target = nullptr;
  sqlite3_open(from.c_str(), &source);
  sqlite3_open(to.c_str(), &target);
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
  sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  sqlite3_close(target);
  sqlite3_close(source);
}

void BM_BackupRestoreVersusSQLiteBackup(benchmark::State& state) {
  bench::TStorageEngine engine;
  TFixture fixture(Records, 0);
  state.counters["engine_MB"] = FileMB(Utf8(fixture.Engine));
  state.counters["sqlite_MB"] = FileMB(fixture.SQLite);
  const bool restore = state.range(0) != 0;
  const std::u16string backupName = ADLGetTempFileName();
  const std::string peerBackup = Utf8(ADLGetTempFileName());
  // A backup, made for the restore outside the timed part.
  const auto backup = [&](const std::string& database) {
    TADLWideStringList tables;
    std::unique_ptr<TADLLocalSession> session = DiskSession(rtl::Utf8ToWide(database));
    session->SetConnected(true);
    session->GetTablesList(tables);
    session->SetConnected(false);
    BackupDatabaseFile(rtl::Utf8ToWide(database), tables, backupName, TADLBackupParams(), {});
  };
  TTimes times;
  for (auto _ : state) {
    TWorkFile ours(Utf8(fixture.Engine));
    TWorkFile peer(fixture.SQLite);
    std::filesystem::remove(peerBackup);
    if (restore) {
      backup(ours.Name);
      SQLiteBackup(peer.Name, peerBackup);
    }
    Clock::time_point start = Clock::now();
    if (restore)
      RestoreDatabaseFile(backupName, rtl::Utf8ToWide(ours.Name), TADLCryptoInfo(), {});
    else
      backup(ours.Name);
    const double engineSeconds = Seconds(start);
    start = Clock::now();
    if (restore)
      SQLiteBackup(peerBackup, peer.Name);
    else
      SQLiteBackup(peer.Name, peerBackup);
    const double sqliteSeconds = Seconds(start);
    times.Engine += engineSeconds;
    times.SQLite += sqliteSeconds;
    state.SetIterationTime(engineSeconds);
  }
  times.Report(state);
  std::filesystem::remove(Utf8(backupName));
  std::filesystem::remove(peerBackup);
}
BENCHMARK(BM_BackupRestoreVersusSQLiteBackup)
    ->ArgName("restore")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The fixture's file, named for a database component that may rebuild it.
std::unique_ptr<TADLDatabase> Component(const std::string& fileName) {
  auto database = std::make_unique<TADLDatabase>(nullptr);
  database->SetDatabaseFileName(rtl::Utf8ToWide(fileName));
  database->SetExclusive(true);
  return database;
}

void BM_ComponentCompactVersusVacuum(benchmark::State& state) {
  bench::TEngine engine;
  // The engine start registers the table component's copier.
  std::optional<TADLScopedService<TADLTableCopier>> storageCopier;
  if (state.range(0) == 0) storageCopier.emplace(std::make_unique<TADLRepairTableCopier>());
  TFixture fixture(Records, 30);
  TTimes times;
  for (auto _ : state) {
    TWorkFile ours(Utf8(fixture.Engine));
    TWorkFile peer(fixture.SQLite);
    std::unique_ptr<TADLDatabase> database = Component(ours.Name);
    const Clock::time_point start = Clock::now();
    try {
      database->CompactDatabase();
    } catch (const rtl::Exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    const double engineSeconds = Seconds(start);
    const double sqliteSeconds = VacuumSeconds(peer.Name);
    times.Engine += engineSeconds;
    times.SQLite += sqliteSeconds;
    state.SetIterationTime(engineSeconds);
  }
  times.Report(state);
}
BENCHMARK(BM_ComponentCompactVersusVacuum)
    ->ArgName("copier")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_ComponentBackupRestoreVersusStorage(benchmark::State& state) {
  bench::TEngine engine;
  TFixture fixture(Records, 0);
  const bool restore = state.range(0) != 0;
  const std::u16string componentBackup = ADLGetTempFileName();
  const std::u16string storageBackup = ADLGetTempFileName();
  const auto storage = [&](const std::string& database) {
    TADLWideStringList tables;
    std::unique_ptr<TADLLocalSession> session = DiskSession(rtl::Utf8ToWide(database));
    session->SetConnected(true);
    session->GetTablesList(tables);
    session->SetConnected(false);
    BackupDatabaseFile(rtl::Utf8ToWide(database), tables, storageBackup, TADLBackupParams(), {});
  };
  double componentSeconds = 0;
  double storageSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    TWorkFile ours(Utf8(fixture.Engine));
    TWorkFile theirs(Utf8(fixture.Engine));
    std::unique_ptr<TADLDatabase> database = Component(ours.Name);
    if (restore) {
      database->Backup("", componentBackup);
      storage(theirs.Name);
    }
    const auto timeComponent = [&] {
      const Clock::time_point start = Clock::now();
      if (restore)
        database->Restore("", componentBackup);
      else
        database->Backup("", componentBackup);
      return Seconds(start);
    };
    const auto timeStorage = [&] {
      const Clock::time_point start = Clock::now();
      if (restore)
        RestoreDatabaseFile(storageBackup, rtl::Utf8ToWide(theirs.Name), TADLCryptoInfo(), {});
      else
        storage(theirs.Name);
      return Seconds(start);
    };
    // Each goes first in every other iteration: the one after pays less for
    // the writes the file copies left to the system.
    double component = 0;
    if (++round % 2 == 0) {
      component = timeComponent();
      storageSeconds += timeStorage();
    } else {
      storageSeconds += timeStorage();
      component = timeComponent();
    }
    componentSeconds += component;
    state.SetIterationTime(component);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["component_ms"] = componentSeconds * 1000 / n;
  state.counters["storage_ms"] = storageSeconds * 1000 / n;
  state.counters["ratio"] = componentSeconds / storageSeconds;
  std::filesystem::remove(Utf8(componentBackup));
  std::filesystem::remove(Utf8(storageBackup));
}
BENCHMARK(BM_ComponentBackupRestoreVersusStorage)
    ->ArgName("restore")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
