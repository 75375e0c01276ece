// A disk table's value pages, PFS pages and page map from any bytes: four
// 256-byte pages, the map's stream form and a value reference. Reading a
// value or a varchar field, deleting it, navigating rows and adding data
// must stay inside the pages and fail only with the engine's errors.
#include <vector>

#include "engine/core/meta/field_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/storage/record/table_page_maps_manager.h"
#include "engine/storage/record/value_storage.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/table_pages.h"
#include "tests/support/fake_disk_table.h"

namespace fuzz {

namespace {

constexpr int32_t Session = 1;
constexpr std::size_t PageSize = 256;
constexpr int32_t StoredPages = 4;

}  // namespace

int FuzzValuePages(const uint8_t* data, std::size_t size) {
  StartFuzzTableEngine();
  TFuzzInput input(data, size);
  const uint8_t flags = input.Byte();
  adl::test::TFakePageManager pm(PageSize, 21);
  StoreInputPages(pm, input, StoredPages, PageSize);
  adl::test::TFakeDiskTable table(&pm);
  adl::TADLTablePageMapsManager maps(&table, 10);
  LoadPageMap(maps, input, StoredPages);
  adl::TADLDiskValueStorage values(table, maps, u"F");
  values.SetRepair((flags & 0x80) != 0);

  adl::TADLFieldDefs defs;
  adl::TADLFieldDef* field = defs.AddCreated();
  field->SetFieldDefDataType((flags & 0x10) != 0 ? adl::bftWideVarchar : adl::bftVarchar, 40);
  field->SetBLOBCompressionAlgorithm(static_cast<adl::TADLCompressionAlgorithm>(flags % 4));
  defs.RecalcFieldOffsets();
  std::vector<uint8_t> record(static_cast<std::size_t>(defs.RecordBufferLayout().RecordBufferSize), 0);
  std::vector<uint8_t> row(64, 0);
  const adl::TADLValueReference reference{input.Byte() % (StoredPages + 1) - 1, input.Number<uint16_t>()};
  reference.WriteTo(row, static_cast<std::size_t>(field->DiskOffset()));
  const adl::TADLRecordView view(record, defs);

  adl::TADLValueHeader header;
  Try([&] { values.ReadValue(Session, reference, header, true); });
  Try([&] { values.ReadValue(Session, reference, header, false); });
  Try([&] { values.ReadFieldValue(Session, 0, view, row); });
  Try([&] { values.DeleteFieldValue(Session, *field, row); });
  Try([&] { maps.GetLastRowBeginPageNo(Session); });
  Try([&] { maps.GetPriorRowBeginPageNo(Session, input.Byte()); });
  Try([&] { maps.GetNextRowBeginPageNo(Session, maps.GetFirstRowBeginPageNo(Session)); });
  Try([&] { maps.GetRecordIDByRecNo(Session, input.Byte()); });
  Try([&] { maps.GetRecNoByRecordID(Session, {input.Byte(), 0}); });
  const std::span<const uint8_t> text = input.Take(39);
  std::copy(text.begin(), text.end(), view.FieldBytes(*field).begin());
  Try([&] { values.WriteFieldValue(Session, *field, view, row); });
  Try([&] { maps.Empty(Session); });
  Try([&] { table.Pages.CancelChanges(); });
  return 0;
}

}  // namespace fuzz
