// A database file opened from any bytes: the header search, the header and
// free-space header checks and the length fix must refuse damage with the
// engine's errors. When the file opens, pages are taken and given back
// through the free-space map, whatever its bitmaps say.
#include <cstdio>
#include <string>

#include "engine/core/system/files.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/storage/space/free_space_manager.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/code_page.h"

namespace fuzz {

int FuzzDatabaseOpen(const uint8_t* data, std::size_t size) {
  StartFuzzTableEngine();
  const std::u16string name = adl::ADLGetTempFileName();
  const std::string path = rtl::WideToUtf8(name);
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  try {
    adl::TADLDiskPageManager pm(adl::TADLLockParams{});
    bool readOnly = false;
    pm.OpenDatabase("", name, readOnly, true, true);
    adl::TADLDatabaseFreeSpaceManager& fsm = *pm.FreeSpaceManager();
    for (int i = 0; i < 4; ++i) {
      const int32_t page = fsm.GetPage();
      if (i % 2 == 1) fsm.FreePage(page);
    }
    pm.CloseDatabase();
  } catch (const rtl::Exception&) {
  }
  std::remove(path.c_str());
  return 0;
}

}  // namespace fuzz
