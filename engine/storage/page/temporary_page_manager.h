// TADLTemporaryPageManager: the page store of a temporary table's index
// pages (every query result is a temporary table).
//
// Page numbers below the in-memory page count live in an inner
// TADLMemoryPageManager; every later page is a spill page: the PageSize
// bytes of a TADLTemporaryStream (memory first, a temporary file once it
// grows past its limit) at (number - in-memory count) × PageSize. Spill
// numbers go on from the highest number handed out and are never reused;
// only numbers below the limit are reused, and only while no spill page
// exists. Spill offsets are 32-bit: a page past 2^31 - 1 bytes of spill
// area raises the integer-overflow error. Pages carry no header.
//
// Snapshot (SaveToStream / LoadFromStream), little-endian, back to back:
// the inner manager's snapshot, the allocation bitmap in the bit array's
// stored form, allocated page count (4, signed), in-memory page count (4,
// signed), page size (2), page header size (2), page count (4, signed),
// spill size (8, signed; 0 without spill stream), then that many bytes of
// spill data.
//
// Thread-safety: none of its own (its temporary table takes no locks); the
// inner manager locks itself.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/collections/bit_array.h"
#include "engine/core/stream/temporary_stream.h"
#include "engine/core/system/constants.h"
#include "engine/storage/page/memory_page_manager.h"
#include "engine/table/page/page_manager.h"

namespace adl {

class TADLTemporaryPageManager : public TADLPageManager {
public:
  // maxMemoryPageCount: page numbers below it stay in memory; the engine's
  // figure from the free memory at start unless a caller (a test) gives one.
  explicit TADLTemporaryPageManager(int32_t maxMemoryPageCount = ::adl::MaxMemoryPageCount);
  // Frees the pages, the spill stream and its file without any check; see
  // Close.
  ~TADLTemporaryPageManager() override;

  // Snapshot; see above. A snapshot whose fields do not describe this
  // manager, or whose parts run past the stream's end, raises 20066 (the
  // inner manager's part 20064) and leaves the manager as it was; the
  // stream is left after the snapshot.
  void LoadFromStream(TADLStream& stream) override;
  // Writes with 20065 (the inner part with 20063).
  void SaveToStream(TADLStream& stream) override;
  int32_t DirectAddPage() override;
  void InitPage(TADLPage* aPage) override;
  void InternalAddPage(TADLPage* aPage) override;
  void InternalRemovePage(int32_t pageNo) override;
  // 10396 for a number not in use; a spill page short in the stream raises
  // the stream's read error.
  void InternalReadPage(TADLPage* aPage) override;
  // 12292 nil page, 12293 corrupted header, 10397 number not in use.
  void InternalWritePage(TADLPage* aPage) override;

  // The owner's last step before freeing the manager: 20036 "Index pages
  // are not released" while pages are still in use; otherwise the inner
  // manager is closed and the spill stream and its file go.
  void Close();

  // In-memory page buffers from and back to pool, which outlives the
  // manager; set before the first page.
  void UseStoragePool(TADLTemporaryStoragePool* pool);

  int32_t AllocatedPageCount() const { return FAllocatedPageCount; }
  int32_t MaxMemoryPages() const { return FMaxMemoryPageCount; }
  // nullptr until the first spill page.
  TADLTemporaryStream* TempPageFile() const { return FTempPageFile.get(); }
  TADLMemoryPageManager& MemoryPageManager() const { return *FMemoryPageManager; }
  bool IsPageAllocated(int32_t pageNo) const;

  // The bitmap has AllocatedPageCount bits and as many set as PageCount,
  // the in-memory pages in use are the inner manager's, and the spill
  // stream holds every spill page number handed out.
  void CheckInvariants() const;

private:
  bool InMemory(int32_t pageNo) const { return pageNo < FMaxMemoryPageCount; }
  // The next spill number, its room in the spill stream made.
  int32_t AddSpillPage();
  // Records pageNo as in use.
  void MarkAllocated(int32_t pageNo);
  int64_t SpillOffset(int32_t pageNo) const;
  TADLTemporaryStream& SpillStream();

  TADLBitsArray FAllocatedPageMap;
  int32_t FAllocatedPageCount = 0;
  std::unique_ptr<TADLTemporaryStream> FTempPageFile;
  int32_t FMaxMemoryPageCount;
  std::unique_ptr<TADLMemoryPageManager> FMemoryPageManager;
  TADLTemporaryStoragePool* FStoragePool = nullptr;
};

}  // namespace adl
