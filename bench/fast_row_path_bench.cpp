// The fast row path of temporary result tables against SQLite's TEMP
// tables (in memory), 100k rows shaped like the program's entry list: an
// integer key, two 60-character texts, a date and two memos of about 300
// bytes.
//   Append      typed appends through TADLRowAppender / a prepared INSERT
//               in one transaction (target: at most 0.3 x).
//   ReadViews   every field of every record read in place through
//               TADLRecordReader / stepping SELECT * with every column
//               (target: at most 0.5 x).
//   BulkIndex   the index on an 80-character text built once from the
//               sorted keys after the fill / CREATE INDEX (target: 0.5 x).
//   RecNo       10k random SetRecNo + GetRecNo along the key index of the
//               filled table ("us_per_op", target: at most 5).
// "vs_sqlite" is engine time / SQLite time; "allocs_per_row" counts the
// engine memory manager's allocations of the timed fill per row.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/against_sqlite.h"
#include "bench/indexed_records.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/system/memory_manager.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/cursor/record_reader.h"
#include "engine/storage/cursor/row_appender.h"
#include "engine/storage/session/local_session.h"
#include "engine/storage/temporary/temporary_table_data.h"
#include "support/test_storage.h"

namespace adl {
namespace {

// Each benchmark starts the engine through a TFastPathEngine, opens a TResultTable on its session
// and fills it from TRowTexts, the generator SQLiteFill also uses. The engine object has to be
// declared before the table: locals are destroyed in reverse order, so the cursor closes while the
// session is still connected. The comparisons with SQLite report manual time, which keeps setup
// and teardown out of the figure. A failed check is remembered and reported only after the timed
// loop.
constexpr int32_t FastPathRows = 100000;
constexpr int32_t TextSize = 60;
constexpr int32_t MemoSize = 300;
constexpr int32_t LongTextSize = 80;

// Row i's texts, written into the caller's buffers: the same bytes for
// both engines, made as cheaply for each.
struct TRowTexts {
  char Name[TextSize];
  char Title[TextSize];
  char Memo[MemoSize];
  char Note[MemoSize];
  char Long[LongTextSize];
  void Fill(int32_t i) {
    char digits[16];
    // The remainder is below 1000003 and padded with zeros, so n is 8: for i = 127 the product
    // 1005713 leaves 5710, written as 00005710. Keys are distinct because 7919 and 1000003 share
    // no factor and there are fewer than 1000003 rows. The product has to fit 32 bits, which holds
    // up to i = 271181.
    const int n = std::snprintf(digits, sizeof digits, "%08d", (i * 7919) % 1000003);
    // Fills size bytes and lays the digits over the first eight, without a terminator, so users of
    // these buffers have to pass the length.
    auto put = [&](char* text, int32_t size, char fill) {
      std::memset(text, fill, static_cast<std::size_t>(size));
      std::memcpy(text, digits, static_cast<std::size_t>(n));
    };
    put(Name, TextSize, 'n');
    put(Title, TextSize, 't');
    put(Memo, MemoSize - i % 17, 'm');
    put(Note, MemoSize - i % 13, 'o');
    // The long text leads with a shared prefix, as names of a list do.
    std::memset(Long, 'L', LongTextSize);
    // The digits take positions 40 to 47, so two long texts agree in their first 40 characters and
    // a comparison has to go past them. LongTextSize must therefore be at least 48.
    std::memcpy(Long + 40, digits, static_cast<std::size_t>(n));
  }
  // Must keep the formula Fill uses, since the bytes past this length may be left from an earlier
  // row. Row 20 gives 300 - 3 = 297 here and 300 - 7 = 293 for the note.
  int32_t MemoLength(int32_t i) const { return MemoSize - i % 17; }
  int32_t NoteLength(int32_t i) const { return MemoSize - i % 13; }
};

// The values are the positions at which TResultTable adds its fields, so both orders change
// together. SQLite's column numbers are the same, its bind numbers one higher.
enum : int32_t { fKey, fName, fTitle, fDay, fMemo, fNote, fLong };

// A temporary table of the entry shape open on a local cursor of a
// temporary session; withLongText adds the 80-character column and its
// index, byKey the index on the key.
class TResultTable {
public:
  TResultTable(TADLLocalSession& session, bool byKey, bool withLongText) {
    FCursor.SetSession(&session);
    FCursor.SetTableName(u"");
    FCursor.Flags().Temporary = true;
    TADLFieldDefs fields;
    test::AddField(fields, u"Key", aftInteger);
    test::AddField(fields, u"Name", aftString, TextSize);
    test::AddField(fields, u"Title", aftString, TextSize);
    test::AddField(fields, u"Day", aftDate);
    test::AddField(fields, u"Memo", aftMemo);
    test::AddField(fields, u"Note", aftMemo);
    if (withLongText) test::AddField(fields, u"Long", aftString, LongTextSize);
    TADLIndexDefs indexes;
    if (byKey) test::AddIndex(indexes, u"ByKey", {u"Key"});
    if (withLongText) test::AddIndex(indexes, u"ByLong", {u"Long"});
    TADLConstraintDefs constraints;
    FCursor.CreateTable(&fields, &indexes, &constraints);
    FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    FBuffer = FCursor.AllocateRecordBuffer();
    FCursor.SetCurrentRecordBuffer(FBuffer);
  }
  // The buffer belongs to this object and is handed back after the table is closed, while the
  // cursor that allocated it still exists.
  ~TResultTable() {
    FCursor.CloseTable();
    FCursor.FreeRecordBuffer(FBuffer);
  }
  TADLLocalCursor& Cursor() { return FCursor; }
  // The cast to a reference throws std::bad_cast if the table data is of another kind.
  TADLTemporaryTableData& Table() { return dynamic_cast<TADLTemporaryTableData&>(*FCursor.TableData()); }

  // withLongText must match the constructor's argument, as the field fLong exists only then. The
  // appender lives for this one call, so its construction and destruction count in a timed fill.
  void Fill(bool withLongText) {
    TADLRowAppender appender(FCursor);
    TRowTexts texts;
    for (int32_t i = 0; i < FastPathRows; ++i) {
      texts.Fill(i);
      appender.SetInteger(fKey, (i * 7919) % 1000003);
      appender.SetText(fName, {texts.Name, TextSize});
      appender.SetText(fTitle, {texts.Title, TextSize});
      appender.SetDateTime(fDay, 40000 + i % 3000);
      appender.SetText(fMemo, {texts.Memo, static_cast<std::size_t>(texts.MemoLength(i))});
      appender.SetText(fNote, {texts.Note, static_cast<std::size_t>(texts.NoteLength(i))});
      if (withLongText) appender.SetText(fLong, {texts.Long, LongTextSize});
      appender.Post();
    }
  }

private:
  TADLLocalCursor FCursor;
  uint8_t* FBuffer = nullptr;
};

struct TFastPathEngine {
  // Declared before Session, so the engine starts first and shuts down last; the destructor's body
  // disconnects the session before either member is destroyed.
  bench::TStorageEngine Engine;
  TADLLocalSession Session;
  TFastPathEngine() {
    Session.SetTemporary(true);
    Session.SetConnected(true);
  }
  ~TFastPathEngine() { Session.SetConnected(false); }
};

sqlite3* OpenResultSQLite() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
  return db;
}

// Creates t itself, so SQLiteDrop has to run before the next call on the same connection;
// otherwise the new rows would join the old ones. A caller that times this also times the creation
// and the commit.
void SQLiteFill(sqlite3* db, bool withLongText) {
  sqlite3_exec(db,
               withLongText ? "CREATE TEMP TABLE t(k INTEGER, n VARCHAR(60), ti VARCHAR(60), d DATE, m TEXT, o TEXT,"
                              " l VARCHAR(80))"
                            : "CREATE TEMP TABLE t(k INTEGER, n VARCHAR(60), ti VARCHAR(60), d DATE, m TEXT, o TEXT)",
               nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     withLongText ? "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?)" : "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)",
                     -1, &insert, nullptr);
  TRowTexts texts;
  for (int32_t i = 0; i < FastPathRows; ++i) {
    texts.Fill(i);
    sqlite3_bind_int(insert, 1, (i * 7919) % 1000003);
    // SQLITE_STATIC makes SQLite read the buffers without copying them, so they must not change
    // before sqlite3_step returns. The next pass refills them and binds every column afresh before
    // stepping again.
    sqlite3_bind_text(insert, 2, texts.Name, TextSize, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, texts.Title, TextSize, SQLITE_STATIC);
    sqlite3_bind_double(insert, 4, 40000 + i % 3000);
    sqlite3_bind_text(insert, 5, texts.Memo, texts.MemoLength(i), SQLITE_STATIC);
    sqlite3_bind_text(insert, 6, texts.Note, texts.NoteLength(i), SQLITE_STATIC);
    if (withLongText) sqlite3_bind_text(insert, 7, texts.Long, LongTextSize, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void SQLiteDrop(sqlite3* db) { sqlite3_exec(db, "DROP TABLE t", nullptr, nullptr, nullptr); }

// A running total, so only the difference between two calls is of use. Reallocations count like
// new blocks; frees are left out.
int64_t EngineAllocations() {
  return EngineMemoryManager->GetMemCallCount() + EngineMemoryManager->AllocMemCallCount() +
         EngineMemoryManager->ReallocMemCallCount();
}

void BM_FastRowPathAppend(benchmark::State& state) {
  TFastPathEngine engine;
  sqlite3* db = OpenResultSQLite();
  int64_t allocations = 0;
  double engineSeconds = 0;
  double sqliteSeconds = 0;
  for (auto _ : state) {
    {
      // The inner block destroys the table before SQLite's turn, so each iteration fills a new,
      // empty one. Its creation is outside both the time and the allocation count.
      TResultTable table(engine.Session, false, false);
      const int64_t before = EngineAllocations();
      const double seconds = bench::SecondsOf([&] { table.Fill(false); });
      allocations += EngineAllocations() - before;
      engineSeconds += seconds;
      state.SetIterationTime(seconds);
    }
    sqliteSeconds += bench::SecondsOf([&] { SQLiteFill(db, false); });
    SQLiteDrop(db);
  }
  sqlite3_close(db);
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["sqlite_ms"] = sqliteSeconds * 1000 / iterations;
  state.counters["vs_sqlite"] = engineSeconds / sqliteSeconds;
  // For example, 250000 allocations over 5 iterations give 250000 / 5 / 100000 = 0.5 per row.
  state.counters["allocs_per_row"] = static_cast<double>(allocations) / iterations / FastPathRows;
  state.SetItemsProcessed(state.iterations() * FastPathRows);
}
BENCHMARK(BM_FastRowPathAppend)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

void BM_FastRowPathReadViews(benchmark::State& state) {
  TFastPathEngine engine;
  TResultTable table(engine.Session, false, false);
  table.Fill(false);
  sqlite3* db = OpenResultSQLite();
  SQLiteFill(db, false);
  sqlite3_stmt* select = nullptr;
  // Prepared after the fill, as the statement can only be compiled once t exists.
  sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &select, nullptr);
  TADLLocalCursor& cursor = table.Cursor();
  TADLRecordReader reader(cursor);
  std::vector<uint8_t> blob;
  const char* failure = nullptr;
  bench::RunAgainstSQLite(
      state, FastPathRows,
      [&] {
        int64_t check = 0;
        int64_t rows = 0;
        cursor.InternalFirst();
        while (cursor.GetRecordBuffer(grmNext) == grrOK) {
          check += reader.Integer(fKey);
          check += reader.FieldBytes(fName).size() + reader.FieldBytes(fTitle).size();
          check += static_cast<int64_t>(reader.DateTime(fDay));
          for (int32_t memo : {fMemo, fNote}) {
            const TADLBLOBRef ref = reader.BLOB(memo);
            // An empty view with a size above 0 means the bytes cannot be read in place, so they
            // are fetched into blob, which is reused between records. A memo of size 0 takes
            // neither branch, so no first byte is read from it.
            if (ref.Bytes.empty() && ref.Size > 0) {
              reader.ReadBLOB(memo, blob);
              check += blob[0];
            } else if (ref.Size > 0) {
              check += ref.Bytes[0];
            }
          }
          ++rows;
        }
        if (rows != FastPathRows) failure = "records lost";
        benchmark::DoNotOptimize(check);
      },
      [&] {
        int64_t check = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
          check += sqlite3_column_int(select, 0);
          check += sqlite3_column_bytes(select, 1) + sqlite3_column_bytes(select, 2);
          check += static_cast<int64_t>(sqlite3_column_double(select, 3));
          check += sqlite3_column_text(select, 4)[0] + sqlite3_column_text(select, 5)[0];
        }
        // Rewinds the statement, so that the next run steps from the first row again.
        sqlite3_reset(select);
        benchmark::DoNotOptimize(check);
      });
  sqlite3_finalize(select);
  sqlite3_close(db);
  if (failure != nullptr) state.SkipWithError(failure);
}
BENCHMARK(BM_FastRowPathReadViews)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FastRowPathBulkIndex(benchmark::State& state) {
  TFastPathEngine engine;
  sqlite3* db = OpenResultSQLite();
  double engineSeconds = 0;
  double sqliteSeconds = 0;
  for (auto _ : state) {
    {
      TResultTable table(engine.Session, false, true);
      table.Fill(true);
      table.Cursor().SetIndexName(u"ByLong");
      // Only the build is timed; creating and filling the table are not.
      const double seconds = bench::SecondsOf([&] { table.Table().BuildPendingIndexes(0); });
      engineSeconds += seconds;
      state.SetIterationTime(seconds);
    }
    SQLiteFill(db, true);
    sqliteSeconds += bench::SecondsOf([&] { sqlite3_exec(db, "CREATE INDEX temp.tl ON t(l)", nullptr, nullptr, nullptr); });
    // Dropping t removes its index too, so the next iteration can create tl under the same name.
    SQLiteDrop(db);
  }
  sqlite3_close(db);
  state.counters["sqlite_ms"] = sqliteSeconds * 1000 / static_cast<double>(state.iterations());
  state.counters["vs_sqlite"] = engineSeconds / sqliteSeconds;
  state.SetItemsProcessed(state.iterations() * FastPathRows);
}
BENCHMARK(BM_FastRowPathBulkIndex)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FastRowPathRandomRecNo(benchmark::State& state) {
  constexpr int32_t Moves = 10000;
  TFastPathEngine engine;
  TResultTable table(engine.Session, true, false);
  table.Fill(false);
  TADLLocalCursor& cursor = table.Cursor();
  cursor.SetIndexName(u"ByKey");
  cursor.InternalFirst();
  // Reading one record here keeps that cost out of the timed loop.
  cursor.GetRecordBuffer(grmNext);  // builds the index
  std::mt19937 random(11);
  std::vector<int64_t> targets(Moves);
  // Record numbers run from 1 to 100000, hence the + 1: a random 250000 becomes 50001. The fixed
  // seed gives the same targets in each run, and a target may occur more than once.
  for (int64_t& target : targets) target = static_cast<int64_t>(random() % FastPathRows) + 1;
  const char* failure = nullptr;
  for (auto _ : state) {
    for (int64_t target : targets) {
      cursor.SetRecNo(target);
      if (cursor.GetRecNo() != target) failure = "record numbers differ";
    }
  }
  if (failure != nullptr) state.SkipWithError(failure);
  // The library multiplies the value by the iterations, divides by the seconds and inverts the
  // result, which leaves microseconds per move. 100 iterations in 2 s give 0.01 * 100 / 2 = 0.5,
  // inverted 2.
  state.counters["us_per_op"] = benchmark::Counter(static_cast<double>(Moves) * 1e-6,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * Moves);
}
BENCHMARK(BM_FastRowPathRandomRecNo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
