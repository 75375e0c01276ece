// A dataset filter evaluated per record, as a filtered scan runs it: the
// condition a = 5 AND b LIKE 'x%' AND c + 1 > 10 parsed once and bound to a
// cursor, then AssignCursorBuffer and GetResult for each of a million
// record buffers; against SQLite's prepared SELECT count(*) FROM t WHERE
// the same condition over an in-memory table of the same rows. The engine's
// run also counts the allocations it makes per row (engine memory manager
// and heap), which must be none.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_tables.h"
#include "engine/core/system/core_init.h"
#include "engine/core/system/memory_manager.h"
#include "engine/expr/expression/expression.h"

namespace {

std::atomic<int64_t> HeapAllocations{0};

}  // namespace

// Counts every heap allocation of the benchmark program. The compiler takes
// the replaced pair for a mismatch of new and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  HeapAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// The non-throwing form (std::stable_partition's buffer) too: otherwise the
// runtime's own allocation would come back through the free above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  HeapAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

using namespace adl;

constexpr int32_t FilterRows = 1000000;
constexpr const char16_t* FilterText = u"a = 5 AND b LIKE 'x%' AND c + 1 > 10";
constexpr const char* SQLiteQuery = "SELECT count(*) FROM t WHERE a = 5 AND b LIKE 'x%' AND c + 1 > 10";

// Row i: a cycles through 0 .. 9, b starts with 'x' in every other row of a
// cycle of three, c cycles through 0 .. 19; about 3 % of the rows match.
int32_t RowA(int32_t i) { return i % 10; }
std::string RowB(int32_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%06d", i % 3 == 0 ? 'y' : 'x', i % 1000000);
  return text;
}
int32_t RowC(int32_t i) { return i % 20; }

void BM_FilterPerRow(benchmark::State& state) {
  InitEngineCore();
  {
    bench::TBenchRecordTable table(
        {{u"a", aftInteger, 0}, {u"b", aftString, 10}, {u"c", aftInteger, 0}}, FilterRows,
        [](int32_t i, std::vector<TADLVariant>& values) {
          values[0].SetAsInteger(RowA(i));
          values[1].SetAsString(RowB(i));
          values[2].SetAsInteger(RowC(i));
        });
    TADLExpression filter(&table.Session(), nullptr);
    filter.ParseForFilter(table.Cursor(), FilterText, false, false);
    filter.AssignCursor(table.Cursor());
    int64_t matches = 0;
    int64_t rows = 0;
    int64_t allocations = 0;
    for (auto _ : state) {
      const int64_t heapBefore = HeapAllocations.load(std::memory_order_relaxed);
      const int64_t engineBefore = EngineMemoryManager->GetMemCallCount();
      for (int32_t i = 0; i < FilterRows; ++i) {
        filter.AssignCursorBuffer(table.Row(i));
        matches += filter.GetResult();
      }
      allocations += HeapAllocations.load(std::memory_order_relaxed) - heapBefore +
                     EngineMemoryManager->GetMemCallCount() - engineBefore;
      rows += FilterRows;
    }
    state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
    state.counters["allocs/row"] = static_cast<double>(allocations) / static_cast<double>(rows);
    state.SetItemsProcessed(rows);
  }
  DoneEngineCore();
}
BENCHMARK(BM_FilterPerRow)->Unit(benchmark::kMillisecond);

void BM_SQLiteFilterCount(benchmark::State& state) {
  bench::TBenchSQLiteTable table("CREATE TABLE t(a INTEGER, b TEXT, c INTEGER)", "INSERT INTO t VALUES (?, ?, ?)",
                                 FilterRows, [](sqlite3_stmt* insert, int32_t i) {
                                   const std::string b = RowB(i);
                                   sqlite3_bind_int(insert, 1, RowA(i));
                                   sqlite3_bind_text(insert, 2, b.c_str(), -1, SQLITE_TRANSIENT);
                                   sqlite3_bind_int(insert, 3, RowC(i));
                                 });
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(table.Db(), SQLiteQuery, -1, &query, nullptr);
  int64_t matches = 0;
  for (auto _ : state) {
    sqlite3_step(query);
    matches += sqlite3_column_int64(query, 0);
    sqlite3_reset(query);
  }
  sqlite3_finalize(query);
  state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * FilterRows);
}
BENCHMARK(BM_SQLiteFilterCount)->Unit(benchmark::kMillisecond);

}  // namespace
