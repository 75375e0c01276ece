// Scan planning for a table search: the conditions of one search folded per
// index, contradictions found before any record is read, and the choice of
// the key conditions that bound an index scan.
//
// A key condition names an index and carries no expression; an expression
// condition carries an expression and no index. Key buffers are compared on
// their index through the table (TADLTableData::CompareRecordBuffersByIndex).
// The routines use the calling thread's table lock; they lock nothing.
#pragma once

#include <cstdint>

#include "engine/core/record/record_id.h"
#include "engine/core/record/search_condition.h"

namespace adl {

class TADLTableData;

inline bool IsKeyCondition(const TADLScanSearchCondition& condition) {
  return condition.Expression == nullptr && condition.IndexID != -1;
}

// Folds key condition b into key condition a (on a's index). Nothing
// happens unless both have a key buffer and a condition; contradiction
// tells that no record can meet both, merged that a now stands for both.
void MergeScanConditions(TADLTableData& table, TADLScanSearchCondition& a, const TADLScanSearchCondition& b,
                         bool& contradiction, bool& merged);
// Same index, condition (not scNone), key field count and key.
bool IsSameScanCondition(TADLTableData& table, const TADLScanSearchCondition& a, const TADLScanSearchCondition& b);
// Keeps the last of each group of same conditions.
void RemoveDuplicateScanConditions(TADLTableData& table, TADLScanSearchConditionArray& conditions);
// The key conditions folded per index (indexes in order of first
// appearance), duplicates removed, then the expression conditions. True,
// leaving the array as it was, when the conditions contradict each other:
// two key conditions, or an expression that can never hold.
bool NormalizeScanConditions(TADLTableData& table, TADLScanSearchConditionArray& conditions);

// The condition numbers that bound an index scan, -1 for none: the start in
// the scan direction and the end.
struct TADLScanBounds {
  int32_t StartNo = -1;
  int32_t EndNo = -1;
};

// An equality on a unique lookup index, else the only equality, else the
// only equality with a value beside IS NULLs' (FindsNullKeys), else the only
// key condition when it lies on the cursor's index.
TADLScanBounds ChooseEqualityIndexScan(TADLTableData& table, const TADLScanSearchConditionArray& conditions,
                                       int32_t cursorIndexID);
// The index is unique or primary, or its first column is an autoincrement
// field.
bool IsUniqueLookupIndex(TADLTableData& table, int32_t indexID);
// The key condition (or adjacent pair on one index) with the smallest
// estimated range, dropped when its square exceeds the table's record
// count (cursor with an index) or a fifth of the records after recordID.
TADLScanBounds ChooseCheapestIndexScan(TADLTableData& table, int32_t sessionID,
                                       const TADLScanSearchConditionArray& conditions, int32_t cursorIndexID,
                                       const TADLRecordID& recordID);
// The first key condition, with the next as end when it bounds the same
// index.
TADLScanBounds ChooseAnyIndexScan(const TADLScanSearchConditionArray& conditions);
// The three in that order; a pair is put in scan order (the lower bound
// first going forward). 20058 / 20059 "Pointer is nil" for an index that
// cannot be opened.
TADLScanBounds ChooseScanConditions(TADLTableData& table, int32_t sessionID,
                                    const TADLScanSearchConditionArray& conditions, int32_t cursorIndexID,
                                    const TADLRecordID& recordID, bool goForward);

}  // namespace adl
