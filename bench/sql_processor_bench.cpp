// The SQL processor's script loop: 10,000 START TRANSACTION; COMMIT pairs
// in one script, run in a session of a memory database, against the same
// 10,000 pairs called on the session directly. The counters give the time
// per command of the script (lexing, dispatch, parsing, the end check and
// the run) and of the direct call, and loop_ns, the difference: what the
// loop adds per command. SQLite's ratios come with the SELECT and DML
// statements.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/session/sql_processor.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/sql/processor/sql_services.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_data.h"
#include "engine/table/database/database_registry.h"

namespace adl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int Pairs = 10000;

class TMemorySession {
public:
  TMemorySession() {
    EngineInit(RegisterSQLServices);
    FSession.SetInMemory(true);
    FSession.SetDatabaseName("BENCHSQL");
    FSession.SetDatabaseFileName("BENCHSQL");
    FSession.CreateDatabase();
    FSession.SetConnected(true);
  }
  ~TMemorySession() {
    FSession.SetConnected(false);
    DatabaseRegistry().Unregister(FindDatabaseData(true, false, "BENCHSQL", u""));
    EngineDone();
  }
  TADLLocalSession& Session() { return FSession; }

private:
  TADLLocalSession FSession;
};

void BM_TransactionPairsThroughTheScriptLoop(benchmark::State& state) {
  TMemorySession memory;
  std::u16string script;
  for (int i = 0; i < Pairs; ++i) script += u"START TRANSACTION; COMMIT;\n";
  double loopSeconds = 0, directSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    std::unique_ptr<TADLSQLProcessor> processor = TADLLocalSQLProcessorFactory().CreateSQLProcessor(memory.Session(), nullptr);
    processor->PrepareStatement(script);
    processor->ExecuteQuery();
    const Clock::time_point middle = Clock::now();
    for (int i = 0; i < Pairs; ++i) {
      memory.Session().StartTransaction();
      memory.Session().Commit(false);
    }
    const Clock::time_point end = Clock::now();
    const double loop = std::chrono::duration<double>(middle - start).count();
    loopSeconds += loop;
    directSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(loop);
  }
  const double commands = 2.0 * Pairs * static_cast<double>(state.iterations());
  state.counters["script_ns"] = loopSeconds / commands * 1e9;
  state.counters["direct_ns"] = directSeconds / commands * 1e9;
  state.counters["loop_ns"] = (loopSeconds - directSeconds) / commands * 1e9;
}
BENCHMARK(BM_TransactionPairsThroughTheScriptLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
