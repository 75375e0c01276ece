// A disk table's row pages, PFS pages and page map from any bytes: four
// 256-byte pages, the map's stream form, a table of small rows or of row
// chains (an integer, a varchar, a BLOB and padding) and record ids.
// Navigating, reading, numbering, updating, deleting and adding rows must
// stay inside the pages and fail only with the engine's errors.
#include <algorithm>
#include <vector>

#include "engine/core/meta/field_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/storage/record/disk_record_manager.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/table_pages.h"
#include "tests/support/fake_disk_table.h"

namespace fuzz {

namespace {

constexpr int RecordScanSteps = 40;

adl::TADLRecordID InputRecordID(TFuzzInput& input) {
  const int32_t pageNo = input.Byte() % (InputPages + 1) - 1;
  return {pageNo, input.Number<uint16_t>()};
}

}  // namespace

int FuzzRowPages(const uint8_t* data, std::size_t size) {
  StartFuzzTableEngine();
  TFuzzInput input(data, size);
  const uint8_t flags = input.Byte();
  adl::test::TFakePageManager pm(InputPageSize, 21);
  StoreInputPages(pm, input, InputPages, InputPageSize);
  adl::test::TFakeDiskTable table(&pm);
  adl::TADLFieldDefs& defs = table.FieldDefs;
  defs.AddCreated()->SetFieldDefDataType(adl::bftSignedInt32, 0);
  defs.AddCreated()->SetFieldDefDataType(adl::bftVarchar, 20);
  defs.AddCreated()->SetFieldDefDataType(adl::bftBlob, 0);
  defs.AddCreated()->SetFieldDefDataType(adl::bftBytes, (flags & 1) != 0 ? 300 : 20);
  defs.RecalcFieldOffsets();
  const adl::TADLFieldDef& last = *defs.GetDef(defs.Count() - 1);
  adl::TADLDiskRecordManager records(defs.RecordBufferLayout().RecordBufferSize, &table,
                                     last.DiskOffset() + last.DiskDataSize());
  LoadPageMap(records.PageMaps(), input, InputPages);
  records.SetRepair((flags & 0x80) != 0);
  std::vector<uint8_t> record(static_cast<std::size_t>(defs.RecordBufferLayout().RecordBufferSize), 0);

  // Every navigation step from both ends and from a record id.
  const adl::TADLRecordID from = InputRecordID(input);
  for (const adl::TADLGetRecordMode mode : {adl::grmCurrent, adl::grmNext, adl::grmPrior}) {
    for (int start = 0; start < 3; ++start) {
      adl::TADLNavigationInfo info;
      info.SessionID = PageSession;
      info.GetRecordMode = mode;
      info.RecordID = from;
      info.RecordBuffer = record.data();
      info.FirstPosition = start == 0;
      info.LastPosition = start == 1;
      Try([&] { records.GetRecordBuffer(info); });
    }
  }
  // A bounded scan in physical order, numbering each row found.
  adl::TADLNavigationInfo scan;
  scan.SessionID = PageSession;
  scan.GetRecordMode = adl::grmNext;
  scan.RecordBuffer = record.data();
  scan.FirstPosition = true;
  for (int step = 0; step < RecordScanSteps; ++step) {
    scan.GetRecordResult = adl::grrError;
    Try([&] { records.GetRecordBuffer(scan); });
    if (scan.GetRecordResult != adl::grrOK) break;
    Try([&] { records.GetRecNoByRecordID(scan.RecordID, PageSession); });
  }
  adl::TADLRecordID id = InputRecordID(input);
  Try([&] { records.IsRecordExists(id, PageSession); });
  Try([&] { records.GetApproximateRecNo(id, PageSession); });
  Try([&] { records.GetRecordIDByRecNo(PageSession, id, input.Byte()); });

  // Changes with the last record read and a varchar from the input.
  const adl::TADLRecordView view(record, defs);
  const std::span<uint8_t> text = view.FieldBytes(*defs.GetDef(1));
  const std::span<const uint8_t> chars = input.Take(text.size() - 1);
  std::fill(text.begin(), text.end(), 0);
  std::copy(chars.begin(), chars.end(), text.begin());
  adl::TADLRecordID target = InputRecordID(input);
  Try([&] { records.UpdateRecord(record.data(), target, PageSession); });
  target = InputRecordID(input);
  Try([&] { records.DeleteRecord(target, PageSession); });
  Try([&] { records.AddRecord(record.data(), target, PageSession); });
  Try([&] { records.Empty(PageSession); });
  Try([&] { table.Pages.CancelChanges(); });
  return 0;
}

}  // namespace fuzz
