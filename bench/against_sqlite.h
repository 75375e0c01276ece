// Timing the engine's work beside SQLite's in one run: each iteration runs
// the engine's batch and then SQLite's. The time shown is the engine's
// (manual time), "sqlite_ms" SQLite's mean per iteration and "vs_sqlite"
// engine time / SQLite time.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace adl::bench {

// Runs SQL on the SQLite side whose result the benchmark does not need.
inline void Exec(sqlite3* db, const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

template <typename Work>
double SecondsOf(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// items: the rows one iteration handles.
template <typename Engine, typename SQLite>
void RunAgainstSQLite(benchmark::State& state, int64_t items, Engine engine, SQLite sqlite) {
  double engineSeconds = 0;
  double sqliteSeconds = 0;
  for (auto _ : state) {
    const double seconds = SecondsOf(engine);
    engineSeconds += seconds;
    state.SetIterationTime(seconds);
    sqliteSeconds += SecondsOf(sqlite);
  }
  state.counters["sqlite_ms"] = sqliteSeconds * 1000 / static_cast<double>(state.iterations());
  state.counters["vs_sqlite"] = engineSeconds / sqliteSeconds;
  state.SetItemsProcessed(state.iterations() * items);
}

}  // namespace adl::bench
