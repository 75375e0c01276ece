#include "engine/table/cache/cache.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/core/system/constants.h"
#include "engine/table/cache/cache_manager.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/system.h"

namespace adl {
namespace {

// An address at the full width of a pointer, for diagnostics.
std::u16string AddressText(const void* address) {
  char text[2 * sizeof(uintptr_t) + 1];
  std::snprintf(text, sizeof(text), "%0*" PRIXPTR, static_cast<int>(2 * sizeof(uintptr_t)),
                reinterpret_cast<uintptr_t>(address));
  return std::u16string(text, text + std::strlen(text));
}

// Keeps the entries for which drop is false, in order, in one pass. A
// template, so that a pass over a large list calls no function per page.
template <typename TDrop>
void CompactPages(TADLSortedPageArray& pages, const TDrop& drop) {
  int32_t kept = 0;
  for (int32_t i = 0; i < pages.Count(); ++i) {
    TADLPage* page = pages.GetValue(i);
    if (drop(page)) continue;
    pages.SetKey(kept, pages.GetKey(i));
    pages.SetValue(kept, page);
    ++kept;
  }
  pages.SetSize(kept);
}

// The pages a list holds, its vacant entries left out.
int32_t ListedCount(const TADLSortedPageArray& pages) {
  int32_t count = 0;
  for (int32_t i = 0; i < pages.Count(); ++i) count += pages.GetValue(i) != nullptr ? 1 : 0;
  return count;
}

}  // namespace

TADLCache::TADLCache(TADLPageManager* pageManager) : TADLCache(pageManager, nullptr) {}

TADLCache::TADLCache(TADLPageManager* pageManager, TADLCache* parentCache)
    : FSharedSync(false, this, "TADLCache", "SharedSync"),
      LParentCache(parentCache),
      LPageManager(pageManager),
      FActiveSync(false, this, "TADLCache", "ActiveSync") {
  RegisterCache(this, parentCache == nullptr);
}

TADLCache::~TADLCache() {
  UnregisterCache(this, LParentCache == nullptr);
  try {
    // Out of the manager's lists nobody else reaches the cache: its lists
    // are read without the lock, and an empty one (a result table's, most
    // often) is not cleared under it.
    if (FSharedPages->Count() > 0 || !FParkedPages.empty()) ClearAllSharedPages();
    CancelChanges();
  } catch (const rtl::Exception&) {
    Discard();
  }
}

void TADLCache::Discard() {
  TADLThreadSyncGuard active(FActiveSync, true);
  TADLThreadSyncGuard shared(FSharedSync, true);
  std::lock_guard updatedList(FUpdatedListSync);
  ForgetRecentPrivatePages();
  DropAll(FUpdatedPages);
  DropAll(*FSharedPages);
  for (auto& [tableID, parked] : FParkedPages) DropAll(*parked.Pages);
  FParkedPages.clear();
  FAddedPages.Clear();
  FDeletedPages.SetSize(0);
  FReservedPages.SetSize(0);
  FActiveSessionID = -1;
}

std::unique_ptr<TADLSortedPageArray> TADLCache::NewPageList() {
  return std::make_unique<TADLSortedPageArray>(0, 10, 1000);
}

TADLPage* TADLCache::CreatePage(int32_t pageNo, TADLDBStateType stateType, TADLSortedPageArray* list,
                                uint32_t state) {
  auto page = std::make_unique<TADLPage>(LPageManager, this);
  page->SetPageNo(pageNo);
  LPageManager->InitPage(page.get());
  page->SetState(state);
  page->SetStateType(stateType);
  page->SetParent(list);
  page->SetTableID(-1);
  if (list != FSharedPages.get()) page->SetUpdated(true);
  return page.release();
}

void TADLCache::Touch(TADLPage* page) const { page->SetLastAccessTime(rtl::GetCoarseTickCount()); }

void TADLCache::StartModification(int32_t sessionID, TADLDBStateType stateType, uint32_t state) {
  int32_t active = FActiveSessionID.load();
  if (active != -1 && active != sessionID)
    throw EADLException(11828, msg::SCacheModificationStarted,
                        {sessionID, active, static_cast<int32_t>(stateType), state, ClassName(), AddressText(this)});
  // Stored only when it changes: every page a change touches comes here.
  if (active != sessionID) {
    static std::atomic<uint64_t> lastModification{0};
    FPreviousModification.store(FModification.load(std::memory_order_relaxed), std::memory_order_relaxed);
    FModification.store(lastModification.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    FActiveSessionID = sessionID;
  }
  if (stateType == dbstTableMetaData)
    FState2 = state;
  else
    FState1 = state;
}

void TADLCache::CopyPageContent(TADLPage& source, TADLPage& dest) {
  TADLThreadSyncGuard lock(source.ThreadSync(), true);
  ADL_ASSERT(source.PageBuffer() != nullptr && dest.PageBuffer() != nullptr);
  std::memcpy(dest.PageBuffer(), source.PageBuffer(), static_cast<std::size_t>(source.PageSize()));
  dest.SetState(source.State());
  dest.SetStateType(source.StateType());
  dest.SetStampEpoch(source.StampEpoch());
  dest.SetStampFollows(source.StampFollows());
  dest.SetLastAccessTime(GetCurrentTicks());
}

void TADLCache::OwnBuffer(TADLPage& page) {
  if (page.PageBuffer() != nullptr && !page.OwnBuffer()) page.EnlargePageBuffer(page.PageSize());
}

void TADLCache::DropPage(TADLPage* page) {
  if (page == nullptr) return;
  page->SetParent(nullptr);
  if (page->MarkDeleted()) delete page;
}

void TADLCache::DropAll(TADLSortedPageArray& pages) {
  for (int32_t i = 0; i < pages.Count(); ++i) DropPage(pages.GetValue(i));
  pages.SetSize(0);
}

void TADLCache::ReplaceSharedPage(TADLPage* page, TADLPage* keep) {
  TADLPage* listed;
  int32_t pos = FSharedPages->Find(page->PageNo(), listed);
  page->SetParent(FSharedPages.get());
  // The stamp as it stands now: a page read before an apply and listed after
  // it must not pass for one the apply brought forward.
  FStamps.Stamp(*page);
  if (pos < 0) {
    FSharedPages->Insert(page->PageNo(), page);
    return;
  }
  FSharedPages->SetValue(pos, page);
  if (listed != page && listed != keep) DropPage(listed);
}

void TADLCache::ListSharedPages(const std::vector<TADLPage*>& pages) {
  // Numbers listed already take the page in place; the others are merged in
  // at once, so that each entry moves once.
  std::vector<TADLPage*> added;
  added.reserve(pages.size());
  for (TADLPage* page : pages) {
    ADL_ASSERT(added.empty() || added.back()->PageNo() < page->PageNo());
    page->SetParent(FSharedPages.get());
    FStamps.Stamp(*page);
    TADLPage* listed;
    const int32_t pos = FSharedPages->Find(page->PageNo(), listed);
    if (pos < 0) {
      added.push_back(page);
      continue;
    }
    FSharedPages->SetValue(pos, page);
    if (listed != page) DropPage(listed);
  }
  FSharedPages->InsertAscending(added);
}

void TADLCache::ParkPages(int32_t tableID, std::unique_ptr<TADLSortedPageArray> pages,
                          const TADLStampHistory& stamps) {
  TParkedPages& parked = FParkedPages[tableID];
  // Two caches of one table closing one after the other: the later list is
  // the one kept, the earlier one goes.
  if (parked.Pages) DropAll(*parked.Pages);
  parked.Pages = std::move(pages);
  parked.Stamps = stamps;
}

void TADLCache::DropParkedPages(const std::vector<int32_t>& pageNos) {
  for (auto& [tableID, parked] : FParkedPages) {
    for (const int32_t pageNo : pageNos) {
      TADLPage* page;
      const int32_t pos = parked.Pages->Find(pageNo, page);
      if (pos < 0) continue;
      parked.Pages->DeleteByPosition(pos);
      DropPage(page);
    }
  }
}

void TADLCache::RemoveSharedEntry(TADLPage* page) {
  TADLPage* listed;
  int32_t pos = FSharedPages->Find(page->PageNo(), listed);
  if (pos >= 0 && listed == page) FSharedPages->SetValue(pos, nullptr);
}

void TADLCache::DropSharedPage(int32_t pageNo) {
  TADLPage* page;
  const int32_t pos = FSharedPages->Find(pageNo, page);
  if (pos < 0) return;
  FSharedPages->SetValue(pos, nullptr);
  DropPage(page);
}

void TADLCache::MakePrivate(TADLPage* page, int32_t sessionID) {
  {
    std::lock_guard list(FUpdatedListSync);
    FUpdatedPages.Insert(page->PageNo(), page);
  }
  page->SetParent(&FUpdatedPages);
  page->SetSessionID(sessionID);
  page->SetUpdated(true);
}

TADLPage* TADLCache::RecentPrivatePage(int32_t pageNo) const {
  const std::size_t place = RecentPlace(pageNo);
  return FRecentPageNos[place] == pageNo ? FRecentPrivate[place].load(std::memory_order_relaxed) : nullptr;
}

void TADLCache::RememberPrivatePage(TADLPage* page) {
  // A page marked deleted stays listed only until its last holder lets go.
  if (page->Deleted()) return;
  const std::size_t place = RecentPlace(page->PageNo());
  FRecentPageNos[place] = page->PageNo();
  FRecentPrivate[place].store(page, std::memory_order_relaxed);
  FRecentUsed |= uint64_t{1} << place;
}

void TADLCache::ForgetRecentPrivatePages() {
  for (uint64_t used = std::exchange(FRecentUsed, 0); used != 0; used &= used - 1)
    FRecentPrivate[static_cast<std::size_t>(std::countr_zero(used))].store(nullptr, std::memory_order_relaxed);
}

void TADLCache::ForgetRecentPrivatePage(int32_t pageNo) {
  const std::size_t place = RecentPlace(pageNo);
  if (FRecentPageNos[place] == pageNo) FRecentPrivate[place].store(nullptr, std::memory_order_relaxed);
}

TADLPage* TADLCache::RereadSharedPage(TADLPage* stale, int32_t pageNo, TADLDBStateType stateType, uint32_t state,
                                     bool readPage) {
  std::unique_ptr<TADLPage> fresh;
  try {
    // What is read now is the page as of the state asked for: the next
    // request under that state finds it current.
    fresh.reset(CreatePage(pageNo, stateType, FSharedPages.get(), state));
    fresh->SetTableID(stale->TableID());
    if (readPage) LPageManager->DirectReadPage(fresh.get());
  } catch (...) {
    {
      TADLThreadSyncGuard shared(FSharedSync, true);
      if (stale->Parent() == FSharedPages.get()) {
        RemoveSharedEntry(stale);
        DropPage(stale);
      }
    }
    PutPage(stale);
    throw;
  }
  {
    TADLThreadSyncGuard shared(FSharedSync, true);
    ReplaceSharedPage(fresh.get(), nullptr);
    fresh->Acquire();
    Touch(fresh.get());
  }
  PutPage(stale);
  return fresh.release();
}

TADLPage* TADLCache::GetPage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType, uint32_t state,
                             bool readPage, bool updatePage, bool makeCopy, const TADLPageReadHint* hint) {
  if ((makeCopy && !updatePage) || sessionID == -1)
    throw EADLException(11801, msg::SCacheInvalidGetPageParams, {pageNo, sessionID});
  if (updatePage) StartModification(sessionID, stateType, state);

  if (sessionID == FActiveSessionID.load()) {
    if (TADLPage* page = RecentPrivatePage(pageNo)) {
      page->Acquire();
      return page;
    }
    std::lock_guard list(FUpdatedListSync);
    if (TADLPage* page = FUpdatedPages.Find(pageNo)) {
      page->Acquire();
      RememberPrivatePage(page);
      return page;
    }
  }

  bool stale = false;
  TADLPage* page = HoldSharedPage(pageNo, stateType, state, readPage, stale, hint);

  if (page != nullptr) {
    if (stale) page = RereadSharedPage(page, pageNo, stateType, state, readPage);
    if (!updatePage) return page;
    if (makeCopy) {
      std::unique_ptr<TADLPage> copy(CreatePage(pageNo, stateType, &FUpdatedPages, state));
      try {
        OwnBuffer(*copy);
        CopyPageContent(*page, *copy);
        TADLThreadSyncGuard active(FActiveSync, true);
        MakePrivate(copy.get(), sessionID);
      } catch (...) {
        PutPage(page);
        throw;
      }
      copy->Acquire();
      PutPage(page);
      return copy.release();
    }
    {
      TADLThreadSyncGuard active(FActiveSync, true);
      if (HoldsStoredContent(*page, stateType, state)) KeepImage(*page);
      MakePrivate(page, sessionID);
    }
    TADLThreadSyncGuard shared(FSharedSync, true);
    RemoveSharedEntry(page);
    return page;
  }

  std::unique_ptr<TADLPage> created(
      CreatePage(pageNo, stateType, updatePage ? &FUpdatedPages : FSharedPages.get(), state));
  if (readPage && !updatePage && hint != nullptr && hint->Ahead != nullptr && FActiveSessionID.load() == -1)
    ReadWithPagesAhead(*created, *hint->Ahead, state);
  else if (readPage)
    LPageManager->DirectReadPage(created.get());
  if (updatePage) {
    TADLThreadSyncGuard active(FActiveSync, true);
    if (readPage) KeepImage(*created);
    MakePrivate(created.get(), sessionID);
    if (makeCopy) {
      try {
        OwnBuffer(*created);
        std::unique_ptr<TADLPage> sharedCopy(CreatePage(pageNo, stateType, FSharedPages.get(), state));
        CopyPageContent(*created, *sharedCopy);
        TADLThreadSyncGuard shared(FSharedSync, true);
        // A reader may have listed the page meanwhile; its copy is as good.
        if (CurrentSharedPage(pageNo) == nullptr) {
          ReplaceSharedPage(sharedCopy.get(), nullptr);
          sharedCopy.release();
        }
      } catch (...) {
        std::lock_guard list(FUpdatedListSync);
        FUpdatedPages.Delete(pageNo, true);
        throw;
      }
    }
    created->Acquire();
    Touch(created.get());
    return created.release();
  }

  TADLThreadSyncGuard shared(FSharedSync, true);
  if (TADLPage* listed = CurrentSharedPage(pageNo)) {
    listed->Acquire();
    Touch(listed);
    return listed;
  }
  ReplaceSharedPage(created.get(), nullptr);
  created->Acquire();
  Touch(created.get());
  return created.release();
}

void TADLCache::ReadWithPagesAhead(TADLPage& page, const TADLPagesAhead& ahead, uint32_t state) {
  std::vector<TADLDBStateType> stateTypes;
  ahead.PagesAfter(page.PageNo(), stateTypes);
  {
    // Pages listed already are passed over.
    TADLThreadSyncGuard shared(FSharedSync, false);
    for (std::size_t i = 0; i < stateTypes.size(); ++i) {
      uintptr_t buffer = 0;
      if (stateTypes[i] != dbstNone &&
          FSharedPages->Find(page.PageNo() + static_cast<int32_t>(i) + 1, buffer) != nullptr)
        stateTypes[i] = dbstNone;
    }
  }
  while (!stateTypes.empty() && stateTypes.back() == dbstNone) stateTypes.pop_back();
  if (stateTypes.empty()) {
    LPageManager->DirectReadPage(&page);
    return;
  }
  std::vector<std::unique_ptr<TADLPage>> others;
  std::vector<TADLPage*> run{&page};
  run.reserve(stateTypes.size() + 1);
  for (std::size_t i = 0; i < stateTypes.size(); ++i) {
    if (stateTypes[i] == dbstNone) {
      run.push_back(nullptr);
      continue;
    }
    others.emplace_back(
        CreatePage(page.PageNo() + static_cast<int32_t>(i) + 1, stateTypes[i], FSharedPages.get(), state));
    run.push_back(others.back().get());
  }
  try {
    LPageManager->DirectReadPages(run);
  } catch (const rtl::Exception&) {
    // The pages ahead were only wanted; the page asked for raises its own
    // error, if any.
    LPageManager->DirectReadPage(&page);
    return;
  }
  // A reader may have listed some of them meanwhile; its copies stay.
  std::vector<TADLPage*> listing;
  listing.reserve(others.size());
  TADLThreadSyncGuard shared(FSharedSync, true);
  for (std::unique_ptr<TADLPage>& other : others) {
    uintptr_t buffer = 0;
    if (FSharedPages->Find(other->PageNo(), buffer) != nullptr) continue;
    Touch(other.get());
    listing.push_back(other.release());
  }
  ListSharedPages(listing);
}

TADLPage* TADLCache::HoldSharedPage(int32_t pageNo, TADLDBStateType stateType, uint32_t state, bool readPage,
                                    bool& stale, const TADLPageReadHint* hint) {
  auto find = [&] {
    uintptr_t buffer = 0;
    TADLPage* page = FSharedPages->Find(pageNo, buffer);
    if (hint != nullptr) hint->Fetch(buffer, LPageManager->PageSize());
    if (page != nullptr) {
      // Held before the lock goes, so the cache-manager thread leaves it.
      // Its access time is set when it is given back: only unheld pages
      // are evicted, and for them that stamp is the later one.
      page->Acquire();
      uint32_t current = 0;
      const bool live = CurrentStamp(*page, current);
      stale = !live || (readPage && (current != state || page->StateType() != stateType));
    }
    return page;
  };
  // The lookup door keeps writers out as a read hold does (the list and the
  // pages' stamps change only under the write hold), without the read/write
  // lock's own mutex; while a writer is in, the read hold waits for it.
  if (FSharedSync.TryLockLookup()) {
    TADLPage* page = find();
    FSharedSync.UnlockLookup();
    return page;
  }
  TADLThreadSyncGuard shared(FSharedSync, false);
  return find();
}

void TADLCache::FetchSharedPage(int32_t pageNo, const TADLPageReadHint& hint) {
  if (!FSharedSync.TryLockLookup()) return;
  uintptr_t buffer = 0;
  if (const TADLPage* page = FSharedPages->Find(pageNo, buffer)) {
    __builtin_prefetch(page);
    hint.Fetch(buffer, LPageManager->PageSize());
  }
  FSharedSync.UnlockLookup();
}

void TADLCache::PutPage(TADLPage* page) {
  if (page == nullptr) return;
  // Only an unheld shared page is evicted by its access time; a private
  // page gets its time when its apply lists it as shared. The modifying
  // session gives its pages back by the thousand, and the clock costs.
  if (page->Parent() != &FUpdatedPages) Touch(page);
  if (!page->Release()) return;
  if (page->Parent() == &FUpdatedPages) {
    TADLThreadSyncGuard active(FActiveSync, true);
    std::lock_guard list(FUpdatedListSync);
    if (FUpdatedPages.Find(page->PageNo()) == page) FUpdatedPages.Delete(page->PageNo(), true);
  }
  delete page;
}

void TADLCache::UpdatePage(int32_t sessionID, TADLPage* page, TADLDBStateType stateType, uint32_t state,
                           bool makeCopy) {
  StartModification(sessionID, stateType, state);
  if (page->Parent() == &FUpdatedPages) return;
  if (makeCopy) {
    std::unique_ptr<TADLPage> copy(CreatePage(page->PageNo(), stateType, FSharedPages.get(), state));
    OwnBuffer(*page);
    CopyPageContent(*page, *copy);
    int32_t holders = page->UseCount();
    copy->SetUseCount(holders > 0 ? holders - 1 : 0);
    {
      TADLThreadSyncGuard shared(FSharedSync, true);
      // The copy stands in for the listed page, current for what it is.
      if (page->Parent() == FSharedPages.get()) BringStampForward(*copy);
      ReplaceSharedPage(copy.get(), page);
      copy.release();
    }
    TADLThreadSyncGuard active(FActiveSync, true);
    MakePrivate(page, sessionID);
    return;
  }
  {
    TADLThreadSyncGuard active(FActiveSync, true);
    if (HoldsStoredContent(*page, stateType, state)) KeepImage(*page);
    MakePrivate(page, sessionID);
  }
  TADLThreadSyncGuard shared(FSharedSync, true);
  RemoveSharedEntry(page);
}

TADLPage* TADLCache::NewPrivatePage(int32_t pageNo, int32_t sessionID, TADLDBStateType stateType, uint32_t state,
                                    bool doNotUse) {
  std::unique_ptr<TADLPage> page(CreatePage(pageNo, stateType, &FUpdatedPages, state));
  page->SetUseCount(doNotUse ? 0 : 1);
  MakePrivate(page.get(), sessionID);
  return page.release();
}

TADLPage* TADLCache::AddPage(int32_t sessionID, TADLDBStateType stateType, uint32_t state, bool doNotUse) {
  StartModification(sessionID, stateType, state);
  TADLThreadSyncGuard active(FActiveSync, true);
  for (int32_t i = FDeletedPages.Count() - 1; i >= 0; --i) {
    int32_t pageNo = FDeletedPages.GetItem(i);
    if (FUpdatedPages.Find(pageNo) != nullptr) continue;
    FDeletedPages.DeleteByPosition(i);
    try {
      return NewPrivatePage(pageNo, sessionID, stateType, state, doNotUse);
    } catch (...) {
      FDeletedPages.Insert(pageNo, true);
      throw;
    }
  }
  int32_t pageNo = NewPageNo();
  FAddedPages.Insert(pageNo);
  return NewPrivatePage(pageNo, sessionID, stateType, state, doNotUse);
}

int32_t TADLCache::NewPageNo() {
  if (FReservedPages.Count() == 0) {
    // A modification that has added pages is likely to add more: it takes
    // as many again at once (up to MaxReservedPages), which costs the store
    // one map change instead of one per page. The first page comes alone,
    // so that a small change takes nothing it does not use.
    const int32_t batch = KeepsStoredImages() ? std::min(FAddedPages.Count(), MaxReservedPages) : 0;
    if (batch < 2) return LPageManager->DirectAddPage();
    try {
      LPageManager->InternalAddPages(FReservedPages, batch, false);
    } catch (...) {
      // The store's map keeps nothing of a failed allocation.
      FReservedPages.SetSize(0);
      throw;
    }
    // Handed out from the end, in the store's order: the new pages keep
    // ascending numbers, which the private list appends and the apply
    // writes in runs.
    for (int32_t i = 0, j = FReservedPages.Count() - 1; i < j; ++i, --j) {
      const int32_t first = FReservedPages.GetItem(i);
      FReservedPages.SetItem(i, FReservedPages.GetItem(j));
      FReservedPages.SetItem(j, first);
    }
  }
  const int32_t last = FReservedPages.Count() - 1;
  const int32_t pageNo = FReservedPages.GetItem(last);
  FReservedPages.DeleteByPosition(last);
  return pageNo;
}

void TADLCache::AddPages(TADLPageArray& pages, int32_t numPagesToAdd, bool consecutiveOrder, int32_t sessionID,
                         TADLDBStateType stateType, uint32_t state, bool doNotUse) {
  StartModification(sessionID, stateType, state);
  TADLThreadSyncGuard active(FActiveSync, true);
  int32_t firstReused = pages.Count();
  // Gives reused numbers back to the removed list, with their new pages.
  auto undoReuse = [&](int32_t end) {
    ForgetRecentPrivatePages();
    for (int32_t i = end - 1; i >= firstReused; --i) {
      int32_t pageNo = pages.GetItem(i);
      if (TADLPage* page = FUpdatedPages.Find(pageNo)) {
        std::lock_guard list(FUpdatedListSync);
        FUpdatedPages.Delete(pageNo, true);
        DropPage(page);
      }
      FDeletedPages.Insert(pageNo, true);
      pages.DeleteByPosition(i);
    }
  };

  if (numPagesToAdd > 0 && FDeletedPages.Count() > 0 && !consecutiveOrder) {
    pages.MoveFrom(FDeletedPages, std::min(numPagesToAdd, FDeletedPages.Count()));
    int32_t i = firstReused;
    try {
      while (i < pages.Count()) {
        int32_t pageNo = pages.GetItem(i);
        if (FUpdatedPages.Find(pageNo) != nullptr) {
          // Still held by its last holder: not free for reuse yet.
          pages.DeleteByPosition(i);
          FDeletedPages.Insert(pageNo, true);
          continue;
        }
        NewPrivatePage(pageNo, sessionID, stateType, state, doNotUse);
        ++i;
      }
    } catch (...) {
      undoReuse(pages.Count());
      throw;
    }
  }

  int32_t firstNew = pages.Count();
  int32_t remaining = numPagesToAdd - (firstNew - firstReused);
  if (remaining <= 0) return;
  try {
    LPageManager->InternalAddPages(pages, remaining, consecutiveOrder);
    for (int32_t i = firstNew; i < pages.Count(); ++i) {
      FAddedPages.Insert(pages.GetItem(i));
      NewPrivatePage(pages.GetItem(i), sessionID, stateType, state, doNotUse);
    }
  } catch (...) {
    // Numbers the store handed out are given back by CancelChanges.
    for (int32_t i = firstNew; i < pages.Count(); ++i) FAddedPages.Insert(pages.GetItem(i), true);
    undoReuse(firstNew);
    throw;
  }
}

void TADLCache::DropPrivatePage(int32_t pageNo) {
  TADLPage* page;
  std::unique_lock list(FUpdatedListSync);
  int32_t pos = FUpdatedPages.Find(pageNo, page);
  if (pos >= 0) ForgetRecentPrivatePage(pageNo);
  // A page still held stays listed, marked, until its last PutPage.
  if (pos >= 0 && page->MarkDeleted()) {
    FUpdatedPages.DeleteByPosition(pos);
    list.unlock();
    delete page;
  }
  FAddedPages.Delete(pageNo);
}

void TADLCache::RemovePage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType, uint32_t state) {
  StartModification(sessionID, stateType, state);
  TADLThreadSyncGuard active(FActiveSync, true);
  int32_t removed = FDeletedPages.Find(pageNo);
  if (removed >= 0) throw EADLException(11807, msg::SPageAlreadyExists, {pageNo, removed});
  DropPrivatePage(pageNo);
  FDeletedPages.Insert(pageNo);
}

void TADLCache::RemovePages(const TADLPageArray& pages, int32_t sessionID, TADLDBStateType stateType,
                            uint32_t state, int32_t numPagesFromEnd) {
  if (pages.Count() == 0) return;
  StartModification(sessionID, stateType, state);
  TADLThreadSyncGuard active(FActiveSync, true);
  int32_t first = pages.FirstOfLast(numPagesFromEnd);
  for (int32_t i = first; i < pages.Count(); ++i) {
    int32_t removed = FDeletedPages.Find(pages.GetItem(i));
    if (removed >= 0) throw EADLException(11846, msg::SPageAlreadyExists, {pages.GetItem(i), removed});
  }
  for (int32_t i = first; i < pages.Count(); ++i) DropPrivatePage(pages.GetItem(i));
  FDeletedPages.AppendFrom(pages, numPagesFromEnd);
}

bool TADLCache::CurrentStamp(const TADLPage& page, uint32_t& state) const { return FStamps.Resolve(page, state); }

bool TADLCache::BringStampForward(TADLPage& page) const {
  uint32_t current = 0;
  if (!CurrentStamp(page, current)) return false;
  page.SetState(current);
  return true;
}

TADLPage* TADLCache::CurrentSharedPage(int32_t pageNo) const {
  TADLPage* page = FSharedPages->Find(pageNo);
  uint32_t current = 0;
  return page != nullptr && CurrentStamp(*page, current) ? page : nullptr;
}

bool TADLCache::KeepsStoredImages() const { return LParentCache != nullptr && LPageManager->DiskPageManager(); }

bool TADLCache::HoldsStoredContent(const TADLPage& page, TADLDBStateType stateType, uint32_t state) const {
  uint32_t current = 0;
  return page.StateType() == stateType && CurrentStamp(page, current) && current == state;
}

std::unique_ptr<TADLPage> TADLCache::ImagePage(const TADLPage& page) {
  std::unique_ptr<TADLPage> image;
  if (FSpareImages.empty()) {
    image.reset(CreatePage(page.PageNo(), page.StateType(), nullptr, page.State()));
  } else {
    image = std::move(FSpareImages.back());
    FSpareImages.pop_back();
    image->SetPageNo(page.PageNo());
    image->SetStateType(page.StateType());
    image->SetState(page.State());
  }
  image->SetTableID(page.TableID());
  return image;
}

void TADLCache::KeepImage(TADLPage& page) {
  // A database's cache keeps them too: an apply with a closing write puts
  // its pages back, and a copy costs less than the read it saves.
  if (!LPageManager->DiskPageManager() || FKeptImages.size() >= MaxKeptImages || page.PageBuffer() == nullptr)
    return;
  std::unique_ptr<TADLPage> image = ImagePage(page);
  CopyPageContent(page, *image);
  FKeptImages.push_back(std::move(image));
}

void TADLCache::RecycleImage(std::unique_ptr<TADLPage> image) {
  if (image && FSpareImages.size() < MaxSpareImages) FSpareImages.push_back(std::move(image));
}

void TADLCache::RecycleImages(std::vector<std::unique_ptr<TADLPage>>& images) {
  for (auto& image : images) RecycleImage(std::move(image));
  images.clear();
}

std::unique_ptr<TADLPage> TADLCache::StoredImage(TADLPage& page) {
  // A number handed out in this modification holds nothing to keep.
  if (FAddedPages.Contains(page.PageNo())) return nullptr;
  // The copy taken when the page became private, if any.
  for (auto& kept : FKeptImages) {
    if (kept && kept->PageNo() == page.PageNo()) return std::move(kept);
  }
  std::unique_ptr<TADLPage> image = ImagePage(page);
  // The shared copy a private page was made from is what the store holds
  // (made or looked up in this modification, so no apply made it stale).
  if (TADLPage* shared = FSharedPages->Find(page.PageNo())) {
    ADL_ASSERT(CurrentSharedPage(page.PageNo()) == shared);
    CopyPageContent(*shared, *image);
    return image;
  }
  try {
    LPageManager->DirectReadPage(image.get());
  } catch (const EADLException& e) {
    // A page past the end of the file holds nothing yet; any other page
    // cannot be put back.
    if (e.NativeError() != 11673) FImagesMissing = true;
    return nullptr;
  }
  return image;
}

void TADLCache::WriteBackStoredImages(const std::vector<std::pair<TADLPage*, std::unique_ptr<TADLPage>>>& written) {
  bool putBack = !FImagesMissing;
  for (auto it = written.rbegin(); it != written.rend(); ++it) {
    auto& [page, image] = *it;
    try {
      if (image) LPageManager->DirectWritePage(image.get());
    } catch (const rtl::Exception&) {
      putBack = false;
    }
    // Readers read the page again from the store: a written page leaves
    // the shared list, and so does the shared copy of one still private (of
    // the run that failed), which the store may no longer hold.
    DropSharedPage(page->PageNo());
  }
  FPutBack = putBack;
}

void TADLCache::ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2) {
  const std::function<void()> closingWrite = std::exchange(FClosingWrite, nullptr);
  FAppliedPages.clear();
  if (FActiveSessionID.load() == -1) return;
  TADLThreadSyncGuard active(FActiveSync, true);
  TADLThreadSyncGuard shared(FSharedSync, true);
  // The written pages become shared.
  ForgetRecentPrivatePages();
  FPutBack = false;
  FImagesMissing = false;
  TADLStampHistory::TApply apply{FState1, state1, stateType2, FState2, state2};
  const bool keepImages = KeepsStoredImages() || (closingWrite && LPageManager->DiskPageManager());
  uint32_t now = GetCurrentTicks();
  // A run of pages with adjacent numbers at a time, written at once, so
  // that a failed write leaves exactly the pages not yet written private,
  // those of the failed run among them. The stored images of every page go
  // to the store first, in one record of its undo file; on a failure the
  // images of the runs written so far (and of the run being written) go
  // back, so that the store holds nothing of a change that did not
  // complete. An image of a page never written holds what the store holds.
  // Taken over from the last apply with their room (and given back at the
  // end), so that the usual apply allocates nothing.
  std::vector<std::pair<TADLPage*, std::unique_ptr<TADLPage>>> written = std::move(FApplyWritten);
  std::vector<TADLPage*> run = std::move(FApplyRun);
  // The written pages, ascending, join the shared list in one merge: one at
  // a time, each would move every entry above its place, so that a commit
  // of a few pages would cost in proportion to the cached table.
  // They stay in it until the apply is recorded, and then follow its state.
  std::vector<TADLPage*> listing = std::move(FApplyListing);
  bool listed = false;
  // The images of written[0, attempted) belong to runs whose write began;
  // the first image that could not be read is written[missingFrom].
  std::size_t attempted = 0;
  std::size_t missingFrom = SIZE_MAX;
  try {
    FApplyImages.clear();
    for (int32_t i = 0; i < FUpdatedPages.Count(); ++i) {
      TADLPage* page = FUpdatedPages.GetValue(i);
      if (page->Deleted()) continue;
      ADL_ASSERT(page->UseCount() == 0);
      written.emplace_back(page, keepImages ? StoredImage(*page) : nullptr);
      if (written.back().second) FApplyImages.push_back({written.back().second.get(), page});
      if (FImagesMissing && missingFrom == SIZE_MAX) missingFrom = written.size() - 1;
    }
    LPageManager->NoteStoredImages(FApplyImages);
    while (FUpdatedPages.Count() > 0) {
      TADLPage* page = FUpdatedPages.GetValue(0);
      if (page->Deleted()) {
        // Listed only while held (which the callers rule out): its last
        // holder frees it.
        ADL_ASSERT(page->UseCount() == 0);
        DeleteFirstUpdatedPages(1);
        page->SetParent(nullptr);
        continue;
      }
      run.assign(1, page);
      while (static_cast<int32_t>(run.size()) < std::min(FUpdatedPages.Count(), MaxWriteRun)) {
        TADLPage* next = FUpdatedPages.GetValue(static_cast<int32_t>(run.size()));
        if (next->Deleted() || next->PageNo() != page->PageNo() + static_cast<int32_t>(run.size())) break;
        run.push_back(next);
      }
      ADL_ASSERT(attempted + run.size() <= written.size() && written[attempted].first == page);
      attempted += run.size();
      LPageManager->DirectWritePages(run);
      DeleteFirstUpdatedPages(static_cast<int32_t>(run.size()));
      for (TADLPage* member : run) {
        FAppliedPages.push_back(member->PageNo());
        // Listed under the epoch before the apply, whose record keeps it.
        member->SetState(apply.NewState(member->StateType()));
        member->SetLastAccessTime(now);
        member->SetUseCount(0);
        member->SetUpdated(false);
        listing.push_back(member);
      }
    }
    ListSharedPages(listing);
    listed = true;
    if (closingWrite) closingWrite();
  } catch (...) {
    // What the store kept for this apply's writes covers none after it.
    LPageManager->NoteStoredImages({});
    // The pages written before the failure are shared (and dropped again
    // where their stored content goes back).
    if (!listed) ListSharedPages(listing);
    listing.clear();
    FApplyListing = std::move(listing);
    if (keepImages) {
      // Only the pages whose run was written (or began to be) take back
      // what the store held.
      FImagesMissing = missingFrom < attempted;
      written.resize(attempted);
      WriteBackStoredImages(written);
    }
    throw;
  }
  RecycleImages(FKeptImages);
  for (auto& entry : written) RecycleImage(std::move(entry.second));
  written.clear();
  FApplyWritten = std::move(written);
  FApplyRun = std::move(run);
  // Reserved numbers go back with the removed ones, in one change of the map.
  FDeletedPages.MoveFrom(FReservedPages, 0);
  ReturnPages(FDeletedPages);
  if (FDeletedPages.Count() > 0) {
    for (int32_t i = 0; i < FDeletedPages.Count(); ++i) {
      FAppliedPages.push_back(FDeletedPages.GetItem(i));
      DropSharedPage(FDeletedPages.GetItem(i));
    }
  }
  FDeletedPages.SetSize(0);
  FAddedPages.Clear();
  // Every other shared page's stamp moves forward with this record, without
  // a visit. The recorded states are taken as they stand now: returning
  // pages may have changed them (the free-space map's own cache).
  apply.Recorded1 = FState1;
  apply.Recorded2 = FState2;
  FStamps.Record(apply);
  // The written pages carry the new state from now on, so that they follow
  // it however many applies come after. Only the free-space map's own
  // cache, whose returns change it again, may have made one private since.
  for (TADLPage* page : listing)
    if (page->Parent() == FSharedPages.get()) FStamps.Stamp(*page);
  listing.clear();
  FApplyListing = std::move(listing);
  DropOtherCopies(FAppliedPages);
  FAppliedModification.store(FModification.load(std::memory_order_relaxed), std::memory_order_relaxed);
  FActiveSessionID = -1;
}

bool TADLCache::FollowCommits(uint32_t state1, uint32_t state2, uint32_t metaDataState,
                              const std::vector<int32_t>& changed) {
  TADLThreadSyncGuard active(FActiveSync, true);
  if (FActiveSessionID.load() != -1) return false;
  TADLThreadSyncGuard shared(FSharedSync, true);
  for (int32_t pageNo : changed) DropSharedPage(pageNo);
  DropOtherCopies(changed);
  FStamps.Record({state1, state2, dbstTableMetaData, metaDataState, metaDataState});
  return true;
}

void TADLCache::DropOtherCopies(const std::vector<int32_t>& pageNos) {
  if (pageNos.empty()) return;
  DropParkedPages(pageNos);
  if (LParentCache == nullptr) return;
  TADLThreadSyncGuard parent(LParentCache->FSharedSync, true);
  LParentCache->DropParkedPages(pageNos);
  for (const int32_t pageNo : pageNos) LParentCache->DropSharedPage(pageNo);
}

void TADLCache::CancelChanges() {
  if (FActiveSessionID.load() == -1) return;
  TADLThreadSyncGuard active(FActiveSync, true);
  TADLThreadSyncGuard shared(FSharedSync, true);
  ForgetRecentPrivatePages();
  FActiveSessionID = -1;
  FPutBack = false;
  RecycleImages(FKeptImages);
  TADLPageArray numbers;
  FAddedPages.AppendTo(numbers);
  numbers.MoveFrom(FReservedPages, 0);
  ReturnPages(numbers);
  FAddedPages.Clear();
  FDeletedPages.SetSize(0);
  std::lock_guard list(FUpdatedListSync);
  for (int32_t i = 0; i < FUpdatedPages.Count(); ++i) DropPage(FUpdatedPages.GetValue(i));
  FUpdatedPages.SetSize(0);
}

bool TADLCache::TryRemovePages(const TADLPageArray& pages) {
  if (pages.Count() == 0) return true;
  try {
    LPageManager->InternalRemovePages(pages, 0);
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

void TADLCache::ReturnKeptPages() {
  if (TryRemovePages(FKeptPages)) FKeptPages.SetSize(0);
}

void TADLCache::ReturnPages(const TADLPageArray& pages) {
  // The kept numbers go in a change of the map of their own: were the store
  // to refuse them for good, the numbers of later changes still go back.
  ReturnKeptPages();
  if (!TryRemovePages(pages) && LPageManager->DiskPageManager()) FKeptPages.AppendFrom(pages, 0);
}

void TADLCache::DeleteFirstUpdatedPages(int32_t count) {
  std::lock_guard list(FUpdatedListSync);
  FUpdatedPages.DeleteRange(0, count);
}

bool TADLCache::CanFreePage(const TADLPage& page, uint32_t currentTicks, int64_t memoryAllocated) {
  if (page.UseCount() != 0) return false;
  if (GetTicksElapsed(currentTicks, page.LastAccessTime()) > CacheIdleTime) return true;
  return memoryAllocated >= CacheReleaseMemoryLimit;
}

void TADLCache::ClearSharedCache() { ClearSharedCache(GetCurrentTicks(), CacheMemoryAllocated()); }

void TADLCache::ClearSharedCache(uint32_t currentTicks, int64_t memoryAllocated) {
  TADLThreadSyncGuard shared(FSharedSync, true);
  const auto evict = [&](TADLSortedPageArray& pages, const TADLStampHistory& stamps) {
    CompactPages(pages, [&](TADLPage* page) {
      if (page == nullptr) return true;
      uint32_t current = 0;
      if (stamps.Resolve(*page, current) &&
          !CanFreePage(*page, currentTicks, memoryAllocated))
        return false;
      DropPage(page);
      return true;
    });
  };
  evict(*FSharedPages, FStamps);
  for (auto parked = FParkedPages.begin(); parked != FParkedPages.end();) {
    evict(*parked->second.Pages, parked->second.Stamps);
    parked = parked->second.Pages->Count() == 0 ? FParkedPages.erase(parked) : std::next(parked);
  }
}

void TADLCache::ClearAllSharedPages() {
  TADLThreadSyncGuard shared(FSharedSync, true);
  DropAll(*FSharedPages);
  for (auto& [tableID, parked] : FParkedPages) DropAll(*parked.Pages);
  FParkedPages.clear();
}

int32_t TADLCache::SharedPageCount() const {
  TADLThreadSyncGuard shared(FSharedSync, false);
  return ListedCount(*FSharedPages);
}

int32_t TADLCache::UpdatedPageCount() const {
  TADLThreadSyncGuard active(FActiveSync, false);
  return FUpdatedPages.Count();
}

TADLPage* TADLCache::FindParkedPage(int32_t tableID, int32_t pageNo) const {
  TADLThreadSyncGuard shared(FSharedSync, false);
  const auto parked = FParkedPages.find(tableID);
  return parked == FParkedPages.end() ? nullptr : parked->second.Pages->Find(pageNo);
}

int32_t TADLCache::ParkedPageCount() const {
  TADLThreadSyncGuard shared(FSharedSync, false);
  int32_t count = 0;
  for (const auto& [tableID, parked] : FParkedPages) count += ListedCount(*parked.Pages);
  return count;
}

TADLPage* TADLCache::FindSharedPage(int32_t pageNo) const {
  TADLThreadSyncGuard shared(FSharedSync, false);
  return CurrentSharedPage(pageNo);
}

bool TADLCache::SharedPageState(int32_t pageNo, uint32_t& state) const {
  TADLThreadSyncGuard shared(FSharedSync, false);
  const TADLPage* page = FSharedPages->Find(pageNo);
  return page != nullptr && CurrentStamp(*page, state);
}

void TADLCache::CheckInvariants() const {
  TADLThreadSyncGuard active(FActiveSync, false);
  TADLThreadSyncGuard shared(FSharedSync, false);
  FSharedPages->CheckInvariants();
  FUpdatedPages.CheckInvariants();
  FAddedPages.CheckInvariants();
  FDeletedPages.CheckInvariants();
  FReservedPages.CheckInvariants();
  for (int32_t i = 0; i < FSharedPages->Count(); ++i) {
    const TADLPage* page = FSharedPages->GetValue(i);
    if (page == nullptr) continue;
    ADL_ASSERT(page->Parent() == FSharedPages.get());
    ADL_ASSERT(!page->Updated() && !page->Deleted());
    ADL_ASSERT(page->StampEpoch() <= FStamps.Epoch());
    page->CheckInvariants();
  }
  for (const auto& [tableID, parked] : FParkedPages) {
    ADL_ASSERT(parked.Pages != nullptr && parked.Pages.get() != FSharedPages.get());
    parked.Pages->CheckInvariants();
    for (int32_t i = 0; i < parked.Pages->Count(); ++i) {
      const TADLPage* page = parked.Pages->GetValue(i);
      if (page == nullptr) continue;
      ADL_ASSERT(page->Parent() == parked.Pages.get() && page->TableID() == tableID);
      ADL_ASSERT(!page->Updated() && !page->Deleted() && page->StampEpoch() <= parked.Stamps.Epoch());
      page->CheckInvariants();
    }
  }
  int32_t active_ = FActiveSessionID.load();
  for (int32_t i = 0; i < FUpdatedPages.Count(); ++i) {
    const TADLPage* page = FUpdatedPages.GetValue(i);
    ADL_ASSERT(page->Parent() == &FUpdatedPages);
    ADL_ASSERT(page->Updated() && page->SessionID() == active_);
    // A removed page stays listed only while someone still holds it.
    ADL_ASSERT(!page->Deleted() || page->UseCount() > 0);
    page->CheckInvariants();
  }
  for (std::size_t i = 0; i < RecentPrivateCount; ++i) {
    const TADLPage* page = FRecentPrivate[i].load(std::memory_order_relaxed);
    ADL_ASSERT(page == nullptr || (page->PageNo() == FRecentPageNos[i] && RecentPlace(page->PageNo()) == i &&
                                   ((FRecentUsed >> i) & 1) != 0 && FUpdatedPages.Find(page->PageNo()) == page &&
                                   !page->Deleted()));
  }
  for (int32_t i = 0; i < FDeletedPages.Count(); ++i) ADL_ASSERT(!FAddedPages.Contains(FDeletedPages.GetItem(i)));
  FKeptPages.CheckInvariants();
  for (int32_t i = 0; i < FKeptPages.Count(); ++i) {
    const int32_t pageNo = FKeptPages.GetItem(i);
    ADL_ASSERT(!FAddedPages.Contains(pageNo) && FDeletedPages.Find(pageNo) < 0 && FReservedPages.Find(pageNo) < 0 &&
               FUpdatedPages.Find(pageNo) == nullptr);
  }
  for (int32_t i = 0; i < FReservedPages.Count(); ++i) {
    const int32_t pageNo = FReservedPages.GetItem(i);
    ADL_ASSERT(!FAddedPages.Contains(pageNo) && FDeletedPages.Find(pageNo) < 0 && FUpdatedPages.Find(pageNo) == nullptr);
  }
  if (active_ == -1)
    ADL_ASSERT(FUpdatedPages.Count() == 0 && FAddedPages.Count() == 0 && FDeletedPages.Count() == 0 &&
               FReservedPages.Count() == 0);
}

// TADLDatabaseCache

void TADLDatabaseCache::AddChildren(TADLCache* cache) {
  TADLThreadSyncGuard guard(FChildrenSync, true);
  FChildren.push_back(cache);
}

void TADLDatabaseCache::DeleteChildren(TADLCache* cache) {
  TADLThreadSyncGuard guard(FChildrenSync, true);
  std::erase(FChildren, cache);
}

int32_t TADLDatabaseCache::ChildCount() const {
  TADLThreadSyncGuard guard(FChildrenSync, false);
  return static_cast<int32_t>(FChildren.size());
}

// TADLTableCache

TADLTableCache::TADLTableCache(TADLPageManager* pageManager, TADLCache* parentCache)
    : TADLCache(pageManager, parentCache) {}

TADLTableCache::~TADLTableCache() {
  try {
    CancelChanges();
    TADLThreadSyncGuard active(FActiveSync, true);
    ReturnKeptPages();
  } catch (const rtl::Exception&) {
    // The base destructor discards what is left.
  }
  try {
    ExportPagesToParent();
  } catch (const rtl::Exception&) {
    // The base destructor frees the pages instead.
  }
}

TADLPage* TADLTableCache::CreatePage(int32_t pageNo, TADLDBStateType stateType, TADLSortedPageArray* list,
                                     uint32_t state) {
  TADLPage* page = TADLCache::CreatePage(pageNo, stateType, list, state);
  page->SetTableID(FTableID);
  return page;
}

void TADLTableCache::ImportPagesFromParent() {
  if (LParentCache == nullptr) return;
  if (FTableID == -1) throw EADLException(11865, msg::SInvalidTableID, {FTableID});
  TADLThreadSyncGuard own(FSharedSync, true);
  if (auto* database = dynamic_cast<TADLDatabaseCache*>(LParentCache); database && !FAddedToParentCache) {
    database->AddChildren(this);
    FAddedToParentCache = true;
  }
  TADLThreadSyncGuard parent(LParentCache->FSharedSync, true);
  const auto found = LParentCache->FParkedPages.find(FTableID);
  if (found == LParentCache->FParkedPages.end()) return;
  TParkedPages parked = std::move(found->second);
  LParentCache->FParkedPages.erase(found);
  if (FSharedPages->Count() == 0) {
    // The usual open: the list and the history its stamps refer to come
    // back whole. The history replaces this cache's, which stamps nothing.
    FSharedPages = std::move(parked.Pages);
    FStamps = parked.Stamps;
    return;
  }
  // This cache lists pages of its own: the parked ones join them, each with
  // the state it is current for under its history; stale ones go.
  std::vector<TADLPage*> moved;
  moved.reserve(static_cast<std::size_t>(parked.Pages->Count()));
  for (int32_t i = 0; i < parked.Pages->Count(); ++i) {
    TADLPage* page = parked.Pages->GetValue(i);
    uint32_t current = 0;
    if (page != nullptr && parked.Stamps.Resolve(*page, current) &&
        FSharedPages->Find(page->PageNo()) == nullptr) {
      page->SetState(current);
      moved.push_back(page);
    } else {
      DropPage(page);
    }
  }
  parked.Pages->SetSize(0);
  ListSharedPages(moved);
}

void TADLTableCache::ExportPagesToParent() {
  if (LParentCache == nullptr || FTableID == -1) return;
  if (FAddedToParentCache) {
    if (auto* database = dynamic_cast<TADLDatabaseCache*>(LParentCache)) database->DeleteChildren(this);
    FAddedToParentCache = false;
  }
  TADLThreadSyncGuard own(FSharedSync, true);
  if (FSharedPages->Count() == 0) return;
  TADLThreadSyncGuard parent(LParentCache->FSharedSync, true);
  LParentCache->ParkPages(FTableID, std::exchange(FSharedPages, NewPageList()), FStamps);
}

}  // namespace adl
