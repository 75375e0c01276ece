// TADLRecordBitmap: the records one cursor sees while its view is
// restricted (a range, a filter, an SQL filter, a record filter): an
// ordered list of record ids in the order the cursor shows them, despite
// its name. The table data fills, navigates and updates it; the indexes
// count record numbers through it while it is active.
//
// The list knows whether it is also in storage order (Sorted) and the
// largest id appended while it was; a scan in storage order keeps it sorted
// and duplicate-free at no cost, and the list's binary search usable.
//
// Owned by its cursor (through the cursor's record-bitmap base) and used by
// that cursor's thread only; no lock.
#pragma once

#include <cstdint>

#include "engine/core/collections/containers.h"
#include "engine/core/cursor/filter_objects.h"
#include "engine/table/manager/index.h"

namespace adl {

class TADLCursor;
class TADLTableData;

class TADLRecordBitmap : public TADLRecordBitmapBase, public TADLVisibleRecords {
public:
  // 10425 "Nil pointer occured" without a table data. Empty, inactive.
  explicit TADLRecordBitmap(TADLTableData* aTableData);

  TADLRecordIDArray& VisibleRecords() { return FVisibleRecords; }
  const TADLRecordIDArray& VisibleRecords() const { return FVisibleRecords; }
  TADLTableData* TableData() const { return FTableData; }
  bool Active() const { return FActive; }
  // Clears Distinct; deactivating also empties the list (sorted again).
  void SetActive(bool value);
  bool Indexed() const { return FIndexed; }
  void SetIndexed(bool value) { FIndexed = value; }
  // While set, every record asked about counts as visible and is appended
  // on the first question.
  bool Distinct() const { return FDistinct; }
  void SetDistinct(bool value) { FDistinct = value; }

  int64_t GetRecordCount() const { return FVisibleRecords.ItemCount; }
  // 1-based; -1 when the id is not in the list.
  int64_t GetRecNoByRecordID(const TADLRecordID& recordID) const;
  // 11326 "Invalid item number" outside 1 .. the count.
  TADLRecordID GetRecordIDByRecNo(int64_t recNo) const;
  // With Distinct, ShowRecord and true; else whether the id is listed.
  bool IsRecordVisible(const TADLRecordID& recordID);
  // The index's question while counting record numbers: whether the id is
  // listed (Distinct plays no part in counting).
  bool IsRecordVisible(const TADLRecordID& recordID) const override;
  // Last (bLast), first (bFirst) or right after priorRecordID, which must
  // be listed (11332); the list is unsorted afterwards.
  void InsertVisibleRecord(const TADLRecordID& recordID, const TADLRecordID& priorRecordID, bool bFirst,
                           bool bLast);
  // Appends an id a scan found: 11328 for the largest id again while the
  // list is sorted; an id below the largest makes the list unsorted.
  void ShowRecord(const TADLRecordID& recordID);
  // 11327 for an id not listed.
  void HideRecord(const TADLRecordID& recordID);
  // Empty and sorted; Active stays.
  void ClearVisibleRecords();
  // Puts the list in storage order (sorted, MaxRecordID its last id).
  void SortVisibleRecords();
  // One navigation step in the list (the caller reads the record of the id
  // returned): grrError when inactive or the current id is gone, grrEOF
  // for an empty list or past the last, grrBOF before the first.
  void GetRecord(TADLNavigationInfo& navigationInfo) const;
  // Growth steps from the table's record count: n = count div 10 (1000
  // when 0), step max(n div 100, 10), largest step n.
  void PrepareBitmapForActivation();

  // Sorted lists hold no id twice and only ids up to MaxRecordID, in
  // storage order.
  void CheckInvariants() const;

private:
  TADLRecordIDArray FVisibleRecords;
  TADLTableData* FTableData;
  bool FActive = false;
  bool FIndexed = false;
  bool FDistinct = false;
};

// The bitmap the table engine gave an open cursor of its tables; 10425
// "Nil pointer occured" for a cursor without one.
TADLRecordBitmap& CursorRecordBitmap(const TADLCursor& cursor);

}  // namespace adl
