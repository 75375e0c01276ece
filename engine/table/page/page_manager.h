// TADLPageManager: the abstract page store of one database, and
// TADLPageController, the base of typed views on one page.
//
// The page manager owns the database's page cache (TADLDatabaseCache) and
// routes page traffic through it; the disk, memory and temporary stores
// derive from it and supply the Internal... operations. Direct... operations
// bypass the cache. The manager holds no lock of its own: the cache calls it
// under its locks, and the stores lock their storage themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "engine/table/page/page.h"

namespace adl {

class TADLStream;
class TADLPageArray;
class TADLDatabaseCache;
class TADLFileBoard;

class TADLPageManager {
public:
  // When the database cache is made: a disk store makes it at once; a
  // store whose pages go through its table's own cache (memory and
  // temporary stores) when something first asks for it, which saves every
  // small result table building and freeing a cache it never uses. It is
  // made once, whichever threads ask at the same time (a memory database's
  // store is shared).
  enum class TCacheCreation { AtStart, OnFirstUse };

  explicit TADLPageManager(TCacheCreation cacheCreation = TCacheCreation::AtStart);
  virtual ~TADLPageManager();
  TADLPageManager(const TADLPageManager&) = delete;
  TADLPageManager& operator=(const TADLPageManager&) = delete;

  uint16_t PageSize() const { return FPageSize; }
  uint16_t PageHeaderSize() const { return FPageHeaderSize; }
  uint16_t PageDataSize() const { return FPageDataSize; }
  int32_t PageCount() { return GetPageCount(); }
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value) { FExclusive = value; }
  bool ReadOnly() const { return FReadOnly; }
  bool DiskPageManager() const { return FDiskPageManager; }
  TADLDatabaseCache* Cache() const;

  // The overridable operations, in this order.
  virtual int32_t GetPageCount();
  // The page count as this process last saw it, taken without a lock: a
  // store another process grows may already hold more pages. Checks of page
  // links use it first and ask GetPageCount only when a link lies past it.
  virtual int32_t KnownPageCount();
  virtual void LoadFromStream(TADLStream& stream);
  virtual void SaveToStream(TADLStream& stream);
  // Allocates one page and returns its number; the base has none (-1).
  virtual int32_t DirectAddPage();
  // Gives a new page object its buffer and a fresh header; called for every
  // page a cache creates.
  virtual void InitPage(TADLPage* aPage);
  // Allocates count pages and appends their numbers to pages; the base asks
  // InternalAddPage once per page (consecutiveOrder unused). Pages allocated
  // before a failure stay listed.
  virtual void InternalAddPages(TADLPageArray& pages, int32_t count, bool consecutiveOrder);
  // Releases the last numPagesFromEnd pages of the list (all when 0), the
  // last first; the list is not changed.
  virtual void InternalRemovePages(const TADLPageArray& pages, int32_t numPagesFromEnd);
  virtual void InternalAddPage(TADLPage* aPage) = 0;
  virtual void InternalRemovePage(int32_t pageNo) = 0;
  virtual void InternalReadPage(TADLPage* aPage) = 0;
  virtual void InternalWritePage(TADLPage* aPage) = 0;
  virtual bool IsSystemPage(int32_t pageNo);
  // What the processes sharing the store's file tell each other (see
  // engine/table/cache/file_board.h); nullptr for stores that are not shared
  // files, or when the file has no board.
  virtual TADLFileBoard* FileBoard() const { return nullptr; }
  virtual void FlushFileBuffers();
  // 11868/11869 (read), 11870/11871 (write) for a nil page or one without
  // buffer, then the Internal... operation.
  virtual void DirectReadPage(TADLPage* aPage);
  // The pages of consecutive numbers from the first's on, in order, nullptr
  // for a number not wanted; each page is checked as DirectReadPage checks
  // it. The base reads one page at a time; a store may read the whole range
  // in one transfer.
  virtual void DirectReadPages(std::span<TADLPage* const> pages);
  virtual void DirectWritePage(TADLPage* aPage);
  // Pages of consecutive numbers, in order, each checked as DirectWritePage
  // checks it. The base writes one page at a time; a store may write them
  // at once, so that a failure may leave any of them written.
  virtual void DirectWritePages(std::span<TADLPage* const> pages);
  virtual void DirectRemovePage(int32_t pageNo);
  // A commit's writes of the calling thread, nested: a store that can be
  // left by a process dying in the middle keeps what takes the commit back
  // until the outermost end (see TADLCommitWrites). The base keeps nothing.
  virtual void BeginCommitWrites() {}
  virtual void EndCommitWrites() noexcept {}
  // What the store holds under the numbers of the pages an apply is about
  // to write, with the pages, handed over just before it writes them: a
  // store that keeps a commit's undo takes it from here instead of reading
  // it, and keeps only the bytes each write changes, for that write alone:
  // the next note ends it (an apply that fails hands an empty one). The
  // base keeps nothing.
  virtual void NoteStoredImages(std::span<const TADLStoredImage> /*images*/) {}

  // Through the database cache (see TADLCache).
  TADLPage* GetPage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType, uint32_t state, bool readPage,
                    bool updatePage, bool makeCopy);
  void PutPage(TADLPage* aPage);
  void UpdatePage(int32_t sessionID, TADLPage* page, TADLDBStateType stateType, uint32_t state, bool makeCopy);
  void ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2);
  void CancelChanges();
  void ClearCache();

protected:
  void SetPageSizes(uint16_t pageSize, uint16_t pageHeaderSize);
  // 11870 for a nil page, 11871 for one without buffer.
  static void RequirePageToWrite(const TADLPage* aPage);

  bool FDiskPageManager = false;
  int32_t FPageCount = 0;
  bool FExclusive = false;
  bool FReadOnly = false;

private:
  // The cache once made, read without a lock by those that only act on a
  // cache made already.
  TADLDatabaseCache* MadeCache() const { return FMadeCache.load(std::memory_order_acquire); }
  mutable std::once_flag FCacheOnce;
  mutable std::unique_ptr<TADLDatabaseCache> FCache;
  mutable std::atomic<TADLDatabaseCache*> FMadeCache{nullptr};
  uint16_t FPageSize = 0;
  uint16_t FPageHeaderSize = 0;
  uint16_t FPageDataSize = 0;
};

// The scope of one commit's writes; a null manager keeps nothing.
class TADLCommitWrites {
public:
  explicit TADLCommitWrites(TADLPageManager* pageManager) : LPageManager(pageManager) {
    if (LPageManager != nullptr) LPageManager->BeginCommitWrites();
  }
  ~TADLCommitWrites() {
    if (LPageManager != nullptr) LPageManager->EndCommitWrites();
  }
  TADLCommitWrites(const TADLCommitWrites&) = delete;
  TADLCommitWrites& operator=(const TADLCommitWrites&) = delete;

private:
  TADLPageManager* LPageManager;
};

// A typed view on one page (B-tree pages derive from it). Not owned.
class TADLPageController {
public:
  explicit TADLPageController(TADLPage* page) : LPage(page) {}
  virtual ~TADLPageController() = default;

  TADLPage* Page() const { return LPage; }
  void SetPage(TADLPage* value) { LPage = value; }
  int32_t PageNo() const { return LPage->PageNo(); }
  int32_t PageSize() const { return LPage->PageSize(); }
  uint8_t* PageBuffer() const { return LPage->PageBuffer(); }
  bool OwnBuffer() const { return LPage->OwnBuffer(); }
  int32_t UseCount() const { return LPage->UseCount(); }
  TADLPageManager* PageManager() const { return LPage->PageManager(); }
  void EnlargePageBuffer(int32_t newSize) { LPage->EnlargePageBuffer(newSize); }

protected:
  TADLPage* LPage;
};

}  // namespace adl
