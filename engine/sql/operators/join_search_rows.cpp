#include "engine/sql/operators/join_search_rows.h"

#include <algorithm>
#include <utility>

namespace adl {

std::shared_ptr<const TADLJoinSearchRows> TADLJoinSearchRowsCache::Find(const TADLJoinSearchShape& shape,
                                                                         uint64_t changeCount) const {
  const auto entry =
      std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& kept) { return kept.Shape == shape; });
  return entry != FEntries.end() && entry->ChangeCount == changeCount ? entry->Rows : nullptr;
}

TADLJoinSearchRowsCache::TEntry& TADLJoinSearchRowsCache::EntryOf(const TADLJoinSearchShape& shape) {
  const auto entry =
      std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& kept) { return kept.Shape == shape; });
  if (entry != FEntries.end()) return *entry;
  return FEntries.emplace_back(TEntry{shape, 0, nullptr, 0});
}

void TADLJoinSearchRowsCache::Keep(const TADLJoinSearchShape& shape, uint64_t changeCount,
                                   std::shared_ptr<const TADLJoinSearchRows> rows) {
  TEntry& entry = EntryOf(shape);
  entry.ChangeCount = changeCount;
  entry.Rows = std::move(rows);
}

int64_t& TADLJoinSearchRowsCache::LookupsDone(const TADLJoinSearchShape& shape) { return EntryOf(shape).LookupsDone; }

}  // namespace adl
