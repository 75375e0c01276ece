// The disk page manager against the system: random 4 KB page reads and
// writes through the page manager next to raw pread/pwrite of the same pages
// of the same file, and allocating and freeing a million pages through the
// free-space map.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/core/system/core_init.h"
#include "engine/core/system/files.h"
#include "engine/crypto/database/services.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/storage/space/free_space_manager.h"
#include "engine/table/page/page_arrays.h"
#include "engine/table/system/table_init.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

// Times page reads, page writes and page allocation on a database created in a temporary file. The
// fixture takes a set of pages, writes each one once and then opens the same file a second time,
// so the page manager and the raw calls work on the same pages. Every benchmark builds its own
// fixture before its timing loop, which keeps the setup out of the measured time. The fixed random
// seed gives the read and write runs the same sequence of page picks.
constexpr int32_t BenchPageCount = 4096;

struct TPageStoreDatabase {
  TPageStoreDatabase() {
    InitEngineCore();
    RegisterEngineCryptoServices();
    InitTableEngine();
    Name = ADLGetTempFileName();
    PM = std::make_unique<TADLDiskPageManager>(TADLLockParams{});
    PM->CreateAndOpenDatabase("", Name, 1, 4096, 8, true);
    PM->FreeSpaceManager()->GetPages(Pages, BenchPageCount, true);
    Page = std::make_unique<TADLPage>(PM.get(), nullptr);
    PM->InitPage(Page.get());
    // Each page is stored once before any timing, so a random read finds a page that has been
    // written.
    for (int32_t i = 0; i < Pages.Count(); ++i) {
      Page->SetPageNo(Pages.GetItem(i));
      PM->DirectWritePage(Page.get());
    }
    Fd = open(rtl::WideToUtf8(Name).c_str(), O_RDWR);
  }
  // The page was built on the page manager, so it goes first; the file is unlinked only after the
  // manager is gone, and the engine parts close in the reverse order of their start.
  ~TPageStoreDatabase() {
    close(Fd);
    Page.reset();
    PM.reset();
    unlink(rtl::WideToUtf8(Name).c_str());
    DoneTableEngine();
    DoneEngineCore();
  }
  // Picks an index from 0 to 4095 and looks the page number up, as the numbers handed out need not
  // be consecutive. 4096 divides the generator's 2^32 values evenly, so no page is favoured.
  int32_t RandomPage() { return Pages.GetItem(static_cast<int32_t>(Random() % BenchPageCount)); }

  std::u16string Name;
  std::unique_ptr<TADLDiskPageManager> PM;
  std::unique_ptr<TADLPage> Page;
  TADLPageArray Pages;
  std::mt19937 Random{1};
  int Fd = -1;
};

void BM_DiskPageManagerRandomRead(benchmark::State& state) {
  TPageStoreDatabase db;
  for (auto _ : state) {
    db.Page->SetPageNo(db.RandomPage());
    db.PM->DirectReadPage(db.Page.get());
  }
}
BENCHMARK(BM_DiskPageManagerRandomRead);

void BM_RawPreadRandomRead(benchmark::State& state) {
  TPageStoreDatabase db;
  std::vector<uint8_t> buffer(4096);
  for (auto _ : state) {
    // The random pick and the offset lookup are inside the timed loop, so this figure is slightly
    // more than the bare system call.
    benchmark::DoNotOptimize(pread(db.Fd, buffer.data(), 4096, db.PM->GetPageOffset(db.RandomPage())));
  }
}
BENCHMARK(BM_RawPreadRandomRead);

void BM_DiskPageManagerRandomWrite(benchmark::State& state) {
  TPageStoreDatabase db;
  for (auto _ : state) {
    db.Page->SetPageNo(db.RandomPage());
    db.PM->DirectWritePage(db.Page.get());
  }
}
BENCHMARK(BM_DiskPageManagerRandomWrite);

void BM_RawPwriteRandomWrite(benchmark::State& state) {
  TPageStoreDatabase db;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pwrite(db.Fd, db.Page->PageBuffer(), 4096, db.PM->GetPageOffset(db.RandomPage())));
  }
}
BENCHMARK(BM_RawPwriteRandomWrite);

// One million pages taken one by one (reusing freed ones first) and given back.
void BM_FreeSpaceAllocateAndFreeMillionPages(benchmark::State& state) {
  TPageStoreDatabase db;
  for (auto _ : state) {
    TADLPageArray pages;
    db.PM->FreeSpaceManager()->GetPages(pages, 1000000, false);
    db.PM->FreeSpaceManager()->FreePages(pages, 0);
  }
}
// One iteration only: a second one would find the million pages that the first had just freed.
BENCHMARK(BM_FreeSpaceAllocateAndFreeMillionPages)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
