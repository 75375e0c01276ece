// The local session and cursor on a database file against SQLite on a file,
// both without syncing to disk (SQLite: synchronous=OFF): 100k inserts in
// one transaction, 10k inserts each on its own, a scan of 100k records in
// key order, and 4 processes making 2,500 random updates by key each on one
// file (wall time). The table: an integer key, two varchars, one index on
// the key. Each iteration runs both sides; the manual time is ours, the
// counters give both and ratio = ours / SQLite.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/against_sqlite.h"
#include "bench/indexed_records.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/system/files.h"
#include "engine/storage/session/local_session.h"
#include "rtl/text/code_page.h"
#include "support/workload_tables.h"

namespace adl {
namespace {

using Clock = std::chrono::steady_clock;
using test::workload::TOpenTable;

// The one-by-one run takes the first SingleInserts of bench::Keys() and the transaction run the
// first RecordCount, so neither count may exceed the number of keys there.
constexpr int32_t SingleInserts = 10000;
constexpr int32_t UpdatesPerProcess = 2500;

std::string FirstText(int32_t key) { return "first " + std::to_string(key); }
// Always exactly 30 characters, within the 40 of column B. Key 27 gives "second value of 27", 18
// characters, and 27 % 26 = 1 pads it with twelve letters "b". The key must not be negative, or
// the padding would leave the lower case letters.
std::string SecondText(int32_t key) {
  std::string text = "second value of " + std::to_string(key);
  text.resize(30, static_cast<char>('a' + key % 26));
  return text;
}

// ---- Ours ------------------------------------------------------------------

std::unique_ptr<TADLLocalSession> OurSession(const std::u16string& name) {
  // Returns a session that is set up but not yet connected. Creating the file, reopening it and
  // the updating processes all come through here, so they work with the same settings.
  auto session = std::make_unique<TADLLocalSession>();
  session->SetDatabaseFileNameUnicode(name);
  session->Options().MaxSessionCount = 16;
  session->Options().PageSize = 4096;
  // The database component's defaults.
  session->Options().ExtentPageCount = 8;
  session->Options().RandomSearchRetryCount = 10;
  session->LockParams() = {1000, 1};
  return session;
}

// Owns a database file with the empty table T and the session on it. The file lives as long as the
// object, while the session can be dropped and made anew in between, which the update benchmark
// needs around its forks.
class TOurFile {
public:
  TOurFile() : FName(ADLGetTempFileName()) {
    unlink(rtl::WideToUtf8(FName).c_str());
    // This session only creates the file and ends with the statement; Connect then opens the file
    // with a new one.
    OurSession(FName)->CreateDatabase();
    Connect();
    TADLFieldDefs fields;
    test::AddField(fields, u"Id", aftInteger);
    test::AddField(fields, u"A", aftString, 40);
    test::AddField(fields, u"B", aftString, 40);
    TADLIndexDefs indexes;
    test::AddIndex(indexes, u"ById", {u"Id"}, true);
    TADLConstraintDefs constraints;
    std::unique_ptr<TADLCursor> cursor = FSession->CreateCursor(u"T", false);
    cursor->CreateTable(&fields, &indexes, &constraints);
    cursor->CloseTable();
  }
  ~TOurFile() {
    // The session must let go of the file before its name is removed.
    Disconnect();
    unlink(rtl::WideToUtf8(FName).c_str());
  }
  const std::u16string& Name() const { return FName; }
  TADLLocalSession& Session() { return *FSession; }
  void Connect() {
    FSession = OurSession(FName);
    FSession->SetConnected(true);
  }
  // Destroys the session. Until the next Connect, Session() has nothing to refer to and must not
  // be called; Name() stays valid.
  void Disconnect() { FSession.reset(); }

private:
  std::u16string FName;
  std::unique_ptr<TADLLocalSession> FSession;
};

void OurInsert(TOpenTable& table, int32_t key) {
  table.NewRecord();
  table.SetInt(0, key);
  table.SetText(1, FirstText(key));
  table.SetText(2, SecondText(key));
  if (table.Post(true) != 0) throw std::runtime_error(rtl::WideToUtf8(table.Cursor().ErrorMessage()));
}

// Opening the table is part of the measured time. Without a transaction around the loop each Post
// stands on its own, which is what the one-by-one run measures.
void OurInsertAll(TADLLocalSession& session, int32_t count, bool inTransaction) {
  TOpenTable table(session, u"T");
  if (inTransaction) session.StartTransaction();
  for (int32_t i = 0; i < count; ++i) OurInsert(table, bench::Keys()[static_cast<std::size_t>(i)]);
  if (inTransaction) session.Commit(false);
}

// ---- SQLite ----------------------------------------------------------------

using bench::Exec;

// The counterpart of TOurFile: owns the file and one connection, which can be closed and opened
// again while the file stays.
class TSQLiteFile {
public:
  TSQLiteFile() : FName(rtl::WideToUtf8(ADLGetTempFileName())) {
    unlink(FName.c_str());
    Open();
    // The key is deliberately no INTEGER PRIMARY KEY, which SQLite would make the rowid itself. So
    // a search by key goes through the separate index t_k and then to the row.
    Exec(FDB, "CREATE TABLE t (k INTEGER NOT NULL, a VARCHAR(40), b VARCHAR(40))");
    Exec(FDB, "CREATE UNIQUE INDEX t_k ON t (k)");
  }
  ~TSQLiteFile() {
    Close();
    unlink(FName.c_str());
  }
  sqlite3* DB() { return FDB; }
  const std::string& Name() const { return FName; }
  // The busy timeout and synchronous=OFF belong to the connection and not to the file, so they
  // have to be set at each opening. The timeout lets a statement wait up to 5 seconds for another
  // process's lock before it fails.
  void Open() {
    sqlite3_open(FName.c_str(), &FDB);
    sqlite3_busy_timeout(FDB, 5000);
    Exec(FDB, "PRAGMA synchronous=OFF");
  }
  void Close() {
    sqlite3_close(FDB);
    // The destructor closes again after an earlier Close; sqlite3_close does nothing for a null
    // pointer.
    FDB = nullptr;
  }

private:
  std::string FName;
  sqlite3* FDB = nullptr;
};

// Inserts the same keys in the same order as OurInsertAll. Without BEGIN SQLite commits after each
// INSERT. The statement is prepared once and bound anew for each record.
void SQLiteInsertAll(sqlite3* db, int32_t count, bool inTransaction) {
  if (inTransaction) Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t key = bench::Keys()[static_cast<std::size_t>(i)];
    const std::string first = FirstText(key);
    const std::string second = SecondText(key);
    sqlite3_bind_int(insert, 1, key);
    sqlite3_bind_text(insert, 2, first.c_str(), static_cast<int>(first.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, second.c_str(), static_cast<int>(second.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    // A statement that has been stepped must be reset before new values can be bound to it.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (inTransaction) Exec(db, "COMMIT");
}

// ---- The benchmarks ----------------------------------------------------------

void Record(benchmark::State& state, double ours, double sqlite, int64_t items) {
  // Both times are sums of seconds over all iterations: 1.5 s in 3 iterations shows as 500 ms. A
  // ratio below 1 means that ours was faster.
  state.counters["ours_ms"] = ours * 1000 / static_cast<double>(state.iterations());
  state.counters["sqlite_ms"] = sqlite * 1000 / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / sqlite;
  state.SetItemsProcessed(state.iterations() * items);
}

// Fresh files each iteration, filled with count records in one transaction
// or one by one.
void BM_LocalSessionInsert(benchmark::State& state) {
  bench::TStorageEngine engine;
  const bool inTransaction = state.range(0) != 0;
  const int32_t count = inTransaction ? bench::RecordCount : SingleInserts;
  double ours = 0;
  double sqlite = 0;
  for (auto _ : state) {
    // Creating and deleting the files happens outside the two timed calls, so only the inserts
    // count.
    TOurFile ourFile;
    TSQLiteFile sqliteFile;
    const double ourTime = bench::SecondsOf([&] { OurInsertAll(ourFile.Session(), count, inTransaction); });
    sqlite += bench::SecondsOf([&] { SQLiteInsertAll(sqliteFile.DB(), count, inTransaction); });
    ours += ourTime;
    state.SetIterationTime(ourTime);
  }
  Record(state, ours, sqlite, count);
}
// With manual time the iteration must report its own time through SetIterationTime. The fixed
// count keeps the library from choosing one by that time, which leaves out the work of filling and
// deleting files.
BENCHMARK(BM_LocalSessionInsert)->ArgName("transaction")->Arg(1)->Arg(0)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_LocalSessionScanInKeyOrder(benchmark::State& state) {
  bench::TStorageEngine engine;
  TOurFile ourFile;
  TSQLiteFile sqliteFile;
  OurInsertAll(ourFile.Session(), bench::RecordCount, true);
  SQLiteInsertAll(sqliteFile.DB(), bench::RecordCount, true);
  TOpenTable table(ourFile.Session(), u"T");
  table.Cursor().SetIndexName(u"ById");
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(sqliteFile.DB(), "SELECT k, a, b FROM t ORDER BY k", -1, &select, nullptr);
  double ours = 0;
  double sqlite = 0;
  for (auto _ : state) {
    // The sums make both sides really read all three columns and show whether they saw the same
    // values. Key 5 adds 5 + 102 ("f") + 115 ("s") = 222. The order of the records does not affect
    // them.
    int64_t ourSum = 0;
    int64_t sqliteSum = 0;
    const double ourTime = bench::SecondsOf([&] {
      char text[41];
      table.ForEach([&] {
        ourSum += table.Int(0);
        table.Cursor().GetFieldData(1, text, table.Record());
        ourSum += text[0];
        table.Cursor().GetFieldData(2, text, table.Record());
        ourSum += text[0];
      });
    });
    sqlite += bench::SecondsOf([&] {
      while (sqlite3_step(select) == SQLITE_ROW) {
        sqliteSum += sqlite3_column_int(select, 0);
        sqliteSum += *sqlite3_column_text(select, 1);
        sqliteSum += *sqlite3_column_text(select, 2);
      }
      // Puts the statement back before its first row for the next iteration.
      sqlite3_reset(select);
    });
    if (ourSum != sqliteSum) state.SkipWithError("the scans differ");
    ours += ourTime;
    state.SetIterationTime(ourTime);
  }
  // Must come before sqliteFile is destroyed, since sqlite3_close refuses a connection with
  // unfinalized statements.
  sqlite3_finalize(select);
  Record(state, ours, sqlite, bench::RecordCount);
}
BENCHMARK(BM_LocalSessionScanInKeyOrder)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Runs update(process) in `processes` child processes at once: the wall time
// until the last one ended. The engine starts no threads, so the children can
// be forked; each opens the file afresh.
double InProcesses(int32_t processes, const std::function<int(int32_t)>& update) {
  return bench::SecondsOf([&] {
    std::vector<pid_t> children;
    for (int32_t process = 0; process < processes; ++process) {
      const pid_t pid = fork();
      // The child must leave by _exit: it holds copies of the parent's objects, and their
      // destructors would delete the files that the other processes still use.
      if (pid == 0) _exit(update(process));
      children.push_back(pid);
    }
    // Waiting in starting order is enough, as the time ends only when all have been collected. A
    // child that returned a code other than 0 or died by a signal fails the run.
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("an updating process failed");
    }
  });
}

std::vector<int32_t> UpdateKeys(int32_t process) {
  // The fixed seed gives a process the same keys in each round and on both sides. Keys may repeat,
  // within a process and between processes, so processes can meet at one record.
  std::mt19937 random(static_cast<uint32_t>(process + 1));
  std::vector<int32_t> keys(UpdatesPerProcess);
  for (int32_t& key : keys) key = static_cast<int32_t>(random() % bench::RecordCount);
  return keys;
}

// Each round writes other texts than the one before, so that every update
// changes its record.
std::string UpdatedText(int32_t key, int32_t process, int32_t round) {
  // With four processes the offsets are 9 to 12 in round 1 and 17 to 20 in round 2, so the rounds
  // never share one for a key. Key 100, process 2, round 1 gives the text of key 111.
  return SecondText(key + process + 1 + round * 8);
}

// Runs in a child, and its result becomes the exit code: 0 for success, 2 for a key not found, 3
// for a refused update, 4 for an exception. It stops at the first failure.
int OurUpdates(const std::u16string& name, int32_t process, int32_t round) {
  try {
    std::unique_ptr<TADLLocalSession> session = OurSession(name);
    session->SetConnected(true);
    {
      // The inner block closes the table before the session disconnects.
      TOpenTable table(*session, u"T");
      for (int32_t key : UpdateKeys(process)) {
        if (!table.MoveTo(key)) return 2;
        table.Edit();
        table.SetText(2, UpdatedText(key, process, round));
        if (table.Post(false) != 0) {
          std::fprintf(stderr, "update refused: %s\n", rtl::WideToUtf8(table.Cursor().ErrorMessage()).c_str());
          return 3;
        }
      }
    }
    session->SetConnected(false);
    return 0;
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "update failed: %s\n", rtl::WideToUtf8(e.Message()).c_str());
    return 4;
  }
}

int SQLiteUpdates(const std::string& name, int32_t process, int32_t round) {
  sqlite3* db = nullptr;
  sqlite3_open(name.c_str(), &db);
  sqlite3_busy_timeout(db, 5000);
  Exec(db, "PRAGMA synchronous=OFF");
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, "UPDATE t SET b = ? WHERE k = ?", -1, &update, nullptr);
  int code = 0;
  for (int32_t key : UpdateKeys(process)) {
    const std::string text = UpdatedText(key, process, round);
    sqlite3_bind_text(update, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(update, 2, key);
    // A failure is remembered and the remaining updates still run, so that the statement and the
    // connection are closed in any case.
    if (sqlite3_step(update) != SQLITE_DONE) code = 3;
    sqlite3_reset(update);
  }
  sqlite3_finalize(update);
  sqlite3_close(db);
  return code;
}

// The argument is the number of updating processes; one process alone shows
// the cost of an update without waits for the others.
void BM_LocalSessionUpdatesFromProcesses(benchmark::State& state) {
  const auto processes = static_cast<int32_t>(state.range(0));
  bench::TStorageEngine engine;
  TOurFile ourFile;
  TSQLiteFile sqliteFile;
  OurInsertAll(ourFile.Session(), bench::RecordCount, true);
  SQLiteInsertAll(sqliteFile.DB(), bench::RecordCount, true);
  // Nothing of either side stays open in this process across the fork.
  ourFile.Disconnect();
  sqliteFile.Close();
  double ours = 0;
  double sqlite = 0;
  int32_t round = 0;
  for (auto _ : state) {
    // Counts from 1, as the children need a number that differs between iterations for their
    // texts.
    ++round;
    const double ourTime =
        InProcesses(processes, [&](int32_t process) { return OurUpdates(ourFile.Name(), process, round); });
    sqlite += InProcesses(processes,
                          [&](int32_t process) { return SQLiteUpdates(sqliteFile.Name(), process, round); });
    ours += ourTime;
    state.SetIterationTime(ourTime);
  }
  ourFile.Connect();
  Record(state, ours, sqlite, processes * UpdatesPerProcess);
}
BENCHMARK(BM_LocalSessionUpdatesFromProcesses)
    ->Arg(4)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
