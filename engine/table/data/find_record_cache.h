// TADLFindRecordCache: parsed Locate expressions of one table, keyed by
// their list of key fields, shared by the cursors of the table. The table
// data makes it with its first cursor and frees it with its last; the
// engine's own Locate parses afresh on every call and does not use it.
//
// An item is found by the upper-case name hash of the key-field list alone:
// its expression compares with the key values of the request that made it.
// Items handed out are counted (UseCount) and used without the lock; every
// operation on the list runs under the cache's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/sync/read_write_lock.h"
#include "rtl/base/variant.h"

namespace adl {

class TADLCursor;
class TADLExpression;
class TADLTableData;

struct TADLFindRecordCacheItem {
  TADLFindRecordCacheItem();
  ~TADLFindRecordCacheItem();

  uint32_t FieldNamesCRC = 0;
  std::unique_ptr<TADLExpression> SearchExpression;
  uint32_t UseCount = 0;
};

class TADLFindRecordCache {
public:
  explicit TADLFindRecordCache(TADLTableData* aTableData) : LTableData(aTableData) {}
  ~TADLFindRecordCache();
  TADLFindRecordCache(const TADLFindRecordCache&) = delete;
  TADLFindRecordCache& operator=(const TADLFindRecordCache&) = delete;

  // The item of that key-field list with its use count raised, else a new
  // one (use count 1) whose expression is a Locate over the cursor parsed
  // now; a parse failure passes on and adds nothing.
  TADLFindRecordCacheItem* GetCacheItem(TADLCursor& cursor, std::u16string_view keyFields,
                                        const rtl::Variant& keyValues, bool caseInsensitive, bool partialKey);
  // Lowers the use count of an item of the list; others are passed over.
  void PutCacheItem(TADLFindRecordCacheItem* item);
  // Frees every item (clearAll), else only those not in use.
  void Clear(bool clearAll);

  int32_t ItemCount();
  TADLTableData* TableData() const { return LTableData; }
  // Every item holds an expression and a distinct key-field hash.
  void CheckInvariants();

private:
  TADLReadWriteThreadSyncBySingleCriticalSection FSync;
  std::vector<std::unique_ptr<TADLFindRecordCacheItem>> FItems;
  TADLTableData* LTableData;
};

}  // namespace adl
