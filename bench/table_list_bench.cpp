// Loading the table list of a database with 1,000 tables: unchanged (the
// copy is kept; the load reads the 12-byte header only) and after another
// opening of the file saved it (the header's State moved on, so the whole
// list and its state map are read again).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "engine/core/system/core_init.h"
#include "engine/core/system/files.h"
#include "engine/crypto/database/services.h"
#include "engine/storage/catalog/table_list_file.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/table/system/table_init.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

constexpr int ListedTables = 1000;

struct TListDatabase {
  TListDatabase() {
    InitEngineCore();
    RegisterEngineCryptoServices();
    InitTableEngine();
    Name = ADLGetTempFileName();
    PM = std::make_unique<TADLDiskPageManager>(TADLLockParams{});
    PM->CreateAndOpenDatabase("", Name, 4, 4096, 8, true);
    Writer = std::make_unique<TADLTableListFile>(PM.get());
    Start = Writer->CreateFile();
    for (int i = 0; i < ListedTables; ++i) {
      TADLTableListItem item;
      item.TableID = i;
      const std::u16string name = u"KnowledgeTable" + rtl::Utf8ToWide(std::to_string(i));
      Writer->CreateTable(item, name, u"a comment on the table");
      Writer->SaveTableState(item, TADLTableState{});
    }
    Writer->Save();
    Reader = std::make_unique<TADLTableListFile>(PM.get());
    Reader->OpenFile(Start);
    Reader->Load();
  }
  ~TListDatabase() {
    Reader.reset();
    Writer.reset();
    PM->CloseDatabase();
    PM.reset();
    unlink(rtl::WideToUtf8(Name).c_str());
    DoneTableEngine();
    DoneEngineCore();
  }

  std::u16string Name;
  std::unique_ptr<TADLDiskPageManager> PM;
  std::unique_ptr<TADLTableListFile> Writer;
  std::unique_ptr<TADLTableListFile> Reader;
  int32_t Start = -1;
};

void BM_TableListLoadUnchanged(benchmark::State& state) {
  TListDatabase db;
  for (auto _ : state) db.Reader->Load();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableListLoadUnchanged);

void BM_TableListLoadAfterOtherSave(benchmark::State& state) {
  TListDatabase db;
  TADLTLHeader header;
  for (auto _ : state) {
    state.PauseTiming();
    // Another opening's save: the header's State moves on.
    db.PM->ReadTLHeader(header);
    ++header.State;
    db.PM->WriteTLHeader(header);
    state.ResumeTiming();
    db.Reader->Load();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableListLoadAfterOtherSave)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace adl
