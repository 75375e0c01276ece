// TADLBTreeNodeController: the tree operations on a node, whose entries
// point to child pages. Key searches start at entry 1; the children that
// can hold keys meeting a condition form a contiguous range (ChildRange).
#pragma once

#include "engine/table/btree/btree_controller.h"

namespace adl {

class TADLBTreeNodeController : public TADLBTreePageController {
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

  // A separator from a split of the child recorded at the path's current
  // level: it goes right after that child's entry.
  void InsertNodeEntry(std::span<const uint8_t> key, int32_t childPageNo, TADLKeyPath& keyPath);
  // Drops the entry recorded at the path's current level (its page was
  // merged into the left or right neighbour), repairing the separators
  // above; merges or collapses this node when it gets too small.
  void DeleteNodeEntry(TADLKeyPath& keyPath, bool mergeWithLeft);

  struct TChildRange {
    int32_t First = 0;
    int32_t Last = -1;
  };
  // The children that can hold keys meeting the condition against key
  // (all for scNone or an empty key).
  TChildRange ChildRange(const TADLBTreeKeyProbe& key, TADLSearchCondition condition) const;

private:
  void CollapseRoot();
};

}  // namespace adl
