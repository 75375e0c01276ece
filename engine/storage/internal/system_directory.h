// TADLSystemDirectory: the internal file at page 3 that anchors a disk
// database. It lists where the other system files begin: items of 5 bytes
// (FirstPageNo i32, FileID u8), one after another, in the order the
// database was created with (session slots, table list, stored functions;
// formats before 5.1 lack the last). Compressible, no cache.
//
// Written once when the database is created, read at every first-session
// open. Not thread-safe: the disk database data calls it while opening.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/internal/internal_file.h"
#include "rtl/base/byte_io.h"

namespace adl {

class TADLDiskPageManager;

enum TADLDBFileType : uint8_t { dbftUnknown, dbftTablesList, dbftActiveSessionsList, dbftStoredFunctionManager };

struct TADLSystemDirectoryListItem {
  static constexpr std::size_t Size = 5;
  int32_t FirstPageNo = 0;
  TADLDBFileType FileID = dbftUnknown;

  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    writer.Write<int32_t>(FirstPageNo);
    writer.Write<uint8_t>(FileID);
  }
  void ReadFields(rtl::TByteReader& reader);
};

static_assert(rtl::StoredSizeOf<8>([](rtl::TByteWriter& w) { TADLSystemDirectoryListItem{}.WriteFields(w); }) ==
              TADLSystemDirectoryListItem::Size);

// The directory's first page, fixed for every disk database.
inline constexpr int32_t SystemDirectoryPageNo = 3;

class TADLSystemDirectory {
public:
  explicit TADLSystemDirectory(TADLDiskPageManager* pageManager);
  ~TADLSystemDirectory();

  TADLDiskPageManager* PageManager() const { return LPageManager; }
  const std::vector<TADLSystemDirectoryListItem>& FileList() const { return FFileList; }

  // An empty directory file; 30392 unless it got page 3.
  void CreateDirectory();
  // Reads the items; fewer than 2 raise 10633. Bytes after the last whole
  // item are ignored.
  void LoadDirectory();
  void SaveDirectory();
  // Appends an item in memory.
  void CreateFile(TADLDBFileType fileType, int32_t firstPageNo);
  // The first page of the first item of that type; -1 when there is none.
  int32_t GetFileFirstPageNo(TADLDBFileType fileType) const;

private:
  TADLDiskPageManager* LPageManager;
  std::unique_ptr<TADLInternalDBFile> FHandle;
  std::vector<TADLSystemDirectoryListItem> FFileList;
};

}  // namespace adl
