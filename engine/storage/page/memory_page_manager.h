// TADLMemoryPageManager: the page store of a memory table's index pages.
//
// Every page is one zero-filled MemoryPageSize buffer from the engine memory
// manager, found by page number; an allocation bitmap says which numbers are
// in use. Pages carry no header (PageHeaderSize 0). A page object is lent
// the storage buffer itself (InitPage, InternalReadPage), so reading never
// copies; only a page holding a private buffer is copied back on write.
// Freed numbers are reused lowest first, and their buffers keep their bytes:
// nothing is given back while the manager lives. The map grows in steps of
// 50 pages; a number gets its buffer when it is first handed out, from the
// temporary storage pool when the manager has one (the buffers go back to
// it with the manager).
//
// Snapshot (SaveToStream / LoadFromStream), little-endian, back to back:
// allocated page count (4, signed), last allocated page number (4, signed),
// growth step (4, signed), page size (2), page header size (2), page count
// (4, signed), the allocation bitmap in the bit array's stored form, then
// allocated page count × page size bytes of page data, page 0 first.
//
// Thread-safety: the map, the buffer list and the counts are guarded by the
// manager's reader/writer lock; page contents by the cache and the table
// locks above.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/collections/bit_array.h"
#include "engine/core/sync/read_write_lock.h"
#include "engine/core/system/memory_manager.h"
#include "engine/table/page/page_manager.h"

namespace adl {

class TADLTemporaryStoragePool;

class TADLMemoryPageManager : public TADLPageManager {
public:
  static constexpr int32_t AllocateByDefault = 50;

  TADLMemoryPageManager();
  // Frees every page buffer without any check (or gives them to the pool);
  // see Close.
  ~TADLMemoryPageManager() override;

  // Page buffers from and back to pool, which outlives the manager; set
  // before the first page.
  void UseStoragePool(TADLTemporaryStoragePool* pool) { FStoragePool = pool; }

  // Snapshot; see above. A snapshot whose fields do not describe this
  // manager, or whose bitmap and page data run past the stream's end,
  // raises 20064 and leaves the manager as it was.
  void LoadFromStream(TADLStream& stream) override;
  // Writes with 20063 (and the bit array's own codes for the bitmap).
  void SaveToStream(TADLStream& stream) override;
  // The lowest free number, else the next after the highest handed out;
  // 20037 when the number chosen is in use.
  int32_t DirectAddPage() override;
  // Lends the page the storage buffer of its number (range error beyond).
  void InitPage(TADLPage* aPage) override;
  void InternalAddPage(TADLPage* aPage) override;
  // The buffer keeps its bytes for the next page of that number.
  void InternalRemovePage(int32_t pageNo) override;
  // 10392 for a number not in use.
  void InternalReadPage(TADLPage* aPage) override;
  // 12294 nil page, 12295 corrupted header, 10393 number not in use.
  void InternalWritePage(TADLPage* aPage) override;

  // The pages and their map as they stand, and the way back to them: a
  // memory table's rolled-back transaction gives its index pages back
  // this way. Restoring copies into the buffers in place, so pages lent a
  // buffer keep a valid one; the manager never has fewer buffers than
  // when the image was taken, as none is given back.
  struct TImage {
    TADLBitsArray Map;
    int32_t AllocatedPageCount = 0;
    int32_t LastAllocatedPageNo = 0;
    int32_t PageCount = 0;
    std::vector<uint8_t> Data;
  };
  void SaveImage(TImage& image) const;
  void RestoreImage(const TImage& image);

  void LockPages(bool exclusive) { FThreadSync.Lock(exclusive); }
  void UnlockPages() { FThreadSync.Unlock(); }

  // The owner's last step before freeing the manager: 20023 "Index pages
  // are not released" while pages are still in use.
  void Close();

  int32_t AllocatedPageCount() const;
  int32_t LastAllocatedPageNo() const;
  int32_t DataPtrCount() const;
  bool IsPageAllocated(int32_t pageNo) const;

  // The bitmap has AllocatedPageCount bits and as many set as PageCount,
  // every number in use has its buffer, and the last number handed out lies
  // inside the map.
  void CheckInvariants() const;

private:
  // Bit test without the lock; out-of-range numbers are not in use.
  bool IsAllocatedUnlocked(int32_t pageNo) const;
  // The number was handed out once and has its buffer.
  bool HasStorage(int32_t pageNo) const;
  uint8_t* StorageOf(int32_t pageNo) const;

  TADLBitsArray FAllocatedPageMap;
  int32_t FAllocatedPageCount = 0;
  int32_t FAllocateBy = AllocateByDefault;
  int32_t FLastAllocatedPageNo = 0;
  std::vector<TADLMemoryBlock> FDataPtrs;
  TADLTemporaryStoragePool* FStoragePool = nullptr;
  mutable TADLReadWriteThreadSyncByCriticalSections FThreadSync;
};

}  // namespace adl
