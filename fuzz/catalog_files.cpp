// The catalogue files of a disk database read from any bytes: a fresh
// database whose system directory or table list pages (from their start
// page on, headers included) and table-list header are replaced by the
// input. Loading must refuse damage with the engine's errors: looping or
// cut chains, bad compression, counts larger than the bytes present, state
// addresses outside the state pages.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/system/files.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/storage/catalog/table_list_file.h"
#include "engine/storage/internal/system_directory.h"
#include "engine/storage/page/disk_page_manager.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/code_page.h"

namespace fuzz {

int FuzzCatalogFiles(const uint8_t* data, std::size_t size) {
  StartFuzzTableEngine();
  TFuzzInput input(data, size);
  const bool tableList = (input.Byte() & 1) != 0;
  adl::TADLTLHeader header;
  header.TableCount = input.Number<uint32_t>();
  header.State = input.Number<uint32_t>();
  header.StatePageCount = input.Number<uint32_t>();
  std::span<const uint8_t> pages = input.Rest();

  const std::u16string name = adl::ADLGetTempFileName();
  try {
    adl::TADLDiskPageManager pm(adl::TADLLockParams{});
    pm.CreateAndOpenDatabase("", name, 4, 512, 4, true);
    adl::TADLSystemDirectory directory(&pm);
    directory.CreateDirectory();
    adl::TADLTableListFile list(&pm);
    const int32_t start = tableList ? list.CreateFile() : adl::SystemDirectoryPageNo;
    pm.WriteTLHeader(header);
    if (!pages.empty())
      pm.WriteFileBuffer(pages.data(), static_cast<int64_t>(pages.size()), pm.GetPageOffset(start), 0);
    if (tableList) {
      adl::TADLTableListFile loaded(&pm);
      loaded.OpenFile(start);
      loaded.Load();
      adl::TADLWideStringList names;
      loaded.GetTablesList(names);
      Try([&] { loaded.GetTablesInfo(true); });
      Try([&] { loaded.TableExists(u"T"); });
    } else {
      adl::TADLSystemDirectory loaded(&pm);
      loaded.LoadDirectory();
      (void)loaded.GetFileFirstPageNo(adl::dbftTablesList);
    }
    pm.CloseDatabase();
  } catch (const rtl::Exception&) {
  }
  std::remove(rtl::WideToUtf8(name).c_str());
  return 0;
}

}  // namespace fuzz
