// TADLDatabaseFreeSpaceManager: which pages of a disk database are in use,
// kept in three kinds of bitmap pages inside the file.
//
// Geometry: PagePerPFSPage = PageDataSize x 8; PagePerExt = PagePerPFSPage x
// ExtentPageCount pages form a region. Every page whose number is a
// multiple of PagePerPFSPage is a PFS page (one bit per page from itself
// on: in use); region r's pages r x PagePerExt + 1 and + 2 are its GAM page
// (one bit per extent: some page in use) and SGAM page (every page in use).
// Bit b is bit b mod 8 of data byte b div 8.
//
// Free pages are reused before the file grows: the lowest free page of the
// lowest extent whose SGAM bit is clear. Freeing the last pages shrinks
// TotalPageCount. Map pages are taken through the page cache as session -3
// and written by ApplyChanges at the end of each public operation, under the
// page manager's free-space lock, the header last; a failed write leaves the
// map and the header in the file and in memory as they were.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/sync/wait_timing.h"
#include "engine/storage/file/database_header.h"

namespace adl {

class TADLDiskPageManager;
class TADLPage;
class TADLPageArray;

class TADLDatabaseFreeSpaceManager {
public:
  TADLDatabaseFreeSpaceManager(TADLDiskPageManager* aPageManager, const TADLLockParams& aLockParams);
  ~TADLDatabaseFreeSpaceManager();
  TADLDatabaseFreeSpaceManager(const TADLDatabaseFreeSpaceManager&) = delete;
  TADLDatabaseFreeSpaceManager& operator=(const TADLDatabaseFreeSpaceManager&) = delete;

  TADLFSMHeader& Header() { return FHeader; }
  const TADLLockParams& LockParams() const { return FLockParams; }
  int32_t PagePerPFSPage() const { return FPagePerPFSPage; }
  int32_t PagePerExt() const { return FPagePerExt; }

  // Lays out the map of a new database: pages 0 to 2.
  void CreateFreeSpaceManager();
  int32_t GetPage();
  void FreePage(int32_t pageNo);
  // Appends numPagesToAdd page numbers; with consecutiveOrder all from the end.
  void GetPages(TADLPageArray& pages, uint32_t numPagesToAdd, bool consecutiveOrder);
  // Gives back the last numPagesFromEnd numbers (all when 0), last first.
  void FreePages(const TADLPageArray& pages, uint32_t numPagesFromEnd);

  bool IsFSMPage(int32_t pageNo) const;
  // Whether the map marks the page in use, read straight from the file.
  bool IsPageMarkedInFile(int32_t pageNo);
  // Calls visit(pageNo, marked) for each page that is not a map page, from
  // firstPageNo up to endPageNo, each of which must begin inside the file,
  // until visit answers false. The bitmaps are read straight from the file in
  // blocks of many map regions, not a read a page.
  void VisitPageMarksInFile(int32_t firstPageNo, int32_t endPageNo,
                            const std::function<bool(int32_t pageNo, bool marked)>& visit);
  // The map as stored agrees with the header: FreePageCount counts the
  // clear PFS bits of non-map pages below TotalPageCount, and every GAM and
  // SGAM bit is what the extent's PFS bits say. Reads the map pages.
  void CheckInvariants();

private:
  enum TMapKind { mkPFS, mkGAM, mkSGAM };
  struct THeld {
    TADLPage* Page = nullptr;
    uint8_t* Data = nullptr;
    bool Changed = false;  // a private page of session -3
  };

  void GetPFSPosition(int32_t pageNo, int32_t& pfsPageNo, int32_t& bitNo) const;
  void GetGAMPosition(int32_t pageNo, int32_t& gamPageNo, int32_t& bitNo) const;
  // Holds map page pageNo as the page of its kind.
  uint8_t* LoadFSMPage(int32_t pageNo, TMapKind kind, bool readPage, bool updatePage);
  // The held page of the kind when it is pageNo, else pageNo taken anew:
  // for reading, for change, or made new with a zeroed data area.
  uint8_t* ReadFSMPage(int32_t pageNo, TMapKind kind);
  uint8_t* ChangeFSMPage(int32_t pageNo, TMapKind kind);
  uint8_t* NewFSMPage(int32_t pageNo, TMapKind kind);
  void ReleaseFSMPages();
  int32_t AllocatePage();
  int32_t AppendPage();
  void ReleasePage(int32_t pageNo);
  void TruncateFreeTail();
  void AllocatePages(TADLPageArray& pages, uint32_t count, bool consecutiveOrder);
  void ReleasePages(const TADLPageArray& pages, uint32_t numPagesFromEnd);
  // The frame of the public operations: lock, run, apply or cancel, unlock.
  template <typename Operation>
  void RunLocked(const int32_t (&codes)[5], Operation operation);
  [[noreturn]] void RaiseBitNo(int32_t code, int64_t bitNo) const;

  TADLDiskPageManager* LPageManager;
  TADLLockParams FLockParams;
  TADLFSMHeader FHeader;
  THeld FHeld[3];
  int32_t FPagePerExt = 0;
  int32_t FPagePerPFSPage = 0;
  int32_t FPFSCount = 0;
  int32_t FGAMCount = 0;
  uint16_t FExtentPageCount = 0;
};

}  // namespace adl
