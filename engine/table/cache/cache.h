// The two-level page cache: TADLCache, its database form (one per page
// manager) and its table form (one per table, over the database cache).
//
// A cache keeps shared pages, which every session reads, and while one
// session modifies through it, that session's private pages: the pages it
// changed, the numbers it allocated and the numbers it removed. Nothing a
// modifying session does reaches storage or other sessions before
// ApplyChanges; CancelChanges throws it away. Cached pages carry the stamp of
// the state counter they were read under, so that stale copies are read
// again. An apply visits only the pages it writes or frees: the stamps of
// the others move forward through the cache's stamp history when a page is
// looked up (see stamp_history.h), which costs a commit nothing per cached
// page. Another process's commits move them forward the same way
// (FollowOtherCommits) when the file's board names every page those commits
// changed (file_board.h); otherwise every page cached before them is read
// again, as its stamp no longer matches.
//
// Locks: "SharedSync" guards the shared pages, "ActiveSync" the private
// lists; ActiveSync is always taken before SharedSync, and a table cache's
// SharedSync before its parent's. The list of private pages changes only
// under ActiveSync (write) and a plain mutex of its own, taken last and
// briefly: the modifying session, which asks for its own pages again and
// again, looks them up under that mutex alone. Readers that find a current page take only
// SharedSync for reading, and raise the page's use count before they let go
// of it, so the cache-manager thread never frees a page being handed out.
// Writers of one cache are serialised by the callers (table locks); the
// cache only refuses a second modifying session (11828). ApplyChanges and
// CancelChanges run when every page of the cache has been given back.
//
// Every page handed out (GetPage, AddPage, AddPages) is given back with
// PutPage. A page dropped from the lists while still held is freed by its
// last PutPage.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/sync/read_write_lock.h"
#include "engine/table/cache/page_number_set.h"
#include "engine/table/cache/shared_page_sync.h"
#include "engine/table/cache/stamp_history.h"
#include "engine/table/page/page.h"
#include "engine/table/page/page_arrays.h"

namespace adl {

class TADLPageManager;

class TADLCache {
public:
  explicit TADLCache(TADLPageManager* pageManager);
  virtual ~TADLCache();
  TADLCache(const TADLCache&) = delete;
  TADLCache& operator=(const TADLCache&) = delete;

  virtual const char* ClassName() const { return "TADLCache"; }
  TADLPageManager* PageManager() const { return LPageManager; }
  TADLCache* ParentCache() const { return LParentCache; }
  int32_t ActiveSessionID() const { return FActiveSessionID.load(); }
  // Modifications are numbered in the order they start, uniquely in the
  // process: the one ActiveSessionID runs (the last one when idle), the one
  // before it, and the last one ApplyChanges completed. While a session's
  // modification runs, or once it was applied and no other one started but
  // the session's own next, its pages are as the session left them (another
  // process's commits aside, which the table's state shows).
  uint64_t Modification() const { return FModification.load(std::memory_order_relaxed); }
  uint64_t PreviousModification() const { return FPreviousModification.load(std::memory_order_relaxed); }
  uint64_t AppliedModification() const { return FAppliedModification.load(std::memory_order_relaxed); }

  // The page factory: a page of this cache's manager, initialised by the
  // manager (InitPage), stamped, listed as belonging to `list` (private
  // unless it is the shared list).
  virtual TADLPage* CreatePage(int32_t pageNo, TADLDBStateType stateType, TADLSortedPageArray* list, uint32_t state);

  // A page with its use count raised. readPage: the content comes from
  // storage when not cached or stale; updatePage: the caller is the
  // modifying session and wants a private page; makeCopy: the shared copy
  // stays as it was. makeCopy without updatePage, or session -1, raise 11801.
  // A hint names the lines the caller reads next: a shared page found in the
  // list has them fetched while its page object is looked at; a shared page
  // read from storage is read with the pages the hint's Ahead names.
  TADLPage* GetPage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType, uint32_t state, bool readPage,
                    bool updatePage, bool makeCopy, const TADLPageReadHint* hint = nullptr);
  void PutPage(TADLPage* page);
  // Starts fetching the shared page's object and the lines the hint names,
  // when it is listed and no writer is in; holds nothing.
  void FetchSharedPage(int32_t pageNo, const TADLPageReadHint& hint);
  // Turns a page already held into a private page of the modifying session.
  void UpdatePage(int32_t sessionID, TADLPage* page, TADLDBStateType stateType, uint32_t state, bool makeCopy);
  // A new private page: a number removed in this modification once nobody
  // holds its page any more, else one from the page manager. A table cache
  // over a file takes numbers from the store in growing batches once the
  // modification has added a page; ApplyChanges and CancelChanges give the
  // unused ones back, so a modification never ends holding any.
  TADLPage* AddPage(int32_t sessionID, TADLDBStateType stateType, uint32_t state, bool doNotUse);
  // numPagesToAdd new private pages; their numbers are appended to pages.
  void AddPages(TADLPageArray& pages, int32_t numPagesToAdd, bool consecutiveOrder, int32_t sessionID,
                TADLDBStateType stateType, uint32_t state, bool doNotUse);
  // 11807 for a number already removed in this modification.
  void RemovePage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType, uint32_t state);
  // The last numPagesFromEnd numbers of pages (all when 0); 11846 when one
  // is already removed.
  void RemovePages(const TADLPageArray& pages, int32_t sessionID, TADLDBStateType stateType, uint32_t state,
                   int32_t numPagesFromEnd);
  // Writes each private page once, in page order, runs of adjacent numbers
  // (up to MaxWriteRun) with one write, moves the other pages' stamps
  // forward (pages of the recorded or the new state are current for the new
  // one, all others stale) and ends the modification. A failed write leaves
  // the pages of its run and those not yet written private and the session
  // modifying, so that CancelChanges can follow; in
  // a disk store the pages written before it get their stored content back
  // (PutBack): always in a table's cache, and in a database's cache when the
  // apply has a closing write.
  void ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2);
  // A write the next ApplyChanges makes once every private page is written,
  // while it can still put the stored content back (the record that marks a
  // table's change complete, the free-space map's header): its failure fails
  // the apply as a page write's would. One apply uses it, or none when there
  // is nothing to apply; the caller then makes the write itself.
  void SetClosingWrite(std::function<void()> write) { FClosingWrite = std::move(write); }
  // The last ApplyChanges failed and the store holds again what it held
  // before it; false once CancelChanges followed.
  bool PutBack() const { return FPutBack; }
  void CancelChanges();
  // The pages the last successful ApplyChanges wrote or freed, in no order.
  const std::vector<int32_t>& AppliedPages() const { return FAppliedPages; }
  // Commits this cache did not apply took the stored table from state1 to
  // state2 and changed only the pages named (another process's, or one of
  // this process's that wrote no page): those are dropped, and every other
  // shared page current for state1 is current for state2 (the metadata
  // pages for metaDataState), as after an apply of this cache's own. False,
  // and nothing done, while this cache has a modification of its own.
  bool FollowCommits(uint32_t state1, uint32_t state2, uint32_t metaDataState,
                     const std::vector<int32_t>& changed);

  // Frees the unused shared pages that may be evicted (CanFreePage): with the
  // current tick and the engine's allocated memory, or with given figures;
  // and the pages an apply made stale.
  void ClearSharedCache();
  void ClearSharedCache(uint32_t currentTicks, int64_t memoryAllocated);
  void ClearAllSharedPages();
  // Unused and idle longer than the idle time, or unused while the engine's
  // allocation has reached the release limit.
  static bool CanFreePage(const TADLPage& page, uint32_t currentTicks, int64_t memoryAllocated);

  // For tests and diagnostics. The count includes listed pages an apply
  // made stale, which go when they are next looked up, evicted or swept.
  int32_t SharedPageCount() const;
  int32_t UpdatedPageCount() const;
  // The shared page of pageNo unless an apply made it stale, or nullptr.
  TADLPage* FindSharedPage(int32_t pageNo) const;
  // The state a request must carry to find the shared page of pageNo
  // current; false when there is none or it is stale for good.
  bool SharedPageState(int32_t pageNo, uint32_t& state) const;
  // The parked page of a closed table (see FParkedPages), or nullptr; and
  // how many pages are parked in all.
  TADLPage* FindParkedPage(int32_t tableID, int32_t pageNo) const;
  int32_t ParkedPageCount() const;
  const TADLPageNumberSet& AddedPages() const { return FAddedPages; }
  const TADLPageArray& DeletedPages() const { return FDeletedPages; }
  // Numbers the store handed out to this modification that no page uses yet.
  const TADLPageArray& ReservedPages() const { return FReservedPages; }
  // Numbers whose return the store refused, offered again later.
  const TADLPageArray& KeptPages() const { return FKeptPages; }
  // The most numbers a table cache over a file takes from the store at once.
  static constexpr int32_t MaxReservedPages = 512;
  // The most pages ApplyChanges writes at once.
  static constexpr int32_t MaxWriteRun = 128;
  // The lists are sorted and consistent, each listed page belongs to its
  // list, private pages carry the modifying session, an idle cache has no
  // private state, and every parked page carries its table's id and a stamp
  // its history resolves.
  void CheckInvariants() const;

protected:
  TADLCache(TADLPageManager* pageManager, TADLCache* parentCache);

  // Frees every page and forgets the modification without calling the page
  // manager (which may be gone already).
  void Discard();

  static std::unique_ptr<TADLSortedPageArray> NewPageList();

  // A heap object of its own, so that a table's list moves to the database
  // cache and back whole while its pages keep naming it as their list. A
  // page that leaves it (made private, dropped) leaves its entry vacant
  // (nil), which the page's return at the apply fills in place: removing
  // and inserting the entry would move every entry above it each time, so
  // that an edit would cost in proportion to the cached table. Vacant
  // entries go at eviction.
  std::unique_ptr<TADLSortedPageArray> FSharedPages = NewPageList();
  // Lookups of shared pages go in through its lookup door (see
  // shared_page_sync.h); everything else takes it as a read/write lock.
  mutable TADLSharedPageSync FSharedSync;
  TADLCache* LParentCache;

private:
  friend class TADLTableCache;
  friend class TADLPageManager;

  void StartModification(int32_t sessionID, TADLDBStateType stateType, uint32_t state);
  // Copies the content and stamp of source into dest under source's lock.
  static void CopyPageContent(TADLPage& source, TADLPage& dest);
  // A private page that keeps a shared copy must not write into storage it
  // shares with it: a buffer the store lends (memory pages) becomes an
  // owned copy.
  static void OwnBuffer(TADLPage& page);
  // A page the lists no longer name: freed now, or by its last PutPage.
  static void DropPage(TADLPage* page);
  // Drops every page of a list and empties it.
  static void DropAll(TADLSortedPageArray& pages);
  // Lists page among the shared pages with its stamp as of now, dropping an
  // object listed there under its number unless it is keep. Under
  // SharedSync write.
  void ReplaceSharedPage(TADLPage* page, TADLPage* keep);
  // The state a listed page is current for; false when an apply made it
  // stale. Under SharedSync (a read hold or the lookup door).
  bool CurrentStamp(const TADLPage& page, uint32_t& state) const;
  // Gives a listed page the stamp it is current for, ready to be listed
  // again here or in another cache; false when it is stale. Under SharedSync
  // write.
  bool BringStampForward(TADLPage& page) const;
  // The listed page of pageNo unless an apply made it stale. Under
  // SharedSync.
  TADLPage* CurrentSharedPage(int32_t pageNo) const;
  // Lists pages, ascending by number and from another cache, among the
  // shared pages as ReplaceSharedPage would one at a time, in one merge.
  // Under SharedSync write.
  void ListSharedPages(const std::vector<TADLPage*>& pages);
  // Parks a closed table's list of shared pages here whole, with the stamp
  // history they were stamped under; a list parked earlier for the same
  // table is dropped. Under SharedSync write.
  void ParkPages(int32_t tableID, std::unique_ptr<TADLSortedPageArray> pages, const TADLStampHistory& stamps);
  // Drops the parked copies of pages whose numbers a cache over the same
  // store wrote or freed, or another process changed: a number may have
  // gone to another table. Under SharedSync write.
  void DropParkedPages(const std::vector<int32_t>& pageNos);
  // Drops the parked copies here, and the parent's copies, of the pages
  // this cache's apply wrote or freed or another process changed. Under
  // SharedSync write.
  void DropOtherCopies(const std::vector<int32_t>& pageNos);
  // Removes the shared entry of page's number when it names this page.
  void RemoveSharedEntry(TADLPage* page);
  // The shared copy of page pageNo, when one is listed, leaves the list and
  // is dropped; the caller holds the shared list's write lock.
  void DropSharedPage(int32_t pageNo);
  // Lists page as private to sessionID. Under ActiveSync write.
  void MakePrivate(TADLPage* page, int32_t sessionID);
  // The recent private page of pageNo, or nullptr (see FRecentPrivate).
  TADLPage* RecentPrivatePage(int32_t pageNo) const;
  // Under FUpdatedListSync.
  void RememberPrivatePage(TADLPage* page);
  // Before the modification ends, or its pages are given back.
  void ForgetRecentPrivatePages();
  // Before the private page of pageNo is marked deleted.
  void ForgetRecentPrivatePage(int32_t pageNo);
  // Replaces a stale shared page with a fresh page object stamped with the
  // state asked for, read from storage when readPage; returns the fresh one,
  // held, and gives back the hold on the stale one.
  TADLPage* RereadSharedPage(TADLPage* stale, int32_t pageNo, TADLDBStateType stateType, uint32_t state,
                             bool readPage);
  // Reads page, a shared page not yet listed, together with the following
  // pages ahead names that are not listed either, in one transfer of the
  // store, and lists those others as shared pages current for state under
  // the state types ahead gives (page is listed by the caller). Outside a
  // modification only; a failed run reads page alone, with the error that
  // read raises.
  void ReadWithPagesAhead(TADLPage& page, const TADLPagesAhead& ahead, uint32_t state);
  // A new private page for pageNo with its holds set; under ActiveSync write.
  TADLPage* NewPrivatePage(int32_t pageNo, int32_t sessionID, TADLDBStateType stateType, uint32_t state,
                           bool doNotUse);
  // The number of a new page: the first reserved one, else from the store
  // (see AddPage). Under ActiveSync write.
  int32_t NewPageNo();
  // Drops the first count entries of the private pages (ApplyChanges).
  // Under ActiveSync write.
  void DeleteFirstUpdatedPages(int32_t count);
  // RemovePage's step for a page number: free or mark its private page, and
  // forget the number as added. Under ActiveSync write.
  void DropPrivatePage(int32_t pageNo);
  void Touch(TADLPage* page) const;
  // The shared page pageNo, held, or nullptr; stale: an apply made it stale,
  // or (when readPage) it is not current for the state asked for.
  TADLPage* HoldSharedPage(int32_t pageNo, TADLDBStateType stateType, uint32_t state, bool readPage, bool& stale,
                           const TADLPageReadHint* hint);
  // A table's cache over a file: its failed apply puts the stored pages
  // back. Memory stores cannot fail a write; a database's cache puts them
  // back in an apply with a closing write (the free-space map's).
  bool KeepsStoredImages() const;
  // A copy of what the store holds under page's number, before ApplyChanges
  // overwrites it: the one kept when the page became private, else the
  // shared copy or the store's; nullptr when nothing needs keeping. Under
  // both locks.
  std::unique_ptr<TADLPage> StoredImage(TADLPage& page);
  // Keeps a copy of a current page that becomes private without a shared
  // copy, so that its stored image needs no read. Under ActiveSync write.
  void KeepImage(TADLPage& page);
  // A listed page current under the state asked for holds what the store
  // holds, whether or not the caller asked it read.
  bool HoldsStoredContent(const TADLPage& page, TADLDBStateType stateType, uint32_t state) const;
  // An image page for page's number and stamp, a spare one when there is.
  std::unique_ptr<TADLPage> ImagePage(const TADLPage& page);
  // Keeps an image as a spare while there is room; frees it otherwise.
  void RecycleImage(std::unique_ptr<TADLPage> image);
  // Moves images to the spares (as many as are kept) and empties the list.
  void RecycleImages(std::vector<std::unique_ptr<TADLPage>>& images);
  // Gives pages' numbers back to the store; false when it refused them.
  bool TryRemovePages(const TADLPageArray& pages);
  // Gives numbers back at the end of a modification. A refused return leaves
  // them marked in use and owned by nothing; a cache over a file keeps them
  // (its store takes all of a return or none) and offers them again with
  // its next return and when it closes. Only a process that ends first loses
  // them, as it loses the numbers of a change it was making. Under
  // ActiveSync write.
  void ReturnPages(const TADLPageArray& pages);
  void ReturnKeptPages();
  // Writes the kept images back (last written first) and drops the shared
  // pages that replaced them; FPutBack unless a write fails again.
  void WriteBackStoredImages(const std::vector<std::pair<TADLPage*, std::unique_ptr<TADLPage>>>& written);

  TADLPageManager* LPageManager;
  std::atomic<int32_t> FActiveSessionID{-1};
  std::atomic<uint64_t> FModification{0};
  std::atomic<uint64_t> FPreviousModification{0};
  std::atomic<uint64_t> FAppliedModification{0};
  TADLPageNumberSet FAddedPages;
  TADLPageArray FDeletedPages{0, 1, 100};
  TADLPageArray FReservedPages{0, 1, 100};
  // Numbers the store refused to take back (see ReturnPages); they outlive
  // the modification.
  TADLPageArray FKeptPages{0, 1, 100};
  TADLSortedPageArray FUpdatedPages{0, 10, 1000};
  mutable std::mutex FUpdatedListSync;
  // The private pages the modifying session looked up last: an insert asks
  // for the same few pages (the page map's, the pages with room) again and
  // again, a delete run for the few dozen pages of its rows and index
  // leaves. Every entry is a listed private page not marked deleted. Only
  // the modifying session marks its private pages deleted or ends the
  // modification, and it forgets the entries as it does; other threads only
  // free pages already marked. So the modifying session reads them without
  // the list's mutex; no other session looks here. A page has one place,
  // its number modulo the count: a search compares one number, which sits
  // beside its page, and a page looked up goes only where it displaces a
  // page of the same place, not one of those still in use.
  static constexpr std::size_t RecentPrivateCount = 64;
  static_assert((RecentPrivateCount & (RecentPrivateCount - 1)) == 0 && RecentPrivateCount <= 64);
  static std::size_t RecentPlace(int32_t pageNo) {
    return static_cast<uint32_t>(pageNo) & (RecentPrivateCount - 1);
  }
  std::array<std::atomic<TADLPage*>, RecentPrivateCount> FRecentPrivate{};
  std::array<int32_t, RecentPrivateCount> FRecentPageNos{};
  // A bit per place that may hold a page: forgetting them all clears only
  // those (a modification of one insert uses a handful).
  uint64_t FRecentUsed = 0;
  mutable TADLReadWriteThreadSyncByCriticalSections FActiveSync;
  uint32_t FState1 = 0;
  uint32_t FState2 = 0;
  // Guarded by SharedSync, like the shared pages' stamps.
  TADLStampHistory FStamps;
  // The shared pages of closed tables, per table id: a table's cache hands
  // its list over whole as the table closes and takes it back as it opens,
  // so neither costs a visit of each page. The pages keep the stamps they
  // had, resolved through the history that travels with them: this cache's
  // own applies concern only its own pages. Only a cache that table caches
  // sit over (a database's) has any. Under SharedSync.
  struct TParkedPages {
    std::unique_ptr<TADLSortedPageArray> Pages;
    TADLStampHistory Stamps;
  };
  std::unordered_map<int32_t, TParkedPages> FParkedPages;
  bool FPutBack = false;
  bool FImagesMissing = false;  // a stored image could not be read
  // Image pages of earlier applies, used again so that the usual small
  // apply allocates none; a few at most, their content is of no meaning.
  static constexpr std::size_t MaxSpareImages = 16;
  std::vector<std::unique_ptr<TADLPage>> FSpareImages;
  // Copies of pages taken as they became private (KeepImage), consumed by
  // StoredImage; at most MaxKeptImages, later ones are read at the apply.
  static constexpr std::size_t MaxKeptImages = 64;
  std::vector<std::unique_ptr<TADLPage>> FKeptImages;
  std::function<void()> FClosingWrite;
  std::vector<int32_t> FAppliedPages;
  // The room of the last apply's lists of written pages, of its runs, of
  // the stored images of a run it hands to the store and of the pages it
  // lists as shared, empty between applies. Under ActiveSync write.
  std::vector<std::pair<TADLPage*, std::unique_ptr<TADLPage>>> FApplyWritten;
  std::vector<TADLPage*> FApplyRun;
  std::vector<TADLPage*> FApplyListing;
  std::vector<TADLStoredImage> FApplyImages;
};

class TADLDatabaseCache : public TADLCache {
public:
  explicit TADLDatabaseCache(TADLPageManager* pageManager) : TADLCache(pageManager) {}

  const char* ClassName() const override { return "TADLDatabaseCache"; }
  void AddChildren(TADLCache* cache);
  void DeleteChildren(TADLCache* cache);
  int32_t ChildCount() const;

private:
  std::vector<TADLCache*> FChildren;
  mutable TADLReadWriteThreadSyncBySingleCriticalSection FChildrenSync;
};

class TADLTableCache : public TADLCache {
public:
  TADLTableCache(TADLPageManager* pageManager, TADLCache* parentCache);
  // Cancels a modification in progress and gives its pages to the parent.
  ~TADLTableCache() override;

  const char* ClassName() const override { return "TADLTableCache"; }
  int32_t TableID() const { return FTableID; }
  void SetTableID(int32_t value) { FTableID = value; }
  bool AddedToParentCache() const { return FAddedToParentCache; }

  TADLPage* CreatePage(int32_t pageNo, TADLDBStateType stateType, TADLSortedPageArray* list, uint32_t state) override;
  // Takes the pages the parent keeps parked for this table back: the list
  // whole when this cache lists none, else merged in; 11865 without a table
  // id.
  void ImportPagesFromParent();
  // Parks the shared pages with the parent, the list whole.
  void ExportPagesToParent();

private:
  int32_t FTableID = -1;
  bool FAddedToParentCache = false;
};

}  // namespace adl
