// Aggregates as the grouping operator drives them: SUM, AVG and COUNT(*)
// over a million integer column values in record buffers (Init, Accumulate
// per row, GetDataValue), against SQLite's SELECT sum(x), avg(x), count(*)
// over an in-memory table of the same values; and GROUP_CONCAT over growing
// groups, whose cost must grow linearly with the group (value tables from
// the in-memory fake of the test tree).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_tables.h"
#include "engine/core/services/registry.h"
#include "engine/core/system/core_init.h"
#include "engine/expr/node/aggregate_node.h"
#include "engine/expr/node/field_node.h"
#include "tests/support/fake_expr_tables.h"

namespace {

using namespace adl;

constexpr int32_t RowCount = 1000000;

// The value of row i: spread over a range, some negative.
int32_t RowValue(int32_t i) { return static_cast<int32_t>((i * 7919LL) % 100003) - 5000; }

std::string RowText(int32_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "%07d", i % 10000000);
  return text;
}

// A table T(X integer, S string(12)) of `rows` records in one block of
// record buffers; S is the row number as text of seven digits, so that the
// value table takes each new value last.
bench::TBenchRecordTable AggregateTable(int32_t rows) {
  return bench::TBenchRecordTable({{u"X", aftInteger, 0}, {u"S", aftString, 12}}, rows,
                                  [](int32_t i, std::vector<TADLVariant>& values) {
                                    values[0].SetAsInteger(RowValue(i));
                                    values[1].SetAsString(RowText(i));
                                  });
}

// One group run: every row of the table into the aggregate, after Init.
void AccumulateRows(TADLExprNodeAggregated& node, bench::TBenchRecordTable& table, int32_t rows) {
  node.Init();
  for (int32_t i = 0; i < rows; ++i) {
    node.AssignCursorBuffer(table.Row(i));
    node.Accumulate(1);
  }
}

void BM_SumAvgCount(benchmark::State& state) {
  InitEngineCore();
  {
    bench::TBenchRecordTable table = AggregateTable(RowCount);
    TADLExprNodeAggregated sum(nullptr, doSUM, false, table.Column(u"X"), false);
    TADLExprNodeAggregated avg(nullptr, doAVG, false, table.Column(u"X"), false);
    TADLExprNodeAggregated count(nullptr, doCOUNTALL);
    TADLExprNodeAggregated* aggregates[] = {&sum, &avg, &count};
    int64_t check = 0;
    for (auto _ : state) {
      for (TADLExprNodeAggregated* node : aggregates) node->Init();
      for (int32_t i = 0; i < RowCount; ++i) {
        uint8_t* row = table.Row(i);
        for (TADLExprNodeAggregated* node : aggregates) {
          node->AssignCursorBuffer(row);
          node->Accumulate(1);
        }
      }
      check += sum.GetDataValue()->AsInt64() + count.GetDataValue()->AsInteger();
      benchmark::DoNotOptimize(avg.GetDataValue()->AsDouble());
    }
    benchmark::DoNotOptimize(check);
    state.SetItemsProcessed(state.iterations() * RowCount);
  }
  DoneEngineCore();
}
BENCHMARK(BM_SumAvgCount)->Unit(benchmark::kMillisecond);

// An in-memory SQLite database with t(x INTEGER, s TEXT) of the same rows.
bench::TBenchSQLiteTable SQLiteTable(int32_t rows) {
  return bench::TBenchSQLiteTable("CREATE TABLE t(x INTEGER, s TEXT)", "INSERT INTO t VALUES (?, ?)", rows,
                                  [](sqlite3_stmt* insert, int32_t i) {
                                    const std::string text = RowText(i);
                                    sqlite3_bind_int(insert, 1, RowValue(i));
                                    sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
                                  });
}

void BM_SQLiteSumAvgCount(benchmark::State& state) {
  bench::TBenchSQLiteTable table = SQLiteTable(RowCount);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(table.Db(), "SELECT sum(x), avg(x), count(*) FROM t", -1, &query, nullptr);
  int64_t check = 0;
  for (auto _ : state) {
    sqlite3_step(query);
    check += sqlite3_column_int64(query, 0) + sqlite3_column_int(query, 2);
    benchmark::DoNotOptimize(sqlite3_column_double(query, 1));
    sqlite3_reset(query);
  }
  sqlite3_finalize(query);
  benchmark::DoNotOptimize(check);
  state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_SQLiteSumAvgCount)->Unit(benchmark::kMillisecond);

// One group of state.range(0) text values: Init, Accumulate each, read the
// joined text once.
void BM_GroupConcat(benchmark::State& state) {
  InitEngineCore();
  {
    const auto rows = static_cast<int32_t>(state.range(0));
    TADLScopedService<TADLExprTableFactory> tables(std::make_unique<test::TFakeExprTables>());
    bench::TBenchRecordTable table = AggregateTable(rows);
    TADLExprNodeAggregated concat(nullptr, doGROUP_CONCAT, false, table.Column(u"S"), false);
    std::size_t length = 0;
    for (auto _ : state) {
      AccumulateRows(concat, table, rows);
      length += static_cast<std::size_t>(concat.GetDataValue()->StrLen());
    }
    benchmark::DoNotOptimize(length);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * rows);
  }
  DoneEngineCore();
}
BENCHMARK(BM_GroupConcat)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Complexity()->Unit(
    benchmark::kMillisecond);

// Building the text alone: after one more value the next read joins the
// whole group again.
void BM_GroupConcatRead(benchmark::State& state) {
  InitEngineCore();
  {
    const auto rows = static_cast<int32_t>(state.range(0));
    TADLScopedService<TADLExprTableFactory> tables(std::make_unique<test::TFakeExprTables>());
    bench::TBenchRecordTable table = AggregateTable(rows);
    TADLExprNodeAggregated concat(nullptr, doGROUP_CONCAT, false, table.Column(u"S"), false);
    AccumulateRows(concat, table, rows);
    std::size_t length = 0;
    for (auto _ : state) {
      concat.Accumulate(1);
      length += static_cast<std::size_t>(concat.GetDataValue()->StrLen());
    }
    benchmark::DoNotOptimize(length);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * rows);
  }
  DoneEngineCore();
}
BENCHMARK(BM_GroupConcatRead)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Complexity()->Unit(
    benchmark::kMillisecond);

void BM_SQLiteGroupConcat(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  bench::TBenchSQLiteTable table = SQLiteTable(rows);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(table.Db(), "SELECT group_concat(s) FROM (SELECT s FROM t ORDER BY s)", -1, &query, nullptr);
  std::size_t length = 0;
  for (auto _ : state) {
    sqlite3_step(query);
    length += static_cast<std::size_t>(sqlite3_column_bytes(query, 0));
    sqlite3_reset(query);
  }
  sqlite3_finalize(query);
  benchmark::DoNotOptimize(length);
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SQLiteGroupConcat)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Complexity()->Unit(
    benchmark::kMillisecond);

}  // namespace
