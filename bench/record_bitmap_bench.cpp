// The record bitmap: ShowRecord of 1,000,000 record ids in storage order
// (a scan collecting matching records) into a bitmap prepared for a table
// of 1,000,000 records; the time per id and the bytes the list holds per
// visible record once it has grown (its storage is exactly the slots its
// growth policy allocates). A plain vector of the same ids gives the floor
// of the machine.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/system/core_init.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/system/table_init.h"
#include "support/test_storage.h"

namespace adl {
namespace {

constexpr int32_t BitmapRecords = 1000000;

class TCountOnlyRecordManager : public test::TTestRecordManager {
public:
  TCountOnlyRecordManager() : TTestRecordManager(8) {}
  int64_t GetRecordCount() override { return BitmapRecords; }
};

void BM_RecordBitmapShowRecord(benchmark::State& state) {
  InitEngineCore();
  InitTableEngine();
  {
    test::TTestDatabaseData database;
    test::TTestTableData table(&database);
    table.SetRecordManager(std::make_unique<TCountOnlyRecordManager>());
    double slotBytes = 0;
    for (auto _ : state) {
      TADLRecordBitmap bitmap(&table);
      bitmap.SetActive(true);
      bitmap.PrepareBitmapForActivation();
      // Disk-table ids in storage order: 100 records a page.
      for (int32_t i = 0; i < BitmapRecords; ++i)
        bitmap.ShowRecord({i / 100, static_cast<uint16_t>(i % 100)});
      const TADLRecordIDArray& list = bitmap.VisibleRecords();
      slotBytes = static_cast<double>(list.AllocItemCount) * TADLRecordIDArray::ItemSize / BitmapRecords;
      benchmark::DoNotOptimize(list.Item(BitmapRecords - 1));
    }
    state.counters["ns/id"] = benchmark::Counter(static_cast<double>(state.iterations()) * BitmapRecords,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes/record"] = slotBytes;
  }
  DoneTableEngine();
  DoneEngineCore();
}
BENCHMARK(BM_RecordBitmapShowRecord)->Unit(benchmark::kMillisecond);

// The floor of the same run: appending the same ids to a plain vector,
// which pays the same first touches of fresh memory.
void BM_RecordIdVectorPushBack(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<TADLRecordID> ids;
    for (int32_t i = 0; i < BitmapRecords; ++i) ids.push_back({i / 100, static_cast<uint16_t>(i % 100)});
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["ns/id"] = benchmark::Counter(static_cast<double>(state.iterations()) * BitmapRecords,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordIdVectorPushBack)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
