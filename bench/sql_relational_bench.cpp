// The join, grouping and set operators against SQLite over the same rows:
// an equi-join of 100k x 100k rows (SQLite without an index, where it builds
// an automatic one, and with the right side's key indexed; the engine's
// join hashes the searched side either way); GROUP BY of 1M rows into 1,000
// groups with COUNT(*) and SUM; UNION and INTERSECT of two 100k-row inputs.
// The engine's rows come from leaves that make them as they are read,
// SQLite's from its tables; both sides read every result row.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "against_sqlite.h"
#include "engine/sql/operators/ao_group_by.h"
#include "engine/sql/operators/ao_join.h"
#include "engine/sql/operators/ao_union.h"
#include "engine/sql/operators/fields.h"
#include "sql_operator_rows.h"
#include "support/operator_test_leaf.h"

namespace adl {
namespace {

using bench::FillSQLite;
using bench::ReadResult;
using bench::Scatter;
using bench::Step;
using bench::TSQLEngine;
using bench::TGeneratedLeafAO;

constexpr int64_t JoinRows = 100000;
constexpr int64_t GroupRows = 1000000;
constexpr int64_t SetRows = 100000;

TADLSelectListItem Column(std::u16string table, std::u16string name) {
  TADLSelectListItem item;
  item.TableName = std::move(table);
  item.FieldName = std::move(name);
  return item;
}

TADLSelectListItem Computed(std::u16string_view text) {
  TADLSelectListItem item;
  item.IsExpression = true;
  item.ValueExpr = test::ParseExpression(text, false).release();
  return item;
}

// Two integer columns: column 0 from key(row), column 1 the row number.
std::unique_ptr<TGeneratedLeafAO> IntegerLeaf(std::u16string_view table, std::u16string key, std::u16string other,
                                              int64_t rows, uint32_t (*keyOf)(int64_t)) {
  return std::make_unique<TGeneratedLeafAO>(
      std::vector<std::pair<std::u16string, TADLAdvancedFieldType>>{{std::move(key), aftInteger},
                                                                    {std::move(other), aftInteger}},
      std::vector<int32_t>{0, 0}, rows,
      [keyOf](int64_t row, int32_t column, TADLVariant& value) {
        value.Clear(bftSignedInt32);
        value.SetAsInteger(static_cast<int32_t>(column == 0 ? keyOf(row) : static_cast<uint32_t>(row)));
      },
      table);
}

void FillIntegers(sqlite3* db, const std::string& table, int64_t rows, uint32_t (*keyOf)(int64_t)) {
  const std::string create = "CREATE TABLE " + table + " (k INTEGER, n INTEGER)";
  const std::string insert = "INSERT INTO " + table + " VALUES (?, ?)";
  FillSQLite(db, create.c_str(), insert.c_str(), rows, [keyOf](sqlite3_stmt* statement, int64_t row) {
    sqlite3_bind_int64(statement, 1, keyOf(row));
    sqlite3_bind_int64(statement, 2, row);
  });
}

// Join keys: about one match per row, some rows without one.
uint32_t LeftJoinKey(int64_t row) { return Scatter(row) % 120000u; }
uint32_t RightJoinKey(int64_t row) { return Scatter(row + 11) % 120000u; }

void BM_EquiJoin(benchmark::State& state) {
  const bool indexed = state.range(0) != 0;
  TSQLEngine engine;
  sqlite3* db = bench::OpenSQLite();
  FillIntegers(db, "a", JoinRows, LeftJoinKey);
  FillIntegers(db, "b", JoinRows, RightJoinKey);
  if (indexed) bench::Exec(db, "CREATE INDEX b_k ON b (k)");
  bench::RunAgainstSQLite(
      state, JoinRows,
      [&] {
        TADLFields first, second;
        first.Append(Column(u"a", u"k"));
        second.Append(Column(u"b", u"k"));
        TADLAOJoin join(nullptr, nullptr, IntegerLeaf(u"a", u"k", u"n", JoinRows, LeftJoinKey),
                        IntegerLeaf(u"b", u"k", u"n", JoinRows, RightJoinKey), ajtInner, false, false, &first, &second);
        std::vector<TADLSelectListItem> select = {Column(u"a", u"n"), Column(u"b", u"n")};
        join.SetResultFields(select, false);
        join.Execute(true);
        benchmark::DoNotOptimize(ReadResult(*join.ResultDataset()));
      },
      [&] { benchmark::DoNotOptimize(Step(db, "SELECT a.n, b.n FROM a JOIN b ON a.k = b.k")); });
  sqlite3_close(db);
}
BENCHMARK(BM_EquiJoin)->Arg(0)->Arg(1)->ArgName("sqlite_index")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

uint32_t GroupKey(int64_t row) { return Scatter(row) % 1000u; }

void BM_GroupBy(benchmark::State& state) {
  TSQLEngine engine;
  sqlite3* db = bench::OpenSQLite();
  FillIntegers(db, "t", GroupRows, GroupKey);
  bench::RunAgainstSQLite(
      state, GroupRows,
      [&] {
        TADLFields groupBy;
        groupBy.Append(Column(u"", u"k"));
        TADLAOGroupBy group(nullptr, nullptr, IntegerLeaf(u"t", u"k", u"n", GroupRows, GroupKey), &groupBy);
        std::vector<TADLSelectListItem> select = {Column(u"", u"k"), Computed(u"COUNT(*)"), Computed(u"SUM(n)")};
        group.SetResultFields(select, false);
        group.Execute(true);
        benchmark::DoNotOptimize(ReadResult(*group.ResultDataset()));
        for (TADLSelectListItem& item : select) delete item.ValueExpr;
      },
      [&] { benchmark::DoNotOptimize(Step(db, "SELECT k, COUNT(*), SUM(n) FROM t GROUP BY k")); });
  sqlite3_close(db);
}
BENCHMARK(BM_GroupBy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Set inputs: overlapping key ranges with duplicates on each side.
uint32_t LeftSetKey(int64_t row) { return Scatter(row) % 80000u; }
uint32_t RightSetKey(int64_t row) { return Scatter(row + 5) % 80000u + 40000u; }

// One column of keys, as a sub-select gives it.
std::unique_ptr<TADLAO> SetInput(std::u16string_view table, uint32_t (*keyOf)(int64_t)) {
  auto leaf = std::make_unique<TGeneratedLeafAO>(
      std::vector<std::pair<std::u16string, TADLAdvancedFieldType>>{{u"k", aftInteger}}, std::vector<int32_t>{0},
      SetRows,
      [keyOf](int64_t row, int32_t, TADLVariant& value) {
        value.Clear(bftSignedInt32);
        value.SetAsInteger(static_cast<int32_t>(keyOf(row)));
      },
      table);
  leaf->SetResultFields(std::span<TADLSelectListItem>(), false);
  return leaf;
}

void BM_SetOperation(benchmark::State& state) {
  const bool intersect = state.range(0) != 0;
  TSQLEngine engine;
  sqlite3* db = bench::OpenSQLite();
  FillIntegers(db, "a", SetRows, LeftSetKey);
  FillIntegers(db, "b", SetRows, RightSetKey);
  const char* sql = intersect ? "SELECT k FROM a INTERSECT SELECT k FROM b" : "SELECT k FROM a UNION SELECT k FROM b";
  bench::RunAgainstSQLite(
      state, 2 * SetRows,
      [&] {
        TADLAOUnion root(nullptr, nullptr, SetInput(u"a", LeftSetKey), SetInput(u"b", RightSetKey),
                         intersect ? autIntersect : autUnion, false, true, nullptr);
        root.Execute(true);
        benchmark::DoNotOptimize(ReadResult(*root.ResultDataset()));
      },
      [&] { benchmark::DoNotOptimize(Step(db, sql)); });
  sqlite3_close(db);
}
BENCHMARK(BM_SetOperation)->Arg(0)->Arg(1)->ArgName("intersect")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace adl
