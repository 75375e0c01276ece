/*
 * Runs the tree operations on an inner page, whose entries pair a separator key with a child page
 * number. A search picks children by separator and repeats the operation on them until a leaf
 * answers, while a key path records the page and entry taken at each level. Adding or removing a
 * child entry relies on that path, which must then end at this node. Separator searches start at
 * entry 1, so the key of entry 0 bounds nothing.
 */
#include "engine/table/btree/btree_node.h"

#include <algorithm>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/btree/key_path.h"
#include "engine/table/btree/key_ref.h"
#include "rtl/base/little_endian.h"

namespace adl {
namespace {

// Records the node at the path's level and loads its child at position: a
// child already on the path (or the node itself) closes a cycle, and no
// page below the root may carry the root mark.
TADLBTreePage EnterChild(const TADLBTreePage& node, int32_t position, TADLKeyPath& keyPath) {
  int32_t childNo = node.ChildPageNo(position);
  // The node joins the path only after this test, so a link to itself needs its own comparison.
  if (childNo == node.PageNo() || keyPath.PageExists(childNo))
    node.BTreeIndex().RaiseCorrupted(node.PageNo(), msg::SIndexDamageCycle);
  keyPath.AddItem(node.PageNo(), position, node.EntryCount());
  TADLBTreePage child = node.Load(childNo);
  if (child.IsRoot()) node.BTreeIndex().RaiseCorrupted(childNo, msg::SIndexDamageLevel);
  return child;
}

// The first (first) or last leaf below the node.
TADLBTreePage EdgeLeaf(const TADLBTreePage& node, bool first) {
  TADLKeyPath path;
  TADLBTreePage page = EnterChild(node, first ? 0 : node.EntryCount() - 1, path);
  while (!page.IsLeaf()) {
    TADLBTreePage child = EnterChild(page, first ? 0 : page.EntryCount() - 1, path);
    page = std::move(child);
  }
  return page;
}

// Tries the children of the range in order (last first unless forward),
// each on the path while it is tried: true at the first that succeeds.
template <typename Try>
bool AnyChild(const TADLBTreePage& node, TADLBTreeNodeController::TChildRange range, bool forward,
              TADLKeyPath& keyPath, Try tryChild) {
  // An empty range such as {0, -1} runs no round. On success the item stays, so the path leads on
  // to the leaf that answered. A tryChild that fails must leave the path as it got it, since just
  // one item is removed here.
  for (int32_t n = 0; n <= range.Last - range.First; ++n) {
    if (tryChild(EnterChild(node, forward ? range.First + n : range.Last - n, keyPath))) return true;
    keyPath.DeleteLastItem();
  }
  return false;
}

}  // namespace

// The child before an equal separator may still end with that key, hence the lower bound minus
// one. With separators 10, 20, 20, 30 at entries 1 to 4 and key 20, the bounds are 2 and 4:
// scEqual gives children 1 to 3, scLower 0 to 1, scGreater 3 to 4.
TADLBTreeNodeController::TChildRange TADLBTreeNodeController::ChildRange(const TADLBTreeKeyProbe& key,
                                                                         TADLSearchCondition condition) const {
  int32_t count = FPage.EntryCount();
  if (count == 0) return {0, -1};
  if (key.Key().empty() || condition == scNone) return {0, count - 1};
  // lower: the first separator at or above key; upper: the first above it,
  // searched from lower on. Each search runs only where the condition
  // needs it.
  switch (condition) {
    case scEqual: {
      const int32_t lower = LowerBound(key, 1);
      return {lower - 1, UpperBound(key, lower) - 1};
    }
    case scLower: return {0, LowerBound(key, 1) - 1};
    case scLowerEqual: return {0, UpperBound(key, 1) - 1};
    case scGreater: return {UpperBound(key, 1) - 1, count - 1};
    case scGreaterEqual: return {LowerBound(key, 1) - 1, count - 1};
    default: return {0, count - 1};
  }
}

// Takes the last child whose separator is not above the key, so a new entry lands behind those
// with an equal key. This level stays on the path for a split of the leaf.
void TADLBTreeNodeController::InsertLeafEntry(std::span<const uint8_t> key, const uint8_t* reference,
                                              TADLKeyPath& keyPath) {
  TADLBTreePage child = EnterChild(FPage, UpperBound(TADLBTreeKeyProbe(KeyRef(), key), 1) - 1, keyPath);
  child.InsertLeafEntry(key, reference, keyPath);
}

// Must choose the same child as InsertLeafEntry, or the answer would concern a leaf the insert
// does not use.
TADLInsertPlace TADLBTreeNodeController::FindInsertPlace(std::span<const uint8_t> key, TADLKeyPath& keyPath,
                                                        int32_t& leafPageNo) {
  return EnterChild(FPage, UpperBound(TADLBTreeKeyProbe(KeyRef(), key), 1) - 1, keyPath)
      .FindInsertPlace(key, keyPath, leafPageNo);
}

bool TADLBTreeNodeController::DeleteLeafEntry(std::span<const uint8_t> key, const uint8_t* reference,
                                              TADLKeyPath& keyPath) {
  return AnyChild(FPage, ChildRange(TADLBTreeKeyProbe(KeyRef(), key), scEqual), true, keyPath,
                  [&](TADLBTreePage child) { return child.DeleteLeafEntry(key, reference, keyPath); });
}

// Children go first because their numbers are read from this page's entries. They get -1, which
// matches no page, so only the page numbered rootPageNo is kept.
void TADLBTreeNodeController::FreeAllPages(int32_t rootPageNo, TADLKeyPath& keyPath) {
  for (int32_t i = 0; i < FPage.EntryCount(); ++i) {
    EnterChild(FPage, i, keyPath).FreeAllPages(-1, keyPath);
    keyPath.DeleteLastItem();
  }
  if (FPage.PageNo() != rootPageNo) FPage.Free(FPage.PageNo());
}

void TADLBTreeNodeController::CheckIntegrity(TADLKeyPath& keyPath) {
  int32_t count = FPage.EntryCount();
  for (int32_t i = 0; i < count; ++i) {
    int32_t childNo = FPage.ChildPageNo(i);
    if (keyPath.PageExists(childNo)) throw EADLException(20032, msg::SIndexCircularLinks, {FPage.PageNo(), i});
    keyPath.AddItem(FPage.PageNo(), i, count);
    TADLBTreePage child = FPage.Load(childNo);
    if (i > 0 && child.LeftPageNo() != FPage.ChildPageNo(i - 1))
      throw EADLException(20033, msg::SIndexInvalidLeafLink, {FPage.PageNo(), i});
    if (i < count - 1 && child.RightPageNo() != FPage.ChildPageNo(i + 1))
      throw EADLException(20034, msg::SIndexInvalidLeafLink, {FPage.PageNo(), i});
    child.CheckIntegrity(keyPath);
    keyPath.DeleteLastItem();
  }
  // Each round below compares separators i and i + 1 and entry 0 is left out, so it takes three
  // entries.
  if (count < 3) return;
  std::vector<uint8_t> edgeKey(static_cast<std::size_t>(FPage.KeyPrefixSize()));
  for (int32_t i = 1; i <= count - 2; ++i) {
    if (KeyRef().CompareKeys(FPage.Key(i), FPage.Key(i + 1)) > 0)
      throw EADLException(20029, msg::SIndexIntegrityViolated, {FPage.PageNo(), i});
    // Equality passes, since a run of equal keys may cross from one child into the next.
    FPage.Load(FPage.ChildPageNo(i - 1)).GetLastKey(edgeKey);
    if (KeyRef().CompareKeys(edgeKey, FPage.Key(i)) > 0)
      throw EADLException(20030, msg::SIndexIntegrityViolated, {FPage.PageNo(), i});
    // The separator may lie below the child's first key: a leaf delete without a merge leaves it
    // as it was.
    FPage.Load(FPage.ChildPageNo(i + 1)).GetFirstKey(edgeKey);
    if (KeyRef().CompareKeys(edgeKey, FPage.Key(i + 1)) < 0)
      throw EADLException(20031, msg::SIndexIntegrityViolated, {FPage.PageNo(), i + 1});
  }
}

bool TADLBTreeNodeController::FindEntry(std::span<const uint8_t> key, const uint8_t* reference,
                                        TADLKeyPath& position) {
  return AnyChild(FPage, ChildRange(TADLBTreeKeyProbe(KeyRef(), key), scEqual), true, position,
                  [&](TADLBTreePage child) { return child.FindEntry(key, reference, position); });
}

bool TADLBTreeNodeController::GetFirstPosition(TADLKeyPath& position) {
  if (FPage.EntryCount() == 0) return false;
  return EnterChild(FPage, 0, position).GetFirstPosition(position);
}

bool TADLBTreeNodeController::GetLastPosition(TADLKeyPath& position) {
  if (FPage.EntryCount() == 0) return false;
  return EnterChild(FPage, FPage.EntryCount() - 1, position).GetLastPosition(position);
}

bool TADLBTreeNodeController::FindByCondition(bool first, const TADLBTreeKeyProbe& key,
                                              TADLSearchCondition condition, TADLKeyPath& position,
                                              uint8_t* reference) {
  auto tryChild = [&](TADLBTreePage child) {
    return child.FindByCondition(first, key, condition, position, reference);
  };
  if (!first || condition != scEqual || key.Key().empty() || FPage.EntryCount() == 0)
    return AnyChild(FPage, ChildRange(key, condition), first, position, tryChild);
  // A key lookup mostly ends in the range's first child: the range's end
  // is searched for only when that child holds no match.
  const int32_t lower = LowerBound(key, 1);
  // With the separators 10, 20, 20, 30 and key 20 this tries child 1, then children 2 to 3. For
  // key 25 it tries child 3, and the second range, {4, 3}, is empty.
  if (AnyChild(FPage, {lower - 1, lower - 1}, true, position, tryChild)) return true;
  return AnyChild(FPage, {lower, UpperBound(key, lower) - 1}, true, position, tryChild);
}

void TADLBTreeNodeController::GetFirstKey(std::span<uint8_t> key) {
  if (FPage.EntryCount() > 0) EdgeLeaf(FPage, true).GetFirstKey(key);
}

void TADLBTreeNodeController::GetLastKey(std::span<uint8_t> key) {
  if (FPage.EntryCount() > 0) EdgeLeaf(FPage, false).GetLastKey(key);
}

void TADLBTreeNodeController::InsertNodeEntry(std::span<const uint8_t> key, int32_t childPageNo,
                                              TADLKeyPath& keyPath) {
  int32_t count = FPage.EntryCount();
  // The new child goes right after the one the path went through: from entry 2 of 5 to position 3.
  // A search by key would step past all separators equal to it. With fewer than two entries it is
  // appended.
  int32_t position = count > 1 ? keyPath.Current().EntryNo + 1 : count;
  if (keyPath.CurrentPageNo() != FPage.PageNo() || position < 0 || position > count)
    FPage.BTreeIndex().RaiseCorrupted(FPage.PageNo(), msg::SIndexDamageLevel);
  uint8_t reference[TADLBTreePage::NodeReferenceSize];
  rtl::PutLE<int32_t>(reference, childPageNo);
  FPage.BeginChange();
  FPage.InsertEntry(position, key, reference);
  if (FPage.Overflows()) Split(keyPath, position);
}

void TADLBTreeNodeController::DeleteNodeEntry(TADLKeyPath& keyPath, bool mergeWithLeft) {
  int32_t count = FPage.EntryCount();
  if (count == 0) throw EADLException(20025, msg::SIndexPageIsEmpty);
  int32_t level = keyPath.ItemNo();
  int32_t entry = keyPath.Current().EntryNo;
  if (keyPath.CurrentPageNo() != FPage.PageNo() || entry < 0 || entry >= count)
    FPage.BTreeIndex().RaiseCorrupted(FPage.PageNo(), msg::SIndexDamageLevel);
  FPage.BeginChange();

  // The separators above must stay lower bounds of their subtrees.
  if (mergeWithLeft) {
    // Entry 1 becomes this node's first child: the nearest separator above
    // that leads here now starts at its key. Without entry 1 the node
    // empties and its own merge repairs the level above.
    if (entry == 0 && count > 1) {
      // Levels entered at entry 0 have no separator that counts and are passed over. With entries
      // 3, 0, 0 on the path from the root down, the root's entry 3 takes the key.
      for (int32_t l = level - 1; l >= 0; --l) {
        const TADLKeyPathItem& item = keyPath.Item(l);
        if (item.EntryNo == 0) continue;
        TADLBTreePage ancestor = FPage.Load(item.PageNo);
        ancestor.BeginChange();
        ancestor.UpdateKey(item.EntryNo, FPage.Key(1));
        break;
      }
    }
  } else {
    // The right neighbour now starts with this entry's keys: the separator
    // that leads to it takes this entry's key.
    std::vector<uint8_t> key(FPage.Key(entry).begin(), FPage.Key(entry).end());
    // Climbs to the nearest level where the path is not on the last entry; the entry after it
    // leads to the right neighbour. With entry 3 of 4 here and 1 of 5 above, entry 2 above takes
    // the key. If l drops below 0, the path runs along the right edge and no separator needs the
    // key.
    int32_t l = level;
    while (l >= 0 && keyPath.Item(l).EntryNo >= (l == level ? count : keyPath.Item(l).EntryCount) - 1) --l;
    if (l == level) {
      FPage.UpdateKey(entry + 1, key);
    } else if (l >= 0) {
      TADLBTreePage ancestor = FPage.Load(keyPath.Item(l).PageNo);
      ancestor.BeginChange();
      ancestor.UpdateKey(keyPath.Item(l).EntryNo + 1, key);
    }
  }

  FPage.DeleteEntry(entry);
  // A node that cannot merge stays underfull. The root has no minimum fill and gives way only when
  // a single child is left.
  if (!FPage.IsRoot()) {
    if (FPage.Underflows()) TryMerge(keyPath);
  } else if (FPage.EntryCount() == 1) {
    CollapseRoot();
  }
}

// Copies the only child's entries up into the root page, so the root keeps its page number while
// the tree loses a level.
void TADLBTreeNodeController::CollapseRoot() {
  int32_t childNo = FPage.ChildPageNo(0);
  {
    // The block ends the life of the child object before its page is freed.
    TADLBTreePage child = FPage.Load(childNo);
    FPage.BeginChange();
    FPage.CopyFrom(child, 0, child.EntryCount());
  }
  FPage.SetIsRoot(true);
  FPage.SetLeftPageNo(-1);
  FPage.SetRightPageNo(-1);
  FPage.Free(childNo);
}

}  // namespace adl
