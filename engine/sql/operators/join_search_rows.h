// TADLJoinSearchRows: the searched side of a hash join as the join keeps it:
// each row's join values, the rows by the hash of those values, and the
// columns read per match beside them.
//
// TADLJoinSearchRowsCache: the rows built for the joins of one operator tree,
// so that joins searching the same table alike (a table joined several
// times on the same column, reading the same columns) build them once: each
// join still makes its own index lookups up to its budget first, and the
// first to pass it builds the rows the others then take. An entry serves
// while its table has not changed in this process since the build began
// (the table data's change count, which also grows when a read finds
// another process's commit), and only the session it was read in.
// Owned by the joins of one tree through a shared pointer; one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/collections/row_hash_index.h"
#include "engine/core/value/variant.h"

namespace adl {

struct TADLJoinSearchRows {
  // One key value per pair for each row (NULL when the row's key has one),
  // the keyed rows by hash in the searched side's order, and HeldCount
  // values per row in the same order.
  std::deque<TADLVariant> Keys;
  TADLRowHashIndex Index;
  std::size_t HeldCount = 0;
  std::deque<TADLVariant> HeldValues;
};

// What makes two builds give the same rows: the table data and session the
// rows are read from, the index they are read in, the searched columns of
// the pairs with their key types, and the held columns in their order.
struct TADLJoinSearchShape {
  const void* TableData = nullptr;
  const void* Session = nullptr;
  std::u16string IndexName;
  std::vector<std::u16string> KeyColumns;
  std::vector<int32_t> KeyTypes;
  std::vector<std::u16string> HeldColumns;

  bool operator==(const TADLJoinSearchShape&) const = default;
};

class TADLJoinSearchRowsCache {
public:
  // The rows kept for shape, nullptr when none or when the table's change
  // count is no longer the one they were built at.
  std::shared_ptr<const TADLJoinSearchRows> Find(const TADLJoinSearchShape& shape, uint64_t changeCount) const;
  // Keeps rows built for shape from changeCount on, in place of older ones.
  void Keep(const TADLJoinSearchShape& shape, uint64_t changeCount, std::shared_ptr<const TADLJoinSearchRows> rows);

private:
  struct TEntry {
    TADLJoinSearchShape Shape;
    uint64_t ChangeCount = 0;
    std::shared_ptr<const TADLJoinSearchRows> Rows;
  };
  // The entry of shape, made empty when there is none.
  TEntry& EntryOf(const TADLJoinSearchShape& shape);
  std::vector<TEntry> FEntries;
};

}  // namespace adl
