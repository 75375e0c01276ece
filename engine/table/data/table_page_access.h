// TADLTablePageAccess: a table's page access, through its own table cache
// over the database cache of the database's page manager.
//
// Record managers and B-tree indexes reach their pages only through these
// calls; the table data object is built on it. Every operation forwards to
// the table cache with the same arguments (see TADLCache); the State passed
// for data pages is the table's TableState. Thread-safety is the cache's.
#pragma once

#include <cstdint>
#include <memory>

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
                    bool updatePage, bool makeCopy);
  void PutPage(TADLPage* page);
  void UpdatePage(int32_t sessionID, TADLPage* page, TADLDBStateType stateType, uint32_t state, bool makeCopy);
  // Commits the modifying session's page changes of the table cache.
  virtual void ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2);
  // Drops the modifying session's page changes of the table cache.
  virtual void CancelChanges();

protected:
  // For a table whose pages live in a page manager of its own rather than
  // the database's (a temporary table's index pages): the cache, replaced,
  // runs over that manager alone, without a parent cache.
  void UseOwnPageManager(TADLPageManager* pageManager);

private:
  TADLTableCache& RequireCache() const;

  std::unique_ptr<TADLTableCache> FCache;
};

}  // namespace adl
