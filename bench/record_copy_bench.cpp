// Copying whole tables between datasets. CopyDataSetRecords of 100,000 rows
// (an integer key with a unique index, two 30-character strings, a double)
// from one memory table into an empty one in one transaction, against
// SQLite's INSERT INTO t2 SELECT * FROM t1 in one transaction of its
// in-memory database (target at most 1.5). A batch move appending the same
// rows with CommitCount 1000 is reported beside the same SQLite copy.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "against_sqlite.h"
#include "bench_data_set.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/table/batch_move.h"
#include "engine/dataset/table/record_copy.h"
#include "engine/dataset/table/table.h"

namespace adl {
namespace {

using bench::TBenchDataSet;
using bench::TEngine;

constexpr int CopyRows = 100000;

std::string CopyText(int row, char tag) {
  std::string text(30, tag);
  const std::string digits = std::to_string(row);
  text.replace(0, digits.size(), digits);
  return text;
}

void Fill(TBenchDataSet& dataSet) {
  TADLDatabase& database = *dataSet.Database();
  database.StartTransaction();
  rtl::TField* k = dataSet.FieldByName(u"K");
  rtl::TField* a = dataSet.FieldByName(u"A");
  rtl::TField* b = dataSet.FieldByName(u"B");
  rtl::TField* d = dataSet.FieldByName(u"D");
  for (int row = 1; row <= CopyRows; ++row) {
    dataSet.Append();
    k->SetAsInteger(row);
    a->SetAsAnsiString(CopyText(row, 'a'));
    b->SetAsAnsiString(CopyText(row, 'b'));
    d->SetAsFloat(row * 0.5);
    dataSet.Post();
  }
  database.Commit(false);
}

// SQLite's t1 filled once; each run copies it into an empty table.
class TSQLiteCopy {
public:
  TSQLiteCopy() {
    sqlite3_open(":memory:", &FDb);
    Exec("CREATE TABLE t1 (K INTEGER PRIMARY KEY, A VARCHAR(30), B VARCHAR(30), D DOUBLE)");
    Exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(FDb, "INSERT INTO t1 VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    for (int row = 1; row <= CopyRows; ++row) {
      const std::string a = CopyText(row, 'a');
      const std::string b = CopyText(row, 'b');
      sqlite3_bind_int(insert, 1, row);
      sqlite3_bind_text(insert, 2, a.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, b.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 4, row * 0.5);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec("COMMIT");
  }
  ~TSQLiteCopy() { sqlite3_close(FDb); }
  TSQLiteCopy(const TSQLiteCopy&) = delete;
  TSQLiteCopy& operator=(const TSQLiteCopy&) = delete;

  // Into a new empty table of its own, as the engine's side copies.
  void Run() {
    const std::string table = "t2_" + std::to_string(++FRuns);
    Exec("BEGIN");
    Exec(("CREATE TABLE " + table + " (K INTEGER PRIMARY KEY, A VARCHAR(30), B VARCHAR(30), D DOUBLE)").c_str());
    Exec(("INSERT INTO " + table + " SELECT * FROM t1").c_str());
    Exec("COMMIT");
  }

private:
  void Exec(const char* sql) { sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr); }
  sqlite3* FDb = nullptr;
  int FRuns = 0;
};

// Each run copies into an empty table of its own name (the few runs'
// tables stay until the engine stops).
std::u16string RunTableName(const char16_t* prefix, int run) {
  std::u16string name = prefix;
  for (char c : std::to_string(run)) name += static_cast<char16_t>(c);
  return name;
}

void BM_CopyDataSetRecords(benchmark::State& state) {
  TEngine engine;
  TBenchDataSet source(u"CopySource");
  source.Open();
  Fill(source);
  TSQLiteCopy sqlite;
  int run = 0;
  std::u16string log;
  bench::RunAgainstSQLite(
      state, CopyRows,
      [&] {
        TBenchDataSet destination(RunTableName(u"CopyTarget", ++run));
        destination.Open();
        TADLDatabase& database = *destination.Database();
        database.StartTransaction();
        CopyDataSetRecords(source, destination, true, tbopCopy, true, nullptr, log);
        database.Commit(false);
      },
      [&] { sqlite.Run(); });
  if (!log.empty()) state.SkipWithError("the copy logged errors");
}
BENCHMARK(BM_CopyDataSetRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BatchMoveAppend(benchmark::State& state) {
  TEngine engine;
  TBenchDataSet source(u"MoveSource");
  source.Open();
  Fill(source);
  TSQLiteCopy sqlite;
  int run = 0;
  int64_t moved = 0;
  bench::RunAgainstSQLite(
      state, CopyRows,
      [&] {
        const std::u16string name = RunTableName(u"MoveTarget", ++run);
        TBenchDataSet(name).Open();  // creates the empty table
        TADLTable destination(nullptr);
        destination.SetInMemory(true);
        destination.SetTableName(name);
        TADLBatchMove move(nullptr);
        move.SetSource(&source);
        move.SetDestination(&destination);
        move.SetCommitCount(1000);
        move.Execute();
        moved = move.MovedCount();
      },
      [&] { sqlite.Run(); });
  if (moved != CopyRows) state.SkipWithError("the batch move lost records");
}
BENCHMARK(BM_BatchMoveAppend)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace adl
