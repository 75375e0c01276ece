// The B-tree index beside SQLite, on the same keys and 4096-byte pages: the
// index over the page cache and an in-memory page store, one modification
// then one ApplyChanges; SQLite in memory, table t(k INTEGER, r INTEGER)
// with an index on k, prepared statements in one transaction.
//
// Insertions of 100k and 1M int32 keys (ascending, random), 100k point
// lookups, scans of 1000 consecutive keys and a full ordered scan; the
// index's pages per key beside SQLite's; a text-key variant where SQLite
// compares with the engine's own collation.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/system/core_init.h"
#include "engine/core/system/memory_manager.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/data/indexed_table.h"
#include "engine/table/system/table_init.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/text_case.h"
#include "support/fake_page_manager.h"

namespace adl {
namespace {

// Times the same key sets going into, being looked up in and being scanned from two indexes: the
// engine's B-tree over an in-memory page store and an SQLite index over an in-memory database.
// TBenchIndex and TSQLite wrap the two sides with matching Insert and scan calls, and each engine
// benchmark has an SQLite twin with the same arguments. The key order comes from a fixed seed, so
// both sides insert, probe and scan the same keys in the same order. On the engine side
// TBtreeEngine has to be alive before an index is built and until it is destroyed.
constexpr uint16_t BenchPageSize = 4096;
constexpr int32_t Session = 1;

// Keys 0 .. count-1, ascending or in a fixed random order.
std::vector<int32_t> Keys(int32_t count, bool random) {
  std::vector<int32_t> keys(static_cast<std::size_t>(count));
  std::iota(keys.begin(), keys.end(), 0);
  // The generator is built anew with the same seed on each call, so two calls with the same count
  // return the same permutation. The twins depend on this to work on equal input.
  if (random) std::shuffle(keys.begin(), keys.end(), std::mt19937(12345));
  return keys;
}

// Zero padding makes text order agree with number order for keys of up to eight digits: 42 gives
// "key00000042", which sorts before "key00000100". The result is 11 characters, 12 bytes with the
// terminator.
std::string TextKey(int32_t key) {
  char text[16];
  std::snprintf(text, sizeof(text), "key%08d", key);
  return text;
}

// A table of K (integer) and T (text) whose pages live in a fake store.
class TBtreeTable : public TADLIndexedTable {
public:
  explicit TBtreeTable(test::TFakePageManager& pages) : TADLIndexedTable(&pages) {}
  ~TBtreeTable() override { CancelChanges(); }

  static TADLFieldDefs& Fields() {
    // Built once on first use and never deleted, so the definitions are shared by all tables and
    // outlive the engine that each benchmark starts and stops. K must stay at position 0 and T at
    // position 1, because With picks the field by these numbers.
    static TADLFieldDefs* fields = [] {
      auto* defs = new TADLFieldDefs;
      TADLFieldDef* k = defs->AddCreated();
      k->SetName(u"K");
      k->SetFieldDefDataType(aftInteger, 0);
      TADLFieldDef* t = defs->AddCreated();
      t->SetName(u"T");
      t->SetFieldDefDataType(aftString, 12);
      // Offsets are computed after both fields are there; the record size and the field positions
      // used by TBenchIndex come from this layout.
      defs->RecalcFieldOffsets();
      return defs;
    }();
    return *fields;
  }
  const TADLFieldDefs* IndexFieldDefs() const override { return &Fields(); }
  uint32_t CurrentTableState() const override { return State; }
  TADLBaseRecordManager* RecordManager() const override { return nullptr; }
  uint64_t ChangeCount() const override { return 0; }

  // The number of the last applied state. Insert raises it before ApplyChanges; the final drop
  // passes State + 1 without storing it, as the table is not used afterwards.
  uint32_t State = 1;
};

// One index on K or T with the table and pages it needs. The members are built in the order
// declared and destroyed in reverse, so Pages has to stay before Table and Table before Index:
// each takes the one before it, and the table's destructor still cancels changes.
struct TBenchIndex {
  // The index never calls its manager; it only must have one.
  explicit TBenchIndex(bool text) : Index(reinterpret_cast<TADLBaseIndexManager*>(&Table), &Table) {
    TADLIndexDef def;
    def.SetName(u"I");
    def.SetColumnCount(1);
    def.GetIndexColumn(0).SetFieldName(text ? u"T" : u"K");
    Index.OpenIndex(def);
    Record.assign(static_cast<std::size_t>(TBtreeTable::Fields().GetMemoryRecordBufferSize()), 0);
    Text = text;
  }
  // The record buffer with the key set.
  const uint8_t* With(int32_t key) {
    // There is one shared Record, so the pointer returned is good only until the next call sets
    // another key. Just the indexed field is written; the other keeps the zeros from the
    // constructor.
    TADLRecordView view(Record, TBtreeTable::Fields());
    if (Text) {
      std::string text = TextKey(key);
      // The size passed counts the terminating zero: 11 characters give 12.
      view.WriteValue(*TBtreeTable::Fields().GetDef(1), text.c_str(), static_cast<int32_t>(text.size()) + 1);
    } else {
      rtl::PutLE<int32_t>(view.FieldBytes(*TBtreeTable::Fields().GetDef(0)).data(), key);
    }
    return Record.data();
  }
  // The record id comes from the position in keys, not from the key: the first key inserted gets
  // 1, whatever its value. All insertions form one modification, applied once at the end, as
  // SQLite's run in one transaction.
  void Insert(const std::vector<int32_t>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i)
      Index.InsertRecord(Session, With(keys[i]), {static_cast<int32_t>(i) + 1, 0});
    ++Table.State;
    Table.ApplyChanges(Table.State, dbstNone, 0);
  }
  TADLScanSearchCondition Condition(TADLSearchCondition condition, std::vector<uint8_t>& buffer, int32_t key) {
    With(key);
    // The key is copied out of the shared Record so that two conditions can hold different keys at
    // once. The result points into the caller's buffer, which must stay alive and unchanged while
    // the condition is in use.
    buffer = Record;
    TADLScanSearchCondition result;
    result.Condition = condition;
    result.KeyRecordBuffer = buffer.data();
    result.KeyFieldCount = 1;
    return result;
  }
  // The record ids of a scan, counted.
  int64_t Scan(const TADLScanSearchCondition& start, const TADLScanSearchCondition* end) {
    // The search info carries the position from one FindRecord call to the next. The first call
    // restarts at the start condition, later ones go on from there, and the loop ends at the first
    // call that finds nothing. A null end leaves the scan without an upper bound.
    auto info = Index.CreateSearchInfo();
    TADLRecordID recordID{};
    int64_t count = 0;
    for (bool restart = true; Index.FindRecord(Session, restart, true, start, end, nullptr, recordID, info.get());
         restart = false) {
      benchmark::DoNotOptimize(recordID);
      ++count;
    }
    return count;
  }

  test::TFakePageManager Pages{BenchPageSize, 0};
  TBtreeTable Table{Pages};
  TADLBTreeIndex Index;
  std::vector<uint8_t> Record;
  bool Text = false;
};

// The engine started around each benchmark.
struct TBtreeEngine {
  // The table engine starts after the core and stops before it. Declare this object ahead of any
  // index in a benchmark, so that the index is destroyed first.
  TBtreeEngine() {
    InitEngineCore();
    InitTableEngine();
  }
  ~TBtreeEngine() {
    DoneTableEngine();
    DoneEngineCore();
  }
};

// ---- SQLite --------------------------------------------------------------

int CompareWithEngineCollation(void*, int size1, const void* text1, int size2, const void* text2) {
  // SQLite hands over lengths and does not promise a terminating zero, so the views are built from
  // pointer and size.
  return rtl::AnsiCompareStr({static_cast<const char*>(text1), static_cast<std::size_t>(size1)},
                             {static_cast<const char*>(text2), static_cast<std::size_t>(size2)});
}

struct TSQLite {
  explicit TSQLite(bool text, bool withIndex = true) : Text(text) {
    sqlite3_open(":memory:", &Db);
    // The page size takes effect only while the database is still empty, so this has to come
    // before the first CREATE TABLE. The collation is likewise registered before the schema that
    // names it.
    Exec("PRAGMA page_size=4096");
    if (text) sqlite3_create_collation_v2(Db, "ENGINE", SQLITE_UTF8, nullptr, CompareWithEngineCollation, nullptr);
    Exec(text ? "CREATE TABLE t(k TEXT COLLATE ENGINE, r INTEGER)" : "CREATE TABLE t(k INTEGER, r INTEGER)");
    if (withIndex) Exec("CREATE INDEX i ON t(k)");
  }
  // sqlite3_close refuses to close while prepared statements remain, so callers finalize theirs
  // first.
  ~TSQLite() { sqlite3_close(Db); }
  void Exec(const char* sql) { sqlite3_exec(Db, sql, nullptr, nullptr, nullptr); }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(Db, sql, -1, &statement, nullptr);
    return statement;
  }
  void Bind(sqlite3_stmt* statement, int column, int32_t key) {
    if (Text) {
      std::string text = TextKey(key);
      // SQLITE_TRANSIENT makes SQLite copy the text, which is gone at the end of this block,
      // before the statement is stepped.
      sqlite3_bind_text(statement, column, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_int(statement, column, key);
    }
  }
  void Insert(const std::vector<int32_t>& keys) {
    sqlite3_stmt* insert = Prepare("INSERT INTO t(k, r) VALUES(?, ?)");
    Exec("BEGIN");
    for (std::size_t i = 0; i < keys.size(); ++i) {
      Bind(insert, 1, keys[i]);
      sqlite3_bind_int(insert, 2, static_cast<int>(i) + 1);
      sqlite3_step(insert);
      // A statement that has been stepped must be reset before new values can be bound to it.
      sqlite3_reset(insert);
    }
    Exec("COMMIT");
    sqlite3_finalize(insert);
  }
  int64_t PageCount() {
    sqlite3_stmt* statement = Prepare("PRAGMA page_count");
    sqlite3_step(statement);
    // Counts the pages of the whole database, table and schema included, not those of the index
    // alone.
    int64_t pages = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return pages;
  }
  // Rows a query gives for the bound keys.
  int64_t Rows(sqlite3_stmt* statement) {
    int64_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int(statement, 0));
      ++rows;
    }
    // The reset lets the caller bind new keys and run the statement again; finalizing it stays
    // with the caller.
    sqlite3_reset(statement);
    return rows;
  }

  sqlite3* Db = nullptr;
  bool Text;
};

// ---- Insertions ----------------------------------------------------------

void BM_BTreeInsert(benchmark::State& state) {
  TBtreeEngine engine;
  std::vector<int32_t> keys = Keys(static_cast<int32_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    // Building and tearing down the index are kept off the clock; what is timed is Insert,
    // including its ApplyChanges.
    state.PauseTiming();
    auto index = std::make_unique<TBenchIndex>(state.range(2) != 0);
    state.ResumeTiming();
    index->Insert(keys);
    state.PauseTiming();
    // Read before the drop below, while the index still holds its pages. For example, 250 pages
    // for 100000 keys give 2.5. Each iteration overwrites the counters, so the last one is
    // reported.
    state.counters["pages/1k keys"] = 1000.0 * index->Pages.AllocatedCount() / static_cast<double>(keys.size());
    state.counters["peak MB"] = static_cast<double>(EngineMemoryManager->MaxMemAllocated()) / 1e6;
    index->Index.DropIndex(Session, false);
    // Applies the drop; left pending, it would be cancelled by the table's destructor.
    index->Table.ApplyChanges(index->Table.State + 1, dbstNone, 0);
    index.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SQLiteInsert(benchmark::State& state) {
  std::vector<int32_t> keys = Keys(static_cast<int32_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    // Resets SQLite's high-water mark to the memory now in use. The previous iteration's databases
    // are already freed, so they do not count towards this peak.
    sqlite3_memory_highwater(1);
    auto db = std::make_unique<TSQLite>(state.range(2) != 0);
    state.ResumeTiming();
    db->Insert(keys);
    state.PauseTiming();
    // Taken before the plain table is built, whose memory would otherwise raise the peak.
    state.counters["peak MB"] = static_cast<double>(sqlite3_memory_highwater(0)) / 1e6;
    // The index's pages: the same rows in a table without the index take
    // the rest.
    TSQLite plain(state.range(2) != 0, false);
    plain.Insert(keys);
    // If the indexed database has 700 pages and the plain one 400, the index accounts for 300,
    // which is 3 per 1000 for 100000 keys.
    state.counters["pages/1k keys"] =
        1000.0 * static_cast<double>(db->PageCount() - plain.PageCount()) / static_cast<double>(keys.size());
    db.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Args: key count, random order, text keys.
BENCHMARK(BM_BTreeInsert)
    ->Args({100000, 0, 0})->Args({100000, 1, 0})->Args({1000000, 0, 0})->Args({1000000, 1, 0})
    ->Args({100000, 1, 1})->Unit(benchmark::kMillisecond)->Iterations(2);
// The argument sets match those of BM_BTreeInsert, so the results pair up line by line.
BENCHMARK(BM_SQLiteInsert)
    ->Args({100000, 0, 0})->Args({100000, 1, 0})->Args({1000000, 0, 0})->Args({1000000, 1, 0})
    ->Args({100000, 1, 1})->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- Lookups and scans -----------------------------------------------------

constexpr int32_t LookupKeys = 100000;

void BM_BTreeLookup(benchmark::State& state) {
  TBtreeEngine engine;
  bool text = state.range(0) != 0;
  TBenchIndex index(text);
  index.Insert(Keys(LookupKeys, true));
  std::vector<int32_t> probes = Keys(LookupKeys, true);
  // The probes are the insertion order reversed: the key inserted last is looked up first. Each
  // key from 0 to 99999 is present once, so a full pass must find exactly LookupKeys.
  std::reverse(probes.begin(), probes.end());
  std::vector<uint8_t> buffer;
  for (auto _ : state) {
    int64_t found = 0;
    for (int32_t key : probes) {
      TADLScanSearchCondition equal = index.Condition(scEqual, buffer, key);
      // Each probe gets a fresh search info and restarts, so no position is carried over from the
      // previous key.
      auto info = index.Index.CreateSearchInfo();
      TADLRecordID recordID{};
      found += index.Index.FindRecord(Session, true, true, equal, nullptr, nullptr, recordID, info.get());
    }
    if (found != LookupKeys) state.SkipWithError("lookups missed");
  }
  state.SetItemsProcessed(state.iterations() * LookupKeys);
  index.Index.DropIndex(Session, false);
  index.Table.ApplyChanges(index.Table.State + 1, dbstNone, 0);
}

void BM_SQLiteLookup(benchmark::State& state) {
  TSQLite db(state.range(0) != 0);
  db.Insert(Keys(LookupKeys, true));
  std::vector<int32_t> probes = Keys(LookupKeys, true);
  std::reverse(probes.begin(), probes.end());
  // Prepared once and rebound for each key, so parsing is not timed. The index does not hold r, so
  // SQLite also visits the table row, while the engine's lookup ends at the record id.
  sqlite3_stmt* select = db.Prepare("SELECT r FROM t WHERE k = ?");
  for (auto _ : state) {
    int64_t found = 0;
    for (int32_t key : probes) {
      db.Bind(select, 1, key);
      found += db.Rows(select);
    }
    if (found != LookupKeys) state.SkipWithError("lookups missed");
  }
  sqlite3_finalize(select);
  state.SetItemsProcessed(state.iterations() * LookupKeys);
}

// Argument 0 runs integer keys, 1 text keys.
BENCHMARK(BM_BTreeLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 100 scans of 1000 consecutive keys from random starts; range(0) 0: the
// whole index in key order instead.
void BM_BTreeScan(benchmark::State& state) {
  TBtreeEngine engine;
  TBenchIndex index(false);
  index.Insert(Keys(LookupKeys, true));
  // Starts run from 0 to 98999, so the highest range ends at 98999 + 999 = 99998 and each range
  // holds a full 1000 keys. The 100 ranges give 100000 rows an iteration, as many as the full
  // scan.
  std::vector<int32_t> starts = Keys(LookupKeys - 1000, true);
  std::vector<uint8_t> low, high;
  int64_t rows = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      rows += index.Scan(index.Condition(scNone, low, 0), nullptr);
      continue;
    }
    for (int i = 0; i < 100; ++i) {
      TADLScanSearchCondition from = index.Condition(scGreaterEqual, low, starts[static_cast<std::size_t>(i)]);
      // Needs its own buffer: sharing low would overwrite the key that from points to.
      TADLScanSearchCondition to = index.Condition(scLowerEqual, high, starts[static_cast<std::size_t>(i)] + 999);
      rows += index.Scan(from, &to);
    }
  }
  state.SetItemsProcessed(rows);
  index.Index.DropIndex(Session, false);
  index.Table.ApplyChanges(index.Table.State + 1, dbstNone, 0);
}

void BM_SQLiteScan(benchmark::State& state) {
  TSQLite db(false);
  db.Insert(Keys(LookupKeys, true));
  std::vector<int32_t> starts = Keys(LookupKeys - 1000, true);
  // BETWEEN includes both ends, like the engine's pair of conditions: start 5 gives keys 5 to
  // 1004, 1000 rows.
  sqlite3_stmt* range = db.Prepare("SELECT r FROM t WHERE k BETWEEN ? AND ?");
  sqlite3_stmt* all = db.Prepare("SELECT r FROM t ORDER BY k");
  int64_t rows = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      rows += db.Rows(all);
      continue;
    }
    for (int i = 0; i < 100; ++i) {
      sqlite3_bind_int(range, 1, starts[static_cast<std::size_t>(i)]);
      sqlite3_bind_int(range, 2, starts[static_cast<std::size_t>(i)] + 999);
      rows += db.Rows(range);
    }
  }
  sqlite3_finalize(range);
  sqlite3_finalize(all);
  // rows adds up over all iterations, so it is passed without multiplying by their number.
  state.SetItemsProcessed(rows);
}

BENCHMARK(BM_BTreeScan)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteScan)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
