// The table component over a memory table of 100,000 rows (an integer key
// with a unique index, two 30-character strings, a double), beside
// SQLite's in-memory database holding the same rows:
// - FindKey on random keys, reading the found record's fields, against a
//   prepared SELECT ... WHERE K = ? (target at most 1.5);
// - SetRange over 1000 keys and a scan of the range against a prepared
//   SELECT ... WHERE K BETWEEN ? AND ? (target at most 1.0);
// - the full scan through the table component in its stored order
//   (target at most 1.0);
// - 10,000 edits by key (FindKey, Edit, Post) in one transaction against a
//   prepared UPDATE ... WHERE K = ? in one transaction (target at most 1.2).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "against_sqlite.h"
#include "bench_data_set.h"
#include "bench_stores.h"
#include "engine/dataset/table/table.h"
#include "rtl/db/defs/field_defs.h"
#include "rtl/db/defs/index_defs.h"

namespace adl {
namespace {

using bench::BenchRows;
using bench::SQLiteScan;
using bench::TEngine;
using bench::TStores;

// The benchmark table "B" on its unique key index.
class TRangeTable : public TADLTable {
public:
  TRangeTable() : TADLTable(nullptr) {
    SetInMemory(true);
    SetTableName(u"B");
    FieldDefs()->Add(u"K", rtl::ftInteger);
    FieldDefs()->Add(u"A", rtl::ftString, 30);
    FieldDefs()->Add(u"B", rtl::ftString, 30);
    FieldDefs()->Add(u"D", rtl::ftFloat);
    IndexDefs().Add(u"ByK", u"K", {rtl::ixPrimary, rtl::ixUnique});
    SetIndexName(u"ByK");
  }
};

// Key i of a run: spread over the table in no order.
int ScatteredKey(int i) { return static_cast<int>((static_cast<int64_t>(i) * 7919 + 13) % BenchRows) + 1; }

void BM_TableFindKey(benchmark::State& state) {
  constexpr int Finds = 10000;
  TEngine engine;
  TRangeTable table;
  TStores stores(table);
  sqlite3_stmt* select = stores.Prepare("SELECT K, A, B, D FROM B WHERE K = ?");
  std::vector<rtl::Variant> key(1);
  bench::RunAgainstSQLite(
      state, Finds,
      [&] {
        for (int i = 0; i < Finds; ++i) {
          key[0] = ScatteredKey(i);
          if (table.FindKey(key)) benchmark::DoNotOptimize(bench::ReadFields(table));
        }
      },
      [&] {
        for (int i = 0; i < Finds; ++i) {
          sqlite3_bind_int(select, 1, ScatteredKey(i));
          benchmark::DoNotOptimize(SQLiteScan(select));
        }
      });
  sqlite3_finalize(select);
}
BENCHMARK(BM_TableFindKey)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TableSetRange(benchmark::State& state) {
  constexpr int Ranges = 50;
  constexpr int Width = 1000;
  TEngine engine;
  TRangeTable table;
  TStores stores(table);
  sqlite3_stmt* select = stores.Prepare("SELECT K, A, B, D FROM B WHERE K BETWEEN ? AND ?");
  const auto firstKey = [](int i) { return ScatteredKey(i) % (BenchRows - Width) + 1; };
  bench::RunAgainstSQLite(
      state, static_cast<int64_t>(Ranges) * Width,
      [&] {
        for (int i = 0; i < Ranges; ++i) {
          table.SetRange({firstKey(i)}, {firstKey(i) + Width - 1});
          benchmark::DoNotOptimize(bench::DataSetScan(table));
        }
        table.CancelRange();
      },
      [&] {
        for (int i = 0; i < Ranges; ++i) {
          sqlite3_bind_int(select, 1, firstKey(i));
          sqlite3_bind_int(select, 2, firstKey(i) + Width - 1);
          benchmark::DoNotOptimize(SQLiteScan(select));
        }
      });
  sqlite3_finalize(select);
}
BENCHMARK(BM_TableSetRange)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_TableFullScan(benchmark::State& state) {
  TEngine engine;
  TRangeTable table;
  TStores stores(table);
  sqlite3_stmt* select = stores.Prepare("SELECT K, A, B, D FROM B");
  // The rows were stored in key order: the table's own order is SQLite's.
  table.SetIndexName(u"");
  bench::RunAgainstSQLite(
      state, BenchRows, [&] { benchmark::DoNotOptimize(bench::DataSetScan(table)); },
      [&] { benchmark::DoNotOptimize(SQLiteScan(select)); });
  sqlite3_finalize(select);
}
BENCHMARK(BM_TableFullScan)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_TableEditByKey(benchmark::State& state) {
  constexpr int Edits = 10000;
  TEngine engine;
  TRangeTable table;
  TStores stores(table);
  sqlite3_stmt* update = stores.Prepare("UPDATE B SET D = ?, A = ? WHERE K = ?");
  std::vector<rtl::Variant> key(1);
  int round = 0;
  bench::RunAgainstSQLite(
      state, Edits,
      [&] {
        ++round;
        table.Database()->StartTransaction();
        for (int i = 0; i < Edits; ++i) {
          key[0] = ScatteredKey(i);
          if (!table.FindKey(key)) continue;
          table.Edit();
          table.FieldByName(u"D")->SetAsFloat(round + i * 0.25);
          table.FieldByName(u"A")->SetAsString(u"edited");
          table.Post();
        }
        table.Database()->Commit(false);
      },
      [&] {
        stores.Execute("BEGIN");
        for (int i = 0; i < Edits; ++i) {
          sqlite3_bind_double(update, 1, round + i * 0.25);
          sqlite3_bind_text(update, 2, "edited", -1, SQLITE_STATIC);
          sqlite3_bind_int(update, 3, ScatteredKey(i));
          sqlite3_step(update);
          sqlite3_reset(update);
        }
        stores.Execute("COMMIT");
      });
  sqlite3_finalize(update);
}
BENCHMARK(BM_TableEditByKey)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
