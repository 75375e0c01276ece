// The reader/writer lock and the memory manager sit on the path of every
// page, record buffer and value the engine touches.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/system/core_init.h"
#include "engine/core/system/memory_manager.h"
#include "engine/core/sync/read_write_lock.h"

namespace {

using namespace adl;

void BM_ReadLockUnlock(benchmark::State& state) {
  static TADLReadWriteThreadSyncByCriticalSections lock;
  for (auto _ : state) {
    lock.WaitAndLockForRead();
    lock.Unlock();
  }
}
BENCHMARK(BM_ReadLockUnlock)->Threads(1)->Threads(4);

void BM_WriteLockUnlock(benchmark::State& state) {
  static TADLReadWriteThreadSyncByCriticalSections lock;
  for (auto _ : state) {
    lock.WaitAndLockForWrite();
    lock.Unlock();
  }
}
BENCHMARK(BM_WriteLockUnlock)->Threads(1)->Threads(4);

void BM_PlainLockUnlock(benchmark::State& state) {
  TADLReadWriteThreadSyncBySingleCriticalSection lock;
  for (auto _ : state) {
    lock.WaitAndLockForWrite();
    lock.Unlock();
  }
}
BENCHMARK(BM_PlainLockUnlock);

// Sizes from each allocator band: small, mid (a page), large, huge.
void BM_GetMemFree(benchmark::State& state) {
  InitEngineCore();
  const auto size = static_cast<int64_t>(state.range(0));
  for (auto _ : state) {
    void* p = EngineMemoryManager->GetMem(size);
    static_cast<volatile char*>(p)[0] = 1;
    EngineMemoryManager->FreeAndNilMem(p);
  }
  DoneEngineCore();
}
BENCHMARK(BM_GetMemFree)->Arg(64)->Arg(4096)->Arg(262144)->Arg(2 << 20);

// The bare C heap at the same sizes, for the guard and statistics overhead.
void BM_MallocFree(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    void* p = std::malloc(size);
    static_cast<volatile char*>(p)[0] = 1;
    std::free(p);
  }
}
BENCHMARK(BM_MallocFree)->Arg(64)->Arg(4096)->Arg(262144)->Arg(2 << 20);

}  // namespace
