// The table leaf of a SELECT over one memory table of 100,000 rows (Id, K
// indexed, N, W): a copied result of every column for 10 % of the rows,
// chosen once by the indexed equality K = 3 and once by the unindexed
// prefix W LIKE 'x%', against stepping the same SELECT in SQLite and reading
// every column. And the live hand-out of the table's own cursor, whose time
// should not grow with the table (reported for 1,000 and 100,000 rows).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "bench/against_sqlite.h"
#include "bench/bench_data_set.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/operators/ao_table.h"
#include "rtl/text/code_page.h"

namespace {

using namespace adl;

// Row i: K = i mod 10, N = i * 7 mod 1000, W starts with 'x' when i mod 10
// is 7, else with 'y'.
std::string RowW(int32_t i) { return (i % 10 == 7 ? "x" : "y") + std::to_string(i); }

// The memory table "OpBench<rows>" and the same rows in SQLite.
class TOperatorTables {
public:
  explicit TOperatorTables(int32_t rows) : FName(u"OpBench" + rtl::AnsiToWide(std::to_string(rows))) {
    TADLTable table(nullptr);
    table.SetInMemory(true);
    table.SetTableName(FName);
    table.EditAdvFieldDefs().Add(u"Id", aftInteger, 0, false);
    table.EditAdvFieldDefs().Add(u"K", aftInteger, 0, false);
    table.EditAdvFieldDefs().Add(u"N", aftInteger, 0, false);
    table.EditAdvFieldDefs().Add(u"W", aftString, 20, false);
    table.IndexDefs().Add(u"ByK", u"K", {});
    table.CreateTable();
    table.Open();
    sqlite3_open(":memory:", &FSQLite);
    sqlite3_exec(FSQLite, "CREATE TABLE t (id INTEGER, k INTEGER, n INTEGER, w TEXT); CREATE INDEX byk ON t (k);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(FSQLite, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(FSQLite, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    TADLVariant number;
    TADLVariant text;
    for (int32_t i = 0; i < rows; ++i) {
      const std::string w = RowW(i);
      table.Append();
      number.SetAsInteger(i);
      table.SetFieldValue(number, 0, false);
      number.SetAsInteger(i % 10);
      table.SetFieldValue(number, 1, false);
      number.SetAsInteger(i * 7 % 1000);
      table.SetFieldValue(number, 2, false);
      text.SetAsString(w);
      table.SetFieldValue(text, 3, false);
      table.Post();
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_int(insert, 2, i % 10);
      sqlite3_bind_int(insert, 3, i * 7 % 1000);
      sqlite3_bind_text(insert, 4, w.c_str(), static_cast<int>(w.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(FSQLite, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~TOperatorTables() {
    sqlite3_close(FSQLite);
    TADLTable table(nullptr);
    table.SetInMemory(true);
    table.SetTableName(FName);
    table.DeleteTable();
  }

  // The leaf as a SELECT * ... WHERE filter builds it, executed; the result
  // stays with the leaf.
  std::unique_ptr<TADLAOTable> Select(std::u16string_view filter, bool live) const {
    auto leaf = std::make_unique<TADLAOTable>(nullptr, nullptr, "", "", FName, u"", u"", nullptr, true, live, false);
    leaf->SetResultFields({}, false);
    if (!filter.empty()) {
      auto expression = std::make_unique<TADLExpression>(nullptr, nullptr);
      TADLLexer lexer(filter, nullptr);
      lexer.GetNextCommand();
      expression->ParseForBooleanExpression(lexer);
      leaf->SetFilter(std::move(expression));
    }
    leaf->Execute(true);
    return leaf;
  }

  // Steps the statement, reading every column of every row; the rows.
  int64_t StepSQLite(const char* select) const {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(FSQLite, select, -1, &statement, nullptr);
    int64_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int(statement, 0) + sqlite3_column_int(statement, 1) +
                               sqlite3_column_int(statement, 2));
      benchmark::DoNotOptimize(sqlite3_column_text(statement, 3));
      ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
  }

private:
  std::u16string FName;
  sqlite3* FSQLite = nullptr;
};

constexpr int32_t CopiedTableRows = 100000;

void RunCopied(benchmark::State& state, std::u16string_view filter, const char* select) {
  bench::TEngine engine;
  TOperatorTables tables(CopiedTableRows);
  int64_t rows = 0;
  bench::RunAgainstSQLite(
      state, CopiedTableRows, [&] { rows = tables.Select(filter, false)->RecordCount(); },
      [&] { benchmark::DoNotOptimize(tables.StepSQLite(select)); });
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_TableOperatorCopyByIndexedEquality(benchmark::State& state) {
  RunCopied(state, u"K = 3", "SELECT * FROM t WHERE k = 3");
}
BENCHMARK(BM_TableOperatorCopyByIndexedEquality)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TableOperatorCopyByLikePrefix(benchmark::State& state) {
  RunCopied(state, u"W LIKE 'x%'", "SELECT * FROM t WHERE w LIKE 'x%'");
}
BENCHMARK(BM_TableOperatorCopyByLikePrefix)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opening, deciding and projecting only: the rows are not read. Without a
// filter; and with K = 3, whose first read has the cursor list the ids of
// the matching rows (a tenth of the table).
void BM_TableOperatorLiveHandOut(benchmark::State& state) {
  bench::TEngine engine;
  TOperatorTables tables(static_cast<int32_t>(state.range(0)));
  const std::u16string_view filter = state.range(1) != 0 ? u"K = 3" : u"";
  for (auto _ : state) benchmark::DoNotOptimize(tables.Select(filter, true)->Live());
}
BENCHMARK(BM_TableOperatorLiveHandOut)
    ->ArgNames({"rows", "filtered"})
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
