/*
 * Keeps the list of record ids that a restricted view shows and answers questions about position,
 * visibility and navigation from it. A scan fills the list through ShowRecord, which watches
 * whether ids still arrive in storage order, while edits place ids by view order through
 * InsertVisibleRecord and HideRecord. The Sorted flag and MaxRecordID are shared by these methods
 * and have to change together with the list. GetRecord steps through the list by finding the
 * current id again on each call, so it holds no position of its own.
 */
#include "engine/table/data/record_bitmap.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/record_manager.h"
#include "rtl/base/assert.h"

namespace adl {

TADLRecordBitmap::TADLRecordBitmap(TADLTableData* aTableData) : FVisibleRecords(0, 10, 100), FTableData(aTableData) {
  if (aTableData == nullptr) throw EADLException(10425, msg::SNilPointer);
  FVisibleRecords.SetTemporary(aTableData->Temporary());
  FVisibleRecords.SetInMemory(aTableData->InMemory());
}

void TADLRecordBitmap::SetActive(bool value) {
  FActive = value;
  // Distinct is dropped on activation too, so it has to be set after this call.
  FDistinct = false;
  if (!value) ClearVisibleRecords();
}

int64_t TADLRecordBitmap::GetRecNoByRecordID(const TADLRecordID& recordID) const {
  int32_t i = FVisibleRecords.FindRecordByID(recordID);
  // List positions count from 0 and record numbers from 1: position 4 is record 5, and not found
  // stays -1 instead of becoming 0.
  return i < 0 ? -1 : int64_t{i} + 1;
}

TADLRecordID TADLRecordBitmap::GetRecordIDByRecNo(int64_t recNo) const {
  if (recNo < 1 || recNo > FVisibleRecords.ItemCount)
    throw EADLException(11326, msg::SInvalidItemNumber, {recNo - 1, FVisibleRecords.ItemCount});
  return FVisibleRecords.Item(static_cast<int32_t>(recNo - 1));
}

bool TADLRecordBitmap::IsRecordVisible(const TADLRecordID& recordID) {
  if (!FDistinct) return FVisibleRecords.FindRecordByID(recordID) >= 0;
  // The question changes the list here: asking for the largest id again while the list is sorted
  // raises 11328 from ShowRecord.
  ShowRecord(recordID);
  return true;
}

bool TADLRecordBitmap::IsRecordVisible(const TADLRecordID& recordID) const {
  return FVisibleRecords.FindRecordByID(recordID) >= 0;
}

void TADLRecordBitmap::InsertVisibleRecord(const TADLRecordID& recordID, const TADLRecordID& priorRecordID,
                                           bool bFirst, bool bLast) {
  // The new id is placed by view order, which need not be storage order. The flag is cleared even
  // for an append, and before the search for the prior record, so it stays cleared when that
  // search fails.
  FVisibleRecords.SetSorted(false);
  if (bLast) {
    FVisibleRecords.Append(recordID);
  } else if (bFirst) {
    FVisibleRecords.Insert(0, recordID);
  } else {
    int32_t prior = FVisibleRecords.FindRecordByID(priorRecordID);
    if (prior < 0)
      throw EADLException(11332, msg::SRecordDoesNotExist, {priorRecordID.PageNo, priorRecordID.PageItemNo});
    FVisibleRecords.Insert(prior + 1, recordID);
  }
}

void TADLRecordBitmap::ShowRecord(const TADLRecordID& recordID) {
  // The first id sets MaxRecordID without a comparison, because the value left from before the
  // list was emptied means nothing now.
  if (FVisibleRecords.ItemCount == 0) {
    FVisibleRecords.Append(recordID);
    FVisibleRecords.SetMaxRecordID(recordID);
    return;
  }
  // Without storage order the largest id is of no use, so the id is appended with no check for
  // duplicates.
  if (!FVisibleRecords.Sorted()) {
    FVisibleRecords.Append(recordID);
    return;
  }
  // One comparison with the largest id replaces a search: after 3 and 7, id 9 keeps the list
  // sorted, and a following 5 makes it unsorted. The duplicate is refused before the append, so
  // the list is unchanged then.
  int32_t order = FVisibleRecords.CompareRecordID(recordID, FVisibleRecords.MaxRecordID());
  if (order == 0) throw EADLException(11328, msg::SRecordMapDuplicate, {recordID.PageNo, recordID.PageItemNo});
  FVisibleRecords.Append(recordID);
  if (order < 0)
    FVisibleRecords.SetSorted(false);
  else
    FVisibleRecords.SetMaxRecordID(recordID);
}

void TADLRecordBitmap::HideRecord(const TADLRecordID& recordID) {
  int32_t i = FVisibleRecords.FindRecordByID(recordID);
  if (i < 0) throw EADLException(11327, msg::SRecordDoesNotExist, {recordID.PageNo, recordID.PageItemNo});
  FVisibleRecords.Delete(i);
}

void TADLRecordBitmap::ClearVisibleRecords() {
  FVisibleRecords.SetSize(0);
  // An empty list is in order again; without this, one out-of-order id would keep later scans from
  // using the sorted path.
  FVisibleRecords.SetSorted(true);
}

void TADLRecordBitmap::SortVisibleRecords() {
  FVisibleRecords.Sort();
  // An empty list has no last item to read, and ShowRecord sets the maximum with the first id.
  if (FVisibleRecords.ItemCount > 0)
    FVisibleRecords.SetMaxRecordID(FVisibleRecords.Item(FVisibleRecords.ItemCount - 1));
}

void TADLRecordBitmap::GetRecord(TADLNavigationInfo& navigationInfo) const {
  const int32_t count = FVisibleRecords.ItemCount;
  auto answer = [&](TADLGetRecordResult result, int32_t itemNo = -1) {
    navigationInfo.GetRecordResult = result;
    // Without an item number the caller's RecordID stays as it was, which is what grmCurrent, the
    // ends and the errors rely on.
    if (itemNo >= 0) navigationInfo.RecordID = FVisibleRecords.Item(itemNo);
  };
  if (!FActive) return answer(grrError);
  if (count == 0) return answer(grrEOF);
  const TADLGetRecordMode mode = navigationInfo.GetRecordMode;
  // Before the first and after the last record there is no current id, so the flags are tested
  // before RecordID is looked up. This method does not reset them.
  if (navigationInfo.FirstPosition) {
    if (mode == grmCurrent) return answer(grrError);
    return mode == grmNext ? answer(grrOK, 0) : answer(grrBOF);
  }
  if (navigationInfo.LastPosition) {
    if (mode == grmCurrent) return answer(grrError);
    return mode == grmNext ? answer(grrEOF) : answer(grrOK, count - 1);
  }
  // In a list of three, the id at position 1 leads to 2 with grmNext and to 0 with grmPrior; from
  // position 2, grmNext gives grrEOF.
  int32_t i = FVisibleRecords.FindRecordByID(navigationInfo.RecordID);
  if (i < 0) return answer(grrError);
  switch (mode) {
    case grmCurrent: return answer(grrOK);
    case grmNext: return i + 1 < count ? answer(grrOK, i + 1) : answer(grrEOF);
    case grmPrior: return i > 0 ? answer(grrOK, i - 1) : answer(grrBOF);
  }
}

void TADLRecordBitmap::PrepareBitmapForActivation() {
  int64_t n = FTableData->RecordManager()->GetRecordCount() / 10;
  // The check comes before the casts to 32 bits below, which would otherwise cut off a large
  // count.
  if (n > std::numeric_limits<int32_t>::max()) rtl::RaiseRangeError();
  if (n <= 0) n = 1000;
  // For 50000 records n is 5000, which gives a step of 50 and a largest step of 5000. For fewer
  // than 10 records n becomes 1000 and the step 10.
  FVisibleRecords.AllocBy = std::max<int32_t>(static_cast<int32_t>(n / 100), 10);
  FVisibleRecords.MaxAllocBy = static_cast<int32_t>(n);
}

void TADLRecordBitmap::CheckInvariants() const {
  const int32_t count = FVisibleRecords.ItemCount;
  ADL_ASSERT(count <= FVisibleRecords.AllocItemCount);
  if (!FVisibleRecords.Sorted() || count == 0) return;
  // Strictly ascending neighbours prove both the order and that no id occurs twice.
  for (int32_t i = 1; i < count; ++i)
    ADL_ASSERT(FVisibleRecords.CompareRecordID(FVisibleRecords.Item(i - 1), FVisibleRecords.Item(i)) < 0);
  // MaxRecordID may lie above the last id, since removing the largest id need not lower it.
  ADL_ASSERT(FVisibleRecords.CompareRecordID(FVisibleRecords.Item(count - 1), FVisibleRecords.MaxRecordID()) <= 0);
}

TADLRecordBitmap& CursorRecordBitmap(const TADLCursor& cursor) {
  TADLRecordBitmapBase* base = cursor.RecordBitmap();
  // The table's cursors hold this class itself: its exact type spares the
  // search through the hierarchy, asked for many times per operation.
  auto* bitmap = base != nullptr && typeid(*base) == typeid(TADLRecordBitmap) ? static_cast<TADLRecordBitmap*>(base)
                                                                               : dynamic_cast<TADLRecordBitmap*>(base);
  // A closed cursor has none.
  if (bitmap == nullptr) throw EADLException(10425, msg::SNilPointer);
  return *bitmap;
}

}  // namespace adl
