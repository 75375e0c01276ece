// TADLTableData: reading records for a cursor, the visible records of a
// restricted view (its record bitmap), record numbers, and the operations
// on every record a cursor sees.
#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/expr/expression/expression.h"
#include "engine/table/data/partner_cursor.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/index.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/manager/record_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/scope_guard.h"

namespace adl {

namespace {

// A filter expression of the cursor holds for its current record buffer;
// an empty one holds.
bool ExpressionHolds(TADLExpressionBase* filter, uint8_t* recordBuffer) {
  auto* expression = static_cast<TADLExpression*>(filter);
  if (expression == nullptr || expression->IsEmpty()) return true;
  // The expression reads its fields from the buffer it is given, so it is pointed at this record
  // before it is evaluated.
  expression->AssignCursorBuffer(recordBuffer);
  return expression->GetResult();
}

// A read of the cursor's current record in its position.
TADLNavigationInfo CursorNavigationInfo(const TADLCursor& cursor, TADLGetRecordMode mode) {
  // IndexID keeps its default here; NavigateRecord and ShowRecord set it themselves where they
  // want index order. The buffer is the cursor's own, so a read with this info replaces the
  // cursor's current record.
  TADLNavigationInfo info;
  info.SessionID = TADLTableData::CursorSessionID(cursor);
  info.GetRecordMode = mode;
  info.RecordID = cursor.CurrentRecordID;
  info.RecordBuffer = cursor.CurrentRecordBuffer();
  info.FirstPosition = cursor.FirstPosition;
  info.LastPosition = cursor.LastPosition;
  return info;
}

// The cursor takes the position a read ended on.
TADLGetRecordResult TakePosition(TADLCursor& cursor, const TADLNavigationInfo& info) {
  // The position is taken over whatever the result, so a read that ran off an end leaves its end
  // flags in the cursor.
  cursor.CurrentRecordID = info.RecordID;
  cursor.FirstPosition = info.FirstPosition;
  cursor.LastPosition = info.LastPosition;
  return info.GetRecordResult;
}

// Runs a navigation step of the cursor; the engine's failures answer
// grrError, their text left in the cursor's ErrorMessage.
template <typename Step>
TADLGetRecordResult NeverRaising(TADLCursor& cursor, Step step) {
  // Only engine exceptions and failed allocations are turned into grrError; other exceptions pass
  // on to the caller.
  try {
    return step();
  } catch (const rtl::Exception& e) {
    cursor.SetErrorMessage(e.Message());
    // The exception is kept as well as its text, so more than the message remains after the return
    // value has shrunk to grrError.
    cursor.SetReadFailure(std::current_exception());
  } catch (const std::bad_alloc&) {
    cursor.SetErrorMessage(u"Out of memory");
  }
  return grrError;
}

}  // namespace

// ---- Reading ----------------------------------------------------------------

int64_t TADLTableData::InternalGetRecordCount() { return FRecordManager ? FRecordManager->GetRecordCount() : 0; }

// Reads one record into navigationInfo.RecordBuffer, through the index or straight from the record
// manager. The exceptions raised here concern a missing manager or buffer; how the read itself
// went is left in GetRecordResult, which the caller must test.
void TADLTableData::GetRecordByNavigationInfo(int32_t sessionID, TADLNavigationInfo& navigationInfo) {
  if (!FRecordManager) throw EADLException(10015, msg::SNilPointer);
  if (!FIndexManager) throw EADLException(10380, msg::SNilPointer);
  if (navigationInfo.RecordBuffer == nullptr) throw EADLException(10016, msg::SNilPointer);
  navigationInfo.SessionID = sessionID;
  // An IndexID of -1 means no index. The current record is read by its ID even when an index is
  // set, since no neighbour has to be found.
  if (navigationInfo.IndexID != -1 && navigationInfo.GetRecordMode != grmCurrent) {
    FIndexManager->GetRecordBuffer(sessionID, navigationInfo);
    return;
  }
  // Passed on before the read because FRepair follows whichever cursor called GetRecordBuffer
  // last.
  FRecordManager->SetRepair(FRepair);
  FRecordManager->GetRecordBuffer(navigationInfo);
}

// An unrestricted view is navigated directly, a restricted one through its bitmap, which is built
// on the first move. Failures do not leave this call as exceptions of the engine but as grrError.
TADLGetRecordResult TADLTableData::GetRecordBuffer(TADLCursor& cursor, TADLGetRecordMode getRecordMode) {
  // A repair reads through its own exclusive cursor: the table passes what
  // it cannot read while that cursor says so.
  FRepair = cursor.Flags().Repair;
  return NeverRaising(cursor, [&] {
    // An empty table answers grrEOF in each mode, also for a step back.
    if (InternalGetRecordCount() == 0) return grrEOF;
    if (!cursor.IsViewRestricted()) return NavigateRecord(cursor, getRecordMode, nullptr);
    TADLRecordBitmap& bitmap = CursorRecordBitmap(cursor);
    // The record a key search or Locate has just found is read and tested
    // alone: making the view's bitmap for it would cost a pass over the view.
    if (!bitmap.Active() && getRecordMode == grmCurrent && !cursor.FirstPosition && !cursor.LastPosition)
      return NavigateRecord(cursor, grmCurrent, nullptr);
    if (!bitmap.Active()) ActivateRecordBitmap(cursor);
    TADLNavigationInfo info = CursorNavigationInfo(cursor, getRecordMode);
    bitmap.GetRecord(info);
    // The bitmap only says which record comes next. Its content takes a second read, as grmCurrent
    // and with both end flags cleared, so that this read stays on the chosen ID. At an end the
    // second read is left out and the bitmap's flags go to the cursor.
    if (info.GetRecordResult == grrOK) {
      info.GetRecordMode = grmCurrent;
      info.FirstPosition = info.LastPosition = false;
      GetRecordByNavigationInfo(info.SessionID, info);
    }
    return TakePosition(cursor, info);
  });
}

// Nothing is read ahead here; the parameter is ignored and the call is a plain GetRecordBuffer.
TADLGetRecordResult TADLTableData::GetRecordBufferReadingAhead(TADLCursor& cursor, TADLGetRecordMode getRecordMode,
                                                              TADLReadAhead& /*readAhead*/) {
  return GetRecordBuffer(cursor, getRecordMode);
}

// Moves without relying on an active bitmap. In a restricted view FindRecord looks for the
// neighbour that passes the conditions, and the record found is then read by its ID. Otherwise the
// record is read directly, in the order of the cursor's index if it has one.
TADLGetRecordResult TADLTableData::NavigateRecord(TADLCursor& cursor, TADLGetRecordMode getRecordMode,
                                                  TADLRecordBitmap* recordBitmap, bool currentRecordRead) {
  return NeverRaising(cursor, [&] {
    const bool restricted = cursor.IsViewRestricted();
    TADLNavigationInfo info = CursorNavigationInfo(cursor, getRecordMode);
    if (getRecordMode != grmCurrent && restricted) {
      TADLRecordID found;
      // Finding no further record is an end and not a failure: grrEOF going forward, grrBOF going
      // back.
      if (!FindRecord(cursor, nullptr, nullptr, cursor.FirstPosition || cursor.LastPosition,
                      getRecordMode == grmNext, &found, recordBitmap, true, false))
        return getRecordMode == grmNext ? grrEOF : grrBOF;
      info.GetRecordMode = grmCurrent;
      info.RecordID = found;
      info.FirstPosition = info.LastPosition = false;
      GetRecordByNavigationInfo(info.SessionID, info);
      return TakePosition(cursor, info);
    }
    info.IndexID = cursor.IndexID();
    info.CurrentRecordRead = currentRecordRead;
    GetRecordByNavigationInfo(info.SessionID, info);
    const TADLGetRecordResult result = TakePosition(cursor, info);
    // Reached in a restricted view only for the current record, which was read without testing it.
    // One that fails the view's conditions answers grrError, although the cursor has already taken
    // its position.
    if (result == grrOK && restricted && !IsRecordAccepted(cursor)) return grrError;
    return result;
  });
}

// Makes the bitmap anew by one pass over the table with the cursor's conditions. The cursor comes
// back with the buffer and position it had, so callers may use this in the middle of a navigation.
void TADLTableData::ActivateRecordBitmap(TADLCursor& cursor) {
  TADLRecordBitmap& bitmap = CursorRecordBitmap(cursor);
  // Becomes active again only after a complete pass. If the pass throws, the bitmap stays inactive
  // and the next reader that needs it builds it again instead of using half of it.
  bitmap.SetActive(false);
  bitmap.SetIndexed(cursor.IsIndexApplied());
  bitmap.PrepareBitmapForActivation();
  if (InternalGetRecordCount() == 0) return;
  const TADLSavedPosition position = cursor.SavePosition();
  uint8_t* const recordBuffer = cursor.CurrentRecordBuffer();
  // The pass reads its records into this block, so the content of the caller's current record
  // buffer survives.
  TADLMemoryBlock scratch(GetRecordBufferSize());
  rtl::Finally(
      [&] {
        cursor.SetCurrentRecordBuffer(scratch.Data());
        cursor.InternalFirst();
        // No single record is wanted, so the place for a found ID is null and the bitmap takes the
        // result.
        FindRecord(cursor, nullptr, nullptr, true, true, nullptr, &bitmap, true, false);
        bitmap.SetActive(true);
      },
      [&] {
        // Needed on failure too: scratch is freed on return, and the cursor must not be left
        // pointing at it.
        cursor.SetCurrentRecordBuffer(recordBuffer);
        cursor.RestorePosition(position);
      });
}

// Compares in the order of the cursor's index and only over the key fields each bound specifies; a
// bound without a buffer is open. With an ascending key and a start of 10, a record with 10
// compares as 0: an exclusive start refuses it, an inclusive one keeps it.
bool TADLTableData::IsRecordInRange(TADLCursor& cursor) {
  const uint8_t* record = cursor.CurrentRecordBuffer();
  if (cursor.RangeStartBuffer() != nullptr) {
    const int32_t c = CompareRecordBuffersByIndex(cursor.IndexID(), record, cursor.RangeStartBuffer(),
                                                  cursor.RangeStartKeyFieldCount());
    if (cursor.RangeStartExclusive() ? c <= 0 : c < 0) return false;
  }
  if (cursor.RangeEndBuffer() != nullptr) {
    const int32_t c = CompareRecordBuffersByIndex(cursor.IndexID(), record, cursor.RangeEndBuffer(),
                                                  cursor.RangeEndKeyFieldCount());
    if (cursor.RangeEndExclusive() ? c >= 0 : c > 0) return false;
  }
  return true;
}

// Tests what the current record buffer holds, so the record must be read into it first. The tests
// stop at the first refusal, and the FilterRecord callback comes last, so it sees only records
// that passed the range and both filters.
bool TADLTableData::IsRecordAccepted(TADLCursor& cursor) {
  uint8_t* record = cursor.CurrentRecordBuffer();
  return IsRecordInRange(cursor) && ExpressionHolds(cursor.FilterExpression(), record) &&
         ExpressionHolds(cursor.SQLFilterExpression(), record) &&
         (!cursor.FilterRecord || cursor.FilterRecord(record, cursor.Dataset));
}

// ---- Counting and record numbers --------------------------------------------

int64_t TADLTableData::GetRecordCount(TADLCursor& cursor, bool /*internalCall*/) {
  if (!cursor.IsViewRestricted()) return InternalGetRecordCount();
  int64_t count = 0;
  // An active bitmap already knows the count, so the index is asked only while there is none. If
  // the index cannot count the range, the bitmap is built after all.
  if (!CursorRecordBitmap(cursor).Active() && CountRangeByIndex(cursor, count)) return count;
  return GetBitmapRecordCount(cursor);
}

// The first count may cost a pass over the table; while the bitmap stays active, later ones read
// the number from it.
int64_t TADLTableData::GetBitmapRecordCount(TADLCursor& cursor) {
  TADLRecordBitmap& bitmap = CursorRecordBitmap(cursor);
  if (!bitmap.Active()) ActivateRecordBitmap(cursor);
  return bitmap.GetRecordCount();
}

void TADLTableData::SetRecNo(TADLCursor& cursor, int64_t recNo) {
  // A restricted view numbers its records by its bitmap.
  const int64_t count = cursor.IsViewRestricted() ? GetBitmapRecordCount(cursor) : InternalGetRecordCount();
  if (count == 0) return;
  // A number past the end goes to the last record: with 7 records, 10 becomes 7.
  if (recNo >= count) recNo = count;
  cursor.FirstPosition = cursor.LastPosition = false;
  TADLRecordBitmap& bitmap = CursorRecordBitmap(cursor);
  // The same three ways of numbering as in GetRecNo, chosen by the same tests in the same order:
  // the view's bitmap, the index, the storage order. Both methods must choose alike, or a number
  // read from one would lead to another record in the other.
  if (cursor.IsViewRestricted())
    cursor.CurrentRecordID = bitmap.GetRecordIDByRecNo(recNo);
  else if (cursor.IsIndexApplied())
    cursor.CurrentRecordID = FIndexManager->OpenIndex(cursor.IndexID())
                                 .GetRecordIDByRecNo(CursorSessionID(cursor), recNo,
                                                     bitmap.Active() ? &bitmap : nullptr);
  else
    InternalSetRecNo(cursor, recNo);
}

// Answers -1 where there is no number to give: before the first record, after the last, in an
// empty view, or when the record cannot be read for the index.
int64_t TADLTableData::GetRecNo(TADLCursor& cursor) {
  if (cursor.FirstPosition || cursor.LastPosition) return -1;
  if ((cursor.IsViewRestricted() ? GetBitmapRecordCount(cursor) : InternalGetRecordCount()) == 0) return -1;
  TADLRecordBitmap& bitmap = CursorRecordBitmap(cursor);
  if (cursor.IsViewRestricted()) return bitmap.GetRecNoByRecordID(cursor.CurrentRecordID);
  if (!cursor.IsIndexApplied()) return InternalGetRecNo(cursor);
  // The index finds the record by its key: read it first.
  TADLMemoryBlock record(GetRecordBufferSize());
  // The read goes into a buffer of its own, so the cursor's current record buffer is not
  // overwritten by asking for a number.
  TADLNavigationInfo info;
  info.RecordID = cursor.CurrentRecordID;
  info.RecordBuffer = record.Data();
  GetRecordByNavigationInfo(CursorSessionID(cursor), info);
  if (info.GetRecordResult != grrOK) return -1;
  return FIndexManager->OpenIndex(cursor.IndexID())
      .GetRecNoByRecordID(info.SessionID, cursor.CurrentRecordID, record.Data(), bitmap.Active() ? &bitmap : nullptr);
}

// ---- Keeping an active bitmap in step ---------------------------------------

void TADLTableData::ShowRecord(TADLCursor& cursor) {
  // Puts the cursor's current record into the bitmap at its place in index order, by walking the
  // index backwards to the nearest visible record. With visible keys 10, 20 and 40, a new 30 finds
  // 20 and goes in after it; a new 5 finds none and goes in first.
  TADLRecordBitmap& bitmap = CursorRecordBitmap(cursor);
  uint8_t* const record = cursor.CurrentRecordBuffer();
  const auto size = static_cast<std::size_t>(GetRecordBufferSize());
  // The walk reads each record into the current buffer, where IsRecordAccepted expects it. This
  // copy brings the original record back at the end, also after an exception.
  std::memcpy(cursor.TempRecordBuffer(), record, size);
  const TADLRecordID recordID = cursor.CurrentRecordID;
  rtl::Finally(
      [&] {
        // The nearest accepted record before this one in index order.
        TADLNavigationInfo info = CursorNavigationInfo(cursor, grmPrior);
        info.IndexID = cursor.IndexID();
        info.FirstPosition = info.LastPosition = false;
        bool found = false;
        for (;;) {
          // info keeps the position it reached, so each round steps one record further back from
          // the last. Records the view hides are passed over, and the start of the index ends the
          // loop.
          GetRecordByNavigationInfo(info.SessionID, info);
          if (info.GetRecordResult != grrOK) break;
          if (IsRecordAccepted(cursor)) {
            found = true;
            break;
          }
        }
        // When no visible record precedes, !found says so, and info.RecordID then names no
        // predecessor.
        bitmap.InsertVisibleRecord(recordID, info.RecordID, !found, false);
      },
      [&] { std::memcpy(record, cursor.TempRecordBuffer(), size); });
}

// A record the view does not show leaves the bitmap as it was and sends the cursor back to where
// it stood before the insert. One that is shown enters the bitmap, in index order if the cursor
// has an index.
void TADLTableData::SyncCursorAfterInsert(TADLCursor& cursor, const TADLSavedPosition& savedPosition) {
  if (!IsRecordAccepted(cursor)) {
    cursor.RestorePosition(savedPosition);
    // The current buffer still holds the inserted record, so the one at the restored position is
    // read again. Before the first or after the last record there is nothing to read.
    if (!cursor.FirstPosition && !cursor.LastPosition) GetRecordBuffer(cursor, grmCurrent);
    return;
  }
  if (cursor.IsIndexApplied())
    ShowRecord(cursor);
  else
    CursorRecordBitmap(cursor).InsertVisibleRecord(cursor.CurrentRecordID, {}, false, true);
}

// Expects the new values in the current buffer and the old ones in the edit buffer. A visible
// record keeps its place in the bitmap unless its key in the cursor's index changed.
void TADLTableData::SyncCursorAfterUpdate(TADLCursor& cursor) {
  TADLRecordBitmap& bitmap = CursorRecordBitmap(cursor);
  if (IsRecordAccepted(cursor)) {
    if (cursor.IsIndexApplied() &&
        CompareRecordBuffersByIndex(cursor.IndexID(), cursor.CurrentRecordBuffer(), cursor.EditRecordBuffer(), 0) !=
            0) {
      // Taken out before it is put in again, so that the record does not stand in the bitmap at
      // both its old and its new place.
      bitmap.HideRecord(cursor.CurrentRecordID);
      ShowRecord(cursor);
    }
    return;
  }
  // The record left the view: the cursor steps off it first.
  const TADLRecordID recordID = cursor.CurrentRecordID;
  // The step is made while the bitmap still holds the record, since its place there is where the
  // neighbours are counted from. If there is no next record the cursor tries the one before.
  if (GetRecordBuffer(cursor, grmNext) != grrOK) GetRecordBuffer(cursor, grmPrior);
  bitmap.HideRecord(recordID);
}

// ---- Every visible record ---------------------------------------------------

void TADLTableData::CheckConstraints(TADLCursor& cursor, int32_t sessionID, uint8_t* newRecordBuffer,
                                     uint8_t* oldRecordBuffer, bool toInsert, const TADLRecordID& currentRecordID,
                                     bool skipFKCheck) {
  if (FConstraintManager && !FConstraintManager->Empty())
    FConstraintManager->CheckConstraints(cursor, sessionID, newRecordBuffer, oldRecordBuffer, toInsert,
                                         currentRecordID, skipFKCheck);
}

void TADLTableData::CancelRecord(TADLCursor& cursor, bool /*toInsert*/) { ClearTemporaryBLOBValues(cursor); }

// Runs action once for each visible record, with the record in the cursor's current buffer and its
// ID in CurrentRecordID. The count is taken before the first round, so an action may delete its
// record without shortening the loop. A record that cannot be loaded ends the pass with
// loadErrorCode, and the actions already run are not undone here.
template <typename Action>
void TADLTableData::ForEachVisibleRecord(TADLCursor& cursor, int32_t loadErrorCode, Action action) {
  cursor.FirstPosition = cursor.LastPosition = false;
  // A restricted view counts only what it shows, whatever state its bitmap
  // was left in.
  TADLRecordBitmap& bitmap = CursorRecordBitmap(cursor);
  if (cursor.IsViewRestricted() && !bitmap.Active()) ActivateRecordBitmap(cursor);
  const bool byBitmap = bitmap.Active();
  const int64_t count = byBitmap ? bitmap.GetRecordCount() : InternalGetRecordCount();
  TADLNavigationInfo info;
  info.RecordBuffer = cursor.CurrentRecordBuffer();
  // With a bitmap each round fetches an ID by number and reads that record. Without one the
  // reading starts before the first record and each round steps on from the ID the last one left
  // in info.
  info.GetRecordMode = byBitmap ? grmCurrent : grmNext;
  info.FirstPosition = !byBitmap;
  for (int64_t i = 1; i <= count; ++i) {
    if (byBitmap) info.RecordID = bitmap.GetRecordIDByRecNo(i);
    GetRecordByNavigationInfo(CursorSessionID(cursor), info);
    cursor.CurrentRecordID = info.RecordID;
    if (info.GetRecordResult != grrOK)
      throw EADLException(loadErrorCode, msg::SCannotLoadRecordInTable,
                          {info.RecordID.PageNo, info.RecordID.PageItemNo, FTableName});
    action();
  }
}

// Deletes in runs where records may be read ahead, otherwise one record at a time. Key actions
// rule out runs, because they may change other records, even in this table, between one delete and
// the next.
void TADLTableData::DeleteVisibleRecords(TADLCursor& cursor) {
  const int32_t sessionID = CursorSessionID(cursor);
  TADLPartnerCursors partners;
  const bool keyActions =
      FConstraintManager && FConstraintManager->ConstraintDefs().GetForeignKeysActionsDeleteExists();
  // Done before the choice below, which takes the runs only with an active bitmap. An unrestricted
  // view without one goes record by record.
  if (cursor.IsViewRestricted() && !CursorRecordBitmap(cursor).Active()) ActivateRecordBitmap(cursor);
  // Only a table without BLOB fields reads records ahead: a record read
  // before a delete fails would keep the BLOB handles its read took.
  if (!keyActions && !FBLOBFieldsPresent && FIndexManager->IndexDefs().Count() > 0 &&
      CursorRecordBitmap(cursor).Active()) {
    DeleteVisibleRecordRuns(cursor);
    return;
  }
  std::vector<int32_t> ahead;
  ForEachVisibleRecord(cursor, 11466, [&] {
    // Comes first, so that a restriction can refuse while the record and its index entries are
    // still in place. partners lives outside the loop and is used again for each record.
    if (keyActions) ExecuteForeignKeyActions(cursor, false, partners);
    // The index entries go while the buffer still holds the record as read; the BLOB fields are
    // cleared after that, and the record itself goes last.
    if (FIndexManager->IndexDefs().Count() > 0) {
      // The record was just read whole into the current record buffer; only
      // key actions, which may change this table too, ran since.
      if (keyActions)
        FIndexManager->DeleteRecord(cursor);
      else
        FIndexManager->DeleteStoredRecord(cursor, {}, {}, ahead);
    }
    ClearBLOBFieldsInRecordBuffer(cursor.CurrentRecordBuffer());
    FRecordManager->DeleteRecord(cursor.CurrentRecordID, sessionID);
  });
}

// Reads a run of records into one block and then deletes them one by one, showing the index the
// records that follow. The bitmap must be active, as the count and the IDs come from it. A run is
// read completely before its first delete, so a record that fails to load leaves its own run
// untouched, but not the runs before it.
void TADLTableData::DeleteVisibleRecordRuns(TADLCursor& cursor) {
  // At most this many records, and their buffers within this many bytes.
  constexpr int64_t MaxRun = 32;
  constexpr int64_t MaxRunBytes = 256 * 1024;
  // Its records hold no BLOB handles to clear before their deletes.
  ADL_ASSERT(!FBLOBFieldsPresent);
  const int32_t sessionID = CursorSessionID(cursor);
  TADLRecordBitmap& bitmap = CursorRecordBitmap(cursor);
  const int64_t count = bitmap.GetRecordCount();
  const auto size = static_cast<std::size_t>(GetRecordBufferSize());
  // Records of 1,000 bytes would allow 262 and are held to 32; of 20,000 bytes, 13 fit; at 300,000
  // bytes the division gives 0, which is raised to 1 so that the loop moves on.
  const int64_t runLength = std::clamp<int64_t>(MaxRunBytes / static_cast<int64_t>(size), 1, MaxRun);
  const auto bufferCount = static_cast<std::size_t>(std::min(count, runLength));
  // Sized once for the longest run and not resized later, since records keeps pointers into it.
  std::vector<uint8_t> buffers(bufferCount * size);
  std::vector<const uint8_t*> records;
  std::vector<TADLRecordID> recordIDs;
  records.reserve(bufferCount);
  recordIDs.reserve(bufferCount);
  std::vector<int32_t> ahead;
  uint8_t* const current = cursor.CurrentRecordBuffer();
  cursor.FirstPosition = cursor.LastPosition = false;
  TADLNavigationInfo info;
  info.GetRecordMode = grmCurrent;
  for (int64_t first = 1; first <= count; first += runLength) {
    records.clear();
    recordIDs.clear();
    // With 70 records and a run length of 32 the runs are 1 to 32, 33 to 64 and 65 to 70.
    for (int64_t recNo = first; recNo <= std::min(count, first + runLength - 1); ++recNo) {
      info.RecordBuffer = buffers.data() + records.size() * size;
      info.RecordID = bitmap.GetRecordIDByRecNo(recNo);
      GetRecordByNavigationInfo(sessionID, info);
      if (info.GetRecordResult != grrOK)
        throw EADLException(11466, msg::SCannotLoadRecordInTable,
                            {info.RecordID.PageNo, info.RecordID.PageItemNo, FTableName});
      records.push_back(info.RecordBuffer);
      recordIDs.push_back(info.RecordID);
    }
    // The entries of a run's records go one record after the other, each
    // before its record: an index takes the next records' along only where
    // that leaves its pages as these deletes one by one do.
    for (std::size_t i = 0; i < records.size(); ++i) {
      // The index manager takes the record from the cursor, so its bytes and its ID are put there
      // before each delete.
      std::memcpy(current, records[i], size);
      cursor.CurrentRecordID = recordIDs[i];
      // Only the records after this one are passed along; for the last of a run both spans are
      // empty.
      FIndexManager->DeleteStoredRecord(cursor, std::span(records).subspan(i + 1),
                                        std::span(recordIDs).subspan(i + 1), ahead);
      FRecordManager->DeleteRecord(cursor.CurrentRecordID, sessionID);
    }
  }
}

// Writes the same values into each visible record, values[i] into the field named by item i. Each
// record passes its checks and key actions before its index entries and its stored bytes change,
// so a refusal leaves that record as it was; records handled earlier are already written.
void TADLTableData::UpdateVisibleRecords(TADLCursor& cursor, const TADLWideStringList& fieldNames,
                                         std::span<const TADLVariant* const> values, bool skipFKCheck) {
  const auto valueCount = static_cast<int32_t>(values.size());
  if (valueCount != fieldNames.Count() || valueCount < 1)
    throw EADLException(11448, msg::SInvalidItemNumber, {valueCount, fieldNames.Count()});
  const int32_t sessionID = CursorSessionID(cursor);
  uint8_t* editBuffer = cursor.AllocateRecordBuffer();
  cursor.SetEditRecordBuffer(editBuffer);
  // Kept for the whole statement, so that key actions use their partner cursors and filters again
  // from record to record.
  TADLPartnerCursors partners;
  rtl::Finally(
      [&] {
        ForEachVisibleRecord(cursor, 11449, [&] {
          uint8_t* record = cursor.CurrentRecordBuffer();
          // The old record moves to the edit buffer and the new values go into the current one.
          // Constraint checks, key actions and the index update all rely on this division.
          std::memcpy(editBuffer, record, static_cast<std::size_t>(cursor.RecordBufferSize()));
          for (int32_t i = 0; i < valueCount; ++i) {
            const std::u16string name = fieldNames.Strings(i);
            const int32_t fieldNo = cursor.VisibleFieldDefs()->GetDefNumberByName(name);
            if (fieldNo < 0) throw EADLException(11447, msg::SCannotFindFieldInTable, {name, FTableName});
            cursor.SetFieldValue(*values[static_cast<std::size_t>(i)], fieldNo, false, nullptr);
          }
          CheckConstraints(cursor, sessionID, record, editBuffer, false, cursor.CurrentRecordID, skipFKCheck);
          if (cursor.View().IsViewWithCheckOption && !IsRecordAccepted(cursor))
            throw EADLException(12608, msg::SViewCheckOptionViolated, {FTableName, cursor.View().ViewName});
          // Runs after the checks and before the index and the record change, so a restriction
          // refuses while this record is still stored with its old key.
          if (FConstraintManager && FConstraintManager->ConstraintDefs().GetForeignKeysActionsUpdateExists())
            ExecuteForeignKeyActions(cursor, true, partners);
          if (FIndexManager->IndexDefs().Count() > 0) FIndexManager->UpdateRecord(cursor);
          FRecordManager->UpdateRecord(record, cursor.CurrentRecordID, sessionID);
        });
      },
      [&] {
        // The cursor lets go of the buffer before it is freed, also when a record was refused, so
        // that it does not keep a pointer to freed memory.
        cursor.SetEditRecordBuffer(nullptr);
        cursor.FreeRecordBuffer(editBuffer);
      });
}

}  // namespace adl
