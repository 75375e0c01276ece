// Shared pieces of the storage tests: a disk page manager over a file in a
// fresh directory.
#pragma once

#include <memory>
#include <string>

#include "engine/storage/page/disk_page_manager.h"
#include "engine/storage/space/free_space_manager.h"
#include "support/temp_dir.h"

namespace adl::test {

class TDiskDatabase {
public:
  TempDir Dir;
  std::u16string Name = Dir.File("db.adb");
  std::unique_ptr<TADLDiskPageManager> PM = std::make_unique<TADLDiskPageManager>(TADLLockParams{});

  void Create(uint16_t pageSize = 4096, uint16_t extentPageCount = 8) {
    PM->CreateAndOpenDatabase("", Name, 1, pageSize, extentPageCount, true);
  }
  // A new page manager opens the file again.
  void Reopen(bool exclusive = true, bool doNotCheckPassword = false) {
    PM = std::make_unique<TADLDiskPageManager>(TADLLockParams{});
    bool readOnly = false;
    PM->OpenDatabase("", Name, readOnly, exclusive, doNotCheckPassword);
  }
  TADLDatabaseFreeSpaceManager& FSM() { return *PM->FreeSpaceManager(); }
};

}  // namespace adl::test
