/*
 * Keeps a list of parsed search expressions that callers borrow and give back: GetCacheItem finds
 * one by hash or parses and appends it, PutCacheItem ends a borrowing, and Clear drops items. Each
 * of them holds FSync for its whole run, so a lookup and the append after it are one step and no
 * hash enters twice. Items sit behind unique_ptr, so a borrowed pointer stays good while the
 * vector grows or other items go.
 */
#include "engine/table/data/find_record_cache.h"

#include <algorithm>
#include <set>

#include "engine/core/cursor/cursor.h"
#include "engine/core/text/name_hash.h"
#include "engine/expr/expression/expression.h"
#include "rtl/base/assert.h"

namespace adl {

// Defined here because the header only forward-declares TADLExpression, and its unique_ptr needs
// the complete type to delete it.
TADLFindRecordCacheItem::TADLFindRecordCacheItem() = default;
TADLFindRecordCacheItem::~TADLFindRecordCacheItem() = default;

TADLFindRecordCache::~TADLFindRecordCache() { Clear(true); }

TADLFindRecordCacheItem* TADLFindRecordCache::GetCacheItem(TADLCursor& cursor, std::u16string_view keyFields,
                                                           const rtl::Variant& keyValues, bool caseInsensitive,
                                                           bool partialKey) {
  const uint32_t hash = GetNameHashW(keyFields, true);
  TADLThreadSyncGuard guard(FSync, true);
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& item) { return item->FieldNamesCRC == hash; });
  if (it != FItems.end()) {
    ++(*it)->UseCount;
    return it->get();
  }
  auto item = std::make_unique<TADLFindRecordCacheItem>();
  item->FieldNamesCRC = hash;
  item->UseCount = 1;
  item->SearchExpression = std::make_unique<TADLExpression>(cursor.Session(), nullptr);
  // The local pointer still owns the item, so an exception from the parse frees it.
  item->SearchExpression->ParseForLocate(&cursor, keyFields, keyValues, caseInsensitive, partialKey);
  FItems.push_back(std::move(item));
  return FItems.back().get();
}

void TADLFindRecordCache::PutCacheItem(TADLFindRecordCacheItem* item) {
  TADLThreadSyncGuard guard(FSync, true);
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& own) { return own.get() == item; });
  // Without the test for zero, one return too many would wrap the unsigned count to 4294967295,
  // and Clear(false) would then keep the item.
  if (it != FItems.end() && (*it)->UseCount > 0) --(*it)->UseCount;
}

void TADLFindRecordCache::Clear(bool clearAll) {
  TADLThreadSyncGuard guard(FSync, true);
  // Items in use go as well, so no borrowed pointer may be used afterwards.
  if (clearAll)
    FItems.clear();
  else
    std::erase_if(FItems, [](const auto& item) { return item->UseCount == 0; });
}

int32_t TADLFindRecordCache::ItemCount() {
  TADLThreadSyncGuard guard(FSync, false);
  return static_cast<int32_t>(FItems.size());
}

void TADLFindRecordCache::CheckInvariants() {
  TADLThreadSyncGuard guard(FSync, false);
  std::set<uint32_t> hashes;
  for (const auto& item : FItems) {
    ADL_ASSERT(item->SearchExpression != nullptr);
    ADL_ASSERT(hashes.insert(item->FieldNamesCRC).second);
  }
}

}  // namespace adl
