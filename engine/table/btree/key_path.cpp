/*
 * Fills and compares tree positions: AddItem writes at FItemNo, while the comparison and the
 * fraction read the first FCount items.
 */
#include "engine/table/btree/key_path.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

void TADLKeyPath::AddItem(int32_t aPageNo, int32_t aEntryNo, int32_t aEntryCount) {
  // Tested before writing, as the array is fixed and DecLevel can take the level below zero.
  if (FItemNo < 0 || FItemNo >= MaxLevels)
    throw EADLException(11660, msg::SKeyPathInvalidItemNo, {FItemNo, aPageNo, aEntryNo, aEntryCount});
  FItems[static_cast<std::size_t>(FItemNo)] = {aPageNo, aEntryNo, aEntryCount};
  ++FItemNo;
  ++FCount;
}

bool TADLKeyPath::PageExists(int32_t aPageNo) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (FItems[static_cast<std::size_t>(i)].PageNo == aPageNo) return true;
  return false;
}

int32_t TADLKeyPath::Compare(const TADLKeyPath& aKeyPath) const {
  if (FCount != aKeyPath.FCount) throw EADLException(20051, msg::SInvalidIndexKeyPath);
  for (int32_t i = 0; i < FCount; ++i) {
    const TADLKeyPathItem& mine = Item(i);
    const TADLKeyPathItem& theirs = aKeyPath.Item(i);
    if (mine.PageNo != theirs.PageNo) throw EADLException(20052, msg::SInvalidIndexKeyPath);
    if (mine.EntryNo != theirs.EntryNo) return mine.EntryNo < theirs.EntryNo ? -1 : 1;
  }
  return 0;
}

// Works from the leaf up. Entry 5 of 10 under root entry 1 of 4 gives (5 + 1 * 10) / 40 = 0.375, a
// fraction despite the name. An empty path gives 0.
double TADLKeyPath::GetApproxRecNoInPercents() const {
  double numerator = 0;
  double denominator = 1;
  for (int32_t i = FCount - 1; i >= 0; --i) {
    numerator += Item(i).EntryNo * denominator;
    denominator *= Item(i).EntryCount;
  }
  return numerator / denominator;
}

}  // namespace adl
