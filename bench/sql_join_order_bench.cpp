// A chain of equi-joins over many small tables, beside SQLite: 17 tables of
// 10 rows, each joined to the next by an equality (b1 = a2 AND b2 = a3 ...),
// counted. Written in the chain's order and with the FROM list scrambled
// (no two neighbours in it share an equality), so that the join order has
// to follow the equalities rather than the FROM list. The engine runs the
// statements through the SQL processor on the built-in memory database.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "bench/against_sqlite.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/sql/processor/sql_services.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

constexpr int ChainTables = 17;
constexpr int ChainRows = 10;

// Table k's row r: a = r, b = (3r + k) mod 10, so every row of the chain's
// first table reaches exactly one row of each further table.
std::string ChainScript(bool forSQLite) {
  std::string script;
  for (int k = 1; k <= ChainTables; ++k) {
    const std::string table = "jt" + std::to_string(k);
    script += "CREATE TABLE " + table + " (a INTEGER, b INTEGER);";
    for (int r = 0; r < ChainRows; ++r)
      script += "INSERT INTO " + table + " VALUES (" + std::to_string(r) + ", " + std::to_string((3 * r + k) % ChainRows) +
                ");";
  }
  return forSQLite ? "BEGIN;" + script + "COMMIT;" : script;
}

// The chain's tables in FROM order: 1..17, or odd ones first, then even.
std::string ChainCount(bool scrambled) {
  std::string from, where;
  for (int i = 0; i < ChainTables; ++i) {
    const int k = !scrambled ? i + 1 : (i <= ChainTables / 2 ? 2 * i + 1 : 2 * (i - ChainTables / 2));
    from += (from.empty() ? "" : ", ") + std::string("jt") + std::to_string(k);
  }
  for (int k = 1; k < ChainTables; ++k)
    where += (where.empty() ? "" : " AND ") + std::string("jt") + std::to_string(k) + ".b = jt" + std::to_string(k + 1) +
             ".a";
  return "SELECT COUNT(*) FROM " + from + " WHERE " + where;
}

class TChainSides {
public:
  TChainSides() {
    EngineInit(RegisterSQLServices);
    FQuery = std::make_unique<TADLQuery>(nullptr);
    FQuery->SetInMemory(true);
    FQuery->SQL().SetText(rtl::Utf8ToWide(ChainScript(false)));
    FQuery->ExecSQL();
    sqlite3_open(":memory:", &FDb);
    bench::Exec(FDb, ChainScript(true));
  }
  ~TChainSides() {
    sqlite3_close(FDb);
    std::string drops;
    for (int k = 1; k <= ChainTables; ++k) drops += "DROP TABLE jt" + std::to_string(k) + ";";
    FQuery->Close();
    FQuery->SQL().SetText(rtl::Utf8ToWide(drops));
    FQuery->ExecSQL();
    FQuery.reset();
    EngineDone();
  }
  int64_t Engine(const std::string& sql) {
    FQuery->Close();
    FQuery->SQL().SetText(rtl::Utf8ToWide(sql));
    FQuery->Open();
    return FQuery->FieldByNumber(1)->AsInteger();
  }
  int64_t SQLite(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(FDb, sql.c_str(), -1, &statement, nullptr);
    const int64_t count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
  }

private:
  std::unique_ptr<TADLQuery> FQuery;
  sqlite3* FDb = nullptr;
};

void ChainJoin(benchmark::State& state, bool scrambled) {
  TChainSides sides;
  const std::string sql = ChainCount(scrambled);
  int64_t engine = 0, sqlite = 0;
  bench::RunAgainstSQLite(
      state, ChainRows, [&] { engine = sides.Engine(sql); }, [&] { sqlite = sides.SQLite(sql); });
  if (engine != sqlite || engine != ChainRows) state.SkipWithError("the counts differ");
}

void BM_ChainJoinOf17Tables(benchmark::State& state) { ChainJoin(state, false); }
BENCHMARK(BM_ChainJoinOf17Tables)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChainJoinOf17TablesScrambled(benchmark::State& state) { ChainJoin(state, true); }
BENCHMARK(BM_ChainJoinOf17TablesScrambled)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
