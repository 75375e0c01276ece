/*
 * Converts rows between the caller's record buffer and their stored form, and adds, reads,
 * updates, deletes and walks them in the table's row pages. A small row takes a slot behind its
 * page's free-slot bitmap; a large row is cut into pieces over a chain of pages linked by
 * NextPageNo, and FLargeRows picks the path. Varchar and BLOB fields leave a reference in the row
 * while the value storage keeps their data. The page maps pick the page for a new row, hold its
 * row count and give the page order for navigation, so bitmap and count must change together.
 */
#include "engine/storage/record/disk_record_manager.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/record/blob_handles.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/value/field_types.h"
#include "engine/storage/record/disk_table_access.h"
#include "engine/storage/record/held_page.h"
#include "engine/table/data/table_page_access.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/little_endian.h"

namespace adl {

namespace {

// Hands the pointer back so that the check can stand in the constructor's initializer list, where
// the page data size is read through both the table and its cache.
TADLDiskTableAccess* CheckedTable(TADLDiskTableAccess* table) {
  if (table == nullptr) throw EADLException(11876, msg::SNilPointer);
  if (table->StoragePages().Cache() == nullptr) throw EADLException(11877, msg::SNilPointer);
  return table;
}

// Such a field has a TADLValueReference in the stored row where a plain field has its bytes, so it
// can't be copied between row and record buffer as it is.
bool IsValueField(const TADLFieldDef& field) {
  return IsBLOBFieldType(field.BaseFieldType()) || IsVarcharFieldType(field.BaseFieldType());
}

// Bit s of the free-slot bitmap set: slot s is free.
bool IsSlotFree(std::span<const uint8_t> bitmap, int32_t slot) {
  // Slot 10 is bit 2 of byte 1. The slot's range is the caller's to check, as the bitmap is
  // indexed without a bounds check.
  return ((bitmap[static_cast<std::size_t>(slot / 8)] >> (slot % 8)) & 1) != 0;
}

// Changes the one bit and keeps the other seven of its byte, which belong to neighbouring slots.
// The page's row count is not touched here; the callers set it in the page map.
void SetSlotFree(std::span<uint8_t> bitmap, int32_t slot, bool isFree) {
  uint8_t& bits = bitmap[static_cast<std::size_t>(slot / 8)];
  const auto bit = static_cast<uint8_t>(1u << (slot % 8));
  bits = static_cast<uint8_t>(isFree ? bits | bit : bits & ~bit);
}

// Stamps the page as a row page of this table, which is what IsRowPageOfTable later tests.
// nextPageNo is -1 for a small row's page and for the last page of a large row's chain.
void SetRowPageHeader(TADLPage& page, int32_t tableID, int32_t nextPageNo) {
  TADLDiskPageHeader header = page.PageHeader();
  // A page that has rows already carries the stamp (a damaged one may
  // not): rows after the first only read it.
  if (header.ObjectID == tableID && header.PageType == RowPageType && header.NextPageNo == nextPageNo) return;
  // The header was read whole and is written back whole, so its other fields keep their values.
  header.ObjectID = tableID;
  header.PageType = RowPageType;
  header.NextPageNo = nextPageNo;
  page.SetPageHeader(header);
}

// The null bit of field fieldNo in a record's (or stored row's) bitmap.
bool IsNullBitSet(std::span<const uint8_t> bitmap, int32_t fieldNo) {
  // The bitmap is at the very start of both a record buffer and a stored row: field 9 is bit 1 of
  // byte 1.
  return ((bitmap[static_cast<std::size_t>(fieldNo / 8)] >> (fieldNo % 8)) & 1) != 0;
}

// Fields whose stored bytes are the record buffer's must be the same size.
void CheckFieldSizes(const TADLFieldDef& field, int32_t code) {
  // The code tells the direction: 10517 comes from writing a row, 10520 from reading one.
  if (field.MemoryDataSize() != field.DiskDataSize())
    throw EADLException(code, msg::SInvalidFieldDataSize,
                        {field.Name(), int32_t{field.BaseFieldType()}, int32_t{field.AdvancedFieldType()},
                         field.MemoryDataSize(), field.DiskDataSize()});
}

}  // namespace

// Works out the row layout once, so that reading a row needs no look at the field definitions for
// its plain fields. The steps and the whole-row plan stay valid only as long as the definitions do
// not change.
TADLDiskRecordManager::TADLDiskRecordManager(int32_t recordBufferSize, TADLDiskTableAccess* tableData,
                                             int32_t diskRecordBufferSize)
    : LTableData(CheckedTable(tableData)),
      FDiskRecordBufferSize(diskRecordBufferSize),
      FPageDataSize(tableData->StoragePages().Cache()->PageManager()->PageDataSize()),
      FLargeRows(IsLargeRow(diskRecordBufferSize, FPageDataSize)),
      FRecordsPerPage(CalcRecordsPerPage(diskRecordBufferSize, FPageDataSize)),
      FTablePageMapsManager(tableData, tableData->StorageRandomSearchRetryCount()),
      FValueStorage(*tableData, FTablePageMapsManager, tableData->StorageTableName()) {
  SetRecordBufferSize(recordBufferSize);
  const TADLFieldDefs& defs = FieldDefs();
  ADL_ASSERT(defs.Count() > 0);
  const TADLFieldDef& last = *defs.GetDef(defs.Count() - 1);
  // The last field must end exactly where the stored row ends, so definitions and a row size that
  // do not belong together stop here and not at the first row read.
  ADL_ASSERT(last.DiskOffset() + last.DiskDataSize() == diskRecordBufferSize);
  ADL_ASSERT(defs.GetMemoryRecordBufferSize() <= recordBufferSize);
  FFieldSteps.reserve(static_cast<std::size_t>(defs.Count()));
  for (int32_t fieldNo = 0; fieldNo < defs.Count(); ++fieldNo) {
    const TADLFieldDef& field = *defs.GetDef(fieldNo);
    // The value types are tested first, so the size comparison applies to plain fields alone. A
    // mismatch is only noted here: it raises when a non-null value of the field is read or
    // written, and a table where the field stays NULL remains usable.
    const TFieldRead read = IsBLOBFieldType(field.BaseFieldType())         ? TFieldRead::BLOB
                            : IsVarcharFieldType(field.BaseFieldType())    ? TFieldRead::Varchar
                            : field.MemoryDataSize() != field.DiskDataSize() ? TFieldRead::WrongSize
                                                                             : TFieldRead::Bytes;
    FFieldSteps.push_back({fieldNo, read, static_cast<uint32_t>(field.DiskOffset()),
                           static_cast<uint32_t>(field.MemoryOffset()), static_cast<uint32_t>(field.DiskDataSize())});
  }
  // Built last because the plan is made from FFieldSteps, which must be complete by now.
  FWholeRow = MakeRowReadPlan(nullptr);
}

// Finds how many rows fit along with one bitmap bit for each. With 4000 data bytes and rows of
// 100, the first guess is 40, but 5 bitmap bytes + 4000 is too much; 39 needs 5 + 3900 = 3905 and
// fits.
int32_t TADLDiskRecordManager::CalcRecordsPerPage(int32_t diskRecordBufferSize, int32_t pageDataSize) {
  // A large row has its first page to itself, so the count is 1 by definition and the check for
  // too few rows below must not see it.
  if (diskRecordBufferSize > 0 && IsLargeRow(diskRecordBufferSize, pageDataSize)) return 1;
  int32_t recordsPerPage = diskRecordBufferSize > 0 ? pageDataSize / diskRecordBufferSize : 0;
  // The division ignores the bitmap and so can only guess too high; the loop steps down to the
  // first count that fits. The 64-bit product keeps the sum from overflowing.
  while (recordsPerPage > 0 &&
         (recordsPerPage + 7) / 8 + int64_t{recordsPerPage} * diskRecordBufferSize > pageDataSize)
    --recordsPerPage;
  // A row size of zero or less arrives here with a count of 0 and raises too, so a small-row table
  // has at least two slots a page.
  if (recordsPerPage <= 1)
    throw EADLException(10522, msg::SCalcRecordsPerPage, {recordsPerPage, diskRecordBufferSize, pageDataSize});
  return recordsPerPage;
}

const TADLFieldDefs& TADLDiskRecordManager::FieldDefs() const { return LTableData->StorageFieldDefs(); }

uint32_t TADLDiskRecordManager::State() const { return LTableData->StorageTableState(); }

// The buffer comes as a bare pointer; the caller must have given it at least FRecordBufferSize
// bytes.
std::span<uint8_t> TADLDiskRecordManager::RecordSpan(uint8_t* recordBuffer) const {
  return {recordBuffer, static_cast<std::size_t>(FRecordBufferSize)};
}

TADLPage* TADLDiskRecordManager::GetRowPage(int32_t sessionID, int32_t pageNo, bool forUpdate,
                                             const TADLPageReadHint* hint) {
  // A row page the cache misses brings the table's pages after it along.
  const TADLTablePageMapsManager::TPagesAhead ahead(FTablePageMapsManager, sessionID);
  // Works on a copy, so the caller's hint is left as it was. The copy points at the local ahead,
  // which lives until GetPage has returned.
  TADLPageReadHint readHint = hint != nullptr ? *hint : TADLPageReadHint{};
  readHint.Ahead = &ahead;
  return LTableData->StoragePages().GetPage(sessionID, pageNo, dbstRow, State(), true, forUpdate, false, &readHint);
}

// Gives the row's place counted from the start of the whole page, header included. With a 96-byte
// header, a 5-byte bitmap and rows of 100 bytes, slot 3 is at 96 + 5 + 300 = 401.
TADLPageReadHint TADLDiskRecordManager::RowReadHint(const TADLRecordID& recordID) const {
  const int32_t headerSize = LTableData->StoragePages().Cache()->PageManager()->PageSize() - FPageDataSize;
  return {headerSize + BitmapSize() + int32_t{recordID.PageItemNo} * FDiskRecordBufferSize, 0};
}

void TADLDiskRecordManager::FetchRecordAhead(int32_t /*sessionID*/, const TADLRecordID& recordID) {
  TADLTablePageAccess& access = LTableData->StoragePages();
  // The hint assumes a slot behind a bitmap, which the pages of a large row do not have. A
  // negative page number stands for no record and is passed over quietly.
  if (FLargeRows || recordID.PageNo < 0 || !access.InReadBatch()) return;
  access.FetchPage(recordID.PageNo, RowReadHint(recordID));
}

// Brings the value storage's repair flag in line with FRepair before handing it out. Code in this
// class should reach the storage through here, since FValueStorage used directly could still have
// the old setting.
TADLDiskValueStorage& TADLDiskRecordManager::Values() {
  // Readers in several threads only read the flag; it changes while the
  // table is repaired alone.
  if (FValueStorage.Repair() != FRepair) FValueStorage.SetRepair(FRepair);
  return FValueStorage;
}

// Both parts are needed: the type alone would accept another table's row page, the table ID alone
// a page of this table that holds something else.
bool TADLDiskRecordManager::IsRowPageOfTable(const TADLPage& page) const {
  const TADLDiskPageHeader header = page.PageHeader();
  return header.PageType == RowPageType && header.ObjectID == LTableData->StorageTableID();
}

int64_t TADLDiskRecordManager::GetRecordCount() { return FTablePageMapsManager.GetRecordCount(); }

void TADLDiskRecordManager::Empty(int32_t sessionID) { FTablePageMapsManager.Empty(sessionID); }

// ---- Converting rows ---------------------------------------------------------------

void TADLDiskRecordManager::RecordBufferToDiskRecord(int32_t sessionID, std::span<uint8_t> record,
                                                     std::span<uint8_t> row, const std::vector<bool>& kept,
                                                     std::span<const uint8_t> stored) {
  const TADLFieldDefs& defs = FieldDefs();
  const TADLRecordView view(record, defs);
  // Record buffer and stored row share one null bitmap layout, so it is copied without looking at
  // single fields.
  std::copy_n(record.begin(), NullBitmapSize(defs.Count()), row.begin());
  TADLDiskValueStorage::TWriteRun values(Values());
  for (int32_t fieldNo = 0; fieldNo < defs.Count(); ++fieldNo) {
    // The bytes of a NULL field are left as the caller passed them. AddRecord and UpdateRecord
    // both pass a zeroed row, which makes equal records give equal bytes.
    if (view.IsFieldNull(fieldNo)) continue;
    const TADLFieldDef& field = *defs.GetDef(fieldNo);
    if (IsValueField(field)) {
      // A field beyond the end of kept counts as not kept. AddRecord passes no kept at all, so
      // each of its non-null values is written, and stored is looked at only for a field marked
      // here.
      if (static_cast<std::size_t>(fieldNo) < kept.size() && kept[static_cast<std::size_t>(fieldNo)]) {
        // The value was already rewritten in its place, so its old reference still leads to it and
        // is carried over.
        const auto reference = stored.subspan(static_cast<std::size_t>(field.DiskOffset()), TADLValueReference::Size);
        std::copy(reference.begin(), reference.end(), row.begin() + field.DiskOffset());
      } else {
        Values().WriteFieldValue(sessionID, field, view, row, &values);
      }
      continue;
    }
    // Checked before the copy: a field larger in memory than on disk would run over the next
    // field's bytes.
    CheckFieldSizes(field, 10517);
    const std::span<uint8_t> bytes = view.FieldBytes(field);
    std::copy(bytes.begin(), bytes.end(), row.begin() + field.DiskOffset());
  }
}

// Sorts each field into one of three parts of the plan: a null bit to set for a field not asked
// for, a step for a field needing more than a copy, or a run of plain bytes. Without fieldsRead
// every field is asked for.
TADLDiskRecordManager::TRowReadPlan TADLDiskRecordManager::MakeRowReadPlan(const std::vector<bool>* fieldsRead) const {
  TRowReadPlan plan;
  plan.UnreadFields.assign(static_cast<std::size_t>(NullBitmapSize(static_cast<int32_t>(FFieldSteps.size()))), 0);
  for (const TFieldStep& step : FFieldSteps) {
    const auto index = static_cast<std::size_t>(step.FieldNo);
    // A field past the end of fieldsRead counts as not asked for.
    if (fieldsRead != nullptr && !(index < fieldsRead->size() && (*fieldsRead)[index])) {
      plan.UnreadFields[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
    } else if (step.Read != TFieldRead::Bytes) {
      // Also holds the WrongSize fields, so that their error is raised when a row with such a
      // value is read.
      plan.Steps.push_back(step);
    } else if (!plan.Runs.empty() && plan.Runs.back().DiskOffset + plan.Runs.back().Size == step.DiskOffset &&
               plan.Runs.back().MemoryOffset + plan.Runs.back().Size == step.MemoryOffset) {
      // Fields adjoining in both layouts become one copy: 4 bytes at 4 in row and buffer, then 8
      // bytes at 8 in both, make one run of 12 bytes at 4. A field left out or a value field in
      // between breaks the adjoining and starts a new run.
      plan.Runs.back().Size += step.Size;
    } else {
      plan.Runs.push_back({step.DiskOffset, step.MemoryOffset, step.Size});
    }
  }
  return plan;
}

void TADLDiskRecordManager::DiskRecordToRecordBuffer(int32_t sessionID, std::span<const uint8_t> row,
                                                     std::span<uint8_t> record, const TRowReadPlan& plan,
                                                     TADLHeldPage* valuePage) {
  // The steps were taken from the definitions in the constructor; a field added or dropped since
  // then would make them describe another layout.
  ADL_ASSERT(FieldDefs().Count() == static_cast<int32_t>(FFieldSteps.size()));
  ADL_ASSERT(row.size() == static_cast<std::size_t>(FDiskRecordBufferSize));
  // The unread fields' null bits are set with the bitmap's copy.
  for (std::size_t i = 0; i < plan.UnreadFields.size(); ++i) record[i] = row[i] | plan.UnreadFields[i];
  // Runs lie within both (the layout the constructor checked).
  for (const TByteRun& run : plan.Runs)
    std::memcpy(record.data() + run.MemoryOffset, row.data() + run.DiskOffset, run.Size);
  // The runs also copied the bytes of NULL fields, which does no harm as their null bits are set.
  // A plan without steps is done here and needs no value page.
  if (plan.Steps.empty()) return;
  const TADLRecordView view(record, FieldDefs());
  std::optional<TADLHeldPage> ownPage;
  // Without a page from the caller, the hold is the read batch's or, outside a batch, the local
  // ownPage, which lets go of its page on return.
  if (valuePage == nullptr) valuePage = &ValuePageForRead(sessionID, ownPage);
  // The null bits are taken from the record and not from the row: there the unread fields are
  // marked NULL as well.
  for (const TFieldStep& step : plan.Steps)
    if (!IsNullBitSet(record, step.FieldNo)) ReadField(sessionID, step, row, view, *valuePage);
}

// Serves a single row read with its own choice of fields, so it walks the steps directly and
// spares building a plan; a pass over many rows makes one with MakeRowReadPlan. Without a choice
// the ready whole-row plan is used.
void TADLDiskRecordManager::DiskRecordToRecordBuffer(int32_t sessionID, std::span<const uint8_t> row,
                                                     std::span<uint8_t> record, const std::vector<bool>* fieldsRead) {
  if (fieldsRead == nullptr) return DiskRecordToRecordBuffer(sessionID, row, record, FWholeRow);
  ADL_ASSERT(FieldDefs().Count() == static_cast<int32_t>(FFieldSteps.size()));
  const TADLRecordView view(record, FieldDefs());
  // The size of UnreadFields is the length of the null bitmap. The bitmap must be in place before
  // the loop, which tests it and adds bits to it.
  std::copy_n(row.begin(), FWholeRow.UnreadFields.size(), record.begin());
  std::optional<TADLHeldPage> ownPage;
  TADLHeldPage& valuePage = ValuePageForRead(sessionID, ownPage);
  for (const TFieldStep& step : FFieldSteps) {
    // A scan's conditions look at their own columns only: the others are
    // left unread (a copy, or a value page).
    const auto index = static_cast<std::size_t>(step.FieldNo);
    // A field not asked for appears as NULL in the record, whatever the row has. The caller must
    // not take that for the stored state or write such a record back.
    if (!(index < fieldsRead->size() && (*fieldsRead)[index]))
      record[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
    else if (!IsNullBitSet(record, step.FieldNo))
      ReadField(sessionID, step, row, view, valuePage);
  }
}

// Gives the page holds that outlast a single read, or null outside a read batch, where the caller
// uses a hold of its own.
TADLDiskRecordManager::TBatchHolds* TADLDiskRecordManager::BatchHolds(int32_t sessionID) {
  if (!LTableData->StoragePages().InReadBatch()) return nullptr;
  if (FBatch.SessionID != sessionID) {
    // Holds taken for another session are let go before this one gets the batch, so pages are not
    // shared between sessions.
    ReadBatchEnding();
    FBatch.SessionID = sessionID;
  }
  return &FBatch;
}

// The result refers either to the batch's hold or to own, so own must live as long as the result
// is used.
TADLHeldPage& TADLDiskRecordManager::ValuePageForRead(int32_t sessionID, std::optional<TADLHeldPage>& own) {
  TBatchHolds* batch = BatchHolds(sessionID);
  std::optional<TADLHeldPage>& hold = batch != nullptr ? batch->Values : own;
  // A new hold starts without a page. One the batch already has is returned with the page that
  // earlier reads left in it, which may serve the next value too.
  if (!hold) hold.emplace(LTableData->StoragePages(), nullptr);
  return *hold;
}

// Gives the row page under a hold, without asking for the page again if the batch still has it. As
// with ValuePageForRead, own must outlive the result.
TADLHeldPage& TADLDiskRecordManager::RowPageForRead(int32_t sessionID, int32_t pageNo,
                                                    std::optional<TADLHeldPage>& own,
                                                    const TADLPageReadHint* hint) {
  TBatchHolds* batch = BatchHolds(sessionID);
  if (batch != nullptr && batch->Row && batch->Row->Page() != nullptr && batch->Row->Page()->PageNo() == pageNo)
    return *batch->Row;
  std::optional<TADLHeldPage>& hold = batch != nullptr ? batch->Row : own;
  // The new page is got before the old hold is dropped: if this raises, the batch keeps its page
  // and its state is unchanged.
  TADLPage* page = GetRowPage(sessionID, pageNo, false, hint);
  hold.reset();
  return hold.emplace(LTableData->StoragePages(), page);
}

// Lets go of both pages kept across reads. The session -1 makes the next BatchHolds call of a real
// session start from empty holds.
void TADLDiskRecordManager::ReadBatchEnding() {
  FBatch.Row.reset();
  FBatch.Values.reset();
  FBatch.SessionID = -1;
}

// Brings one non-null field from the row into the record. The hold passed as rowPage is the value
// page in all of this class's calls, and the varchar read may use it from one value to the next.
void TADLDiskRecordManager::ReadField(int32_t sessionID, const TFieldStep& step, std::span<const uint8_t> row,
                                      const TADLRecordView& view, TADLHeldPage& rowPage) {
  switch (step.Read) {
    case TFieldRead::Bytes:
      std::memcpy(view.Bytes().data() + step.MemoryOffset, row.data() + step.DiskOffset, step.Size);
      return;
    case TFieldRead::BLOB: {
      // Only the reference: the value is read when a stream opens on it.
      const std::span<uint8_t> slot = view.Bytes().subspan(step.MemoryOffset, BLOBSlotSize);
      TADLValueReference::ReadFrom(row, step.DiskOffset).WriteTo(slot, 0);
      // The slot starts as unmodified, so UpdateRecord leaves the BLOB's value alone unless the
      // slot is marked as changed after this read.
      SetBLOBSlotModified(slot, false);
      return;
    }
    case TFieldRead::Varchar:
      try {
        Values().ReadFieldValue(sessionID, *view.FieldDefs().GetDef(step.FieldNo), step.FieldNo, view, row, rowPage);
      } catch (const rtl::Exception&) {
        // In a repair an unreadable varchar becomes NULL and the row's other fields are still
        // saved; otherwise the error goes on to the caller.
        if (!FRepair) throw;
        view.SetFieldNull(step.FieldNo, true);
      }
      return;
    // The step was marked WrongSize because the sizes differ, so this call is there to raise the
    // error.
    case TFieldRead::WrongSize: CheckFieldSizes(*view.FieldDefs().GetDef(step.FieldNo), 10520);
  }
}

// ---- Reading rows ----------------------------------------------------------------

void TADLDiskRecordManager::CheckSlot(int32_t code, int32_t pageNo, int32_t slot) const {
  // Computed in 64 bits and checked against the page as well as the slot count. With a 5-byte
  // bitmap and 39 rows of 100 bytes, slot 38 ends at 5 + 3800 + 100 = 3905; slot 39 is refused.
  const int64_t offset = BitmapSize() + int64_t{slot} * FDiskRecordBufferSize;
  if (slot >= FRecordsPerPage || offset + FDiskRecordBufferSize > FPageDataSize)
    throw EADLException(code, msg::SLoadingRecordFromDisk,
                        {LTableData->StorageTableName(), offset, FDiskRecordBufferSize, pageNo, -1});
}

void TADLDiskRecordManager::ReadDiskRecord(int32_t sessionID, const TADLRecordID& recordID,
                                           std::span<uint8_t> buffer) {
  // The buffer must be exactly one stored row: ReadLargeRecord takes the row's length from it.
  ADL_ASSERT(buffer.size() == static_cast<std::size_t>(FDiskRecordBufferSize));
  if (FLargeRows)
    ReadLargeRecord(sessionID, recordID, buffer);
  else
    ReadSmallRecord(sessionID, recordID, buffer);
}

// Copies the row out because the page is let go on return; callers that hold the page themselves
// use SmallRow and skip the copy.
void TADLDiskRecordManager::ReadSmallRecord(int32_t sessionID, const TADLRecordID& recordID,
                                            std::span<uint8_t> buffer) {
  TADLHeldPage page(LTableData->StoragePages(), GetRowPage(sessionID, recordID.PageNo, false));
  const std::span<const uint8_t> row = SmallRow(*page.Page(), recordID);
  std::copy(row.begin(), row.end(), buffer.begin());
}

// Returns the row where it lies in the page. The span is good only while the caller holds that
// page.
std::span<const uint8_t> TADLDiskRecordManager::SmallRow(const TADLPage& page, const TADLRecordID& recordID) const {
  const int32_t slot = recordID.PageItemNo;
  // Must come before the bitmap test, which would read outside the bitmap for a slot out of range.
  CheckSlot(10526, recordID.PageNo, slot);
  const std::span<const uint8_t> data = page.PageData();
  const auto offset = static_cast<std::size_t>(BitmapSize() + int64_t{slot} * FDiskRecordBufferSize);
  // The row and the slot bitmap usually lie in different cache lines of a
  // page read in no particular order: both loads are started together.
  __builtin_prefetch(data.data() + offset);
  // A deleted row's bytes stay in the slot, so this bit is the only sign that they are no longer a
  // record.
  if (IsSlotFree(data, slot))
    throw EADLException(10525, msg::SRecordIsDeleted, {LTableData->StorageTableName(), recordID.PageNo, slot});
  return data.subspan(offset, static_cast<std::size_t>(FDiskRecordBufferSize));
}

void TADLDiskRecordManager::ReadLargeRecord(int32_t sessionID, const TADLRecordID& recordID,
                                            std::span<uint8_t> buffer) {
  TADLHeldPage page(LTableData->StoragePages(), GetRowPage(sessionID, recordID.PageNo, false));
  // Every page of the chain holds a full piece but the last, which holds
  // the rest: a chain that ends short or goes on past the row raises.
  for (std::size_t offset = 0;;) {
    // Read while the page is held, as Reset below lets it go.
    const int32_t next = page->PageHeader().NextPageNo;
    // With 4000 data bytes a row of 9000 comes in pieces of 4000, 4000 and 1000. If the chain
    // ended after the first page, the rest would be 5000, more than a page holds, and the check
    // below raises.
    const std::size_t piece = next == -1 ? buffer.size() - offset : FPageDataSize;
    if (piece > FPageDataSize || offset + piece > buffer.size())
      throw EADLException(10524, msg::SLoadingRecordFromDisk,
                          {LTableData->StorageTableName(), static_cast<int64_t>(offset), static_cast<int64_t>(piece),
                           page->PageNo(), next});
    std::copy_n(page->PageData().begin(), piece, buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    offset += piece;
    if (next == -1) return;
    // The next page is got before Reset drops the current one. A chain that loops back on itself
    // ends too, since offset grows until the check above raises.
    page.Reset(GetRowPage(sessionID, next, false));
  }
}

// ---- Adding rows ----------------------------------------------------------------

bool TADLDiskRecordManager::AddRecord(uint8_t* recordBuffer, TADLRecordID& recordID, int32_t sessionID) {
  // A row that fits is built on the stack: most inserts allocate nothing.
  // Bytes of NULL fields stay zero, as they are stored.
  std::array<uint8_t, StackRowSize> stackRow{};
  std::vector<uint8_t> heapRow;
  std::span<uint8_t> row(stackRow.data(), static_cast<std::size_t>(FDiskRecordBufferSize));
  // Only a row too big for the stack buffer allocates; resize zeroes the new bytes, so both
  // buffers start out the same.
  if (FDiskRecordBufferSize > StackRowSize) {
    heapRow.resize(static_cast<std::size_t>(FDiskRecordBufferSize));
    row = heapRow;
  }
  // Values are stored first, because the row that goes into the page must already contain their
  // references.
  RecordBufferToDiskRecord(sessionID, RecordSpan(recordBuffer), row);
  if (FLargeRows)
    AddLargeRecord(sessionID, row, recordID);
  else
    AddSmallRecord(sessionID, row, recordID);
  return true;
}

void TADLDiskRecordManager::AddSmallRecord(int32_t sessionID, std::span<const uint8_t> row, TADLRecordID& recordID) {
  uint16_t count = 0;
  // Filled by GetPageForAddingNewData with the map page that has the row page's count, so that the
  // count is set below under the same hold.
  TADLHeldPage pfs(LTableData->StoragePages(), nullptr);
  TADLHeldPage page(LTableData->StoragePages(),
                    FTablePageMapsManager.GetPageForAddingNewData(sessionID, tptRowStart,
                                                                  static_cast<uint16_t>(FRecordsPerPage), count, &pfs));
  const int32_t pageNo = page->PageNo();
  // The page is about to be changed, so it must have come back marked as updated.
  if (!page->Updated()) throw EADLException(11880, msg::SPageNotUpdated, {pageNo});
  // PFSItemUnused is a marker and not a number of rows: the page had none, and its bitmap may hold
  // anything.
  const bool fresh = count == PFSItemUnused;
  const std::span<uint8_t> data = page->PageData();
  // Marks all slots free before one is sought. Spare bits of the last byte are set too: with 39
  // slots in 5 bytes, bit 39 stays set, but FindRecordSlot stops before it.
  if (fresh) std::fill_n(data.begin(), BitmapSize(), uint8_t{0xFF});
  SetRowPageHeader(*page.Page(), LTableData->StorageTableID(), -1);
  const uint16_t slot = FindRecordSlot(*page.Page(), 0, true, true);
  // The map offered the page as having room but its bitmap is full: the two disagree, and no
  // existing row is overwritten.
  if (slot == NoRecordSlot)
    throw EADLException(10527, msg::SAddingRecordToPage, {LTableData->StorageTableName(), pageNo});
  // The opposite disagreement: a free slot was found, yet the map already counts a full page.
  if (!fresh && count >= FRecordsPerPage)
    throw EADLException(10529, msg::SInvalidPageRecordCount,
                        {LTableData->StorageTableName(), int32_t{count}, FRecordsPerPage});
  SetSlotFree(data, slot, false);
  CheckSlot(10528, pageNo, slot);
  std::copy(row.begin(), row.end(), data.begin() + BitmapSize() + int64_t{slot} * FDiskRecordBufferSize);
  // A fresh page gets 1 outright, since adding one to the PFSItemUnused marker would give no
  // meaningful count.
  FTablePageMapsManager.SetPageRecordCount(*pfs.Page(), pageNo, tptRowStart,
                                           static_cast<uint16_t>(fresh ? 1 : count + 1));
  recordID = {pageNo, slot};
}

void TADLDiskRecordManager::AddLargeRecord(int32_t sessionID, std::span<const uint8_t> row, TADLRecordID& recordID) {
  TADLHeldPage page(LTableData->StoragePages(), FTablePageMapsManager.AddPage(sessionID, tptRowStart));
  // A large row is known by the first page of its chain; its slot is 0, there being no others.
  recordID = {page->PageNo(), 0};
  for (std::size_t offset = 0;;) {
    if (!page->Updated()) throw EADLException(11879, msg::SPageNotUpdated, {page->PageNo()});
    const std::size_t piece = std::min<std::size_t>(FPageDataSize, row.size() - offset);
    std::copy_n(row.begin() + static_cast<std::ptrdiff_t>(offset), piece, page->PageData().begin());
    const bool first = offset == 0;
    // The first page counts one row and the continuation pages none. IsLargeRecordExists,
    // DeleteLargeRecord and the navigation by row-start pages all rely on this.
    FTablePageMapsManager.SetPageRecordCount(sessionID, page->PageNo(), first ? tptRowStart : tptRowContinue,
                                             first ? 1 : 0);
    offset += piece;
    if (offset == row.size()) {
      // The -1 ends the chain and tells ReadLargeRecord that this page holds the rest of the row.
      SetRowPageHeader(*page.Page(), LTableData->StorageTableID(), -1);
      return;
    }
    // The next page is added before this page's header is written, because the header must name
    // it. Only then does the hold move on.
    TADLPage* next = FTablePageMapsManager.AddPage(sessionID, tptRowContinue);
    SetRowPageHeader(*page.Page(), LTableData->StorageTableID(), next->PageNo());
    page.Reset(next);
  }
}

// ---- Updating rows ----------------------------------------------------------------

bool TADLDiskRecordManager::UpdateRecord(uint8_t* recordBuffer, const TADLRecordID& recordID, int32_t sessionID) {
  const TADLFieldDefs& defs = FieldDefs();
  const std::span<uint8_t> record = RecordSpan(recordBuffer);
  // The stored row, read when it holds value references; a row of plain
  // fields is written over unread.
  std::vector<uint8_t> stored;
  // Values that keep their place: their references stay in the row.
  std::vector<bool> kept;
  if (defs.VarcharOrBLOBFieldsExists()) {
    stored.resize(static_cast<std::size_t>(FDiskRecordBufferSize));
    // Reads the row through the checks of ReadDiskRecord, so updating a deleted small row raises
    // here before any value is touched.
    ReadDiskRecord(sessionID, recordID, stored);
    kept.resize(static_cast<std::size_t>(defs.Count()));
    // The stored row has the record buffer's null bitmap.
    const TADLConstRecordView old(stored, defs);
    const TADLRecordView next(record, defs);
    TADLDiskValueStorage::TDeleteRun deletes(Values(), sessionID);
    for (int32_t fieldNo = 0; fieldNo < defs.Count(); ++fieldNo) {
      const TADLFieldDef& field = *defs.GetDef(fieldNo);
      // A field that was NULL has no old value to rewrite or delete; a new value for it is written
      // by RecordBufferToDiskRecord.
      if (!IsValueField(field) || old.IsFieldNull(fieldNo)) continue;
      // A BLOB is written anew when its bytes changed, and one made NULL
      // gives its value up; a varchar of the same stored size is written in
      // place.
      const bool blob = IsBLOBFieldType(field.BaseFieldType());
      if (!next.IsFieldNull(fieldNo) &&
          (blob ? !IsBLOBSlotModified(next.FieldBytes(field)) || Values().KeepEqualBLOB(sessionID, field, next, stored)
                : Values().RewriteVarchar(sessionID, field, next, stored))) {
        // In both cases the old value is not deleted. Only a varchar is marked as kept; a BLOB
        // passes through WriteFieldValue again, which gets its slot from the record.
        kept[static_cast<std::size_t>(fieldNo)] = !blob;
        continue;
      }
      // Reached when the field became NULL or its value could not stay. The reference is taken
      // from the stored row, the record having the new value.
      deletes.Delete(field, stored);
    }
    // The values written next find their pages' room as the deletes left it.
    deletes.Finish();
  }
  // Zeroed, so that NULL fields have the same bytes as in a stored row and the comparison below
  // can find them equal.
  std::vector<uint8_t> row(static_cast<std::size_t>(FDiskRecordBufferSize));
  RecordBufferToDiskRecord(sessionID, record, row, kept, stored);
  // A row whose bytes stay leaves its page alone.
  if (row == stored) return true;
  // Without value fields stored is empty, so the comparison above cannot match and the row is
  // written on each update.
  if (FLargeRows)
    UpdateLargeRecord(sessionID, row, recordID);
  else
    UpdateSmallRecord(sessionID, row, recordID);
  return true;
}

void TADLDiskRecordManager::UpdateSmallRecord(int32_t sessionID, std::span<const uint8_t> row,
                                              const TADLRecordID& recordID) {
  TADLHeldPage page(LTableData->StoragePages(), GetRowPage(sessionID, recordID.PageNo, true));
  // Checked before the copy, which would otherwise write past the page's slots. The bitmap and the
  // page's row count stay as they are.
  CheckSlot(10547, recordID.PageNo, recordID.PageItemNo);
  std::copy(row.begin(), row.end(),
            page->PageData().begin() + BitmapSize() + int64_t{recordID.PageItemNo} * FDiskRecordBufferSize);
}

void TADLDiskRecordManager::UpdateLargeRecord(int32_t sessionID, std::span<const uint8_t> row,
                                              const TADLRecordID& recordID) {
  TADLHeldPage page(LTableData->StoragePages(), GetRowPage(sessionID, recordID.PageNo, true));
  for (std::size_t offset = 0;;) {
    // Rows have a fixed size, so an update fills the existing chain piece by piece and neither
    // adds nor frees pages.
    const std::size_t piece = std::min<std::size_t>(FPageDataSize, row.size() - offset);
    std::copy_n(row.begin() + static_cast<std::ptrdiff_t>(offset), piece, page->PageData().begin());
    offset += piece;
    if (offset == row.size()) return;
    const int32_t next = page->PageHeader().NextPageNo;
    // The chain ends with part of the row still to be written. Checking here keeps -1 from being
    // asked for as a page.
    if (next == -1)
      throw EADLException(10547, msg::SLoadingRecordFromDisk,
                          {LTableData->StorageTableName(), static_cast<int64_t>(offset),
                           static_cast<int64_t>(row.size() - offset), page->PageNo(), next});
    page.Reset(GetRowPage(sessionID, next, true));
  }
}

// ---- Deleting rows ----------------------------------------------------------------

bool TADLDiskRecordManager::DeleteRecord(const TADLRecordID& recordID, int32_t sessionID) {
  const TADLFieldDefs& defs = FieldDefs();
  // The references to the values are found in the row alone, so the row is read and its values
  // deleted before its slot or pages are given up.
  if (defs.VarcharOrBLOBFieldsExists()) {
    std::vector<uint8_t> row(static_cast<std::size_t>(FDiskRecordBufferSize));
    ReadDiskRecord(sessionID, recordID, row);
    const TADLConstRecordView stored(row, defs);
    TADLDiskValueStorage::TDeleteRun deletes(Values(), sessionID);
    for (int32_t fieldNo = 0; fieldNo < defs.Count(); ++fieldNo) {
      const TADLFieldDef& field = *defs.GetDef(fieldNo);
      // A NULL field has no value behind its reference bytes.
      if (IsValueField(field) && !stored.IsFieldNull(fieldNo)) deletes.Delete(field, row);
    }
    deletes.Finish();
  }
  if (FLargeRows)
    DeleteLargeRecord(sessionID, recordID);
  else
    DeleteSmallRecord(sessionID, recordID);
  return true;
}

void TADLDiskRecordManager::DeleteSmallRecord(int32_t sessionID, const TADLRecordID& recordID) {
  const int32_t pageNo = recordID.PageNo;
  TADLTablePageAccess& access = LTableData->StoragePages();
  // The page's row count is read and set on one hold of its map page.
  TADLHeldPage pfs(access, FTablePageMapsManager.GetPFSPageForUpdate(sessionID, pageNo));
  const uint16_t count = FTablePageMapsManager.GetPageRecordCount(*pfs.Page(), pageNo);
  // A page with a row to delete must count at least one; the two codes tell an entry of zero from
  // an unused one.
  if (count == 0 || count == PFSItemUnused)
    throw EADLException(count == 0 ? 10539 : 10540, msg::SInvalidPageRecordCount,
                        {LTableData->StorageTableName(), int32_t{count}, FRecordsPerPage});
  CheckSlot(10526, pageNo, recordID.PageItemNo);
  // The last row takes its page along. With the entry set to unused, AddSmallRecord later treats
  // the page as fresh and builds its bitmap anew.
  if (count == 1) {
    FTablePageMapsManager.SetPageRecordCount(*pfs.Page(), pageNo, tptRowStart, PFSItemUnused);
    // The map page is let go before the row page is removed; RemovePage also needs no hold on the
    // row page, which was not fetched on this path.
    pfs.Reset(nullptr);
    access.RemovePage(sessionID, pageNo, dbstRow, State());
    return;
  }
  FTablePageMapsManager.SetPageRecordCount(*pfs.Page(), pageNo, tptRowStart, static_cast<uint16_t>(count - 1));
  pfs.Reset(nullptr);
  TADLHeldPage page(access, GetRowPage(sessionID, pageNo, true));
  // Setting the bit is the whole delete: the row's bytes remain until another row takes the slot,
  // and SmallRow refuses to read them.
  SetSlotFree(page->PageData(), recordID.PageItemNo, true);
}

void TADLDiskRecordManager::DeleteLargeRecord(int32_t sessionID, const TADLRecordID& recordID) {
  const uint16_t count = FTablePageMapsManager.GetPageRecordCount(sessionID, recordID.PageNo);
  // A large row's first page counts exactly one row. Another count means the ID does not name the
  // start of a row, and nothing has been removed yet.
  if (count != 1)
    throw EADLException(10541, msg::SInvalidPageRecordCount,
                        {LTableData->StorageTableName(), int32_t{count}, FRecordsPerPage});
  TADLTablePageAccess& access = LTableData->StoragePages();
  int64_t passed = 0;
  for (int32_t pageNo = recordID.PageNo; pageNo != -1; passed += FPageDataSize) {
    // Stops a chain that is too long or loops. For a row of 9000 bytes and 4000 a page, passed is
    // 0, 4000 and 8000 on its three pages; a fourth would come at 12000 and raises.
    if (passed > FDiskRecordBufferSize)
      throw EADLException(10542, msg::SRowChainTooLong,
                          {LTableData->StorageTableName(), recordID.PageNo, pageNo, passed, FDiskRecordBufferSize});
    TADLPage* page = nullptr;
    // A failed read is raised again as an error that names the row's first page and how far along
    // the chain the delete had come.
    try {
      page = GetRowPage(sessionID, pageNo, false);
    } catch (const rtl::Exception&) {
      throw EADLException(10543, msg::SCannotRemoveRowPage,
                          {LTableData->StorageTableName(), recordID.PageNo, pageNo, passed, FDiskRecordBufferSize});
    }
    TADLHeldPage held(access, page);
    // The link must be taken now, since the page is removed before the loop goes on.
    const int32_t next = held->PageHeader().NextPageNo;
    FTablePageMapsManager.RemovePage(sessionID, pageNo, passed == 0 ? tptRowStart : tptRowContinue);
    // The hold is dropped first, so the page is not held by this method when it is removed.
    held.Reset(nullptr);
    access.RemovePage(sessionID, pageNo, dbstRow, State());
    pageNo = next;
  }
}

// ---- Existence and navigation ----------------------------------------------------------

bool TADLDiskRecordManager::IsRecordExists(TADLRecordID& recordID, int32_t sessionID) {
  // An empty table is answered without a look at the page's map entry.
  if (GetRecordCount() == 0) return false;
  return FLargeRows ? IsLargeRecordExists(sessionID, recordID) : IsSmallRecordExists(sessionID, recordID);
}

bool TADLDiskRecordManager::IsLargeRecordExists(int32_t sessionID, const TADLRecordID& recordID) {
  TADLTablePageType type;
  uint16_t entry;
  FTablePageMapsManager.GetPageTypeAndRecordCount(sessionID, recordID.PageNo, type, entry);
  // A continuation page is no record: it has the other type and a count of 0.
  return type == tptRowStart && entry == 1;
}

bool TADLDiskRecordManager::IsSmallRecordExists(int32_t sessionID, const TADLRecordID& recordID) {
  // Settles the slot's range as well, which the bitmap test below depends on, and spares reading a
  // page that has no rows.
  if (!IsSmallRowPageInUse(sessionID, recordID)) return false;
  TADLHeldPage page(LTableData->StoragePages(), GetRowPage(sessionID, recordID.PageNo, false));
  return !IsSlotFree(page->PageData(), recordID.PageItemNo);
}

// Remembers, within a read batch, which pages were found in use, so that reading many rows of a
// page asks the page map once.
bool TADLDiskRecordManager::IsSmallRowPageInUseInBatch(int32_t sessionID, const TADLRecordID& recordID) {
  if (!LTableData->StoragePages().InReadBatch() || recordID.PageNo < 0)
    return IsSmallRowPageInUse(sessionID, recordID);
  const uint64_t changeCount = LTableData->StorageChangeCount();
  // What was learnt holds for one session and one state of the table; a change of either clears
  // the bits, as a page may have been freed since.
  if (FPagesInUse.ChangeCount != changeCount || FPagesInUse.SessionID != sessionID) {
    FPagesInUse.ChangeCount = changeCount;
    FPagesInUse.SessionID = sessionID;
    std::fill(FPagesInUse.Bits.begin(), FPagesInUse.Bits.end(), 0);
  }
  // One bit a page: page 130 is bit 2 of word 2.
  const auto word = static_cast<std::size_t>(recordID.PageNo) / 64;
  const uint64_t bit = uint64_t{1} << (recordID.PageNo % 64);
  // The bit speaks for the page only, so the slot's range still has to be checked for this record.
  if (word < FPagesInUse.Bits.size() && (FPagesInUse.Bits[word] & bit) != 0)
    return recordID.PageItemNo < FRecordsPerPage;
  // Only a positive answer is remembered. A negative one may be due to the slot number and say
  // nothing about the page.
  if (!IsSmallRowPageInUse(sessionID, recordID)) return false;
  if (word >= FPagesInUse.Bits.size()) FPagesInUse.Bits.resize(word + 1, 0);
  FPagesInUse.Bits[word] |= bit;
  return true;
}

bool TADLDiskRecordManager::IsSmallRowPageInUse(int32_t sessionID, const TADLRecordID& recordID) {
  TADLTablePageType type;
  uint16_t entry;
  FTablePageMapsManager.GetPageTypeAndRecordCount(sessionID, recordID.PageNo, type, entry);
  // The entry must be a real row count, neither zero nor the unused marker. This says nothing of
  // the slot itself, whose bit is checked when the row is read.
  return type == tptRowStart && entry != 0 && entry != PFSItemUnused && recordID.PageItemNo < FRecordsPerPage;
}

// Returns the first slot at or beyond from, in the given direction, that is free or taken as
// asked, or NoRecordSlot. Callers going forward may pass the last slot plus one, which simply
// finds nothing.
uint16_t TADLDiskRecordManager::FindRecordSlot(const TADLPage& page, int32_t from, bool forward, bool isFree) const {
  const std::span<const uint8_t> bitmap = page.PageData().first(static_cast<std::size_t>(BitmapSize()));
  const int32_t step = forward ? 1 : -1;
  // A byte without a slot of the kind sought is passed whole: an insert
  // looks for the first free slot of a page filled from its start.
  const uint8_t noneSought = isFree ? 0x00 : 0xFF;
  // The bit at which a byte is entered: its lowest going up, its highest going down. Only from
  // there may the whole byte be passed, as otherwise part of it was looked at already or lies
  // before from.
  const int32_t byteEntry = forward ? 0 : 7;
  const uint64_t noneSoughtWord = isFree ? 0 : ~uint64_t{0};
  // Going down, from is limited to the last slot. With 39 slots the walk starts at bit 6 of the
  // last byte, takes its slots one by one and passes whole bytes from slot 31 on.
  for (int32_t slot = forward ? from : std::min(from, FRecordsPerPage - 1); slot >= 0 && slot < FRecordsPerPage;
       slot += step) {
    // Forward, eight such bytes are passed at once: a page of small rows
    // has hundreds of slots.
    if (forward && slot % 64 == 0 && slot + 64 <= FRecordsPerPage) {
      // Bit k of the word is slot + k; its lowest set bit after the flip
      // is the first slot sought.
      const uint64_t sought = rtl::GetLE<uint64_t>(bitmap.data() + slot / 8) ^ noneSoughtWord;
      // Seeking a taken slot with bits 0 to 4 set and bit 5 clear, the flip turns bit 5 into the
      // lowest set bit, and the result is slot + 5.
      if (sought != 0) return static_cast<uint16_t>(slot + std::countr_zero(sought));
      // With the loop's own step of 1 this moves on by 64; the byte case below likewise adds 7 to
      // the step, in either direction.
      slot += 63;
      continue;
    }
    if (slot % 8 == byteEntry && bitmap[static_cast<std::size_t>(slot / 8)] == noneSought) {
      slot += 7 * step;
      continue;
    }
    if (IsSlotFree(bitmap, slot) == isFree) return static_cast<uint16_t>(slot);
  }
  return NoRecordSlot;
}

bool TADLDiskRecordManager::FirstOrLastSlotOf(int32_t sessionID, int32_t pageNo, bool forward,
                                              TADLRecordID& recordID) {
  // The page map lists row-start pages only, and each is one large row, so the page need not be
  // read to name it.
  if (FLargeRows) {
    recordID = {pageNo, 0};
    return true;
  }
  TADLHeldPage page(LTableData->StoragePages(), GetRowPage(sessionID, pageNo, false));
  // A page the map names that is no row page of the table (one a change
  // cut short never wrote reads as zeros, every slot taken) holds no row.
  if (!IsRowPageOfTable(*page.Page())) RaiseRecordReadError(sessionID, {pageNo, 0}, false);
  const uint16_t slot = FindRecordSlot(*page.Page(), forward ? 0 : FRecordsPerPage - 1, forward);
  // The page belongs to the table but has no taken slot; RecordFromPage answers this with grrError
  // and does not look further.
  if (slot == NoRecordSlot) return false;
  recordID = {pageNo, slot};
  return true;
}

TADLGetRecordResult TADLDiskRecordManager::GetEndRecordID(TADLNavigationInfo& info, bool first) {
  // A position at either end has no current record to read again.
  if (info.GetRecordMode == grmCurrent) return grrError;
  // Stepping outward from an end finds nothing.
  if (info.GetRecordMode != (first ? grmNext : grmPrior)) return first ? grrBOF : grrEOF;
  // The first record is reached by stepping forward and the last by stepping back, so the search
  // inside the page runs inward from the same end.
  const int32_t pageNo = first ? FTablePageMapsManager.GetFirstRowBeginPageNo(info.SessionID)
                               : FTablePageMapsManager.GetLastRowBeginPageNo(info.SessionID);
  return RecordFromPage(info.SessionID, pageNo, first, info.RecordID);
}

TADLGetRecordResult TADLDiskRecordManager::RecordFromPage(int32_t sessionID, int32_t pageNo, bool forward,
                                                          TADLRecordID& recordID) {
  // The loop comes round only when a repair swallowed an error; otherwise the first page reached
  // decides the result.
  for (; pageNo != -1; pageNo = forward ? FTablePageMapsManager.GetNextRowBeginPageNo(sessionID, pageNo)
                                        : FTablePageMapsManager.GetPriorRowBeginPageNo(sessionID, pageNo)) {
    try {
      return FirstOrLastSlotOf(sessionID, pageNo, forward, recordID) ? grrOK : grrError;
    } catch (const rtl::Exception&) {
      // A repair passes the page: its rows are lost.
      if (!FRepair) throw;
    }
  }
  return forward ? grrEOF : grrBOF;
}

TADLGetRecordResult TADLDiskRecordManager::GetNextOrPriorRecordID(TADLNavigationInfo& info) {
  // Reading the current record again needs no step; whether it still exists is checked by
  // ReadNavigatedRecord.
  if (info.GetRecordMode == grmCurrent) return grrOK;
  const bool forward = info.GetRecordMode == grmNext;
  const TADLRecordID from = info.RecordID;
  if (!FLargeRows && from.PageNo >= 0) {
    uint16_t slot = NoRecordSlot;
    try {
      TADLHeldPage page(LTableData->StoragePages(), GetRowPage(info.SessionID, from.PageNo, false));
      // Going back from slot 0 gives -1, and the test of start below then leaves slot unset, so
      // the search moves to the prior page.
      const int32_t start = forward ? from.PageItemNo + 1 : from.PageItemNo - 1;
      if (IsRowPageOfTable(*page.Page()) && start >= 0) slot = FindRecordSlot(*page.Page(), start, forward);
    } catch (const rtl::Exception&) {
      // A repair goes on with the next page.
      if (!FRepair) throw;
    }
    if (slot != NoRecordSlot) {
      info.RecordID.PageItemNo = slot;
      return grrOK;
    }
  }
  // Reached for large rows, with one record to a start page, and when the current page has no
  // further row in this direction.
  const int32_t pageNo = forward ? FTablePageMapsManager.GetNextRowBeginPageNo(info.SessionID, from.PageNo)
                                 : FTablePageMapsManager.GetPriorRowBeginPageNo(info.SessionID, from.PageNo);
  return RecordFromPage(info.SessionID, pageNo, forward, info.RecordID);
}

void TADLDiskRecordManager::GetRecordBuffer(TADLNavigationInfo& info) {
  // Set on each call, because ReadAllRecords turns it off and FRepair may have changed since the
  // last one.
  FTablePageMapsManager.SetSkipUnreadable(FRepair);
  // A repair passes a record it cannot read and goes on with the next one.
  while (!ReadNavigatedRecord(info)) info.FirstPosition = info.LastPosition = false;
}

// Tries the most common step, to another row of the current page, and leaves that page held for
// reading the row. False means only that the general step must decide, and info is then unchanged.
bool TADLDiskRecordManager::StepOnSamePage(TADLNavigationInfo& info, std::optional<TADLHeldPage>& own,
                                           TADLHeldPage*& held) {
  // Large rows have no second row on a page, and a repair needs the error handling of the general
  // step.
  if (FLargeRows || FRepair || info.FirstPosition || info.LastPosition || info.GetRecordMode == grmCurrent ||
      info.RecordID.PageNo < 0)
    return false;
  const bool forward = info.GetRecordMode == grmNext;
  const int32_t start = forward ? info.RecordID.PageItemNo + 1 : info.RecordID.PageItemNo - 1;
  if (start < 0) return false;
  TADLHeldPage* page = nullptr;
  try {
    page = &RowPageForRead(info.SessionID, info.RecordID.PageNo, own);
  } catch (const rtl::Exception&) {
    // The general step meets the same failure and answers it.
    return false;
  }
  const uint16_t slot = IsRowPageOfTable(*page->Page()) ? FindRecordSlot(*page->Page(), start, forward) : NoRecordSlot;
  if (slot == NoRecordSlot) {
    // Lets the page go before the general step asks for pages itself. A hold belonging to a read
    // batch is not in own and stays.
    own.reset();
    return false;
  }
  info.RecordID.PageItemNo = slot;
  held = page;
  return true;
}

// Positions first, then reads the row found. Returns false only when a repair is to pass an
// unreadable record; the record ID then already names that record, so the next round steps on from
// it.
bool TADLDiskRecordManager::ReadNavigatedRecord(TADLNavigationInfo& info) {
  // A step to another row of the same page (most steps of a scan) reads it
  // under the one hold of the page that found it.
  std::optional<TADLHeldPage> own;
  TADLHeldPage* held = nullptr;
  TADLGetRecordResult result;
  try {
    if (StepOnSamePage(info, own, held)) {
      result = grrOK;
    } else if (info.FirstPosition) {
      result = GetEndRecordID(info, true);
      // Cleared only on success: after a failed or empty result the navigation still stands at the
      // end it started from.
      if (result == grrOK) info.FirstPosition = false;
    } else if (info.LastPosition) {
      result = GetEndRecordID(info, false);
      if (result == grrOK) info.LastPosition = false;
    } else {
      result = GetNextOrPriorRecordID(info);
    }
  } catch (const rtl::Exception&) {
    // A failure while positioning is reported as a result; a failure while reading the row,
    // further down, is raised.
    result = grrError;
  }
  info.GetRecordResult = result;
  // Without a record the buffer is left as it was, and the result itself tells the caller why.
  if (result != grrOK) return true;

  const bool values = FieldDefs().VarcharOrBLOBFieldsExists();
  const std::span<uint8_t> record = RecordSpan(info.RecordBuffer);
  try {
    // A record read again by its id may have gone meanwhile, its page with
    // it: the stale bytes of a freed page are no record. A small row's
    // slot is checked as it is read.
    if (info.GetRecordMode == grmCurrent &&
        !(FLargeRows ? IsRecordExists(info.RecordID, info.SessionID)
                     : GetRecordCount() != 0 && IsSmallRowPageInUseInBatch(info.SessionID, info.RecordID)))
      throw EADLException(10525, msg::SRecordIsDeleted,
                          {LTableData->StorageTableName(), info.RecordID.PageNo, int32_t{info.RecordID.PageItemNo}});
    if (values && !FLargeRows) {
      // The values are read while the row page is held: the row is
      // converted in place.
      if (held == nullptr) {
        // The row's line is fetched with the page's.
        const TADLPageReadHint hint = RowReadHint(info.RecordID);
        held = &RowPageForRead(info.SessionID, info.RecordID.PageNo, own, &hint);
      }
      DiskRecordToRecordBuffer(info.SessionID, SmallRow(*held->Page(), info.RecordID), record, info.FieldsRead);
    } else if (values) {
      // The pieces of a large row lie on several pages, so they are put together in a buffer
      // before the conversion.
      std::vector<uint8_t> row(static_cast<std::size_t>(FDiskRecordBufferSize));
      ReadDiskRecord(info.SessionID, info.RecordID, row);
      DiskRecordToRecordBuffer(info.SessionID, row, record, info.FieldsRead);
    } else if (held != nullptr) {
      // The step above still holds the page, so the row is copied from it without asking for the
      // page again.
      const std::span<const uint8_t> row = SmallRow(*held->Page(), info.RecordID);
      std::copy(row.begin(), row.end(), record.begin());
    } else {
      // Without values the stored row is the record buffer's start.
      ReadDiskRecord(info.SessionID, info.RecordID, record.first(static_cast<std::size_t>(FDiskRecordBufferSize)));
    }
  } catch (const rtl::Exception&) {
    // Reading the current record raises even in a repair: there is no step to a next one, and the
    // caller's loop would try the same record without end.
    if (FRepair && info.GetRecordMode != grmCurrent) return false;
    RaiseRecordReadError(info.SessionID, info.RecordID, values);
  }
  return true;
}

// Puts one error in place of whatever failed below; the code tells a table with varchar or BLOB
// fields, 10519, from one without, 10518.
void TADLDiskRecordManager::RaiseRecordReadError(int32_t sessionID, const TADLRecordID& recordID,
                                                 bool values) const {
  throw EADLException(values ? 10519 : 10518, msg::SErrorLoadingRecord,
                      {LTableData->StorageTableName(), sessionID, recordID.PageNo, int32_t{recordID.PageItemNo}});
}

// The steps of GetRecordBuffer from the first record on, without finding the
// page again for each row: slots are read only from a row page of this
// table; a page that cannot be read or is none, or a row-start page without
// rows, ends the pass.
bool TADLDiskRecordManager::ReadAllRecords(int32_t sessionID, uint8_t* recordBuffer,
                                           const std::vector<bool>* fieldsRead, TRecordVisitor& visitor) {
  // False means that nothing was read and the caller has to step through the records itself. True
  // means the pass was made, even if it ended early at a page it could not use.
  if (FLargeRows || FRepair) return false;
  FTablePageMapsManager.SetSkipUnreadable(false);
  const TADLFieldDefs& defs = FieldDefs();
  const bool values = defs.VarcharOrBLOBFieldsExists();
  const std::span<uint8_t> record = RecordSpan(recordBuffer);
  // The plan is built once for the pass and then used for each row. partial must live as long as
  // plan, which refers to it.
  const TRowReadPlan partial = fieldsRead != nullptr ? MakeRowReadPlan(fieldsRead) : TRowReadPlan{};
  const TRowReadPlan& plan = fieldsRead != nullptr ? partial : FWholeRow;
  // A failing step of the page map or page read is the step's grrError.
  const auto nextPage = [&](std::optional<int32_t> after) -> int32_t {
    try {
      return after ? FTablePageMapsManager.GetNextRowBeginPageNo(sessionID, *after)
                   : FTablePageMapsManager.GetFirstRowBeginPageNo(sessionID);
    } catch (const rtl::Exception&) {
      // -1 is also the end of the table, so a failing step ends the pass in the same way.
      return -1;
    }
  };
  // The rows' values were mostly stored in row order: a value page serves
  // the rows after it too, kept while nothing but the visitor's reads runs.
  TADLHeldPage valuePage = Values().NoRowPage();
  for (int32_t pageNo = nextPage(std::nullopt); pageNo != -1; pageNo = nextPage(pageNo)) {
    // Declared inside the loop, so the page is let go before the next page number is looked up.
    std::optional<TADLHeldPage> page;
    try {
      page.emplace(LTableData->StoragePages(), GetRowPage(sessionID, pageNo, false));
    } catch (const rtl::Exception&) {
      return true;
    }
    if (!IsRowPageOfTable(*page->Page())) return true;
    uint16_t slot = FindRecordSlot(*page->Page(), 0, true);
    // The page map names a page with rows but its bitmap shows none; GetRecordBuffer would answer
    // grrError there, and the pass ends likewise.
    if (slot == NoRecordSlot) return true;
    for (; slot != NoRecordSlot; slot = FindRecordSlot(*page->Page(), slot + 1, true)) {
      const TADLRecordID recordID{pageNo, slot};
      // Points into the page held above and stays good for the visitor and the conversion, as the
      // hold lasts until the page's last row.
      std::span<const uint8_t> row;
      try {
        row = SmallRow(*page->Page(), recordID);
      } catch (const rtl::Exception&) {
        RaiseRecordReadError(sessionID, recordID, values);
      }
      // A visitor that judges the row where it lies spares its conversion;
      // what it raises is its own, not a failed read.
      if (visitor.VisitStoredRow(recordID, defs, row.data())) continue;
      try {
        if (values)
          DiskRecordToRecordBuffer(sessionID, row, record, plan, &valuePage);
        else
          std::copy(row.begin(), row.end(), record.begin());
      } catch (const rtl::Exception&) {
        RaiseRecordReadError(sessionID, recordID, values);
      }
      // Outside the try block, so the visitor's own errors pass unchanged. The record buffer is
      // filled again for the next row: what the visitor wants to keep it must take now.
      visitor.Visit(recordID);
    }
  }
  return true;
}

// ---- Record numbers ----------------------------------------------------------------

int64_t TADLDiskRecordManager::GetRecNoByRecordID(const TADLRecordID& recordID, int32_t sessionID) {
  // The base is the number of rows on the pages before this one; a negative base is handed on
  // unchanged.
  const int64_t base = FTablePageMapsManager.GetRecNoByRecordID(sessionID, recordID);
  if (base < 0) return base;
  if (FLargeRows) return base + 1;
  TADLHeldPage page(LTableData->StoragePages(), GetRowPage(sessionID, recordID.PageNo, false));
  int64_t occupied = 0;
  for (int32_t slot = FindRecordSlot(*page.Page(), 0, true); slot != NoRecordSlot;
       slot = FindRecordSlot(*page.Page(), slot + 1, true)) {
    ++occupied;
    // Counts the taken slots up to and including the record's own. With a base of 100 and slots 0,
    // 2 and 5 taken, the record in slot 5 gets number 103.
    if (slot >= recordID.PageItemNo) break;
  }
  return base + occupied;
}

// Reads no row page, so a small row gets the number of the first row on its page: 101 in a page
// with 100 rows before it, whatever its slot.
int64_t TADLDiskRecordManager::GetApproximateRecNo(const TADLRecordID& recordID, int32_t sessionID) {
  return FTablePageMapsManager.GetRecNoByRecordID(sessionID, recordID) + 1;
}

void TADLDiskRecordManager::GetRecordIDByRecNo(int32_t sessionID, TADLRecordID& recordID, int64_t recNo) {
  // Record numbers start at 1 and the page maps count from 0. For small rows the PageItemNo that
  // comes back is the row's position among the page's rows and not yet a slot.
  recordID = FTablePageMapsManager.GetRecordIDByRecNo(sessionID, recNo - 1);
  if (recordID.PageNo == -1 || FLargeRows) return;
  TADLHeldPage page(LTableData->StoragePages(), GetRowPage(sessionID, recordID.PageNo, false));
  int32_t ordinal = recordID.PageItemNo;
  for (int32_t slot = FindRecordSlot(*page.Page(), 0, true); slot != NoRecordSlot;
       slot = FindRecordSlot(*page.Page(), slot + 1, true)) {
    // Turns the position into a slot: position 2 on a page with slots 0, 2 and 5 taken is slot 5.
    if (ordinal-- == 0) {
      recordID.PageItemNo = static_cast<uint16_t>(slot);
      return;
    }
  }
  // The page has fewer rows than the map counted, so the record is reported as not found, as it is
  // when the map finds no page.
  recordID.PageNo = -1;
}

// ---- Invariants ----------------------------------------------------------------

void TADLDiskRecordManager::CheckInvariants(int32_t sessionID) {
  FTablePageMapsManager.CheckInvariants(sessionID);
  // Rounded up: a row of 9000 bytes with 4000 a page needs (9000 + 3999) / 4000 = 3 pages.
  const int32_t chainPages = (FDiskRecordBufferSize + FPageDataSize - 1) / FPageDataSize;
  for (int32_t pageNo = 0; pageNo < FTablePageMapsManager.PageCount(); ++pageNo) {
    TADLTablePageType type;
    uint16_t entry;
    FTablePageMapsManager.GetPageTypeAndRecordCount(sessionID, pageNo, type, entry);
    // Continuation pages are passed over here and checked through the chain of their first page.
    if (entry == PFSItemUnused || type != tptRowStart) continue;
    TADLHeldPage page(LTableData->StoragePages(), GetRowPage(sessionID, pageNo, false));
    ADL_ASSERT(IsRowPageOfTable(*page.Page()));
    if (!FLargeRows) {
      int32_t occupied = 0;
      // Counts the slots one at a time, without the shortcuts of FindRecordSlot, and compares the
      // bitmap with the page map's count.
      for (int32_t slot = 0; slot < FRecordsPerPage; ++slot) occupied += IsSlotFree(page->PageData(), slot) ? 0 : 1;
      ADL_ASSERT(occupied == entry && entry > 0 && entry <= FRecordsPerPage);
      continue;
    }
    ADL_ASSERT(entry == 1);
    // The chain's continuation pages are row continuations with entry 0.
    int32_t pages = 1;
    for (int32_t next = page->PageHeader().NextPageNo; next != -1; ++pages) {
      // Fails as soon as the chain has a page too many, which also stops a chain that loops.
      ADL_ASSERT(pages < chainPages);
      FTablePageMapsManager.GetPageTypeAndRecordCount(sessionID, next, type, entry);
      ADL_ASSERT(type == tptRowContinue && entry == 0);
      page.Reset(GetRowPage(sessionID, next, false));
      ADL_ASSERT(IsRowPageOfTable(*page.Page()));
      next = page->PageHeader().NextPageNo;
    }
    // Catches the opposite case, a chain that ends before the whole row has its pages.
    ADL_ASSERT(pages == chainPages);
  }
}

}  // namespace adl
