/*
 * Page requests from the table's callers go to a table cache, which the constructor layers over
 * the page manager's own cache. Most operations simply pass through, but plain reads made on the
 * thread of a read batch are served from a small set of kept pages, with loans counted locally.
 * GetPage and PutPage must therefore stay in step: a page lent by the batch is paid back there
 * first, and only otherwise to the cache. BeginReadBatch comes before such reads and EndReadBatch
 * after them.
 */
#include "engine/table/data/table_page_access.h"

#include <algorithm>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/assert.h"

namespace adl {

TADLTablePageAccess::TADLTablePageAccess(TADLPageManager* pageManager) {
  // A null manager leaves FCache empty, so construction succeeds and the first page operation
  // raises through RequireCache instead.
  if (pageManager != nullptr) FCache = std::make_unique<TADLTableCache>(pageManager, pageManager->Cache());
}

TADLTablePageAccess::~TADLTablePageAccess() = default;

void TADLTablePageAccess::UseOwnPageManager(TADLPageManager* pageManager) {
  FCache = std::make_unique<TADLTableCache>(pageManager, nullptr);
  NotePageViewChange();
}

TADLTableCache& TADLTablePageAccess::RequireCache() const {
  if (!FCache) throw EADLException(11867, msg::SNilPointer);
  return *FCache;
}

TADLPage* TADLTablePageAccess::AddPage(int32_t sessionID, TADLDBStateType stateType, uint32_t state, bool doNotUse) {
  return RequireCache().AddPage(sessionID, stateType, state, doNotUse);
}

void TADLTablePageAccess::RemovePage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType, uint32_t state) {
  RequireCache().RemovePage(sessionID, pageNo, stateType, state);
}

void TADLTablePageAccess::AddPages(TADLPageArray& pages, int32_t numPagesToAdd, bool consecutiveOrder,
                                   int32_t sessionID, TADLDBStateType stateType, uint32_t state, bool doNotUse) {
  RequireCache().AddPages(pages, numPagesToAdd, consecutiveOrder, sessionID, stateType, state, doNotUse);
}

void TADLTablePageAccess::RemovePages(const TADLPageArray& pages, int32_t sessionID, TADLDBStateType stateType,
                                      uint32_t state, int32_t numPagesFromEnd) {
  RequireCache().RemovePages(pages, sessionID, stateType, state, numPagesFromEnd);
}

TADLPage* TADLTablePageAccess::GetPage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType, uint32_t state,
                                       bool readPage, bool updatePage, bool makeCopy, const TADLPageReadHint* hint) {
  // Updates, and requests that do not read the page, bypass the batch and always reach the cache.
  const bool batch = readPage && !updatePage && InReadBatch();
  if (batch) {
    if (TADLPage* page = BatchPage(sessionID, pageNo, stateType, state)) return page;
  }
  TADLPage* page =
      RequireCache().GetPage(sessionID, pageNo, stateType, state, readPage, updatePage, makeCopy, hint);
  if (batch) KeepInBatch(page, sessionID, stateType, state);
  return page;
}

void TADLTablePageAccess::FetchPage(int32_t pageNo, const TADLPageReadHint& hint) {
  RequireCache().FetchSharedPage(pageNo, hint);
}

void TADLTablePageAccess::BeginReadBatch() {
  // A default-constructed thread id matches no running thread and so marks the absence of a batch.
  ADL_ASSERT(FReadBatchThread.load() == std::thread::id());
  FReadBatchThread.store(std::this_thread::get_id());
}

void TADLTablePageAccess::EndReadBatch() {
  // Runs while this thread still counts as in the batch, so a PutPage made from the override can
  // pay back loans.
  ReadBatchEnding();
  FReadBatchThread.store(std::thread::id());
  for (TBatchPage& kept : FBatchPages) {
    // The batch owns one cache hold however many loans are open. With Lent at 2, two holds are
    // acquired and the batch's one is put back, leaving two for the borrowers. Acquiring first
    // keeps the page held throughout.
    if (kept.Page != nullptr) {
      // Loans still open are paid back to the cache later, as holds.
      for (int32_t loan = 0; loan < kept.Lent; ++loan) kept.Page->Acquire();
      RequireCache().PutPage(std::exchange(kept.Page, nullptr));
    }
    kept.LastUse = 0;
    kept.Lent = 0;
  }
  FBatchUses = 0;
}

TADLPage* TADLTablePageAccess::BatchPage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType,
                                         uint32_t state) {
  for (TBatchPage& kept : FBatchPages) {
    if (kept.Page != nullptr && kept.PageNo == pageNo && kept.SessionID == sessionID &&
        kept.StateType == stateType && kept.State == state) {
      kept.LastUse = ++FBatchUses;
      ++kept.Lent;
      return kept.Page;
    }
  }
  return nullptr;
}

void TADLTablePageAccess::KeepInBatch(TADLPage* page, int32_t sessionID, TADLDBStateType stateType, uint32_t state) {
  if (page == nullptr) return;
  TBatchPage* slot = nullptr;
  // Empty slots have LastUse 0 and are filled first. If pages 1 to 6 are read and returned, then
  // page 1 is read again, its LastUse becomes 7, and the next new page replaces page 2, whose
  // LastUse is 2.
  for (TBatchPage& kept : FBatchPages)
    if (kept.Lent == 0 && (slot == nullptr || kept.LastUse < slot->LastUse)) slot = &kept;
  if (slot == nullptr) return;
  TADLPage* replaced = std::exchange(slot->Page, page);
  slot->PageNo = page->PageNo();
  slot->SessionID = sessionID;
  slot->StateType = stateType;
  slot->State = state;
  slot->LastUse = ++FBatchUses;
  slot->Lent = 1;
  RequireCache().PutPage(replaced);
}

void TADLTablePageAccess::PutPage(TADLPage* page) {
  if (page != nullptr && InReadBatch()) {
    for (TBatchPage& kept : FBatchPages) {
      // One page can occupy several slots under different session or state arguments, so a slot
      // without open loans is passed over.
      if (kept.Page == page && kept.Lent > 0) {
        --kept.Lent;
        return;
      }
    }
  }
  RequireCache().PutPage(page);
}

void TADLTablePageAccess::UpdatePage(int32_t sessionID, TADLPage* page, TADLDBStateType stateType, uint32_t state,
                                     bool makeCopy) {
  RequireCache().UpdatePage(sessionID, page, stateType, state, makeCopy);
}

void TADLTablePageAccess::ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2) {
  RequireCache().ApplyChanges(state1, stateType2, state2);
}

void TADLTablePageAccess::CancelChanges() {
  // Counted before the cancel, so the count has moved even if the cache call throws.
  NotePageViewChange();
  RequireCache().CancelChanges();
}

}  // namespace adl
