// The page cache: a hit on a cached shared page (compare with
// BM_ReadLockUnlock of the same run), applying 1000 private pages, and the
// memory a cached page holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>

#include "engine/core/system/core_init.h"
#include "engine/core/system/memory_manager.h"
#include "engine/table/data/table_page_access.h"
#include "engine/table/system/table_init.h"
#include "support/fake_page_manager.h"

namespace adl {
namespace {

// Measures the page cache over a fake page manager in three ways: the cost of a hit, the cost of
// applying changed pages, and the heap growth per page. In all three, every page obtained with
// GetPage goes back through PutPage before the next one is asked for. The hit benchmark runs on
// several threads over one shared cache, which thread 0 builds before the loop and destroys after
// it. Caches are always destroyed before the engine is shut down.
constexpr int32_t CachePageSize = 4096;

struct TCachedPages {
  explicit TCachedPages(int32_t count) : Table(&Manager) {
    for (int32_t pageNo = 0; pageNo < count; ++pageNo)
      Table.PutPage(Table.GetPage(1, pageNo, dbstData, 0, true, false, false));
  }
  // Must stay declared before Table, which is constructed with its address and is destroyed first.
  test::TFakePageManager Manager{CachePageSize, 0};
  TADLTablePageAccess Table;
};

std::unique_ptr<TCachedPages> SharedPages;
int64_t AllocationsAtStart = 0;

int64_t Allocations() { return EngineMemoryManager->GetMemCallCount() + EngineMemoryManager->AllocMemCallCount(); }

void BM_CacheGetPutSharedPage(benchmark::State& state) {
  // The benchmark library holds all threads at the start of the loop until each has arrived, so
  // the others do not touch SharedPages before thread 0 has filled it.
  if (state.thread_index() == 0) {
    InitEngineCore();
    InitTableEngine();
    SharedPages = std::make_unique<TCachedPages>(64);
    AllocationsAtStart = Allocations();
  }
  // Each thread keeps to the page of its own index, 0 to 3 with four threads, well inside the 64
  // cached ones.
  int32_t pageNo = static_cast<int32_t>(state.thread_index());
  for (auto _ : state) {
    TADLPage* page = SharedPages->Table.GetPage(2, pageNo, dbstData, 0, true, false, false);
    benchmark::DoNotOptimize(page->PageBuffer());
    SharedPages->Table.PutPage(page);
  }
  // The iteration count is per thread, hence the product: 4 threads of 1,000 iterations are 4,000
  // hits. Only thread 0 sets the counter, because the library adds up the values of all threads.
  if (state.thread_index() == 0) {
    // Every thread's hits, counted once the loop has ended for all of them.
    state.counters["allocations/hit"] =
        static_cast<double>(Allocations() - AllocationsAtStart) /
        static_cast<double>(state.iterations() * state.threads());
    SharedPages.reset();
    DoneTableEngine();
    DoneEngineCore();
  }
}
BENCHMARK(BM_CacheGetPutSharedPage)->Threads(1)->Threads(4);

void BM_CacheApply1000PrivatePages(benchmark::State& state) {
  InitEngineCore();
  InitTableEngine();
  {
    // The inner block ends the cache's life before the engine shuts down below.
    TCachedPages pages(1000);
    // Follows the state last applied: round one gets its pages with 0 and applies 1, round two
    // gets them with 1 and applies 2.
    uint32_t tableState = 0;
    for (auto _ : state) {
      for (int32_t pageNo = 0; pageNo < 1000; ++pageNo) {
        TADLPage* page = pages.Table.GetPage(1, pageNo, dbstData, tableState, true, true, true);
        page->PageBuffer()[100] = static_cast<uint8_t>(tableState);
        pages.Table.PutPage(page);
      }
      pages.Table.ApplyChanges(tableState + 1, dbstNone, 0);
      ++tableState;
    }
    state.SetItemsProcessed(state.iterations() * 1000);
  }
  DoneTableEngine();
  DoneEngineCore();
}
BENCHMARK(BM_CacheApply1000PrivatePages)->Unit(benchmark::kMillisecond);

// Heap bytes per cached 4096-byte page: buffer, page object, list slot.
void BM_CacheMemoryPerPage(benchmark::State& state) {
  InitEngineCore();
  InitTableEngine();
  constexpr int32_t Count = 10000;
  double perPage = 0;
  for (auto _ : state) {
    test::TFakePageManager manager(CachePageSize, 0);
    TADLTablePageAccess table(&manager);
    // Taken after the manager and the table exist, so the difference covers only what caching the
    // pages adds. Growth of 45,000,000 bytes over 10,000 pages would be reported as 4,500.
    std::size_t before = mallinfo2().uordblks;
    for (int32_t pageNo = 0; pageNo < Count; ++pageNo)
      table.PutPage(table.GetPage(1, pageNo, dbstData, 0, false, false, false));
    perPage = static_cast<double>(mallinfo2().uordblks - before) / Count;
  }
  state.counters["bytes/page"] = perPage;
  DoneTableEngine();
  DoneEngineCore();
}
BENCHMARK(BM_CacheMemoryPerPage)->Iterations(1);

}  // namespace
}  // namespace adl
