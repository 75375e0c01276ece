#include "engine/table/btree/btree_controller.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/core/error/messages.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/btree/key_path.h"
#include "engine/table/btree/key_ref.h"
#include "rtl/base/assert.h"
#include "rtl/base/little_endian.h"

namespace adl {

const TADLBTreeKeyRef& TADLBTreePageController::KeyRef() const { return FPage.KeyRef(); }

namespace {

// The first entry from low whose key is not before key: below it every key
// compares below (LowerBound) or at most equal (UpperBound).
template <typename Before>
int32_t Bound(const TADLBTreeEntryRun& entries, int32_t low, Before before) {
  if (low >= entries.Count) return low;
  // Both outcomes of a probe are chosen without a jump: the probes of a
  // search follow the key, which no branch predictor guesses.
  int32_t count = entries.Count - low;
  while (count > 0) {
    const int32_t half = count / 2;
    const int32_t middle = low + half;
    const auto below = static_cast<int32_t>(before(entries.Key(middle)));
    low += below * (half + 1);
    count = half + below * (count - 2 * half - 1);
  }
  return low;
}

// Bound for key: the entries before it compare below key (OrEqual: at
// most equal), by the common integer and text keys' own orders where the
// layout has one.
template <bool OrEqual>
int32_t KeyBound(const TADLBTreeEntryRun& entries, const TADLBTreeKeyProbe& key, int32_t low) {
  const auto before = [](auto order, auto bound) { return OrEqual ? order <= bound : order < bound; };
  if (key.KeyRef().IsSingleInt32Key()) {
    const int64_t order = TADLBTreeKeyRef::Int32KeyOrder(key.Key());
    return Bound(entries, low, [&](std::span<const uint8_t> entry) {
      return before(TADLBTreeKeyRef::Int32KeyOrder(entry), order);
    });
  }
  return Bound(entries, low, [&](std::span<const uint8_t> entry) { return before(key.CompareEntry(entry), 0); });
}

// The page's entries; their place and size are read from its header once
// per search.
TADLBTreeEntryRun EntriesOf(const TADLBTreePage& page) {
  const int32_t count = page.EntryCount();
  return {count > 0 ? page.GetPKey(0) : nullptr, static_cast<std::size_t>(page.EntrySize()),
          static_cast<std::size_t>(page.KeyPrefixSize()), count};
}

}  // namespace

int32_t TADLBTreePageController::LowerBound(const TADLBTreeKeyProbe& key, int32_t low) const {
  ADL_ASSERT(&key.KeyRef() == &KeyRef());
  return KeyBound<false>(EntriesOf(FPage), key, low);
}

int32_t TADLBTreePageController::LowerBound(const TADLBTreeEntryRun& entries, const TADLBTreeKeyProbe& key,
                                            int32_t low) {
  return KeyBound<false>(entries, key, low);
}

int32_t TADLBTreePageController::UpperBound(const TADLBTreeKeyProbe& key, int32_t low) const {
  ADL_ASSERT(&key.KeyRef() == &KeyRef());
  return KeyBound<true>(EntriesOf(FPage), key, low);
}

bool TADLBTreePageController::KeyMatch(int32_t keyPosition, const TADLBTreeKeyProbe& searchKey,
                                       TADLSearchCondition condition) const {
  if (condition == scNone) return true;
  ADL_ASSERT(&searchKey.KeyRef() == &KeyRef());
  const std::span<const uint8_t> key = FPage.Key(keyPosition);
  int32_t order;
  if (KeyRef().IsSingleInt32Key()) {
    const int64_t entryOrder = TADLBTreeKeyRef::Int32KeyOrder(key);
    const int64_t searchOrder = TADLBTreeKeyRef::Int32KeyOrder(searchKey.Key());
    order = entryOrder < searchOrder ? -1 : entryOrder > searchOrder ? 1 : 0;
  } else {
    order = searchKey.CompareEntry(key);
  }
  switch (condition) {
    case scEqual: return order == 0;
    case scLower: return order < 0;
    case scGreater: return order > 0;
    case scLowerEqual: return order <= 0;
    case scGreaterEqual: return order >= 0;
    default: return true;
  }
}

int32_t TADLBTreePageController::SplitPoint(int32_t insertedAt) const {
  const int32_t count = FPage.EntryCount();
  const bool appended = insertedAt == count - 1 && FPage.RightPageNo() == -1;
  return appended ? count - 1 : count / 2;
}

void TADLBTreePageController::SplitRoot(int32_t half) {
  int32_t count = FPage.EntryCount();
  TADLBTreePage first = FPage.New();
  TADLBTreePage second = FPage.New();
  first.CopyFrom(FPage, 0, half);
  second.CopyFrom(FPage, half, count - half);
  first.SetIsRoot(false);
  second.SetIsRoot(false);
  first.SetLeftPageNo(-1);
  first.SetRightPageNo(second.PageNo());
  second.SetLeftPageNo(first.PageNo());
  second.SetRightPageNo(-1);
  std::vector<uint8_t> separator(second.Key(0).begin(), second.Key(0).end());

  FPage.BeginChange();
  FPage.SetIsLeaf(false);
  FPage.SetEntryCount(0);
  uint8_t reference[TADLBTreePage::NodeReferenceSize];
  rtl::PutLE<int32_t>(reference, first.PageNo());
  FPage.InsertEntry(0, std::vector<uint8_t>(separator.size(), 0), reference);
  rtl::PutLE<int32_t>(reference, second.PageNo());
  FPage.InsertEntry(1, separator, reference);
}

void TADLBTreePageController::Split(TADLKeyPath& keyPath, int32_t insertedAt) {
  const int32_t half = SplitPoint(insertedAt);
  if (FPage.IsRoot()) {
    SplitRoot(half);
    return;
  }
  if (keyPath.ItemNo() < 1) FPage.BTreeIndex().RaiseCorrupted(FPage.PageNo(), msg::SIndexDamageLevel);
  int32_t count = FPage.EntryCount();
  TADLBTreePage right = FPage.New();
  right.CopyFrom(FPage, half, count - half);
  right.SetLeftPageNo(FPage.PageNo());
  right.SetRightPageNo(FPage.RightPageNo());
  if (FPage.RightPageNo() != -1) {
    TADLBTreePage oldRight = FPage.Load(FPage.RightPageNo());
    oldRight.BeginChange();
    oldRight.SetLeftPageNo(right.PageNo());
  }
  FPage.BeginChange();
  FPage.SetEntryCount(half);
  FPage.SetRightPageNo(right.PageNo());
  std::vector<uint8_t> separator(right.Key(0).begin(), right.Key(0).end());
  int32_t rightPageNo = right.PageNo();
  right.Release();

  keyPath.DecLevel();
  FPage.Load(keyPath.CurrentPageNo()).InsertNodeEntry(separator, rightPageNo, keyPath);
  keyPath.IncLevel();
}

std::optional<TADLBTreePage> TADLBTreePageController::Neighbour(bool left) const {
  const int32_t neighbourNo = left ? FPage.LeftPageNo() : FPage.RightPageNo();
  if (neighbourNo == -1) return std::nullopt;
  TADLBTreePage neighbour = FPage.Load(neighbourNo);
  const int32_t backLink = left ? neighbour.RightPageNo() : neighbour.LeftPageNo();
  if (backLink != FPage.PageNo() || neighbour.IsLeaf() != FPage.IsLeaf())
    FPage.BTreeIndex().RaiseCorrupted(neighbourNo, msg::SIndexDamageNeighbour);
  return neighbour;
}

bool TADLBTreePageController::FitsInto(const TADLBTreePage& neighbour, int32_t removed) const {
  const int32_t count = FPage.EntryCount() - removed;
  return count == 0 || (count + neighbour.EntryCount()) * FPage.EntrySize() + neighbour.EntriesOffset() < neighbour.PageSize();
}

bool TADLBTreePageController::TryMerge(TADLKeyPath& keyPath) {
  if (FPage.IsRoot()) return false;
  if (keyPath.ItemNo() < 1) FPage.BTreeIndex().RaiseCorrupted(FPage.PageNo(), msg::SIndexDamageLevel);
  for (bool intoLeft : {true, false}) {
    std::optional<TADLBTreePage> neighbour = Neighbour(intoLeft);
    if (!neighbour || !FitsInto(*neighbour, 0)) continue;
    MergeInto(*neighbour, intoLeft, keyPath);
    return true;
  }
  return false;
}

bool TADLBTreePageController::WouldMerge(int32_t removed, int32_t* keepsFrom) const {
  if (FPage.IsRoot()) return false;
  int32_t fewest = 0;
  for (bool intoLeft : {true, false}) {
    std::optional<TADLBTreePage> neighbour = Neighbour(intoLeft);
    if (!neighbour) continue;
    if (FitsInto(*neighbour, removed)) return true;
    // FitsInto's bound: with k entries kept the page fits from the first k
    // at which the entries of both no longer leave room, and never at 0.
    const int32_t entrySize = FPage.EntrySize();
    const int32_t room = neighbour->PageSize() - neighbour->EntriesOffset();
    const int32_t both = (room + entrySize - 1) / entrySize;
    fewest = std::max({fewest, 1, both - neighbour->EntryCount()});
  }
  if (keepsFrom != nullptr) *keepsFrom = fewest;
  return false;
}

void TADLBTreePageController::MergeInto(TADLBTreePage& neighbour, bool intoLeft, TADLKeyPath& keyPath) {
  int32_t count = FPage.EntryCount();
  neighbour.BeginChange();
  int32_t outerNo = intoLeft ? FPage.RightPageNo() : FPage.LeftPageNo();
  if (outerNo != -1) {
    TADLBTreePage outer = FPage.Load(outerNo);
    outer.BeginChange();
    if (intoLeft)
      outer.SetLeftPageNo(FPage.LeftPageNo());
    else
      outer.SetRightPageNo(FPage.RightPageNo());
  }
  // A node's entry 0 that moves behind other entries needs a real
  // separator: the first key of its subtree.
  std::vector<uint8_t> firstKey(static_cast<std::size_t>(FPage.KeyPrefixSize()), 0);
  if (intoLeft) {
    int32_t own = neighbour.EntryCount();
    neighbour.AppendFrom(FPage, 0, count);
    if (!FPage.IsLeaf() && count > 0) {
      FPage.GetFirstKey(firstKey);
      neighbour.UpdateKey(own, firstKey);
    }
    neighbour.SetRightPageNo(FPage.RightPageNo());
  } else {
    if (!FPage.IsLeaf() && neighbour.EntryCount() > 0) {
      neighbour.GetFirstKey(firstKey);
      neighbour.UpdateKey(0, firstKey);
    }
    neighbour.InsertFrom(FPage, 0, count);
    neighbour.SetLeftPageNo(FPage.LeftPageNo());
  }
  neighbour.Release();

  int32_t pageNo = FPage.PageNo();
  keyPath.DecLevel();
  FPage.Load(keyPath.CurrentPageNo()).DeleteNodeEntry(keyPath, intoLeft);
  keyPath.IncLevel();
  FPage.Free(pageNo);
}

}  // namespace adl
