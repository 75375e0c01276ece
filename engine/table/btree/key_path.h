// TADLKeyPath: a position in a B-tree as the chain of (page, entry, entry
// count) items from the root (item 0) down to a leaf entry; also the index
// position object of a cursor.
//
// At most MaxLevels items: a deeper tree cannot be walked (11660). Not
// thread-safe; a path belongs to one operation or one session's cache.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace adl {

struct TADLKeyPathItem {
  int32_t PageNo = 0;
  int32_t EntryNo = 0;
  int32_t EntryCount = 0;
};

class TADLKeyPath {
public:
  static constexpr int32_t MaxLevels = 32;

  TADLKeyPath() = default;
  // A copy takes the levels in use (and the current one) only: an index
  // step copies its path a few times, and a tree has a handful of levels.
  TADLKeyPath(const TADLKeyPath& source) { CopyFrom(source); }
  TADLKeyPath& operator=(const TADLKeyPath& source) {
    if (this != &source) CopyFrom(source);
    return *this;
  }

  int32_t Count() const { return FCount; }
  int32_t ItemNo() const { return FItemNo; }
  const TADLKeyPathItem& Item(int32_t level) const { return FItems[static_cast<std::size_t>(level)]; }
  TADLKeyPathItem& Item(int32_t level) { return FItems[static_cast<std::size_t>(level)]; }
  // The item at the current level.
  TADLKeyPathItem& Current() { return Item(FItemNo); }
  int32_t CurrentPageNo() const { return Item(FItemNo).PageNo; }
  void SetCurrentPageNo(int32_t value) { Item(FItemNo).PageNo = value; }

  void Clear() { FCount = FItemNo = 0; }
  // Stores the item at the current level, then moves down one level.
  void AddItem(int32_t aPageNo, int32_t aEntryNo, int32_t aEntryCount);
  void DeleteLastItem() { --FItemNo, --FCount; }
  void DecLevel() { --FItemNo; }
  void IncLevel() { ++FItemNo; }
  bool PageExists(int32_t aPageNo) const;
  // Level by level from the root: the first differing entry decides. Paths
  // of different depth or through different pages raise 20051 / 20052.
  int32_t Compare(const TADLKeyPath& aKeyPath) const;
  // The position as a fraction from 0 (first entry) towards 1, every page
  // of a level taken as equally full. Computed in double, so that deep
  // trees do not overflow.
  double GetApproxRecNoInPercents() const;
  void Assign(const TADLKeyPath& source) { *this = source; }

private:
  void CopyFrom(const TADLKeyPath& source) {
    const int32_t used = std::clamp(std::max(source.FCount, source.FItemNo + 1), 0, MaxLevels);
    std::copy_n(source.FItems.begin(), used, FItems.begin());
    FCount = source.FCount;
    FItemNo = source.FItemNo;
  }

  std::array<TADLKeyPathItem, MaxLevels> FItems{};
  int32_t FCount = 0;
  int32_t FItemNo = 0;
};

}  // namespace adl
