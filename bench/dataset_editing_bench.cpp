// Inserting through the dataset's editing cycle: Append, four field sets and
// Post into an empty memory table (an integer key with a unique index, two
// 30-character strings, a double), against SQLite's prepared INSERT of the
// same rows into its in-memory database (target at most 1.2 for both):
// 100,000 rows inside one transaction, and 10,000 rows outside any, each
// Post its own transaction as each SQLite INSERT commits on its own. The
// same runs with a BeforeInsertRecord handler on the database show what
// reading the record for the event costs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "against_sqlite.h"
#include "bench_data_set.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/session/session.h"
#include "engine/dataset/database/database.h"

namespace adl {
namespace {

using bench::TBenchDataSet;
using bench::TEngine;

constexpr int RowsInTransaction = 100000;
constexpr int RowsOutsideTransaction = 10000;

std::u16string Text(int row, char16_t tag) {
  std::u16string text(30, tag);
  const std::string digits = std::to_string(row);
  for (std::size_t i = 0; i < digits.size(); ++i) text[i] = static_cast<char16_t>(digits[i]);
  return text;
}

// Each run fills an empty table of its own name in the memory database (the
// few runs' tables stay until the engine stops).
void InsertThroughDataSet(int run, bool withHandler, bool inTransaction, int rows) {
  const std::u16string tableName =
      u"Ins" + Text(run, u'x').substr(0, 6) + (withHandler ? u"H" : u"N") + (inTransaction ? u"T" : u"A");
  TBenchDataSet dataSet(tableName);
  dataSet.Open();
  TADLDatabase& database = *dataSet.Database();
  int64_t seen = 0;
  if (withHandler)
    database.SetBeforeInsertRecord(
        [&seen](TADLDataSet*, const std::u16string&, const TADLArrayOfTADLVariant&, bool&) { ++seen; });
  rtl::TField* k = dataSet.FieldByName(u"K");
  rtl::TField* a = dataSet.FieldByName(u"A");
  rtl::TField* b = dataSet.FieldByName(u"B");
  rtl::TField* d = dataSet.FieldByName(u"D");
  if (inTransaction) database.StartTransaction();
  for (int row = 1; row <= rows; ++row) {
    dataSet.Append();
    k->SetAsInteger(row);
    a->SetAsString(Text(row, u'a'));
    b->SetAsString(Text(row, u'b'));
    d->SetAsFloat(row * 0.5);
    dataSet.Post();
  }
  if (inTransaction) database.Commit(false);
  database.SetBeforeInsertRecord(nullptr);
  benchmark::DoNotOptimize(seen);
}

void InsertThroughSQLite(bool inTransaction, int rows) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE B (K INTEGER PRIMARY KEY, A VARCHAR(30), B VARCHAR(30), D DOUBLE)", nullptr, nullptr,
               nullptr);
  if (inTransaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO B VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
  for (int row = 1; row <= rows; ++row) {
    std::string a(30, 'a');
    std::string b(30, 'b');
    const std::string digits = std::to_string(row);
    a.replace(0, digits.size(), digits);
    b.replace(0, digits.size(), digits);
    sqlite3_bind_int(insert, 1, row);
    sqlite3_bind_text(insert, 2, a.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, b.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 4, row * 0.5);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (inTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void BM_DataSetInsert(benchmark::State& state) {
  TEngine engine;
  const bool withHandler = state.range(0) != 0;
  const bool inTransaction = state.range(1) != 0;
  const int rows = inTransaction ? RowsInTransaction : RowsOutsideTransaction;
  int run = 0;
  bench::RunAgainstSQLite(
      state, rows, [&] { InsertThroughDataSet(++run, withHandler, inTransaction, rows); },
      [&] { InsertThroughSQLite(inTransaction, rows); });
}
BENCHMARK(BM_DataSetInsert)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"before_insert_handler", "in_transaction"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
