// The disk record manager over an in-memory page store of 4096-byte pages
// through a real table cache: 100,000 inserts of 200-byte stored rows, each
// with a 100-character varchar (changes applied every 1000 rows), then a
// physical scan of the table reading every row with its varchar.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/meta/field_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/system/core_init.h"
#include "engine/storage/record/disk_record_manager.h"
#include "engine/table/system/table_init.h"
#include "rtl/base/little_endian.h"
#include "support/fake_disk_table.h"
#include "support/fake_page_manager.h"

namespace adl {
namespace {

constexpr int32_t ManagerRows = 100000;
constexpr int32_t ManagerSession = 1;

struct TManagedTable {
  TManagedTable() : Table(&Manager) {
    Table.FieldDefs.AddCreated()->SetFieldDefDataType(bftSignedInt32, 0);
    Table.FieldDefs.AddCreated()->SetFieldDefDataType(bftVarchar, 100);
    // Fills the row up to the 200 bytes that are passed to the record manager below as its stored
    // size.
    Table.FieldDefs.AddCreated()->SetFieldDefDataType(bftBytes, 189);  // 1 + 4 + 6 + 189 = 200 stored bytes
    // Must follow the last field and precede the constructor call below, which reads the record
    // buffer size from this layout.
    Table.FieldDefs.RecalcFieldOffsets();
    Records = std::make_unique<TADLDiskRecordManager>(Table.FieldDefs.RecordBufferLayout().RecordBufferSize, &Table,
                                                      200);
  }
  std::vector<uint8_t> NewRecord() const {
    return std::vector<uint8_t>(static_cast<std::size_t>(Table.FieldDefs.RecordBufferLayout().RecordBufferSize), 0);
  }
  void Insert(int32_t count) {
    std::vector<uint8_t> record = NewRecord();
    // The view writes straight into record, which is reused for every row: only the first two
    // fields change and the third stays zero.
    const TADLRecordView view(record, Table.FieldDefs);
    for (int32_t row = 0; row < count; ++row) {
      rtl::WriteLE<int32_t>(view.FieldBytes(*Table.FieldDefs.GetDef(0)), 0, row);
      std::string text = std::to_string(row);
      // Digits padded to exactly 100 characters, so each varchar has full length yet differs by
      // row: row 42 gives "42" and 98 times 'v'.
      text.resize(100, 'v');
      std::copy(text.begin(), text.end(), view.FieldBytes(*Table.FieldDefs.GetDef(1)).begin());
      TADLRecordID id;
      Records->AddRecord(record.data(), id, ManagerSession);
      // Applies after rows 999, 1999 and so on. The call after the loop covers a remainder when
      // count is no multiple of 1000.
      if (row % 1000 == 999) Table.Pages.ApplyChanges(1, dbstNone, 0);
    }
    Table.Pages.ApplyChanges(1, dbstNone, 0);
  }

  // Declaration order matters: Table is constructed with the address of Manager and Records with
  // that of Table, so destruction in reverse order drops each user before what it points to.
  test::TFakePageManager Manager{4096, 21};
  test::TFakeDiskTable Table;
  std::unique_ptr<TADLDiskRecordManager> Records;
};

void BM_DiskRecordInsert100kRows(benchmark::State& state) {
  InitEngineCore();
  InitTableEngine();
  for (auto _ : state) {
    // A new table for each iteration, so its construction and destruction are part of the measured
    // time.
    TManagedTable table;
    table.Insert(ManagerRows);
    state.counters["pages"] = table.Manager.AllocatedCount();
  }
  state.SetItemsProcessed(state.iterations() * ManagerRows);
  DoneTableEngine();
  DoneEngineCore();
}
BENCHMARK(BM_DiskRecordInsert100kRows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DiskRecordPhysicalScan100kRows(benchmark::State& state) {
  InitEngineCore();
  InitTableEngine();
  {
    // The enclosing block destroys the table before the engine is shut down below.
    TManagedTable table;
    table.Insert(ManagerRows);
    std::vector<uint8_t> record = table.NewRecord();
    for (auto _ : state) {
      TADLNavigationInfo info;
      info.SessionID = ManagerSession;
      info.GetRecordMode = grmNext;
      info.RecordBuffer = record.data();
      // Each pass starts again with a new info. The loop never changes it, relying on
      // GetRecordBuffer to carry the position forward.
      info.FirstPosition = true;
      int64_t rows = 0;
      for (table.Records->GetRecordBuffer(info); info.GetRecordResult == grrOK; table.Records->GetRecordBuffer(info))
        ++rows;
      // The scan loop stops at any result but grrOK, so the count tells a full scan from one that
      // ended early.
      if (rows != ManagerRows) state.SkipWithError("scan missed rows");
    }
    state.SetItemsProcessed(state.iterations() * ManagerRows);
  }
  DoneTableEngine();
  DoneEngineCore();
}
BENCHMARK(BM_DiskRecordPhysicalScan100kRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
