// TADLBTreePageController: the tree operations on one B-tree page and,
// recursively, on the pages below it. The leaf and node controllers
// implement them; this base holds what both share: the key search inside a
// page, the condition test of one entry, splitting an overfull page and
// merging an underfilled one into a neighbour.
//
// Positions are recorded in a TADLKeyPath, one item per level from the
// root. While a controller works on the page at level L, the path's ItemNo
// is L and items 0 .. L-1 record the ancestors with the entry that leads
// here; a node records itself before it descends, a leaf records itself
// only where a position is the result.
//
// Every page visited is obtained through the index and given back when its
// holder goes; pages are registered as changed before their bytes change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/core/record/search_condition.h"
#include "engine/table/btree/btree_page.h"

namespace adl {

class TADLBTreeKeyProbe;
class TADLBTreeKeyRef;
class TADLKeyPath;

// Where an insert of a key would go, for a unique index: no entry of an
// equal key before that place (Free), one right before it (Duplicate), or
// the place is a leaf's start and an equal key may end the leaf before
// (Unknown).
enum class TADLInsertPlace { Free, Duplicate, Unknown };

// A page's entries where they lie, on the page or copied from it: Count
// entries of EntrySize bytes from First, each led by KeySize key bytes.
struct TADLBTreeEntryRun {
  const uint8_t* First = nullptr;
  std::size_t EntrySize = 0;
  std::size_t KeySize = 0;
  int32_t Count = 0;

  std::span<const uint8_t> Key(int32_t entryNo) const {
    return {First + static_cast<std::size_t>(entryNo) * EntrySize, KeySize};
  }
};

class TADLBTreePageController {
public:
  explicit TADLBTreePageController(TADLBTreePage& page) : FPage(page) {}
  virtual ~TADLBTreePageController() = default;
  TADLBTreePageController(const TADLBTreePageController&) = delete;
  TADLBTreePageController& operator=(const TADLBTreePageController&) = delete;

  const TADLBTreeKeyRef& KeyRef() const;

  // The overridable operations, in this order.
  virtual void InsertLeafEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& keyPath) = 0;
  // False when the entry (key and reference) is not there.
  virtual bool DeleteLeafEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& keyPath) = 0;
  // Frees the pages of the subtree but rootPageNo.
  virtual void FreeAllPages(int32_t rootPageNo, TADLKeyPath& keyPath) = 0;
  virtual void CheckIntegrity(TADLKeyPath& keyPath) = 0;
  virtual bool FindEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& position) = 0;
  virtual bool GetFirstPosition(TADLKeyPath& position) = 0;
  virtual bool GetLastPosition(TADLKeyPath& position) = 0;
  // The first (first) or last entry of the subtree whose key satisfies the
  // condition against the probe's key, prepared once for the descent.
  // reference, when given, receives the entry's reference, read while its
  // leaf is held: a lookup then needs no second fetch of the leaf.
  virtual bool FindByCondition(bool first, const TADLBTreeKeyProbe& key, TADLSearchCondition condition,
                               TADLKeyPath& position, uint8_t* reference) = 0;
  virtual void GetFirstKey(std::span<uint8_t> key) = 0;
  // Descends as InsertLeafEntry does, leaving keyPath as that finds the
  // leaf (its ancestors recorded, its level current) and its number in
  // leafPageNo, and tells what lies before the insert's place there.
  virtual TADLInsertPlace FindInsertPlace(std::span<const uint8_t> key, TADLKeyPath& keyPath,
                                          int32_t& leafPageNo) = 0;
  virtual void GetLastKey(std::span<uint8_t> key) = 0;

  // The key search over entries low .. EntryCount-1: the first entry whose
  // key is at least (LowerBound) or above (UpperBound) key, EntryCount
  // when there is none.
  int32_t LowerBound(const TADLBTreeKeyProbe& key, int32_t low) const;
  int32_t UpperBound(const TADLBTreeKeyProbe& key, int32_t low) const;
  // LowerBound over entries of the probe's layout, wherever they lie.
  static int32_t LowerBound(const TADLBTreeEntryRun& entries, const TADLBTreeKeyProbe& key, int32_t low);
  // The entry's key satisfies the condition against searchKey.
  bool KeyMatch(int32_t keyPosition, const TADLBTreeKeyProbe& searchKey, TADLSearchCondition condition) const;
  // Splits the overfull page: a root into two new children, another page
  // into itself and a new right neighbour whose separator goes to the
  // parent. The entries are halved, except after insertedAt, the position
  // of the entry just added, was the end of the last page of its level:
  // then only that entry moves, so that keys appended in order leave full
  // pages behind instead of half-full ones.
  void Split(TADLKeyPath& keyPath, int32_t insertedAt);
  // Merges the underfilled page (not the root) into its left, else its
  // right neighbour when they fit into one page, and drops its entry from
  // the parent; true when merged (the page is then freed).
  bool TryMerge(TADLKeyPath& keyPath);
  // Whether TryMerge would merge the page once `removed` entries are gone.
  // When not, and keepsFrom is given: the fewest entries the page may keep
  // with its neighbours as they are taking none (0 without neighbours).
  bool WouldMerge(int32_t removed, int32_t* keepsFrom = nullptr) const;

protected:
  TADLBTreePage& FPage;

private:
  void SplitRoot(int32_t firstCount);
  // Entries kept on the left of a split after insertedAt.
  int32_t SplitPoint(int32_t insertedAt) const;
  void MergeInto(TADLBTreePage& neighbour, bool intoLeft, TADLKeyPath& keyPath);
  // The neighbour on the left (left) or right, checked against its link
  // back; none at the end of the level.
  std::optional<TADLBTreePage> Neighbour(bool left) const;
  // The page with `removed` entries fewer fits into the neighbour; a page
  // without entries always does, so that none is left below the root.
  bool FitsInto(const TADLBTreePage& neighbour, int32_t removed) const;
};

}  // namespace adl
