// The database component over the bare local session, on a database file of
// 10 tables: Open and Close of the component beside the session's connect
// and disconnect, and TableExists asked of a closed component (which
// connects for the question) beside a session that connects, asks and
// disconnects; SQLite opening a file of 10 tables, reading its schema (the
// table names) and closing it is reported beside both. Each iteration runs
// every side Repeats times, interleaved; the counters give the median times
// of single runs in microseconds, overhead = component / session (target at most 1.10)
// and ratio = component / SQLite.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/against_sqlite.h"
#include "bench_data_set.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/system/files.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/storage/session/local_session.h"
#include "rtl/text/code_page.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using bench::TEngine;
using Clock = std::chrono::steady_clock;

constexpr int Tables = 10;
constexpr int Repeats = 50;

std::u16string TableName(int i) { return u"T" + rtl::AnsiToWide(std::to_string(i)); }

// The session as the component configures it with its defaults.
std::unique_ptr<TADLLocalSession> BareSession(const std::u16string& name) {
  auto session = std::make_unique<TADLLocalSession>();
  session->SetDatabaseFileNameUnicode(name);
  session->Options() = TADLOptionsEditor().GetOptions();
  session->LockParams() = TADLLockParamsEditor().GetLockParams();
  session->CryptoParams() = TADLCryptoParamsEditor().GetCryptoParams();
  return session;
}

class TBenchFiles {
public:
  TBenchFiles() : FOurs(ADLGetTempFileName()), FSQLite(rtl::WideToUtf8(ADLGetTempFileName())) {
    unlink(rtl::WideToUtf8(FOurs).c_str());
    unlink(FSQLite.c_str());
    auto session = BareSession(FOurs);
    session->CreateDatabase();
    session->SetConnected(true);
    for (int i = 0; i < Tables; ++i) {
      TADLFieldDefs fields;
      test::AddField(fields, u"Id", aftInteger);
      test::AddField(fields, u"Name", aftString, 40);
      TADLIndexDefs indexes;
      test::AddIndex(indexes, u"ById", {u"Id"}, true);
      TADLConstraintDefs constraints;
      std::unique_ptr<TADLCursor> cursor = session->CreateCursor(TableName(i), false);
      cursor->CreateTable(&fields, &indexes, &constraints);
      cursor->CloseTable();
    }
    session->SetConnected(false);
    sqlite3* db = nullptr;
    sqlite3_open(FSQLite.c_str(), &db);
    for (int i = 0; i < Tables; ++i) {
      const std::string sql =
          "CREATE TABLE t" + std::to_string(i) + " (id INTEGER PRIMARY KEY, name VARCHAR(40))";
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
  }
  ~TBenchFiles() {
    unlink(rtl::WideToUtf8(FOurs).c_str());
    unlink(FSQLite.c_str());
  }
  const std::u16string& Ours() const { return FOurs; }
  const std::string& SQLite() const { return FSQLite; }

private:
  std::u16string FOurs;
  std::string FSQLite;
};

// Opens the file, reads the table names of its schema, closes it.
void SQLiteOpenSchemaClose(const std::string& name, const char* onlyTable = nullptr) {
  sqlite3* db = nullptr;
  sqlite3_open(name.c_str(), &db);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND (?1 IS NULL OR name = ?1)", -1,
                     &query, nullptr);
  if (onlyTable != nullptr) sqlite3_bind_text(query, 1, onlyTable, -1, SQLITE_STATIC);
  int rows = 0;
  while (sqlite3_step(query) == SQLITE_ROW) ++rows;
  sqlite3_finalize(query);
  sqlite3_close(db);
  if (rows == 0) throw std::runtime_error("no tables");
}

// The median of the single runs: the machine's other load moves means far
// more than it moves medians.
double Median(std::vector<double> times) {
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
  return times[times.size() / 2];
}

void Record(benchmark::State& state, const std::vector<double>& component, const std::vector<double>& session,
            const std::vector<double>& sqlite) {
  const double ours = Median(component);
  state.counters["component_us"] = ours * 1e6;
  state.counters["session_us"] = Median(session) * 1e6;
  state.counters["sqlite_us"] = Median(sqlite) * 1e6;
  state.counters["overhead"] = ours / Median(session);
  state.counters["ratio"] = ours / Median(sqlite);
}

// Runs the three sides Repeats times per iteration, interleaved, on a fresh
// engine and files; the component's time is the benchmark's.
void RunSides(benchmark::State& state, const std::function<void(TADLDatabase&)>& componentSide,
              const std::function<void(TADLLocalSession&)>& sessionSide, const char* sqliteTable) {
  TEngine engine;
  TBenchFiles files;
  TADLDatabase database(nullptr);
  database.SetDatabaseFileName(files.Ours());
  std::vector<double> component, session, sqlite;
  for (auto _ : state) {
    double ours = 0;
    for (int i = 0; i < Repeats; ++i) {
      auto runSession = [&] {
        session.push_back(bench::SecondsOf([&] {
          auto bare = BareSession(files.Ours());
          bare->SetConnected(true);
          sessionSide(*bare);
          bare->SetConnected(false);
        }));
      };
      auto runComponent = [&] {
        component.push_back(bench::SecondsOf([&] { componentSide(database); }));
        ours += component.back();
      };
      // Whichever runs first after SQLite pays for the caches SQLite used:
      // the two take turns.
      if (i % 2 == 0) {
        runSession();
        runComponent();
      } else {
        runComponent();
        runSession();
      }
      sqlite.push_back(bench::SecondsOf([&] { SQLiteOpenSchemaClose(files.SQLite(), sqliteTable); }));
    }
    state.SetIterationTime(ours);
  }
  Record(state, component, session, sqlite);
}

void CheckTable(bool exists) {
  if (!exists) throw std::runtime_error("no table");
}

void BM_DatabaseComponentOpenClose(benchmark::State& state) {
  RunSides(
      state,
      [](TADLDatabase& database) {
        database.Open();
        database.Close();
      },
      [](TADLLocalSession&) {}, nullptr);
}
BENCHMARK(BM_DatabaseComponentOpenClose)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_DatabaseComponentTableExistsClosed(benchmark::State& state) {
  RunSides(
      state, [](TADLDatabase& database) { CheckTable(database.TableExists(u"t7")); },
      [](TADLLocalSession& session) { CheckTable(session.TableExists(u"t7")); }, "t7");
}
BENCHMARK(BM_DatabaseComponentTableExistsClosed)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
