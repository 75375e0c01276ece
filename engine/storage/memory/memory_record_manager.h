// TADLMemoryRecordManager: the records of a memory table, in one growing
// array of fixed-size slots with one delete bit per slot.
//
// A record id holds the slot in PageNo and 0 in PageItemNo. A new record
// takes the slot after the last live one (0 in an empty table), so deleting
// the last record and adding one reuses its slot; holes left by other
// deletions stay. The first allocation is AllocRecordsBy slots, later growth
// follows CalcReallocDelta of the array's byte size (exact growth to the new
// slot when AllocRecordsBy is 0 or less). Every slot that holds no record
// has its delete bit set, also slots never used.
//
// While no record was ever deleted the record number is slot + 1; after the
// first deletion record numbers count the live slots through the bitmap,
// skipping whole bytes with a table of clear bits per byte value.
//
// Stream form (part of the table stream), little-endian: allocated slot
// count (4, signed; 10444 / 10449), no-records-deleted flag (1, 0 or 255;
// 10445 / 10450), first live slot (4; 10446 / 10451), last live slot (4;
// 10447 / 10452), then the delete bitmap, ceil(count / 8) bytes, only when
// count > 0 (10448 / 10453). The record count is not stored: the loaded
// records are placed in stream order into the live slots of the loaded
// bitmap (AddLoadedRecord). A stored form whose count, slots or bitmap do
// not agree with each other and with the table's record count is refused
// before record room is allocated for it; that room reaches the last live
// slot only (the stored count is kept for saving), so a stream's slot
// count never sizes the record array, and without deleted records the
// array is no larger than the records the stream holds.
//
// BLOB fields: a stored record's BLOB slots name the value blocks the
// record owns (record_buffer's BLOB handles); UpdateRecord releases the
// blocks the new record no longer shares, Empty releases none (the table
// does that first). SessionID is not used. No lock: the table data
// serialises access.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/record/record_id.h"
#include "engine/table/manager/record_manager.h"

namespace adl {

class TADLTableData;

class TADLMemoryRecordManager : public TADLBaseRecordManager {
public:
  inline static constexpr int32_t DefaultAllocRecordsBy = 1000;

  // 10011 for record size 0 or less.
  TADLMemoryRecordManager(TADLTableData* aTableData, int32_t recordBufferSize, int32_t allocRecordsBy);
  ~TADLMemoryRecordManager() override;

  // No slots, no records; FNoRecordsDeleted keeps its value.
  void Empty(int32_t sessionID) override;
  // False when the slot cannot be allocated.
  bool AddRecord(uint8_t* recordBuffer, TADLRecordID& recordID, int32_t sessionID) override;
  bool UpdateRecord(uint8_t* recordBuffer, const TADLRecordID& recordID, int32_t sessionID) override;
  bool DeleteRecord(const TADLRecordID& recordID, int32_t sessionID) override;
  bool IsRecordExists(TADLRecordID& recordID, int32_t sessionID) override;
  void GetRecordBuffer(TADLNavigationInfo& navigationInfo) override;
  // Round((slot - first) / (last - first) * (count - 1)) + 1, halves to
  // even; -1 off the live range.
  int64_t GetApproximateRecNo(const TADLRecordID& recordID, int32_t sessionID) override;
  void LoadFromStream(TADLStream& stream) override;
  void SaveToStream(TADLStream& stream) override;
  // Places a record read from a table stream into the next live slot of
  // the loaded bitmap; recordPos is -1 before the first, which makes the
  // record room up to the last live slot.
  void AddLoadedRecord(uint8_t* recordBuffer, int32_t& recordPos) override;

  // After LoadFromStream: the loaded bitmap must hold exactly recordCount
  // live slots, all within the first and last slot, and those two live
  // (10453 otherwise).
  void CheckLoadedLayout(int64_t recordCount) const;
  // Releases the blocks of Dest's non-NULL BLOB fields that Source no
  // longer shares (NULL there, or marked modified), then clears Source's
  // modified marks.
  void RewriteBLOBValues(uint8_t* sourceRecordBuffer, uint8_t* destRecordBuffer);

  // Slot of record number k + 1; -1 when k is outside [0, count).
  int64_t GetRecordIDByRecNo(int64_t k) const;
  // 1-based record number of a slot; -1 beyond the allocated slots.
  int64_t GetRecNoByRecordID(int64_t slot) const;

  // The slots and the bitmap as they stand, and the way back to them: a
  // memory table's rolled-back transaction gives its records back this
  // way. The BLOB handles in the slots are the table's business: the
  // blocks of the records replaced must be released before RestoreImage,
  // and the restored records' handles be made good after it.
  struct TImage {
    std::vector<uint8_t> Records;  // slots 0 to the last live one
    std::vector<uint8_t> Bitmap;
    int32_t AllocatedRecordCount = 0;
    int32_t FirstRecordID = 0;
    int32_t LastRecordID = 0;
    int64_t RecordCount = 0;
    bool NoRecordsDeleted = true;
  };
  void SaveImage(TImage& image) const;
  void RestoreImage(const TImage& image);

  int32_t AllocatedRecordCount() const { return FAllocatedRecordCount; }
  int32_t AllocRecordsBy() const { return FAllocRecordsBy; }
  int32_t FirstRecordID() const { return FFirstRecordID; }
  int32_t LastRecordID() const { return FLastRecordID; }
  bool NoRecordsDeleted() const { return FNoRecordsDeleted; }
  bool IsSlotDeleted(int32_t slot) const;
  // The live slot after (forward) or before slot, or -1 past the ends;
  // NextLiveSlot(-1, true) is the first.
  int32_t NextLiveSlot(int32_t slot, bool forward) const;
  // The stored record of a live slot.
  uint8_t* SlotBuffer(int32_t slot) const;

  // Live slots counted by the bitmap equal the record count and lie within
  // [first, last], both ends live; slots at and beyond the allocated count
  // are not live; no slots without records while empty.
  void CheckInvariants() const;

private:
  // Grows the slot count and both arrays to newCount slots; new slots are
  // marked deleted.
  void Reallocate(int32_t newCount);
  // Grows the record array to room for capacity slots.
  void GrowRecords(int32_t capacity);
  // Grows the slot count and the bitmap to newCount slots, new ones deleted.
  void GrowBitmap(int32_t newCount);
  void SetSlotDeleted(int32_t slot, bool deleted);
  int64_t CountLiveSlots() const;
  int64_t BitmapSize() const { return (static_cast<int64_t>(FAllocatedRecordCount) + 7) / 8; }
  // One step of the loading cursor over the bitmap (10454 past it).
  void StepLoadingCursor();

  struct TADLLoadingRecordsInfo {
    int32_t BitNo = 0;
    int32_t ByteNo = 0;
  };

  TADLTableData* LTableData;
  uint8_t* FRecordBuffer = nullptr;
  uint8_t* FDeleteFlagBuffer = nullptr;
  int32_t FAllocatedRecordCount = 0;
  // Slots the record array has room for: all allocated ones, or after a
  // load those up to the last live one.
  int32_t FCapacity = 0;
  int32_t FAllocRecordsBy;
  int32_t FFirstRecordID = 0;
  int32_t FLastRecordID = 0;
  bool FNoRecordsDeleted = true;
  TADLLoadingRecordsInfo FLoadingRecordInfo;
};

}  // namespace adl
