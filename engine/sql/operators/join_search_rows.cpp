/*
 * Keeps at most one set of rows per shape and hands it out by shared pointer while the table's
 * change count is the one it was built at. The shapes are searched one after another.
 */
#include "engine/sql/operators/join_search_rows.h"

#include <algorithm>
#include <utility>

namespace adl {

namespace {

// The entry of shape in entries (const or not), nullptr when none.
template <typename Entries>
auto* EntryIn(Entries& entries, const TADLJoinSearchShape& shape) {
  const auto entry =
      std::find_if(entries.begin(), entries.end(), [&](const auto& kept) { return kept.Shape == shape; });
  return entry != entries.end() ? &*entry : nullptr;
}

}  // namespace

std::shared_ptr<const TADLJoinSearchRows> TADLJoinSearchRowsCache::Find(const TADLJoinSearchShape& shape,
                                                                         uint64_t changeCount) const {
  const TEntry* entry = EntryIn(FEntries, shape);
  // Rows kept at count 7 are not given for count 8; they stay in the entry until Keep replaces
  // them.
  return entry != nullptr && entry->ChangeCount == changeCount ? entry->Rows : nullptr;
}

TADLJoinSearchRowsCache::TEntry& TADLJoinSearchRowsCache::EntryOf(const TADLJoinSearchShape& shape) {
  if (TEntry* entry = EntryIn(FEntries, shape)) return *entry;
  // The reference points into the vector, so it holds only until another entry is added.
  return FEntries.emplace_back(TEntry{shape, 0, nullptr});
}

void TADLJoinSearchRowsCache::Keep(const TADLJoinSearchShape& shape, uint64_t changeCount,
                                   std::shared_ptr<const TADLJoinSearchRows> rows) {
  TEntry& entry = EntryOf(shape);
  entry.ChangeCount = changeCount;
  entry.Rows = std::move(rows);
}

}  // namespace adl
