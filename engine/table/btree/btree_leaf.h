// TADLBTreeLeafController: the tree operations on a leaf, whose entries are
// (key, record id) pairs.
#pragma once

#include "engine/table/btree/btree_controller.h"

namespace adl {

class TADLBTreeLeafController : public TADLBTreePageController {
public:
  using TADLBTreePageController::TADLBTreePageController;

  void InsertLeafEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& keyPath) override;
  bool DeleteLeafEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& keyPath) override;
  void FreeAllPages(int32_t rootPageNo, TADLKeyPath& keyPath) override;
  void CheckIntegrity(TADLKeyPath& keyPath) override;
  bool FindEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& position) override;
  bool GetFirstPosition(TADLKeyPath& position) override;
  bool GetLastPosition(TADLKeyPath& position) override;
  bool FindByCondition(bool first, const TADLBTreeKeyProbe& key, TADLSearchCondition condition,
                       TADLKeyPath& position, uint8_t* reference) override;
  void GetFirstKey(std::span<uint8_t> key) override;
  void GetLastKey(std::span<uint8_t> key) override;
  TADLInsertPlace FindInsertPlace(std::span<const uint8_t> key, TADLKeyPath& keyPath, int32_t& leafPageNo) override;
  // The position of the entry, key and record id, on this leaf; -1 when it
  // is not here.
  int32_t FindEntryToDelete(std::span<const uint8_t> key, const uint8_t* reference) const;
  // The entry at position has that key and record id.
  bool HoldsAt(int32_t position, std::span<const uint8_t> key, const uint8_t* reference) const;
  // Deletes count entries from position on when the leaf would not merge
  // after the delete (it stays at least half full, or no neighbour can take
  // its entries): then no page but this one changes, as deletes of them one
  // by one searched from the root would leave it. False, the leaf
  // untouched, otherwise. mergeFreeFrom, when given: the fewest entries
  // the leaf may keep without a merge as far as known (INT32_MAX: nothing
  // known), which spares the look at the neighbours; a look at them sets it.
  bool DeleteOnLeaf(int32_t position, int32_t count, int32_t* mergeFreeFrom = nullptr);
};

}  // namespace adl
