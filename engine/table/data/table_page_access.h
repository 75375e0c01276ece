// TADLTablePageAccess: a table's page access, through its own table cache
// over the database cache of the database's page manager.
//
// Record managers and B-tree indexes reach their pages only through these
// calls; the table data object is built on it. Every operation forwards to
// the table cache with the same arguments (see TADLCache); the State passed
// for data pages is the table's TableState. Thread-safety is the cache's.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/table/cache/cache.h"

namespace adl {

class TADLTablePageAccess {
public:
  // Without a page manager there is no cache, and no page access.
  explicit TADLTablePageAccess(TADLPageManager* pageManager);
  virtual ~TADLTablePageAccess();
  TADLTablePageAccess(const TADLTablePageAccess&) = delete;
  TADLTablePageAccess& operator=(const TADLTablePageAccess&) = delete;

  TADLTableCache* Cache() const { return FCache.get(); }

  TADLPage* AddPage(int32_t sessionID, TADLDBStateType stateType, uint32_t state, bool doNotUse);
  void RemovePage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType, uint32_t state);
  void AddPages(TADLPageArray& pages, int32_t numPagesToAdd, bool consecutiveOrder, int32_t sessionID,
                TADLDBStateType stateType, uint32_t state, bool doNotUse);
  void RemovePages(const TADLPageArray& pages, int32_t sessionID, TADLDBStateType stateType, uint32_t state,
                   int32_t numPagesFromEnd);
  TADLPage* GetPage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType, uint32_t state, bool readPage,
                    bool updatePage, bool makeCopy, const TADLPageReadHint* hint = nullptr);
  void PutPage(TADLPage* page);
  // Starts fetching a page's object and the lines of its buffer the hint
  // names, when the cache lists it as shared; nothing else.
  void FetchPage(int32_t pageNo, const TADLPageReadHint& hint);
  void UpdatePage(int32_t sessionID, TADLPage* page, TADLDBStateType stateType, uint32_t state, bool makeCopy);
  // Commits the modifying session's page changes of the table cache.
  virtual void ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2);
  // Drops the modifying session's page changes of the table cache.
  virtual void CancelChanges();

  // A batch of reads on one thread under one table lock, during which
  // nothing changes the table's pages (a cursor reading ahead): the pages
  // read last stay held and GetPage hands them out again to that thread
  // without asking the cache. EndReadBatch gives them back; batches do not
  // nest.
  //
  // The batch holds each kept page once in the cache and counts what it
  // lends of it itself (no atomic step, no access stamp per read). PutPage
  // of a kept page pays back a loan while one is open, else a cache hold:
  // holders of one page are interchangeable, so the counts stay right
  // whoever gives back first. Only a page without open loans leaves the
  // batch, and at its end open loans become cache holds.
  void BeginReadBatch();
  void EndReadBatch();
  // This thread runs a read batch.
  bool InReadBatch() const { return FReadBatchThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

  // Grows whenever the table's pages may change as a session sees them
  // other than through the table's own record and index changes (changes
  // cancelled, a transaction ended, another process's commit followed): an
  // index keeps what it learnt of its pages across operations only while
  // it stays.
  uint64_t PageViewCount() const { return FPageViewCount.load(std::memory_order_acquire); }

protected:
  void NotePageViewChange() { FPageViewCount.fetch_add(1, std::memory_order_acq_rel); }
  // Told as a read batch ends, before the batch's pages go back: holds the
  // table kept from one read of the batch to the next are given back here.
  // Nothing in the base.
  virtual void ReadBatchEnding() {}
  // For a table whose pages live in a page manager of its own rather than
  // the database's (a temporary table's index pages): the cache, replaced,
  // runs over that manager alone, without a parent cache.
  void UseOwnPageManager(TADLPageManager* pageManager);

private:
  TADLTableCache& RequireCache() const;
  // The page kept by the read batch for these arguments, lent to the
  // caller; nullptr when none is.
  TADLPage* BatchPage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType, uint32_t state);
  // Keeps a page the caller holds from the cache: that hold becomes the
  // batch's, and the caller's a loan. With every slot lent out the page is
  // not kept and the caller keeps its hold.
  void KeepInBatch(TADLPage* page, int32_t sessionID, TADLDBStateType stateType, uint32_t state);

  std::unique_ptr<TADLTableCache> FCache;
  struct TBatchPage {
    TADLPage* Page = nullptr;
    // The page's number, kept here so that a search of the kept pages
    // reads no page object.
    int32_t PageNo = -1;
    int32_t SessionID = 0;
    TADLDBStateType StateType = dbstNone;
    uint32_t State = 0;
    uint32_t LastUse = 0;  // FBatchUses at its last hand-out
    int32_t Lent = 0;      // loans handed out and not paid back
  };
  // The thread of the read batch (none: no batch). Only that thread uses
  // the kept pages.
  std::atomic<std::thread::id> FReadBatchThread;
  // A new page replaces the one handed out longest ago among those without
  // open loans: the pages every
  // record meets (the page map, the index leaf) stay while the row and
  // value pages of records in no particular order come and go.
  std::array<TBatchPage, 6> FBatchPages;
  uint32_t FBatchUses = 0;
  std::atomic<uint64_t> FPageViewCount{0};
};

}  // namespace adl
