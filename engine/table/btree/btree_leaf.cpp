#include "engine/table/btree/btree_leaf.h"

#include <algorithm>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/btree/key_path.h"
#include "engine/table/btree/key_ref.h"
#include "rtl/base/assert.h"

namespace adl {
namespace {

// The position of the entry with that key and reference, -1 when absent.
// The run of entries equal to the key is bounded by two searches, and only
// the references are compared along it: a key often has hundreds of
// entries on a leaf, whose keys compared one by one (by collation, for a
// text) would cost far more.
int32_t FindExact(const TADLBTreePageController& leaf, const TADLBTreePage& page, std::span<const uint8_t> key,
                  const uint8_t* reference) {
  const TADLBTreeKeyProbe probe(leaf.KeyRef(), key);
  const int32_t first = leaf.LowerBound(probe, 0);
  if (first == page.EntryCount() || !leaf.KeyMatch(first, probe, scEqual)) return -1;
  const int32_t end = leaf.UpperBound(probe, first + 1);
  for (int32_t i = first; i < end; ++i)
    if (TADLBTreeKeyRef::CompareReferences(page.GetPReference(i), reference, page.ReferenceSize())) return i;
  return -1;
}

}  // namespace

// FindExact for a delete. Deletes in index order (a range, the referencing
// records of one key) take the first entry left on their leaf each time:
// one comparison finds it without the search.
int32_t TADLBTreeLeafController::FindEntryToDelete(std::span<const uint8_t> key, const uint8_t* reference) const {
  if (FPage.EntryCount() > 0 && HoldsAt(0, key, reference)) return 0;
  return FindExact(*this, FPage, key, reference);
}

bool TADLBTreeLeafController::HoldsAt(int32_t position, std::span<const uint8_t> key,
                                      const uint8_t* reference) const {
  return KeyMatch(position, TADLBTreeKeyProbe(KeyRef(), key), scEqual) &&
         TADLBTreeKeyRef::CompareReferences(FPage.GetPReference(position), reference, FPage.ReferenceSize());
}

void TADLBTreeLeafController::InsertLeafEntry(std::span<const uint8_t> key, const uint8_t* reference,
                                              TADLKeyPath& keyPath) {
  FPage.BeginChange();
  // Keys added in ascending order go after the last entry: one comparison
  // tells, instead of the search.
  const int32_t count = FPage.EntryCount();
  const TADLBTreeKeyProbe probe(KeyRef(), key);
  const int32_t position = count > 0 && UpperBound(probe, count - 1) == count ? count : UpperBound(probe, 0);
  FPage.InsertEntry(position, key, reference);
  if (FPage.Overflows())
    Split(keyPath, position);
  else if (position + 1 == FPage.EntryCount() && FPage.RightPageNo() == -1)
    FPage.BTreeIndex().NoteAppendLeaf(FPage);
}

TADLInsertPlace TADLBTreeLeafController::FindInsertPlace(std::span<const uint8_t> key, TADLKeyPath&,
                                                        int32_t& leafPageNo) {
  leafPageNo = FPage.PageNo();
  const TADLBTreeKeyProbe probe(KeyRef(), key);
  const int32_t position = UpperBound(probe, 0);
  if (position > 0) return KeyMatch(position - 1, probe, scEqual) ? TADLInsertPlace::Duplicate : TADLInsertPlace::Free;
  return FPage.LeftPageNo() == -1 ? TADLInsertPlace::Free : TADLInsertPlace::Unknown;
}

bool TADLBTreeLeafController::DeleteLeafEntry(std::span<const uint8_t> key, const uint8_t* reference,
                                              TADLKeyPath& keyPath) {
  int32_t position = FindEntryToDelete(key, reference);
  if (position < 0) return false;
  FPage.BeginChange();
  FPage.DeleteEntry(position);
  // A leaf that merged into no neighbour left the tree's shape as it was.
  if (!FPage.Underflows() || !TryMerge(keyPath)) FPage.BTreeIndex().NoteDeleteLeaf(FPage);
  return true;
}

bool TADLBTreeLeafController::DeleteOnLeaf(int32_t position, int32_t count, int32_t* mergeFreeFrom) {
  ADL_ASSERT(position >= 0 && count >= 1 && position + count <= FPage.EntryCount());
  // The leaf only shrinks and its neighbours stay: a run that leaves no
  // merge at its end left none after any of its single deletes either.
  if (FPage.Underflows(count)) {
    const bool known = mergeFreeFrom != nullptr && FPage.EntryCount() - count >= *mergeFreeFrom;
    if (!known && WouldMerge(count, mergeFreeFrom)) return false;
  }
  FPage.BeginChange();
  if (count == 1)
    FPage.DeleteEntry(position);
  else
    FPage.DeleteEntries(position, count);
  return true;
}

void TADLBTreeLeafController::FreeAllPages(int32_t rootPageNo, TADLKeyPath&) {
  if (FPage.PageNo() != rootPageNo) FPage.Free(FPage.PageNo());
}

void TADLBTreeLeafController::CheckIntegrity(TADLKeyPath&) {
  for (int32_t i = 0; i + 1 < FPage.EntryCount(); ++i)
    if (KeyRef().CompareKeys(FPage.Key(i), FPage.Key(i + 1)) > 0)
      throw EADLException(20028, msg::SIndexIntegrityViolated, {FPage.PageNo(), i});
}

bool TADLBTreeLeafController::FindEntry(std::span<const uint8_t> key, const uint8_t* reference,
                                        TADLKeyPath& position) {
  int32_t found = FindExact(*this, FPage, key, reference);
  if (found < 0) return false;
  position.AddItem(FPage.PageNo(), found, FPage.EntryCount());
  return true;
}

bool TADLBTreeLeafController::GetFirstPosition(TADLKeyPath& position) {
  if (FPage.EntryCount() == 0) return false;
  position.AddItem(FPage.PageNo(), 0, FPage.EntryCount());
  return true;
}

bool TADLBTreeLeafController::GetLastPosition(TADLKeyPath& position) {
  if (FPage.EntryCount() == 0) return false;
  position.AddItem(FPage.PageNo(), FPage.EntryCount() - 1, FPage.EntryCount());
  return true;
}

bool TADLBTreeLeafController::FindByCondition(bool first, const TADLBTreeKeyProbe& key,
                                              TADLSearchCondition condition, TADLKeyPath& position,
                                              uint8_t* reference) {
  int32_t count = FPage.EntryCount();
  int32_t found = -1;
  switch (condition) {
    case scEqual:
      found = first ? LowerBound(key, 0) : UpperBound(key, 0) - 1;
      break;
    case scLower:
      found = first ? 0 : LowerBound(key, 0) - 1;
      break;
    case scLowerEqual:
      found = first ? 0 : UpperBound(key, 0) - 1;
      break;
    case scGreater:
      found = first ? UpperBound(key, 0) : count - 1;
      break;
    case scGreaterEqual:
      found = first ? LowerBound(key, 0) : count - 1;
      break;
    default:
      found = first ? 0 : count - 1;
      break;
  }
  if (found < 0 || found >= count || !KeyMatch(found, key, condition)) return false;
  position.AddItem(FPage.PageNo(), found, count);
  if (reference != nullptr) std::copy_n(FPage.GetPReference(found), KeyRef().ReferenceSize(), reference);
  return true;
}

void TADLBTreeLeafController::GetFirstKey(std::span<uint8_t> key) {
  if (FPage.EntryCount() > 0) std::copy_n(FPage.GetPKey(0), FPage.KeyPrefixSize(), key.begin());
}

void TADLBTreeLeafController::GetLastKey(std::span<uint8_t> key) {
  if (FPage.EntryCount() > 0) std::copy_n(FPage.GetPKey(FPage.EntryCount() - 1), FPage.KeyPrefixSize(), key.begin());
}

}  // namespace adl
