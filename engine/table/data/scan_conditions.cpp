/*
 * Prepares the conditions of a search and picks the one or two that an index scan will run
 * between. NormalizeScanConditions comes first: it folds conditions on the same index, detects
 * contradictions and places key conditions at the front, with those on one index side by side.
 * ChooseScanConditions then tries a rule without estimates, a cost estimate and a plain fallback,
 * in that order, and puts the two bounds in scan direction. Results are positions in the condition
 * array, so the array must not change between choosing and use, and StartNo is -1 when no key
 * condition exists.
 */
#include "engine/table/data/scan_conditions.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/expr/expression/expression.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/manager/record_manager.h"

namespace adl {

namespace {

// What folding two key conditions gives.
enum class TMerge {
  None,         // both stay
  TakeA,        // a's condition, key and count
  TakeB,        // b's
  Shorter,      // the one with fewer key fields (a on a tie), that count
  Longer,       // the one with more key fields (a on a tie), that count
  LongerEqual,  // as Longer, as an equality
  Empty,        // no record meets both
};

// The fold of a with b, c being the order of a's key against b's over the
// shorter count. aShort/aLong (bShort/bLong): a's (b's) count is the
// smaller/larger of the two, both on a tie.
TMerge Fold(TADLSearchCondition a, TADLSearchCondition b, int32_t c, bool aShort, bool aLong, bool bShort, bool bLong) {
  using enum TMerge;
  // Both flags are true just when the key field counts are equal.
  const bool sameCount = aShort && aLong;
  switch (a) {
    case scEqual:
      switch (b) {
        // The longer key is the stricter equality: A = 1 with (A, B) = (1, 2) leaves the latter,
        // while A = 1 with A = 2 leaves nothing.
        case scEqual: return c == 0 ? Longer : Empty;
        case scLower: return c < 0 ? TakeA : Empty;
        case scGreater: return c > 0 ? TakeA : Empty;
        // On equal shared fields the equality wins if its key is at least as long. A = 5 with (A,
        // B) <= (5, 3) keeps both, because the second still limits B.
        case scLowerEqual: return c > 0 ? Empty : (c < 0 || aLong) ? TakeA : None;
        case scGreaterEqual: return c < 0 ? Empty : (c > 0 || aLong) ? TakeA : None;
        default: return None;
      }
    case scLower:
      switch (b) {
        case scEqual: return c > 0 ? TakeB : Empty;
        // On a tie the shorter key is stricter for a strict bound: A < 5 shuts out all records
        // with A = 5, which (A, B) < (5, 3) partly lets in.
        case scLower: return c < 0 ? TakeA : c == 0 ? Shorter : TakeB;
        case scGreater: return c <= 0 ? Empty : None;
        case scLowerEqual: return c <= 0 ? TakeA : TakeB;
        // A < 5 and (A, B) >= (5, 3) exclude each other, but (A, B) < (5, 3) and A >= 5 still
        // share the records with A = 5 and B below 3.
        case scGreaterEqual: return (c < 0 || (c == 0 && aShort)) ? Empty : None;
        default: return None;
      }
    case scGreater:
      switch (b) {
        case scEqual: return c < 0 ? TakeB : Empty;
        case scLower: return c >= 0 ? Empty : None;
        case scGreater: return c > 0 ? TakeA : c < 0 ? TakeB : Shorter;
        case scLowerEqual: return (c > 0 || (c == 0 && aShort)) ? Empty : None;
        case scGreaterEqual: return c >= 0 ? TakeA : TakeB;
        default: return None;
      }
    case scLowerEqual:
      switch (b) {
        case scEqual: return c < 0 ? Empty : (c > 0 || bLong) ? TakeB : None;
        case scLower: return c < 0 ? TakeA : c > 0 ? TakeB : None;
        case scGreater: return (c < 0 || (c == 0 && bShort)) ? Empty : None;
        // Inclusive bounds go the other way from strict ones: (A, B) <= (5, 3) is stricter than A
        // <= 5, so the longer key stays.
        case scLowerEqual: return c < 0 ? TakeA : c == 0 ? Longer : TakeB;
        // A <= 5 with A >= 5 is the equality A = 5. With unequal counts the bounds still leave a
        // range, so both stay.
        case scGreaterEqual: return c < 0 ? Empty : (c == 0 && sameCount) ? LongerEqual : None;
        default: return None;
      }
    case scGreaterEqual:
      switch (b) {
        case scEqual: return c > 0 ? Empty : (c < 0 || bLong) ? TakeB : None;
        case scLower: return (c > 0 || (c == 0 && bShort)) ? Empty : None;
        case scGreater: return c <= 0 ? TakeB : TakeA;
        case scLowerEqual: return c > 0 ? Empty : (c == 0 && sameCount) ? LongerEqual : None;
        case scGreaterEqual: return c > 0 ? TakeA : c < 0 ? TakeB : Longer;
        default: return None;
      }
    default: return None;
  }
}

// The index of a chosen condition, opened; `code` when it has no
// definition.
TADLIndex& OpenConditionIndex(TADLTableData& table, int32_t indexID, int32_t code) {
  TADLBaseIndexManager* indexes = table.IndexManager();
  // The definition is checked before the index is opened, so an unknown index id raises the
  // caller's own code.
  if (indexes == nullptr || indexes->IndexDefs().GetDefByObjectId(indexID) == nullptr)
    throw EADLException(code, msg::SPointerIsNil);
  return indexes->OpenIndex(indexID);
}

// The position is not checked; callers keep it within 0 .. Count - 1.
const TADLScanSearchCondition& Item(const TADLScanSearchConditionArray& conditions, int32_t i) {
  return *conditions.Items[static_cast<std::size_t>(i)];
}

}  // namespace

// Folds b into a in place and leaves b alone. Both must be on the same index, since the keys are
// compared by a's index alone. At most one of the two flags comes back set; with neither, a is
// unchanged and both conditions remain needed.
void MergeScanConditions(TADLTableData& table, TADLScanSearchCondition& a, const TADLScanSearchCondition& b,
                         bool& contradiction, bool& merged) {
  contradiction = merged = false;
  if (a.KeyRecordBuffer == nullptr || b.KeyRecordBuffer == nullptr || a.Condition == scNone ||
      b.Condition == scNone)
    return;
  const int32_t shortCount = std::min(a.KeyFieldCount, b.KeyFieldCount);
  const int32_t longCount = std::max(a.KeyFieldCount, b.KeyFieldCount);
  // Fields beyond the shorter count have no value in one of the keys, so they cannot take part in
  // the comparison.
  const int32_t c = table.CompareRecordBuffersByIndex(a.IndexID, a.KeyRecordBuffer, b.KeyRecordBuffer, shortCount);
  const TMerge fold = Fold(a.Condition, b.Condition, c, a.KeyFieldCount == shortCount,
                           a.KeyFieldCount == longCount, b.KeyFieldCount == shortCount, b.KeyFieldCount == longCount);
  if (fold == TMerge::None) return;
  if (fold == TMerge::Empty) {
    contradiction = true;
    return;
  }
  // These starting values are already the answer for TakeA, which therefore needs no case in the
  // switch below.
  const TADLScanSearchCondition* source = &a;
  int32_t count = a.KeyFieldCount;
  TADLSearchCondition condition = a.Condition;
  switch (fold) {
    case TMerge::TakeB:
      source = &b;
      count = b.KeyFieldCount;
      condition = b.Condition;
      break;
    case TMerge::Shorter:
      if (b.KeyFieldCount < a.KeyFieldCount) source = &b;
      count = shortCount;
      condition = source->Condition;
      break;
    case TMerge::Longer:
    case TMerge::LongerEqual:
      if (b.KeyFieldCount > a.KeyFieldCount) source = &b;
      count = longCount;
      // LongerEqual arises at equal counts, so the source stays a and its key serves as the
      // equality's key.
      condition = fold == TMerge::LongerEqual ? scEqual : source->Condition;
      break;
    default: break;
  }
  a.KeyRecordBuffer = source->KeyRecordBuffer;
  a.KeyFieldCount = count;
  a.Condition = condition;
  // Cleared on TakeA as well, since the condition now stands for both a and b.
  a.Expression = nullptr;
  merged = true;
}

// The key comparison comes last, after the null tests it depends on and the cheaper tests that
// usually decide.
bool IsSameScanCondition(TADLTableData& table, const TADLScanSearchCondition& a, const TADLScanSearchCondition& b) {
  return a.IndexID == b.IndexID && a.Condition == b.Condition && a.Condition != scNone &&
         a.KeyFieldCount == b.KeyFieldCount && a.KeyRecordBuffer != nullptr && b.KeyRecordBuffer != nullptr &&
         table.CompareRecordBuffersByIndex(a.IndexID, a.KeyRecordBuffer, b.KeyRecordBuffer, a.KeyFieldCount) == 0;
}

void RemoveDuplicateScanConditions(TADLTableData& table, TADLScanSearchConditionArray& conditions) {
  int32_t i = 0;
  while (conditions.Count >= 2 && i < conditions.Count) {
    bool duplicate = false;
    for (int32_t j = 0; j < conditions.Count && !duplicate; ++j)
      duplicate = j != i && IsSameScanCondition(table, Item(conditions, i), Item(conditions, j));
    if (duplicate)
      conditions.Delete(i);
    else
      ++i;
  }
}

// Returns true when no record can meet all the conditions; the caller then needs no scan. On false
// the array is ready for the choosing functions.
bool NormalizeScanConditions(TADLTableData& table, TADLScanSearchConditionArray& conditions) {
  std::vector<int32_t> indexIDs;
  int32_t keyConditions = 0;
  for (int32_t i = 0; i < conditions.Count; ++i) {
    const TADLScanSearchCondition& condition = Item(conditions, i);
    // Any expression that can never hold answers the whole search.
    if (condition.Expression != nullptr && condition.Expression->IsIncompatible()) return true;
    if (!IsKeyCondition(condition)) continue;
    ++keyConditions;
    if (std::find(indexIDs.begin(), indexIDs.end(), condition.IndexID) == indexIDs.end())
      indexIDs.push_back(condition.IndexID);
  }
  // Key conditions each on an index of its own fold with nothing: they
  // move to the front in their order, the others keep theirs, and no copy
  // is made (a search per Locate, key check or filtered view).
  if (keyConditions == static_cast<int32_t>(indexIDs.size())) {
    const auto first = conditions.Items.begin();
    for (int32_t i = 0, placed = 0; placed < keyConditions; ++i) {
      if (!IsKeyCondition(Item(conditions, i))) continue;
      // The rotation moves one key condition forward and shifts those it passes by one place: x,
      // K1, y, K2 becomes K1, x, y, K2 and then K1, K2, x, y.
      std::rotate(first + placed, first + i, first + i + 1);
      ++placed;
    }
    return false;
  }
  TADLScanSearchConditionArray normal;
  // Going index by index puts the conditions on one index next to each other, which the pairing of
  // position i with i + 1 in the choosing functions depends on.
  for (const int32_t indexID : indexIDs) {
    for (int32_t i = 0; i < conditions.Count; ++i) {
      const TADLScanSearchCondition& condition = Item(conditions, i);
      if (!IsKeyCondition(condition) || condition.IndexID != indexID) continue;
      bool folded = false;
      // The loop goes on after a fold, because one condition can fold with several kept ones. With
      // A >= 1 and A <= 9 kept, A = 5 turns both into A = 5, and the duplicate is removed
      // afterwards.
      for (int32_t j = 0; j < normal.Count; ++j) {
        TADLScanSearchCondition& kept = *normal.Items[static_cast<std::size_t>(j)];
        if (kept.IndexID != indexID) continue;
        bool contradiction = false;
        bool merged = false;
        MergeScanConditions(table, kept, condition, contradiction, merged);
        if (contradiction) return true;
        folded = folded || merged;
      }
      if (!folded) normal.AddCondition(condition);
    }
  }
  RemoveDuplicateScanConditions(table, normal);
  // Conditions that are not key conditions follow last, in their old order, and are still needed
  // to test the records the scan finds.
  for (int32_t i = 0; i < conditions.Count; ++i) {
    const TADLScanSearchCondition& condition = Item(conditions, i);
    if (!IsKeyCondition(condition)) normal.AddCondition(condition);
  }
  conditions = std::move(normal);
  return false;
}

// Tells whether an equality on the index is taken at once, without comparing it with others.
// Besides unique and primary indexes, one whose first column is an autoincrement field counts.
bool IsUniqueLookupIndex(TADLTableData& table, int32_t indexID) {
  const TADLIndexDef* def = table.IndexManager()->IndexDefs().GetDefByObjectId(indexID);
  if (def == nullptr) return false;
  if (def->Unique() || def->Primary()) return true;
  if (def->ColumnCount() == 0) return false;
  // The column keeps its name's hash: the field is found without hashing
  // the name again (a search per statement asks this of each equality).
  const TADLIndexColumn& column = def->GetIndexColumn(0);
  const TADLFieldDefs& fields = table.FieldManager()->FieldDefs();
  const int32_t fieldNo = fields.GetDefNumberByName(column.FieldName(), column.NameCRC());
  return fieldNo >= 0 && IsAutoIncAdvancedFieldType(fields.GetDef(fieldNo)->AdvancedFieldType());
}

TADLScanBounds ChooseEqualityIndexScan(TADLTableData& table, const TADLScanSearchConditionArray& conditions,
                                       int32_t cursorIndexID) {
  int32_t equalities = 0;
  int32_t firstEquality = -1;
  int32_t valueEqualities = 0;
  int32_t firstValueEquality = -1;
  int32_t keyConditions = 0;
  int32_t firstKeyCondition = -1;
  for (int32_t i = 0; i < conditions.Count; ++i) {
    const TADLScanSearchCondition& condition = Item(conditions, i);
    if (!IsKeyCondition(condition)) continue;
    if (keyConditions++ == 0) firstKeyCondition = i;
    if (condition.Condition != scEqual) continue;
    // The first such equality ends the search, even if other conditions follow.
    if (IsUniqueLookupIndex(table, condition.IndexID)) return {i, -1};
    if (equalities++ == 0) firstEquality = i;
    if (!condition.FindsNullKeys && valueEqualities++ == 0) firstValueEquality = i;
  }
  // Two or more equalities are not decided here, unless exactly one has a value: with one value
  // and two IS NULLs the counts are 3 and 1, and the value is taken.
  if (equalities == 1) return {firstEquality, -1};
  // The records without a value tend to be many: an equality with a value
  // is taken over IS NULLs without estimating them.
  if (valueEqualities == 1) return {firstValueEquality, -1};
  // A lone key condition on the index the cursor already uses needs no estimate.
  if (keyConditions == 1 && Item(conditions, firstKeyCondition).IndexID == cursorIndexID) return {firstKeyCondition, -1};
  return {};
}

TADLScanBounds ChooseCheapestIndexScan(TADLTableData& table, int32_t sessionID,
                                       const TADLScanSearchConditionArray& conditions, int32_t cursorIndexID,
                                       const TADLRecordID& recordID) {
  const int64_t total = table.InternalGetRecordCount();
  // An estimate must be below the total record count to be chosen at all; on a tie the earlier
  // condition stays.
  int64_t best = total;
  TADLScanBounds choice;
  for (int32_t i = 0; i < conditions.Count; ++i) {
    const TADLScanSearchCondition& first = Item(conditions, i);
    if (!IsKeyCondition(first)) continue;
    const bool paired = i + 1 < conditions.Count && Item(conditions, i + 1).IndexID == first.IndexID;
    // A single condition is passed as both bounds of the estimate.
    const TADLScanSearchCondition& second = paired ? Item(conditions, i + 1) : first;
    const int64_t estimate =
        OpenConditionIndex(table, first.IndexID, 20058).GetApproxRangeRecordCount(sessionID, total, first, second);
    if (estimate < best) {
      choice = {i, paired ? i + 1 : -1};
      best = estimate;
    }
    // The second bound was estimated with the first, so it is not tried again by itself.
    if (paired) ++i;
  }
  if (choice.StartNo == -1) return choice;
  // Of 10000 records, a cursor on an index allows an estimate up to 100, as 100 * 100 = 10000.
  // Without an index and standing at record 5000, the limit is 5000 / 5 = 1000, which allows up to
  // 31.
  const int64_t limit =
      cursorIndexID != -1 ? total
                          : (total - table.RecordManager()->GetApproximateRecNo(recordID, sessionID)) / 5;
  if (best * best > limit) return {};
  return choice;
}

// Takes the first key condition whatever it costs, so a choice rejected as too expensive above
// still ends in an index scan, possibly on another index.
TADLScanBounds ChooseAnyIndexScan(const TADLScanSearchConditionArray& conditions) {
  for (int32_t i = 0; i < conditions.Count; ++i) {
    if (!IsKeyCondition(Item(conditions, i))) continue;
    // A second bound on the same index ends the scan where the range ends,
    // instead of testing every record beyond it.
    const bool paired = i + 1 < conditions.Count && IsKeyCondition(Item(conditions, i + 1)) &&
                        Item(conditions, i + 1).IndexID == Item(conditions, i).IndexID;
    return {i, paired ? i + 1 : -1};
  }
  return {};
}

TADLScanBounds ChooseScanConditions(TADLTableData& table, int32_t sessionID,
                                    const TADLScanSearchConditionArray& conditions, int32_t cursorIndexID,
                                    const TADLRecordID& recordID, bool goForward) {
  TADLScanBounds bounds = ChooseEqualityIndexScan(table, conditions, cursorIndexID);
  if (bounds.StartNo == -1) bounds = ChooseCheapestIndexScan(table, sessionID, conditions, cursorIndexID, recordID);
  if (bounds.StartNo == -1) bounds = ChooseAnyIndexScan(conditions);
  // A single bound has no order to settle, and this also returns before Item is called with -1
  // when nothing was chosen.
  if (bounds.EndNo == -1) return bounds;
  const TADLScanSearchCondition& start = Item(conditions, bounds.StartNo);
  const int32_t order =
      OpenConditionIndex(table, start.IndexID, 20059).CompareConditions(start, Item(conditions, bounds.EndNo));
  // The scan runs from StartNo to EndNo, so going forward the lower condition must come first.
  // Bounds 0 and 1 with an order of 1 become 1 and 0 going forward and stay as they are going
  // backward.
  if (goForward ? order > 0 : order < 0) std::swap(bounds.StartNo, bounds.EndNo);
  return bounds;
}

}  // namespace adl
