/*
 * Gives a page store its default behaviour and connects it with a database cache made at most
 * once. GetPage, PutPage, UpdatePage and ApplyChanges go through Cache(), which makes the cache
 * when needed. The Direct methods that read, write or remove pages bypass it and hand over to the
 * Internal ones, with reads and writes checking the page and its buffer first.
 */
#include "engine/table/page/page_manager.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/table/cache/cache.h"
#include "engine/table/page/page_arrays.h"

namespace adl {

TADLPageManager::TADLPageManager(TCacheCreation cacheCreation) {
  if (cacheCreation == TCacheCreation::AtStart) Cache();
}

TADLPageManager::~TADLPageManager() {
  // The store below is gone by now: the cache forgets its pages and any
  // modification without handing numbers back to it.
  if (TADLDatabaseCache* cache = MadeCache()) cache->Discard();
}

TADLDatabaseCache* TADLPageManager::Cache() const {
  if (TADLDatabaseCache* cache = MadeCache()) return cache;
  // Threads that arrive together wait here until one has built the cache; if building throws, a
  // later call tries again. The pointer is published only after FCache is set, so the quick path
  // above cannot return a half-built cache.
  std::call_once(FCacheOnce, [this] {
    FCache = std::make_unique<TADLDatabaseCache>(const_cast<TADLPageManager*>(this));
    FMadeCache.store(FCache.get(), std::memory_order_release);
  });
  return FCache.get();
}

void TADLPageManager::SetPageSizes(uint16_t pageSize, uint16_t pageHeaderSize) {
  FPageSize = pageSize;
  FPageHeaderSize = pageHeaderSize;
  // The header must not be larger than the page, or the unsigned result wraps; 4096 and 21 give
  // 4075.
  FPageDataSize = static_cast<uint16_t>(pageSize - pageHeaderSize);
}

int32_t TADLPageManager::GetPageCount() { return FPageCount; }
int32_t TADLPageManager::KnownPageCount() { return GetPageCount(); }

void TADLPageManager::LoadFromStream(TADLStream&) {}

void TADLPageManager::SaveToStream(TADLStream&) {}

int32_t TADLPageManager::DirectAddPage() { return -1; }

void TADLPageManager::InitPage(TADLPage*) {}

void TADLPageManager::InternalAddPages(TADLPageArray& pages, int32_t count, bool) {
  for (int32_t i = 0; i < count; ++i) {
    // A scratch page without a cache serves only to carry the number out of InternalAddPage.
    // Insert raises 11812 if that number is already in the list.
    TADLPage scratch(this, nullptr);
    InternalAddPage(&scratch);
    pages.Insert(scratch.PageNo());
  }
}

void TADLPageManager::InternalRemovePages(const TADLPageArray& pages, int32_t numPagesFromEnd) {
  // Removes from the back, the latest number first: with 5 numbers and 2 from the end, indexes 4
  // and 3 go. A count of 0 removes them all.
  for (int32_t i = pages.Count() - 1; i >= pages.FirstOfLast(numPagesFromEnd); --i) InternalRemovePage(pages.GetItem(i));
}

bool TADLPageManager::IsSystemPage(int32_t) { return false; }

void TADLPageManager::FlushFileBuffers() {}

void TADLPageManager::DirectReadPage(TADLPage* aPage) {
  if (aPage == nullptr) throw EADLException(11868, msg::SNilPointer);
  if (aPage->PageBuffer() == nullptr) throw EADLException(11869, msg::SNilPointer);
  InternalReadPage(aPage);
}

void TADLPageManager::DirectReadPages(std::span<TADLPage* const> pages) {
  // Nil entries are skipped here, while DirectWritePages raises 11870 for one.
  for (TADLPage* page : pages)
    if (page != nullptr) DirectReadPage(page);
}

void TADLPageManager::RequirePageToWrite(const TADLPage* aPage) {
  if (aPage == nullptr) throw EADLException(11870, msg::SNilPointer);
  if (aPage->PageBuffer() == nullptr) throw EADLException(11871, msg::SNilPointer);
}

void TADLPageManager::DirectWritePage(TADLPage* aPage) {
  RequirePageToWrite(aPage);
  InternalWritePage(aPage);
}

void TADLPageManager::DirectWritePages(std::span<TADLPage* const> pages) {
  // Each page is checked just before its own write, so pages ahead of a bad one are already
  // written when the error is raised.
  for (TADLPage* page : pages) DirectWritePage(page);
}

void TADLPageManager::DirectRemovePage(int32_t pageNo) { InternalRemovePage(pageNo); }

TADLPage* TADLPageManager::GetPage(int32_t sessionID, int32_t pageNo, TADLDBStateType stateType, uint32_t state,
                                   bool readPage, bool updatePage, bool makeCopy) {
  return Cache()->GetPage(sessionID, pageNo, stateType, state, readPage, updatePage, makeCopy);
}

void TADLPageManager::PutPage(TADLPage* aPage) { Cache()->PutPage(aPage); }

void TADLPageManager::UpdatePage(int32_t sessionID, TADLPage* page, TADLDBStateType stateType, uint32_t state,
                                 bool makeCopy) {
  Cache()->UpdatePage(sessionID, page, stateType, state, makeCopy);
}

void TADLPageManager::ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2) {
  Cache()->ApplyChanges(state1, stateType2, state2);
}

void TADLPageManager::CancelChanges() {
  // Uses MadeCache so that a cache is not built merely to cancel nothing.
  if (TADLDatabaseCache* cache = MadeCache()) cache->CancelChanges();
}

void TADLPageManager::ClearCache() {
  if (TADLDatabaseCache* cache = MadeCache()) cache->ClearAllSharedPages();
}

}  // namespace adl
