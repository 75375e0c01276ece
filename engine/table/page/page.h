// TADLPage: one page of a database held in memory, and the kinds of page
// content (TADLDBStateType) that say which state counter stamps a cached copy.
//
// A page belongs to the cache that made it (nil for a scratch page) and to
// the page manager below that cache. Its buffer is PageSize bytes from the
// engine memory manager (owned), or a buffer the page manager lends
// (memory pages); B-tree splits may enlarge an owned buffer beyond PageSize.
//
// Thread-safety: the use count and the last access time may be read and
// changed from any thread; everything else is guarded by the cache that
// lists the page, and the content by the page lock while the cache copies or
// re-reads it. A page that has been dropped from its lists while holders
// remain is marked deleted; the hold that goes last frees it (Release).
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/sync/read_write_lock.h"
#include "engine/table/page/page_header.h"

namespace adl {

class TADLPageManager;
class TADLCache;
class TADLSortedPageArray;

enum TADLDBStateType : uint8_t {
  dbstNone,
  dbstAll,
  dbstFreeSpaceManager,
  dbstData,
  dbstTableMetaData,
  dbstTableMostUpdatedData,
  dbstTableLockFile,
  dbstRow,
  dbstIndex,
  dbstTablePFS,
  dbstVarchar,
  dbstBLOB,
};

// The pages a reader will soon want after one the cache has to read: a
// cache that misses a page asks for them and reads them with it in one
// transfer of the store.
class TADLPagesAhead {
public:
  // The pages from pageNo + 1 up that belong with pageNo, as the state type
  // each is read under (the first entry for pageNo + 1), dbstNone for a
  // page between them that does not; possibly none. Called without any
  // lock of the cache held.
  virtual void PagesAfter(int32_t pageNo, std::vector<TADLDBStateType>& stateTypes) const = 0;

protected:
  ~TADLPagesAhead() = default;
};

// The lines of a page's buffer a reader is about to read: the first one
// (the header) always, the one holding byte Offset when Offset is above 0,
// and those of the page's last TailBytes bytes. A cache that finds the page
// starts fetching them at once, beside its look at the page object, so that
// their misses overlap instead of following one another. Ahead, when set,
// names the pages to read along with a page the cache does not hold.
struct TADLPageReadHint {
  int32_t Offset = 0;
  int32_t TailBytes = 0;
  const TADLPagesAhead* Ahead = nullptr;

  // Starts fetching those lines of a page buffer of pageSize bytes at
  // address buffer (which may be stale: a fetch reads nothing).
  void Fetch(uintptr_t buffer, int32_t pageSize) const;
};

class alignas(64) TADLPage {
public:
  // Raises 11867 for a nil page manager.
  TADLPage(TADLPageManager* aPageManager, TADLCache* aCache);
  ~TADLPage();
  TADLPage(const TADLPage&) = delete;
  TADLPage& operator=(const TADLPage&) = delete;

  int32_t PageNo() const { return FPageNo; }
  void SetPageNo(int32_t value) { FPageNo = value; }
  uint8_t* PageBuffer() const { return FPageBuffer; }
  // Takes a buffer of bufferSize (at least PageSize) bytes; the page frees
  // it only when ownBuffer is set.
  void SetPageBuffer(uint8_t* buffer, bool ownBuffer, int32_t bufferSize);
  bool OwnBuffer() const { return FOwnBuffer; }
  // The whole buffer (PageSize bytes, more after EnlargePageBuffer); empty
  // without a buffer.
  std::span<uint8_t> Buffer() const { return {FPageBuffer, FPageBuffer ? static_cast<std::size_t>(FBufferSize) : 0}; }
  std::span<uint8_t> PageData() const { return Buffer().subspan(FPageBuffer ? FPageHeaderSize : 0); }
  int32_t PageDataSize() const { return FPageSize - FPageHeaderSize; }
  int32_t PageSize() const { return FPageSize; }
  int32_t PageHeaderSize() const { return FPageHeaderSize; }
  TADLDiskPageHeader PageHeader() const { return ReadDiskPageHeader(Buffer()); }
  void SetPageHeader(const TADLDiskPageHeader& header) { WriteDiskPageHeader(Buffer(), header); }

  TADLPageManager* PageManager() const { return LPageManager; }
  // The cache that made the page. A table's shared pages move between its
  // cache and the database cache with their list, which Parent names.
  TADLCache* Cache() const { return LCache; }
  // Read without the cache's locks by a holder giving the page back.
  TADLSortedPageArray* Parent() const { return LParent.load(std::memory_order_relaxed); }
  void SetParent(TADLSortedPageArray* value) { LParent.store(value, std::memory_order_relaxed); }
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool value) { FUpdated = value; }
  int32_t SessionID() const { return FSessionID; }
  void SetSessionID(int32_t value) { FSessionID = value; }
  uint32_t State() const { return FState; }
  void SetState(uint32_t value) { FState = value; }
  TADLDBStateType StateType() const { return FStateType; }
  void SetStateType(TADLDBStateType value) { FStateType = value; }
  // The count of its cache's applies when a shared page got its stamp, and
  // whether the stamp was the state the last apply left for its kind; the
  // cache brings the stamp forward from there (TADLStampHistory).
  uint64_t StampEpoch() const { return FStampEpoch; }
  void SetStampEpoch(uint64_t value) { FStampEpoch = value; }
  bool StampFollows() const { return FStampFollows; }
  void SetStampFollows(bool value) { FStampFollows = value; }
  int32_t TableID() const { return FTableID; }
  void SetTableID(int32_t value) { FTableID = value; }
  uint32_t LastAccessTime() const { return FLastAccessTime.load(std::memory_order_relaxed); }
  void SetLastAccessTime(uint32_t value) { FLastAccessTime.store(value, std::memory_order_relaxed); }

  // Holders. The deleted mark shares one atomic word with the count, so
  // that exactly one of the last Release and MarkDeleted sees the page
  // unheld and deleted.
  int32_t UseCount() const { return static_cast<int32_t>(FUseState.load() & ~DeletedBit); }
  void SetUseCount(int32_t value);
  bool Deleted() const { return (FUseState.load() & DeletedBit) != 0; }
  void Acquire() { FUseState.fetch_add(1); }
  // Lowers the count when above 0; true when this dropped the last hold of
  // a deleted page, which the caller then frees.
  bool Release();
  // Marks the page deleted; true when nobody holds it, so the caller frees
  // it now (otherwise the last Release does). A page the lists name is
  // deleted and unheld only between these two calls, so exactly one frees it.
  bool MarkDeleted();

  // A zero-filled owned buffer of PageSize bytes with a fresh header, from
  // the pool of page buffers.
  void AllocPageBuffer();
  // Frees an owned buffer (zeroed first while encryption is in use); a lent
  // one is only forgotten.
  void FreeAndNilPageBuffer();
  void ClearPageBuffer();
  // Grows the buffer to newSize >= PageSize (20039 below it, 20038 without a
  // buffer); a lent buffer is replaced by an owned copy.
  void EnlargePageBuffer(int32_t newSize);

  void Lock() { FThreadSync.WaitAndLockForWrite(); }
  void Unlock() { FThreadSync.Unlock(); }
  // For TADLThreadSyncGuard.
  TADLReadWriteThreadSync& ThreadSync() { return FThreadSync; }

  // No buffer, or a header-carrying page without the signature. Pages of a
  // store without page headers, and B-tree pages that are not system pages,
  // carry none and are never corrupted.
  bool IsHeaderCorrupted() const;

  // A page is listed at most once, and private pages carry a session.
  void CheckInvariants() const;

private:
  static constexpr uint32_t DeletedBit = 0x80000000u;

  // What a cache lookup and a read of the page touch comes first, within
  // the one cache line the alignment gives: a read over pages in no
  // particular order then misses once per page object, not three times.
  int32_t FPageNo = -1;
  uint64_t FStampEpoch = 0;
  std::atomic<uint32_t> FUseState{0};
  uint8_t* FPageBuffer = nullptr;
  int32_t FBufferSize = 0;
  int32_t FPageHeaderSize;
  int32_t FPageSize;
  uint32_t FState = 0;
  std::atomic<uint32_t> FLastAccessTime;
  int32_t FSessionID = -1;
  std::atomic<TADLSortedPageArray*> LParent{nullptr};
  int32_t FTableID = -1;
  TADLDBStateType FStateType = dbstData;
  bool FOwnBuffer = true;
  bool FUpdated = false;
  bool FStampFollows = false;
  TADLPageManager* LPageManager;
  TADLCache* LCache;
  TADLReadWriteThreadSyncBySingleCriticalSection FThreadSync;
};

// A page an apply is about to write, beside what the store holds under its
// number.
struct TADLStoredImage {
  const TADLPage* Image;
  const TADLPage* Page;
};

}  // namespace adl
