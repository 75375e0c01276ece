// INSERT, UPDATE, re-opened parameterised SELECTs and a correlated EXISTS
// through query components on a memory table, each beside SQLite doing the
// same work in memory (SQLite's statements prepared once and re-bound, the
// way an application would drive it). The engine's statements go through a
// query each: parsing included, as the program runs them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "against_sqlite.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/sql/processor/sql_services.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

// Times single-row inserts, updates by key, a reopened parameterised select and a correlated
// EXISTS on the engine's memory tables and on an in-memory SQLite database. Each benchmark hands
// two lambdas to RunAgainstSQLite, the engine's work first and SQLite's second, with the number of
// operations in one pass. TDmlEngine keeps the engine running and TDmlSQLite holds the connection,
// so both must outlive the queries and statements that use them. The engine's tables outlast the
// query that made them, which is why they are dropped explicitly. Statements from Prepare must be
// finalized before the connection closes.
class TDmlSQLite {
public:
  TDmlSQLite() { sqlite3_open(":memory:", &FDatabase); }
  ~TDmlSQLite() { sqlite3_close(FDatabase); }
  void Execute(const char* sql) {
    if (sqlite3_exec(FDatabase, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(FDatabase));
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(FDatabase, sql, -1, &statement, nullptr);
    return statement;
  }

private:
  sqlite3* FDatabase = nullptr;
};

// Runs one statement of a step: bind, step to the end, reset.
void StepToDone(sqlite3_stmt* statement) {
  // Inserts and updates finish on the first step; a SELECT goes through all its rows here and
  // drops them. The reset is needed before the caller can bind new values, since SQLite refuses to
  // bind on a statement in mid-run.
  while (sqlite3_step(statement) == SQLITE_ROW) {
  }
  sqlite3_reset(statement);
}

class TDmlEngine {
public:
  TDmlEngine() { EngineInit(RegisterSQLServices); }
  // The drop needs an engine that is still up and a Knowledge table that exists, so whoever
  // creates a TDmlEngine also creates that table. Other tables are left to the benchmark that made
  // them.
  ~TDmlEngine() {
    Run(u"DROP TABLE Knowledge");
    EngineDone();
  }
  static void Run(std::u16string_view sql) {
    // A new query for each call means that no prepared state carries over, so every statement is
    // parsed afresh.
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SQL().SetText(sql);
    query.ExecSQL();
  }
};

std::u16string Wide(const std::string& text) { return rtl::AnsiToWide(text); }

constexpr const char* KnowledgeTable =
    "CREATE TABLE Knowledge (KL_KEY Integer, KL_Name VarChar(80), KL_Count Integer)";

void BM_SingleInserts(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  bench::RunAgainstSQLite(
      state, rows,
      [&] {
        // Engine and connection are created inside the lambdas, so each call starts from an empty
        // table, and start, drop and close belong to the work on both sides.
        TDmlEngine engine;
        TDmlEngine::Run(Wide(KnowledgeTable));
        // The values are written into the text: i = 7 sends VALUES (7, 'Entry 7', 0).
        for (int i = 0; i < rows; ++i)
          TDmlEngine::Run(Wide("INSERT INTO Knowledge VALUES (" + std::to_string(i) + ", 'Entry " + std::to_string(i) +
                            "', 0)"));
      },
      [&] {
        TDmlSQLite sqlite;
        sqlite.Execute("CREATE TABLE Knowledge (KL_KEY INTEGER, KL_Name TEXT, KL_Count INTEGER)");
        sqlite3_stmt* insert = sqlite.Prepare("INSERT INTO Knowledge VALUES (?, ?, 0)");
        for (int i = 0; i < rows; ++i) {
          const std::string name = "Entry " + std::to_string(i);
          sqlite3_bind_int(insert, 1, i);
          // SQLite takes its own copy of the text, because the binding stays on the statement
          // after name is destroyed at the end of this pass.
          sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
          StepToDone(insert);
        }
        sqlite3_finalize(insert);
      });
}
BENCHMARK(BM_SingleInserts)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The keys are 0 to 9999. The benchmarks pick them as (i * 7919) % KeyedRows; 7919 shares no
// factor with 10000, so 10000 successive values of i hit each key once, in scattered order: 0,
// 7919, 5838, 3757. The product fits an int up to i = 271181.
constexpr int KeyedRows = 10000;

// KeyedRows keys with an index on the key, on both sides.
void FillKeyedTables(TDmlSQLite& sqlite) {
  // Needs a live TDmlEngine in the caller. The index is created before the rows on both sides, so
  // each insert also maintains it.
  TDmlEngine::Run(Wide(KnowledgeTable));
  TDmlEngine::Run(u"CREATE INDEX ByKey ON Knowledge (KL_KEY)");
  for (int i = 0; i < KeyedRows; ++i) TDmlEngine::Run(Wide("INSERT INTO Knowledge VALUES (" + std::to_string(i) + ", 'e', 0)"));
  sqlite.Execute("CREATE TABLE Knowledge (KL_KEY INTEGER, KL_Name TEXT, KL_Count INTEGER)");
  sqlite.Execute("CREATE INDEX ByKey ON Knowledge (KL_KEY)");
  sqlite3_stmt* insert = sqlite.Prepare("INSERT INTO Knowledge VALUES (?, 'e', 0)");
  for (int i = 0; i < KeyedRows; ++i) {
    sqlite3_bind_int(insert, 1, i);
    StepToDone(insert);
  }
  sqlite3_finalize(insert);
}

// Updates by key over the keyed rows.
void BM_UpdatesByKey(benchmark::State& state) {
  const int updates = static_cast<int>(state.range(0));
  TDmlEngine engine;
  TDmlSQLite sqlite;
  FillKeyedTables(sqlite);
  sqlite3_stmt* update = sqlite.Prepare("UPDATE Knowledge SET KL_Name = 'changed', KL_Count = ? WHERE KL_KEY = ?");
  bench::RunAgainstSQLite(
      state, updates,
      [&] {
        // KL_KEY and the number of rows never change here, so a repeated pass finds the same keys.
        // The engine gets a new text for each update, while SQLite re-binds one statement.
        for (int i = 0; i < updates; ++i)
          TDmlEngine::Run(Wide("UPDATE Knowledge SET KL_Name = 'changed', KL_Count = " + std::to_string(i) +
                            " WHERE KL_KEY = " + std::to_string((i * 7919) % KeyedRows)));
      },
      [&] {
        for (int i = 0; i < updates; ++i) {
          sqlite3_bind_int(update, 1, i);
          sqlite3_bind_int(update, 2, (i * 7919) % KeyedRows);
          StepToDone(update);
        }
      });
  sqlite3_finalize(update);
}
BENCHMARK(BM_UpdatesByKey)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// One prepared query re-opened with a new key each time.
void BM_ParameterisedSelectReopened(benchmark::State& state) {
  const int opens = static_cast<int>(state.range(0));
  TDmlEngine engine;
  TDmlSQLite sqlite;
  FillKeyedTables(sqlite);
  // Declared after engine, so it is destroyed while the engine is still running.
  TADLQuery query(nullptr);
  query.SetInMemory(true);
  query.SQL().SetText(u"SELECT KL_KEY, KL_Name FROM Knowledge WHERE KL_KEY = :k");
  query.Prepare();
  sqlite3_stmt* select = sqlite.Prepare("SELECT KL_KEY, KL_Name FROM Knowledge WHERE KL_KEY = ?");
  bench::RunAgainstSQLite(
      state, opens,
      [&] {
        for (int i = 0; i < opens; ++i) {
          // The query must be closed before it can open on the new key; Prepare ran once, before
          // the timing, so only the parameter changes. Reading the field makes sure that the row's
          // value is really fetched.
          query.Close();
          query.ParamByName(u"k")->SetAsInteger((i * 7919) % KeyedRows);
          query.Open();
          benchmark::DoNotOptimize(query.FieldByName(u"KL_Name")->AsString());
        }
        query.Close();
      },
      [&] {
        for (int i = 0; i < opens; ++i) {
          sqlite3_bind_int(select, 1, (i * 7919) % KeyedRows);
          while (sqlite3_step(select) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
          // Ends the finished run so that the next key can be bound.
          sqlite3_reset(select);
        }
      });
  sqlite3_finalize(select);
}
BENCHMARK(BM_ParameterisedSelectReopened)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A correlated EXISTS: n outer rows, each probing n inner rows.
void BM_CorrelatedExists(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TDmlEngine engine;
  TDmlEngine::Run(Wide(KnowledgeTable));
  TDmlEngine::Run(u"CREATE TABLE Inner (IK Integer)");
  TDmlSQLite sqlite;
  sqlite.Execute("CREATE TABLE Knowledge (KL_KEY INTEGER, KL_Name TEXT, KL_Count INTEGER)");
  sqlite.Execute("CREATE TABLE Inner (IK INTEGER)");
  // Inner holds the even numbers 0 to 2 * (rows - 1). With 1000 rows the keys 0 to 999 find a
  // partner only when even, so 500 rows qualify: key 6 meets the fourth inner row, key 7 meets
  // none. No index is created on IK on either side.
  for (int i = 0; i < rows; ++i) {
    TDmlEngine::Run(Wide("INSERT INTO Knowledge VALUES (" + std::to_string(i) + ", 'e', 0)"));
    TDmlEngine::Run(Wide("INSERT INTO Inner VALUES (" + std::to_string(i * 2) + ")"));
    sqlite.Execute(("INSERT INTO Knowledge VALUES (" + std::to_string(i) + ", 'e', 0)").c_str());
    sqlite.Execute(("INSERT INTO Inner VALUES (" + std::to_string(i * 2) + ")").c_str());
  }
  const char* sql = "SELECT KL_KEY FROM Knowledge WHERE EXISTS (SELECT IK FROM Inner WHERE Inner.IK = Knowledge.KL_KEY)";
  sqlite3_stmt* select = sqlite.Prepare(sql);
  bench::RunAgainstSQLite(
      state, rows,
      [&] {
        // The engine parses the statement within the measured work, whereas SQLite's was prepared
        // above.
        TADLQuery query(nullptr);
        query.SetInMemory(true);
        query.SQL().SetText(Wide(sql));
        query.Open();
        benchmark::DoNotOptimize(query.RecordCount());
      },
      [&] { StepToDone(select); });
  sqlite3_finalize(select);
  // The engine's destructor drops only Knowledge, so Inner has to go here, while the engine is
  // still up.
  TDmlEngine::Run(u"DROP TABLE Inner");
}
BENCHMARK(BM_CorrelatedExists)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
